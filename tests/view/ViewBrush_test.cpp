// The view's brushes without a window: the plug-in bridge's Quenta lines
// (a fake "Quenta.RunScriptEx" records and answers them), the strokes and
// their undo records (fakes registered under "Cresswold.*"), the radius,
// and the rules of the built-in brushes.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"
#include "support/core/ReportRecorder.h"
#include "view/BrushTools.h"
#include "view/FakePaintTool.h"
#include "view/ViewProjectTest.h"
#include "view/VornView.h"
#include "view/VornViewHost.h"

namespace vorn {
namespace {

// What the fakes saw and answer.
struct SFakes {
  std::vector<std::string> lines;  // Quenta lines run
  std::vector<std::string> undo;   // undo calls, "Init name|maps", "Add x1 y1 x2 y2", "Finalise"
  bool shown = true;               // the plug-ins' shown queries
  uint32_t flags = 1;              // the plug-ins' apply result
  bool scriptOk = true;
  bool autoBackup = false;
} g;

// Finds an argument by name in a call's list and returns its text. A null argument, a value that
// is not a list and a missing name all give an empty string.
std::string ArgText(CVar* args, const char* name) {
  const CVarList* list = args ? args->As<CVarList>() : nullptr;
  if (list)
    for (const CVar* item : *list)
      if (item->GetName() == name) return item->ToText();
  return {};
}

// Answers the shown queries with g.shown, the rest with g.flags, in the
// result variable's type.
bool FakeQuenta(CVar* rval, CVar* args) {
  const std::string line = ArgText(args, "ScriptStr");
  g.lines.push_back(line);
  // A shown query gets 0 or 1, any other line the apply flags. Bool results keep just zero or not
  // zero, while unsigned ones carry the bits, so an answer of 5 arrives whole.
  const uint32_t answer = line.find("IsShown") != std::string::npos ? uint32_t(g.shown) : g.flags;
  if (rval && rval->IsType(VarID_bool)) rval->Set(answer != 0);
  if (rval && rval->IsType(VarID_uint)) rval->Set(answer);
  // The line is recorded and the result set before failure is signalled, so a failing run still
  // shows up in the lines, and callers have to go by the return value.
  return g.scriptOk;
}

bool FakeAutoFlag(CVar* rval, CVar*) { return rval->Set(g.autoBackup); }
bool FakeInit(CVar* rval, CVar* args) {
  const CVarList* list = args ? args->As<CVarList>() : nullptr;
  std::string text = "Init";
  if (list && list->GetCount() >= 2) text += " " + list->At(0)->ToText() + "|" + list->At(1)->ToText();
  g.undo.push_back(text);
  return rval->Set(true);
}
bool FakeAdd(CVar* rval, CVar* args) {
  std::string text = "Add";
  if (const CVarList* list = args ? args->As<CVarList>() : nullptr)
    for (const CVar* item : *list) text += " " + item->ToText();
  g.undo.push_back(text);
  return rval->Set(true);
}
bool FakeFinalise(CVar* rval, CVar*) {
  g.undo.push_back("Finalise");
  return rval->Set(true);
}
// For names that only need to be registered for the view to find the plug-in; the line itself is
// recorded by the script runner's fake.
bool Nothing(CVar*, CVar*) { return true; }

class CViewOnlyUi : public CHeadlessUi {
 public:
  IViewHost* View() override { return &host; }
  CVornViewHost host;
};

// Puts a windowless view on a test project and reaches it through the host interface. Client area
// and maps are both 32 by 32, and the plug-ins a test needs are registered by that test.
class ViewBrushTest : public ViewProjectTest {
 protected:
  void SetUp() override {
    g = SFakes{};
    ASSERT_NO_FATAL_FAILURE(StartProject());
    view = std::make_shared<CVornView>();
    view->SetClientSize(kW, kH);
    // Claims the redraw job was started without running it, so no thread competes with the test. A
    // test that needs a filled buffer installs its own starter.
    view->SetJobStarter([] { return true; });
    // Reads the member when called, so a test can put the view back before its second stage by
    // changing one flag.
    view->SetInitialisedTest([this] { return initialised; });
    ui.host.SetView(view);
    SetHostUi(&ui);
    rec = std::make_unique<CReportRecorder>();
  }
  void TearDown() override {
    rec.reset();
    // Tests give mode 4 a tool that lives on their own stack, so the view must drop the pointer;
    // those using modes 7 and 8 drop it themselves.
    view->SetPaintTool(4, nullptr);
    SetHostUi(nullptr);
    ui.host.SetView(nullptr);
    fx.reset();
  }
  // A fake under the name, in place of a plug-in's own.
  static void Register(const char* name, QevFuncProc fn, VarTypeID type = VarID_bool) {
    // Functions live in the settings tree under this path, so an existing one is deleted there
    // before the fake is loaded under the same name.
    if (CQevRegistry::QevFuncExists(name))
      GetSettingsTree()->DeleteAppVar((std::string("Extensions.Functions.Fennmark.") + name).c_str());
    ASSERT_NE(CQevRegistry::LoadQevFuncLocal(fn, name, type, nullptr), nullptr) << name;
  }
  void Unregister(const char* name) {
    ASSERT_TRUE(GetSettingsTree()->DeleteAppVar((std::string("Extensions.Functions.Fennmark.") + name).c_str()));
  }
  // Registers the runner and the five Orlisk names, which makes the design-map brush go through
  // script lines and not through its built-in window.
  void RegisterOrlisk() {
    Register("Quenta.RunScriptEx", &FakeQuenta, VarID_uint);
    for (const char* name :
         {"Orlisk.ExtIsShown", "Orlisk.ExtShowWnd", "Orlisk.ExtHideWnd", "Orlisk.ExtSetRadius", "Orlisk.ExtApplyBrush"})
      Register(name, &Nothing);
  }
  void RegisterUndo() {
    Register("Cresswold.ExtGetAutoBackupFlag", &FakeAutoFlag);
    Register("Cresswold.ExtInitEditRecord", &FakeInit);
    Register("Cresswold.ExtAddMapAreaToEditRecord", &FakeAdd);
    Register("Cresswold.ExtFinaliseEditRecord", &FakeFinalise);
  }
  // Creates a 32 by 32 map, marks it ready and makes it the active one. The pending view reset is
  // cleared last, so that client points found by Sx and Sy refer to the view as it stands.
  CMapWrap* MakeMap(const char* name, int type) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetOrCreateMap(name, &map));
    EXPECT_TRUE(map->InitMap(kW, kH, type, 10.0f, false));
    map->SetMapFlag(MAPFLAG_IsReady, true);
    EXPECT_TRUE(view->ActivateMap(name, true));
    group->SetViewResetPending(false);
    return map;
  }
  // A client point over map pixel (x, y).
  int Sx(int x) const {
    // Asks the view for the map column under each client column and returns the first match, so
    // tests need no zoom or centre arithmetic of their own. It gives -1 when the column is not on
    // show.
    int mx = -1;
    for (int sx = 0; sx < view->ClientWidth(); ++sx)
      if (view->GetMapX(sx, mx) && mx == x) return sx;
    return -1;
  }
  int Sy(int y) const {
    int my = -1;
    for (int sy = 0; sy < view->ClientHeight(); ++sy)
      if (view->GetMapY(sy, my) && my == y) return sy;
    return -1;
  }

