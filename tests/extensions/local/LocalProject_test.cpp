// Local functions of the project, its maps, files, flags and climates, and
// of climates and land types as objects.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/FileUtils.h"
#include "extensions/local/LocalFixture.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

// Application climates "Temperate" (land type "Grass") and "Desert"; the
// project holds Temperate.
class LocalProjectTest : public LocalFnTest {
 protected:
  // The base SetUp must come first, since it makes the project object and sets group. The climates
  // are created in the application's lists before AddClimate names one, and the last Clear drops
  // what the preparation reported, because the tests compare whole error lists.
  void SetUp() override {
    LocalFnTest::SetUp();
    ASSERT_TRUE(host.Resources().CreateLists());
    // The order of creation fixes the application indices that later tests rely on: Temperate is 0
    // and Desert is 1.
    for (const char* name : {"Temperate", "Desert"}) {
      CClimate* climate = nullptr;
      ASSERT_TRUE(host.Resources().CreateClimate(&climate));
      climate->m_Name = name;
      // The tests find this land type at index 1 of its climate, so index 0 is already taken when
      // it is added.
      climate->AddLandType(std::string(name) == "Desert" ? "Sand" : "Grass");
    }
    ASSERT_TRUE(group->AddClimate("Temperate"));
    rec.Clear();
  }
  std::string Folder() const { return host.Root() + "/proj"; }
  // A failed lookup marks the test as failed but still returns null, so a caller that dereferences
  // the result depends on the name being one of those SetUp created.
  CClimate* AppClimate(const char* name) {
    CClimate* climate = nullptr;
    EXPECT_TRUE(host.Resources().GetClimateByName(name, &climate));
    return climate;
  }
  // Null args pass no list at all, which is not the same as an empty CArgs: project.nClimates
  // accepts the second and refuses the first. A failed call is recorded but does not stop the
  // test, and the result is read either way.
  int IntCall(const char* fn, CArgs* args) {
    auto rval = MakeRval(VarID_int);
    EXPECT_TRUE(Call(fn, rval.get(), args ? args->Var() : nullptr)) << fn;
    return *rval->As<int32_t>();
  }
  // Can be called repeatedly, as a map that is already initialised is left alone. Initialising it
  // also makes the project count as modified, which the load tests depend on. A failing ASSERT
  // here leaves only this helper, not the calling test.
  void InitHF() {
    CMapWrap* hf = nullptr;
    ASSERT_TRUE(GetMap("HF", &hf));
    if (!hf->IsInit()) {
      ASSERT_TRUE(hf->InitMap(8, 8, MAPTYPE_HF, 10.0f, false));
    }
  }
};

TEST_F(LocalProjectTest, SaveRefusesAnUninitialisedProject) {
  ASSERT_FALSE(group->IsProjectInit());
  struct SCase {
    const char* fn;
    const char* msgName;
    VarTypeID type;
  };
  // SaveProjectAsUI is the odd one out: its result is the chosen path, not a flag, so its result
  // variable is a string and the flag check below passes over it.
  for (const SCase& c : {SCase{"project.SaveProject", "qevfunc_project_SaveProject", VarID_bool},
                         SCase{"project.SaveProjectFile", "qevfunc_project_SaveProjectFile", VarID_bool},
                         SCase{"project.SaveProjectAs", "qevfunc_project_SaveProjectAs", VarID_bool},
                         SCase{"project.SaveProjectAsUI", "qevfunc_project_SaveProjectAsUI", VarID_string}}) {
    // Each round compares the complete error list, so the message of the function before must be
    // gone.
    rec.Clear();
    CArgs args;
    args.Str("FileName", Folder() + "/a.proj");
    auto rval = MakeRval(c.type);
    EXPECT_FALSE(Call(c.fn, rval.get(), args)) << c.fn;
    EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg(c.msgName, "project is not initialised")}) << c.fn;
    if (c.type == VarID_bool) {
      EXPECT_FALSE(Flag(*rval)) << c.fn;
    }
  }
  // Checked once after the loop, so it covers all four functions: none may write the file before
  // noticing that the project is not initialised.
  EXPECT_FALSE(FileExists(Folder() + "/a.proj"));
}

