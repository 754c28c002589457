/*
 * Checks how file formats are found, chosen and described for a map. Descriptors live in the
 * settings tree below "Formats", either in a project list under a map's long name or in a generic
 * list under its type. The fixture empties that branch, Add fills it, and the lookups are then
 * judged by their result and by the captured logs and errors. Later tests use descriptors outside
 * the tree for keys, summaries and copies, and end with the checks made before a plug-in is
 * called.
 */
#include "maps/FileConfig.h"

#include <gtest/gtest.h>

#include "core/VarFactory.h"
#include "core/VarList.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/formats/FormatDriver.h"
#include "support/core/HeadlessHost.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"
#include "support/core/SettingsTreeAccess.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

// Gives a test a running host with no format lists. Descriptor pointers from Add point into the
// settings tree, so they hold only as long as their items stay there.
class FileConfigTest : public ::testing::Test {
 protected:
  // Each test builds its own format lists, whatever the defaults hold.
  FileConfigTest() {
    CSettingsTreeAccess tree;
    if (tree && tree->ItemExistsA("Formats")) tree->DeleteItemA("Formats");
  }
  // A descriptor at a path below "Formats" (created with its lists).
  CFileConfig* Add(const std::string& listPath, const char* ext, int32_t flags, const char* key = nullptr) {
    CSettingsTreeAccess tree;
    CVar* var = nullptr;
    // For the list "Generic maps.HF" and the extension "tfm" this makes "Formats.Generic
    // maps.HF.TFM". A given key replaces the last part.
    const std::string path = "Formats." + listPath + "." + (key ? std::string(key) : MakeFormatKey(ext, nullptr));
    if (!tree || !tree->GetOrCreateEx(VarID_FileConfig, path, &var)) return nullptr;
    CFileConfig* fc = var->As<CFileConfig>();
    fc->FileExt = ext;
    fc->Flags = flags;
    return fc;
  }
  CVar* Item(const std::string& path) {
    CSettingsTreeAccess tree;
    return tree ? tree->Find("Formats." + path) : nullptr;
  }
  // Makes a list that exists but holds nothing, which the lookups report differently from a
  // missing list.
  void EmptyList(const std::string& path) {
    CSettingsTreeAccess tree;
    CVar* v = nullptr;
    tree->GetOrCreateEx(VarID_varlist, "Formats." + path, &v);
  }

  // Declared first so that the host is up before the capture starts. The constructor body, which
  // needs the settings tree, runs after both.
  CHeadlessHost m_app;
  CReportCapture m_reports;
};

TEST_F(FileConfigTest, ProjectListWinsOverTheGenericList) {
  Add("Project maps.Heightfield", "tfm", FFF_ALL);
  Add("Generic maps.HF", "raw", FFF_ALL);
  CVarList* list = nullptr;
  ASSERT_TRUE(GetFormatList("HF", MAPTYPE_HF, &list));
  // The lists are not merged: with a project list present, the generic RAW does not show up.
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->At(0)->GetName(), "TFM");
  // A name without a project list (a tile, a mip-map) uses its type's list.
  ASSERT_TRUE(GetFormatList("MipMaps4", MAPTYPE_HF, &list));
  EXPECT_EQ(list->At(0)->GetName(), "RAW");
  ASSERT_TRUE(GetFormatList(nullptr, MAPTYPE_HF, &list));
  EXPECT_EQ(list->At(0)->GetName(), "RAW");
  EXPECT_TRUE(m_reports.Errors().empty());
}

TEST_F(FileConfigTest, TypeZeroIsTakenFromTheName) {
  Add("Generic maps.WM", "tfm", FFF_ALL);
  CVarList* list = nullptr;
  EXPECT_TRUE(GetFormatList("WM", 0, &list)) << "no project list: the name's type, 50";
}

TEST_F(FileConfigTest, ListLookupFailures) {
  CVar* var = nullptr;
  // Type 0 asks for the type to be taken from the name, and "VM" gives none.
  EXPECT_FALSE(GetFormatListVar("VM", 0, &var));
  EXPECT_TRUE(
      MsgsContain(m_reports.Logs(), "GetFormatListVar warning:\r\n - cannot get map type for ID 0 (lpMapName = 'VM')"));
  EXPECT_TRUE(m_reports.Errors().empty()) << "an unknown type is only logged";
  // TN is a known type, but the fixture removed its list. That counts as an error, unlike the
  // unknown name above.
  EXPECT_FALSE(GetFormatListVar(nullptr, MAPTYPE_TN, &var));
  EXPECT_EQ(
      m_reports.Errors(),
      std::vector<std::string>{"GetFormatListVar error:\r\n - generic map type 'TN' does not exist in formats list"});
}

