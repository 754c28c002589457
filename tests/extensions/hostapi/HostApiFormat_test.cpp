// The families format, filesel, dirsel, combosel and progbox through the
// real lookup, as a plug-in calls them.
#include "extensions/hostapi/HostApiFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoundHostApi.h"
#include "core/FileSelector.h"
#include "core/progress/ProgressDlg.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn {
namespace {

// Calls the plug-in entry points through handles and checks what they leave in the host: formats
// in the settings tree, strings in selector variables, the state of a progress box. A handle is a
// CVar underneath, so the tests cast it and read the object with As<> where the API does not show
// enough. Creating a format needs the plug-in's own list in the settings, which SetUp makes before
// each test; Record and Filed then read that tree directly.
class HostApiFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The plug-in's entry, as the extension manager keeps it.
    CSettingsTree::CLock lock(app.Settings());
    // True creates the list if it is missing. Without this entry format creation is refused with
    // "cannot get DLL info list", as the Stranger plug-in in CreateRefusals shows.
    ASSERT_NE(app.Settings().GetList("Extensions.DllInfo.Fixture", true), nullptr);
  }
  // The texts of the plug-in's format record.
  std::vector<std::string> Record() {
    std::vector<std::string> texts;
    CSettingsTree::CLock lock(app.Settings());
    // False keeps the look itself from creating the list; a missing one gives an empty vector,
    // which CreateRefusals counts on.
    if (const CVarList* list = app.Settings().GetList("Extensions.DllInfo.Fixture.Formats", false))
      for (const CVar* item : *list) texts.push_back(*item->As<std::string>());
    return texts;
  }
  bool Filed(const std::string& path) { return app.Settings().AppVarExists(path.c_str()); }

  // Members are built from top to bottom and destroyed in reverse, so the host outlives the
  // plug-in and the API bound to its ID.
  CHeadlessHost app;
  CInProcessPlugin plugin{"Fixture"};
  CBoundHostApi api{plugin.ID()};
  CReportCapture reports;
};

TEST_F(HostApiFormatTest, CreateFilesTheFormatAndRecordsItOnce) {
  // The last part of the path is the extension in capitals with the fourth argument in brackets:
  // tif and 16-bit give TIF (16-bit). The display name goes to FullName and takes no part in the
  // path.
  QevHVar tif = api.format_Create("Heightfield", "TIF 16-bit", "tif", "16-bit");
  ASSERT_NE(tif, nullptr);
  EXPECT_TRUE(Filed("Formats.Project maps.Heightfield.TIF (16-bit)"));
  EXPECT_EQ(Record(), std::vector<std::string>({"Project maps.Heightfield.TIF (16-bit)"}));
  const CFileConfig* config = static_cast<CVar*>(tif)->As<CFileConfig>();
  EXPECT_EQ(config->FileExt, "tif");
  EXPECT_EQ(config->FullName, "TIF 16-bit");
  EXPECT_EQ(config->PluginName, "Fixture");
  EXPECT_TRUE(config->IsPluginFormat);
  EXPECT_EQ(config->Flags, FFF_ALL) << "the descriptor's own until the plug-in sets them";

  // A duplicate gives null without an error text and without a second record.
  EXPECT_EQ(api.format_Create("Heightfield", "TIF 16-bit", "tif", "16-bit"), nullptr);
  EXPECT_EQ(Record().size(), 1u);
  EXPECT_TRUE(reports.Errors().empty());

  // The dot in hf2.gz becomes a dash, because dots separate the levels of a settings path. A null
  // or empty fourth argument leaves the brackets out.
  ASSERT_NE(api.format_Create("Design map", "Gzipped HF2", "hf2.gz", nullptr), nullptr);
  EXPECT_TRUE(Filed("Formats.Project maps.Design map.HF2-GZ"));
  ASSERT_NE(api.format_CreateGeneric(MAPTYPE_BYTE, "Bitmap", "bmp", ""), nullptr);
  EXPECT_TRUE(Filed("Formats.Generic maps.BYTE.BMP"));
  EXPECT_EQ(Record(), std::vector<std::string>({"Project maps.Heightfield.TIF (16-bit)",
                                                "Project maps.Design map.HF2-GZ", "Generic maps.BYTE.BMP"}));
}