TEST_F(LocalProjectTest, SavedUnderANameThenAgain) {
  auto rval = MakeRval(VarID_bool);
  ASSERT_TRUE(Call("project.InitProject", rval.get(), nullptr));
  EXPECT_TRUE(Flag(*rval));
  // Initialising gives the project no path, and SaveProjectFile has no argument here to take one
  // from. The same rval can serve call after call because the registry makes the result anew each
  // time.
  EXPECT_FALSE(Call("project.SaveProjectFile", rval.get(), nullptr));
  EXPECT_TRUE(rec.HasError(Msg("qevfunc_project_SaveProjectFile", "project path has not been set")));

  CArgs as;
  as.Str("FileName", Folder() + "/a.proj");
  // This call stores the path as well as writing the file. The two saves after it pass no
  // arguments and succeed only because of that stored path.
  ASSERT_TRUE(Call("project.SaveProjectAs", rval.get(), as));
  EXPECT_TRUE(Flag(*rval));
  EXPECT_TRUE(FileExists(Folder() + "/a.proj"));
  ASSERT_TRUE(Call("project.SaveProject", rval.get(), nullptr));
  EXPECT_TRUE(Flag(*rval));
  ASSERT_TRUE(Call("project.SaveProjectFile", rval.get(), nullptr));
  auto path = MakeRval(VarID_string);
  ASSERT_TRUE(Call("project.GetProjectPath", path.get(), nullptr));
  EXPECT_EQ(*path->As<std::string>(), Folder() + "/a.proj");

  // Through the dialog; cancelled, it is reported.
  ui.saveAsAnswer = Folder() + "/b.proj";
  ASSERT_TRUE(Call("project.SaveProjectAsUI", path.get(), nullptr));
  EXPECT_EQ(*path->As<std::string>(), Folder() + "/b.proj");
  // An empty answer makes the stub's ChooseSaveAsPath return false, which stands for a cancelled
  // dialog. The variable still holds the b.proj path from the call before, so the empty string
  // expected below shows that no old result survives a failed call.
  ui.saveAsAnswer.clear();
  rec.Clear();
  EXPECT_FALSE(Call("project.SaveProjectAsUI", path.get(), nullptr));
  EXPECT_EQ(*path->As<std::string>(), "");
  EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg("qevfunc_project_SaveProjectAsUI", "error saving file")});
}

// Unsaved changes: Cancel, or Yes with no path and the save dialog
// cancelled, load nothing and the function runs; No goes on to the file
// (missing here).
TEST_F(LocalProjectTest, LoadAsksAboutUnsavedChanges) {
  // Here ran is the return value of the call, not whether a project was loaded, and windows lists
  // what the stub must have recorded.
  struct SCase {
    int answer;
    bool ran;
    std::vector<std::string> windows;
  };
  for (const SCase& c : {SCase{IDCANCEL, true, {}}, SCase{IDYES, true, {"ChooseSaveAsPath"}}, SCase{IDNO, false, {}}}) {
    // A new stub for each round starts with an empty call list and an empty saveAsAnswer; the
    // latter is what cancels the save dialog in the IDYES round. It lives only as long as the loop
    // body, so the fixture's ui is put back at the end of the round.
    CLocalUiStub stub;
    SetHostUi(&stub);
    InitHF();
    // Without a modified map there would be no question and the queued answer would not be used.
    // Later rounds find the map still initialised and modified, since no round saves or replaces
    // it.
    ASSERT_TRUE(group->IsModified());
    rec.Clear();
    rec.QueueAnswer(c.answer);
    CArgs args;
    args.Str("FileName", Folder() + "/other.proj");
    auto rval = MakeRval(VarID_bool);
    EXPECT_EQ(Call("project.LoadProject", rval.get(), args), c.ran) << c.answer;
    // The flag is false in all three rounds, so only the return value tells a load given up by the
    // user (true) from one that failed (false).
    EXPECT_FALSE(Flag(*rval));
    EXPECT_EQ(rec.Queries(), std::vector<std::string>{"Save changes?"});
    EXPECT_EQ(stub.Calls(), c.windows) << c.answer;
    EXPECT_EQ(rec.HasError(Msg("qevfunc_project_LoadProject", "cannot load file")), !c.ran) << c.answer;
    // Even in the IDNO round, where the load is attempted and fails, the heightfield must still be
    // there: the open project is not freed ahead of a file that cannot be opened.
    CMapWrap* hf = nullptr;
    ASSERT_TRUE(GetMap("HF", &hf));
    EXPECT_TRUE(hf->IsInit());
    SetHostUi(&ui);
  }
}

