// The renderer's settings: the list, the file, the presets and the
// parameter functions.
#include "core/VarList.h"
#include "plugins/api/CqVar.h"
#include "plugins/api/ExtAPI.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

using VistrelSettings = VistrelTest;

namespace {

// Checks how values travel between the settings list, the fields of Settings(), the file and the
// parameter functions. BuildSettings joins them: a readable value in the list goes into its field,
// while an item that is missing or has another type is written from the field. The tests therefore
// change the list, build, and then read the field, or the other way round. Setting() finds an item
// by its dotted name in the current list and gives null if the list or the item is missing, so its
// result is checked before use where that matters.
CVar* Setting(const char* name) {
  CVar* list = static_cast<CVar*>(vistrel::CVistrelApp::Get().Wnd().SettingsList().Handle());
  return list ? list->As<CVarList>()->Find(name) : nullptr;
}

}  // namespace

TEST_F(VistrelSettings, AFirstBuildCreatesEveryDefault) {
  ASSERT_TRUE(Wnd().BuildSettings());
  // Both start at 0, which is neither default, so a value that was not read cannot pass.
  int32_t loop = 0, far = 0;
  ASSERT_TRUE(Setting("Timers.Loop"));
  EXPECT_TRUE(Setting("Timers.Loop")->Get(loop));
  EXPECT_EQ(loop, 10);
  EXPECT_TRUE(Setting("Terrain.FarDistance")->Get(far));
  EXPECT_EQ(far, 1024);
  for (const char* name : {"UI.StartMaximised", "UI.CursorMesh.Scale", "Terrain.DefaultColour", "Atmosphere.SkyColour",
                           "WaterMap.Texture", "Skybox.IsShown", "Skybox.Textures.bottom_zneg",
                           "Terrain.Texture.MinUsedVram", "UI.ShowDebugMessages"})
    EXPECT_TRUE(Setting(name)) << name;
}

// The cursor's file is named even while it is missing, and a later build
// reads the same name back; a missing detail map is named nowhere.
TEST_F(VistrelSettings, AMissingDefaultFileKeepsItsNameOnlyWhereAlwaysNamed) {
  const std::string cursor = host.Root() + "/res/Vistrel/ArmyMan2.obj";
  for (int build = 0; build < 2; ++build) {
    SCOPED_TRACE(build);
    ASSERT_TRUE(Wnd().BuildSettings());
    EXPECT_EQ(Wnd().Settings().cursorMeshFile, cursor);
    EXPECT_EQ(Wnd().Settings().detailFile, "");
    QevHVar item = g_ExtAPI.list_GetItemA(Wnd().SettingsList().Handle(), "UI.CursorMesh.FileName");
    ASSERT_TRUE(item);
    const char* name = g_ExtAPI.filesel_GetFilename(item);
    // A null name becomes an empty string, since a std::string must not be built from a null
    // pointer; the comparison then fails cleanly.
    EXPECT_EQ(std::string(name ? name : ""), cursor);
  }
}

TEST_F(VistrelSettings, AStoredValueOfAnotherTypeIsWrittenAgainFromTheField) {
  ASSERT_TRUE(Wnd().BuildSettings());
  CVarList* timers = Setting("Timers")->As<CVarList>();
  // The item has to go first so that the name can be taken by a string in place of the int.
  ASSERT_TRUE(timers->DeleteItemA("Loop"));
  CVar* text = nullptr;
  ASSERT_TRUE(timers->Create(VarID_string, "Loop", &text));
  *text->As<std::string>() = "fast";
  // Differs from the default of 10, so 25 in the list can come from the field but not from a reset
  // to the default.
  Wnd().Settings().loopPeriod = 25;
  ASSERT_TRUE(Wnd().BuildSettings());
  int32_t loop = 0;
  ASSERT_TRUE(Setting("Timers.Loop")->Get(loop));
  EXPECT_EQ(loop, 25);
  // A readable value goes the other way, into the field.
  loop = 40;
  ASSERT_TRUE(Setting("Timers.Loop")->SetValue2(VarID_int, &loop));
  ASSERT_TRUE(Wnd().BuildSettings());
  EXPECT_EQ(Wnd().Settings().loopPeriod, 40);
}