  static constexpr int kW = 32, kH = 32;
  bool initialised = true;
  std::shared_ptr<CVornView> view;
  CViewOnlyUi ui;
  std::unique_ptr<CReportRecorder> rec;
};

// ---- The bridge ----

TEST_F(ViewBrushTest, ApplyRunsItsLineWithPointDecimalsInAnyLocale) {
  RegisterOrlisk();
  EXPECT_TRUE(view->DesignBrush_Apply(12, 7, 3));
  // A locale with a decimal comma must not change the line.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  const char* comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = name;
      break;
    }
  if (comma) {
    EXPECT_TRUE(view->DesignBrush_Apply(12, 7, 3));
  }
  std::setlocale(LC_NUMERIC, before.c_str());
  const std::string line = "Orlisk.ExtApplyBrush 12.000000 7.000000 3.000000";
  // One line is expected without a comma locale and two with one; the skip comes after this check,
  // so the first call is verified either way.
  EXPECT_EQ(g.lines, std::vector<std::string>(comma ? 2 : 1, line));
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
}

TEST_F(ViewBrushTest, TheOtherLinesAndTheirResults) {
  Register("Quenta.RunScriptEx", &FakeQuenta, VarID_uint);
  Register("Orlisk.ExtSetRadius", &Nothing);
  Register("Halvery.ExtIsShownAM", &Nothing);
  // Sets the radius without sending a line; DesignBrush_SetRadius then passes on the stored 7.
  view->SetBrushRadius(7);
  g.shown = true;
  EXPECT_TRUE(view->DesignBrush_SetRadius());
  EXPECT_TRUE(view->AttribBrush_IsShownAM());
  EXPECT_TRUE(view->IndexBrush_ShowWnd());
  EXPECT_TRUE(view->IndexBrush_Update());
  EXPECT_TRUE(view->AttribBrush_ApplyTX(1, 2, 7));
  EXPECT_EQ(g.lines,
            (std::vector<std::string>{"Orlisk.ExtSetRadius 7", "Halvery.ExtIsShownAM", "Penmarrow.ExtShowWnd",
                                      "Penmarrow.ExtUpdate", "Halvery.ExtApplyBrushTX 1.000000 2.000000 7.000000"}));
  // A failing script: the queries read hidden, the failure reported or
  // logged as each wrapper says.
  g.scriptOk = false;
  rec->Clear();
  EXPECT_FALSE(view->AttribBrush_IsShownAM());
  EXPECT_FALSE(view->IndexBrush_IsShown());
  EXPECT_FALSE(view->IndexBrush_Apply(1, 1, 1));
  // The two Index wrappers report an error, while the hidden answer of AttribBrush_IsShownAM
  // leaves a log entry and no error.
  EXPECT_EQ(rec->Errors(), (std::vector<std::string>{"CVornView::IndexBrush_IsShown error:\r\n - script failed",
                                                     "CVornView::IndexBrush_Apply error:\r\n - script failed"}));
  EXPECT_TRUE(rec->HasLog("CVornView::AttribBrush_IsShownAM error:\r\n - script failed"));
}

