// Reports and registered functions through the host API.
#include "extensions/hostapi/HostApiFuncs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "BoundHostApi.h"
#include "extensions/registry/Registry.h"
#include "support/core/HeadlessHost.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn {
namespace {

int g_calls = 0;

// Its result: 10 × the number of calls so far + the number of arguments.
bool CountCalls(CVar* rval, CVar* args) {
  const CVarList* list = args ? args->As<CVarList>() : nullptr;
  return rval->Set(int32_t(++g_calls * 10 + (list ? list->GetCount() : 0)));
}
bool Fails(CVar*, CVar*) { return false; }
bool Throws(CVar*, CVar*) { throw std::runtime_error("plug-in fault"); }

class HostApiFuncsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = 0;
    ASSERT_TRUE(RegisterQevFuncTable({
        {"test.hostapi.Count", &CountCalls, VarID_int, {{VarID_hvar, "hMap"}, {VarID_float, "Scale"}}},
        {"test.hostapi.Fails", &Fails, VarID_bool, {}},
        {"test.hostapi.Throws", &Throws, VarID_bool, {}},
    }));
    count = api.qevfunc_GetFunc("test.hostapi.Count");
    ASSERT_NE(count, nullptr);
    reports.Clear();
  }
  int32_t IntOf(QevHVar var) {
    int32_t v = -1;
    EXPECT_TRUE(api.var_GetValueEx(var, QEV_TYPE_INT, &v));
    return v;
  }

  CHeadlessHost app;
  CInProcessPlugin plugin{"Fixture"};
  CBoundHostApi api{plugin.ID()};
  CReportCapture reports;
  QevHVar count = nullptr;
};

TEST_F(HostApiFuncsTest, ReportAndLog) {
  EXPECT_TRUE(api.app_ReportError("Fixture error:\r\n - out of bounds"));
  EXPECT_TRUE(api.app_WriteToLog("Fixture: started"));
  EXPECT_TRUE(api.app_ReportError(nullptr));
  EXPECT_EQ(reports.Errors(), Msgs({"Fixture error:\r\n - out of bounds", ""}));
  EXPECT_EQ(reports.Logs(), Msgs({"Fixture: started"}));
}

TEST_F(HostApiFuncsTest, LookupAndPrototype) {
  EXPECT_EQ(api.var_GetTypeID(count), QEV_TYPE_FUNC);
  EXPECT_EQ(api.qevfunc_GetReturnTypeID(count), QEV_TYPE_INT);
  EXPECT_EQ(api.qevfunc_GetReturnTypeID(api.qevfunc_GetFunc("test.hostapi.Fails")), QEV_TYPE_BOOL);
  EXPECT_EQ(api.qevfunc_GetFunc("test.hostapi.Nothing"), nullptr);
  EXPECT_TRUE(reports.Errors().empty());
  EXPECT_EQ(api.qevfunc_GetFunc("test.hostapi"), nullptr);
  EXPECT_EQ(reports.Errors(), Msgs({"CExtManager::GetQevFuncVar error:\r\n - function var is incorrect type"}));

  QevHVar list = api.var_CreateTemp(QEV_TYPE_VARLIST);
  api.list_CreateItem(list, QEV_TYPE_STRING, "old");
  EXPECT_TRUE(api.qevfunc_GetArgListPrototype(count, list));
  ASSERT_EQ(api.list_nItems(list), 2);
  EXPECT_STREQ(api.var_GetName(api.list_GetItemI(list, 0)), "hMap");
  EXPECT_EQ(api.var_GetTypeID(api.list_GetItemI(list, 0)), QEV_TYPE_HVAR);
  EXPECT_STREQ(api.var_GetName(api.list_GetItemI(list, 1)), "Scale");
  EXPECT_EQ(api.var_GetTypeID(api.list_GetItemI(list, 1)), QEV_TYPE_FLOAT);
  EXPECT_TRUE(api.qevfunc_GetArgListPrototype(api.qevfunc_GetFunc("test.hostapi.Fails"), list));
  EXPECT_EQ(api.list_nItems(list), 0);
  EXPECT_FALSE(api.qevfunc_GetArgListPrototype(count, count));
  EXPECT_FALSE(api.qevfunc_GetArgListPrototype(list, list));
  EXPECT_EQ(api.qevfunc_GetReturnTypeID(list), 0);
}