TEST_F(FileConfigTest, OnlyAnImportFormatGivesNoDefaultAndNoMessage) {
  // The list is not empty, yet its single entry lacks native support and so cannot become the
  // default.
  Add("Generic maps.HF", "png", FFF_MAPLOAD);
  EXPECT_EQ(GetDefaultFormat(nullptr, MAPTYPE_HF), nullptr);
  EXPECT_EQ(GetActiveFormat(nullptr, MAPTYPE_HF), nullptr);
  EXPECT_TRUE(m_reports.Errors().empty());
}

TEST_F(FileConfigTest, FirstNativeFormatBecomesAndStaysDefault) {
  CFileConfig* png = Add("Generic maps.HF", "png", FFF_MAPLOAD);
  CFileConfig* tfm = Add("Generic maps.HF", "tfm", FFF_ALL);
  CFileConfig* ter = Add("Generic maps.HF", "ter", FFF_ALL);
  // PNG comes first in the list but is import only, so the search passes on to TFM, the first
  // native entry.
  CVar* def = GetDefaultFormat(nullptr, MAPTYPE_HF);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->GetName(), "TFM");
  // The lookup writes its choice into the descriptor, so asking for the default can change the
  // settings tree.
  EXPECT_TRUE(tfm->Default);
  EXPECT_FALSE(png->Default);
  EXPECT_FALSE(ter->Default);
  // Kept on later calls, also when the other native item is asked first.
  EXPECT_EQ(GetDefaultFormat(nullptr, MAPTYPE_HF), def);
  EXPECT_EQ(GetActiveFormat(nullptr, MAPTYPE_HF), def) << "nothing active: the default";
}

TEST_F(FileConfigTest, MarkedDefaultIsTakenAtOnce) {
  Add("Generic maps.HF", "tfm", FFF_ALL);
  // TFM is native and stands earlier, so without this mark it would be chosen.
  Add("Generic maps.HF", "ter", FFF_ALL)->Default = true;
  EXPECT_EQ(GetDefaultFormat(nullptr, MAPTYPE_HF)->GetName(), "TER");
}

TEST_F(FileConfigTest, DefaultAndActiveFailures) {
  EmptyList("Generic maps.HF");
  EXPECT_EQ(GetDefaultFormat(nullptr, MAPTYPE_HF), nullptr);
  EXPECT_EQ(GetActiveFormat(nullptr, MAPTYPE_HF), nullptr);
  // One message for each call: GetActiveFormat finds the empty list itself and does not go on to
  // ask for a default.
  EXPECT_EQ(m_reports.Errors(),
            (std::vector<std::string>{"GetDefaultFormat error\r\n - formats list for '' (type 20) was empty",
                                      "GetActiveFormat error\r\n - formats list for '' (type 20) was empty"}));
  m_reports.Clear();
  // The name gives the type, but there is no list for it. The message still shows the type as
  // passed, 0.
  EXPECT_EQ(GetDefaultFormat("DM", 0), nullptr);
  EXPECT_TRUE(
      MsgsContain(m_reports.Errors(), "GetDefaultFormat error\r\n - cannot retrieve formats list for 'DM' (type 0)"));
  m_reports.Clear();
  // An item that holds no descriptor.
  CSettingsTreeAccess tree;
  tree->SetValueA<int32_t>("Formats.Generic maps.RGB.BAD", 1);
  EXPECT_EQ(GetDefaultFormat(nullptr, MAPTYPE_RGB), nullptr);
  EXPECT_EQ(m_reports.Errors(),
            std::vector<std::string>{"GetDefaultFormat error\r\n - NULL file config handle for '' (type 3)"});
}

// Adds two project formats for the heightfield and a real map named "HF", because changing the
// active format also touches the map's IsSaved flag. Neither format is active at the start.
class ActiveFormatTest : public FileConfigTest {
 protected:
  void SetUp() override {
    m_tfm = Add("Project maps.Heightfield", "tfm", FFF_ALL);
    m_png = Add("Project maps.Heightfield", "png", FFF_ALL);
    ASSERT_TRUE(GetOrCreateMap("HF", &m_map));
    ASSERT_TRUE(m_map->InitMap(2, 2, MAPTYPE_HF, 1.0f, false));
  }
  CFileConfig* m_tfm = nullptr;
  CFileConfig* m_png = nullptr;
  CMapWrap* m_map = nullptr;
};