TEST_F(ViewBrushTest, ApplyFlagsEndContinueAndRedraw) {
  RegisterOrlisk();
  MakeMap("DM", MAPTYPE_DM);
  view->SetMouseMode(4);
  view->SetBrushRadius(3);
  // Value 1 keeps the stroke going and value 4 asks for a redraw, which counts here just when the
  // stroke goes on: 5 redraws, 4 alone ends it. With radius 3 the area reaches 2 pixels around
  // (12, 7), giving 10 to 14 and 5 to 9.
  struct SCase {
    uint32_t flags;
    bool stroking;
    SMapRect redrawn;
  } cases[] = {{0, false, {}}, {1, true, {}}, {5, true, {10, 5, 14, 9}}, {4, false, {}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.flags);
    g.flags = 1;
    ASSERT_TRUE(view->BrushPress(Sx(0), Sy(0)));
    view->BrushRelease();
    // The press paints a dab itself, so it runs with flags 1; the case's flags are set afterwards
    // and apply to the dab at (12, 7).
    ASSERT_TRUE(view->BrushPress(Sx(0), Sy(0)));
    g.flags = c.flags;
    view->MousePaintPixel(12, 7);
    EXPECT_EQ(view->IsStroking(), c.stroking);
    EXPECT_EQ(view->LastBrushRedraw(), c.redrawn);
    view->BrushRelease();
    view->MousePaintPixel(0, 0);
  }
  // Radius 1 redraws the one pixel.
  view->SetBrushRadius(1);
  ASSERT_TRUE(view->BrushPress(Sx(0), Sy(0)));
  g.flags = 5;
  view->MousePaintPixel(12, 7);
  EXPECT_EQ(view->LastBrushRedraw(), (SMapRect{12, 7, 12, 7}));
}

TEST_F(ViewBrushTest, BeforeTheSecondStageNothingRunsAndEveryBrushReadsHidden) {
  RegisterOrlisk();
  Register("Halvery.ExtIsShownAM", &Nothing);
  Register("Halvery.ExtIsShownTX", &Nothing);
  // The fakes would answer shown, so the hidden readings below come from the view's own guard.
  initialised = false;
  for (int mode : {4, 5, 6, 12}) EXPECT_FALSE(view->BrushShown(mode)) << mode;
  EXPECT_FALSE(view->DesignBrush_Apply(1, 1, 1));
  EXPECT_FALSE(view->DesignBrush_ShowWnd());
  EXPECT_TRUE(g.lines.empty());
  // The radius wrappers are not guarded.
  EXPECT_TRUE(view->DesignBrush_SetRadius());
  EXPECT_EQ(g.lines, std::vector<std::string>{"Orlisk.ExtSetRadius 10"});
}

TEST_F(ViewBrushTest, HalveryQueriesWithoutHalveryReadHiddenWithoutALine) {
  Register("Quenta.RunScriptEx", &FakeQuenta, VarID_uint);
  // With shown set to true, a query that reached the runner would come back true.
  g.shown = true;
  EXPECT_FALSE(view->AttribBrush_IsShownAM());
  EXPECT_FALSE(view->AttribBrush_IsShownTX());
  EXPECT_TRUE(g.lines.empty());
  // Without Orlisk the design-map brush is the built-in window.
  CFakePaintTool tool(4);
  view->SetPaintTool(4, &tool);
  EXPECT_FALSE(view->DesignBrush_IsShown());
  EXPECT_TRUE(view->DesignBrush_ShowWnd());
  EXPECT_TRUE(view->DesignBrush_IsShown());
  EXPECT_EQ(tool.core.Group(), group);
  EXPECT_TRUE(view->DesignBrush_HideWnd());
  EXPECT_FALSE(tool.shown);
  EXPECT_TRUE(g.lines.empty());
  // Attributes brushes have no fallback: their show fails as a script.
  Unregister("Quenta.RunScriptEx");
  EXPECT_FALSE(view->AttribBrush_ShowWndAM());
}

