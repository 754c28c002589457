/*
 * Tests how CExtAPI binds the host's functions by name and what its wrappers do when a name is
 * bound, absent or not looked up yet. InitAPI takes the host's lookup procedure and an ID handle
 * and fills a table that the wrappers call through. Errors go to the host through app.ReportError
 * when that is bound and otherwise to a message box, so the tests check host.reports and s_boxes
 * against each other. Tests that take names away with host.Remove call InitAPI afterwards, since
 * the table has to be filled again to show the change.
 */
#include "plugins/api/ExtAPI.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "FakeHost.h"
#include "plugins/api/PluginMsgBox.h"

namespace vorn::test {

namespace {

// Joins caption and text with "|" so that whole lists of boxes compare in one expectation; the
// style is left out and has to be checked separately.
std::vector<std::string> Texts(const std::vector<BoxRecord>& boxes) {
  std::vector<std::string> texts;
  for (const BoxRecord& b : boxes) texts.push_back(b.caption + "|" + b.text);
  return texts;
}

// Calls a wrapper with value-initialised arguments.
template <class R, class... A>
R CallWithZeros(CExtAPI& api, R (CExtAPI::*wrapper)(A...)) {
  // The parameter types are deduced from the member pointer, so one helper serves every signature.
  // Each A{} is a null pointer, zero or false.
  return (api.*wrapper)(A{}...);
}

}  // namespace

using InitAPI = ClientTest;

TEST_F(InitAPI, HostLackingTwoNamesBindsTheRestAfterTwoBoxes) {
  // Without the reporter there is no host function to send errors to, so both missing names show
  // up as boxes.
  host.Remove("app.ReportError");
  host.Remove("menu.InsertItem2");
  CExtAPI api;
  EXPECT_TRUE(api.InitAPI(&CFakeHost::Lookup, host.ID()));
  const std::string notFound = "Fennmark error|CExtAPI::GetFuncHandle error - Function not found";
  EXPECT_EQ(Texts(s_boxes), (std::vector<std::string>{notFound, notFound}));
  EXPECT_EQ(s_boxes[0].style, kQevBoxOk | kQevBoxIconError);
  // A full table has 147 entries, and two names were removed. InitAPI still succeeds, because a
  // missing name is not fatal.
  EXPECT_EQ(api.CountBound(), 145);
  EXPECT_FALSE(api.IsBound("app.ReportError"));
  EXPECT_TRUE(api.IsBound("var.Create"));

  s_boxes.clear();
  // The failure value here is -1, since 0 is a valid menu id.
  EXPECT_EQ(api.menu_InsertItem2("Run", "Tools.Run", 0, 0), -1);
  EXPECT_EQ(Texts(s_boxes),
            (std::vector<std::string>{"Fennmark error|CExtAPI::menu_InsertItem2 error - function not found"}));
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(InitAPI, NullHandlesAreRefusedInABoxAndLeaveTheTableAlone) {
  CExtAPI api;
  ASSERT_TRUE(api.InitAPI(&CFakeHost::Lookup, host.ID()));
  const struct {
    QevLookupProc lookup;
    QevHVar hID;
    const char* box;
  } cases[] = {
      {nullptr, host.ID(), "Fennmark initialisation|Invalid callback handle"},
      {&CFakeHost::Lookup, nullptr, "Fennmark initialisation|Invalid ID handle"},
      {nullptr, nullptr, "Fennmark initialisation|Invalid callback handle"},
  };
  for (const auto& c : cases) {
    s_boxes.clear();
    EXPECT_FALSE(api.InitAPI(c.lookup, c.hID));
    EXPECT_EQ(Texts(s_boxes), (std::vector<std::string>{c.box}));
    // The ID and all 147 bindings from the successful call must survive a refused one.
    EXPECT_EQ(api.GetIDHandle(), host.ID());
    EXPECT_EQ(api.CountBound(), 147);
  }
}

TEST_F(InitAPI, ASecondCallBindsEveryNameAfresh) {
  EXPECT_EQ(g_ExtAPI.CountBound(), 147);
  host.Remove("map.GetWidth");
  // The entry removed above was bound by the fixture. It must not survive the second call, or the
  // wrapper would keep calling a function the host no longer offers.
  EXPECT_TRUE(g_ExtAPI.InitAPI(&CFakeHost::Lookup, host.ID()));
  EXPECT_FALSE(g_ExtAPI.IsBound("map.GetWidth"));
  // The report reaches the host and not a box because app.ReportError is still available.
  EXPECT_EQ(host.reports, (std::vector<std::string>{"CExtAPI::GetFuncHandle error - Function not found"}));
}

TEST_F(InitAPI, BeforeBindingLookupsAndWrappersReportInBoxes) {
  CExtAPI api;
  EXPECT_EQ(api.GetFuncHandle("var.Create"), nullptr);
  EXPECT_EQ(api.var_Create(QEV_TYPE_INT, "x"), nullptr);
  // WriteToLog has no return value, so the box is the only sign of its failure.
  api.WriteToLog("line");
  EXPECT_EQ(Texts(s_boxes),
            (std::vector<std::string>{"Fennmark error|CExtAPI::GetFuncHandle error - API not initialised",
                                      "Fennmark error|CExtAPI::var_Create error - function not found",
                                      "Fennmark error|CExtAPI::WriteToLog error - function not found"}));
}

using Wrappers = ClientTest;

TEST_F(Wrappers, EveryGeneratedWrapperOfAnUnboundNameReportsAndFails) {
  // A host that knows only the reporter: every other wrapper reports its
  // own name once and gives the entry's failure value, without a call.
#define REMOVE(id, name, client, ...) \
  if (std::string(name) != "app.ReportError") host.Remove(name);
  // Expands to one Remove call for each entry of the host API table except the reporter.
  QEV_HOST_API(REMOVE)
#undef REMOVE
  CExtAPI api;
  ASSERT_TRUE(api.InitAPI(&CFakeHost::Lookup, host.ID()));
  ASSERT_EQ(api.CountBound(), 1);
  // Binding reports the missing names as well, so those reports are dropped before the wrappers
  // are counted.
  host.reports.clear();
  int wrappers = 0;
// The cast to the entry's exact signature picks one overload where a wrapper name has several,
// such as combosel_SetOptions. The check for an empty list has to stop the test, because calling
// back() on an empty vector is undefined.
#define CHECK_WRAPPER(id, name, client, ret, fail, params, args)                     \
  QEV_CLIENT_IF_WRAPPED_##client({                                                   \
    ++wrappers;                                                                      \
    ret got = CallWithZeros(api, static_cast<ret(CExtAPI::*) params>(&CExtAPI::id)); \
    EXPECT_TRUE(got == static_cast<ret>(fail)) << #id;                               \
    ASSERT_FALSE(host.reports.empty()) << #id;                                       \
    EXPECT_EQ(host.reports.back(), "CExtAPI::" #id " error - function not found");   \
  })
  QEV_HOST_API(CHECK_WRAPPER)
#undef CHECK_WRAPPER
  EXPECT_EQ(wrappers, 144);
  // As many reports as wrappers means that no wrapper reported twice.
  EXPECT_EQ(host.reports.size(), 144u);
  EXPECT_EQ(host.stubCalls, 0);
  EXPECT_TRUE(s_boxes.empty());
}

TEST_F(Wrappers, FailureValuesThatAreNotZero) {
  host.Remove("menu.InsertItem2");
  host.Remove("map.GetHorizScale");
  host.Remove("qevfunc.GetReturnTypeID");
  ASSERT_TRUE(g_ExtAPI.InitAPI(&CFakeHost::Lookup, host.ID()));
  host.reports.clear();
  // Among the four calls only this one fails with a value other than zero. menu_AddItem is built
  // on the same entry: it turns -1 into false, and the report carries the name menu_InsertItem2.
  EXPECT_EQ(g_ExtAPI.menu_InsertItem2("F", "P", 1, 0), -1);
  EXPECT_EQ(g_ExtAPI.map_GetHorizScale(nullptr), 0.0f);
  EXPECT_EQ(g_ExtAPI.qevfunc_GetReturnTypeID(host.AddFunction("x.F", QEV_TYPE_INT, {}, nullptr)), 0);
  EXPECT_FALSE(g_ExtAPI.menu_AddItem("F", "P"));
  EXPECT_EQ(host.reports, (std::vector<std::string>{"CExtAPI::menu_InsertItem2 error - function not found",
                                                    "CExtAPI::map_GetHorizScale error - function not found",
                                                    "CExtAPI::qevfunc_GetReturnTypeID error - function not found",
                                                    "CExtAPI::menu_InsertItem2 error - function not found"}));
}

TEST_F(Wrappers, BoundWrappersPassArgumentsAndResultsThrough) {
  QevHVar h = g_ExtAPI.var_Create(QEV_TYPE_INT, "Counts.Width");
  ASSERT_NE(h, nullptr);
  const int32_t width = 513;
  EXPECT_TRUE(g_ExtAPI.var_SetValueEx(h, QEV_TYPE_INT, &width));
  EXPECT_EQ(g_ExtAPI.var_GetVar("Counts.Width"), h);
  EXPECT_EQ(V(h)->Get<int32_t>(), 513);
  // The dotted name creates a list "Counts" with an item "Width" in it, and the item knows only
  // its own part of the path.
  EXPECT_STREQ(g_ExtAPI.var_GetName(h), "Width");
  EXPECT_EQ(g_ExtAPI.var_Create(QEV_TYPE_INT, "Counts.Width"), nullptr);  // the host refuses a used name
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(Wrappers, ReportsAndLogLinesGoToTheHostOnceBound) {
  g_ExtAPI.ReportError("Tessaly::Split error:\r\n - no map");
  g_ExtAPI.WriteToLog("Tessaly ready");
  EXPECT_EQ(host.reports, (std::vector<std::string>{"Tessaly::Split error:\r\n - no map"}));
  EXPECT_EQ(host.log, (std::vector<std::string>{"Tessaly ready"}));
  EXPECT_TRUE(s_boxes.empty());
}

TEST_F(Wrappers, VarDeleteClearsTheHandleOnlyWhenTheHostDeletes) {
  // The function's own result variable belongs to no list: the host refuses.
  FakeVar* func = host.AddFunction("x.F", QEV_TYPE_INT, {}, nullptr);
  QevHVar refused = func->ownResult.get();
  // A refused delete must keep the caller's handle, since the variable still exists; after a
  // successful one the handle is cleared so it cannot dangle.
  EXPECT_FALSE(g_ExtAPI.var_Delete(&refused));
  EXPECT_EQ(refused, func->ownResult.get());

  QevHVar temp = g_ExtAPI.var_CreateTemp(QEV_TYPE_INT);
  ASSERT_EQ(host.TempCount(), 1u);
  EXPECT_TRUE(g_ExtAPI.var_Delete(&temp));
  EXPECT_EQ(temp, nullptr);
  EXPECT_EQ(host.TempCount(), 0u);
  EXPECT_FALSE(g_ExtAPI.var_Delete(nullptr));
}

TEST_F(Wrappers, ComboSelectorOptionsWithASelection) {
  QevHVar hCS = g_ExtAPI.var_CreateTemp(QEV_TYPE_COMBOSEL);
  // This overload sets the options first and then the selection, and reports the step that failed.
  EXPECT_TRUE(g_ExtAPI.combosel_SetOptions(hCS, "Low|High", "High"));
  EXPECT_STREQ(g_ExtAPI.combosel_GetCurSel(hCS), "High");
  EXPECT_TRUE(host.reports.empty());

  const struct {
    QevHVar h;
    const char* selection;
    const char* report;
  } failures[] = {
      {nullptr, "High", "CExtAPI::combosel_SetOptions error - cannot set options"},
      {hCS, nullptr, "CExtAPI::combosel_SetOptions error - cannot set current selection"},
  };
  for (const auto& f : failures) {
    host.reports.clear();
    EXPECT_FALSE(g_ExtAPI.combosel_SetOptions(f.h, "Low|High", f.selection));
    EXPECT_EQ(host.reports, (std::vector<std::string>{f.report}));
  }
}

TEST_F(Wrappers, MenuAddItemAcceptsMenuIdZero) {
  // The first item gets id 0 from the fake, so success has to be judged against -1 and not by
  // whether the id is nonzero.
  EXPECT_TRUE(g_ExtAPI.menu_AddItem("Run", "Tools.Run"));
  EXPECT_EQ(host.menuItems, 1);
  EXPECT_FALSE(g_ExtAPI.menu_AddItem("Missing", "Tools.Missing"));
}

}  // namespace vorn::test