TEST_F(ActiveFormatTest, ChangingTheActiveFormatClearsIsSaved) {
  ASSERT_TRUE(SetActiveFormatFor("HF", 0, "TFM"));
  EXPECT_TRUE(m_tfm->Active);
  EXPECT_TRUE(MsgsContain(m_reports.Logs(), "Setting active format for 'HF'/0 to 'TFM'"));
  EXPECT_TRUE(MsgsContain(m_reports.Logs(), ">> Active format set to 'TFM' (ext = 'tfm') OK"));
  EXPECT_EQ(GetActiveFormat("HF", 0)->GetName(), "TFM");

  m_map->SetMapFlag(MAPFLAG_IsSaved, true);
  // Differs from the first call only in case. It names the format already active, so nothing about
  // the saved file changes.
  ASSERT_TRUE(SetActiveFormatFor("HF", 0, "tfm"));
  EXPECT_TRUE(m_map->GetMapFlag(MAPFLAG_IsSaved)) << "the same format keeps the file";

  ASSERT_TRUE(SetActiveFormatFor("HF", 0, "png"));
  EXPECT_FALSE(m_tfm->Active);
  EXPECT_TRUE(m_png->Active);
  EXPECT_TRUE(MsgsContain(m_reports.Logs(), ">> Format 'tfm' is no longer active"));
  // A file saved as tfm no longer matches the active format, so the map counts as unsaved again.
  EXPECT_FALSE(m_map->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_TRUE(m_reports.Errors().empty());
}

TEST_F(ActiveFormatTest, UnknownExtensionFailsButStillDeactivates) {
  ASSERT_TRUE(SetActiveFormatFor("HF", 0, "png"));
  m_map->SetMapFlag(MAPFLAG_IsSaved, true);
  // The old format is switched off even though the new one is not found. After this failure
  // neither format is active and the map is unsaved, so a caller cannot take false to mean that
  // nothing changed.
  EXPECT_FALSE(SetActiveFormatFor("HF", 0, "bmp"));
  EXPECT_EQ(
      m_reports.Errors(),
      std::vector<std::string>{"SetActiveFormatFor error\r\n - Cannot find file extension 'bmp' for 'HF' (type 0)"});
  EXPECT_FALSE(m_png->Active);
  EXPECT_FALSE(m_map->GetMapFlag(MAPFLAG_IsSaved));
}

TEST_F(ActiveFormatTest, MapOutsideTheProjectIsRefused) {
  // The list is there so that the refusal can come only from the map: SetUp created "HF" but no
  // "DM".
  Add("Project maps.Design map", "tfm", FFF_ALL);
  EXPECT_FALSE(SetActiveFormatFor("DM", 0, "tfm"));
  EXPECT_EQ(m_reports.Errors(), std::vector<std::string>{"SetActiveFormatFor error\r\n - unrecognised map 'DM'"});
}

TEST_F(FileConfigTest, FormatByExtension) {
  Add("Generic maps.HF", "tfm", FFF_ALL);
  Add("Generic maps.HF", "cli.xml", FFF_ALL);
  CVar* v = GetFormatByExt(nullptr, MAPTYPE_HF, "TFM");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetName(), "TFM");
  // The match is made on the extension without regard to case, not on the key, which is "CLI-XML"
  // for this entry.
  ASSERT_NE(GetFormatByExt(nullptr, MAPTYPE_HF, "Cli.Xml"), nullptr);
  EXPECT_EQ(GetFormatByExt(nullptr, MAPTYPE_HF, "png"), nullptr);
  EXPECT_TRUE(MsgsContain(m_reports.Logs(), "GetFormatByExt warning\r\n - Format 'png' not found for map type ''"));
  EXPECT_TRUE(m_reports.Errors().empty()) << "a miss is only logged";
  CSettingsTreeAccess tree;
  tree->SetValueA<int32_t>("Formats.Generic maps.HF.ODD", 5);
  // "nope" matches neither descriptor, so the search reaches ODD, an integer, and stops with an
  // error. "XY" has no project list, so the generic one is searched, but the message names the map
  // as passed.
  EXPECT_EQ(GetFormatByExt("XY", MAPTYPE_HF, "nope"), nullptr);
  EXPECT_EQ(m_reports.Errors(),
            std::vector<std::string>{"GetFormatByExt error\r\n - unrecognised format config '7' for map type 'XY'"});
}

