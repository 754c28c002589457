// The client library bound to the real handlers in this process: what a
// plug-in's code does through g_ExtAPI and the Cq classes reaches the core.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "extensions/hostapi/HostApi.h"
#include "plugins/api/CqVar.h"
#include "plugins/api/ExtAPI.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn {
namespace {

class ClientBindingTest : public ::testing::Test {
 protected:
  // Must run before a test makes any Cq object, since those call through g_ExtAPI. That object is
  // global, so each test binds it again to its own plug-in's handle.
  void SetUp() override {
    ASSERT_TRUE(g_ExtAPI.InitAPI(&CInProcessPlugin::Lookup, plugin.ID()));
    reports.Clear();  // the names without a handler yet, reported by the library
  }

  CHeadlessHost app;
  CInProcessPlugin plugin{"Quenta"};
  CReportCapture reports;
};

TEST_F(ClientBindingTest, BindsEveryNameThatHasAHandler) {
  int expected = 0;
// Adds 1 for each table entry that is marked for the client and has a handler, so the expected
// number follows the table and needs no edit when a handler is added.
#define VORN_COUNT_BOUND(id, name, client, ...) expected += (client) != 0 && HostApiFind(name) != nullptr;
  QEV_HOST_API(VORN_COUNT_BOUND)
#undef VORN_COUNT_BOUND
  EXPECT_EQ(g_ExtAPI.CountBound(), expected);
  // The count alone would not show which names were bound, so a few are checked by name.
  EXPECT_TRUE(g_ExtAPI.IsBound("var.CreateTemp"));
  EXPECT_TRUE(g_ExtAPI.IsBound("qevfunc.Execute2"));
  EXPECT_TRUE(g_ExtAPI.IsBound("map.GetPixel"));
  EXPECT_TRUE(g_ExtAPI.IsBound("qevfunc.LoadFunc"));
  EXPECT_EQ(g_ExtAPI.GetIDHandle(), plugin.ID());
}

TEST_F(ClientBindingTest, CqStrKeepsItsTextInAHostTemporary) {
  {
    // The inner scope ends the wrapper's life before the second count of temporaries, which must
    // then be back at 0.
    CqStr s;
    ASSERT_NE(s.GetHandle(), nullptr);
    EXPECT_EQ(plugin.TempCount(), 1);
    EXPECT_TRUE(s.SetText("calc."));
    EXPECT_STREQ(s.Append("HF.Inflate"), "calc.HF.Inflate");
    // Reads the host's variable directly, which shows that the text lives there and not just in
    // the wrapper.
    EXPECT_EQ(static_cast<CVar*>(s.GetHandle())->ToText(), "calc.HF.Inflate");
    // Positions count from 0: "calc." fills 0 to 4, so "HF" starts at 5.
    EXPECT_EQ(s.Find("HF"), 5);
    EXPECT_EQ(s.Compare("calc.HF.Inflate"), 0);
    EXPECT_EQ(s.CompareNoCase("CALC.hf.INFLATE"), 0);
  }
  EXPECT_EQ(plugin.TempCount(), 0);  // deleted through var.Delete with the wrapper
  EXPECT_TRUE(reports.Errors().empty());
}

TEST_F(ClientBindingTest, CqListWalksNestedItems) {
  CqList list;
  const int32_t radius = 12;
  const float scale = 0.5f;
  // The dot makes a nested list: "brush" becomes an item of the outer list and "radius" an item
  // inside it. That is why two values give two outer items, the first named "brush".
  EXPECT_TRUE(list.SetValueA("brush.radius", QEV_TYPE_INT, &radius));
  EXPECT_TRUE(list.SetValueA("scale", QEV_TYPE_FLOAT, &scale));
  EXPECT_EQ(list.nItems(), 2);
  EXPECT_STREQ(list.GetItemName(0), "brush");
  int32_t readRadius = 0;
  EXPECT_TRUE(list.GetValueA("brush.radius", QEV_TYPE_INT, &readRadius));
  EXPECT_EQ(readRadius, 12);
  EXPECT_FALSE(list.GetValueA("scale", QEV_TYPE_INT, &readRadius));  // exactly the type
  // An existing item of another type is neither converted nor replaced: the call returns null, and
  // asking with the right type still finds it.
  EXPECT_EQ(list.GetOrCreateItem(QEV_TYPE_INT, "scale"), nullptr);
  EXPECT_NE(list.GetOrCreateItem(QEV_TYPE_FLOAT, "scale"), nullptr);

  const CVarList* host = static_cast<CVar*>(list.GetHandle())->As<CVarList>();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->ValueOr<int32_t>("brush.radius", 0), 12);
  // Removes "brush" together with the radius inside it. The host's list drops to 1 as well,
  // because the handle refers to that same list and not to a copy.
  EXPECT_TRUE(list.DelItemI(0));
  EXPECT_EQ(host->GetCount(), 1);
  EXPECT_TRUE(reports.Errors().empty());
}

TEST_F(ClientBindingTest, CqVarSharesANamedVariable) {
  CqVar shared;
  ASSERT_TRUE(shared.Create(QEV_TYPE_DOUBLE, "Quenta.state.seed"));
  const double seed = 214013.0;
  EXPECT_TRUE(shared.SetValueEx(QEV_TYPE_DOUBLE, &seed));
  CqVar other;
  EXPECT_FALSE(other.Create(QEV_TYPE_DOUBLE, "Quenta.state.seed"));  // the name is taken
  CVar* inTree = static_cast<CVar*>(ExtFunc_var_GetVar(plugin.ID(), "Quenta.state.seed"));
  // A handle is the address of the host's variable, so comparing the pointers proves that both
  // sides use one variable.
  ASSERT_EQ(inTree, shared.GetHandle());
  double read = 0;
  EXPECT_TRUE(inTree->Get(read));
  EXPECT_EQ(read, seed);
  EXPECT_STREQ(shared.GetName(), "seed");
  EXPECT_TRUE(shared.Delete());
  EXPECT_EQ(ExtFunc_var_GetVar(plugin.ID(), "Quenta.state.seed"), nullptr);
}

}  // namespace
}  // namespace vorn
