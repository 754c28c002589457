// Pomerane's recipes on the real heightfield passes: the program's start-up
// (core functions with the calc.HF passes, Strata for the files), Quenta
// for the one-line commands and Pomerane.qev, both through the real loader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <type_traits>

#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ExtManager.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A map view and a document that are there, as in the program.
class CViewOn : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
  bool HasDocument() const override { return true; }
  // Answers true and shows nothing, so a request to show a map counts as done.
  bool ShowMap(const std::string&, bool, bool) override { return true; }
};

class PomeraneRealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fx.App().InitInstance(true));
    SetHostUi(&view);
    // The recipes send their one-line commands through Quenta, so it is loaded along with
    // Pomerane. A failed ASSERT inside Install only leaves Install; it is the ASSERT on LoadDLL
    // that stops the set-up.
    for (const char* name : {"Quenta", "Pomerane"}) {
      Install(name);
      ASSERT_TRUE(GetExtManager()->LoadDLL(name)) << name << "\n" << Errors();
    }
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->InitGroup());
    Set("HF.HorizScale", 1.0f);
    rec.Clear();
  }
  // The view is a member and dies with the fixture, so the pointer handed out in SetUp must be
  // taken back first.
  void TearDown() override { SetHostUi(nullptr); }

  static void Install(const std::string& name) {
    // Held while the extension entry is written and released on return, before LoadDLL is called.
    CSettingsTree::CLock lock(*GetSettingsTree());
    CVarList* info = GetSettingsTree()->GetList("Extensions.DllInfo", true);
    CVarList* entry = nullptr;
    ASSERT_TRUE(info && info->GetOrCreateData(VarID_varlist, name.c_str(), &entry) && entry);
    const std::string path = std::string(VORN_EXT_DIR) + "/" + name + ".qev";
    const bool yes = true;
    entry->SetItemValueA("FileName", VarID_string, &path);
    entry->SetItemValueA("EnableFlag", VarID_bool, &yes);
  }
  template <class T>
  void Set(const char* name, T value) {
    // A type other than bool and float is tagged VarID_int while the address of value is passed
    // on, so whole numbers should be given as int32_t.
    const VarTypeID type = std::is_same_v<T, bool> ? VarID_bool : std::is_same_v<T, float> ? VarID_float : VarID_int;
    ASSERT_TRUE(group->GetSettingsList()->SetItemValueA(name, type, &value)) << name;
  }
  CMapWrap* Map(const char* name) {
    CMapWrap* map = nullptr;
    // Creates the map entry when there is none, so this cannot serve to test for absence; Exists
    // is for that.
    GetOrCreateMap(name, &map);
    return map;
  }
  static bool Exists(const char* name) {
    CMapWrap* map = nullptr;
    return GetMap(name, &map) && map;
  }
  // A design map of that size: altitude 100, flat, no erosion bytes.
  void MakeDM(int side) {
    CMapWrap* dm = Map("DM");
    ASSERT_NE(dm, nullptr);
    ASSERT_TRUE(dm->InitMap(side, side, MAPTYPE_DM, 2.0f, false));
    // The altitude fills the first two of the ten pixel bytes; the rest stay zero, the erosion
    // byte among them.
    unsigned char pixel[10] = {};
    const int16_t altitude = 100;
    std::memcpy(pixel, &altitude, sizeof altitude);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) ASSERT_TRUE(dm->SetPixel(x, y, pixel));
    dm->SetMapFlag(MAPFLAG_IsReady, true);
  }
  // The recipe by its registered name, as the heightfield step calls it.
  bool Run(const char* recipe, bool& value) {
    CVar rval;
    rval.Create(VarID_bool, "rval");
    value = false;
    // Two answers come back: done is the call's own result, value the bool the recipe left in
    // rval.
    const bool done = CQevRegistry::CallByName((std::string("calc.HF.") + recipe).c_str(), nullptr, &rval);
    rval.Get(value);
    return done;
  }
  std::string Errors() const {
    std::string all;
    for (const std::string& e : rec.Errors()) all += e + "\n";
    return all;
  }
  std::string ProjectFile() const { return fx.Root() + "/projects/World.proj"; }

  // Declared first and so destroyed last: the view and the recorder go before the application
  // fixture does.
  CAppFixture fx{false};
  CViewOn view;
  CReportRecorder rec;
  // Not owned; it is null until SetUp fetches it after start-up.
  CMapGroup* group = nullptr;
};

