// Project files, project map files, open, save all and save as, through the
// in-process test format provider.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "maps/FileConfig.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"
#include "maps/MosaicMap.h"
#include "maps/WaterBody.h"
#include "platform/MsgBox.h"
#include "project/ClimateList.h"
#include "project/MapFileHelpers.h"
#include "project/ProjectClimates.h"
#include "project/ProjectFileUtil.h"
#include "project/ProjectFixture.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/TexLayer.h"
#include "support/core/FolderSnapshot.h"
#include "support/core/FullDisk.h"
#include "support/core/MsgsContain.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

// Inserting the stream buffer copies the bytes unchanged, so "\r\n" and zero bytes take part in
// comparisons. A file that cannot be opened reads as an empty string, the same as an empty file;
// tests that compare a file before and after a refused save therefore check first that the old
// text is not empty.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Variable trees written by hand get the XML declaration the reader needs.
void WriteText(const std::string& path, const std::string& text) {
  // The file is truncated and written in binary mode. An output stream creates no folders, so the
  // callers make the target folder with CreateDir, or save a project into it, before they write
  // here.
  std::ofstream out(path, std::ios::binary);
  // rfind with position 0 matches only at the very start of the text, so this is a cheap "starts
  // with" test. Text that begins otherwise, such as a mosaic master, a journal or raw pixels, goes
  // out byte for byte.
  if (text.rfind("<varlist", 0) == 0) out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out << text;
}

// The base fixture supplies what the tests drive: group (the open project), view (the window
// stub), rec (recorded messages, questions and queued answers) and fx (settings and application
// resources). This class adds the map formats and the helpers that fill, read back and save maps.
// Every test works below root, so the paths in one test never meet those of another project in it
// by accident if the folder names differ.
class ProjectFilesTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    fx.LoadLists();  // the resource lists, for the climates
    // OpenGroup refuses to run without a document, as OpenNeedsViewAndDocument shows, so the stub
    // has to report one before a test can open anything.
    doc.docOn = true;
    ASSERT_TRUE(fmt.Install());
    // One "tfm" format for each of the four project maps. The attributes map AM gets none here;
    // AMosaicThatCannotLoadFailsOnlyItsOwnLoad depends on that gap, so adding AM to this list
    // would break it.
    for (auto [name, type] : {std::pair{"DM", int(MAPTYPE_DM)},
                              {"HF", int(MAPTYPE_HF)},
                              {"WM", int(MAPTYPE_WM)},
                              {"TX", int(MAPTYPE_RGB)}}) {
      CVar* f = fmt.AddFormat(name, type, "tfm");
      ASSERT_NE(f, nullptr);
      // Tests call GetActiveFormat or save without choosing a format first, so each map needs one
      // entry marked as its default.
      f->As<CFileConfig>()->Default = true;
    }
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_DM, "tfm"), nullptr);  // loose files
    AddRawFormat("DM", MAPTYPE_DM);
    AddRawFormat("HF", MAPTYPE_HF);
    // Saved projects live in subfolders of this one. SaveGroupAs makes its own target folder,
    // while files written by hand need a CreateDir below root first.
    root = fx.Root() + "/projects";
    CreateDir(root);
  }
  void TearDown() override {
    // The provider is uninstalled last, after the base fixture has torn down, so it is still in
    // place for whatever that step does with maps and formats.
    doc.docOn = false;
    ProjectTest::TearDown();
    fmt.Uninstall();
  }

  // A native raw descriptor of the program's own (no plug-in).
  void AddRawFormat(const char* mapName, int mapType) {
    // The settings tree files formats under the long name of a map, not under short names like
    // "DM", so the name is looked up before the path "Formats.Project maps.<long name>.RAW" is
    // built.
    std::string longName;
    ASSERT_TRUE(GetMapLongName(mapName, longName));
    // The tree is reached through a callback. An ASSERT inside the lambda leaves only the lambda,
    // not the calling SetUp, so a failure here shows up as a missing entry in m_raw as well as a
    // recorded failure.
    WithSettingsTree([&](CVarList& tree) {
      CVar* var = nullptr;
      ASSERT_TRUE(tree.GetOrCreateEx(VarID_FileConfig, "Formats.Project maps." + longName + ".RAW", &var));
      CFileConfig* fc = var->As<CFileConfig>();
      fc->FileExt = "raw";
      fc->Flags = FFF_NATIVE | FFF_MAPLOAD | FFF_MAPSAVE;
      // With the plug-in flag off, this format does not go through the test provider.
      // SaveAllWithOneRefusedSaveFailsAndKeepsTheOldFile uses that: it makes the provider refuse
      // every save and still gets the design map written as raw.
      fc->IsPluginFormat = false;
      m_raw[mapName] = var;
    });
  }
  // Indexing the map with a name that was never registered inserts and returns a null pointer.
  // SetUp registers DM and HF, so asking for another map here gives null.
  CVar* Raw(const char* mapName) { return m_raw[mapName]; }

  // This fills the application's climate list, not the project's. A project load is refused while
  // that list is empty, and a project takes its climates from it by name, so most tests call this
  // before they make or load a project.
  bool AddAppClimate(const std::string& name) {
    CClimate* climate = nullptr;
    if (!fx.Resources().CreateClimate(&climate) || !climate) return false;
    climate->m_Name = name;
    climate->m_FileName = name + ".cli.xml";
    return true;
  }

  // A flat project map filled with a pattern.
  CMapWrap* FillMap(const char* name, int type, int nx, int ny, int seed, float scale = 25.0f) {
    CMapWrap* map = nullptr;
    // EXPECT is used here and in the other helpers that return a value, because the ASSERT macros
    // can only leave a void function. The null check after it keeps a failed lookup from crashing
    // the test.
    EXPECT_TRUE(GetMap(name, &map));
    if (!map) return nullptr;
    // A map that already holds pixels must be released before it can take a new size or type. The
    // map's file name and saved flag outlive this, so refilling a saved map acts like an edit and
    // the next save goes to the same file.
    if (map->IsInit()) map->FreeMap(false);
    EXPECT_TRUE(map->InitMap(nx, ny, type, scale, false));
    std::vector<uint8_t> px(map->GetPixelSize());
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        // Byte b of pixel (x, y) is seed + 3x + 7y + b, cut to eight bits. With seed 1, byte 0 of
        // pixel (2, 1) is 1 + 6 + 7 = 14. With seed 0, the first two bytes of pixel (0, 0) are 0
        // and 1, the 16-bit code 0x0100 that the texture list tests look for.
        for (size_t b = 0; b < px.size(); ++b) px[b] = uint8_t(seed + x * 3 + y * 7 + b);
        // Heights replace the byte pattern, since arbitrary bytes need not form a usable float.
        // With seed 2 and a width of 16, pixel (3, 1) holds 2 + 3 + 16 = 21, and pixel (0, 0)
        // holds the seed itself, which ExportsAtAnotherSize checks.
        if (type == MAPTYPE_HF) {
          float v = float(seed + x + y * nx);
          std::memcpy(px.data(), &v, 4);
        }
        map->SetPixel(x, y, px.data());
      }
    // Both flags are set by hand once the pixels are in. SaveAll(false) passes maps by that are
    // not marked modified, so without the second flag a refilled map might not reach its file.
    map->SetMapFlag(MAPFLAG_IsReady, true);
    map->SetMapFlag(MAPFLAG_IsModified, true);
    return map;
  }
  // Pixels are copied row by row through GetPixel, so flat maps and mosaics give the same layout
  // and can be compared with each other. Reading a mosaic this way pulls every tile through its
  // cache. A null or released map gives an empty vector, so two released maps compare as equal.
  static std::vector<uint8_t> Pixels(CMapWrap* map) {
    std::vector<uint8_t> out;
    if (!map || !map->IsInit()) return out;
    std::vector<uint8_t> px(map->GetPixelSize());
    for (int y = 0; y < map->GetHeight(); ++y)
      for (int x = 0; x < map->GetWidth(); ++x) {
        map->GetPixel(x, y, px.data());
        out.insert(out.end(), px.begin(), px.end());
      }
    return out;
  }
  CMapWrap* Map(const char* name) {
    // The pointer stays null when no map has that name; one test relies on this to show that a
    // quoted name did not create a map. Other callers pass names they know exist and use the
    // result unchecked.
    CMapWrap* map = nullptr;
    GetMap(name, &map);
    return map;
  }

  // A saved project with DM, HF and WM in its own folder.
  std::string MakeSavedProject(const std::string& folder) {
    // The order matters: the application climate must exist before the project can take it by
    // name, and the maps must be filled before the save that gives them their files. Afterwards
    // the project is open, its path is the returned one, and DM, HF and WM count as saved.
    EXPECT_TRUE(AddAppClimate("Alpine"));
    group->InitGroup();
    FillMap("DM", MAPTYPE_DM, 8, 6, 1);
    FillMap("HF", MAPTYPE_HF, 16, 12, 2);
    FillMap("WM", MAPTYPE_WM, 16, 12, 3);
    EXPECT_TRUE(AddProjectClimateByName(*group->GetClimateList(), "Alpine"));
    std::string path = root + "/" + folder + "/alps.proj";
    // No folder is made beforehand; SaveGroupAs creates root/<folder> itself.
    EXPECT_TRUE(group->SaveGroupAs(path.c_str()));
    return path;
  }

  // The design map saved as raw ("alps_DM.raw") and a texture list
  // "codex.txt" in the project folder dir.
  void SaveRawDesignMapAndCodex(const std::string& dir) {
    // The map already has "alps_DM.tfm" as its file. Choosing the raw format is not enough to move
    // it: the saved flag has to be cleared too, so that AutoSaveMap derives a fresh name from the
    // active format and arrives at "alps_DM.raw".
    SetActiveFormatFor("DM", MAPTYPE_DM, "raw");
    Map("DM")->SetMapFlag(MAPFLAG_IsSaved, false);
    ASSERT_TRUE(group->AutoSaveMap("DM"));
    // The texture list is built from the codes in the attributes map and is refused without one.
    // Seed 0 on 2 x 2 pixels gives four different codes, the first of them 0x0100 on a
    // little-endian machine.
    FillMap("AM", MAPTYPE_AM, 2, 2, 0);
    ASSERT_TRUE(group->ExportTextureCodex((dir + "codex.txt").c_str()));
  }

  CViewStub& doc = view;  // the document's side of the window stub
  CTestFormatProvider fmt;
  std::string root;
  // The descriptors belong to the settings tree; these are borrowed pointers, kept so that tests
  // can change a format's options later.
  std::map<std::string, CVar*> m_raw;
};

// A full round trip. The pixels are copied before the save, the group is freed and initialised
// again so that nothing can survive in memory, and what the reopened project holds is compared
// with the copies.
TEST_F(ProjectFilesTest, SaveAsFreeReopenKeepsEverything) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  group->InitGroup();
  auto dm = Pixels(FillMap("DM", MAPTYPE_DM, 8, 6, 1));
  auto hf = Pixels(FillMap("HF", MAPTYPE_HF, 16, 12, 2));
  auto wm = Pixels(FillMap("WM", MAPTYPE_WM, 16, 12, 3));
  group->SetSetting<int32_t>("DM.SeaLand", 77);
  group->SetSetting<std::string>("HF.Algorithm", "Perlin");
  // Settings below "Temp" are for the running session: the save leaves them out, so this one must
  // be absent both from the reopened project and from the settings file itself.
  group->SetSetting<int32_t>("Temp.Scratch", 5);
  group->SetOpFlag("Erosion", true);
  group->SetCurHorizScaleHF(25.0f);
  group->SetWrapFlag(true);
  // The lower-case name must find the climate "Alpine", which shows that the lookup ignores case.
  ASSERT_TRUE(AddProjectClimateByName(*group->GetClimateList(), "alpine"));
  const std::string path = root + "/new/alps.proj";
  ASSERT_TRUE(group->SaveGroupAs(path.c_str()));
  EXPECT_TRUE(FileExists(root + "/new/alps.def.xml"));
  EXPECT_TRUE(FileExists(root + "/new/alps_DM.tfm"));
  EXPECT_TRUE(FileExists(root + "/new/alps_HF.tfm"));
  EXPECT_EQ(doc.path, path);
  EXPECT_EQ(doc.title, "alps.proj");
  // A raw export of the design map beside the project.
  CVar* raw = Raw("DM");
  const bool on = true;
  // With this option the size goes into the file name, before the extension: "dm.raw" exported at
  // 8 x 6 becomes "dm_8x6.raw". Exporting at the map's own size must give exactly the map's bytes,
  // with no header.
  raw->As<CFileConfig>()->SetOptionValue("Export.AppendSizeToFilename", VarID_bool, &on);
  ASSERT_TRUE(group->ExportMap(Map("DM"), (root + "/new/dm.raw").c_str(), raw, 8, 6));
  EXPECT_EQ(ReadAll(root + "/new/dm_8x6.raw"), std::string(dm.begin(), dm.end()));
  EXPECT_EQ(Map("DM")->GetFileName(), root + "/new/alps_DM.tfm");  // export keeps the map's file

  group->FreeGroup(true);
  group->InitGroup();
  // Proves that the heightfield really was released, so that the comparisons after OpenGroup can
  // only be met from the files.
  EXPECT_FALSE(Map("HF")->IsInit());
  ASSERT_TRUE(group->OpenGroup(path.c_str()));
  EXPECT_EQ(Pixels(Map("DM")), dm);
  EXPECT_EQ(Pixels(Map("HF")), hf);
  EXPECT_EQ(Pixels(Map("WM")), wm);
  int32_t seaLand = 0;
  EXPECT_TRUE(group->GetSetting("DM.SeaLand", seaLand));
  EXPECT_EQ(seaLand, 77);
  std::string algorithm;
  EXPECT_TRUE(group->GetSetting("HF.Algorithm", algorithm));
  EXPECT_EQ(algorithm, "Perlin");
  EXPECT_FALSE(group->GroupSettingExists("Temp"));
  // The version is stored inside "Settings" in the file but is taken out on loading. If it stayed
  // among the project's settings, the next save would write that old number back, as
  // SettingsFileContents shows for a version set by hand.
  EXPECT_FALSE(group->GroupSettingExists("SettingsVersion"));
  EXPECT_TRUE(group->GetOpFlag("Erosion"));
  EXPECT_FLOAT_EQ(group->GetCurHorizScaleHF(), 25.0f);
  EXPECT_TRUE(group->GetWrapFlag());
  EXPECT_EQ(group->GetClimateCount(), 1);
  EXPECT_FALSE(view.Shown().empty());
  // After an open, the design map is the one the view was last told to show.
  EXPECT_EQ(view.Shown().back(), "DM");
  // The settings file carries the current settings version.
  CVarList file;
  ASSERT_TRUE(Vornxml_ReadFile(root + "/new/alps.def.xml", &file));
  int32_t version = 0;
  EXPECT_TRUE(file.GetItemValueA("Settings.SettingsVersion", VarID_int, &version));
  // The number that the program writes when no version is among the settings. The upgrade tests
  // build on it: 2541 counts as too new, and a file with no version is treated as old.
  EXPECT_EQ(version, 2540);
  EXPECT_FALSE(file.ItemExistsA("Settings.Temp"));
  // The recent-file list has the project.
  std::string mru;
  // The entry's key is the project file's name without its extension, so two projects called
  // "alps" in different folders share one entry and the later one replaces the earlier.
  EXPECT_TRUE(fx.Settings().GetAppValueT("MRU.alps", mru));
  EXPECT_EQ(mru, path);
}

