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

// A call by name follows the change as a walk would: it calls the function
// now at the name (never one deleted, renamed away or re-typed) and fails
// with a message where nothing callable is there.
TEST_P(RegistryIndexTest, CallsByNameFollowEveryChangeUnderTheList) {
  CVar rval;
  rval.Create(VarID_bool, "r");
  for (const std::string& name : kNames) CQevRegistry::CallByName(name.c_str(), nullptr, &rval);  // indexed
  CReportRecorder rec;
  GetParam().change();
  for (int pass = 0; pass < 2; ++pass)  // walked, then from the index
    for (const std::string& name : kNames) {
      SCOPED_TRACE(name);
      CVar* walked = Walked(name);
      CQevFunc* func = walked ? walked->As<CQevFunc>() : nullptr;
      const bool callable = func && func->IsLoaded();
      const size_t reported = rec.Errors().size();
      EXPECT_EQ(CQevRegistry::CallByName(name.c_str(), nullptr, &rval), callable);
      EXPECT_EQ(rec.Errors().size() > reported, !callable);
    }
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
    if (i % 2 == 0) {
      ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Nothing, name.c_str(), VarID_bool, nullptr), nullptr);
    }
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

// The messages of one pass, count times over.
std::vector<std::string> Repeated(const std::vector<std::string>& pass, int count) {
  std::vector<std::string> all;
  for (int i = 0; i < count; ++i) all.insert(all.end(), pass.begin(), pass.end());
  return all;
}

// Another tree installed while the first lives on (and the first again):
// a call by name answers from the tree installed, and with no tree it
// reports that the list cannot be had.
int g_treeCalls = 0;
bool CountTreeCall(CVar*, CVar*) {
  ++g_treeCalls;
  return true;
}

TEST(RegistryIndex, CallsByNameFollowTheTreeInstalled) {
  CHeadlessHost fx;
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&CountTreeCall, "calc.First", VarID_bool, nullptr), nullptr);
  CSettingsTree other(fx.Settings().GetProgramDir(), fx.Settings().GetUserDir());
  CVar rval;
  rval.Create(VarID_bool, "r");
  g_treeCalls = 0;
  CReportRecorder rec;
  for (int pass = 0; pass < 2; ++pass) {
    SetSettingsTree(&fx.Settings());
    EXPECT_TRUE(CQevRegistry::CallByName("calc.First", nullptr, &rval));
    EXPECT_TRUE(CQevRegistry::CallByName("calc.First", nullptr, &rval));
    SetSettingsTree(&other);
    EXPECT_FALSE(CQevRegistry::CallByName("calc.First", nullptr, &rval));
    SetSettingsTree(nullptr);
    EXPECT_FALSE(CQevRegistry::CallByName("calc.First", nullptr, &rval));
  }
  SetSettingsTree(&fx.Settings());
  EXPECT_EQ(g_treeCalls, 4);
  const std::vector<std::string> pass = {
      "CExtManager::CallQevFunc error:\r\n - function 'calc.First' is not registered",
      "CExtManager::GetQevFuncVar error:\r\n - cannot retrieve function list",
      "CExtManager::CallQevFunc error:\r\n - function 'calc.First' is not registered"};
  EXPECT_EQ(rec.Errors(), Repeated(pass, 2));
}

// Names that share a hash slot's neighbourhood, a length or a prefix with a
// registered one are other names to a call: only the exact name calls.
TEST(RegistryIndex, CallsByNameTakeOnlyTheExactName) {
  CHeadlessHost fx;
  CVar rval;
  rval.Create(VarID_bool, "r");
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    names.push_back("f" + std::to_string(i % 5) + "." + std::string(size_t(i % 37), 'x') + std::to_string(i));
    ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&CountTreeCall, names.back().c_str(), VarID_bool, nullptr), nullptr);
  }
  CReportRecorder rec;
  g_treeCalls = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(CQevRegistry::CallByName(name.c_str(), nullptr, &rval));
      std::string longer = name + "x", shorter = name.substr(0, name.size() - 1), other = name;
      other[other.size() / 2] ^= 1;
      for (const std::string* near : {&longer, &shorter, &other})
        EXPECT_FALSE(CQevRegistry::CallByName(near->c_str(), nullptr, &rval)) << *near;
    }
  EXPECT_EQ(g_treeCalls, 400);
  EXPECT_FALSE(CQevRegistry::CallByName(nullptr, nullptr, &rval));
  EXPECT_FALSE(CQevRegistry::CallByName("", nullptr, &rval));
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
