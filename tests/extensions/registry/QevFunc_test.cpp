/*
 * Covers registering functions under dotted names, looking them up and calling them on a single
 * thread, along with the message for each way this can fail. A registered function becomes a
 * variable below Extensions.Functions.Fennmark, with the leading parts of its name as nested
 * lists, and lookups and calls find it by the same dotted name. Small callbacks produce a result,
 * a false return or an exception, and each takes its own path through the call. The recorder
 * gathers errors, logs and questions, so tests that compare the exact errors often clear it after
 * their setup.
 */
#include "extensions/registry/QevFunc.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "extensions/registry/Registry.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// Takes the operands by position, not by the names "a" and "b". The checks run left to right, so
// At is reached only with a list of at least two entries, and each failure returns false before
// rval is written.
bool AddInts(CVar* rval, CVar* args) {
  CVarList* list = args ? args->As<CVarList>() : nullptr;
  int32_t a = 0, b = 0;
  if (!list || list->GetCount() < 2 || !list->At(0)->Get(a) || !list->At(1)->Get(b)) return false;
  return rval->Set<int32_t>(a + b);
}
bool ReturnsFalse(CVar*, CVar*) { return false; }
bool Throws(CVar*, CVar*) { throw std::runtime_error("boom"); }
bool Nothing(CVar*, CVar*) { return true; }

class RegistryTest : public ::testing::Test {
 protected:
  CVar* RegisterAdd(const char* name = "calc.test.Add") {
    // proto is gone when this method returns, yet tests read the prototype later, so the
    // registered function has to hold one of its own.
    auto proto = MakeQevProto({{VarID_int, "a"}, {VarID_int, "b"}});
    return CQevRegistry::LoadQevFuncLocal(&AddInts, name, VarID_int, proto.get());
  }
  // The caller owns the list. Passing IntArgs(...).get() straight into a call works because the
  // temporary lives until the whole expression ends, and these calls finish before that; a
  // threaded call would need a longer-lived list.
  static std::unique_ptr<CVar> IntArgs(int32_t a, int32_t b) {
    auto args = std::make_unique<CVar>();
    args->Create(VarID_varlist, "ArgList");
    args->As<CVarList>()->AddValueT<int32_t>("a", a);
    args->As<CVarList>()->AddValueT<int32_t>("b", b);
    return args;
  }
  // Provides the settings tree that holds the function list. Without a host, lookups report that
  // the list cannot be retrieved, as the last test shows.
  CHeadlessHost fx;
  CReportRecorder rec;
};

TEST_F(RegistryTest, RegisterLookUpAndCall) {
  CVar* var = RegisterAdd();
  ASSERT_NE(var, nullptr);
  EXPECT_TRUE(var->IsType(VarID_QevFunc));
  EXPECT_EQ(var->GetFullName(), "Extensions.Functions.Fennmark.calc.test.Add");
  CQevFunc* func = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("calc.test.Add", &func));
  // Only the last part of the dotted name is the function's name; "calc.test" has become the lists
  // around it.
  EXPECT_EQ(func->GetFuncName(), "Add");
  EXPECT_EQ(func->GetPluginName(), "Vorn-CORE");
  EXPECT_EQ(func->GetReturnTypeID(), VarID_int);
  ASSERT_EQ(func->GetArgListPrototype().GetCount(), 2);
  EXPECT_EQ(func->GetArgListPrototype().At(1)->GetName(), "b");
  EXPECT_EQ(func->GetArgListPrototype().At(1)->GetType(), VarID_int);

  auto args = IntArgs(2, 40);
  CVar result;
  result.Create(VarID_int, "sum");
  EXPECT_TRUE(CQevRegistry::CallByName("calc.test.Add", args.get(), &result));
  int32_t sum = 0;
  EXPECT_TRUE(result.Get(sum));
  EXPECT_EQ(sum, 42);
  // Without a result variable the function's own one holds the result.
  EXPECT_TRUE(func->CallFunction(IntArgs(1, 1).get()));
  EXPECT_TRUE(func->GetOwnRval()->Get(sum));
  EXPECT_EQ(sum, 2);
  EXPECT_TRUE(rec.Errors().empty());
}