// A version-1 project file with the given map entries (XML of the variable
// tree) and an optional settings file.
std::string ProjFile(const std::string& maps, const std::string& extra = "") {
  // The smallest version-1 tree the reader accepts: a horizontal scale, a wrap flag and the map
  // list. Leaving out either of the first two is an error of its own. The pieces are joined
  // without XML escaping, so names and paths passed in must hold no markup characters.
  return "<varlist name=\"ProjectData\">\n"
         "<int name=\"FileVersion\">1</int>\n"
         "<varlist name=\"MapInfo\"><varlist name=\"Terrain\">"
         "<float name=\"HorizScale\">12.5</float></varlist>"
         "<bool name=\"WrapFlag\">false</bool></varlist>\n"
         "<varlist name=\"Maps\">" +
         maps + "</varlist>\n" + extra + "</varlist>\n";
}
std::string MapEntry(const std::string& name, const std::string& file, const std::string& type,
                     const std::string& extra = "") {
  // Anything in extra lands inside the map's own list, after its type; the mip-map test uses that
  // for "MipMaps". The file may be absolute or relative to the project's folder.
  return "<varlist name=\"" + name + "\"><string name=\"Filename\">" + file + "</string><string name=\"MapType\">" +
         type + "</string>" + extra + "</varlist>";
}

// Checks the paths inside the written tree, so that the hand-made files of the later tests are
// known to have the same shape as real ones.
TEST_F(ProjectFilesTest, WrittenTreeReadsBackThroughTheXmlForm) {
  // The generated file is what the readers below are fed by hand.
  MakeSavedProject("tree");
  CVarList file;
  ASSERT_TRUE(Vornxml_ReadFile(root + "/tree/alps.proj", &file));
  std::string name, type;
  EXPECT_TRUE(file.GetItemValueA("ProjectData.Maps.HF.Filename", VarID_string, &name));
  EXPECT_TRUE(file.GetItemValueA("ProjectData.Maps.HF.MapType", VarID_string, &type));
  EXPECT_EQ(name, "alps_HF.tfm");  // relative below the project folder
  std::string expectType;
  GetMapTypeName(MAPTYPE_HF, expectType);
  EXPECT_EQ(type, expectType);
  int32_t v = 0;
  EXPECT_TRUE(file.GetItemValueA("ProjectData.FileVersion", VarID_int, &v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(file.GetItemValueA("ProjectData.MapInfo.Terrain.nx", VarID_int, &v));
  // The terrain size is that of the heightfield, 16 x 12, not the 8 x 6 of the design map.
  EXPECT_EQ(v, 16);
  EXPECT_TRUE(file.ItemExistsA("ProjectData.Climates.Alpine.Filename"));
  EXPECT_FALSE(file.ItemExistsA("ProjectData.Maps.AM"));  // never saved
}

// A project saved before any of its maps (the first save of a new project,
// say) has no map list in its file; it opens again as it was saved.
TEST_F(ProjectFilesTest, ProjectSavedWithoutMapsOpensAgain) {
  // A file with no "Maps" list opens with only a log line, while one whose list is present but
  // empty is refused with "no maps in project". The two cases look alike to a maintainer and must
  // be kept apart in the reader.
  ASSERT_TRUE(AddAppClimate("Alpine"));
  group->InitGroup();
  group->SetSetting<int32_t>("Marker", 5);
  const std::string path = root + "/empty/e.proj";
  ASSERT_TRUE(group->SaveGroupAs(path.c_str()));
  group->FreeGroup(true);
  ASSERT_TRUE(group->LoadProjectFile(path.c_str())) << rec.Errors().back();
  int32_t marker = 0;
  EXPECT_TRUE(group->GetSetting("Marker", marker));
  EXPECT_EQ(marker, 5);
  EXPECT_TRUE(rec.HasLog("CMapGroup::LoadPROJ_Aux1 report:\r\n - the project file lists no maps"));
}

// A file with no "FileVersion" item is read as version 0, where the maps and climates are plain
// name and file pairs below "Files" instead of lists with a type.
TEST_F(ProjectFilesTest, VersionZeroProjectLoads) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  ASSERT_TRUE(AddAppClimate("Desert"));
  CreateDir(root + "/v0");
  const std::string path = root + "/v0/old.proj";
  WriteText(path,
            "<varlist name=\"ProjectData\">"
            "<varlist name=\"MapInfo\"><varlist name=\"Terrain\"><float name=\"HorizScale\">30</float>"
            "</varlist><bool name=\"WrapFlag\">true</bool></varlist>"
            "<varlist name=\"Files\"><varlist name=\"Maps\">"
            "<string name=\"HF\">old_HF.tfm</string>"
            "<string name=\"DM\">sub\\old_DM.tfm</string></varlist>"
            "<varlist name=\"Climates\"><string name=\"desert\">desert.cli.xml</string>"
            "<string name=\"Nowhere\">x.cli.xml</string></varlist></varlist>"
            "</varlist>");
  ASSERT_TRUE(group->LoadProjectFile(path.c_str()));
  EXPECT_FLOAT_EQ(group->GetCurHorizScaleHF(), 30.0f);
  EXPECT_TRUE(group->GetWrapFlag());
  // No map file was written for this test, so the load only takes over names and marks the maps as
  // saved. Reading pixels is a separate step, done by OpenGroup or AutoLoadMap.
  EXPECT_TRUE(Map("HF")->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(Map("HF")->GetFileName(), root + "/v0/old_HF.tfm");
  // The backslash in "sub\\old_DM.tfm" is turned into a slash, and the result is placed below the
  // project's folder.
  EXPECT_EQ(Map("DM")->GetFileName(), root + "/v0/sub/old_DM.tfm");
  // Two climates are listed: "desert" matches the application's "Desert" whatever its case, and
  // "Nowhere" matches nothing, is reported by its zero-based position 1 and left out. One climate
  // remains and the load still succeeds.
  EXPECT_EQ(group->GetClimateCount(), 1);
  EXPECT_TRUE(rec.HasNote("Climate #1 ('Nowhere') in the project file was not found in the application climate list"));
  EXPECT_TRUE(rec.HasError("CMapGroup::LoadProjectFile warning\r\n - no map definition file was found"));
}

struct SUpgradeCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique in the list.
  const char* name;
  const char* settings;  // items inside "Settings"
  const char* check;     // setting to read as int
  int expect;            // -1: must be absent
};

// Joins the ordinary fixture with the parameter interface, so the parameterised test can use the
// same group, formats and helpers as the plain ones.
class ProjectUpgradeTest : public ProjectFilesTest, public ::testing::WithParamInterface<SUpgradeCase> {};

TEST_P(ProjectUpgradeTest, SettingsUpgradeOfOlderVersions) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  CreateDir(root + "/up");
  const std::string path = root + "/up/u.proj";
  WriteText(path, ProjFile(MapEntry("HF", "u_HF.tfm", "HF")));
  // The settings file is found by name: the project's name with ".def.xml" in place of ".proj", in
  // the same folder. All but one of the cases carry no version, which makes their settings old
  // enough to be upgraded.
  WriteText(root + "/up/u.def.xml", std::string("<varlist name=\"Settings\">") + GetParam().settings + "</varlist>");
  ASSERT_TRUE(group->LoadProjectFile(path.c_str()));
  int32_t value = 0;
  // A negative number stands for "no such setting", so a case cannot expect a negative value. The
  // absence check is what proves that an obsolete group was removed or that no upgrade took place.
  if (GetParam().expect < 0) {
    EXPECT_FALSE(group->GroupSettingExists(GetParam().check));
  } else {
    EXPECT_TRUE(group->GetGroupSetting(GetParam().check, VarID_int, &value));
    EXPECT_EQ(value, GetParam().expect);
  }
  EXPECT_FALSE(group->GroupSettingExists("SettingsVersion"));
}

// The heightfield size is derived from the design map: 16 x 64 = 1024. A size stored under
// "Perlin" takes precedence, so 512 wins over 1024, and the "Perlin" group is then dropped. The
// tile size comes from the end of the algorithm's name, so "inflatedm64" gives 64.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectUpgradeTest,
    ::testing::Values(
        SUpgradeCase{"AlgorithmGivesTheTileSize",
                     "<varlist name=\"HF\"><string name=\"Algorithm\">inflatedm64</string></varlist>"
                     "<varlist name=\"DM\"><int name=\"nx\">16</int></varlist>",
                     "DM.HF_in_DM", 64},
        SUpgradeCase{"DesignMapSizeGivesTheHeightfieldSize", "<varlist name=\"DM\"><int name=\"nx\">16</int></varlist>",
                     "HF.nx", 1024},
        SUpgradeCase{"DesignMapSizeStays", "<varlist name=\"DM\"><int name=\"nx\">16</int></varlist>", "DM.nx", 16},
        SUpgradeCase{"PerlinSizeWins",
                     "<varlist name=\"DM\"><int name=\"nx\">16</int></varlist>"
                     "<varlist name=\"Perlin\"><int name=\"nx\">512</int></varlist>",
                     "HF.nx", 512},
        SUpgradeCase{"PerlinSettingsAreDropped", "<varlist name=\"Perlin\"><int name=\"nx\">512</int></varlist>",
                     "Perlin.nx", -1},
        SUpgradeCase{"ByteLakesBecomeInt", "<varlist name=\"DM\"><byte name=\"Lakes\">9</byte></varlist>", "DM.Lakes",
                     9},
        SUpgradeCase{"IntLakesStay", "<varlist name=\"DM\"><int name=\"Lakes\">300</int></varlist>", "DM.Lakes", 300},
        // 2535 is neither upgraded nor warned about.
        SUpgradeCase{"UnknownVersionIsLeftAlone",
                     "<int name=\"SettingsVersion\">2535</int>"
                     "<varlist name=\"DM\"><int name=\"nx\">16</int></varlist>",
                     "HF.nx", -1}),
    [](const ::testing::TestParamInfo<SUpgradeCase>& info) { return std::string(info.param.name); });

// The upgrade multiplies the design-map size by 64 in 64 bits; a size past
// the map limits fails the load before the open project is touched.
TEST_F(ProjectFilesTest, UpgradedSizesPastTheMapLimitsFailTheLoad) {
  // A project is left open on purpose, with a setting and pixels that the failed loads must not
  // disturb.
  const std::string open = MakeSavedProject("big");
  group->SetSetting<int32_t>("Marker", 42);
  const auto hf = Pixels(Map("HF"));
  struct SCase {
    const char* settings;
    const char* error;  // null: loads
    int32_t hfNx;
  };
  // The edge is the largest 32-bit int, 2147483647. 33554432 x 64 is 2147483648, one too many,
  // while 33554431 x 64 is 2147483584 and fits. In 32 bits the first would wrap round to a
  // negative size instead of being caught.
  const SCase cases[] = {
      {"<int name=\"nx\">40000000</int>", "'DM.nx' (40000000) gives a heightfield size past the map limits", 0},
      {"<int name=\"ny\">33554432</int>", "'DM.ny' (33554432) gives a heightfield size past the map limits", 0},
      {"<int name=\"nx\">-2</int>", "'DM.nx' (-2) gives a heightfield size past the map limits", 0},
      {"<int name=\"nx\">33554431</int>", nullptr, 2147483584},
  };
  CreateDir(root + "/old");
  const std::string path = root + "/old/o.proj";
  WriteText(path, ProjFile(MapEntry("HF", "o_HF.tfm", "HF")));
  // The refused cases come first, because the last one loads and replaces the open project. A
  // refused case added after it would compare with a project that is no longer there.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.settings);
    // The project file stays the same throughout and only the settings beside it change, so a
    // refusal can come only from the derived size.
    WriteText(root + "/old/o.def.xml",
              std::string("<varlist name=\"Settings\"><varlist name=\"DM\">") + c.settings + "</varlist></varlist>");
    if (c.error) {
      EXPECT_FALSE(group->LoadProjectFile(path.c_str()));
      EXPECT_TRUE(rec.HasError(std::string("CMapGroup::LoadProjectFile error:\r\n - ") + c.error));
      EXPECT_EQ(group->GetProjectPath(), open);
      EXPECT_TRUE(group->GroupSettingExists("Marker"));
      EXPECT_EQ(Pixels(Map("HF")), hf);
    } else {
      ASSERT_TRUE(group->LoadProjectFile(path.c_str()));
      int32_t nx = 0;
      EXPECT_TRUE(group->GetSetting("HF.nx", nx));
      EXPECT_EQ(nx, c.hfNx);
    }
  }
}

TEST_F(ProjectFilesTest, ByteSettingBecomesInt) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  CreateDir(root + "/b");
  const std::string path = root + "/b/b.proj";
  WriteText(path, ProjFile(MapEntry("HF", "b_HF.tfm", "HF")));
  // There is no version item, so the upgrade runs. It also converts byte settings it has no
  // special rule for: "Cliffs" must arrive as an int, and the log names it.
  WriteText(root + "/b/b.def.xml",
            "<varlist name=\"Settings\"><varlist name=\"DM\"><byte name=\"Cliffs\">7</byte></varlist></varlist>");
  ASSERT_TRUE(group->LoadProjectFile(path.c_str()));
  EXPECT_EQ(group->GetSettingType("DM.Cliffs"), VarTypeID(VarID_int));
  EXPECT_TRUE(rec.HasLog(" - updated 'DM.Cliffs' from byte to int"));
}

// 2541 is one above the version the program writes. The user is warned and the settings are kept
// as they stand, with no upgrade: "DM.nx" is there, but no "HF.nx" of 1024 has been derived from
// it.
TEST_F(ProjectFilesTest, NewerSettingsVersionWarnsAndKeepsSettings) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  CreateDir(root + "/n");
  const std::string path = root + "/n/n.proj";
  WriteText(path, ProjFile(MapEntry("HF", "n_HF.tfm", "HF")));
  WriteText(root + "/n/n.def.xml",
            "<varlist name=\"Settings\"><int name=\"SettingsVersion\">2541</int>"
            "<varlist name=\"DM\"><int name=\"nx\">16</int></varlist></varlist>");
  ASSERT_TRUE(group->LoadProjectFile(path.c_str()));
  EXPECT_TRUE(rec.HasNote("detected settings version 2541, which is not supported"));
  EXPECT_FALSE(group->GroupSettingExists("HF.nx"));
  EXPECT_TRUE(group->GroupSettingExists("DM.nx"));
}

TEST_F(ProjectFilesTest, UnreadableProjectFileLeavesOpenProjectUntouched) {
  const std::string path = MakeSavedProject("keep");
  // This setting is never saved, so it exists only in memory. If a failed load had replaced the
  // settings, even with those from the same project's file, it would be gone.
  group->SetSetting<int32_t>("Marker", 42);
  auto hf = Pixels(Map("HF"));
  const std::string whole = ReadAll(path);
  const std::string bad = root + "/keep/bad.proj";
  struct SCase {
    std::string text;
    const char* error;
  };
  // Three stages at which the reader can stop: XML that breaks off half way, a tree with the wrong
  // root, and a version it does not know. In each case the reader reports the cause and
  // LoadProjectFile adds its own line, so both are looked for.
  const SCase cases[] = {
      {whole.substr(0, whole.size() / 2), "CMapGroup::LoadPROJ error\r\n - file load failed"},
      {"<varlist name=\"Other\"></varlist>", "CMapGroup::LoadPROJ error\r\n - cannot find project data"},
      {"<varlist name=\"ProjectData\"><int name=\"FileVersion\">2</int></varlist>",
       "CMapGroup::LoadPROJ error\r\n - unsupported file version (2)"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.error);
    WriteText(bad, c.text);
    EXPECT_FALSE(group->LoadProjectFile(bad.c_str()));
    EXPECT_TRUE(rec.HasError(c.error));
    EXPECT_TRUE(rec.HasError("CMapGroup::LoadProjectFile error:\r\n - load failed"));
    EXPECT_EQ(group->GetProjectPath(), path);
    EXPECT_EQ(Pixels(Map("HF")), hf);
    EXPECT_TRUE(group->GroupSettingExists("Marker"));
  }
  // Refused before anything else: missing file, wrong and old extensions.
  EXPECT_FALSE(group->LoadProjectFile((root + "/keep/none.proj").c_str()));
  // These refusals come before any parsing. A missing file, an extension that is no project's, and
  // the old "MGF" extension have different messages; the last is recognised but not read.
  EXPECT_TRUE(rec.HasError("CMapGroup::LoadProjectFile error:\r\n - file not found"));
  WriteText(root + "/keep/x.txt", "x");
  EXPECT_FALSE(group->LoadProjectFile((root + "/keep/x.txt").c_str()));
  EXPECT_TRUE(rec.HasError("CMapGroup::LoadProjectFile error:\r\n - invalid file extension 'txt'"));
  WriteText(root + "/keep/x.MGF", "x");
  EXPECT_FALSE(group->LoadProjectFile((root + "/keep/x.MGF").c_str()));
  EXPECT_TRUE(rec.HasError("CMapGroup::LoadProjectFile error:\r\n - unhandled file type"));
  EXPECT_EQ(group->GetProjectPath(), path);
  EXPECT_EQ(Pixels(Map("HF")), hf);
}