TEST_F(HostApiFormatTest, CreateRefusals) {
  // Bears the plug-in's name but is a plain list: the ID is judged by the variable's type, not by
  // its name.
  CVar notPlugin;
  ASSERT_TRUE(notPlugin.Create(VarID_varlist, "Fixture"));
  CInProcessPlugin stranger{"Stranger"};  // no entry in Extensions.DllInfo
  EXPECT_EQ(ExtFunc_format_Create(nullptr, "Heightfield", "x", "x", nullptr), nullptr);
  EXPECT_EQ(ExtFunc_format_Create(&notPlugin, "Heightfield", "x", "x", nullptr), nullptr);
  EXPECT_EQ(ExtFunc_format_CreateGeneric(stranger.ID(), MAPTYPE_HF, "x", "x", nullptr), nullptr);
  EXPECT_EQ(api.format_CreateGeneric(12345, "x", "x", nullptr), nullptr);
  EXPECT_EQ(reports.Errors(), Msgs({"ExtFunc_format_Create error:\r\n - invalid hID",
                                    "ExtFunc_format_Create error:\r\n - invalid hID (3)",
                                    "ExtFunc_format_CreateGeneric error:\r\n - cannot get DLL info list",
                                    "ExtFunc_format_CreateGeneric error:\r\n - invalid map type (12345)"}));
  // The path the Stranger's call would have filed: a refusal must not leave a format behind that
  // no plug-in has on record.
  EXPECT_FALSE(Filed("Formats.Generic maps.HF.X"));
  EXPECT_TRUE(Record().empty());
}

TEST_F(HostApiFormatTest, FlagsInfoAndOptions) {
  QevHVar f = api.format_Create("Heightfield", "Test", "tst", nullptr);
  // Traced in bits: 12 is 4 + 8. Mosaic on adds 2 + 16 + 32, giving 62; native on and mosaic off
  // then drops those three and adds 1, giving 13. The 12 survives both SetFlags calls.
  ASSERT_TRUE(api.format_SetFlags2(f, 12));
  EXPECT_TRUE(api.format_SetFlags(f, false, true));
  EXPECT_EQ(api.format_GetFlags(f), 62);
  EXPECT_FALSE(api.format_IsNative(f));
  EXPECT_TRUE(api.format_IsMosaic(f));
  EXPECT_TRUE(api.format_SetFlags(f, true, false));
  EXPECT_EQ(api.format_GetFlags(f), 13);
  EXPECT_TRUE(api.format_IsNative(f));
  EXPECT_FALSE(api.format_IsMosaic(f));

  EXPECT_TRUE(api.format_SetInfoStr(f, "16-bit greys"));
  EXPECT_EQ(static_cast<CVar*>(f)->As<CFileConfig>()->InfoStr, "16-bit greys");
  EXPECT_TRUE(api.format_SetInfoStr(f, nullptr));
  EXPECT_EQ(static_cast<CVar*>(f)->As<CFileConfig>()->InfoStr, "");
  EXPECT_STREQ(api.format_GetExt(f), "tst");

  const int32_t level = 9;
  // The dotted name makes a list Zip that holds Level, which is why the first item of the option
  // list below is called Zip.
  EXPECT_TRUE(api.format_SetOptionValue(f, "Zip.Level", QEV_TYPE_INT, &level));
  int32_t read = 0;
  EXPECT_TRUE(api.format_GetOptionValue(f, "Zip.Level", QEV_TYPE_INT, &read));
  EXPECT_EQ(read, 9);
  float wrong = 0;
  // The type asked for must be the stored one: an int is not converted to float.
  EXPECT_FALSE(api.format_GetOptionValue(f, "Zip.Level", QEV_TYPE_FLOAT, &wrong));
  EXPECT_FALSE(api.format_GetOptionValue(f, "Zip.Level", QEV_TYPE_INT, nullptr));
  EXPECT_FALSE(api.format_SetOptionValue(f, "Zip.Level", QEV_TYPE_INT, nullptr));
  QevHVar options = api.format_GetOptionList(f);
  ASSERT_NE(options, nullptr);
  EXPECT_STREQ(api.var_GetName(api.list_GetItemI(options, 0)), "Zip");

  QevHVar notFormat = api.var_CreateTemp(QEV_TYPE_INT);
  EXPECT_FALSE(api.format_SetFlags(notFormat, true, true));
  EXPECT_EQ(api.format_GetFlags(notFormat), 0);
  EXPECT_EQ(api.format_GetExt(notFormat), nullptr);
  EXPECT_EQ(api.format_GetOptionList(nullptr), nullptr);
}