// A stand-in of the indexed brush's plug-in: a script line calls the
// function it names, as the script language does.
struct SPenmarrow {
  bool shown = true;
  std::vector<std::string> calls;
} pen;
// Takes the function name up to the first space, calls it with no arguments and passes its bool
// result back. A failed call or a result that can't be read makes the line fail.
bool RunLineByName(CVar* rval, CVar* args) {
  const std::string line = ArgText(args, "ScriptStr");
  g.lines.push_back(line);
  CVar value;
  bool shown = false;
  if (!value.Create(VarID_bool, "rval") ||
      !CQevRegistry::CallByName(line.substr(0, line.find(' ')).c_str(), nullptr, &value) || !value.Get(shown))
    return false;
  // Back in the type the caller asked for.
  if (rval && rval->IsType(VarID_bool)) rval->Set(shown);
  if (rval && rval->IsType(VarID_uint)) rval->Set(uint32_t(shown));
  return true;
}
bool PenIsShown(CVar* rval, CVar*) {
  pen.calls.push_back("ExtIsShown");
  return rval->Set(pen.shown);
}
bool PenUpdate(CVar*, CVar*) {
  pen.calls.push_back("ExtUpdate");
  return true;
}
bool PenHideWnd(CVar*, CVar*) {
  pen.calls.push_back("ExtHideWnd");
  pen.shown = false;
  return true;
}

// The map switch of the mailbox: a shown indexed brush is updated for a map
// with index names and hidden for one without; a hidden one is left alone.
TEST_F(ViewBrushTest, AShownIndexedBrushFollowsTheMapSwitch) {
  // The fixture's set-up resets g but not this global.
  pen = SPenmarrow{};
  MakeMap("HF", MAPTYPE_HF);
  MakeMap("B8", MAPTYPE_BYTE);
  MakeMap("B9", MAPTYPE_BYTE);
  CVar* var = nullptr;
  ASSERT_TRUE(group->GetSettingsList()->GetOrCreateEx(VarID_varlist, "MapViewOptions.B8.IndexNames", &var) && var);
  const std::string grass = "grass";
  ASSERT_TRUE(var->As<CVarList>()->AddValue(VarID_string, "v0", &grass));
  // An empty list counts as none.
  ASSERT_TRUE(group->GetSettingsList()->GetOrCreateEx(VarID_varlist, "MapViewOptions.B9.IndexNames", &var) && var);
  // Clears the calls first, so each check sees those of one switch; the map must really have
  // become active.
  auto switchTo = [this](const char* name) {
    pen.calls.clear();
    view->Mailbox().PostShowMap(name, false, false);
    view->ProcessMailbox(0);
    EXPECT_EQ(view->GetActiveMapName(), name);
  };
  // Without Penmarrow nothing is asked and nothing reported.
  Register("Quenta.RunScriptEx", &RunLineByName, VarID_uint);
  switchTo("B8");
  EXPECT_TRUE(g.lines.empty());
  EXPECT_TRUE(rec->Errors().empty()) << rec->Errors().front();
  Register("Penmarrow.ExtIsShown", &PenIsShown);
  Register("Penmarrow.ExtUpdate", &PenUpdate);
  Register("Penmarrow.ExtHideWnd", &PenHideWnd);
  // B8 is already active here, yet showing it again still asks and updates the brush.
  switchTo("B8");
  EXPECT_EQ(pen.calls, (std::vector<std::string>{"ExtIsShown", "ExtUpdate"}));
  switchTo("HF");
  EXPECT_EQ(pen.calls, (std::vector<std::string>{"ExtIsShown", "ExtHideWnd"}));
  EXPECT_FALSE(pen.shown);
  // Hidden: only asked.
  switchTo("B8");
  EXPECT_EQ(pen.calls, std::vector<std::string>{"ExtIsShown"});
  pen.shown = true;
  switchTo("B9");
  EXPECT_EQ(pen.calls, (std::vector<std::string>{"ExtIsShown", "ExtHideWnd"}));
  // A name that is no map switches nothing.
  pen.shown = true;
  pen.calls.clear();
  view->Mailbox().PostShowMap("nothing", false, false);
  view->ProcessMailbox(0);
  EXPECT_TRUE(pen.calls.empty());
  EXPECT_EQ(g.lines.back(), "Penmarrow.ExtHideWnd");
  EXPECT_TRUE(rec->Errors().empty()) << rec->Errors().front();
}

// ---- Radius ----

TEST(ViewBrushRadius, WheelSteps) {
  // A negative delta widens the brush: by 1 at radius 5, by 10 at 100. The result is held to 1 to
  // 200, so 195 plus 10 ends at 200 and 1 stays 1.
  struct SCase {
    int radius, delta, expected;
  } cases[] = {{5, -120, 6}, {100, -120, 110}, {5, 120, 4}, {1, 120, 1}, {200, -120, 200}, {195, -120, 200}};
  for (const SCase& c : cases) EXPECT_EQ(CVornView::WheelBrushRadius(c.radius, c.delta), c.expected) << c.radius;
}