TEST_F(ProjectFilesTest, NoApplicationClimatesLeavesOpenProjectUntouched) {
  const std::string path = MakeSavedProject("noclim");
  auto hf = Pixels(Map("HF"));
  // The project's own list is emptied before the application climates are deleted one by one from
  // the front. The load that follows then fails on the empty application list, although the
  // project file itself is sound.
  group->ClearClimates();
  while (fx.Resources().GetClimateCount() > 0) ASSERT_TRUE(fx.Resources().DeleteClimate(0));
  EXPECT_FALSE(group->LoadProjectFile(path.c_str()));
  EXPECT_TRUE(rec.HasError("CMapGroup::LoadProjectFile error\r\n - application climate list is empty!"));
  EXPECT_EQ(group->GetProjectPath(), path);
  EXPECT_EQ(Pixels(Map("HF")), hf);
}

// One map that cannot be read does not stop the others: OpenGroup succeeds and reports the file by
// name.
TEST_F(ProjectFilesTest, MissingMapFileOpensWithThatMapEmpty) {
  const std::string path = MakeSavedProject("miss");
  auto hf = Pixels(Map("HF"));
  ASSERT_EQ(std::remove((root + "/miss/alps_WM.tfm").c_str()), 0);
  group->FreeGroup(true);
  ASSERT_TRUE(group->OpenGroup(path.c_str()));
  EXPECT_FALSE(Map("WM")->IsInit());
  // The project file had marked this map as saved. The failed load takes the mark away, so the map
  // does not go on claiming a file that could not be read.
  EXPECT_FALSE(Map("WM")->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_TRUE(rec.HasError("CMapGroup::AutoLoadMap error:\r\n - cannot load '" + root + "/miss/alps_WM.tfm'"));
  EXPECT_EQ(Pixels(Map("HF")), hf);
}

TEST_F(ProjectFilesTest, SaveAllWithOneRefusedSaveFailsAndKeepsTheOldFile) {
  MakeSavedProject("all");
  const std::string hfFile = root + "/all/alps_HF.tfm";
  const std::string before = ReadAll(hfFile);
  // Guards the later comparison: a missing file would read as an empty string before and after,
  // and the check would pass without meaning anything.
  ASSERT_FALSE(before.empty());
  FillMap("HF", MAPTYPE_HF, 16, 12, 50);
  FillMap("DM", MAPTYPE_DM, 8, 6, 60);
  auto dm = Pixels(Map("DM"));
  fmt.ResetSwitches();
  // The provider has two save entries and a save may use either, so both have to refuse for the
  // heightfield to fail.
  fmt.FailAlways(EExtFileEntry::SaveMapFile2, true);
  fmt.FailAlways(EExtFileEntry::SaveMapFile, true);
  // Only the heightfield is refused: the design map goes by raw.
  Map("DM")->SetMapFlag(MAPFLAG_IsSaved, false);
  SetActiveFormatFor("DM", MAPTYPE_DM, "raw");
  const bool off = false;
  // The size is kept out of the name, so that the raw file is "alps_DM.raw" and not
  // "alps_DM_8x6.raw".
  Raw("DM")->As<CFileConfig>()->SetOptionValue("Export.AppendSizeToFilename", VarID_bool, &off);
  // One refused map makes the whole call return false, yet the other maps are still written, as
  // the raw design map shows. The heightfield stays marked as modified, which is why the second
  // SaveAll, with the provider working again, writes it.
  EXPECT_FALSE(group->SaveAll(false));
  EXPECT_EQ(ReadAll(hfFile), before);
  EXPECT_TRUE(rec.HasError("CMapGroup::SaveMapFile3 error:\r\n - save failed"));
  EXPECT_EQ(ReadAll(root + "/all/alps_DM.raw"), std::string(dm.begin(), dm.end()));
  EXPECT_TRUE(Map("HF")->GetMapFlag(MAPFLAG_IsModified));
  fmt.ResetSwitches();
  EXPECT_TRUE(group->SaveAll(false));
  EXPECT_NE(ReadAll(hfFile), before);
}

// A plug-in load that fails leaves the layer as it was: nothing is freed
// before the file has been read.
TEST_F(ProjectFilesTest, AFailedPluginLoadKeepsTheLayer) {
  FillMap("HF", MAPTYPE_HF, 16, 12, 50);
  const auto before = Pixels(Map("HF"));
  // The file does not exist, so the plug-in's load fails. The map must still be initialised and
  // hold the same bytes afterwards, which rules out freeing it before the read has succeeded.
  EXPECT_FALSE(group->LoadMapFile2(Map("HF"), (root + "/none_HF.tfm").c_str(), MAPTYPE_HF, nullptr, false, true));
  ASSERT_TRUE(Map("HF")->IsInit());
  EXPECT_EQ(Pixels(Map("HF")), before);
}

TEST_F(ProjectFilesTest, SaveAllForceRewritesUnchangedMaps) {
  MakeSavedProject("force");
  // This also starts the call counts again, so the saves made while setting up the project are not
  // counted.
  fmt.ResetSwitches();
  EXPECT_TRUE(group->SaveAll(false));
  // The counts of both save entries are added, because it does not matter here which of them
  // served a save. Without force, three unchanged maps give 0 calls; with force they give 3, one
  // each for DM, HF and WM.
  EXPECT_EQ(fmt.CallCount(EExtFileEntry::SaveMapFile2) + fmt.CallCount(EExtFileEntry::SaveMapFile), 0);
  EXPECT_TRUE(group->SaveAll(true));
  EXPECT_EQ(fmt.CallCount(EExtFileEntry::SaveMapFile2) + fmt.CallCount(EExtFileEntry::SaveMapFile), 3);
}

// The open's scale pass: a map whose file held no scale (a raw design map)
// takes the project's scale as its own and stays unchanged; one whose file
// held a scale 5 % off the project's counts as changed. Once its scale was
// given, the raw map follows the rule as every other map does.
TEST_F(ProjectFilesTest, OnOpeningAMapWhoseFileHeldNoScaleTakesTheProjectsUnchanged) {
  const std::string path = MakeSavedProject("scales");  // HF and WM 16 x 12 at 25 m, DM 8 x 6
  SaveRawDesignMapAndCodex(root + "/scales/");
  // 25 x 1.05 = 26.25 m, 5 % away from the project's 25 m, is stored in the water map's own file.
  // On opening, that file's scale differs from the project's and must be corrected.
  ASSERT_TRUE(Map("WM")->SetHorizScale(25.0f * 1.05f));
  ASSERT_TRUE(group->AutoSaveMap("WM"));
  ASSERT_TRUE(group->SaveProjectFile());
  group->FreeGroup(true);
  // A raw file has no header to tell its size, so the format must be given 8 x 6 before the
  // project is opened; otherwise the design map could not be loaded at all.
  for (auto [option, value] : {std::pair{"Import.Width", int32_t(8)}, {"Import.Height", int32_t(6)}})
    ASSERT_TRUE(Raw("DM")->As<CFileConfig>()->SetOptionValue(option, VarID_int, &value));

  ASSERT_TRUE(group->OpenGroup(path.c_str()));
  ASSERT_TRUE(Map("DM")->IsInit());
  EXPECT_FALSE(Map("DM")->GetMapFlag(MAPFLAG_IsModified));
  // Both maps cover the same ground: 16 pixels x 25 m = 400 m, and 400 m over the 8 pixels of the
  // design map gives 50 m each.
  EXPECT_EQ(Map("DM")->GetHorizScale(), 50.0f);
  EXPECT_FALSE(Map("DM")->GetMapFlag(MAPFLAG_NoFileScale)) << "its scale is given now";
  EXPECT_TRUE(Map("WM")->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_EQ(Map("WM")->GetHorizScale(), 25.0f);
  EXPECT_FALSE(Map("HF")->GetMapFlag(MAPFLAG_IsModified));

  ASSERT_TRUE(group->SaveAll(false));
  EXPECT_FALSE(group->IsModified());
  // The heightfield's scale is changed through its setting, and FixMapScales carries it over: 16 x
  // 30 m = 480 m, over 8 pixels gives 60 m. The design map has a scale of its own by now, so this
  // counts as a change to it.
  ASSERT_TRUE(group->SetSetting("HF.HorizScale", 30.0f));
  group->FixMapScales();
  EXPECT_EQ(Map("DM")->GetHorizScale(), 60.0f);
  EXPECT_TRUE(Map("DM")->GetMapFlag(MAPFLAG_IsModified));
}

TEST_F(ProjectFilesTest, MapFilesOutsideTheFolderAreNamedAndConfirmed) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  CreateDir(root + "/out/p");
  CreateDir(root + "/elsewhere");
  FillMap("HF", MAPTYPE_HF, 4, 4, 1);
  // The heightfield's pixels serve for both files. The one listed as the water map is never loaded
  // here, so it only has to exist at that path.
  ASSERT_TRUE(CTestFormatProvider::WriteMapFile(root + "/elsewhere/hf.tfm", *Map("HF")));
  ASSERT_TRUE(CTestFormatProvider::WriteMapFile(root + "/out/dm.tfm", *Map("HF")));
  const std::string path = root + "/out/p/p.proj";
  // Three kinds of path: an absolute one outside, a relative one that climbs out of the folder,
  // and one inside. "../dm.tfm" seen from root/out/p is root/out/dm.tfm.
  WriteText(path, ProjFile(MapEntry("HF", root + "/elsewhere/hf.tfm", "HF") + MapEntry("WM", "../dm.tfm", "WM") +
                           MapEntry("DM", "p_DM.tfm", "DM")));
  ASSERT_TRUE(group->LoadProjectFile(path.c_str()));
  // There is one message for the whole project, not one for each map. It names both outside files
  // and must not mention the design map, which lies inside.
  ASSERT_EQ(rec.CountNotes("outside its folder"), 1);
  std::string note;
  for (const std::string& n : rec.Notes())
    if (n.find("outside its folder") != std::string::npos) note = n;
  EXPECT_NE(note.find(root + "/elsewhere/hf.tfm"), std::string::npos);
  EXPECT_NE(note.find("WM"), std::string::npos);
  EXPECT_EQ(note.find("p_DM"), std::string::npos);

  ASSERT_TRUE(group->AutoLoadMap("HF"));
  // Answers are taken in the order they are queued. The cancelled save asks, the second asks again
  // and is agreed to, and the third does not ask, because an agreement is remembered for the
  // project while a refusal is not. That makes two questions for three saves.
  rec.QueueAnswer(IDCANCEL);
  EXPECT_FALSE(group->AutoSaveMap("HF"));
  EXPECT_EQ(rec.Queries().size(), 1u);
  rec.QueueAnswer(IDOK);
  EXPECT_TRUE(group->AutoSaveMap("HF"));
  EXPECT_TRUE(group->AutoSaveMap("HF"));  // asked once per project
  EXPECT_EQ(rec.Queries().size(), 2u);
  EXPECT_TRUE(rec.HasLog(root + "/elsewhere/hf.tfm' outside the project folder"));
}

// A project with a flat design map, a heightfield mosaic of 4 x 4 tiles whose
// cache holds two, and a flat water map, saved in root/<folder>; then edited:
// tiles on disk, edited tiles in memory and edited flat maps.
class ProjectSaveAsTest : public ProjectFilesTest {
 protected:
  std::string MakeMosaicProject(const std::string& folder) {
    // Has to come before any mosaic is made, since the tiles are read and written through the test
    // provider from here on. Its failure switches then apply to tiles as well as to flat files.
    InstallMosaicTileAccess(fmt);
    EXPECT_TRUE(AddAppClimate("Alpine"));
    group->InitGroup();
    FillMap("DM", MAPTYPE_DM, 8, 6, 1);
    FillMap("WM", MAPTYPE_WM, 16, 12, 3);
    CMapWrap* hf = Map("HF");
    const std::string path = root + "/" + folder + "/alps.proj";
    // 64 x 64 pixels in tiles of 16 make 4 x 4 = 16 tiles. The path is given without an extension;
    // the master file gets ".mmf" and the tiles lie beside it.
    EXPECT_TRUE(hf->InitMosaic(64, 64, 16, MAPTYPE_HF, "HF", (root + "/" + folder + "/HF/alps_HF").c_str(),
                               GetActiveFormat("HF", MAPTYPE_HF), 25.0f, false, false));
    // With room for two tiles, filling or reading all sixteen keeps pushing tiles out, so the
    // tests meet tiles in memory and tiles on disk at the same time.
    EXPECT_TRUE(hf->SetMosaicCacheSize(2));
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) SetHF(x, y, float(x + 100 * y));
    EXPECT_TRUE(AddProjectClimateByName(*group->GetClimateList(), "Alpine"));
    // Everything up to here is saved. The edits that follow are not, so the project is handed over
    // in a modified state.
    EXPECT_TRUE(group->SaveGroupAs(path.c_str()));
    // Edits: three heightfield tiles (one of them evicted by the others) and
    // both flat maps.
    SetHF(1, 1, -5.0f);
    // This pixel lies in tile (2, 3), the next in tile (1, 2) and the previous one in tile (0, 0).
    // Three different tiles cannot all stay in a cache of two.
    SetHF(40, 50, -6.0f);
    SetHF(17, 33, -7.0f);
    FillMap("DM", MAPTYPE_DM, 8, 6, 21);
    FillMap("WM", MAPTYPE_WM, 16, 12, 23);
    return path;
  }
  // A void helper, so ASSERT is allowed, but a failure leaves only this helper and the calling
  // test goes on. The mosaic marks the touched tile as edited; the tests rely on that for what
  // closing must write.
  void SetHF(int x, int y, float v) { ASSERT_TRUE(Map("HF")->SetPixel(x, y, &v)); }
  // A heightfield mosaic of 4 x 4 tiles saved as root/elsewhere/HF/out_HF.mmf
  // and the project root/p/p.proj (returned) that names it.
  std::string MakeOutsideMosaicProject() {
    InstallMosaicTileAccess(fmt);
    EXPECT_TRUE(AddAppClimate("Alpine"));
    const std::string outside = root + "/elsewhere/HF/out_HF";
    // A map of its own, not the project's heightfield. It writes the files and is gone when the
    // function returns; the project is then written by hand and is not open yet, so callers open
    // it themselves.
    CMapWrap hf;
    EXPECT_TRUE(hf.InitMosaic(64, 64, 16, MAPTYPE_HF, "HF", outside.c_str(), GetActiveFormat("HF", MAPTYPE_HF), 25.0f,
                              false, true));
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // For x below 100 each pair gets its own height, so tiles that were swapped or lost show
        // up in a comparison.
        const float v = float(x + 100 * y);
        EXPECT_TRUE(hf.SetPixel(x, y, &v));
      }
    // Writes the master and the sixteen tiles: the 17 files that the closing tests count in this
    // folder.
    EXPECT_TRUE(hf.SaveMosaic(false));
    CreateDir(root + "/p");
    const std::string path = root + "/p/p.proj";
    WriteText(path, ProjFile(MapEntry("HF", outside + ".mmf", "HF")));
    return path;
  }
  // Each map's pixels, file name and flags.
  struct SState {
    // A null or released map is recorded with empty pixels, so "still not loaded" can be compared
    // as well.
    std::map<std::string, std::vector<uint8_t>> pixels;
    std::map<std::string, std::string> files;
    std::map<std::string, std::pair<bool, bool>> flags;  // IsSaved, IsModified
  };
  // Collecting the pixels runs the whole mosaic through its cache and can push edited tiles out of
  // memory. Tests therefore take the state before they take a snapshot of the folder, or the
  // snapshot would show changes that this reading made.
  SState State() {
    SState st;
    for (const char* name : {"DM", "HF", "WM"}) {
      st.pixels[name] = Pixels(Map(name));
      st.files[name] = Map(name)->GetFileName();
      st.flags[name] = {Map(name)->GetMapFlag(MAPFLAG_IsSaved), Map(name)->GetMapFlag(MAPFLAG_IsModified)};
    }
    return st;
  }
  // Reads the live maps again and compares them with the record: content, file name and both
  // flags. The file name is what tells whether a map was moved to the new place and not brought
  // back.
  void ExpectState(const SState& st) {
    for (const char* name : {"DM", "HF", "WM"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Pixels(Map(name)), st.pixels.at(name));
      EXPECT_EQ(Map(name)->GetFileName(), st.files.at(name));
      EXPECT_EQ(Map(name)->GetMapFlag(MAPFLAG_IsSaved), st.flags.at(name).first);
      EXPECT_EQ(Map(name)->GetMapFlag(MAPFLAG_IsModified), st.flags.at(name).second);
    }
  }
};