TEST_F(LocalProjectTest, UnreadableFileLeavesTheOpenProject) {
  auto rval = MakeRval(VarID_bool);
  ASSERT_TRUE(Call("project.InitProject", rval.get(), nullptr));
  CArgs as;
  as.Str("FileName", Folder() + "/a.proj");
  ASSERT_TRUE(Call("project.SaveProjectAs", rval.get(), as));
  InitHF();
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  // The flags are set by hand to make the project look saved. Otherwise LoadProject would first
  // ask about the changes, and the test would not get straight to reading the bad file.
  hf->SetMapFlag(MAPFLAG_IsSaved, true);
  hf->SetMapFlag(MAPFLAG_IsModified, false);
  ASSERT_FALSE(group->IsModified());

  // Unlike the missing file in the test above, this one exists and can be opened, so the failure
  // has to come from its content.
  std::ofstream(Folder() + "/bad.proj") << "\x01\x02 not a project";
  rec.Clear();
  CArgs args;
  args.Str("FileName", Folder() + "/bad.proj");
  EXPECT_FALSE(Call("project.LoadProject", rval.get(), args));
  EXPECT_FALSE(Flag(*rval));
  EXPECT_TRUE(rec.HasError(Msg("qevfunc_project_LoadProject", "cannot load file")));
  // The path must still be that of a.proj: a failed load may not leave bad.proj as the target of
  // the next save.
  EXPECT_EQ(group->GetProjectPath(), Folder() + "/a.proj");
  EXPECT_TRUE(group->IsProjectInit());
  EXPECT_TRUE(hf->IsInit());
}

// Saved with its heightfield (through a format of the test's), freed and
// opened again.
TEST_F(LocalProjectTest, LoadsASavedProject) {
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  CVar* format = fmt.AddFormat("HF", MAPTYPE_HF, "tfm");
  ASSERT_NE(format, nullptr);
  // The format has to be the default before SaveProjectAs runs, as nothing later in the test
  // selects one for the heightfield.
  format->As<CFileConfig>()->Default = true;
  auto rval = MakeRval(VarID_bool);
  ASSERT_TRUE(Call("project.InitProject", rval.get(), nullptr));
  InitHF();
  CArgs as;
  as.Str("FileName", Folder() + "/a.proj");
  ASSERT_TRUE(Call("project.SaveProjectAs", rval.get(), as));
  // Freeing first makes the checks after the load meaningful: an initialised project, its path and
  // its heightfield can then come only from the file.
  ASSERT_TRUE(Call("project.FreeProject", rval.get(), nullptr));
  EXPECT_FALSE(group->IsProjectInit());
  CArgs args;
  args.Str("FileName", Folder() + "/a.proj");
  ASSERT_TRUE(Call("project.LoadProject", rval.get(), args)) << ::testing::PrintToString(rec.Errors());
  EXPECT_TRUE(Flag(*rval));
  EXPECT_TRUE(group->IsProjectInit());
  EXPECT_EQ(group->GetProjectPath(), Folder() + "/a.proj");
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  EXPECT_TRUE(hf->IsInit());
  fmt.Uninstall();
}