TEST_F(ViewBrushTest, RadiusBelowOneIsRefusedFromTheHostFunction) {
  CVar args, rval;
  ASSERT_TRUE(args.Create(VarID_varlist, "args"));
  CVar* radius = nullptr;
  ASSERT_TRUE(args.As<CVarList>()->Create(VarID_int, "Radius", &radius));
  radius->Set(int32_t(0));
  ASSERT_TRUE(rval.Create(VarID_void, "rval"));
  // The call's own result is not looked at; the refusal shows in the error and in the radius still
  // being 10.
  CQevRegistry::CallByName("view.SetBrushRadius", &args, &rval);
  EXPECT_TRUE(rec->HasError("CVornView::SetBrushRadiusEx error:\r\n - invalid brush radius (0)"));
  EXPECT_EQ(view->GetBrushRadius(), 10);
  radius->Set(int32_t(4));
  CQevRegistry::CallByName("view.SetBrushRadius", &args, &rval);
  EXPECT_EQ(view->GetBrushRadius(), 4);
  EXPECT_EQ(CHostUiCall().View().GetBrushRadius(), 4);
}

TEST_F(ViewBrushTest, ReflectedRadiusReachesTheModesTool) {
  CFakePaintTool tool(7);
  view->SetPaintTool(7, &tool);
  view->SetMouseMode(7);
  EXPECT_TRUE(view->SetBrushRadiusEx(6, true));
  EXPECT_EQ(tool.lastRadius, 6);
  EXPECT_TRUE(view->SetBrushRadiusEx(8, false));
  EXPECT_EQ(tool.lastRadius, 6);
  view->SetPaintTool(7, nullptr);
}

// ---- Strokes ----

TEST_F(ViewBrushTest, StrokeRecordsFollowTheBackupFlag) {
  RegisterOrlisk();
  RegisterUndo();
  MakeMap("DM", MAPTYPE_DM);
  view->SetMouseMode(4);
  view->SetBrushRadius(2);
  g.autoBackup = false;
  ASSERT_TRUE(view->BrushPress(Sx(5), Sy(5)));
  view->BrushMove(Sx(6), Sy(5));
  view->BrushRelease();
  EXPECT_TRUE(g.undo.empty());
  EXPECT_EQ(std::count(g.lines.begin(), g.lines.end(), "Orlisk.ExtApplyBrush 5.000000 5.000000 2.000000"), 1);
  EXPECT_EQ(std::count(g.lines.begin(), g.lines.end(), "Orlisk.ExtApplyBrush 6.000000 5.000000 2.000000"), 1);

  g.autoBackup = true;
  g.lines.clear();
  ASSERT_TRUE(view->BrushPress(Sx(5), Sy(5)));
  view->BrushMove(Sx(5), Sy(5));  // holding still: no second dab
  view->BrushMove(Sx(8), Sy(9));
  view->BrushRelease();
  // Areas reach a full radius around each dab: with radius 2, (5, 5) gives 3 to 7 both ways and
  // (8, 9) gives 6 to 10 by 7 to 11.
  EXPECT_EQ(g.undo, (std::vector<std::string>{"Init DM brush stroke|DM", "Add 3 3 7 7", "Add 6 7 10 11", "Finalise"}));
}

TEST_F(ViewBrushTest, AFailingDabStillFinalisesAndLeavesTheTool) {
  Register("Quenta.RunScriptEx", &FakeQuenta, VarID_uint);
  RegisterUndo();
  g.autoBackup = true;
  MakeMap("DM", MAPTYPE_DM);
  CFakePaintTool tool(4);  // the built-in brush, without a project: every dab fails
  tool.shown = true;
  view->SetPaintTool(4, &tool);
  view->SetMouseMode(4);
  // The press returns true although its dab failed; the failure shows in the mode going back to 0
  // and the stroke being closed.
  ASSERT_TRUE(view->BrushPress(Sx(5), Sy(5)));
  EXPECT_EQ(view->GetMouseMode(), 0);
  EXPECT_FALSE(view->IsStroking());
  // With the starting radius of 10 the area around (5, 5) runs from -5 to 15; it is passed on
  // without clipping to the map.
  EXPECT_EQ(g.undo, (std::vector<std::string>{"Init DM brush stroke|DM", "Add -5 -5 15 15", "Finalise"}));
  view->BrushRelease();
  EXPECT_EQ(g.undo.size(), 3u) << "finalised once";
}