TEST_F(VistrelSettings, SetParamTakesAnIntAndRefusesAFloat) {
  CVar value;
  value.Create(VarID_int, "v");
  int32_t far = 2000;
  value.Set(far);
  ASSERT_TRUE(Call(&ExtSetParam, VarID_bool, {ST("Terrain.FarDistance"), HV(&value)}));
  EXPECT_TRUE(BoolResult());
  // It takes effect at the next build (the show's).
  ASSERT_TRUE(Wnd().BuildSettings());
  EXPECT_EQ(Wnd().Settings().farDistance, 2000);
  CVar real;
  real.Create(VarID_float, "f");
  // A wrong type fails the call itself, while the refusal during rendering lets the call succeed
  // with a false result.
  EXPECT_FALSE(Call(&ExtSetParam, VarID_bool, {ST("Terrain.FarDistance"), HV(&real)}));
  EXPECT_EQ(rep.Errors(), Msgs({"Vistrel::SetParam error:\r\n - variable type mismatch (2)"}));
  rep.Clear();
  CVar back;
  back.Create(VarID_int, "b");
  // GetParam reads the value into a variable of the caller's, here an int like the setting.
  ASSERT_TRUE(Call(&ExtGetParam, VarID_bool, {ST("Terrain.FarDistance"), HV(&back)}));
  int32_t read = 0;
  EXPECT_TRUE(back.Get(read));
  EXPECT_EQ(read, 2000);
  EXPECT_FALSE(Call(&ExtGetParam, VarID_bool, {ST("Terrain.Nowhere"), HV(&back)}));
  EXPECT_EQ(rep.Errors(), Msgs({"Vistrel::GetParam error:\r\n - cannot get setting"}));
}

TEST_F(VistrelSettings, WhileShownSettingsAreNotEdited) {
  ShowOver();
  CVar value;
  // Given no value, as the refusal does not depend on what it holds.
  value.Create(VarID_int, "v");
  ASSERT_TRUE(Call(&ExtSetParam, VarID_bool, {ST("Terrain.FarDistance"), HV(&value)}));
  EXPECT_FALSE(BoolResult());
  EXPECT_EQ(rep.Errors(), Msgs({"Vistrel::SetParam error:\r\n - Cannot edit settings whilst rendering"}));
  // The edit functions return nothing, so they refuse with a box each instead of an error report.
  ASSERT_TRUE(Call(&ExtEditSettings, VarID_void, {}));
  ASSERT_TRUE(Call(&ExtEditHwSettings, VarID_void, {}));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Cannot edit settings whilst rendering",
                                                "Cannot edit settings whilst rendering"}));
}

TEST_F(VistrelSettings, MemoryPresets) {
  struct {
    const char* choice;
    // Max is about 70% of the total and min about 48% of max: 134217728 gives 93952408, then
    // 45097154. The figures carry single-precision rounding (an exact 70% would be 93952409.6), so
    // other arithmetic can shift them. An unknown choice gets the 128MB figures.
    int32_t total, max, min;
  } rows[] = {{"1GB", 1073741824, 751619264, 360777238},
              {"128MB", 134217728, 93952408, 45097154},
              {"bogus", 134217728, 93952408, 45097154}};
  for (const auto& r : rows) {
    int32_t total, max, min;
    vistrel::VramPreset(r.choice, &total, &max, &min);
    EXPECT_EQ(total, r.total) << r.choice;
    EXPECT_EQ(max, r.max) << r.choice;
    EXPECT_EQ(min, r.min) << r.choice;
  }
}

TEST_F(VistrelSettings, TheFileRoundTripsAndAnOlderFileGainsTheMissing) {
  ASSERT_TRUE(Wnd().BuildSettings());
  // Not the default of 1024, so finding it again later proves that the file was read.
  int32_t far = 777;
  ASSERT_TRUE(Setting("Terrain.FarDistance")->SetValue2(VarID_int, &far));
  // An older file: without the sky box group.
  CVarList* root = static_cast<CVar*>(Wnd().SettingsList().Handle())->As<CVarList>();
  ASSERT_TRUE(root->DeleteItemA("Skybox"));
  ASSERT_TRUE(Wnd().SettingsList().Save()) << rep.AllErrors();
  // A fresh plug-in reads the file at its first build.
  vistrel::ShutdownVistrel();
  CVar* list = nullptr;
  {
    // The list is a variable known by name and outlives the shutdown. It has to be deleted, or the
    // next build could take the values from memory and the file would go untested.
    QevHVar old = g_ExtAPI.var_GetVar(vistrel::CVistrelSettingsList::kListName);
    ASSERT_TRUE(old);
    ASSERT_TRUE(g_ExtAPI.var_Delete(&old));
  }
  ASSERT_TRUE(Wnd().BuildSettings()) << rep.AllErrors();
  list = static_cast<CVar*>(Wnd().SettingsList().Handle());
  ASSERT_TRUE(list);
  EXPECT_EQ(Wnd().Settings().farDistance, 777);
  // The build fills in the group that the file lacks, without losing the stored far distance.
  EXPECT_TRUE(Setting("Skybox.IsShown"));
  EXPECT_TRUE(Setting("Skybox.Textures.top_zpos"));
}

}  // namespace vorn::test