// A map whose save fails fails the save as, which names it; the project stays
// where it was with its maps' names and flags, the old folder as it was, and
// the next save goes to the old place.
TEST_F(ProjectSaveAsTest, AFailedMapSaveFailsTheSaveAsAndMovesNothing) {
  const std::string path = MakeMosaicProject("from");
  const SState was = State();
  CFolderSnapshot before;
  before.AddFolder(root + "/from");
  // A sanity check that the snapshot found the project's files; an empty one could never report a
  // change.
  ASSERT_GT(before.Count(), 8u);
  // The failing place is a path prefix in the new folder. The three cases stop the save at
  // different points, so that in the later ones maps already written to the new place must get
  // their old names back.
  struct SCase {
    const char* map;
    std::string failing;  // the new place that cannot be written
  };
  const SCase cases[] = {
      {"DM", root + "/to1/alps_DM"},  // the first map
      {"HF", root + "/to2/HF/"},      // the mosaic, after the design map moved
      {"WM", root + "/to3/alps_WM"},  // after the mosaic moved
  };
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.map);
    // Each case gets its own target folder, to1 to to3, matching the prefixes above, so files left
    // by one attempt cannot help or disturb the next.
    const std::string to = root + StrFormat("/to%d/alps.proj", ++n);
    fmt.ResetSwitches();
    fmt.FailUnder(c.failing);
    EXPECT_FALSE(group->SaveGroupAs(to.c_str()));
    EXPECT_TRUE(rec.HasError(StrFormat("CMapGroup::SaveGroupAs error\r\n - cannot save map '%s'", c.map)));
    EXPECT_FALSE(FileExists(to));
    EXPECT_EQ(group->GetProjectPath(), path);
    EXPECT_EQ(doc.path, path);
    EXPECT_EQ(doc.title, "alps.proj");
    std::string mru;
    // The old and the new project are both called "alps" and share one entry in the recent-file
    // list. Had the failed save been recorded, the old path would have been overwritten.
    EXPECT_TRUE(fx.Settings().GetAppValueT("MRU.alps", mru));
    EXPECT_EQ(mru, path);
    ExpectState(was);
    EXPECT_EQ(before.Changes(), "");
  }
  fmt.ResetSwitches();
  // With the provider working again, an ordinary save must go to the old folder. The state is
  // taken once more after it and compared with what a fresh open reads from there.
  EXPECT_TRUE(group->SaveAll(false));
  const SState saved = State();
  group->FreeGroup(true);
  ASSERT_TRUE(group->OpenGroup(path.c_str()));
  for (const char* name : {"DM", "HF", "WM"}) EXPECT_EQ(Pixels(Map(name)), saved.pixels.at(name)) << name;
}

// Save as out of a folder that cannot be written (read-only or full): the
// mosaic's tiles come along from memory and from disk without a write to the
// old place.
TEST_F(ProjectSaveAsTest, SaveAsOutOfAFolderThatCannotBeWritten) {
  MakeMosaicProject("ro");
  const SState was = State();
  CFolderSnapshot before;
  before.AddFolder(root + "/ro");
  // Any write below the old folder now fails. The tiles still in memory must go straight to the
  // new place, not by way of their old files.
  fmt.FailUnder(root + "/ro/");
  const std::string to = root + "/copy/alps.proj";
  ASSERT_TRUE(group->SaveGroupAs(to.c_str())) << rec.Errors().back();
  EXPECT_EQ(Map("HF")->GetFileName(), root + "/copy/HF/alps_HF.mmf");
  // Closing is part of the check: the maps belong to the copy by now, so releasing them must not
  // touch the old folder either. Only then are the changes looked at.
  group->FreeGroup(true);
  EXPECT_EQ(before.Changes(), "");
  ASSERT_TRUE(group->OpenGroup(to.c_str()));
  for (const char* name : {"DM", "HF", "WM"}) EXPECT_EQ(Pixels(Map(name)), was.pixels.at(name)) << name;
}

// A mosaic outside the project folder whose save the user refuses comes into
// the folder at once, edits and all; no path writes its old files again.
TEST_F(ProjectSaveAsTest, ARefusedMosaicOutsideTheFolderIsNeverWrittenThere) {
  const std::string path = MakeOutsideMosaicProject();
  ASSERT_TRUE(group->OpenGroup(path.c_str()));
  ASSERT_TRUE(Map("HF")->GetMosaicFlag());
  ASSERT_TRUE(Map("HF")->SetMosaicCacheSize(2));
  SetHF(1, 1, -1.0f);
  Map("HF")->SetMapFlag(MAPFLAG_IsModified, true);  // as an editing tool does
  CFolderSnapshot before;
  before.AddFolder(root + "/elsewhere");
  // Sixteen tiles and the master make 17 files, so the snapshot covers the whole mosaic.
  ASSERT_GT(before.Count(), 16u);

  rec.QueueAnswer(IDCANCEL);
  // The refusal makes SaveAll fail, but the mosaic is not left where it was: its file name already
  // points into the project's folder, while the project still counts as modified because the save
  // did not complete.
  EXPECT_FALSE(group->SaveAll(false));
  EXPECT_TRUE(rec.HasError("save outside the project folder refused"));
  EXPECT_EQ(Map("HF")->GetFileName(), root + "/p/HF/p_HF.mmf");
  EXPECT_TRUE(group->IsModified());
  // Edits in every tile: the cache of two evicts all the time.
  for (int y = 0; y < 64; y += 8)
    for (int x = 0; x < 64; x += 8) SetHF(x, y, -float(x + y));
  // Steps of 8 over 64 pixels put 64 edits into the mosaic, four in each of its sixteen tiles. The
  // copy is taken before the save and is what the project in root/p must hold at the end.
  const auto edited = Pixels(Map("HF"));
  EXPECT_TRUE(group->SaveAll(false));  // inside now: no question
  EXPECT_EQ(rec.Queries().size(), 1u);
  SetHF(63, 63, -9.0f);
  // The pixel changed just before this goes into the copy in root/q, as does the one after it.
  // Reopening the project in root/p must therefore show neither of the two edits.
  EXPECT_TRUE(group->SaveGroupAs((root + "/q/q.proj").c_str()));
  SetHF(62, 62, -8.0f);
  group->FreeGroup(true);  // closing writes the edited tiles
  EXPECT_EQ(before.Changes(), "");

  ASSERT_TRUE(group->OpenGroup(path.c_str()));
  EXPECT_EQ(Map("HF")->GetFileName(), root + "/p/HF/p_HF.mmf");
  EXPECT_EQ(Pixels(Map("HF")), edited);
}

// The project of MakeOutsideMosaicProject: closing it writes nothing that
// did not change.
class ProjectCloseTest : public ProjectSaveAsTest {
 protected:
  void SetUp() override {
    ProjectSaveAsTest::SetUp();
    path = MakeOutsideMosaicProject();
    outside = root + "/elsewhere";
    // Taken once, straight after the mosaic was written. Tests that run several rounds compare
    // with this same snapshot, so a change made in any round stays visible in the later ones.
    before.AddFolder(outside);
    ASSERT_EQ(before.Count(), 17u);
  }
  void TearDown() override {
    // Write permission comes back before the base fixtures clean up; files in a read-only folder
    // could not be deleted, and the fixture's temporary folder would be left behind.
    SetWritable(outside, true);
    ProjectSaveAsTest::TearDown();
  }
  // Every file and folder below dir (and dir) without or with write permission.
  static void SetWritable(const std::string& dir, bool on) {
    namespace fs = std::filesystem;
    // Only the write bits are changed. Reading and entering the folders stays possible, so a
    // project can still be opened from them and the walk below works in either direction.
    const auto perms = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto how = on ? fs::perm_options::add : fs::perm_options::remove;
    std::error_code ec;
    fs::permissions(dir, perms, how, ec);
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      fs::permissions(it->path(), perms, how, ec);
  }
  void ExpectClosed() {
    EXPECT_FALSE(group->IsProjectInit());
    EXPECT_FALSE(Map("HF")->IsInit());
  }

  std::string outside, path;
  CFolderSnapshot before;
};

// Opened, looked at (every tile read, so loaded and closed again) or not,
// closed: no byte, time or inode of the mosaic's folder changes and nothing
// comes into it; no question, no error. With the folder read-only, where a
// write would fail (as root it would not: then the snapshot alone tells),
// the same.
TEST_F(ProjectCloseTest, OpenAndCloseLeaveTheMosaicsFolderUntouched) {
  // Four rounds: writable or read-only, looked at or not. The project is opened and closed in each
  // one, so a round also shows that the one before it left the files usable.
  for (const bool readOnly : {false, true}) {
    for (const bool look : {false, true}) {
      SCOPED_TRACE(std::string(readOnly ? "read-only" : "writable") + (look ? ", looked at" : ""));
      SetWritable(outside, !readOnly);
      ASSERT_TRUE(group->OpenGroup(path.c_str()));
      ASSERT_TRUE(Map("HF")->GetMosaicFlag());
      rec.Clear();  // the hand-written project's own warnings
      if (look) {
        // 64 x 64 heights of 4 bytes are 16384 bytes. Asking for them loads every tile, which
        // gives the close a chance to write tiles that were read but never changed.
        EXPECT_EQ(Pixels(Map("HF")).size(), 64u * 64u * 4u);
      }
      EXPECT_TRUE(group->FreeGroup(true));
      EXPECT_EQ(before.Changes(), "");
      EXPECT_TRUE(rec.Errors().empty()) << rec.Errors().front();
      EXPECT_TRUE(rec.Queries().empty());
      ExpectClosed();
    }
  }
}

// An edited mosaic outside the folder is written on closing only after the
// question a save asks, and with its log line; refused, it comes into the
// project folder as on a refused save, and its old place stays as it was.
TEST_F(ProjectCloseTest, AnEditedMosaicOutsideTheFolderIsWrittenOnCloseAsASaveWouldBe) {
  for (const int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer == IDOK ? "agreed" : "refused");
    // A new snapshot for each round, because the agreed round really changes the files outside and
    // the fixture's first snapshot would no longer fit the refused one.
    CFolderSnapshot was;
    was.AddFolder(outside);
    ASSERT_TRUE(group->OpenGroup(path.c_str()));
    // In the second round the pixel already holds -7 from the first. Writing the same value again
    // still has to count as an edit, since a question is expected in both rounds.
    SetHF(17, 33, -7.0f);
    const auto edited = Pixels(Map("HF"));
    rec.Clear();
    rec.QueueAnswer(answer);
    EXPECT_TRUE(group->FreeGroup(true));
    ExpectClosed();
    ASSERT_EQ(rec.Queries().size(), 1u);
    EXPECT_NE(rec.Queries()[0].find("Save map files of this project outside its folder?"), std::string::npos);
    // The master that holds the edit depends on the answer: the old one outside when agreed, the
    // copy in the project's folder when refused. Loading it directly, without the project, shows
    // that the edit reached the disk.
    const std::string reopen = answer == IDOK ? outside + "/HF/out_HF.mmf" : root + "/p/HF/p_HF.mmf";
    if (answer == IDOK) {
      EXPECT_TRUE(rec.HasLog(outside + "/HF/out_HF.mmf' outside the project folder"));
      EXPECT_NE(was.Changes(), "");
    } else {
      EXPECT_TRUE(rec.HasError("save outside the project folder refused"));
      EXPECT_EQ(was.Changes(), "");
    }
    CMapWrap* hf = Map("HF");
    ASSERT_TRUE(hf->LoadMosaic(reopen.c_str()));
    EXPECT_EQ(Pixels(hf), edited);
    // Leaves the heightfield empty again, so that the next round starts from a closed state.
    ASSERT_TRUE(hf->FreeMap(true));
  }
}

// Refused on closing, the edited mosaic comes into the project folder and
// the project file names it there: only that entry changes, so a project
// setting changed since the last save (declined by closing without saving)
// stays as it was saved, in the settings file and on reopening. When the
// project file cannot take the entry, a box names both copies.
TEST_F(ProjectCloseTest, ARefusedWriteOnCloseNamesTheMovedMasterInTheProjectFile) {
  // The three cases share one course: open, edit, close with the question refused. They differ in
  // whether a setting is changed without saving and in whether the project file can still be
  // updated.
  struct SCase {
    const char* name;
    bool changeSetting;
    bool projectFileGone;
  };
  const SCase cases[] = {
      {"edits only", false, false},
      {"a setting changed too", true, false},
      {"the project file gone", false, true},
  };
  const std::string outsideMaster = outside + "/HF/out_HF.mmf", inside = root + "/p/HF/p_HF.mmf";
  const std::string defFile = root + "/p/p.def.xml";
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The project as last saved: its file written by the program, naming
    // the mosaic outside, and its settings.
    std::filesystem::remove_all(root + "/p/HF");
    // The earlier round left its entry pointing into the project's folder. Writing the file anew
    // points it back outside, so each case starts from the same place.
    WriteText(path, ProjFile(MapEntry("HF", outsideMaster, "HF")));
    ASSERT_TRUE(group->OpenGroup(path.c_str()));
    ASSERT_TRUE(group->SetSetting<int32_t>("Probe.Setting", 1));
    // Saving once puts both files into the program's own form. Without this, the exact text
    // comparison after closing would compare a hand-written file with a generated one.
    ASSERT_TRUE(group->SaveProjectFile());
    const std::string projBefore = ReadAll(path), defBefore = ReadAll(defFile);
    // The path must stand in the file as the whole content of an element, because the expected
    // text is made below by replacing exactly that string.
    ASSERT_NE(projBefore.find(">" + outsideMaster + "<"), std::string::npos);

    SetHF(17, 33, -7.0f);
    const auto edited = Pixels(Map("HF"));
    if (c.changeSetting) {
      // The saved value is 1 and this 2 exists only in memory. Closing must not carry it into the
      // settings file along with the moved mosaic.
      ASSERT_TRUE(group->SetSetting<int32_t>("Probe.Setting", 2));
    }
    if (c.projectFileGone) {
      // With the project file gone there is no entry to change, which leads to the message that
      // names both copies.
      ASSERT_TRUE(std::filesystem::remove(path));
    }
    rec.Clear();
    rec.QueueAnswer(IDCANCEL);
    EXPECT_TRUE(group->FreeGroup(true));
    ExpectClosed();
    ASSERT_EQ(rec.Queries().size(), 1u);
    EXPECT_TRUE(rec.HasError("save outside the project folder refused"));
    EXPECT_EQ(before.Changes(), "");
    EXPECT_EQ(ReadAll(defFile), defBefore);
    if (c.projectFileGone) {
      EXPECT_FALSE(FileExists(path));
      ASSERT_EQ(rec.CountNotes("could not be changed"), 1);
      const std::string note = rec.Notes().back();
      // The user has to be able to find the edited copy as well as the old one, so both paths must
      // be in the text. The edited copy is then loaded directly, as there is no project file left
      // to open, and the round ends there.
      EXPECT_NE(note.find(inside), std::string::npos) << note;
      EXPECT_NE(note.find(outsideMaster), std::string::npos) << note;
      CMapWrap* hf = Map("HF");
      ASSERT_TRUE(hf->LoadMosaic(inside.c_str()));
      EXPECT_EQ(Pixels(hf), edited);
      ASSERT_TRUE(hf->FreeMap(true));
      continue;
    }
    EXPECT_EQ(rec.Notes().size(), 0u);
    std::string expected = projBefore;
    // The file may differ from the saved one in this single string: the absolute path gives way to
    // the path relative to the project's folder. Any other difference, even in layout, fails the
    // comparison.
    expected.replace(expected.find(outsideMaster), outsideMaster.size(), "HF/p_HF.mmf");
    EXPECT_EQ(ReadAll(path), expected);

    ASSERT_TRUE(group->OpenGroup(path.c_str()));
    EXPECT_EQ(Map("HF")->GetFileName(), inside);
    EXPECT_EQ(Pixels(Map("HF")), edited);
    int32_t setting = 0;
    EXPECT_TRUE(group->GetSetting("Probe.Setting", setting));
    // In the case that changed the setting to 2, reading 1 here shows that closing without saving
    // really discarded the change.
    EXPECT_EQ(setting, 1);
    EXPECT_FALSE(group->IsModified());
    EXPECT_TRUE(group->FreeGroup(true));
  }
}

