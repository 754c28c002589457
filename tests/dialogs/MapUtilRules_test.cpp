// The map utility dialogs' rules without a window: number exchange, spin
// steps, the resize texts and locked aspect, the new layer's checks and
// formats, the climate chooser's notes, the overlay list and the drape
// presets.
#include "dialogs/maputil/MapUtilRules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/VornApp.h"
#include "core/FileSelector.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "support/app/ProjectAppFixture.h"
#include "support/core/ReportRecorder.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

// The whole text must be a number, blanks around it aside: "1e2x" starts well and is still
// refused, and so are "nan" and "inf".
TEST(MapUtilExchange, NonNumbersKeepThePreviousValueWithAMessage) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  } cases[] = {{"12.5", true, 12.5f}, {" -3 ", true, -3.0f}, {"+7", true, 7.0f}, {"", false, 99.0f},
               {"abc", false, 99.0f}, {"1e2x", false, 99.0f}, {"nan", false, 99.0f}, {"inf", false, 99.0f}};
  for (const Case& c : cases) {
    // 99 stands for the value before the edit and must survive a refused text.
    float v = 99.0f;
    std::string msg;
    EXPECT_EQ(ExchangeNumber(c.text, v, msg), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(msg.empty(), c.ok) << c.text;
  }
  // For an unsigned target a minus sign or a fraction is refused rather than wrapped or cut off.
  unsigned u = 5;
  std::string msg;
  EXPECT_FALSE(ExchangeNumber("-1", u, msg));
  EXPECT_EQ(u, 5u);
  EXPECT_FALSE(ExchangeNumber("4.5", u, msg));
  EXPECT_TRUE(ExchangeNumber("300", u, msg));
  EXPECT_EQ(u, 300u);
}

// A positive delta goes down and a negative one up; zero counts as up. From 300, which is no power
// of two, the step goes to the neighbours 256 and 512. Results stay within 64 and 4096, also when
// the start lies outside.
TEST(MapUtilSpin, TileSizeByPowersOfTwoWithinLimits) {
  struct Case {
    unsigned tile;
    int delta;
    unsigned expected;
  } cases[] = {{512, 1, 256},  {512, -1, 1024}, {512, 0, 1024}, {64, 1, 64},   {4096, -1, 4096},
               {300, -1, 512}, {300, 1, 256},   {2, 1, 64},     {1, -1, 64},   {100000, -1, 4096}};
  for (const Case& c : cases) EXPECT_EQ(TileSizeSpinStep(c.tile, c.delta), c.expected) << c.tile << " " << c.delta;
}

// Steps of 0.1 against the sign of the delta, as for the tile size, but here zero counts as down:
// 0.5 becomes 0.4.
TEST(MapUtilSpin, TransparencyStepsClampToZeroAndOne) {
  EXPECT_FLOAT_EQ(TransparencySpinStep(0.95f, -1), 1.0f);
  EXPECT_FLOAT_EQ(TransparencySpinStep(0.05f, 1), 0.0f);
  EXPECT_FLOAT_EQ(TransparencySpinStep(0.5f, -1), 0.6f);
  EXPECT_FLOAT_EQ(TransparencySpinStep(0.5f, 0), 0.4f);
}

// Below 100% two decimals are shown, from 100% on none: 166 of 333 gives 49.85%, 150 of 100 gives
// 150%. An old size of 0 gives 0.00% instead of a division.
TEST(MapUtilResize, PercentTexts) {
  struct Case {
    unsigned n;
    int old;
    const char* text;
  } cases[] = {{500, 1000, "50.00%"}, {166, 333, "49.85%"}, {150, 100, "150%"}, {995, 1000, "99.50%"},
               {100, 100, "100%"},    {0, 100, "0.00%"},    {500, 0, "0.00%"}};
  for (const Case& c : cases) EXPECT_EQ(ResizePercentText(c.n, c.old), c.text) << c.n << "/" << c.old;
}

