// The settings tree accessors: typed get and set by dotted path, counters,
// path settings and the resource lists.
#include <gtest/gtest.h>

#include "app/SettingsTestUtil.h"
#include "app/VornApp.h"
#include "core/FileSelector.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "project/resources/Climate.h"
#include "support/app/AppFixture.h"

namespace vorn {
namespace {

using SettingsTreeTest = SettingsAppTest;

// Setting a three-part path makes the missing lists Alpha and Alpha.Beta before it stores the
// value. A part of the path can then be looked up like the full path, and a successful set reports
// nothing.
TEST_F(SettingsTreeTest, SetCreatesListsOnTheWay) {
  int32_t five = 5;
  ASSERT_TRUE(App().SetAppValue("Alpha.Beta.Gamma", VarID_int, &five));
  // FindData hands out a pointer into the tree itself, unlike the copying getters, so the lock is
  // held until the value has been read.
  std::lock_guard<std::recursive_mutex> lock(App().Settings().GetLock());
  EXPECT_TRUE(App().AppVarList.FindData<CVarList>("Alpha") != nullptr);
  EXPECT_TRUE(App().AppVarList.FindData<CVarList>("Alpha.Beta") != nullptr);
  const int32_t* gamma = App().AppVarList.FindData<int32_t>("Alpha.Beta.Gamma");
  ASSERT_NE(gamma, nullptr);
  EXPECT_EQ(*gamma, 5);
  EXPECT_EQ(Reported(), "");
}

// The first write fixes the type of an item. A float offered to the int item is refused, and the
// stored 5 survives the attempt.
TEST_F(SettingsTreeTest, SetRefusesAnotherType) {
  int32_t five = 5;
  ASSERT_TRUE(App().SetAppValue("Local.X", VarID_int, &five));
  float f = 1.5f;
  EXPECT_FALSE(App().SetAppValue("Local.X", VarID_float, &f));
  EXPECT_EQ(Reported(), "CVornApp::SetAppValue error:\r\n - can neither get nor create setting variable\r\n\r\n");
  EXPECT_EQ(App().Settings().GetAppValueOr<int32_t>("Local.X", 0), 5);
  // Through an item that is no list.
  EXPECT_FALSE(App().SetAppValue("Local.X.Y", VarID_int, &five));
}

// The three reports pile up in call order. An empty part in the middle, as in "A..B", passes the
// check for a zero-length name and fails later, with the general text about getting or creating
// the variable.
TEST_F(SettingsTreeTest, SetArgumentErrors) {
  int32_t v = 1;
  EXPECT_FALSE(App().SetAppValue(nullptr, VarID_int, &v));
  EXPECT_FALSE(App().SetAppValue("", VarID_int, &v));
  EXPECT_FALSE(App().SetAppValue("A..B", VarID_int, &v));
  EXPECT_EQ(Reported(),
            "CVornApp::SetAppValue error:\r\n - NULL name argument\r\n\r\n"
            "CVornApp::SetAppValue error:\r\n - zero-length name argument\r\n\r\n"
            "CVornApp::SetAppValue error:\r\n - can neither get nor create setting variable\r\n\r\n");
}

TEST_F(SettingsTreeTest, GetMissingIsSilentAndWrongTypeNamesBoth) {
  // 7 marks the variable as untouched: both failed reads below must leave it as it was, so a
  // caller can preset a default and ignore the result.
  float f = 7.0f;
  EXPECT_FALSE(App().GetAppValue("Nothing.Here", VarID_float, &f));
  EXPECT_EQ(f, 7.0f);
  EXPECT_EQ(Reported(), "");
  // The log file is checked as well as the reports, because a missing setting must not leave even
  // a warning there. GetPathSetting differs in this.
  EXPECT_EQ(Fixture().ReadLog().find("Nothing.Here"), std::string::npos);
  int32_t i = 3;
  App().SetAppValue("Local.I", VarID_int, &i);
  EXPECT_FALSE(App().GetAppValue("Local.I", VarID_float, &f));
  EXPECT_EQ(f, 7.0f);
  // The text puts the requested type first and the stored type second.
  EXPECT_EQ(Reported(), "CVornApp::GetAppValue error:\r\n - incorrect data type ('float' instead of 'int')\r\n\r\n");
}

TEST_F(SettingsTreeTest, TypedHelpersAndStrings) {
  EXPECT_TRUE(App().Settings().SetAppValueT<std::string>("Local.Language2", "de"));
  std::string s;
  EXPECT_TRUE(App().Settings().GetAppValueT("Local.Language2", s));
  EXPECT_EQ(s, "de");
  EXPECT_TRUE(App().AppVarExists("Local.Language2"));
  EXPECT_FALSE(App().AppVarExists("Local.Language3"));
  EXPECT_TRUE(App().Settings().DeleteAppVar("Local.Language2"));
  // The second deletion returns false because the item is gone, yet it counts as no error: the
  // report check below still expects nothing.
  EXPECT_FALSE(App().Settings().DeleteAppVar("Local.Language2"));
  EXPECT_EQ(Reported(), "");
}

// A named counter hands out its stored value and then steps it, so the setting holds the next
// number: after 0, 1 and 2 it is 3. A new name starts at 0 on its own.
TEST_F(SettingsTreeTest, NamedUIDs) {
  EXPECT_EQ(App().GetNamedUID("MaskGen"), 0);
  EXPECT_EQ(App().GetNamedUID("MaskGen"), 1);
  EXPECT_EQ(App().GetNamedUID("MaskGen"), 2);
  EXPECT_EQ(App().Settings().GetAppValueOr<int32_t>("UIDs.MaskGen", -1), 3);
  EXPECT_EQ(App().GetNamedUID("LakeMask"), 0);
  // A null and an empty name draw from the same counter. Its start is not assumed, so the test
  // compares the two results with each other.
  int first = App().GetNamedUID(nullptr);
  EXPECT_EQ(App().GetNamedUID(""), first + 1);
  std::lock_guard<std::recursive_mutex> lock(App().Settings().GetLock());
  // Two entries, MaskGen and LakeMask: the calls without a name have added none to the list.
  EXPECT_EQ(App().AppVarList.FindData<CVarList>("UIDs")->GetCount(), 2);
}

TEST_F(SettingsTreeTest, BatchListDeletion) {
  int32_t one = 1;
  App().SetAppValue("BatchList.Job", VarID_int, &one);
  EXPECT_TRUE(App().DeleteBatchList());
  EXPECT_FALSE(App().AppVarExists("BatchList"));
  EXPECT_FALSE(App().DeleteBatchList());
}

// GetPathSetting looks its name up below "Paths.", so "Vorn.Str" reads "Paths.Vorn.Str". Strings,
// file selectors and folder selectors all come back as plain text, with the type told separately.
TEST_F(SettingsTreeTest, PathSettings) {
  std::string path;
  VarTypeID type = 0;
  // Missing: a warning in the log only.
  EXPECT_FALSE(App().GetPathSetting("Vorn.Nothing", path, &type));
  EXPECT_EQ(Reported(), "");
  EXPECT_NE(
      Fixture().ReadLog().find("CVornApp::GetPathSetting warning:\n - Path 'Vorn.Nothing' not found in AppVarList"),
      std::string::npos);
  EXPECT_FALSE(App().GetPathSetting("", path));
  EXPECT_FALSE(App().GetPathSetting(nullptr, path));
  EXPECT_EQ(Reported(), std::string("CVornApp::GetPathSetting error:\r\n - PathName argument is null\r\n\r\n") +
                            "CVornApp::GetPathSetting error:\r\n - PathName argument is null\r\n\r\n");
  // Drop the two reports above, so that the exact comparison at the end of the test sees one
  // report alone.
  App().Log().GetEventLog().Clear();

  struct {
    const char* name;
    VarTypeID type;
    std::string expect;
  } cases[] = {{"Vorn.Str", VarID_string, "/a/b"},
               {"Vorn.File", VarID_filesel, "/f/g.html"},
               {"Vorn.Dir", VarID_dirsel, "/d/e"}};
  std::string s = "/a/b";
  App().SetAppValue("Paths.Vorn.Str", VarID_string, &s);
  CFileSelector fsel;
  // The stored backslashes must come back as forward slashes: "\f\g.html" is read as "/f/g.html".
  fsel.FileName = "\\f\\g.html";  // an older file's separators
  App().SetAppValue("Paths.Vorn.File", VarID_filesel, &fsel);
  CDirSelector dsel;
  dsel.Path = "/d/e";
  App().SetAppValue("Paths.Vorn.Dir", VarID_dirsel, &dsel);
  for (const auto& c : cases) {
    EXPECT_TRUE(App().GetPathSetting(c.name, path, &type)) << c.name;
    EXPECT_EQ(path, c.expect);
    EXPECT_EQ(type, c.type);
  }
  int32_t i = 4;
  App().SetAppValue("Paths.Vorn.Int", VarID_int, &i);
  // The call fails for an int, but it still fills in the type it found, and the report prints that
  // type's number, 7.
  EXPECT_FALSE(App().GetPathSetting("Vorn.Int", path, &type));
  EXPECT_EQ(type, VarID_int);
  EXPECT_EQ(Reported(), "CVornApp::GetPathSetting error:\r\n - Path 'Vorn.Int' is incorrect type (ID = 7)\r\n\r\n");
}

// With no resource lists yet, counts are 0, finders return -1 and the other calls return false.
// None of this is reported as an error, so callers may ask this early.
TEST_F(SettingsTreeTest, ResourceListsBeforeLoadSettings) {
  EXPECT_EQ(App().GetClimateCount(), 0);
  EXPECT_EQ(App().GetMaterialCount(), 0);
  EXPECT_EQ(App().GetVegTypeCount(), 0);
  EXPECT_EQ(App().FindClimate("Temperate"), -1);
  EXPECT_EQ(App().FindMaterial("Grass"), -1);
  EXPECT_EQ(App().FindVegType("Pine"), -1);
  CVarList* list = nullptr;
  EXPECT_FALSE(App().GetClimateList(&list));
  EXPECT_FALSE(App().GetMaterialList(&list));
  CClimate* climate = nullptr;
  EXPECT_FALSE(App().GetClimate(0, &climate));
  EXPECT_FALSE(App().CreateClimate(&climate));
  EXPECT_FALSE(App().DeleteClimate(0));
  EXPECT_FALSE(App().GetClimateByName("x", &climate));
  EXPECT_EQ(Reported(), "");
}

// The finders match the resource's own name; the climate lookup ignores
// letter case only when asked to (a project adds its climates that way).
TEST_F(SettingsTreeTest, ResourceFindersUseTheNameHook) {
  ASSERT_TRUE(App().InitResources());
  // Loading may bring climates of its own. They are deleted one by one from the front, so that the
  // indexes below start from an empty list.
  App().LoadSettings();
  while (App().GetClimateCount() > 0) App().DeleteClimate(0);
  CClimate* c = nullptr;
  ASSERT_TRUE(App().CreateClimate(&c));
  c->m_Name = "Temperate";
  // A new climate goes to the end: Temperate has index 0 and Alpine index 1. The pointer is
  // reused, so each name must be set before the next creation.
  ASSERT_TRUE(App().CreateClimate(&c));
  c->m_Name = "Alpine";
  EXPECT_EQ(App().GetClimateCount(), 2);
  EXPECT_EQ(App().FindClimate("Alpine"), 1);
  EXPECT_EQ(App().FindClimate("alpine"), -1);  // letter case counts
  EXPECT_EQ(App().Resources()->FindClimate("alpine", true), 1);
  EXPECT_EQ(App().FindClimate(""), -1);
  EXPECT_EQ(App().FindClimate(nullptr), -1);
  ASSERT_TRUE(App().GetClimateByName("Temperate", &c));
  EXPECT_EQ(c->m_Name, "Temperate");
  // Deleting index 0 moves Alpine from 1 to 0, so an index kept from before a deletion no longer
  // names the same climate. Index 5 is out of range and is refused.
  EXPECT_TRUE(App().DeleteClimate(0));
  EXPECT_FALSE(App().DeleteClimate(5));
  EXPECT_EQ(App().FindClimate("Alpine"), 0);
}

}  // namespace
}  // namespace vorn