TEST_F(HostApiFormatTest, LookupsTakeShortAndLongNames) {
  QevHVar raw = api.format_Create("Heightfield", "Raw", "r16", nullptr);
  QevHVar png = api.format_Create("Heightfield", "PNG", "png", nullptr);
  // The raw format was created first but lacks FFF_NATIVE, so the default lookup has to pass over
  // it to reach png.
  api.format_SetFlags2(raw, FFF_MAPLOAD);
  api.format_SetFlags2(png, FFF_NATIVE | FFF_MAPLOAD | FFF_MAPSAVE);
  EXPECT_EQ(api.format_GetFormatByExt("HF", 0, "png"), png);
  EXPECT_EQ(api.format_GetFormatByExt("Heightfield", 0, "R16"), raw);
  EXPECT_EQ(api.format_GetFormatByExt("HF", 0, "gif"), nullptr);
  EXPECT_EQ(api.format_GetDefaultFormat("HF", 0), png) << "the first native format";
  EXPECT_EQ(api.format_GetActiveFormat("Heightfield", 0), png);
  QevHVar list = api.format_GetFormatList("HF", 0);
  EXPECT_EQ(api.list_nItems(list), 2);
  // With a null map name the type number selects the generic formats, a list apart from the
  // project maps: it holds one entry, not three.
  QevHVar generic = api.format_CreateGeneric(MAPTYPE_WORD, "Words", "w", nullptr);
  EXPECT_EQ(api.format_GetFormatByExt(nullptr, MAPTYPE_WORD, "w"), generic);
  EXPECT_EQ(api.list_nItems(api.format_GetFormatList(nullptr, MAPTYPE_WORD)), 1);
}