TEST_F(LocalProjectTest, MapsByName) {
  CArgs unknown;
  unknown.Str("MapName", "Nowhere");
  for (const auto& [fn, type] :
       {std::pair{"project.GetMap", VarID_voidptr}, std::pair{"project.GetMapH", VarID_hvar}}) {
    // The two functions differ in the type of their result, voidptr or hvar, and HandleOf reads
    // both. An unknown name is not an error: the call succeeds and the handle is null.
    auto rval = MakeRval(type);
    ASSERT_TRUE(Call(fn, rval.get(), unknown)) << fn;
    EXPECT_EQ(HandleOf(*rval), nullptr) << fn;
  }
  EXPECT_TRUE(rec.Errors().empty());

  CArgs mine;
  mine.Str("MapName", "Mine");
  auto made = MakeRval(VarID_hvar);
  ASSERT_TRUE(Call("project.CreateMapH", made.get(), mine));
  CVar* var = nullptr;
  ASSERT_TRUE(GetMapVar("Mine", &var));
  // The handle is the variable that holds the map, as GetMapVar returns it, and not the CMapWrap
  // inside. GetMap gives the same pointer as a voidptr.
  EXPECT_EQ(HandleOf(*made), var);
  EXPECT_EQ(var->As<CMapWrap>()->GetMapName(), "Mine");
  auto found = MakeRval(VarID_voidptr);
  ASSERT_TRUE(Call("project.GetMap", found.get(), mine));
  EXPECT_EQ(HandleOf(*found), var);

  for (const auto& [fn, msgName, type] : {std::tuple{"project.CreateMap", "qevfunc_project_CreateMap", VarID_voidptr},
                                          std::tuple{"project.CreateMapH", "qevfunc_project_CreateMapH", VarID_hvar}}) {
    rec.Clear();
    auto again = MakeRval(type);
    // Map names are unique: creating "Mine" a second time fails and does not hand back the
    // existing map.
    EXPECT_FALSE(Call(fn, again.get(), mine)) << fn;
    EXPECT_TRUE(rec.HasError(Msg(msgName, "cannot create map"))) << fn;
    auto wrong = MakeRval(VarID_int);
    rec.Clear();
    // Entry is needed here, because Call would remake the int result in the function's return type
    // and the type check would never see it.
    EXPECT_FALSE(Entry(fn, wrong.get(), mine)) << fn;
    EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg(msgName, "rval is incorrect type")}) << fn;
  }
}

TEST_F(LocalProjectTest, ListsByReference) {
  auto settings = MakeRval(VarID_varlist);
  ASSERT_TRUE(Call("project.GetSettingsList", settings.get(), nullptr));
  // The list in the result is the project's own and not a copy, so a value written through it is
  // read back from group.
  ASSERT_TRUE(settings->As<CVarList>()->SetValueA<int32_t>("Mine.Value", 5));
  int32_t value = 0;
  EXPECT_TRUE(group->GetSetting("Mine.Value", value));
  EXPECT_EQ(value, 5);
  auto settingsH = MakeRval(VarID_hvar);
  ASSERT_TRUE(Call("project.GetSettingsListH", settingsH.get(), nullptr));
  EXPECT_EQ(HandleOf(*settingsH), group->GetSettingsVar());

  auto maps = MakeRval(VarID_varlist);
  ASSERT_TRUE(Call("project.GetMapList", maps.get(), nullptr));
  CVarList* list = nullptr;
  ASSERT_TRUE(GetMapList(&list));
  // Pointer equality is the point here: the varlist form shares the map list itself, while the H
  // form below returns the variable that holds it.
  EXPECT_EQ(maps->As<CVarList>(), list);
  auto mapsH = MakeRval(VarID_hvar);
  ASSERT_TRUE(Call("project.GetMapListH", mapsH.get(), nullptr));
  CVar* listVar = nullptr;
  ASSERT_TRUE(GetMapListVar(&listVar));
  EXPECT_EQ(HandleOf(*mapsH), listVar);
}