TEST_F(ViewBrushTest, APressOffTheMapOpensTheRecordAndPaintsNothing) {
  RegisterOrlisk();
  RegisterUndo();
  g.autoBackup = true;
  MakeMap("DM", MAPTYPE_DM);
  view->SetMouseMode(4);
  view->SetCentre(-100, -100);  // the map beyond the window
  ASSERT_TRUE(view->BrushPress(2, 2));
  EXPECT_TRUE(view->IsStroking());
  EXPECT_EQ(g.undo, std::vector<std::string>{"Init DM brush stroke|DM"});
  // The shown query ran but no apply line did; the stroke stays open all the same.
  EXPECT_EQ(g.lines, std::vector<std::string>{"Orlisk.ExtIsShown"});
  view->BrushRelease();
}

TEST_F(ViewBrushTest, APressOnAnotherKindOfMapHidesTheBrush) {
  MakeMap("B8", MAPTYPE_BYTE);
  CFakePaintTool tool(8);
  tool.shown = true;
  view->SetPaintTool(8, &tool);
  view->SetMouseMode(8);
  EXPECT_FALSE(view->BrushPress(Sx(1), Sy(1)));
  EXPECT_FALSE(tool.shown);
  EXPECT_EQ(view->GetMouseMode(), 0);
  // A brush whose window was closed returns to mode 0 too.
  view->SetMouseMode(7);
  // Mode 7 does fit a byte map, so this refusal comes from the tool not being shown.
  CFakePaintTool closed(7);
  view->SetPaintTool(7, &closed);
  EXPECT_FALSE(view->BrushPress(Sx(1), Sy(1)));
  EXPECT_EQ(view->GetMouseMode(), 0);
  view->SetPaintTool(7, nullptr);
  view->SetPaintTool(8, nullptr);
}

TEST_F(ViewBrushTest, AByteStrokeChangesItsFootprintInMapAndBuffer) {
  CMapWrap* map = MakeMap("B8", MAPTYPE_BYTE);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t v = 10;
      map->SetPixel(x, y, &v);
    }
  // Runs the redraw on the calling thread, so the buffer is complete when PrepareBuffer returns.
  view->SetJobStarter([this] { return view->RedrawBufferThreadProc(); });
  view->PrepareBuffer(true);
  std::vector<uint32_t> before;
  {
    std::lock_guard lock(view->Buffer().Lock());
    ASSERT_EQ(view->Buffer().Width(), kW);
    before = view->Buffer().Pixels();
  }
  CFakePaintTool tool(7);
  tool.shown = true;
  tool.core.Attach(group, view.get());
  tool.core.value[0] = 200;
  view->SetPaintTool(7, &tool);
  view->SetMouseMode(7);
  view->SetBrushRadius(3);
  ASSERT_TRUE(view->BrushPress(Sx(0), Sy(31)));  // a corner: clipped
  view->BrushMove(Sx(10), Sy(10));
  view->BrushRelease();
  std::set<std::pair<int, int>> expected;
  for (const SPixel& p : BrushFootprint(0, 31, 3, true, kW, kH)) expected.insert({p.x, p.y});
  for (const SPixel& p : BrushFootprint(10, 10, 3, true, kW, kH)) expected.insert({p.x, p.y});
  // Radius 3 covers 13 pixels in the open and 6 in the corner, where one quarter with its edges is
  // left. The sum also shows that the two dabs do not overlap.
  EXPECT_EQ(expected.size(), 6u + 13u);
  std::lock_guard lock(view->Buffer().Lock());
  const std::vector<uint32_t>& after = view->Buffer().Pixels();
  // Any painted pixel will do as the reference, since the loop below requires all of them to have
  // the same colour.
  uint32_t painted = 0;
  for (const auto& [x, y] : expected) painted = after[size_t(y) * kW + x];
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t v = 0;
      map->GetPixel(x, y, &v);
      const bool in = expected.count({x, y}) > 0;
      const uint32_t shown = after[size_t(y) * kW + x];
      if (v != (in ? 200 : 10) || shown != (in ? painted : before[size_t(y) * kW + x])) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // Without this the buffer check would also pass if nothing had been redrawn.
  EXPECT_NE(painted, before[0]);
  EXPECT_TRUE(map->GetMapFlag(MAPFLAG_IsModified));
  view->SetPaintTool(7, nullptr);
}

// ---- Rules of the built-in brushes ----