// The extension goes to upper case and a plug-in name follows in brackets with its case kept; a
// null or empty name adds nothing. Dots become hyphens because a dot separates the parts of a tree
// path: "cli.xml" left as it is would be read as two levels.
TEST(FileConfigKey, KeysAsTheRegistrationMakesThem) {
  EXPECT_EQ(MakeFormatKey("png", nullptr), "PNG");
  EXPECT_EQ(MakeFormatKey("png", "Strata"), "PNG (Strata)");
  EXPECT_EQ(MakeFormatKey("cli.xml", ""), "CLI-XML");
  EXPECT_EQ(MakeFormatKey("r16", "v1.2"), "R16 (v1-2)");
}

TEST(FileConfigSummary, FullSummaryByteExact) {
  CFileConfig fc;
  fc.FullName = "Test raster";
  fc.FileExt = "tfm";
  fc.Default = true;
  fc.Active = true;
  // IsPluginFormat stays false, so the "Plugin" line depends on the name alone.
  fc.PluginName = "TestFormats";
  fc.Flags = FFF_NATIVE | FFF_MOSAIC;
  fc.InfoStr = "Info";
  const bool yes = true;
  ASSERT_TRUE(fc.SetOptionValue("InvertY", VarID_bool, &yes));
  const int32_t quality = 90;
  ASSERT_TRUE(fc.SetOptionValue("Export.Quality", VarID_int, &quality));
  // The dotted option "Export.Quality" is stored as a list "Export" with an item "Quality", which
  // is why it prints as a heading with an indented line below it.
  EXPECT_EQ(fc.GetSummaryText(),
            "Test raster (TFM)\r\n\r\n"
            ">> Default for this map type\r\n>> Used in this project\r\n\r\n"
            "Plugin: 'TestFormats'\r\n"
            "Support: Native load and save\r\nMosaic: Yes"
            "\r\n\r\nOptions: \r\n- InvertY: true\r\n- Export\r\n    - Quality: 90"
            "\r\n\r\nInfo");
}

TEST(FileConfigSummary, BareDescriptorsEndWithTheMosaicLine) {
  CFileConfig fc;
  // A new descriptor supports everything and has no extension, hence the empty brackets. Parts
  // without content drop out together with their blank lines.
  EXPECT_EQ(fc.GetSummaryText(), "Unknown format ()\r\n\r\nSupport: Native load and save\r\nMosaic: Yes");
  // Without the native and mosaic flags both support lines change; the extension set next is shown
  // in upper case.
  fc.Flags = FFF_MAPLOAD;
  fc.FileExt = "png";
  fc.Default = true;
  EXPECT_EQ(fc.GetSummaryText(),
            "Unknown format (PNG)\r\n\r\n>> Default for this map type\r\n\r\n"
            "Support: Import and/or export only\r\nMosaic: NO");
}

TEST(FileConfigCopy, CopyAndCompare) {
  CFileConfig a;
  a.FileExt = "tfm";
  a.FullName = "A";
  a.Flags = FFF_NATIVE;
  a.Active = true;
  a.IsPluginFormat = true;
  a.PluginName = "P";
  const int32_t one = 1;
  a.SetOptionValue("Level", VarID_int, &one);
  CFileConfig b;
  EXPECT_FALSE(a.CopyTo(nullptr));
  // The copy takes the run-time Active member and the options too, while the XML form leaves
  // Active out.
  ASSERT_TRUE(a.CopyTo(&b));
  EXPECT_EQ(b.FullName, "A");
  EXPECT_TRUE(b.Active);
  EXPECT_EQ(b.Flags, FFF_NATIVE);
  EXPECT_EQ(b.PluginName, "P");
  int32_t level = 0;
  EXPECT_TRUE(b.GetOptionValue("Level", VarID_int, &level));
  EXPECT_EQ(level, 1);
  EXPECT_TRUE(a.IsSameAs(&b));
  b.FileExt = "TFM";
  EXPECT_TRUE(a.IsSameAs(&b)) << "extensions compare without case";
  const int32_t two = 2;
  b.SetOptionValue("Level", VarID_int, &two);
  // This also shows that the options were copied and not shared: with a shared list, the change in
  // b would appear in a as well and the two would still be equal.
  EXPECT_FALSE(a.IsSameAs(&b));
  EXPECT_FALSE(a.IsSameAs(nullptr));
  EXPECT_FALSE(a.GetOptionBool("InvertY")) << "a missing option reads as false";
}

TEST(FileConfigCopy, FormatVariablesCopyThroughTheFactory) {
  CVar a;
  ASSERT_TRUE(a.Create(VarID_FileConfig, "TFM"));
  a.As<CFileConfig>()->FileExt = "tfm";
  CVar b;
  ASSERT_TRUE(a.CopyTo(&b));
  ASSERT_NE(b.As<CFileConfig>(), nullptr);
  EXPECT_EQ(b.As<CFileConfig>()->FileExt, "tfm");
  // The copied variable owns a descriptor of its own, so later changes to one do not reach the
  // other.
  EXPECT_NE(b.As<CFileConfig>(), a.As<CFileConfig>());
  EXPECT_EQ(VARFAC_VarTypeInt("codec"), VarID_FileConfig);
}