TEST(MapUtilResize, LockedAspectRoundsHalfDown) {
  SResizeMap r;
  r.oldWidth = 1000;
  r.oldHeight = 333;
  r.newWidth = 500;
  ResizeWidthChanged(r);
  // 500 * 333 / 1000 is 166.5, and the half goes down to 166; the 166.833 from a width of 501 goes
  // up to 167.
  EXPECT_EQ(r.newHeight, 166u);
  EXPECT_EQ(r.widthText, "50.00%");
  EXPECT_EQ(r.heightText, "49.85%");
  EXPECT_EQ(r.oldSizeText, "Original size:\r\n1000 x 333");
  r.newWidth = 501;
  ResizeWidthChanged(r);
  EXPECT_EQ(r.newHeight, 167u);
  r.newHeight = 666;
  ResizeHeightChanged(r);
  // The other way round the height leads: 666 * 1000 / 333 is 2000.
  EXPECT_EQ(r.newWidth, 2000u);
  r.lockAspect = false;
  r.newWidth = 10;
  ResizeWidthChanged(r);
  EXPECT_EQ(r.newHeight, 666u);
}

// An empty map has a size of 0: no division, the other side is left alone.
TEST(MapUtilResize, OldSizeZeroShowsZeroPercentAndSkipsTheAspect) {
  // A fresh SResizeMap has the aspect locked and an old size of 0 x 0, so the locked path really
  // is entered.
  SResizeMap r;
  r.newWidth = 300;
  r.newHeight = 7;
  ResizeWidthChanged(r);
  EXPECT_EQ(r.newHeight, 7u);
  EXPECT_EQ(r.widthText, "0.00%");
  EXPECT_EQ(r.oldSizeText, "Original size:\r\n0 x 0");
  ResizeHeightChanged(r);
  EXPECT_EQ(r.newWidth, 300u);
}

// The author's line only introduces notes; with empty notes the result is empty even if an author
// is known.
TEST(MapUtilClimate, NotesTextWithAndWithoutAuthor) {
  EXPECT_EQ(ClimateNotesText("Ann", "Dry."), "Ann sez:\r\n\r\nDry.");
  EXPECT_EQ(ClimateNotesText("", "Dry."), "Dry.");
  EXPECT_EQ(ClimateNotesText("Ann", ""), "");
}

class MapUtilAppTest : public ProjectAppTest {};

TEST_F(MapUtilAppTest, ClimateRowsAndNotesFollowTheApplicationList) {
  // The application may already hold climates, so the test counts from there; the new one goes
  // last and its index equals the old count.
  const int before = fx->App().GetClimateCount();
  CClimate* c = nullptr;
  ASSERT_TRUE(fx->App().CreateClimate(&c));
  c->m_Name = "Dunes";
  c->m_AuthorsNotes = "Sand.";
  const std::vector<SClimateRow> rows = ClimateRows();
  ASSERT_EQ(int(rows.size()), before + 1);
  EXPECT_EQ(rows.back().name, "Dunes");
  EXPECT_EQ(rows.back().index, before);
  EXPECT_EQ(ClimateNotesAt(before), "Sand.");
  // An index before the first or past the last climate gives an empty text, so a list without a
  // selection needs no check of its own.
  EXPECT_EQ(ClimateNotesAt(-1), "");
  EXPECT_EQ(ClimateNotesAt(before + 1), "");
}

TEST_F(MapUtilAppTest, NewLayerSizeFromHeightfieldElseDesignMapElseZero) {
  SNewLayer l;
  NewLayerDefaultSize(l);
  EXPECT_EQ(l.width, 0u);
  EXPECT_EQ(l.height, 0u);
  // The comma expression names the layer before the check. An empty name would be refused first
  // and hide the size message.
  EXPECT_EQ(CheckNewLayer((l.name = "L", l)), ENewLayerCheck::Refuse);
  EXPECT_EQ(rec->Notes().back(), "Invalid layer size.");
  // The design map is used only while there is no heightfield; once HF exists below, its 1024
  // replaces the 64.
  MakeMap("DM", 64, 32, MAPTYPE_DM);
  NewLayerDefaultSize(l);
  EXPECT_EQ(l.width, 64u);
  MakeMap("HF", 1024, 1024);
  NewLayerDefaultSize(l);
  EXPECT_EQ(l.width, 1024u);
  EXPECT_EQ(l.height, 1024u);
}