// Either way the function ends up with a list of zero entries, so code that reads the prototype
// needs no special case for a missing one.
TEST_F(RegistryTest, NoPrototypeAndEmptyPrototypeAreTheSame) {
  auto empty = MakeQevProto({});
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Nothing, "a.NoProto", VarID_bool, nullptr), nullptr);
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Nothing, "a.EmptyProto", VarID_bool, empty.get()), nullptr);
  CQevFunc* f1 = nullptr;
  CQevFunc* f2 = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFunc("a.NoProto", &f1));
  ASSERT_TRUE(CQevRegistry::GetQevFunc("a.EmptyProto", &f2));
  EXPECT_EQ(f1->GetArgListPrototype().GetCount(), 0);
  EXPECT_EQ(f2->GetArgListPrototype().GetCount(), 0);
}

TEST_F(RegistryTest, NameTakenAlsoAsIntermediateList) {
  ASSERT_NE(RegisterAdd("calc.HF.Perlin"), nullptr);
  rec.Clear();
  EXPECT_EQ(RegisterAdd("calc.HF.Perlin"), nullptr);
  // Registering calc.HF.Perlin created calc.HF as a list, so that name is taken although no
  // function bears it.
  EXPECT_EQ(RegisterAdd("calc.HF"), nullptr);
  EXPECT_EQ(rec.Errors(), Msgs({"CExtManager::LoadQevFuncLocal error:\r\n - function already defined",
                                "CExtManager::LoadQevFuncLocal error:\r\n - function already defined"}));
  CVarList* list = nullptr;
  ASSERT_TRUE(CQevRegistry::GetQevFuncList(&list));
  // Still only Perlin: neither refused registration left anything behind.
  EXPECT_EQ(list->FindData<CVarList>("calc.HF")->GetCount(), 1);
}

TEST_F(RegistryTest, LookupsOfListsAndUnknownNames) {
  ASSERT_NE(RegisterAdd("calc.HF.Perlin"), nullptr);
  rec.Clear();
  // Existence is true for any entry under the name, lists included, so it does not promise that
  // the name can be called.
  EXPECT_TRUE(CQevRegistry::QevFuncExists("calc.HF"));
  EXPECT_FALSE(CQevRegistry::QevFuncExists("calc.HF.Fractal"));
  // An unknown name gives null without an error, whereas a list or an empty name below gives null
  // and an error. Callers can probe for a function without filling the log.
  EXPECT_EQ(CQevRegistry::GetQevFuncVar("calc.HF.Fractal"), nullptr);
  EXPECT_TRUE(rec.Errors().empty());
  EXPECT_EQ(CQevRegistry::GetQevFuncVar("calc.HF"), nullptr);
  EXPECT_EQ(rec.Errors(), Msgs({"CExtManager::GetQevFuncVar error:\r\n - function var is incorrect type"}));
  rec.Clear();
  EXPECT_EQ(CQevRegistry::GetQevFuncVar(""), nullptr);
  EXPECT_EQ(rec.Errors(), Msgs({"CExtManager::GetQevFuncVar error:\r\n - invalid function name"}));
}

TEST_F(RegistryTest, CallingAnUnknownNameFailsWithTheRegistrysMessage) {
  // Unlike the silent lookup, a call by an unknown name reports it, with the full dotted name in
  // the message.
  EXPECT_FALSE(CQevRegistry::CallByName("calc.nothing.Here", nullptr));
  EXPECT_EQ(rec.Errors(),
            Msgs({"CExtManager::CallQevFunc error:\r\n - function 'calc.nothing.Here' is not registered"}));
}

// The caller's string variable is made anew as the function's return type, and its name changes
// from "answer" to "rval" as well. Code that passes in a variable of another type cannot count on
// keeping either.
TEST_F(RegistryTest, ResultVariableOfAnotherTypeIsRemade) {
  RegisterAdd();
  CVar result;
  result.Create(VarID_string, "answer");
  EXPECT_TRUE(CQevRegistry::CallByName("calc.test.Add", IntArgs(3, 4).get(), &result));
  EXPECT_TRUE(result.IsType(VarID_int));
  EXPECT_EQ(result.GetName(), "rval");
  int32_t v = 0;
  EXPECT_TRUE(result.Get(v));
  EXPECT_EQ(v, 7);
}

// A false return reaches the caller as false and the log as one line, but never the error list.
// The message holds only the short name 'Fails', not the dotted one.
TEST_F(RegistryTest, FalseResultIsOnlyLogged) {
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&ReturnsFalse, "calc.test.Fails", VarID_bool, nullptr), nullptr);
  rec.Clear();
  EXPECT_FALSE(CQevRegistry::CallByName("calc.test.Fails", nullptr));
  EXPECT_TRUE(rec.Errors().empty());
  EXPECT_EQ(
      rec.CountLogs(
          "CQevFunc::CallFunction error:\r\n - The function 'Fails' in the plugin 'Vorn-CORE' returned an error."),
      1);
}