TEST_F(LocalProjectTest, ScalesAndFlags) {
  CArgs zero, five;
  zero.Add<int32_t>("TileSizeDM", 0);
  five.Add<int32_t>("TileSizeDM", 5);
  auto done = MakeRval(VarID_bool);
  // A size of 0 is refused through the result only: the call itself returns true and the flag is
  // false. With 5 both are true and the getter returns 5.
  ASSERT_TRUE(Call("project.SetCurTileSizeDM", done.get(), zero));
  EXPECT_FALSE(Flag(*done));
  ASSERT_TRUE(Call("project.SetCurTileSizeDM", done.get(), five));
  EXPECT_TRUE(Flag(*done));
  EXPECT_EQ(IntCall("project.GetCurTileSizeDM", nullptr), 5);

  CArgs scale;
  scale.Add<float>("HorizScaleHF", 2.5f);
  ASSERT_TRUE(Call("project.SetCurHorizScaleHF", done.get(), scale));
  auto got = MakeRval(VarID_float);
  ASSERT_TRUE(Call("project.GetCurHorizScaleHF", got.get(), nullptr));
  EXPECT_FLOAT_EQ(*got->As<float>(), 2.5f);

  CArgs set;
  set.Str("OpName", "GenHF").Add<bool>("FlagState", true);
  ASSERT_TRUE(Call("project.SetOpFlag", done.get(), set));
  CArgs op;
  op.Str("OpName", "GenHF");
  ASSERT_TRUE(Call("project.GetOpFlag", done.get(), op));
  EXPECT_TRUE(Flag(*done));
  EXPECT_TRUE(group->GetOpFlag("GenHF"));
  // Both report success even though this test never initialises the project.
  for (const char* fn : {"project.FixMapScales", "project.FixWrapFlags"}) {
    ASSERT_TRUE(Call(fn, done.get(), nullptr)) << fn;
    EXPECT_TRUE(Flag(*done)) << fn;
  }
}

TEST_F(LocalProjectTest, ProjectClimates) {
  CArgs none;
  EXPECT_EQ(IntCall("project.nClimates", &none), 1);
  rec.Clear();
  auto count = MakeRval(VarID_int);
  EXPECT_FALSE(Call("project.nClimates", count.get(), nullptr));  // the list must be there
  EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg("qevfunc_project_nClimates", "invalid arg handle")});

  // Index nClimates is past the end.
  for (int32_t index : {0, 1}) {
    CArgs args;
    args.Add<int32_t>("index", index);
    auto rval = MakeRval(VarID_hvar);
    rec.Clear();
    EXPECT_EQ(Call("project.GetClimate", rval.get(), args), index == 0) << index;
    if (index == 0) {
      // The project refers to the application's climate object itself, so a change made through
      // either is seen by both.
      EXPECT_EQ(static_cast<CVar*>(HandleOf(*rval))->As<CClimate>(), AppClimate("Temperate"));
    } else {
      EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg("qevfunc_project_GetClimate", "invalid climate index")});
    }
  }

  CArgs exact, otherCase, absent;
  exact.Str("CliName", "Temperate");
  otherCase.Str("CliName", "temperate");
  // Desert exists in the application but not in the project, so this shows that the lookup covers
  // the project's climates only.
  absent.Str("CliName", "Desert");
  EXPECT_EQ(IntCall("project.GetClimateIndex", &exact), 0);
  // The index lookup respects case and answers -1 without failing, whereas GetClimateA fails with
  // one error for a name it cannot find.
  EXPECT_EQ(IntCall("project.GetClimateIndex", &otherCase), -1);
  auto byName = MakeRval(VarID_hvar);
  ASSERT_TRUE(Call("project.GetClimateA", byName.get(), exact));
  rec.Clear();
  EXPECT_FALSE(Call("project.GetClimateA", byName.get(), absent));
  EXPECT_EQ(rec.Errors().size(), 1u);

  // Added by name without regard to case; the index it got.
  CArgs desert;
  desert.Str("CliName", "DESERT");
  // Temperate holds index 0, so the new climate gets 1 and the count becomes 2.
  EXPECT_EQ(IntCall("project.AddClimateToProject", &desert), 1);
  EXPECT_EQ(group->GetClimateCount(), 2);
  CArgs unknown;
  unknown.Str("CliName", "Tundra");
  rec.Clear();
  auto idx = MakeRval(VarID_int);
  // Tundra is not among the application's climates either, so there is nothing to add.
  EXPECT_FALSE(Call("project.AddClimateToProject", idx.get(), unknown));
  EXPECT_TRUE(rec.HasError("climate 'Tundra' not found"));
}