TEST_F(HostApiFuncsTest, ExecuteUsesTheFunctionsOwnResult) {
  QevHVar args = api.var_CreateTemp(QEV_TYPE_VARLIST);
  api.list_CreateItem(args, QEV_TYPE_INT, "a");
  QevHVar rval = api.qevfunc_Execute(count, args);
  ASSERT_NE(rval, nullptr);
  EXPECT_EQ(IntOf(rval), 11);
  EXPECT_EQ(api.qevfunc_Execute(count, nullptr), rval);  // the same variable, overwritten
  EXPECT_EQ(IntOf(rval), 20);
  EXPECT_EQ(api.qevfunc_Execute(count, count), nullptr);  // arguments that are no list
  EXPECT_EQ(api.qevfunc_Execute(args, nullptr), nullptr);
  EXPECT_EQ(api.qevfunc_Execute(api.qevfunc_GetFunc("test.hostapi.Fails"), nullptr), nullptr);
  EXPECT_EQ(g_calls, 2);
}

TEST_F(HostApiFuncsTest, Execute2ResultVariableCases) {
  QevHVar own = api.qevfunc_Execute(count, nullptr);  // call 1
  ASSERT_NE(own, nullptr);

  // A slot holding null gets the own variable; the next call overwrites
  // what that handle shows.
  QevHVar slot = nullptr;
  EXPECT_TRUE(api.qevfunc_Execute2(count, nullptr, &slot));
  EXPECT_EQ(slot, own);
  EXPECT_EQ(IntOf(slot), 20);
  QevHVar slot2 = nullptr;
  EXPECT_TRUE(api.qevfunc_Execute2(count, nullptr, &slot2));
  EXPECT_EQ(slot2, own);
  EXPECT_EQ(IntOf(slot), 30);

  // A slot holding a variable of the caller's: written there, retyped to
  // the return type; the own variable keeps its value.
  QevHVar mine = api.var_CreateTemp(QEV_TYPE_BOOL);
  QevHVar slot3 = mine;
  EXPECT_TRUE(api.qevfunc_Execute2(count, nullptr, &slot3));
  EXPECT_EQ(slot3, mine);
  EXPECT_EQ(api.var_GetTypeID(mine), QEV_TYPE_INT);
  EXPECT_STREQ(api.var_GetName(mine), "rval");
  EXPECT_EQ(IntOf(mine), 40);
  EXPECT_EQ(IntOf(own), 30);
  EXPECT_TRUE(api.var_Delete(mine));  // still in its list after the retype

  // No slot: the own variable, nothing stored.
  EXPECT_TRUE(api.qevfunc_Execute2(count, nullptr, nullptr));
  EXPECT_EQ(IntOf(own), 50);

  // A failed call leaves the slot as it was.
  QevHVar failSlot = nullptr;
  EXPECT_FALSE(api.qevfunc_Execute2(api.qevfunc_GetFunc("test.hostapi.Fails"), nullptr, &failSlot));
  EXPECT_EQ(failSlot, nullptr);
  EXPECT_FALSE(api.qevfunc_Execute2(own, nullptr, &failSlot));  // not a function
  EXPECT_FALSE(api.qevfunc_Execute2(count, own, &failSlot));    // arguments that are no list
  EXPECT_EQ(failSlot, nullptr);
  EXPECT_EQ(g_calls, 5);
}

TEST_F(HostApiFuncsTest, AnExceptionEndsAtTheEntry) {
  QevHVar throws = api.qevfunc_GetFunc("test.hostapi.Throws");
  // "Continue": the call fails, nothing else.
  EXPECT_EQ(api.qevfunc_Execute(throws, nullptr), nullptr);
  EXPECT_TRUE(reports.Errors().empty());
  // "Exit": the exception comes back up to the entry, which must not let it
  // into the plug-in.
  reports.SetAnswer(IDNO);
  QevHVar slot = nullptr;
  EXPECT_EQ(api.qevfunc_Execute(throws, nullptr), nullptr);
  EXPECT_FALSE(api.qevfunc_Execute2(throws, nullptr, &slot));
  EXPECT_EQ(reports.Errors(), Msgs({"ExtFunc_qevfunc_Execute error:\r\n - the call ended with an exception",
                                    "ExtFunc_qevfunc_Execute2 error:\r\n - the call ended with an exception"}));
  EXPECT_EQ(reports.Queries().size(), 3u);
}

}  // namespace
}  // namespace vorn
