// The registry's name index against the walk it replaces: after each kind of
// change made under the function list from outside the registry, every
// lookup answers what a walk of the tree answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

bool Nothing(CVar*, CVar*) { return true; }

const std::vector<std::string> kNames = {"calc.HF.Add", "calc.HF.Sub", "calc.Other", "view.Refresh", "calc.HF.New"};

CVarList& FuncList() { return *GetSettingsTree()->GetList(kQevFuncListPath, true); }

// What the old lookup found: a walk of the path in the tree.
CVar* Walked(const std::string& name) {
  CSettingsTree::CLock lock(*GetSettingsTree());
  return FuncList().Find(name);
}

void DeleteItem(const char* path) {
  CVar* var = Walked(path);
  ASSERT_NE(var, nullptr);
  CVar* parent = var->GetParentVar();
  CVarList* list = parent->As<CVarList>();
  ASSERT_TRUE(list->RemoveItemI(list->FindVar(var)));  // as var.Delete does
  delete var;
}

struct SChangeCase {
  const char* what;
  std::function<void()> change;
};

class RegistryIndexTest : public ::testing::TestWithParam<SChangeCase> {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i)
      ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Nothing, kNames[size_t(i)].c_str(), VarID_bool, nullptr), nullptr);
  }
  void ExpectLookupsAsWalks() {
    for (const std::string& name : kNames) {
      CVar* walked = Walked(name);
      SCOPED_TRACE(name);
      EXPECT_EQ(CQevRegistry::QevFuncExists(name.c_str()), walked != nullptr);
      CVar* found = CQevRegistry::GetQevFuncVar(name.c_str());
      EXPECT_EQ(found, walked && walked->IsType(VarID_QevFunc) ? walked : nullptr);
      CQevFunc* func = nullptr;
      CQevRegistry::GetQevFunc(name.c_str(), &func);
      EXPECT_EQ(func, found ? found->As<CQevFunc>() : nullptr);
    }
  }
  CHeadlessHost fx;
};

TEST_P(RegistryIndexTest, LookupsFollowEveryChangeUnderTheList) {
  ExpectLookupsAsWalks();  // every name indexed before the change
  CReportRecorder rec;
  GetParam().change();
  ExpectLookupsAsWalks();
  ExpectLookupsAsWalks();  // and again from the index
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RegistryIndexTest,
    ::testing::Values(SChangeCase{"VarDelete", [] { DeleteItem("calc.HF.Add"); }},
                      SChangeCase{"VarRename", [] { Walked("calc.HF.Sub")->Rename("New"); }},
                      SChangeCase{"ListRenamed", [] { Walked("calc.HF")->Rename("HG"); }},
                      SChangeCase{"DeleteAppVarOfAFamily",
                                  [] { GetSettingsTree()->DeleteAppVar("Extensions.Functions.Fennmark.calc.HF"); }},
                      SChangeCase{"DeleteAppVarOfTheWholeList", [] { GetSettingsTree()->DeleteAppVar("Extensions"); }},
                      SChangeCase{"ReTyped", [] { Walked("calc.Other")->ReInit(VarID_int); }},
                      SChangeCase{"AddedByHand", [] { FuncList().CreateEx(VarID_QevFunc, "calc.HF.New"); }},
                      SChangeCase{"ListEmptied", [] { Walked("calc.HF")->As<CVarList>()->DeleteAll(); }},
                      SChangeCase{"ListReplacedByACopy",
                                  [] {
                                    CVarList copy;
                                    copy.Create(VarID_int, "Add");
                                    Walked("calc.HF")->As<CVarList>()->CopyList(&copy);
                                  }},
                      SChangeCase{"Registration",
                                  [] {
                                    RegisterQevFuncTable({{"calc.HF.New", &Nothing, VarID_bool, {}}});
                                  }}),
    [](const auto& info) { return std::string(info.param.what); });

// Many names, registered and not, of every length: each lookup answers as
// the walk does, first walked, then from the index.
TEST(RegistryIndex, ManyNamesOfEveryLength) {
  CHeadlessHost fx;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    std::string name = "f" + std::to_string(i % 7) + "." + std::string(size_t(i % 40), 'x') + std::to_string(i);
    names.push_back(name);
    if (i % 2 == 0) ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Nothing, name.c_str(), VarID_bool, nullptr), nullptr);
  }
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      CVar* walked = Walked(names[i]);
      EXPECT_EQ(walked != nullptr, i % 2 == 0);
      EXPECT_EQ(CQevRegistry::GetQevFuncVar(names[i].c_str()), walked);
      // A name that only starts like a registered one is another name.
      EXPECT_EQ(CQevRegistry::GetQevFuncVar((names[i] + "y").c_str()), nullptr);
    }
}

TEST(RegistryIndex, AnotherTreeHoldsNoneOfTheFormerFunctions) {
  {
    CHeadlessHost first;
    ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Nothing, "calc.Gone", VarID_bool, nullptr), nullptr);
    ASSERT_TRUE(CQevRegistry::QevFuncExists("calc.Gone"));
  }
  CHeadlessHost second;
  EXPECT_FALSE(CQevRegistry::QevFuncExists("calc.Gone"));
  EXPECT_EQ(CQevRegistry::GetQevFuncVar("calc.Gone"), nullptr);
}

// A thread-local made before the thread's first lookup goes after the
// index; a lookup from its destructor (as the project's undo bridge makes
// when a static application is freed at exit) still answers.
struct SLateLookup {
  bool* found = nullptr;
  ~SLateLookup() {
    if (found) *found = CQevRegistry::QevFuncExists("calc.Late");
  }
};
thread_local SLateLookup t_late;

TEST(RegistryIndex, ALookupAfterTheThreadsIndexIsGoneStillWalks) {
  CHeadlessHost fx;
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Nothing, "calc.Late", VarID_bool, nullptr), nullptr);
  bool found = false;
  std::thread([&] {
    t_late.found = &found;                                  // made first, destroyed last
    EXPECT_TRUE(CQevRegistry::QevFuncExists("calc.Late"));  // makes the index
  }).join();
  EXPECT_TRUE(found);
}

TEST(RegistryIndex, MessagesOfTheLookupStay) {
  CHeadlessHost fx;
  CReportRecorder rec;
  ASSERT_TRUE(FuncList().CreateEx(VarID_int, "calc.NotAFunction"));
  for (int pass = 0; pass < 2; ++pass) {  // walked, then indexed
    EXPECT_EQ(CQevRegistry::GetQevFuncVar("calc.NotAFunction"), nullptr);
    EXPECT_EQ(CQevRegistry::GetQevFuncVar(""), nullptr);
    EXPECT_FALSE(CQevRegistry::CallByName("calc.Unknown", nullptr));
  }
  const std::vector<std::string> once = {
      "CExtManager::GetQevFuncVar error:\r\n - function var is incorrect type",
      "CExtManager::GetQevFuncVar error:\r\n - invalid function name",
      "CExtManager::CallQevFunc error:\r\n - function 'calc.Unknown' is not registered"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(rec.Errors(), twice);
}

}  // namespace
}  // namespace vorn
