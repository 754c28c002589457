// Local functions of the map view, over a view stub.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Utils.h"
#include "extensions/local/LocalFixture.h"

namespace vorn {
namespace {

// Table-driven checks of the view's local functions against a stub that records what it is asked.
// A row gives a function name, the type of its result, a callback that fills the arguments and the
// exact list of calls expected at the view. Three tests walk the same table: with a view, during
// application exit and with no view. The others look at single results, the brush radius and the
// image drape, reading them back from the fixture's stub. A function's own return value and the
// value it writes into rval are separate outcomes and are checked separately.
struct SViewCase {
  const char* fn;
  VarTypeID returnType;
  std::function<void(CArgs&)> args;
  std::vector<std::string> calls;  // what the view was asked
};

// A new row has to hold in every test that walks this table: true with a view, true without
// touching the view during exit, false without a view. An empty calls list is an expectation too:
// the stub must have recorded nothing, as for the radius setters.
const std::vector<SViewCase>& ViewCases() {
  static const std::vector<SViewCase> cases = {
      {"view.EnableDraw", VarID_void, [](CArgs& a) { a.Add("EnableFlag", false); }, {"EnableDraw(0)"}},
      {"view.Refresh", VarID_void, [](CArgs& a) { a.Add("RedrawBuffer", true); }, {"RedrawMap(1)"}},
      {"view.RefreshMap", VarID_void, [](CArgs& a) { a.Str("MapName", "HF"); }, {"RefreshMap(HF)"}},
      {"view.GetMouseMode", VarID_int, [](CArgs&) {}, {}},
      {"view.SetMouseMode", VarID_void, [](CArgs& a) { a.Add<int32_t>("MouseMode", 4); }, {"SetMouseMode(4)"}},
      {"view.GetBrushRadius", VarID_int, [](CArgs&) {}, {}},
      {"view.SetBrushRadius", VarID_void, [](CArgs& a) { a.Add<int32_t>("Radius", 9); }, {}},
      {"view.SetBrushRadiusEx",
       VarID_void,
       [](CArgs& a) {
         a.Add<int32_t>("Radius", 9);
         a.Add("ReflectToToolWnd", false);
       },
       {}},
      {"view.EditMap", VarID_bool, [](CArgs& a) { a.Str("MapName", "HF"); }, {"OnToolsEditActive(HF)"}},
      {"view.SetSchemeDM", VarID_bool, [](CArgs& a) { a.Str("SchemeName", "Default"); }, {}},
      {"view.SetChildWnd",
       VarID_bool,
       [](CArgs& a) {
         // Static because the argument list keeps the address after this callback has returned; a
         // plain local would be gone by the time the function is called.
         static int child;
         a.Ptr("hChildWnd", &child).Add<uint32_t>("Flags", 2);
       },
       {"SetChildWnd(2)"}},
      {"view.GetHWND", VarID_voidptr, [](CArgs&) {}, {}},
      {"view.ImageDrape.Load", VarID_bool, [](CArgs& a) { a.Str("DrapeName", "d.png"); }, {"LoadImageDrape(d.png)"}},
      {"view.ImageDrape.Clear", VarID_void, [](CArgs&) {}, {"ClearImageDrape(1)"}},
      {"view.ImageDrape.IsShown", VarID_bool, [](CArgs&) {}, {}},
  };
  return cases;
}

using LocalViewTest = LocalFnTest;

TEST_F(LocalViewTest, EachFunctionAsksTheView) {
  for (const SViewCase& c : ViewCases()) {
    // A fresh stub for each row, so that Calls() holds this row's requests and nothing from the
    // row before.
    CLocalUiStub stub;
    SetHostUi(&stub);
    CArgs args;
    c.args(args);
    auto rval = MakeRval(c.returnType);
    // EXPECT and not ASSERT: an ASSERT would leave the test at once, skipping the SetHostUi below,
    // and the host would keep a pointer to a stub that no longer exists.
    EXPECT_TRUE(Call(c.fn, rval.get(), args)) << c.fn;
    EXPECT_EQ(stub.Calls(), c.calls) << c.fn;
    // The stub dies at the end of this pass, so the fixture's ui has to be put back first.
    SetHostUi(&ui);
  }
  EXPECT_TRUE(rec.Errors().empty());
}

TEST_F(LocalViewTest, WhatTheViewGives) {
  auto mode = MakeRval(VarID_int);
  ASSERT_TRUE(Call("view.GetMouseMode", mode.get(), nullptr));
  // The 7 comes from the fixture's stub; nothing in this test sets it.
  EXPECT_EQ(*mode->As<int32_t>(), 7);
  auto hwnd = MakeRval(VarID_voidptr);
  ASSERT_TRUE(Call("view.GetHWND", hwnd.get(), nullptr));
  EXPECT_EQ(HandleOf(*hwnd), &ui.viewWnd);
  auto shown = MakeRval(VarID_bool);
  ASSERT_TRUE(Call("view.ImageDrape.IsShown", shown.get(), nullptr));
  EXPECT_TRUE(Flag(*shown));
  CArgs other;
  other.Str("MapName", "DM");
  // The call itself succeeds while the view's answer is false. The rval still holds true from
  // IsShown, so a false here proves that the function wrote it.
  ASSERT_TRUE(Call("view.EditMap", shown.get(), other));
  EXPECT_FALSE(Flag(*shown));  // the view's outcome
  CArgs scheme;
  scheme.Str("SchemeName", "Default");
  // The same trick the other way round: the rval is false from EditMap and must turn true.
  ASSERT_TRUE(Call("view.SetSchemeDM", shown.get(), scheme));
  EXPECT_TRUE(Flag(*shown));
}

// The Ex form reads only Radius: with ReflectToToolWnd false it is the
// plain setter.
TEST_F(LocalViewTest, BrushRadiusBothWays) {
  auto radius = MakeRval(VarID_int);
  for (const char* fn : {"view.SetBrushRadius", "view.SetBrushRadiusEx"}) {
    CArgs args;
    // The radius depends on the length of the name: 19 characters give 19 % 7 + 10 = 15, the Ex
    // form's 21 give 10. They differ from each other and from the stub's starting 3, so a setter
    // that did nothing would show.
    args.Add<int32_t>("Radius", std::string(fn).size() % 7 + 10);
    if (std::string(fn).back() == 'x') args.Add("ReflectToToolWnd", false);
    auto rval = MakeRval(VarID_void);
    ASSERT_TRUE(Call(fn, rval.get(), args)) << fn;
    ASSERT_TRUE(Call("view.GetBrushRadius", radius.get(), nullptr));
    EXPECT_EQ(*radius->As<int32_t>(), int(std::string(fn).size() % 7 + 10)) << fn;
  }
  // A missing Radius is reported under the plain setter's name for both.
  CArgs none;
  auto rval = MakeRval(VarID_void);
  EXPECT_FALSE(Call("view.SetBrushRadiusEx", rval.get(), none));
  EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg("qevfunc_view_SetBrushRadius", "cannot get Radius arg")});
  // The expected error is dropped here so that the last check sees what the getter reports, which
  // must be nothing.
  rec.Clear();
  EXPECT_FALSE(Entry("view.GetBrushRadius", nullptr, nullptr));
  EXPECT_TRUE(rec.Errors().empty());
}