TEST(BrushRules, FootprintsAndEntries) {
  // Radius 1 is a single pixel; each further step adds one ring. True gives the round shape, false
  // the full square: 13 against 5 by 5 for radius 3.
  EXPECT_EQ(BrushFootprint(5, 5, 1, true, 10, 10).size(), 1u);
  EXPECT_EQ(BrushFootprint(5, 5, 2, true, 10, 10).size(), 5u);
  EXPECT_EQ(BrushFootprint(5, 5, 3, true, 10, 10).size(), 13u);
  EXPECT_EQ(BrushFootprint(5, 5, 3, false, 10, 10).size(), 25u);
  // Pixels beyond the map edge are dropped, leaving 3 of 5, listed row by row.
  EXPECT_EQ(BrushFootprint(0, 0, 2, true, 10, 10), (std::vector<SPixel>{{0, 0}, {1, 0}, {0, 1}}));

  for (const char* text : {"0", "-3", "", "abc"}) {
    const SRadiusEntry r = ParseRadiusEntry(text);
    EXPECT_EQ(r.radius, 1) << text;
    EXPECT_FALSE(r.valid) << text;
  }
  EXPECT_EQ(ParseRadiusEntry("12px").radius, 12);
  struct SByte {
    const char* text;
    bool valid;
  } bytes[] = {{"0", true}, {"255", true}, {"300", false}, {"12a", false}, {"", false}, {"-1", false}};
  for (const SByte& b : bytes) {
    // -7 is no valid byte, so it shows whether a refused entry left the caller's value alone.
    int v = -7;
    EXPECT_EQ(ParseByteEntry(b.text, v), b.valid) << b.text;
    if (!b.valid) {
      EXPECT_EQ(v, -7) << "kept";
    }
  }
  uint8_t c = 0;
  EXPECT_TRUE(ParseChannelEntry("FF", true, c));
  EXPECT_EQ(c, 255);
  EXPECT_FALSE(ParseChannelEntry("1FF", true, c));
  EXPECT_FALSE(ParseChannelEntry("G", true, c));
  EXPECT_FALSE(ParseChannelEntry("256", false, c));
  EXPECT_EQ(ChannelText(10, true), "0A");
  struct SAlt {
    const char* text;
    bool valid;
    int value;
  } alts[] = {{"1,250.7", true, 1250}, {"-40", true, -40}, {"+ 12", true, 12}, {"", true, 0},
              {"12a", false, 99},      {"1-2", false, 99}, {"--1", false, 99}};
  // Commas are skipped and the fraction cut, so "1,250.7" reads 1250. Empty text counts as 0, and
  // a refused entry keeps the 99.
  for (const SAlt& a : alts) {
    int v = 99;
    EXPECT_EQ(ParseAltitudeEntry(a.text, v), a.valid) << a.text;
    EXPECT_EQ(v, a.value) << a.text;
  }
}

TEST(BrushRules, DesignMapSettingsTable) {
  struct SCase {
    const char* what;
    SDMBrushSettings s;
    DMpxl before, after;
  };
  auto with = [](auto fn) {
    SDMBrushSettings s;
    fn(s);
    return s;
  };
  DMpxl p{};
  auto px = [](int alt, int erosion) {
    DMpxl q{};
    // Peak is set to a value no case touches, so the comparison notices a change to a field that
    // should stay.
    q.Alt = int16_t(alt), q.Erosion = uint8_t(erosion), q.Peak = 7;
    return q;
  };
  const SCase cases[] = {
      {"relative +100", with([](SDMBrushSettings& s) { s.altOn = s.altRel = true, s.altitude = 100; }), px(31950, 0),
       px(32000, 0)},
      {"relative -100", with([](SDMBrushSettings& s) { s.altOn = s.altRel = true, s.altitude = -100; }), px(-31950, 0),
       px(-32000, 0)},
      {"absolute 40000", with([](SDMBrushSettings& s) { s.altOn = true, s.altitude = 40000; }), px(5, 0), px(32000, 0)},
      {"erosion +3", with([](SDMBrushSettings& s) {
         s.on[kSliderErosion] = s.rel[kSliderErosion] = true, s.slider[kSliderErosion] = 3;
       }),
       px(0, 9), px(0, 10)},
      {"nothing checked", SDMBrushSettings{}, px(123, 4), px(123, 4)},
  };
  (void)p;
  // The sums pass a limit in some cases: 31950 + 100 is held to 32000, and erosion 9 + 3 to 10. No
  // project is needed, as none of the cases sets a climate.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    DMpxl q = c.before;
    EXPECT_TRUE(ApplyDMSettings(c.s, nullptr, q));
    EXPECT_EQ(std::memcmp(&q, &c.after, sizeof(DMpxl)), 0);
  }
}

TEST_F(ViewBrushTest, DesignMapBrushAddsAMissingClimate) {
  CResourceLibrary* lib = GetResourceLibrary();
  ASSERT_NE(lib, nullptr);
  // Fills the library up to two climates; the last one is then used, and the assertion below makes
  // sure the project does not have it yet.
  while (lib->GetClimateCount() < 2) {
    CClimate* c = nullptr;
    ASSERT_TRUE(lib->CreateClimate(&c));
    c->m_Name = "Test climate " + std::to_string(lib->GetClimateCount());
  }
  const int app = lib->GetClimateCount() - 1;
  CClimate* wanted = nullptr;
  ASSERT_TRUE(lib->GetClimate(app, &wanted));
  ASSERT_LT(group->GetClimateIndex(wanted->m_Name.c_str()), 0);
  SDMBrushSettings s;
  s.climateOn = true, s.climateApp = app;
  DMpxl q{};
  ASSERT_TRUE(ApplyDMSettings(s, group, q));
  EXPECT_EQ(q.Climate, group->GetClimateIndex(wanted->m_Name.c_str()));
  EXPECT_GE(group->GetClimateIndex(wanted->m_Name.c_str()), 0);
}