// The checks run as name, size, then tile size, and the first failure gives the only note. A side
// of 8193 still fits a single map. At 8194 the check turns mosaic on and returns SwitchedMosaic
// instead of accepting, so the caller can show the change; the same size with mosaic already on
// passes. The tile size counts only for a mosaic and need not be a power of two, as 300 shows.
TEST_F(MapUtilAppTest, NewLayerChecksInOrder) {
  struct Case {
    const char* name;
    unsigned w, h;
    bool mosaic;
    unsigned tile;
    ENewLayerCheck result;
    const char* note;  // "" none
    bool mosaicAfter;
  } cases[] = {
      {"", 10, 10, false, 512, ENewLayerCheck::Refuse, "Layer name is empty.", false},
      {"L", 0, 0, false, 512, ENewLayerCheck::Refuse, "Invalid layer size.", false},
      {"L", 8193, 8193, false, 512, ENewLayerCheck::Accept, "", false},
      {"L", 8194, 100, false, 512, ENewLayerCheck::SwitchedMosaic,
       "Layer size is too large, please split into a mosaic.", true},
      {"L", 8194, 100, true, 512, ENewLayerCheck::Accept, "", true},
      {"L", 2097153, 10, true, 512, ENewLayerCheck::Refuse, "Layer size is too large.", true},
      {"L", 10, 10, true, 1, ENewLayerCheck::Refuse, "Invalid tile size.", true},
      {"L", 10, 10, true, 4097, ENewLayerCheck::Refuse, "Invalid tile size.", true},
      {"L", 10, 10, true, 300, ENewLayerCheck::Accept, "", true},
      {"L", 10, 10, false, 1, ENewLayerCheck::Accept, "", false},
  };
  for (const Case& c : cases) {
    SNewLayer l;
    l.name = c.name;
    l.width = c.w;
    l.height = c.h;
    l.mosaic = c.mosaic;
    l.tileSize = c.tile;
    // Notes pile up in the recorder across the cases, so each case compares with the count before
    // its own check.
    const size_t notes = rec->Notes().size();
    EXPECT_EQ(CheckNewLayer(l), c.result) << c.w << " " << c.tile;
    if (*c.note) {
      ASSERT_EQ(rec->Notes().size(), notes + 1);
      EXPECT_EQ(rec->Notes().back(), c.note);
    } else {
      EXPECT_EQ(rec->Notes().size(), notes);
    }
    EXPECT_EQ(l.mosaic, c.mosaicAfter);
  }
}

TEST_F(MapUtilAppTest, NewLayerOverAnExistingMapAsks) {
  MakeMap("HF", 16, 16);
  SNewLayer l;
  l.name = "HF";
  // A valid size is needed to get as far as the question about the existing map.
  l.width = l.height = 16;
  // The answer has to be queued before the check, which asks its question while it runs. Cancel
  // gives Keep, OK gives Accept.
  rec->QueueAnswer(IDCANCEL);
  EXPECT_EQ(CheckNewLayer(l), ENewLayerCheck::Keep);
  ASSERT_EQ(rec->Queries().size(), 1u);
  EXPECT_EQ(rec->Queries()[0], "Layer 'HF' already exists. Overwrite?");
  rec->QueueAnswer(IDOK);
  EXPECT_EQ(CheckNewLayer(l), ENewLayerCheck::Accept);
}

TEST_F(MapUtilAppTest, NewLayerFormatsKeepTheChosenExtensionAcrossTypes) {
  // Only the test's formats: the shipped format plug-in registers its own
  // at start-up when it is built.
  fx->App().AppVarList.DeleteItemA("Formats");
  CTestFormatProvider provider;
  ASSERT_TRUE(provider.Install());
  provider.AddFormat(nullptr, 1, "aaa");
  provider.AddFormat(nullptr, 1, "bbb");
  // Registered with other flags than its neighbours, so it must be missing from the list of layer
  // formats.
  provider.AddFormat(nullptr, 1, "imp", FFF_MAPLOAD | FFF_MAPSAVE);
  provider.AddFormat(nullptr, 2, "ccc");
  provider.AddFormat(nullptr, 2, "BBB");
  provider.AddFormat(nullptr, 3, "ccc");
  const std::vector<std::string> bytes = NewLayerFormats("Layer", 1);
  ASSERT_EQ(bytes, (std::vector<std::string>{"aaa", "bbb"}));
  std::string format;
  // With no format chosen yet, the first row is selected and also written back.
  EXPECT_EQ(SelectLayerFormat(bytes, format), 0);
  EXPECT_EQ(format, "aaa");
  format = "bbb";
  // "bbb" finds "BBB" in row 1 without regard to case, and the chosen text keeps its own spelling.
  EXPECT_EQ(SelectLayerFormat(NewLayerFormats("Layer", 2), format), 1);
  EXPECT_EQ(format, "bbb");
  // The third type has no "bbb", so the choice falls back to the first row; an empty list gives -1
  // and clears the choice.
  EXPECT_EQ(SelectLayerFormat(NewLayerFormats("Layer", 3), format), 0);
  EXPECT_EQ(format, "ccc");
  EXPECT_EQ(SelectLayerFormat({}, format), -1);
  EXPECT_EQ(format, "");
}