// ---- Dispatch to the providing plug-in ----

struct SDispatchCase {
  // Selects the call in Run and is also part of the expected message.
  const char* op;
  // The one support flag taken out of FFF_ALL for the last refusal.
  int32_t missingFlag;
  // The operation as the refusal spells it, which differs from the method name: "load" for
  // LoadMapFile, "LoadTile" for LoadTileFile.
  const char* word;
};

// Calls one of the four file operations by name, so that a single loop can put them through the
// same refusals. A name that matches none of the first three runs SaveTileFile.
class FileConfigDispatchTest : public FileConfigTest {
 protected:
  bool Run(const char* op, CFileConfig& fc, CVar* mapVar, CVar* formatVar) {
    const std::string o = op;
    // This address is merely non-null. An int lies behind it, so Run suits only calls that are
    // refused before the tile is read.
    MosaicTile* tile = reinterpret_cast<MosaicTile*>(&m_tileDummy);
    if (o == "LoadMapFile") return fc.LoadMapFile(mapVar, "/nonexistent", 0, formatVar, true, false);
    if (o == "SaveMapFile") return fc.SaveMapFile(mapVar, "/nonexistent", formatVar, true, false);
    if (o == "LoadTileFile") return fc.LoadTileFile(mapVar, tile, "/nonexistent", formatVar);
    return fc.SaveTileFile(mapVar, tile, "/nonexistent", formatVar);
  }
  int m_tileDummy = 0;
};

// Walks through the checks in their order: plug-in format, plug-in name, plug-in found, operation
// supported. Each step mends the cause of the previous refusal, so the next check is the one that
// answers.
TEST_F(FileConfigDispatchTest, RefusalsBeforeThePluginIsCalled) {
  const SDispatchCase cases[] = {{"LoadMapFile", FFF_MAPLOAD, "load"},
                                 {"SaveMapFile", FFF_MAPSAVE, "save"},
                                 {"LoadTileFile", FFF_TILELOAD, "LoadTile"},
                                 {"SaveTileFile", FFF_TILESAVE, "SaveTile"}};
  CTestFormatProvider provider;
  ASSERT_TRUE(provider.Install());
  for (const SDispatchCase& c : cases) {
    SCOPED_TRACE(c.op);
    const std::string head = std::string("CFileConfig::") + c.op + " error:\r\n - ";
    CFileConfig fc;
    m_reports.Clear();
    EXPECT_FALSE(Run(c.op, fc, nullptr, nullptr));
    EXPECT_EQ(m_reports.Errors(), std::vector<std::string>{head + "format is not in a plugin"});

    fc.IsPluginFormat = true;
    m_reports.Clear();
    EXPECT_FALSE(Run(c.op, fc, nullptr, nullptr));
    EXPECT_EQ(m_reports.Errors(), std::vector<std::string>{head + "invalid plugin name"});

    fc.PluginName = "NotInstalled";
    m_reports.Clear();
    EXPECT_FALSE(Run(c.op, fc, nullptr, nullptr));
    // Only the last message is compared, which leaves room for the lookup to report something of
    // its own first.
    EXPECT_EQ(m_reports.Errors().back(), head + "plugin not found");
    EXPECT_FALSE(FindFormatDriver(fc.PluginName, nullptr));

    fc.PluginName = CTestFormatProvider::kDefaultName;
    // For LoadMapFile this is everything except FFF_MAPLOAD, so the missing flag is the sole
    // reason left to refuse.
    fc.Flags = FFF_ALL & ~c.missingFlag;
    m_reports.Clear();
    EXPECT_FALSE(Run(c.op, fc, nullptr, nullptr));
    EXPECT_EQ(m_reports.Errors(),
              std::vector<std::string>{head + "plugin 'TestFormats' does not support '" + c.word + "' operation"});
    EXPECT_TRUE(FindFormatDriver(fc.PluginName, nullptr)) << "looked up by the plug-in's name";
  }
  // The provider was installed throughout, so zero calls prove that the refusals came before the
  // plug-in.
  for (int e = 0; e < int(EExtFileEntry::Count); ++e) EXPECT_EQ(provider.CallCount(EExtFileEntry(e)), 0);
}

}  // namespace
}  // namespace vorn