// A save that fails on closing (a full disk) is reported once, naming the
// map, its file and what becomes of it; the map is released as said and the
// files hold what they held before.
TEST_F(ProjectCloseTest, ASaveThatFailsOnCloseIsReportedOnceAndTheMapReleased) {
  ASSERT_TRUE(group->OpenGroup(path.c_str()));
  SetHF(17, 33, -7.0f);
  rec.QueueAnswer(IDOK);
  std::vector<std::string> errors;
  {
    // The disk limit lasts as long as this object. The errors are copied out before the block
    // ends, and the comparisons that follow run with the disk back to normal.
    CFullDisk full(64);
    ASSERT_TRUE(full.Ok());
    // Closing reports success even though the save failed: the map is given up as the message
    // says, and the project does not stay half open.
    EXPECT_TRUE(group->FreeGroup(true));
    errors = full.Errors();
  }
  // One error for the whole failure; further messages from the layers below would make the count
  // larger.
  ASSERT_EQ(errors.size(), 1u) << errors.front() << "\n" << errors.back();
  EXPECT_NE(errors[0].find("cannot save map 'HF' to '" + outside + "/HF/out_HF.mmf'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("the map is released"), std::string::npos);
  ExpectClosed();
  EXPECT_EQ(before.Changes(), "");
}

TEST_F(ProjectFilesTest, MipMapStepBelowTwoIsRefused) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  CreateDir(root + "/mip");
  const std::string path = root + "/mip/m.proj";
  // Levels grow by the step, so 2 up to 8 gives 2, 4 and 8, while a step of 1 would never get past
  // its starting point. The heightfield loses only its mip-maps and the project still loads; the
  // water map shows that a sound entry in the same file is kept.
  WriteText(path, ProjFile(MapEntry("HF", "m_HF.tfm", "HF",
                                    "<varlist name=\"MipMaps\"><int name=\"Step\">1</int>"
                                    "<int name=\"Max\">8</int></varlist>") +
                           MapEntry("WM", "m_WM.tfm", "WM",
                                    "<varlist name=\"MipMaps\"><int name=\"Step\">2</int>"
                                    "<int name=\"Max\">8</int></varlist>")));
  ASSERT_TRUE(group->LoadProjectFile(path.c_str()));
  EXPECT_FALSE(Map("HF")->GetMipMapFlag());
  EXPECT_TRUE(rec.HasError("invalid mip-map step 1 for map 'HF'"));
  EXPECT_TRUE(Map("WM")->GetMipMapFlag());
  EXPECT_EQ(Map("WM")->GetMipStep(), 2);
  EXPECT_EQ(Map("WM")->GetMipMaxLevel(), 8);
}

TEST_F(ProjectFilesTest, UnwritableSettingsFileFailsTheSave) {
  const std::string path = MakeSavedProject("ro");
  // A folder in the way of the settings file's rename.
  ASSERT_EQ(std::remove((root + "/ro/alps.def.xml").c_str()), 0);
  // A file cannot be renamed over a folder, so the last step of writing the settings file fails
  // while everything before it works. This gives the same result for every user, unlike taking
  // away write permission.
  ASSERT_TRUE(CreateDir(root + "/ro/alps.def.xml"));
  EXPECT_FALSE(group->SaveProjectFile());
  EXPECT_TRUE(rec.HasError("cannot write settings file"));
  // Nothing is wrong with the maps here. SaveAll must fail all the same, since the project's
  // settings did not reach the disk.
  EXPECT_FALSE(group->SaveAll(false));
}

TEST_F(ProjectFilesTest, ProjectFileMessagesOfTheReaders) {
  // A file the readers refuse fails the load and leaves the open project.
  const std::string open = MakeSavedProject("msgopen");
  auto hf = Pixels(Map("HF"));
  CreateDir(root + "/msg");
  const std::string path = root + "/msg/m.proj";
  // The start of a version-0 file, deliberately left open: each case that uses it appends its own
  // "Files" part and the final closing tag.
  const std::string v0Head =
      "<varlist name=\"ProjectData\"><varlist name=\"MapInfo\"><varlist name=\"Terrain\">"
      "<float name=\"HorizScale\">3</float></varlist><bool name=\"WrapFlag\">true</bool></varlist>";
  struct SCase {
    std::string text;
    const char* error;
  };
  // Each text is valid up to the one thing its message names, so the order of the reader's checks
  // shows: the scale comes before the wrap flag, and both come before the maps. Version 0 refuses
  // a missing map list, whereas version 1 accepts one.
  const SCase cases[] = {
      {ProjFile(""), "CMapGroup::LoadPROJ error\r\n - no maps in project"},
      {ProjFile(MapEntry("HF", "a.tfm", "NoSuchType")),
       "CMapGroup::LoadPROJ_Aux1 error\r\n - unrecognised map type string 'NoSuchType'"},
      {"<varlist name=\"ProjectData\"><int name=\"FileVersion\">1</int></varlist>",
       "CMapGroup::LoadPROJ_Aux1 error\r\n - cannot retrieve horiz scale"},
      {"<varlist name=\"ProjectData\"><int name=\"FileVersion\">1</int><varlist name=\"MapInfo\">"
       "<varlist name=\"Terrain\"><float name=\"HorizScale\">3</float></varlist></varlist></varlist>",
       "CMapGroup::LoadPROJ_Aux1 error\r\n - cannot retrieve wrap flag"},
      {ProjFile("<string name=\"HF\">a.tfm</string>"),
       "CMapGroup::LoadPROJ_Aux1 error\r\n - incorrect var type for map entry"},
      {ProjFile("<varlist name=\"HF\"><string name=\"MapType\">HF</string></varlist>"),
       "CMapGroup::LoadPROJ_Aux1 error\r\n - error retrieving map filename"},
      {ProjFile("<varlist name=\"HF\"><string name=\"Filename\">a.tfm</string></varlist>"),
       "CMapGroup::LoadPROJ_Aux1 error\r\n - error retrieving map type string"},
      // A later entry's fault refuses the whole file, not only that map.
      {ProjFile(MapEntry("DM", "a.tfm", "DM") + MapEntry("HF", "b.tfm", "Nope")),
       "CMapGroup::LoadPROJ_Aux1 error\r\n - unrecognised map type string 'Nope'"},
      // Map names end up in file names: no path in them.
      {ProjFile(MapEntry("../up", "a.tfm", "HF")),
       "CMapGroup::LoadPROJ_Aux1 error\r\n - can neither get nor create map"},
      {ProjFile(MapEntry("..", "a.mmf", "HF")), "CMapGroup::LoadPROJ_Aux1 error\r\n - can neither get nor create map"},
      {v0Head + "<varlist name=\"Files\"><varlist name=\"Maps\"><string name=\"a\\b\">x.tfm</string>"
                "</varlist></varlist></varlist>",
       "CMapGroup::LoadPROJ_Aux0 error\r\n - invalid map name"},
      {v0Head + "</varlist>", "CMapGroup::LoadPROJ_Aux0 error\r\n - cannot retrieve map list"},
      {v0Head + "<varlist name=\"Files\"><varlist name=\"Maps\"></varlist></varlist></varlist>",
       "CMapGroup::LoadPROJ_Aux0 error\r\n - no maps in project"},
      {v0Head + "<varlist name=\"Files\"><varlist name=\"Maps\"><int name=\"HF\">3</int>"
                "</varlist></varlist></varlist>",
       "CMapGroup::LoadPROJ_Aux0 error\r\n - incorrect var type for map filename"},
      {v0Head + "<varlist name=\"Files\"><varlist name=\"Maps\"><string name=\"HF\"></string>"
                "</varlist></varlist></varlist>",
       "CMapGroup::LoadPROJ_Aux0 error\r\n - error retrieving map filename"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.error);
    // Cleared in every round, because all the cases share the "load failed" line and an earlier
    // one would otherwise satisfy the check.
    rec.Clear();
    WriteText(path, c.text);
    EXPECT_FALSE(group->LoadProjectFile(path.c_str()));
    EXPECT_TRUE(rec.HasError(c.error));
    EXPECT_TRUE(rec.HasError("CMapGroup::LoadProjectFile error:\r\n - load failed"));
    EXPECT_EQ(group->GetProjectPath(), open);
    EXPECT_EQ(Pixels(Map("HF")), hf);
  }
  // A settings file without its "Settings" list is refused before as well.
  WriteText(path, ProjFile(MapEntry("HF", "a.tfm", "HF")));
  // The project file is good this time. Only the settings file beside it is wrong; once that is
  // removed, the same project loads, so a missing settings file is accepted where an unusable one
  // is not.
  WriteText(root + "/msg/m.def.xml", "<varlist name=\"Other\"></varlist>");
  EXPECT_FALSE(group->LoadProjectFile(path.c_str()));
  EXPECT_TRUE(rec.HasError("CMapGroup::LoadProjectFile warning\r\n - error loading map definition xml file"));
  EXPECT_EQ(group->GetProjectPath(), open);
  EXPECT_EQ(Pixels(Map("HF")), hf);
  std::remove((root + "/msg/m.def.xml").c_str());
  EXPECT_TRUE(group->LoadProjectFile(path.c_str()));
  EXPECT_EQ(group->GetProjectPath(), path);
}

TEST_F(ProjectFilesTest, FileNamesOfTheProject) {
  group->InitGroup();
  ASSERT_TRUE(group->SetProjectPath((root + "/T/alps.proj").c_str()));
  // The default name is the project's folder, its name without extension, an underscore, the map's
  // name and the extension of the active format.
  EXPECT_EQ(group->GetDefaultFilenameFor("HF"), root + "/T/alps_HF.tfm");
  // Setting the flag alone is enough to switch the naming: a mosaic gets a subfolder named after
  // the map and the ".mmf" master extension.
  Map("HF")->SetMapFlag(MAPFLAG_IsMosaic, true);
  EXPECT_EQ(group->GetDefaultFilenameFor("HF"), root + "/T/HF/alps_HF.mmf");
  EXPECT_EQ(group->GetFilenameFor("HF", true), "HF/alps_HF.mmf");
  EXPECT_EQ(group->GetFilenameFor("WBL", false), root + "/T/alps_WBL.txt");
  Map("DM")->SetMapFlag(MAPFLAG_IsSaved, true);
  // "/T" is also the beginning of "/Tx". The comparison has to stop at a folder boundary, or this
  // file would be taken for one inside the project and shortened to a wrong relative name.
  Map("DM")->SetFileName(root + "/Tx/a.tfm");
  EXPECT_EQ(group->GetFilenameFor("DM", true), root + "/Tx/a.tfm");
  Map("DM")->SetFileName(root + "/t/a.tfm");  // differs only in case
  // Folder names are compared with case, so "/t" is a different folder from "/T" and the full path
  // is kept.
  EXPECT_EQ(group->GetFilenameFor("DM", true), root + "/t/a.tfm");
  Map("DM")->SetFileName(root + "/T/a.tfm");
  EXPECT_EQ(group->GetFilenameFor("DM", true), "a.tfm");
  EXPECT_EQ(group->GetFilenameFor("Nope", false), "");
  EXPECT_TRUE(rec.HasError("CMapGroup::GetFilenameFor error\r\n - Cannot get map 'Nope'"));
}

TEST_F(ProjectFilesTest, RawFormat) {
  group->InitGroup();
  CMapWrap* dm = FillMap("DM", MAPTYPE_DM, 4, 3, 5);
  auto px = Pixels(dm);
  const std::string file = root + "/r.raw";
  // The heightfield is refused and an old file stays as it was.
  WriteText(file, "old");
  FillMap("HF", MAPTYPE_HF, 4, 3, 1);
  // The raw writer does not take a heightfield, although the format's flags allow loading and
  // saving. The refusal must come before the target is opened, since the old text has to be intact
  // afterwards.
  EXPECT_FALSE(group->SaveMapFile3(Map("HF"), file.c_str(), Raw("HF"), true, false));
  EXPECT_TRUE(rec.HasError("CMapGroup::SaveMapFile3 error:\r\n - save failed"));
  EXPECT_EQ(ReadAll(file), "old");
  ASSERT_TRUE(group->SaveMapFile3(dm, file.c_str(), Raw("DM"), true, false));
  EXPECT_EQ(ReadAll(file), std::string(px.begin(), px.end()));
  EXPECT_TRUE(dm->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(dm->GetFileName(), file);
  // With the size appended, the name written is the one recorded.
  const bool on = true;
  Raw("DM")->As<CFileConfig>()->SetOptionValue("Export.AppendSizeToFilename", VarID_bool, &on);
  ASSERT_TRUE(group->SaveMapFile3(dm, (root + "/x.raw").c_str(), Raw("DM"), true, false));
  // The size goes into the name, so "x.raw" itself must not exist. The map has to remember
  // "x_4x3.raw", or a later load would look for a file that was never written.
  EXPECT_EQ(ReadAll(root + "/x_4x3.raw"), std::string(px.begin(), px.end()));
  EXPECT_FALSE(FileExists(root + "/x.raw"));
  EXPECT_EQ(dm->GetFileName(), root + "/x_4x3.raw");

  // Reading needs a size; a header is skipped.
  CFileConfig* raw = Raw("DM")->As<CFileConfig>();
  // No width or height has been set for this format yet, and a raw file cannot supply them.
  EXPECT_FALSE(group->LoadRAW(file.c_str(), Map("WM"), MAPTYPE_DM, Raw("DM")));
  EXPECT_TRUE(rec.HasError("CMapGroup::LoadRAW error:\r\n - invalid size"));
  const int32_t w = 4, h = 3, header = 16;
  raw->SetOptionValue("Import.Width", VarID_int, &w);
  raw->SetOptionValue("Import.Height", VarID_int, &h);
  // The reader skips 16 bytes before the first pixel. The file below starts with 16 filler
  // characters, so reading them as pixels would show up in the comparison.
  raw->SetOptionValue("Import.HeaderSize", VarID_int, &header);
  WriteText(root + "/h.raw", std::string(16, 'x') + std::string(px.begin(), px.end()));
  CMapWrap loose;
  ASSERT_TRUE(group->LoadRAW((root + "/h.raw").c_str(), &loose, MAPTYPE_DM, Raw("DM")));
  EXPECT_EQ(Pixels(&loose), px);
  // A file too short for the size leaves the map as it was.
  WriteText(root + "/short.raw", "abc");
  // Three bytes do not even cover the header. The map still holds the pixels of the load before,
  // so the length must be checked before they are given up.
  EXPECT_FALSE(group->LoadRAW((root + "/short.raw").c_str(), &loose, MAPTYPE_DM, Raw("DM")));
  EXPECT_EQ(Pixels(&loose), px);
}

TEST_F(ProjectFilesTest, LooseMapFilesAndSummary) {
  group->InitGroup();
  CMapWrap* dm = FillMap("DM", MAPTYPE_DM, 4, 3, 5);
  const std::string file = root + "/loose.tfm";
  ASSERT_TRUE(SaveMapToFile(file.c_str(), dm, false));
  // Writing a copy to a loose file is not a save of the map: its saved flag stays off, so the
  // project does not take that file for the map's own.
  EXPECT_FALSE(dm->GetMapFlag(MAPFLAG_IsSaved));
  CMapWrap loose;
  loose.SetMapName("DM");
  // The scale of 7.5 and the wrap flag come from the caller. The map keeps no file name
  // afterwards, so it has no tie to the file it was read from.
  ASSERT_TRUE(LoadMapFromFile(file.c_str(), &loose, MAPTYPE_DM, 7.5f, true, false));
  EXPECT_EQ(Pixels(&loose), Pixels(dm));
  EXPECT_FLOAT_EQ(loose.GetHorizScale(), 7.5f);
  EXPECT_TRUE(loose.GetWrapFlag());
  EXPECT_TRUE(loose.GetFileName().empty());

  // The call fails first for want of a project path and then, with a path set, because the
  // function that does the export is not registered. The second is only logged, as the plug-in is
  // optional.
  EXPECT_FALSE(Vornio_SaveProjectSummary());
  EXPECT_TRUE(rec.HasError("Vornio_SaveProjectSummary error:\r\n - map project name is invalid"));
  ASSERT_TRUE(group->SetProjectPath((root + "/s.proj").c_str()));
  EXPECT_FALSE(Vornio_SaveProjectSummary());
  EXPECT_TRUE(rec.HasLog("Vornio_SaveProjectSummary warning:\r\n - function 'Pellimore.ExportSummary' was not found"));
}

TEST_F(ProjectFilesTest, SaveAsTakesAlongMapsNotInMemory) {
  MakeSavedProject("from");
  auto wm = Pixels(Map("WM"));
  // The pixels are released but the map still counts as saved, so its content exists only in the
  // old folder. Save as has to fetch it from there, or the copy would lack this map.
  Map("WM")->FreeMap(false);
  ASSERT_TRUE(Map("WM")->GetMapFlag(MAPFLAG_IsSaved));
  const std::string path = root + "/to/alps.proj";
  ASSERT_TRUE(group->SaveGroupAs(path.c_str()));
  EXPECT_TRUE(FileExists(root + "/to/alps_WM.tfm"));
  EXPECT_EQ(Map("WM")->GetFileName(), root + "/to/alps_WM.tfm");
  // The new folder alone is the whole project.
  std::error_code ec;
  // Deleting the old folder shows that nothing in the new project still refers to it; the reopened
  // maps can come only from the copy.
  std::filesystem::remove_all(root + "/from", ec);
  ASSERT_FALSE(IsDirectory(root + "/from"));
  group->FreeGroup(true);
  ASSERT_TRUE(group->OpenGroup(path.c_str()));
  EXPECT_EQ(Pixels(Map("WM")), wm);
  EXPECT_TRUE(Map("DM")->IsInit());
  EXPECT_TRUE(Map("HF")->IsInit());
}

TEST_F(ProjectFilesTest, SaveAsToOldExtensionAsksFirst) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  group->InitGroup();
  FillMap("HF", MAPTYPE_HF, 4, 4, 1);
  CreateDir(root + "/m");
  rec.QueueAnswer(IDCANCEL);
  // The old extension is never written: after a yes, the project is saved as "a.proj" instead. A
  // refusal stops everything before a file is made.
  EXPECT_FALSE(group->SaveGroupAs((root + "/m/a.mgf").c_str()));
  EXPECT_FALSE(FileExists(root + "/m/a.proj"));
  rec.QueueAnswer(IDOK);
  EXPECT_TRUE(group->SaveGroupAs((root + "/m/a.mgf").c_str()));
  EXPECT_TRUE(FileExists(root + "/m/a.proj"));
  EXPECT_EQ(group->GetProjectPath(), root + "/m/a.proj");
}

TEST_F(ProjectFilesTest, FormatCheckNamesMapsWithoutASavableFormat) {
  group->InitGroup();
  FillMap("HF", MAPTYPE_HF, 4, 4, 1);
  // This format can load but has no save flag. Made the active format of the heightfield, it
  // leaves the map without any way to be saved.
  CVar* ro = fmt.AddFormat("HF", MAPTYPE_HF, "ro", FFF_NATIVE | FFF_MAPLOAD);
  ASSERT_NE(ro, nullptr);
  ASSERT_TRUE(SetActiveFormatFor("HF", MAPTYPE_HF, "ro"));
  EXPECT_FALSE(group->CheckGroupFormats());
  EXPECT_TRUE(rec.HasNote("\r\n'.ro', used for "));
  EXPECT_TRUE(rec.HasNote("please select a 'native' file format"));
  // The format check comes before the first write, so the refused save leaves no project file
  // behind.
  EXPECT_FALSE(group->SaveGroupAs((root + "/f.proj").c_str()));
  EXPECT_FALSE(FileExists(root + "/f.proj"));
}

TEST_F(ProjectFilesTest, OpenNeedsViewAndDocument) {
  doc.docOn = false;
  EXPECT_FALSE(group->OpenGroup((root + "/x.proj").c_str()));
  EXPECT_TRUE(rec.HasError("CMapGroup::OpenGroup error:\r\n - Cannot retrieve document"));
  view.viewOn = false;
  // The document is still switched off here, yet the message speaks of the view: the view is
  // checked first.
  EXPECT_FALSE(group->OpenGroup((root + "/x.proj").c_str()));
  EXPECT_TRUE(rec.HasError("CMapGroup::OpenGroup error:\r\n - Cannot retrieve view"));
  EXPECT_FALSE(group->OpenGroup(nullptr));
}

// Keeps a second name of a file's current contents: a save that writes in
// place changes what the link shows, one that writes a new file and renames
// it over the old one does not.
struct SOldLink {
  SOldLink(const std::string& file) : file(file), link(file + ".link") {
    // A link left from an earlier run would make the link call fail, since it does not replace an
    // existing name.
    std::remove(link.c_str());
    // The leading colons are needed because the member called link hides the system function. A
    // hard link shares the file's contents, so an overwrite in place shows through it, while a
    // rename over the original leaves it with the old contents.
    ok = ::link(file.c_str(), link.c_str()) == 0;
    old = ReadAll(file);
  }
  ~SOldLink() { std::remove(link.c_str()); }
  std::string file, link, old;
  bool ok = false;
};

TEST_F(ProjectFilesTest, SavesWriteANewFileAndRenameIt) {
  const std::string path = MakeSavedProject("atomic");
  const std::string dir = root + "/atomic/";
  SaveRawDesignMapAndCodex(dir);
  CWaterBody* wb = nullptr;
  // A water body gives the map something for its list file, so "alps_WBL.xml" exists before the
  // cases below link to it.
  ASSERT_TRUE(mxWBL_AddWB_ID(Map("WM"), 7, &wb));
  ASSERT_TRUE(group->AutoSaveMap("WM"));
  struct SCase {
    const char* file;
    std::function<bool()> save;
  };
  // Every case changes something first and then saves, so the new file must differ from the old
  // one. A save that did nothing would also leave the link untouched, and only that difference
  // tells the two apart.
  const SCase cases[] = {
      {"alps.proj",
       [&] {
         group->SetCurHorizScaleHF(33.0f);
         return group->SaveProjectFile();
       }},
      {"alps.def.xml", [&] { return group->SetSetting<int32_t>("Marker", 3) && group->SaveProjectFile(); }},
      {"alps_DM.raw",
       [&] {
         FillMap("DM", MAPTYPE_DM, 8, 6, 9);
         return group->AutoSaveMap("DM");
       }},
      {"alps_WBL.xml", [&] { return mxWBL_AddWB_ID(Map("WM"), 8, &wb) && group->AutoSaveMap("WM"); }},
      {"codex.txt",
       [&] {
         // Code 0x0100 of the pattern now names a land type.
         CClimate* climate = nullptr;
         // In these codes the upper byte counts land types from 1 and the lower byte is the
         // climate's index from 0. The first land type added to climate 0 is therefore 0x0100, a
         // code the 2 x 2 attributes map contains, and the list gains a line.
         return ClimateList_Get(*group->GetClimateList(), 0, &climate) && climate->AddLandType("Rock") &&
                group->ExportTextureCodex((dir + "codex.txt").c_str());
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.file);
    SOldLink old(dir + c.file);
    ASSERT_TRUE(old.ok);
    ASSERT_FALSE(old.old.empty());
    ASSERT_TRUE(c.save());
    EXPECT_EQ(ReadAll(old.link), old.old);
    // The old name must show new contents and the link the old ones. Both together mean that a
    // complete new file took the old one's place.
    EXPECT_NE(ReadAll(dir + c.file), old.old);
  }
}

TEST_F(ProjectFilesTest, SavesOnAFullDiskFailAndKeepTheOldFiles) {
  MakeSavedProject("full");
  const std::string dir = root + "/full/";
  SaveRawDesignMapAndCodex(dir);
  struct SCase {
    const char* file;
    std::function<bool()> save;
  };
  const SCase cases[] = {
      {"alps.proj", [&] { return group->SaveProjectFile(); }},
      {"alps_DM.raw", [&] { return group->AutoSaveMap("DM"); }},
      {"codex.txt", [&] { return group->ExportTextureCodex((dir + "codex.txt").c_str()); }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string before = ReadAll(dir + c.file);
    // A file that is missing or nearly empty would make the comparison after the failed save
    // worthless.
    ASSERT_GT(before.size(), 20u);
    // New pixels for the design map, so that a raw save that got through would leave different
    // bytes in the file.
    FillMap("DM", MAPTYPE_DM, 8, 6, 40);
    // Starts as true, so the check below can be met only by a save that ran and returned false.
    bool saved = true;
    {
      CFullDisk full(16);
      ASSERT_TRUE(full.Ok());
      saved = c.save();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(dir + c.file), before);
  }
}

TEST_F(ProjectFilesTest, AMosaicThatCannotLoadFailsOnlyItsOwnLoad) {
  const std::string path = MakeSavedProject("mos");
  InstallMosaicTileAccess(fmt);
  // A mosaic of the attributes map in a format that is not the program's
  // own, with no default format to fall back on.
  CVar* foreign = fmt.AddFormat("AM", MAPTYPE_AM, "fgn", FFF_ALL & ~FFF_NATIVE);
  ASSERT_NE(foreign, nullptr);
  const std::string master = root + "/mos/AM/alps_AM.mmf";
  CreateDir(root + "/mos/AM");
  {
    CMapWrap mosaic;
    // Made by a separate map inside its own block, so it is released before the project tries to
    // load the same master. 20 pixels in tiles of 16 make 2 x 2 tiles.
    ASSERT_TRUE(mosaic.InitMosaic(20, 20, 16, MAPTYPE_AM, "AM", master.c_str(), foreign, 1.0f, false, true));
    uint16_t code = 3;
    ASSERT_TRUE(mosaic.SetPixel(5, 5, &code));
    ASSERT_TRUE(mosaic.SaveMosaic(false));
  }
  // Unsaved work in the open project.
  auto hf = Pixels(FillMap("HF", MAPTYPE_HF, 16, 12, 77));
  EXPECT_FALSE(group->LoadMosaic(master.c_str()));
  EXPECT_TRUE(rec.HasError("CMapGroup::LoadMosaic error:\r\n - cannot get default mosaic format"));
  EXPECT_FALSE(Map("AM")->IsInit());
  EXPECT_TRUE(group->IsProjectInit());
  EXPECT_EQ(group->GetProjectPath(), path);
  EXPECT_EQ(Pixels(Map("HF")), hf);
  EXPECT_TRUE(Map("HF")->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_TRUE(Map("DM")->IsInit());
}

// The master writer quotes a name with a blank; the project's mosaic load
// reads it with the master file's own token reader.
TEST_F(ProjectFilesTest, MosaicWhoseNameHasABlankLoadsIntoItsOwnMap) {
  group->InitGroup();
  InstallMosaicTileAccess(fmt);
  CVar* tiles = fmt.AddFormat(nullptr, MAPTYPE_HF, "tfm");
  ASSERT_NE(tiles, nullptr);
  const std::string master = root + "/blank/Big HF";
  CMapWrap* big = nullptr;
  // "Big HF" is not one of the project's standard maps, so it has to be created before use.
  ASSERT_TRUE(GetOrCreateMap("Big HF", &big));
  ASSERT_TRUE(big->InitMosaic(40, 40, 16, MAPTYPE_HF, "Big HF", master.c_str(), tiles, 1.0f, false, true));
  const float v = 5.5f;
  ASSERT_TRUE(big->SetPixel(3, 3, &v));
  ASSERT_TRUE(big->SaveMosaic(false));
  // Released before loading, so that the value read back must come from the files.
  ASSERT_TRUE(big->FreeMap(true));
  ASSERT_TRUE(group->LoadMosaic((master + ".mmf").c_str()));
  ASSERT_TRUE(Map("Big HF")->IsInit());
  float out = 0;
  ASSERT_TRUE(Map("Big HF")->GetPixel(3, 3, &out));
  EXPECT_EQ(out, 5.5f);
  // If the reader had kept the quotation marks as part of the name, the mosaic would have gone
  // into a second map under this name.
  EXPECT_EQ(Map("\"Big HF\""), nullptr);
}

// A master file past the map limits is refused before the map it names is
// freed: the open project keeps its pixels.
TEST_F(ProjectFilesTest, HostileMasterFileLeavesTheProjectUntouched) {
  const std::string path = MakeSavedProject("hostile");
  auto hf = Pixels(FillMap("HF", MAPTYPE_HF, 16, 12, 9));
  const std::string master = root + "/hostile/HF.mmf";
  // The picture is 50 x 40 pixels in a single tile, which needs an edge of 50 at most, but the
  // file claims 24500. Such a tile would have about 600 million pixels, so the size must be
  // refused before memory is asked for or the old map is released.
  WriteText(master,
            "Vorn Mosaic master file\r\n#MosaicName:\tHF\r\n#MosaicType:\tHF\r\n#FileExt:\ttfm\r\n"
            "#nPxlsX:\t50\r\n#nPxlsY:\t40\r\n#nMapsX:\t1\r\n#nMapsY:\t1\r\n#SubMapSize:\t24500\r\n"
            "#TileState:\t0\tFREE\r\n#EOF");
  EXPECT_FALSE(group->LoadMosaic(master.c_str()));
  EXPECT_TRUE(rec.HasError("the tile size is larger than the map needs"));
  EXPECT_TRUE(rec.HasError("CMapGroup::LoadMosaic error\r\n - error loading '" + master + "'"));
  EXPECT_EQ(Pixels(Map("HF")), hf);
  EXPECT_FALSE(Map("HF")->GetMosaicFlag());
  EXPECT_EQ(group->GetProjectPath(), path);
}

TEST_F(ProjectFilesTest, ExportsAtAnotherSize) {
  group->InitGroup();
  CMapWrap* dm = FillMap("DM", MAPTYPE_DM, 8, 6, 1, 20.0f);
  CVar* raw = Raw("DM");
  const bool off = false;
  raw->As<CFileConfig>()->SetOptionValue("Export.AppendSizeToFilename", VarID_bool, &off);
  ASSERT_TRUE(group->ExportMap(dm, (root + "/half.raw").c_str(), raw, 4, 3));
  // The file holds exactly 4 x 3 pixels, with no header and no size in its name. The resized
  // pixels are a separate copy: the map's own width and its saved flag are checked next.
  EXPECT_EQ(ReadAll(root + "/half.raw").size(), size_t(4 * 3 * dm->GetPixelSize()));
  EXPECT_EQ(dm->GetWidth(), 8);  // the map itself keeps its size and file
  EXPECT_FALSE(dm->GetMapFlag(MAPFLAG_IsSaved));

  InstallMosaicTileAccess(fmt);
  CMapWrap* hf = FillMap("HF", MAPTYPE_HF, 16, 12, 2, 20.0f);
  CVar* tiles = fmt.AddFormat(nullptr, MAPTYPE_HF, "tfm");
  // If adding the format gives nothing, the existing loose "tfm" format is looked up instead, so
  // the test works either way.
  if (!tiles) tiles = GetFormatByExt(nullptr, MAPTYPE_HF, "tfm");
  ASSERT_NE(tiles, nullptr);
  CreateDir(root + "/mx");
  const std::string master = root + "/mx/big";
  ASSERT_TRUE(group->ExportMosaic(hf, master.c_str(), tiles, "HF", 16, 32, 24));
  CMapWrap back;
  ASSERT_TRUE(back.LoadMosaic((master + ".mmf").c_str()));
  EXPECT_EQ(back.GetWidth(), 32);
  EXPECT_EQ(back.GetHeight(), 24);
  // The ground covered stays the same: 16 x 20 m = 320 m, spread over 32 pixels gives 10 m.
  EXPECT_FLOAT_EQ(back.GetHorizScale(), 10.0f);  // the scale follows the size
  float corner = 0;
  ASSERT_TRUE(back.GetPixel(0, 0, &corner));
  // The first pixel of the filled heightfield is its seed, 2, and enlarging must keep the corner
  // where it was.
  EXPECT_FLOAT_EQ(corner, 2.0f);
  EXPECT_FALSE(hf->GetMosaicFlag());

  // Each call has one bad argument and good ones otherwise, so the message shows which check
  // stopped it. The calls are stored as functions and run later, inside the trace that names the
  // expected error. The water map was never filled in this test and stands for a map without
  // pixels.
  struct SCase {
    std::function<bool()> call;
    const char* error;
  } cases[] = {
      {[&] { return group->ExportMap(nullptr, "x.raw", raw, 4, 3); }, "ExportMap error:\r\n - invalid map handle"},
      {[&] { return group->ExportMap(Map("WM"), "x.raw", raw, 4, 3); }, "ExportMap error:\r\n - map not initialsied"},
      {[&] { return group->ExportMap(dm, "x.raw", raw, 0, 3); }, "ExportMap error:\r\n - invalid map size"},
      {[&] { return group->ExportMap(dm, nullptr, raw, 4, 3); }, "ExportMap error:\r\n - null pointer to filename"},
      {[&] { return group->ExportMap(dm, "", raw, 4, 3); }, "ExportMap error:\r\n - zero-length filename"},
      {[&] { return group->ExportMap(dm, "x.raw", nullptr, 4, 3); },
       "ExportMap error:\r\n - null pointer to config var"},
      {[&] { return group->ExportMosaic(nullptr, "m", tiles, "HF", 16, 4, 3); },
       "ExportMosaic error:\r\n - invalid map handle"},
      {[&] { return group->ExportMosaic(Map("WM"), "m", tiles, "HF", 16, 4, 3); },
       "ExportMosaic error:\r\n - map not initialsied"},
      {[&] { return group->ExportMosaic(hf, "m", tiles, "HF", 16, 4, -1); },
       "ExportMosaic error:\r\n - invalid map size"},
      {[&] { return group->ExportMosaic(hf, nullptr, tiles, "HF", 16, 4, 3); },
       "ExportMosaic error:\r\n - null pointer to filename"},
      {[&] { return group->ExportMosaic(hf, "", tiles, "HF", 16, 4, 3); },
       "ExportMosaic error:\r\n - zero-length filename"},
      {[&] { return group->ExportMosaic(hf, "m", nullptr, "HF", 16, 4, 3); },
       "ExportMosaic error:\r\n - null pointer to config var"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_FALSE(c.call());
    EXPECT_TRUE(rec.HasError(std::string("CMapGroup::") + c.error));
  }
}

TEST_F(ProjectFilesTest, TextureListNamesEachCodeOnceInScanOrder) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  group->InitGroup();
  ASSERT_TRUE(AddProjectClimateByName(*group->GetClimateList(), "Alpine"));
  CClimate* climate = nullptr;
  ASSERT_TRUE(ClimateList_Get(*group->GetClimateList(), 0, &climate));
  // The order of adding gives the land types their numbers: Rock becomes 1, code 0x0100 or 256,
  // and Snow becomes 2, code 0x0200 or 512.
  climate->AddLandType("Rock")->m_MaterialName = "RockMat";
  // A material name that no material has. The land type must still get its line, with a count of 0
  // and no file names.
  climate->AddLandType("Snow")->m_MaterialName = "NoSuchMaterial";
  CMaterial* rock = nullptr;
  ASSERT_TRUE(fx.Resources().CreateMaterial(&rock));
  rock->m_Name = "RockMat";
  rock->AddLayer()->m_TexFileName = "rock1.bmp";
  rock->AddLayer()->m_TexFileName = "rock2.bmp";
  // Snow (land type 2) comes first in the scan, then rock; code 0x0907 has
  // neither climate nor land type and gets no line.
  CMapWrap* am = FillMap("AM", MAPTYPE_AM, 3, 2, 0);
  const uint16_t codes[] = {0x0200, 0x0907, 0x0100, 0x0200, 0x0100, 0x0100};
  // The six codes fill the 3 x 2 map row by row, in the order in which it is scanned. 512 comes
  // first, 0x0907 is passed over, 256 follows, and the three repeats add nothing.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(am->SetPixel(i % 3, i / 3, &codes[i]));
  const std::string file = root + "/codex.txt";
  ASSERT_TRUE(group->ExportTextureCodex(file.c_str()));
  // The whole file is compared, so the tabs, the quotation marks and the line breaks count. Each
  // break stands before its line, so the file does not end with one.
  EXPECT_EQ(ReadAll(file),
            "Vorn texture list\r\n\r\nID#\tLand type\tClimate\tnTextures\tTexNameList"
            "\r\n512\t\"Snow\"\t\"Alpine\"\t0"
            "\r\n256\t\"Rock\"\t\"Alpine\"\t2\t\"rock1.bmp\"\t\"rock2.bmp\"");
  EXPECT_FALSE(group->ExportTextureCodex(nullptr));
  Map("AM")->FreeMap(false);
  EXPECT_FALSE(group->ExportTextureCodex(file.c_str()));
  EXPECT_TRUE(rec.HasError("CMapGroup::ExportTextureCodex error:\r\n - attributes map not initialised"));
}

TEST_F(ProjectFilesTest, AnEmptiedWaterBodyListStaysEmpty) {
  const std::string path = MakeSavedProject("wbl");
  CWaterBody* wb = nullptr;
  ASSERT_TRUE(mxWBL_AddWB_ID(Map("WM"), 5, &wb));
  ASSERT_TRUE(group->AutoSaveMap("WM"));
  // Loading again is what shows the list in the file, since the count in memory was right before
  // the save.
  ASSERT_TRUE(group->AutoLoadMap("WM"));
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 1);
  mxWM_DelWB_by_ID(Map("WM"), 5);
  // The list is empty now but the old file still names a water body. This save has to overwrite or
  // remove that file, or the next load would bring the deleted body back.
  ASSERT_TRUE(group->AutoSaveMap("WM"));
  ASSERT_TRUE(group->AutoLoadMap("WM"));
  EXPECT_EQ(mxWBL_GetCount(Map("WM")), 0);
}

TEST_F(ProjectFilesTest, SaveAsDialogFlow) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  group->InitGroup();
  FillMap("HF", MAPTYPE_HF, 4, 4, 1);
  auto chooser = [](std::string name, int* calls = nullptr) {
    return [name, calls](std::string& chosen) {
      if (calls) ++*calls;
      chosen = name;
      return !name.empty();
    };
  };
  // A name without an extension gets ".proj", and with the option on also a folder of its own, so
  // "/d1/alps" becomes "/d1/alps/alps.proj". A name that already has the extension is taken as it
  // is, even with the option on.
  struct SCase {
    const char* chosen;
    bool autoDir;
    const char* project;  // expected project file, below root
  } cases[] = {
      {"/d1/alps", true, "/d1/alps/alps.proj"},
      {"/d2/alps", false, "/d2/alps.proj"},
      {"/d3/given.proj", true, "/d3/given.proj"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.chosen);
    CreateDir(root + "/d1");
    CreateDir(root + "/d2");
    // The option is set again for each case, since the choice of folder depends on it and the
    // settings outlast one round.
    fx.Settings().SetAppValueT("Local.File.AutoMakeProjDir", c.autoDir);
    ASSERT_TRUE(group->SaveGroupAsDialog(chooser(root + c.chosen)));
    EXPECT_EQ(group->GetProjectPath(), root + c.project);
    EXPECT_TRUE(FileExists(root + c.project));
    EXPECT_TRUE(rec.HasNote("Project saved as '" + root + c.project + "'"));
  }
  // Cancelled: nothing saved; no acknowledgement when switched off.
  EXPECT_FALSE(group->SaveGroupAsDialog(chooser("")));
  fx.Settings().SetAppValueT("Local.File.ShowSaveAck", false);
  rec.Clear();
  // The save itself works as before; only the acknowledgement is missing, which is why the record
  // is cleared just ahead of it.
  ASSERT_TRUE(group->SaveGroupAsDialog(chooser(root + "/d4.proj")));
  EXPECT_EQ(rec.CountNotes("Project saved as"), 0);
  // A refused save (the old-format question answered Cancel) says so.
  rec.QueueAnswer(IDCANCEL);
  // The refusal takes place inside the save, after a name was chosen, so the user is told that it
  // failed. A dialog that was cancelled needs no such message.
  EXPECT_FALSE(group->SaveGroupAsDialog(chooser(root + "/d5/x.mgf")));
  EXPECT_TRUE(rec.HasNote("Save failed"));
  EXPECT_FALSE(FileExists(root + "/d5/x.proj"));
  // RequireSavedProject asks first; Cancel never shows the dialog.
  int calls = 0;
  rec.QueueAnswer(IDCANCEL);
  // The counter shows that the chooser was never called: the question comes before the dialog. In
  // the next call no answer is queued, the save goes ahead and the counter reaches 1.
  EXPECT_FALSE(group->RequireSavedProject(chooser(root + "/d6.proj", &calls)));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(MsgsContain(rec.Queries(), "The project must be saved before proceeding."));
  EXPECT_TRUE(group->RequireSavedProject(chooser(root + "/d6.proj", &calls)));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(group->GetProjectPath(), root + "/d6.proj");
  // The forms without a chooser use the one the GUI installed.
  EXPECT_FALSE(group->SaveGroupAsDialog());
  // Before this line the window has no chooser installed, and the form without an argument fails.
  // It now holds one that points at the local counter.
  view.saveAs = chooser(root + "/d7.proj", &calls);
  EXPECT_TRUE(group->RequireSavedProject());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(group->GetProjectPath(), root + "/d7.proj");
  // The installed chooser keeps a pointer to the counter, which ends with this test, so it is
  // taken out again.
  view.saveAs = nullptr;
}

TEST_F(ProjectFilesTest, MosaicMipMapLevelsLoadOrNotAtAll) {
  MakeSavedProject("mipl");
  InstallMosaicTileAccess(fmt);
  CVar* tfm = GetFormatByExt("HF", MAPTYPE_HF, "tfm");
  ASSERT_NE(tfm, nullptr);
  CMapWrap* hf = Map("HF");
  // The saved heightfield is flat and has to be released before the same map can become a mosaic.
  hf->FreeMap(false);
  CreateDir(root + "/mipl/HF");
  const std::string master = root + "/mipl/HF/alps_HF.mmf";
  ASSERT_TRUE(hf->InitMosaic(32, 32, 16, MAPTYPE_HF, "HF", master.c_str(), tfm, 10.0f, false, true));
  const float v = 5.0f;
  ASSERT_TRUE(hf->SetPixel(3, 3, &v));
  ASSERT_TRUE(hf->SaveMosaic(false));
  std::map<int, std::string> files;
  // The three levels are written as separate mosaics with edges of 32 / 2 = 16, 32 / 4 = 8 and 32
  // / 8 = 4 pixels. Their scale grows in step, 20, 40 and 80 m, so every level covers the same
  // ground. The file names are kept, because one of the files is removed later.
  for (int level : {2, 4, 8}) {
    std::string levelName;
    ASSERT_TRUE(mxMip_GetMipFileName(hf, level, levelName, files[level]));
    CreateDir(GetDir(files[level]));
    CMapWrap mip;
    ASSERT_TRUE(mip.InitMosaic(32 / level, 32 / level, 16, MAPTYPE_HF, "HF", files[level].c_str(), tfm, 10.0f * level,
                               false, true));
    ASSERT_TRUE(mip.SaveMosaic(false));
  }
  // The flag, step and maximum only describe which levels there should be. The levels themselves
  // are read by AutoLoadMap, which works through 2, 4 and 8 and stops at the maximum.
  hf->SetMipMapFlag(true);
  hf->SetMipStep(2);
  hf->SetMipMaxLevel(8);
  // The last argument asks for no new entry, so a level that was never loaded gives false instead
  // of an empty map made by the question itself.
  auto levelLoaded = [&](int level) {
    CVar* var = nullptr;
    return mxMip_GetMipMapVar(hf, level, &var, false) && var->As<CMapWrap>() && var->As<CMapWrap>()->IsInit();
  };
  ASSERT_TRUE(group->AutoLoadMap("HF"));
  EXPECT_TRUE(hf->GetMosaicFlag());
  EXPECT_TRUE(hf->GetMipMapFlag());
  for (int level : {2, 4, 8}) EXPECT_TRUE(levelLoaded(level)) << level;
  EXPECT_FALSE(levelLoaded(16));
  // The project file records the mip-maps that exist.
  ASSERT_TRUE(group->SaveProjectFile());
  CVarList file;
  ASSERT_TRUE(Vornxml_ReadFile(root + "/mipl/alps.proj", &file));
  int32_t step = 0, max = 0;
  EXPECT_TRUE(file.GetItemValueA("ProjectData.Maps.HF.MipMaps.Step", VarID_int, &step));
  EXPECT_TRUE(file.GetItemValueA("ProjectData.Maps.HF.MipMaps.Max", VarID_int, &max));
  EXPECT_EQ(step, 2);
  EXPECT_EQ(max, 8);
  EXPECT_EQ(file.GetItemTypeA("ProjectData.Maps.HF.Filename"), VarTypeID(VarID_string));
  std::string stored;
  file.GetItemValueA("ProjectData.Maps.HF.Filename", VarID_string, &stored);
  EXPECT_EQ(stored, "HF/alps_HF.mmf");
  // Without the middle level the map loads with no mip-maps at all (the
  // levels in memory are let go first: freeing a mosaic writes it).
  mxMip_FreeMipMaps(hf);
  ASSERT_EQ(std::remove(files[4].c_str()), 0);
  // The description is set up again after the levels were released, so that AutoLoadMap expects
  // all three and meets the gap at level 4.
  hf->SetMipMapFlag(true);
  hf->SetMipStep(2);
  hf->SetMipMaxLevel(8);
  ASSERT_TRUE(group->AutoLoadMap("HF"));
  EXPECT_TRUE(hf->IsInit());
  // The map loads, but one missing level switches mip-maps off altogether, and level 2, whose file
  // is still there, is not kept either.
  EXPECT_FALSE(hf->GetMipMapFlag());
  EXPECT_FALSE(levelLoaded(2));
  EXPECT_TRUE(rec.HasLog("mxMip_GetMipMap error:\r\n - mipmap file not found"));
}

// Save as writes a mosaic's mip-map levels beside the new project and
// passes a flat map's levels by without a message: they have no file and
// are made again from their map, and the project file names none of them.
TEST_F(ProjectFilesTest, SaveAsWritesMosaicMipMapsAndPassesFlatOnesBy) {
  MakeSavedProject("mips");
  InstallMosaicTileAccess(fmt);
  CVar* tfm = GetFormatByExt("HF", MAPTYPE_HF, "tfm");
  ASSERT_NE(tfm, nullptr);
  CMapWrap* hf = Map("HF");
  hf->FreeMap(false);
  CreateDir(root + "/mips/HF");
  ASSERT_TRUE(hf->InitMosaic(32, 32, 16, MAPTYPE_HF, "HF", (root + "/mips/HF/alps_HF.mmf").c_str(), tfm, 10.0f, false,
                             true));
  hf->SetMapFlag(MAPFLAG_IsReady, true);
  std::string levelName, oldLevel;
  ASSERT_TRUE(mxMip_GetMipFileName(hf, 2, levelName, oldLevel));
  CreateDir(GetDir(oldLevel));
  CVar* var = nullptr;
  // Here the entry for the level is created on request, and the map inside it is then initialised
  // as a mosaic of 16 x 16 pixels at twice the scale, half the size of the heightfield.
  ASSERT_TRUE(mxMip_GetMipMapVar(hf, 2, &var, true));
  CMapWrap* level = var->As<CMapWrap>();
  ASSERT_TRUE(level->InitMosaic(16, 16, 16, MAPTYPE_HF, "HF", oldLevel.c_str(), tfm, 20.0f, false, true));
  ASSERT_TRUE(level->SaveMosaic(false));
  // With step and maximum both 2 there is exactly one level, the one just written.
  hf->SetMipMapFlag(true);
  hf->SetMipStep(2);
  hf->SetMipMaxLevel(2);
  // The view's flat levels of the water map.
  CMapWrap* wm = Map("WM");
  ASSERT_TRUE(mxMip_GenMipMaps(wm, 4, 4, 64, false));
  ASSERT_TRUE(mxMip_GetMipMapVar(wm, 4, &var, false));
  // Makes sure that the water map's level is a flat one; as a mosaic it would have files and the
  // case would not be tested.
  ASSERT_FALSE(var->As<CMapWrap>()->GetMosaicFlag());

  const std::string to = root + "/mips2/alps.proj";
  ASSERT_TRUE(group->SaveGroupAs(to.c_str()));
  EXPECT_FALSE(rec.HasError("cannot save mipmap")) << testing::PrintToString(rec.Errors());
  std::string newLevel;
  ASSERT_TRUE(mxMip_GetMipFileName(hf, 2, levelName, newLevel));
  EXPECT_NE(newLevel, oldLevel);
  EXPECT_TRUE(FileExists(newLevel));
  // The level in memory must follow the save and name its new file. If it kept the old name, later
  // writes would go into the folder the project has left.
  EXPECT_EQ(level->GetFileName(), newLevel);
  EXPECT_TRUE(wm->GetMipMapFlag());
  CVarList file;
  ASSERT_TRUE(Vornxml_ReadFile(to, &file));
  int32_t step = 0;
  EXPECT_TRUE(file.GetItemValueA("ProjectData.Maps.HF.MipMaps.Step", VarID_int, &step));
  EXPECT_EQ(step, 2);
  // The water map still has its flat levels in memory, but the project file must not mention them,
  // as a later open would look for files that do not exist.
  EXPECT_FALSE(file.ItemExistsA("ProjectData.Maps.WM.MipMaps.Step"));
}

TEST_F(ProjectFilesTest, ReloadAndRefusedLoads) {
  const std::string path = MakeSavedProject("reload");
  auto dm = Pixels(Map("DM"));
  // A map never saved is refused and keeps its pixels.
  auto am = Pixels(FillMap("AM", MAPTYPE_AM, 3, 3, 4));
  // The attributes map has pixels but no file. The request is refused before anything is released,
  // so its unsaved content survives.
  EXPECT_FALSE(group->AutoLoadMap("AM"));
  EXPECT_TRUE(rec.HasError("CMapGroup::AutoLoadMap error:\r\n - cannot load map that not been saved"));
  EXPECT_EQ(Pixels(Map("AM")), am);
  // Reloading brings back what was saved, and asks the view to reset.
  FillMap("DM", MAPTYPE_DM, 8, 6, 90);
  // Cleared first, so that finding it set afterwards is the work of LoadAll.
  group->SetViewResetPending(false);
  ASSERT_TRUE(group->LoadAll());
  EXPECT_EQ(Pixels(Map("DM")), dm);
  EXPECT_TRUE(group->GetViewResetPending());
  EXPECT_EQ(group->GetProjectPath(), path);
  // Every map failing to load: the project still opens, with nothing shown.
  for (const char* f : {"alps_DM.tfm", "alps_HF.tfm", "alps_WM.tfm"})
    ASSERT_EQ(std::remove((root + "/reload/" + f).c_str()), 0);
  // The count is taken before opening. With no map loaded there is nothing to show, so it must not
  // grow, although OpenGroup still reports success.
  const size_t shownBefore = view.Shown().size();
  ASSERT_TRUE(group->OpenGroup(path.c_str()));
  EXPECT_EQ(view.Shown().size(), shownBefore);
  EXPECT_FALSE(Map("HF")->IsInit());
}

TEST_F(ProjectFilesTest, SettingsFileContents) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  CreateDir(root + "/set");
  const std::string path = root + "/set/s.proj";
  // No climates and no settings file: the first application climate and the
  // palette settings of a new project.
  WriteText(path, ProjFile(MapEntry("HF", "s_HF.tfm", "HF")));
  ASSERT_TRUE(group->LoadProjectFile(path.c_str()));
  // The file names no climate and a project needs at least one, so the first of the application's
  // list is used and the choice is logged.
  EXPECT_EQ(group->GetClimateCount(), 1);
  EXPECT_TRUE(
      rec.HasLog("CMapGroup::LoadProjectFile warning:\r\n - No climates were listed in the "
                 "project file (defaulting to '"));
  group->SetSetting<int32_t>("temp-no-save.x", 1);
  // Two groups are left out of the settings file, "temp-no-save" and "Temp". Both are set here, so
  // that the written tree can show neither.
  group->SetSetting<int32_t>("Temp.y", 2);
  ASSERT_TRUE(group->SaveProjectFile());
  CVarList file;
  ASSERT_TRUE(Vornxml_ReadFile(root + "/set/s.def.xml", &file));
  CVarList* settings = file.FindData<CVarList>("Settings");
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->ItemExistsA("MapViewOptions.HF.IndexedPalette"));
  EXPECT_FALSE(settings->ItemExistsA("temp-no-save"));
  EXPECT_FALSE(settings->ItemExistsA("Temp"));
  int32_t version = 0;
  EXPECT_TRUE(settings->GetItemValueA("SettingsVersion", VarID_int, &version));
  EXPECT_EQ(version, 2540);
  // A version already among the settings is written as it is.
  group->SetSetting<int32_t>("SettingsVersion", 2541);
  // The current version is only filled in when the settings have none. A project that carries 2541
  // keeps it in the file.
  ASSERT_TRUE(group->SaveProjectFile());
  CVarList again;
  ASSERT_TRUE(Vornxml_ReadFile(root + "/set/s.def.xml", &again));
  EXPECT_TRUE(again.GetItemValueA("Settings.SettingsVersion", VarID_int, &version));
  EXPECT_EQ(version, 2541);
}