// Records what the variable editor was given: the overlay's default folder.
class CEditRecorder : public CHeadlessUi {
 public:
  bool VarUI_EditVar(CVar* var, const char*, CVarList*) override {
    const CVarList* list = var ? var->As<CVarList>() : nullptr;
    const CFileSelector* sel = list ? list->FindData<CFileSelector>("FileName") : nullptr;
    dirs.push_back(sel ? sel->DefaultDir : "<none>");
    // True stands for a user who accepts the editor.
    return true;
  }
  std::vector<std::string> dirs;
};

TEST_F(MapUtilAppTest, OverlayNamesAreUniqueNonEmptyAndDotless) {
  // Starts from no stored overlays, since settings left in the tree would shift the indices.
  GetSettingsTree()->DeleteAppVar("Overlays");
  COverlayList list;
  list.Load();
  // The first row is the entry for a new overlay, so overlay i stands in row i + 1 and is numbered
  // from 1.
  EXPECT_EQ(list.Rows(), std::vector<std::string>{"<< New overlay >>"});
  int a = -1, b = -1, x = -1;
  EXPECT_TRUE(list.New("A", a));
  EXPECT_TRUE(list.New("B", b));
  EXPECT_EQ(b, 1);
  EXPECT_EQ(list.Rows(), (std::vector<std::string>{"<< New overlay >>", "1: A", "2: B"}));
  // A dot is refused because names become parts of a tree path such as "Overlays.A". New and
  // Rename apply the same rules.
  struct Case {
    const char* name;
    const char* note;
  } refused[] = {{"A", "Overlay name is taken"},
                 {"", "Overlay names must be non-zero in length"},
                 {"a.b", "Overlay names must not hold a '.'"}};
  for (const Case& c : refused) {
    EXPECT_FALSE(list.Rename(b, c.name)) << c.name;
    EXPECT_EQ(rec->Notes().back(), c.note);
    EXPECT_FALSE(list.New(c.name, x)) << c.name;
  }
  // Changing only the case of its own name is allowed.
  EXPECT_TRUE(list.Rename(b, "b"));
  EXPECT_TRUE(list.Rename(b, "b"));  // its own name is no other's
  EXPECT_EQ(list.NameAt(1), "b");
  // A new overlay comes filled with defaults, so the editor has its items to show before a file is
  // chosen.
  const CVarList* items = list.Items().At(0)->As<CVarList>();
  float maxVal = 0;
  int32_t width = 0;
  EXPECT_TRUE(items->GetValueA("VertScale.MaxVal", maxVal));
  EXPECT_EQ(maxVal, 255.0f);
  EXPECT_TRUE(items->GetValueA("Resize.Width", width));
  EXPECT_EQ(width, 256);
  ASSERT_NE(list.FileSelectorAt(0), nullptr);
  EXPECT_EQ(list.FileSelectorAt(0)->FilterStr, kOverlayFileFilter);
  // Deleting closes the gap: "b" moves from index 1 to 0 and its row is renumbered.
  EXPECT_TRUE(list.Delete(0));
  EXPECT_EQ(list.Rows(), (std::vector<std::string>{"<< New overlay >>", "1: b"}));
}