TEST_F(LocalProjectTest, ClimateAndLandTypeObjects) {
  CClimate* desert = AppClimate("Desert");
  CVar* desertVar = nullptr;
  {
    CVarList* apps = nullptr;
    ASSERT_TRUE(host.Resources().GetClimateList(&apps));
    // The functions take the variable that holds the climate, not the CClimate pointer, so it is
    // fetched from the application's list. Index 1 is Desert, the second one created.
    desertVar = apps->At(1);
  }
  ASSERT_TRUE(desertVar && desertVar->As<CClimate>() == desert);
  CArgs args;
  args.Handle("hClimate", desertVar);
  EXPECT_EQ(IntCall("classes.climate.GetProjID", &args), -1);  // not in the project
  EXPECT_EQ(IntCall("classes.climate.GetAppID", &args), 1);
  auto name = MakeRval(VarID_string);
  ASSERT_TRUE(Call("classes.climate.GetName", name.get(), args));
  EXPECT_EQ(*name->As<std::string>(), "Desert");
  auto types = MakeRval(VarID_hvar);
  ASSERT_TRUE(Call("classes.climate.GetTypeList", types.get(), args));
  // The handle points to the climate's own m_LandTypeList member, so it is valid only while the
  // climate exists.
  ASSERT_EQ(HandleOf(*types), &desert->m_LandTypeList);

  CLandType* sand = nullptr;
  ASSERT_TRUE(desert->GetLandType(1, &sand));
  CArgs lt;
  lt.Handle("hLandType", desert->LandTypes()->At(1));
  ASSERT_TRUE(Call("classes.landtype.GetName", name.get(), lt));
  EXPECT_EQ(*name->As<std::string>(), "Sand");

  // A handle to something else.
  CArgs wrong;
  // The handle is a real variable, but it holds a land type. The function must check what the
  // variable contains, not just that the handle is not null.
  wrong.Handle("hClimate", desert->LandTypes()->At(1));
  rec.Clear();
  EXPECT_FALSE(Call("classes.climate.GetName", name.get(), wrong));
  EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg("qevfunc_climate_GetName", "cannot retrieve hClimate data")});

  auto list = MakeRval(VarID_varlist);
  ASSERT_TRUE(Call("climate.GetClimateList", list.get(), nullptr));
  CVarList* apps = nullptr;
  ASSERT_TRUE(host.Resources().GetClimateList(&apps));
  // As with the project's lists, the result shares the application's climate list; the H form
  // reaches the same list through its variable.
  EXPECT_EQ(list->As<CVarList>(), apps);
  auto listH = MakeRval(VarID_hvar);
  ASSERT_TRUE(Call("climate.GetClimateListH", listH.get(), nullptr));
  EXPECT_EQ(static_cast<CVar*>(HandleOf(*listH))->As<CVarList>(), apps);
}

TEST_F(LocalProjectTest, ActiveFormatOfAMapWithoutFormats) {
  CArgs args;
  args.Str("MapName", "HF").Add<int32_t>("MapTypeID", MAPTYPE_HF);
  auto rval = MakeRval(VarID_FileConfig);
  // No format provider is installed in this test, so HF has no format to return. The function
  // reports that as an error and does not succeed with an empty result.
  EXPECT_FALSE(Call("classes.format.GetActiveFormat", rval.get(), args));
  EXPECT_TRUE(rec.HasError(Msg("qevfunc_format_GetActiveFormat", "cannot retrieve format")));
}

}  // namespace
}  // namespace vorn