TEST_F(ProjectFilesTest, SavingAnOldFormatProjectWritesTheNewFormatBesideIt) {
  ASSERT_TRUE(AddAppClimate("Alpine"));
  group->InitGroup();
  CreateDir(root + "/old");
  ASSERT_TRUE(group->SetProjectPath((root + "/old/alps.MGF").c_str()));
  ASSERT_TRUE(group->SaveProjectFile());
  EXPECT_TRUE(FileExists(root + "/old/alps.proj"));
  // The new file appears beside the old one, but the project goes on under its old path; saving in
  // place does not switch the open project over, unlike a save as.
  EXPECT_EQ(group->GetProjectPath(), root + "/old/alps.MGF");
}

TEST_F(ProjectFilesTest, SavingMosaicsUnifiesTheirScales) {
  MakeSavedProject("unify");
  InstallMosaicTileAccess(fmt);
  // Flat maps need nothing.
  EXPECT_TRUE(group->UnifyMosaicScales());
  CMapWrap* hf = Map("HF");
  CMapWrap* wm = Map("WM");
  hf->FreeMap(false);
  wm->FreeMap(false);
  CreateDir(root + "/unify/HF");
  CreateDir(root + "/unify/WM");
  ASSERT_TRUE(hf->InitMosaic(40, 40, 16, MAPTYPE_HF, "HF", (root + "/unify/HF/alps_HF").c_str(),
                             GetFormatByExt("HF", MAPTYPE_HF, "tfm"), 10.0f, false, true));
  ASSERT_TRUE(wm->InitMosaic(40, 40, 16, MAPTYPE_WM, "WM", (root + "/unify/WM/alps_WM").c_str(),
                             GetFormatByExt("WM", MAPTYPE_WM, "tfm"), 10.0f, false, true));
  // A level ground of 1 makes the two extremes set below the only values that decide the range. 40
  // pixels in tiles of 16 need 3 x 3 tiles, and the extremes lie in opposite corner tiles.
  for (int i = 0; i < 40 * 40; ++i) {
    const float v = 1.0f;
    ASSERT_TRUE(hf->SetPixel(i % 40, i / 40, &v));
  }
  const float high = 100.0f, low = -3.0f, higher = 500.0f;
  ASSERT_TRUE(hf->SetPixel(1, 1, &high));
  ASSERT_TRUE(hf->SetPixel(38, 38, &low));
  // Saving works out the lowest and highest value over all tiles, here -3 from tile (2, 2) and 100
  // from tile (0, 0). A range taken from one tile alone would miss one of them.
  ASSERT_TRUE(group->AutoSaveMap("HF"));
  float mn = 0, mx = 0;
  ASSERT_TRUE(hf->GetMinMaxAlt(mn, mx));
  EXPECT_FLOAT_EQ(mn, -3.0f);
  EXPECT_FLOAT_EQ(mx, 100.0f);
  // A later change in another tile widens the range on the next save.
  ASSERT_TRUE(hf->SetPixel(20, 30, &higher));
  ASSERT_TRUE(group->AutoSaveMap("HF"));
  ASSERT_TRUE(hf->GetMinMaxAlt(mn, mx));
  EXPECT_FLOAT_EQ(mx, 500.0f);
  // The water mosaic takes the heightfield's range.
  ASSERT_TRUE(group->AutoSaveMap("WM"));
  CMosaicMap* mosaic = nullptr;
  ASSERT_TRUE(wm->GetMosaicMap(&mosaic));
  // The water mosaic's own pixels were never set; -3 to 500 can only have been taken over from the
  // heightfield, so that both are stored with the same scale.
  ASSERT_TRUE(mosaic->GetGlobalMinMax(&mn, &mx));
  EXPECT_FLOAT_EQ(mn, -3.0f);
  EXPECT_FLOAT_EQ(mx, 500.0f);
  EXPECT_TRUE(group->UnifyMosaicScales());
}