TEST_F(PomeraneRealTest, Pomerane16MakesAReadyHeightfieldAndInvalidatesTheMapsThatFollow) {
  MakeDM(1);
  // A water map made before; the flags that follow the heightfield set.
  CMapWrap* wm = Map("WM");
  ASSERT_TRUE(wm->InitMap(16, 16, MAPTYPE_WM, 1.0f, false));
  wm->SetMapFlag(MAPFLAG_IsReady, true);
  wm->SetMapFlag(MAPFLAG_IsModified, false);
  ASSERT_TRUE(group->SetOpFlag("FloodSea", true));
  ASSERT_TRUE(group->SetOpFlag("GenTN", true));
  const char* const absent[] = {"WS", "AM", "TN", "LM", "SH", "TX"};
  // Existence is noted before the run and compared after it, as start-up may already have made
  // some of these entries. What counts is that the run adds or removes none.
  bool before[std::size(absent)];
  for (size_t i = 0; i < std::size(absent); ++i) before[i] = Exists(absent[i]);

  bool value = false;
  ASSERT_TRUE(Run("Pomerane16", value)) << Errors();
  EXPECT_TRUE(value);
  CMapWrap* hf = Map("HF");
  ASSERT_TRUE(hf->IsInit());
  // Four inflations double the side of the 1 x 1 design map: 1, 2, 4, 8, 16.
  EXPECT_EQ(hf->GetWidth(), 16);
  EXPECT_EQ(hf->GetHeight(), 16);
  EXPECT_FALSE(hf->GetMosaicFlag());
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsInvalid));
  // A flat design map gives terrain around its altitude: the passes ran.
  float px = 0.0f;
  ASSERT_TRUE(hf->GetPixel(8, 8, &px));
  EXPECT_TRUE(std::isfinite(px));

  EXPECT_TRUE(wm->GetMapFlag(MAPFLAG_IsInvalid));
  EXPECT_TRUE(wm->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_FALSE(wm->GetMapFlag(MAPFLAG_IsModified));
  for (size_t i = 0; i < std::size(absent); ++i) EXPECT_EQ(Exists(absent[i]), before[i]) << absent[i];
  EXPECT_TRUE(group->GetOpFlag("GenHF"));
  // Both flags were set before the run; completing GenHF sets its own flag and clears those that
  // follow it.
  EXPECT_FALSE(group->GetOpFlag("FloodSea"));
  EXPECT_FALSE(group->GetOpFlag("GenTN"));
  EXPECT_FALSE(rec.HasError("Pomerane::")) << Errors();
}

class PomeraneRealMosaicTest : public PomeraneRealTest {
 protected:
  void SetUp() override {
    PomeraneRealTest::SetUp();
    MakeDM(2);
    // Saving gives the project a path. Without one the run would first ask for a save-as name, and
    // the mosaic's folder is taken from this path.
    ASSERT_TRUE(group->SaveGroupAs(ProjectFile().c_str())) << Errors();
    Set("HF.MosaicFlag", true);
    Set("HF.MosaicSize", int32_t{16});
    rec.Clear();
  }
};

TEST_F(PomeraneRealMosaicTest, Pomerane16MWritesTheMosaicBesideTheProjectAndSavesTheProjectFile) {
  // The run saves the project file again without asking.
  ASSERT_TRUE(fs::remove(ProjectFile()));
  bool value = false;
  ASSERT_TRUE(Run("Pomerane16M", value)) << Errors();
  EXPECT_TRUE(value);
  CMapWrap* hf = Map("HF");
  ASSERT_TRUE(hf->IsInit());
  EXPECT_TRUE(hf->GetMosaicFlag());
  // The side is 2 x 16 = 32; with tiles of 16 that makes 2 x 2 = 4 tile files, the count expected
  // below.
  EXPECT_EQ(hf->GetWidth(), 32);
  EXPECT_EQ(hf->GetHeight(), 32);
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_IsModified));
  const std::string dir = fx.Root() + "/projects/HF";
  EXPECT_TRUE(fs::exists(dir + "/World_HF.mmf")) << dir;
  int tiles = 0;
  // directory_iterator throws on a missing folder; this check leaves tiles at 0 instead, so the
  // count below fails plainly. Each comparison adds 1 for a file name with the tile prefix.
  if (fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir)) tiles += e.path().filename().string().rfind("World_HF_x", 0) == 0;
  EXPECT_EQ(tiles, 4);
  EXPECT_TRUE(fs::is_regular_file(ProjectFile()));
  EXPECT_TRUE(rec.Errors().empty()) << Errors();
}

TEST_F(PomeraneRealMosaicTest, AFailedProjectSaveIsReportedAndLeavesTheHeightfieldModified) {
  // A folder standing at the project file's path: the save fails even as root.
  ASSERT_TRUE(fs::remove(ProjectFile()));
  ASSERT_TRUE(fs::create_directory(ProjectFile()));
  bool value = false;
  // The call still succeeds, since the heightfield itself was made; only saving the project
  // failed.
  ASSERT_TRUE(Run("Pomerane16M", value)) << Errors();
  EXPECT_TRUE(value);
  EXPECT_TRUE(rec.HasError("Pomerane::Pomerane16M error:\r\nCannot save project file")) << Errors();
  CMapWrap* hf = Map("HF");
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_IsModified));
}

}  // namespace
}  // namespace vorn