TEST_F(ViewBrushTest, ApplyToAllWithoutSelectionAsksAndNoChangesNothing) {
  RegisterUndo();
  g.autoBackup = true;
  // The whole-map backup is recorded through FakeAdd, so it appears as one undo entry.
  Register("Cresswold.ExtBackupMapList2", &FakeAdd);
  CMapWrap* map = MakeMap("DM", MAPTYPE_DM);
  CPaintToolCore core(4);
  core.Attach(group, view.get());
  core.dm.altOn = true, core.dm.altitude = 500;
  rec->QueueAnswer(IDNO);
  EXPECT_FALSE(core.OnApply());
  EXPECT_EQ(rec->Queries(), std::vector<std::string>{"Apply these settings to the WHOLE map?"});
  EXPECT_TRUE(g.undo.empty()) << "no backup";
  DMpxl q{};
  ASSERT_TRUE(map->GetPixel(3, 3, &q));
  EXPECT_EQ(q.Alt, 0);
  // Yes: backed up, every pixel set.
  rec->QueueAnswer(IDYES);
  EXPECT_TRUE(core.OnApply());
  EXPECT_EQ(g.undo.size(), 1u);
  ASSERT_TRUE(map->GetPixel(31, 31, &q));
  EXPECT_EQ(q.Alt, 500);
  // A selection on the design map narrows it.
  view->SetSelArea(2, 2, 3, 4);
  core.dm.altitude = 7;
  rec->QueueAnswer(IDYES);
  EXPECT_TRUE(core.OnApply());
  EXPECT_EQ(rec->Queries().back(), "Apply these settings to the selected area?");
  ASSERT_TRUE(map->GetPixel(3, 4, &q));
  EXPECT_EQ(q.Alt, 7);
  ASSERT_TRUE(map->GetPixel(4, 4, &q));
  EXPECT_EQ(q.Alt, 500);
}

// ---- Pixel editor ----

TEST_F(ViewBrushTest, PixelEditorValues) {
  DMpxl p{};
  p.Erosion = 200, p.Alt = 100;
  SEditPixelDM e;
  e.AttachPixel(p, group);
  // Loading holds the stored 200 to the limit of 10; the altitude is limited later, when the pixel
  // is stored.
  EXPECT_EQ(e.erosion, 10);
  e.altitude = 40000;
  ASSERT_TRUE(e.StorePixel(p, group));
  EXPECT_EQ(p.Erosion, 10);
  EXPECT_EQ(p.Alt, 32000);
  e.altitude = -40000;
  ASSERT_TRUE(e.StorePixel(p, group));
  EXPECT_EQ(p.Alt, -32000);
  // Plateau "Small" switched to Mountain: "Small" again, 0.
  e.specialType = 3, e.specialParam = 2;
  // FillParam returns the choices for the current type and also adjusts specialParam to fit them,
  // so it has to be called after each change of type.
  EXPECT_EQ(e.FillParam().size(), 3u);
  EXPECT_EQ(e.specialParam, 2);
  e.specialType = 2;
  // "Small" is the third choice for type 3 but the first for type 2, so the selection moves from 2
  // to 0 by its text.
  EXPECT_EQ(e.FillParam(), (std::vector<std::string>{"Small", "Big"}));
  EXPECT_EQ(e.specialParam, 0);
  // Three overlays: a stored 7 becomes the last, 2.
  {
    CSettingsTree::CLock lock(*GetSettingsTree());
    CVarList* overlays = GetSettingsTree()->GetList("Overlays", true);
    while (overlays->GetCount() > 0) overlays->DeleteItemI(0);
    for (const char* name : {"Crater", "Island", "Ridge"}) overlays->Create(VarID_varlist, name);
  }
  // Labels count from 1 and the parameter from 0, so the last of three is "3: Ridge" with value 2.
  e.specialType = 5, e.specialParam = 7;
  EXPECT_EQ(e.FillParam(), (std::vector<std::string>{"1: Crater", "2: Island", "3: Ridge"}));
  EXPECT_EQ(e.specialParam, 2);
  ASSERT_TRUE(e.StorePixel(p, group));
  EXPECT_EQ(p.SpecialParam, 2);
}

}  // namespace
}  // namespace vorn