bool g_summaryResult = false;
bool SummaryStub(CVar* rval, CVar*) { return rval && rval->Set(g_summaryResult); }

TEST_F(ProjectFilesTest, ProjectSummaryThroughItsPlugIn) {
  group->InitGroup();
  ASSERT_TRUE(group->SetProjectPath((root + "/sum.proj").c_str()));
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&SummaryStub, "Pellimore.ExportSummary", VarID_bool, nullptr), nullptr);
  for (bool result : {true, false}) {
    rec.Clear();
    g_summaryResult = result;
    EXPECT_EQ(Vornio_SaveProjectSummary(), result);
    // The error is expected exactly when the plug-in returned false. The record is cleared in each
    // round, so the first result cannot decide the second.
    EXPECT_EQ(rec.HasError("Vornio_SaveProjectSummary error:\r\n - call to 'Pellimore.ExportSummary'"), !result);
  }
  // Saving the project does not depend on the summary.
  ASSERT_TRUE(AddAppClimate("Alpine"));
  EXPECT_TRUE(group->SaveProjectFile());
}

TEST(ProjectFileUtil, PlainMapNames) {
  // A name passes if it is not empty, is not "." or "..", and contains neither kind of slash.
  // "..x" passes, because dots at the start do no harm within a single file name.
  const std::pair<const char*, bool> cases[] = {{"HF", true},   {"My map", true}, {"..x", true},
                                                {"", false},    {".", false},     {"..", false},
                                                {"a/b", false}, {"a\\b", false},  {"../HF", false}};
  for (const auto& [name, plain] : cases) EXPECT_EQ(IsPlainMapName(name), plain) << name;
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

std::string TextOf(const std::string& path) {
  // Stream buffer iterators take every byte, blanks and line breaks included. A file that cannot
  // be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A process id that no longer runs.
long EndedPid() {
  const pid_t pid = fork();
  // The child leaves through _exit, which skips the exit handlers and buffered output it inherited
  // from the test program.
  if (pid == 0) _exit(0);
  // Waiting removes the child from the process table. Until then its number would still belong to
  // an ended but listed process and could be taken for a running one.
  waitpid(pid, nullptr, 0);
  return pid;
}

// A save cut short after its journal was written: the next save first
// renames what the journal lists (the design map here, which that save
// does not write again), then saves.
TEST_F(ProjectFilesTest, TheNextSaveFinishesASaveCutShort) {
  const std::string path = MakeSavedProject("journal");
  const std::string dir = root + "/journal/";
  // The name of a staged file: the final name with "~", the number of the writing process and a
  // counter put in before the extension.
  const std::string staged = "alps_DM~" + std::to_string(EndedPid()) + "-1.tfm";
  WriteText(dir + staged, "the design map of the save cut short");
  // The journal has a heading, then pairs of lines with the staged and the final name, then "end".
  // The last line tells a complete journal from one that broke off while it was being written.
  WriteText(dir + "alps.journal", "Vorn save journal\n" + staged + "\nalps_DM.tfm\nend\n");
  // Only the heightfield is changed, so this save has no reason to write the design map. Its new
  // content can come only from the renamed staged file.
  FillMap("HF", MAPTYPE_HF, 16, 12, 9);
  ASSERT_TRUE(group->SaveAll(false));
  EXPECT_EQ(TextOf(dir + "alps_DM.tfm"), "the design map of the save cut short");
  // Once the renames are done, the journal and the staged file are gone, so a later save does not
  // try to repeat them.
  EXPECT_FALSE(std::filesystem::exists(dir + "alps.journal"));
  EXPECT_FALSE(std::filesystem::exists(dir + staged));
}

// The temporaries a process that ended left beside the project's files go
// on the next open; those of a process that runs (another session writing
// the same project) and files of other names stay.
TEST_F(ProjectFilesTest, AnOpenRemovesOnlyTheTemporariesOfEndedProcesses) {
  const std::string path = MakeSavedProject("leftover");
  const std::string dir = root + "/leftover/";
  // The parent of the test program is certainly running and is not the program itself, so it can
  // play the other session.
  const std::string ended = std::to_string(EndedPid()), runs = std::to_string(getppid());
  // Three patterns of temporary names: a staged map, a project file being written and a settings
  // file being written, each with the number of its process in a different place.
  const std::vector<std::string> gone = {"alps_HF~" + ended + "-3.tfm", "alps.proj.tmp~" + ended,
                                         "alps.def.xml." + ended + ".2.tmp"};
  // The first two differ from the removed ones only in their process number. The third has an
  // ended process's number but does not begin with the project's name, so it is not the project's
  // to remove.
  const std::vector<std::string> kept = {"alps_HF~" + runs + "-3.tfm", "alps.proj.tmp~" + runs,
                                         "notes~" + ended + "-1.txt"};
  for (const auto& name : gone) WriteText(dir + name, "x");
  for (const auto& name : kept) WriteText(dir + name, "x");
  // The files were planted while the project was open. It is closed and opened again, because
  // clearing up belongs to the open.
  ASSERT_TRUE(group->FreeGroup(true));
  ASSERT_TRUE(group->InitGroup());
  ASSERT_TRUE(group->OpenGroup(path.c_str()));
  for (const auto& name : gone) EXPECT_FALSE(std::filesystem::exists(dir + name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir + name)) << name;
}

}  // namespace
}  // namespace vorn