TEST_F(RegistryTest, ExceptionAsksAndContinuesOnYes) {
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Throws, "calc.HF.Perlin", VarID_bool, nullptr), nullptr);
  // No answer has been queued, and the test expects the path of a Yes: the exception is swallowed,
  // logged once as ignored, and the call returns false.
  EXPECT_FALSE(CQevRegistry::CallByName("calc.HF.Perlin", nullptr));
  ASSERT_EQ(rec.Queries().size(), 1u);
  EXPECT_NE(rec.Queries()[0].find("The function 'Perlin' in the plugin 'Vorn-CORE' has failed with an exception."),
            std::string::npos);
  EXPECT_EQ(rec.QueryStyles()[0], 0x14u);
  EXPECT_EQ(rec.CountLogs("Exception ignored by user"), 1);
}

TEST_F(RegistryTest, ExceptionIsRaisedAgainOnNo) {
  ASSERT_NE(CQevRegistry::LoadQevFuncLocal(&Throws, "calc.test.Throws", VarID_bool, nullptr), nullptr);
  rec.QueueAnswer(IDNO);
  // No passes the original exception on to the caller with its type kept. In a threaded call it is
  // the thread's boundary that receives it.
  EXPECT_THROW(CQevRegistry::CallByName("calc.test.Throws", nullptr), std::runtime_error);
}

TEST_F(RegistryTest, UnloadedFunctionReportsAndFails) {
  CQevFunc func;
  // Create fails for the null function but keeps the name, which is why the message below can
  // still say 'Missing'. Calling such an object reports an error instead of jumping to null.
  EXPECT_FALSE(func.Create(nullptr, "Missing", VarID_bool, nullptr));
  func.SetPluginName("Quenta");
  rec.Clear();
  EXPECT_FALSE(func.CallFunction(nullptr, nullptr));
  EXPECT_EQ(rec.Errors(), Msgs({"CQevFunc::CallFunction error:\r\n - The function 'Missing' in the plugin 'Quenta' "
                                "has not been loaded correctly."}));
}

TEST_F(RegistryTest, NonListPrototypeIsRefused) {
  CVar proto;
  proto.Create(VarID_int, "Args");
  EXPECT_EQ(CQevRegistry::LoadQevFuncLocal(&Nothing, "a.b", VarID_bool, &proto), nullptr);
  EXPECT_EQ(rec.Errors(), Msgs({"CExtManager::LoadQevFuncLocal error:\r\n - cannot get arg list"}));
  // The prototype is refused before anything is entered, so the name stays free.
  EXPECT_FALSE(CQevRegistry::QevFuncExists("a.b"));
}

TEST_F(RegistryTest, TypeFiveTenIsMadeByTheFactory) {
  RegisterQevFuncTypes();
  CVar v;
  ASSERT_TRUE(v.Create(VarID_QevFunc, "f"));
  ASSERT_NE(v.As<CQevFunc>(), nullptr);
  // An object made from the type id alone has no function behind it yet, so it counts as not
  // loaded.
  EXPECT_FALSE(v.As<CQevFunc>()->IsLoaded());
  CVar copy;
  EXPECT_FALSE(v.CopyTo(&copy));  // a function object cannot be copied
}

TEST_F(RegistryTest, TableRegistration) {
  EXPECT_TRUE(RegisterQevFuncTable({
      {"t.One", &Nothing, VarID_bool, {}},
      {"t.Two", &AddInts, VarID_int, {{VarID_int, "a"}, {VarID_int, "b"}}},
  }));
  EXPECT_TRUE(CQevRegistry::QevFuncExists("t.One"));
  EXPECT_TRUE(CQevRegistry::QevFuncExists("t.Two"));
  // A table with a name already taken makes the whole registration return false, here because
  // t.One was entered above.
  EXPECT_FALSE(RegisterQevFuncTable({{"t.One", &Nothing, VarID_bool, {}}}));
}

// Stands outside the fixture on purpose, since RegistryTest would create a host and with it the
// function list.
TEST(RegistryWithoutApp, ReportsThatTheListCannotBeHad) {
  CReportRecorder rec;
  EXPECT_EQ(CQevRegistry::GetQevFuncVar("calc.HF.Perlin"), nullptr);
  EXPECT_EQ(rec.Errors(), Msgs({"CExtManager::GetQevFuncVar error:\r\n - cannot retrieve function list"}));
}

}  // namespace
}  // namespace vorn