TEST_F(MapUtilAppTest, OverlayListIsWrittenOnlyByCommit) {
  CSettingsTree* tree = GetSettingsTree();
  tree->DeleteAppVar("Overlays");
  COverlayList list;
  list.Load();
  // Even an empty list is written, so after a commit the tree holds "Overlays" with no items.
  EXPECT_TRUE(list.Commit());
  ASSERT_NE(tree->GetList("Overlays", false), nullptr);
  EXPECT_EQ(tree->GetList("Overlays", false)->GetCount(), 0);
  int i = -1;
  list.New("A", i);
  list.Commit();
  // A second working copy edited and dropped: the tree keeps "A".
  COverlayList other;
  // Load makes a working copy. Its new, renamed and deleted overlays stay there because Commit is
  // not called.
  other.Load();
  other.New("B", i);
  other.Rename(0, "Z");
  other.Delete(1);
  EXPECT_EQ(tree->GetList("Overlays", false)->GetCount(), 1);
  EXPECT_TRUE(tree->AppVarExists("Overlays.A"));
}

TEST_F(MapUtilAppTest, OverlayEditSetsTheDefaultFolderOnlyForRelativeNames) {
  CEditRecorder ui;
  SetHostUi(&ui);
  std::string res;
  ASSERT_TRUE(GetSettingsTree()->GetPathSetting("Vorn.Resources", res));
  // Without Load the working list starts empty, so the two overlays get the indices 0 and 1.
  COverlayList list;
  int i = -1;
  list.New("rel", i);
  list.FileSelectorAt(0)->FileName = "hills.png";
  list.New("abs", i);
  list.FileSelectorAt(1)->FileName = "/data/hills.png";
  // For a relative name the editor sees the overlay folder below the resources; an absolute name
  // keeps the empty default.
  EXPECT_TRUE(list.Edit(0));
  EXPECT_TRUE(list.Edit(1));
  SetHostUi(nullptr);
  EXPECT_EQ(ui.dirs, (std::vector<std::string>{res + "/Overlays", ""}));
  // The folder is lent for the edit only and taken back afterwards, so it does not end up in the
  // stored overlay.
  EXPECT_EQ(list.FileSelectorAt(0)->DefaultDir, "");
}

TEST_F(MapUtilAppTest, DrapePresetsRoundTripAndMapModeNeedsAnInitialisedMap) {
  SDrapeSettings s;
  // No map of this name exists yet, so map mode is refused with a warning.
  s.mapName = "HF";
  EXPECT_FALSE(AcceptDrape(s));
  EXPECT_EQ(rec->Notes().back(), "Invalid map selected. Please choose again.");
  EXPECT_EQ(rec->NoteStyles().back(), unsigned(MB_ICONWARNING));
  // File mode with no file is the view's business.
  s.srcMode = 1;
  s.blinkFlag = true;
  s.blinkDelay = 250;
  s.transCol = 0x00332211;
  s.transparency = 0.25f;
  EXPECT_TRUE(AcceptDrape(s));
  // A second, fresh struct, so that the values compared below can only come from the stored
  // presets.
  SDrapeSettings back;
  LoadDrapePresets(back);
  EXPECT_EQ(back.srcMode, 1);
  EXPECT_TRUE(back.blinkFlag);
  EXPECT_EQ(back.blinkDelay, 250u);
  EXPECT_EQ(back.transCol, 0x00332211u);
  EXPECT_FLOAT_EQ(back.transparency, 0.25f);
  MakeMap("HF", 8, 8);
  // Back to map mode with the same name, which passes now that the map has been made.
  s.srcMode = 0;
  EXPECT_TRUE(AcceptDrape(s));
  EXPECT_EQ(DrapeMapRows(), std::vector<std::string>{"HF"});
  // Rows are found without regard to case, and -1 means no such row.
  EXPECT_EQ(FindRowNoCase({"DM", "HF"}, "hf"), 1);
  EXPECT_EQ(FindRowNoCase({"DM"}, "HF"), -1);
  // The view gets its own struct: the blink delay becomes the period in milliseconds, and the
  // transparent colour becomes the background key.
  const IViewHost::SImageDrape d = ToImageDrape(s);
  EXPECT_EQ(d.name, "HF");
  EXPECT_TRUE(d.blink);
  EXPECT_EQ(d.blinkPeriodMs, 250);
  EXPECT_EQ(d.bgndKey, 0x00332211u);
}

}  // namespace
}  // namespace vorn