TEST_F(HostApiFormatTest, Selectors) {
  QevHVar fs = api.var_CreateTemp(QEV_TYPE_FILESEL);
  EXPECT_TRUE(api.filesel_InitFS(fs, false, "a.png", "PNG (*.png)|*.png|", "/maps", "png"));
  // Read again after the second InitFS, which refills the same object; the nulls passed there must
  // empty the strings set here.
  const CFileSelector* f = static_cast<CVar*>(fs)->As<CFileSelector>();
  EXPECT_FALSE(f->IsOpenDlg);
  EXPECT_EQ(f->FilterStr, "PNG (*.png)|*.png|");
  EXPECT_EQ(f->DefaultDir, "/maps");
  EXPECT_EQ(f->DefaultExt, "png");
  EXPECT_STREQ(api.filesel_GetFilename(fs), "a.png");
  EXPECT_TRUE(api.filesel_InitFS(fs, true, nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ(api.filesel_GetFilename(fs), "");
  EXPECT_EQ(f->FilterStr, "");

  QevHVar ds = api.var_CreateTemp(QEV_TYPE_DIRSEL);
  EXPECT_TRUE(api.dirsel_InitDS(ds, "/terrain"));
  EXPECT_STREQ(api.dirsel_GetDirname(ds), "/terrain");
  EXPECT_TRUE(api.dirsel_InitDS(ds, nullptr));
  EXPECT_STREQ(api.dirsel_GetDirname(ds), "");

  QevHVar cs = api.var_CreateTemp(QEV_TYPE_COMBOSEL);
  EXPECT_TRUE(api.combosel_InitCS(cs, "low|mid|high", "mid"));
  EXPECT_STREQ(api.combosel_GetOptions(cs), "low|mid|high");
  EXPECT_STREQ(api.combosel_GetCurSel(cs), "mid");
  EXPECT_TRUE(api.combosel_SetCurSel(cs, "extreme"));
  EXPECT_STREQ(api.combosel_GetCurSel(cs), "extreme") << "not among the options, stored as given";
  EXPECT_TRUE(api.combosel_SetOptions(cs, "a|b"));
  EXPECT_STREQ(api.combosel_GetOptions(cs), "a|b");

  // Each family takes its own type only.
  EXPECT_FALSE(api.filesel_InitFS(ds, true, "x", "", "", ""));
  EXPECT_EQ(api.dirsel_GetDirname(fs), nullptr);
  EXPECT_FALSE(api.combosel_SetCurSel(fs, "x"));
  EXPECT_EQ(api.combosel_GetOptions(nullptr), nullptr);
}

uint32_t g_now = 0;
// Time stands still until the test moves g_now, so the redraw limit can be checked to the
// millisecond without waiting.
uint32_t FakeNow() { return g_now; }

TEST_F(HostApiFormatTest, ProgressBox) {
  QevHVar box = api.var_Create(QEV_TYPE_PROGBOX, "Fixture.box");
  ASSERT_NE(box, nullptr);
  CCalcProgress_dlg* dlg = static_cast<CVar*>(box)->As<CCalcProgress_dlg>();
  ASSERT_NE(dlg, nullptr);
  g_now = 1000;
  dlg->SetClockForTest(&FakeNow);

  EXPECT_FALSE(api.progbox_SetProgress(box, 1, 10)) << "not shown";
  EXPECT_TRUE(api.progbox_SetTitle(box, "Loading"));
  EXPECT_TRUE(api.progbox_ShowWnd(box));
  EXPECT_EQ(dlg->GetOptions(), PROGDLG_PERCENT);
  // Traced: at 1000 the count 2 of 10 draws 20%. At 1300 the count 5 is stored but not drawn, as a
  // redraw needs more than 300 ms since the last one. At 1301 it is drawn as 50%.
  EXPECT_TRUE(api.progbox_SetProgress(box, 2, 10));
  g_now += 300;
  EXPECT_TRUE(api.progbox_SetProgress(box, 5, 10));
  EXPECT_EQ(dlg->GetUpdateCount(), 1) << "two counts within 300 ms: one redraw";
  EXPECT_EQ(dlg->GetCaption(), "Loading - 20%");
  EXPECT_EQ(dlg->GetProgress(), 5);
  g_now += 1;
  EXPECT_TRUE(api.progbox_SetProgress(box, 5, 10));
  EXPECT_EQ(dlg->GetCaption(), "Loading - 50%");
  dlg->Cancel();
  g_now += 400;
  // A count held back by the redraw limit still gave true above; false after a cancel is how a
  // plug-in learns that it should stop.
  EXPECT_FALSE(api.progbox_SetProgress(box, 6, 10));
  EXPECT_TRUE(api.progbox_ShowWnd2(box, PROGDLG_CANCEL)) << "already shown: nothing changes";
  EXPECT_TRUE(dlg->IsCancelled());

  EXPECT_TRUE(api.progbox_HideWnd(box));
  EXPECT_FALSE(api.progbox_SetProgress(box, 7, 10));
  EXPECT_EQ(dlg->GetTitle(), "Loading") << "hiding keeps the title";
  // A cancelled box has to be hidden and shown again to lose its mark; showing it while it was
  // visible, as above, kept the mark.
  EXPECT_TRUE(api.progbox_ShowWnd2(box, PROGDLG_CANCEL));
  EXPECT_FALSE(dlg->IsCancelled()) << "showing clears the Cancel mark";
  // During shutdown a box can still be hidden but not shown. The flag is put back so that the
  // refusals below have their own cause.
  app.Session().SetShuttingDown(true);
  EXPECT_TRUE(api.progbox_HideWnd(box));
  EXPECT_FALSE(api.progbox_ShowWnd(box));
  app.Session().SetShuttingDown(false);

  QevHVar notBox = api.var_CreateTemp(QEV_TYPE_INT);
  EXPECT_FALSE(api.progbox_ShowWnd(notBox));
  EXPECT_FALSE(api.progbox_HideWnd(notBox));
  EXPECT_FALSE(api.progbox_SetTitle(nullptr, "x"));
  EXPECT_TRUE(api.var_Delete(box));
}

}  // namespace
}  // namespace vorn