// Once the application exits: true at once, the view untouched; only the
// mouse mode says false.
TEST_F(LocalViewTest, ExitGuard) {
  host.Session().SetShuttingDown(true);
  for (const SViewCase& c : ViewCases()) {
    CArgs args;
    c.args(args);
    auto rval = MakeRval(c.returnType);
    EXPECT_EQ(Call(c.fn, rval.get(), args), std::string(c.fn) != "view.GetMouseMode") << c.fn;
  }
  EXPECT_TRUE(ui.Calls().empty());
  // The radius setters leave no entry in Calls(), so the value is checked as well: the rows pass
  // 9, and 3 is what the stub started with.
  EXPECT_EQ(ui.radius, 3);
  EXPECT_TRUE(rec.Errors().empty());
  host.Session().SetShuttingDown(false);
}

TEST_F(LocalViewTest, WithoutAView) {
  ui.viewOn = false;
  for (const SViewCase& c : ViewCases()) {
    rec.Clear();
    CArgs args;
    c.args(args);
    auto rval = MakeRval(c.returnType);
    EXPECT_FALSE(Call(c.fn, rval.get(), args)) << c.fn;
    const std::string fn = c.fn;
    // Without a view these two report an error; the other rows fail silently.
    if (fn == "view.ImageDrape.Load" || fn == "view.ImageDrape.IsShown") {
      const std::string msgName =
          fn == "view.ImageDrape.Load" ? "qevfunc_view_ImageDrapeLoad" : "qevfunc_view_ImageDrapeIsShown";
      EXPECT_EQ(rec.Errors(), std::vector<std::string>{Msg(msgName, "cannot get view handle")}) << c.fn;
    } else {
      EXPECT_TRUE(rec.Errors().empty()) << c.fn;
    }
  }
  EXPECT_TRUE(ui.Calls().empty());
}

// Read by name; what is missing keeps its default.
TEST_F(LocalViewTest, ImageDrapeDefaults) {
  // Just the name is given, so every other field checked below shows its default.
  CArgs args;
  args.Str("DrapeName", "drape.png");
  auto rval = MakeRval(VarID_bool);
  ASSERT_TRUE(Call("view.ImageDrape.Load", rval.get(), args));
  EXPECT_TRUE(Flag(*rval));
  const IViewHost::SImageDrape& d = ui.drape;
  EXPECT_EQ(d.name, "drape.png");
  EXPECT_EQ(d.nameMode, 0);
  EXPECT_EQ(d.transparency, 0.0f);
  EXPECT_FALSE(d.bgndKeyOn);
  EXPECT_EQ(d.bgndKey, 0x00FFFFFFu);
  EXPECT_FALSE(d.foreKeyOn);
  EXPECT_EQ(d.foreKey, 0u);
  EXPECT_FALSE(d.blink);
  EXPECT_EQ(d.blinkPeriodMs, 1000);
}

TEST_F(LocalViewTest, ImageDrapeByNameInAnyOrder) {
  CArgs args;
  args.Add<int32_t>("BlinkPeriod_ms", 250)
      .Add("BlinkFlag", true)
      .Add("ForeTransColour", InitColour(1, 2, 3))
      .Add("ForeTransColourFlag", true)
      .Str("NameMode", "wrong type")  // of another type: kept at its default
      .Add("Transparency", 0.5f)
      .Str("DrapeName", "TX");
  auto rval = MakeRval(VarID_bool);
  ASSERT_TRUE(Call("view.ImageDrape.Load", rval.get(), args));
  const IViewHost::SImageDrape& d = ui.drape;
  EXPECT_EQ(d.name, "TX");
  EXPECT_EQ(d.nameMode, 0);
  EXPECT_EQ(d.transparency, 0.5f);
  EXPECT_TRUE(d.foreKeyOn);
  // InitColour puts its first argument in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 0x00030201.
  EXPECT_EQ(d.foreKey, 0x00030201u);
  EXPECT_TRUE(d.blink);
  EXPECT_EQ(d.blinkPeriodMs, 250);
}

}  // namespace
}  // namespace vorn
