// The view's overlays and mouse tools without a window: the scale bar, the
// drape, the tab strip, the gestures, the mouse mode, the edit dispatch,
// the status and ruler texts and the water flood.
#include <gtest/gtest.h>


#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/progress/ProgressDlg.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "project/resources/Climate.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/Scheme.h"
#include "support/core/ReportRecorder.h"
#include "support/maps/TestFormatProvider.h"
#include "view/ViewProjectTest.h"
#include "view/ViewRampMap.h"
#include "view/ViewTools.h"
#include "view/VornView.h"
#include "view/VornViewHost.h"

namespace vorn {
namespace {

// ---- Scale bar ----

TEST(ViewScaleBar, LengthsLabelsAndDivisions) {
  struct SCase {
    const char* what;
    double scale;
    int visibleW;
    double zoom;
    int screenW;
    bool shown;
    const char* label;
    int divisions;
  } cases[] = {
      {"3000 m visible", 1.0, 3000, 0.2, 600, true, "1km", 10},
      {"750 m visible", 1.0, 750, 0.8, 600, true, "200m", 4},
      // Truncating the exponent gave a bar four times too long, "1m".
      {"0.75 m visible", 0.01, 75, 8.0, 600, true, "0.2m", 4},
      {"99 pixels wide", 1.0, 3000, 0.033, 99, false, "", 0},
      {"100 pixels wide", 1.0, 3000, 0.033, 100, true, "1km", 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SScaleBar bar = PlanScaleBar(c.scale, c.visibleW, c.zoom, 0, 0, c.screenW, 400);
    EXPECT_EQ(bar.shown, c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(bar.label, c.label);
    EXPECT_EQ(bar.divisions, c.divisions);
    // The bar's length on screen is its metres at the zoom.
    EXPECT_NEAR(bar.r - bar.x, bar.metres / c.scale * c.zoom, 1.0);
    EXPECT_EQ(bar.r, c.screenW - 8 * int(bar.label.size()) - 15);
  }
}

// ---- Drape ----

TEST(ViewDrape, ALargeLayerIsSampledDownTogether) {
  const SDrapePlan p = PlanLayerDrape(10000, 6000);
  EXPECT_EQ(p.width, 2500);
  EXPECT_EQ(p.height, 1500);
  EXPECT_EQ(p.step, 4);
  const SDrapePlan q = PlanLayerDrape(4096, 100);
  EXPECT_EQ(q.step, 1);
}

TEST(ViewDrape, BlendTable) {
  const ViewColour white = MakeViewColour(255, 255, 255), black = 0, map = MakeViewColour(100, 50, 200),
                   drape = MakeViewColour(20, 250, 0);
  SDrapeOptions keys;  // background key on (white), foreground off
  SDrapeOptions fore = keys;
  fore.foreKeyOn = true, fore.foreKey = map;
  struct SCase {
    const char* what;
    ViewColour c, d;
    SDrapeOptions o;
    ViewColour want;
  } cases[] = {
      {"white drape pixel, background key", map, white, keys, map},
      {"map pixel is the foreground key", map, drape, fore, drape},
      {"transparency 0.5: the mean", map, drape, keys, MakeViewColour(60, 150, 100)},
      {"black drape, no key", map, black, keys, MakeViewColour(50, 25, 100)},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DrapeBlend(c.c, c.d, c.o), c.want);
  }
}

// ---- Gestures ----

TEST(ViewGestures, ZoomPanAndSelectTable) {
  // Zoom boxes grow to 21 about their centre.
  EXPECT_EQ(ZoomBoxArea({100, 100, 104, 149}).Width(), 21);
  EXPECT_EQ(ZoomBoxArea({100, 100, 104, 149}).Height(), 51);
  EXPECT_EQ(ZoomBoxArea({100, 100, 149, 104}).Width(), 21);
  EXPECT_EQ(ZoomBoxArea({100, 100, 149, 104}).Height(), 21);
  EXPECT_EQ(ZoomBoxArea({10, 10, 60, 70}), (SMapRect{10, 10, 60, 70}));
  // A click at the corner is clipped, not shifted.
  EXPECT_EQ(ZoomClickArea(0, 0, {0, 0, 99, 99}, 100, 100), (SMapRect{0, 0, 25, 25}));
  EXPECT_EQ(ZoomClickArea(99, 99, {0, 0, 99, 99}, 100, 100), (SMapRect{74, 74, 99, 99}));
  // Zoom 8.5: refused on the heightfield, allowed on the design map.
  EXPECT_FALSE(ZoomGestureAllowed(8.5, 200));
  EXPECT_TRUE(ZoomGestureAllowed(8.5, 100));
  EXPECT_FALSE(ZoomGestureAllowed(30.0, 100));
  // Panning stops at the first and last rows and columns.
  struct SPan {
    int dx, dy, wantX, wantY;
  } pans[] = {{-50, 0, -10, 0}, {50, 0, 40, 0}, {0, -50, 0, -20}, {0, 70, 0, 60}, {5, 5, 5, 5}};
  for (const SPan& p : pans) {
    int dx = p.dx, dy = p.dy;
    ClampPan(dx, dy, {10, 20, 59, 39}, 100, 100);
    EXPECT_EQ(dx, p.wantX) << p.dx;
    EXPECT_EQ(dy, p.wantY) << p.dy;
  }
  // A selection from left of the map starts at column 0; one that misses
  // the map is refused.
  SMapRect sel;
  ASSERT_TRUE(SelectionFromCorners(-5.0, 20.5, 3.2, 9.9, 50, 40, sel));
  EXPECT_EQ(sel, (SMapRect{0, 3, 20, 9}));
  ASSERT_TRUE(SelectionFromCorners(10, 80, -3, 60, 50, 40, sel));
  EXPECT_EQ(sel, (SMapRect{10, 0, 49, 39}));
  EXPECT_FALSE(SelectionFromCorners(60, 80, 3, 9, 50, 40, sel));
  // Entering zoom mode at base zoom: the previous view is the whole map.
  bool base = false;
  EXPECT_EQ(ZoomOutPreviousView({0, 0, 99, 79}, 100, 80, base), (SMapRect{0, 0, 99, 79}));
  EXPECT_TRUE(base);
  EXPECT_EQ(ZoomOutPreviousView({40, 40, 49, 49}, 100, 80, base), (SMapRect{35, 35, 55, 55}));
  EXPECT_FALSE(base);
}

TEST(ViewGestures, TheViewPansZoomsAndSelects) {
  CVornView view;
  view.SetMapSize(100, 100);
  view.SetClientSize(100, 100);
  view.CalcZoom(0, 0, 19, 19);  // zoom 5
  ASSERT_DOUBLE_EQ(view.GetZoom(), 5.0);
  // Dragging right by 50 pixels shows 10 columns further left: none left.
  EXPECT_FALSE(view.PanDrag(0, 50, 50, 50));
  EXPECT_TRUE(view.PanDrag(50, 50, 0, 50));
  EXPECT_EQ(view.VisibleRect(), (SMapRect{10, 0, 29, 19}));
  // A zoom box over the map's top-left quarter of the screen.
  view.SetBaseZoom();
  ASSERT_TRUE(view.ZoomGesture(0, 0, 49, 49));
  EXPECT_EQ(view.VisibleRect(), (SMapRect{0, 50, 49, 99}));
  view.RestorePreviousView();
  EXPECT_TRUE(view.IsBaseZoom());
}

// ---- Mouse mode ----

TEST(ViewMouseMode, CodesOutsideTheRangeChangeNothing) {
  CVornView view;
  int calls = 0;
  view.SetMouseModeHook([&calls](int, int) { ++calls; });
  ASSERT_TRUE(view.SetMouseMode(3));
  for (int bad : {13, -1, 100}) {
    EXPECT_FALSE(view.SetMouseMode(bad)) << bad;
    EXPECT_EQ(view.GetMouseMode(), 3);
  }
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(view.SetMouseMode(12));
  EXPECT_STREQ(MouseModeStatusText(10), "Noah mode");
}

// ---- Tabs ----

std::vector<STabSource> Maps(int n) {
  std::vector<STabSource> maps;
  for (int i = 0; i < n; ++i) maps.push_back({"M" + std::to_string(i), "", false});
  return maps;
}

TEST(ViewTabs, GeometryScrollingAndHits) {
  CTabStrip tabs;
  tabs.Rebuild(Maps(11), "M10", 900, true);
  EXPECT_EQ(tabs.TotalWidth(), 1122);
  EXPECT_EQ(tabs.Tabs()[10].left, 1022);
  EXPECT_TRUE(tabs.CanScrollRight() || tabs.CanScrollLeft());
  // The active tab lies clear of the buttons.
  const SMapTab& active = tabs.Tabs()[tabs.Active()];
  EXPECT_LE(active.right - tabs.ScrollOffset(), 900 - CTabStrip::kScrollArea);
  EXPECT_GE(active.left - tabs.ScrollOffset(), 0);
  // The first tab shown at the start.
  CTabStrip first;
  first.Rebuild(Maps(11), "M0", 900, true);
  EXPECT_EQ(first.ScrollOffset(), 0);
  EXPECT_TRUE(first.CanScrollRight());
  EXPECT_FALSE(first.CanScrollLeft());
  struct SHit {
    int x, y, want;
  } hits[] = {{2, 10, 0},
              {102, 10, 0},
              {103, 10, -1},
              {104, 10, 1},
              {50, 25, -1},
              {50, 24, 0},
              {900 - 10, 10, CTabStrip::kHitRight},
              {900 - 30, 10, CTabStrip::kHitLeft},
              {900 - 30, 2, -1},
              {900 - 23, 10, -1}};
  for (const SHit& h : hits) EXPECT_EQ(first.HitTest(h.x, h.y, 900), h.want) << h.x << "," << h.y;
  // The scroll buttons step 20 pixels.
  EXPECT_TRUE(first.ScrollBy(20, 900));
  EXPECT_EQ(first.ScrollOffset(), 20);
  EXPECT_TRUE(first.CanScrollLeft());
  EXPECT_TRUE(first.ScrollBy(-50, 900));
  EXPECT_EQ(first.ScrollOffset(), 0);
  // Held over a button, each tick scrolls on; 11 tabs on 900 pixels stop at
  // the first step that brings the last tab clear of the buttons (past
  // 1122 - 900 + 46 = 268).
  struct SHeld {
    bool captured;
    int hover;
    int ticks;
    int offset;
  } held[] = {{false, CTabStrip::kHitRight, 3, 0}, {true, 4, 3, 0},   {true, CTabStrip::kHitRight, 3, 60},
              {true, CTabStrip::kHitRight, 20, 280}, {true, CTabStrip::kHitLeft, 2, 240}, {true, CTabStrip::kHitLeft, 20, 0}};
  for (const SHeld& h : held) {
    first.captured = h.captured;
    first.hover = h.hover;
    for (int i = 0; i < h.ticks; ++i) first.ScrollHeld(900);
    EXPECT_EQ(first.ScrollOffset(), h.offset) << h.captured << " " << h.hover << " " << h.ticks;
  }
  EXPECT_FALSE(first.ScrollHeld(900));  // at 0 nothing moves
  first.captured = false;
  first.hover = -1;
  // Fits: no buttons.
  CTabStrip few;
  few.Rebuild(Maps(3), "M1", 900, true);
  EXPECT_FALSE(few.ButtonsShown());
  EXPECT_EQ(few.Active(), 1);
}

class ViewToolsProjectTest : public ViewProjectTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartProject());
    // The drape mosaic of a layer needs a format for RGB maps.
    ASSERT_TRUE(fmt.Install());
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_RGB, "tfm"), nullptr);
  }
  CTestFormatProvider fmt;
};

TEST_F(ViewToolsProjectTest, TheStripFollowsTheReadyMapsAndMovesTheMapArea) {
  CVornView view;
  view.SetJobStarter([] { return true; });
  view.SetClientSize(400, 300);
  view.PrepareTabList();
  EXPECT_FALSE(view.Tabs().Shown());
  EXPECT_EQ(view.AreaTop(), 0);
  CMapWrap* hf = MakeRampHF("HF", 40, 30);
  ASSERT_NE(hf, nullptr);
  ASSERT_NE(MakeRampHF("WM", 40, 30), nullptr);
  ASSERT_TRUE(view.ActivateMap("HF", true));
  EXPECT_TRUE(view.PrepareTabList());
  ASSERT_EQ(view.Tabs().Count(), 2);
  EXPECT_EQ(view.Tabs().Active(), 0);
  EXPECT_EQ(view.Tabs().Tabs()[0].label, "Heightfield");
  EXPECT_EQ(view.AreaTop(), 25);
  // The map fits below the strip: 275 / 30 rows.
  EXPECT_DOUBLE_EQ(view.GetZoom(), 275.0 / 30.0);
  EXPECT_FALSE(view.PrepareTabList());
  // The strip's hits at the view's client width; none below the strip.
  EXPECT_EQ(view.TabHitTest(10, 10), 0);
  EXPECT_EQ(view.TabHitTest(110, 10), 1);
  EXPECT_EQ(view.TabHitTest(10, 30), -1);
  // A disabled strip leaves the whole client to the map and hits nothing.
  view.Tabs().enabled = false;
  view.UpdateMapArea();
  EXPECT_EQ(view.AreaTop(), 0);
  EXPECT_EQ(view.TabHitTest(10, 10), -1);
  view.Tabs().enabled = true;
  view.UpdateMapArea();
  EXPECT_EQ(view.AreaTop(), 25);
  // A busy map keeps its tab.
  ASSERT_TRUE(hf->SetBusyFlag(true));
  EXPECT_TRUE(view.PrepareTabList());
  ASSERT_EQ(view.Tabs().Count(), 2);
  EXPECT_TRUE(view.Tabs().Tabs()[0].busy);
  hf->SetBusyFlag(false);
  // No ready map: the strip goes and the map area fills the client.
  hf->SetMapFlag(MAPFLAG_IsReady, false);
  CMapWrap* wm = nullptr;
  ASSERT_TRUE(GetMap("WM", &wm));
  wm->SetMapFlag(MAPFLAG_IsReady, false);
  EXPECT_TRUE(view.PrepareTabList());
  EXPECT_FALSE(view.Tabs().Shown());
  EXPECT_EQ(view.AreaTop(), 0);
}

// ---- Edit dispatch ----

TEST_F(ViewToolsProjectTest, EditActiveTable) {
  CVornView view;
  view.SetJobStarter([] { return true; });
  std::vector<int> ran;
  view.SetCommandRunner([&ran](int id) { return ran.push_back(id), true; });
  std::vector<std::string> notes;
  struct SCase {
    const char* name;
    int type;
    bool want;
    int command;
    const char* note;
  } cases[] = {
      {"W16", MAPTYPE_WORD, false, 0, nullptr},
      // The 3D view ships: it is asked, and without a window system it says so.
      {"HF", MAPTYPE_HF, false, 0, "CVistrelWnd::CreateWnd error:\r\n - cannot create window"},
      {"WS", MAPTYPE_HF, false, 0, "Sorry, no tool is avalable for this map."},
      {"B8", MAPTYPE_BYTE, true, 284, nullptr},
      {"TX", MAPTYPE_RGB, true, 33080, nullptr},
      {"IMG", MAPTYPE_RGB, true, 287, nullptr},
      {"DM", MAPTYPE_DM, true, 32840, nullptr},
      {"WM", MAPTYPE_WM, true, 32847, nullptr},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMapWrap* map = nullptr;
    ASSERT_TRUE(GetOrCreateMap(c.name, &map));
    ASSERT_TRUE(map->InitMap(4, 4, c.type, 1.0f, false));
    map->SetMapFlag(MAPFLAG_IsReady, true);
    ASSERT_TRUE(view.ActivateMap(c.name, true));
    ran.clear();
    const size_t before = fx->ReadLog().size();
    EXPECT_EQ(view.OnToolsEditActive(c.name), c.want);
    EXPECT_EQ(ran, c.command ? std::vector<int>{c.command} : std::vector<int>{});
    const std::string log = fx->ReadLog().substr(before);
    std::string note = c.note ? c.note : "";
    std::erase(note, '\r');  // the log has no CR
    if (c.note) {
      EXPECT_NE(log.find(note), std::string::npos) << log;
    }
  }
  // Another map than the shown one: shown first, with the editor request.
  EXPECT_TRUE(view.OnToolsEditActive("DM"));
  SRedrawRequests req = view.Mailbox().Take();
  EXPECT_TRUE(req.showMap);
  EXPECT_EQ(req.mapName, "DM");
  EXPECT_FALSE(view.OnToolsEditActive("nowhere"));
}

// ---- Selection and the script functions through the window services ----

class CViewOnlyUi : public CHeadlessUi {
 public:
  IViewHost* View() override { return &host; }
  CVornViewHost host;
};

TEST_F(ViewToolsProjectTest, SelectionMouseModeAndDrapeThroughTheInterface) {
  auto view = std::make_shared<CVornView>();
  view->SetJobStarter([] { return true; });
  view->SetClientSize(64, 48);
  CViewOnlyUi ui;
  ui.host.SetView(view);
  SetHostUi(&ui);
  ASSERT_NE(MakeRampHF("HF", 32, 24), nullptr);
  CMapWrap* empty = nullptr;
  ASSERT_TRUE(GetOrCreateMap("AM", &empty));
  {
    CHostUiCall call;
    IViewHost& v = call.View();
    ASSERT_TRUE(v.SetSelArea2("HF", 9, 7, 2, 3));
    std::string name;
    int x1, x2, y1, y2;
    ASSERT_TRUE(v.GetSelArea(name, x1, x2, y1, y2));
    EXPECT_EQ(name, "HF");
    EXPECT_EQ((std::vector<int>{x1, x2, y1, y2}), (std::vector<int>{2, 9, 3, 7}));
    EXPECT_FALSE(v.SetSelArea2("AM", 1, 1, 2, 2));
    ASSERT_TRUE(v.SetSelArea2("HF", -1, -1, -1, -1));
    ASSERT_TRUE(v.GetSelArea(name, x1, x2, y1, y2));
    EXPECT_EQ(name, "");
    EXPECT_EQ(x1, -1);
    // Mouse modes.
    EXPECT_TRUE(v.SetMouseMode(2));
    EXPECT_FALSE(v.SetMouseMode(13));
    EXPECT_EQ(v.GetMouseMode(), 2);
  }
  // The script functions reach the view.
  auto callFn = [](const char* fn, CVar* args, VarTypeID type) {
    auto rval = std::make_unique<CVar>();
    rval->Create(type, "rval");
    CQevRegistry::CallByName(fn, args, rval.get());
    return rval;
  };
  CVar args;
  args.Create(VarID_varlist, "ArgList");
  const int32_t bad = 13;
  args.As<CVarList>()->AddValue(VarID_int, "MouseMode", &bad);
  callFn("view.SetMouseMode", &args, VarID_void);
  EXPECT_EQ(view->GetMouseMode(), 2);
  // A drape from a layer: the heightfield's colours.
  CVar drape;
  drape.Create(VarID_varlist, "ArgList");
  const std::string name = "HF";
  drape.As<CVarList>()->AddValue(VarID_string, "DrapeName", &name);
  auto ok = callFn("view.ImageDrape.Load", &drape, VarID_bool);
  EXPECT_TRUE(*ok->As<bool>());
  EXPECT_TRUE(view->IsImageDrapeShown());
  // A failed load leaves no drape shown.
  CVar missing;
  missing.Create(VarID_varlist, "ArgList");
  const std::string nowhere = "/nowhere/drape.png";
  const int32_t fileMode = 1;
  missing.As<CVarList>()->AddValue(VarID_string, "DrapeName", &nowhere);
  missing.As<CVarList>()->AddValue(VarID_int, "NameMode", &fileMode);
  ok = callFn("view.ImageDrape.Load", &missing, VarID_bool);
  EXPECT_FALSE(*ok->As<bool>());
  EXPECT_FALSE(view->IsImageDrapeShown());
  SetHostUi(nullptr);
  ui.host.SetView(nullptr);
}

TEST(ViewDrape, BlinkingAlternatesTheShownBuffer) {
  CVornView view;
  // Without a drape nothing blinks.
  EXPECT_FALSE(view.BlinkTick(50));
  EXPECT_FALSE(view.ShowDrapeBuffer());
}

TEST_F(ViewToolsProjectTest, BlinkingAtOneSecondFlipsAfterEachPeriod) {
  ASSERT_NE(MakeRampHF("HF", 8, 8), nullptr);
  CVornView view;
  view.SetJobStarter([] { return true; });
  SDrapeOptions o;
  o.blink = true, o.blinkPeriodMs = 1000;
  ASSERT_TRUE(view.LoadImageDrape("HF", 0, o)) << fx->ReadLog();
  std::vector<bool> shown;
  for (int tick = 0; tick < 126; ++tick) {
    view.BlinkTick(50);
    if (tick % 21 == 20) shown.push_back(view.ShowDrapeBuffer());
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, true, false}));
}

// The progress windows a test sees: each title as shown, its maximum, the
// last count drawn and whether it went again.
class CProgressRecorder : public CHeadlessUi {
 public:
  struct SShown {
    std::string title;
    int64_t max = 0, last = 0;
    bool hidden = false;
  };
  struct CView : IProgressDlgView {
    CProgressRecorder* owner;
    CCalcProgress_dlg* dlg;
    size_t index = 0;
    bool IsViewThread() const override { return true; }
    void ShowView(int) override {
      index = owner->shown.size();
      owner->shown.push_back({dlg->GetTitle(), dlg->GetProgressMax(), 0, false});
    }
    void HideView() override {
      owner->shown[index].last = dlg->GetProgress();
      owner->shown[index].hidden = true;
    }
    void SetCaption(const std::string&) override {}
    void SetBarPos(int) override {}
    void PumpMessages(bool) override {}
  };
  std::unique_ptr<IProgressDlgView> CreateProgressDlgView(CCalcProgress_dlg& dlg) override {
    auto view = std::make_unique<CView>();
    view->owner = this;
    view->dlg = &dlg;
    return view;
  }
  std::vector<SShown> shown;
};

// A layer of another type is sampled into the drape under "Creating drape";
// an RGB layer is taken as it is, without one.
TEST_F(ViewToolsProjectTest, SamplingALayerShowsItsProgressWindow) {
  ASSERT_NE(MakeRampHF("HF", 12, 5), nullptr);
  CMapWrap* rgb = nullptr;
  ASSERT_TRUE(GetOrCreateMap("Photo", &rgb));
  ASSERT_TRUE(rgb->InitMap(12, 5, MAPTYPE_RGB, 1.0f, false));
  CProgressRecorder ui;
  SetHostUi(&ui);
  CVornView view;
  view.SetJobStarter([] { return true; });
  ASSERT_TRUE(view.LoadImageDrape("HF", 0, SDrapeOptions{})) << fx->ReadLog();
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].title, "Creating drape");
  EXPECT_EQ(ui.shown[0].max, 60);
  EXPECT_EQ(ui.shown[0].last, 60);
  EXPECT_TRUE(ui.shown[0].hidden);
  // (Freeing the first drape's mosaic shows its own window.)
  ASSERT_TRUE(view.LoadImageDrape("Photo", 0, SDrapeOptions{}));
  EXPECT_EQ(std::count_if(ui.shown.begin(), ui.shown.end(),
                          [](const CProgressRecorder::SShown& w) { return w.title == "Creating drape"; }),
            1);
  SetHostUi(nullptr);
}

// ---- Texts ----

TEST(ViewTexts, RulerDistancesAndAltitudes) {
  struct SCase {
    int x2;
    double scale;
    const char* distance;
  } cases[] = {{99, 1.0, "Distance = 99.00m"},
               {1999, 1.0, "Distance = 1999m"},
               {99999, 1.0, "Distance = 100.00km"},
               {100000, 1.0, "Distance = 100km"}};
  for (const SCase& c : cases) {
    const std::string t = FormatRulerMessage(0, 0, c.x2, 0, c.scale, false, 0, 0);
    EXPECT_NE(t.find(c.distance), std::string::npos) << t;
  }
  // 99999 m is below 100 km: two decimals of km.
  EXPECT_NE(FormatRulerMessage(0, 0, 99990, 0, 1.0, false, 0, 0).find("Distance = 99.99km"), std::string::npos);
  // No movement on the heightfield.
  const std::string still = FormatRulerMessage(3, 4, 3, 4, 10.0, true, 50, 50);
  EXPECT_EQ(still, "(3, 4) to (3, 4)\nDistance = 0.00m\nAltitude difference = 0.00m\nAverage slope = 90.0 degrees");
  // Downhill by 2500 m: metres, two decimals.
  EXPECT_NE(FormatRulerMessage(0, 0, 10, 0, 10.0, true, 3000, 500).find("Altitude difference = -2500.00m"),
            std::string::npos);
  EXPECT_EQ(FormatDragDistance(std::sqrt(2.0) * 10.0), "Distance = 14m");
  EXPECT_EQ(FormatWordPixelInfo(1, 2, 513),
            "16-bit map pixel (1, 2)\nDecimal = 513\r\nHex = 0x0102\r\nHigh byte = 2\r\nLow byte = 1");
}

// ---- Water flood ----

TEST(ViewFlood, LevelsAndAreaLimits) {
  float level = 0;
  ASSERT_TRUE(FloodLevel(true, 5, 120, level));
  EXPECT_FLOAT_EQ(level, 125);
  ASSERT_TRUE(FloodLevel(false, 5, 120, level));
  EXPECT_FLOAT_EQ(level, 5);
  EXPECT_FALSE(FloodLevel(true, -1, 120, level));
  ASSERT_TRUE(FloodLevel(false, -3, 120, level));
  struct SCase {
    bool test;
    float km2, scale;
    bool ok;
    int32_t want;
  } cases[] = {{true, 10, 10, true, 100000},      {false, 10, 10, true, -1}, {true, -1, 10, true, -1},
               {true, 10000, 1, true, INT32_MAX}, {true, 10, 0, false, 0},   {false, 10, -2, false, 0}};
  for (const SCase& c : cases) {
    int32_t area = 0;
    EXPECT_EQ(FloodMaxArea(c.test, c.km2, c.scale, area), c.ok);
    if (c.ok) { EXPECT_EQ(area, c.want); }
  }
}

TEST_F(ViewToolsProjectTest, FloodClickRefusalsStartNoJob) {
  CMapWrap* hf = MakeRampHF("HF", 8, 8);
  ASSERT_NE(hf, nullptr);
  SFloodSettings s;
  s.depthMode = true, s.value = -2;
  const size_t before = fx->ReadLog().size();
  EXPECT_FALSE(FloodClick(s, 1, 1));
  EXPECT_NE(fx->ReadLog().find("Sorry, you can't flood with negative water depth", before), std::string::npos);
  EXPECT_FALSE(group->IsBusy());
}

TEST_F(ViewToolsProjectTest, DeleteClickIgnoresDryAndWaterTablePixels) {
  CMapWrap* wm = nullptr;
  ASSERT_TRUE(GetOrCreateMap("WM", &wm));
  ASSERT_TRUE(wm->InitMap(4, 4, MAPTYPE_WM, 10.0f, false));
  WMpxl table{3, 90, 0, 10.0f};
  ASSERT_TRUE(wm->SetPixel(1, 1, &table));
  EXPECT_FALSE(DeleteWaterBodyClick(0, 0));  // dry
  EXPECT_FALSE(DeleteWaterBodyClick(1, 1));  // water table
  // A lake whose body is nameless: asked by its number (headless: OK).
  CWaterBody* body = nullptr;
  ASSERT_TRUE(mxWBL_AddWB(wm, &body));
  ASSERT_NE(body, nullptr);
  const int32_t id = body->WaterID;
  body->xCoord = 2, body->yCoord = 2;
  WMpxl lake{uint16_t(id), 30, 0, 12.0f};
  ASSERT_TRUE(wm->SetPixel(2, 2, &lake));
  const size_t before = fx->ReadLog().size();
  // Headless the question gets its default answer, OK: deleted.
  EXPECT_TRUE(DeleteWaterBodyClick(2, 2));
  EXPECT_NE(fx->ReadLog().find("Delete water body #" + std::to_string(id) + "?", before), std::string::npos);
  CWaterBody* gone = nullptr;
  EXPECT_FALSE(mxWBL_GetWB_by_ID(wm, id, &gone) && gone);
}

// Dialogs that answer as a user would: the byte editor types 77, the
// picker chooses a row by its text.
class CEditingUi : public CHeadlessUi {
 public:
  bool VarUI_EditVar(CVar* var, const char* title, CVarList*) override {
    titles.emplace_back(title ? title : "");
    if (var->GetType() == VarID_byte) *var->As<uint8_t>() = 77;
    if (var->GetType() == VarID_colour) *var->As<ColourRGB>() = {1, 2, 3};
    return true;
  }
  bool ChooseComboRow(const std::string& title, const std::vector<std::string>& rows, int, int& picked) override {
    titles.push_back(title);
    for (size_t i = rows.size(); i-- > 0;)
      if (rows[i] == pick) picked = int(i);  // the last row of that text
    return true;
  }
  std::vector<std::string> titles;
  std::string pick;
};

TEST_F(ViewToolsProjectTest, PixelEditsOfByteAndRgbMaps) {
  CEditingUi ui;
  SetHostUi(&ui);
  CVornView view;
  view.SetJobStarter([] { return true; });
  CMapWrap* b8 = nullptr;
  ASSERT_TRUE(GetOrCreateMap("B8", &b8));
  ASSERT_TRUE(b8->InitMap(4, 4, MAPTYPE_BYTE, 1.0f, false));
  ASSERT_TRUE(view.ActivateMap("B8", true));
  ASSERT_TRUE(EditPixelValue(view, 1, 2));
  uint8_t v = 0;
  ASSERT_TRUE(b8->GetPixel(1, 2, &v));
  EXPECT_EQ(v, 77);
  EXPECT_EQ(ui.titles.back(), "Edit 8-bit pixel (1, 2)");
  // With index names the picker: a name listed twice gives its first value.
  CVarList* settings = group->GetSettingsList();
  ASSERT_NE(settings, nullptr);
  CVar* var = nullptr;
  ASSERT_TRUE(settings->GetOrCreateEx(VarID_varlist, "MapViewOptions.B8.IndexNames", &var) && var);
  CVarList* names = var->As<CVarList>();
  const char* items[][2] = {{"v0", "grass"}, {"v1", "rock"}, {"v2", "grass"}};
  for (const auto& item : items) {
    const std::string text = item[1];
    ASSERT_TRUE(names->AddValue(VarID_string, item[0], &text));
  }
  ui.pick = "grass";
  ASSERT_TRUE(EditPixelValue(view, 1, 2));
  ASSERT_TRUE(b8->GetPixel(1, 2, &v));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(ui.titles.back(), "Set pixel value");
  // RGB maps edit a colour; "TX" is not edited here.
  CMapWrap* rgb = nullptr;
  ASSERT_TRUE(GetOrCreateMap("IMG", &rgb));
  ASSERT_TRUE(rgb->InitMap(4, 4, MAPTYPE_RGB, 1.0f, false));
  ASSERT_TRUE(view.ActivateMap("IMG", true));
  ASSERT_TRUE(EditPixelValue(view, 3, 3));
  uint8_t c[3] = {};
  ASSERT_TRUE(rgb->GetPixel(3, 3, c));
  EXPECT_EQ((std::vector<int>{c[0], c[1], c[2]}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ui.titles.back(), "Edit pixel (3, 3)");
  SetHostUi(nullptr);
}

// The application's design-map schemes become one of that name, set up by
// set under the settings tree's lock.
void SetOnlyDMScheme(const char* name, const std::function<void(CSchemeDM&)>& set) {
  CSettingsTree* tree = GetSettingsTree();
  ASSERT_NE(tree, nullptr);
  CSettingsTree::CLock lock(*tree);
  CVar* list = nullptr;
  ASSERT_TRUE(tree->AppVarList.GetOrCreateEx(VarID_varlist, "Display.Schemes.DM", &list) && list);
  CVarList* schemes = list->As<CVarList>();
  schemes->DeleteAll();
  CSchemeDM* scheme = nullptr;
  ASSERT_TRUE(schemes->CreateData(VarID_SchemeDM, name, reinterpret_cast<void**>(&scheme)) && scheme);
  set(*scheme);
}

TEST_F(ViewToolsProjectTest, DesignMapLabelsBySpecialFeature) {
  CMapWrap* dm = nullptr;
  ASSERT_TRUE(GetOrCreateMap("DM", &dm));
  ASSERT_TRUE(dm->InitMap(3, 1, MAPTYPE_DM, 10.0f, false));
  dm->SetMapFlag(MAPFLAG_IsReady, true);
  DMpxl px{};
  px.SpecialType = 2, px.SpecialParam = 1;
  ASSERT_TRUE(dm->SetPixel(0, 0, &px));
  px.SpecialType = 5, px.SpecialParam = 2;
  ASSERT_TRUE(dm->SetPixel(1, 0, &px));
  px = {};
  px.Lakes = 255;
  ASSERT_TRUE(dm->SetPixel(2, 0, &px));
  CVornView view;
  view.SetJobStarter([] { return true; });
  view.SetClientSize(90, 30);  // zoom 30: label mode
  ASSERT_TRUE(view.ActivateMap("DM", true));
  // A scheme whose mountain layer is shown and whose lakes carry labels.
  ASSERT_NO_FATAL_FAILURE(SetOnlyDMScheme("Labels", [](CSchemeDM& scheme) {
    scheme.m_Layers[11].schemeId = 40;
    scheme.m_Layers[7].textFlag = 1;
  }));
  std::vector<CVornView::SLabel> labels;
  ASSERT_TRUE(view.DesignMapLabels(labels));
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].text, "Mt 1");
  EXPECT_TRUE(labels[0].opaque);
  EXPECT_EQ(labels[0].back, MakeViewColour(255, 255, 255));
  EXPECT_EQ(labels[1].text, "Fo 3");
  EXPECT_EQ(labels[1].text_colour, MakeViewColour(255, 255, 255));
  EXPECT_EQ(labels[2].text, "L100");
  EXPECT_FALSE(labels[2].opaque);
  // Text positions: one pixel in from each pixel's top-left corner.
  EXPECT_EQ(labels[1].x, 31);
  EXPECT_EQ(labels[1].y, 1);
  EXPECT_EQ(view.LabelFontHeight(), 13);
}

// With the climate layer shown, the labels and the drape of the design map
// read their colours with the project's climate colours, as the render does.
TEST_F(ViewToolsProjectTest, DesignMapLabelsAndDrapeWithTheClimateLayerShown) {
  CResourceLibrary* lib = GetResourceLibrary();
  ASSERT_NE(lib, nullptr);
  if (lib->GetClimateCount() == 0) {
    CClimate* c = nullptr;
    ASSERT_TRUE(lib->CreateClimate(&c));
    c->m_Name = "Test climate";
  }
  ASSERT_TRUE(group->AddClimate(0));
  CClimate* climate = nullptr;
  ASSERT_TRUE(group->GetClimate(0, &climate) && climate);
  climate->m_DisplayCol = {30, 90, 150};
  CMapWrap* dm = nullptr;
  ASSERT_TRUE(GetOrCreateMap("DM", &dm));
  ASSERT_TRUE(dm->InitMap(3, 1, MAPTYPE_DM, 10.0f, false));
  dm->SetMapFlag(MAPFLAG_IsReady, true);
  DMpxl px{};
  px.Lakes = 255;
  ASSERT_TRUE(dm->SetPixel(2, 0, &px));
  CVornView view;
  view.SetJobStarter([] { return true; });
  view.SetClientSize(90, 30);  // zoom 30: label mode
  ASSERT_TRUE(view.ActivateMap("DM", true));
  ASSERT_NO_FATAL_FAILURE(SetOnlyDMScheme("Climates", [](CSchemeDM& scheme) {
    scheme.m_Layers[8].schemeId = 41;
    scheme.m_Layers[7].textFlag = 1;
  }));
  CReportRecorder rec;
  std::vector<CVornView::SLabel> labels;
  ASSERT_TRUE(view.DesignMapLabels(labels)) << testing::PrintToString(rec.Errors());
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "L100");
  // The climate's third, lightened by 60: the label's colour carries it.
  EXPECT_EQ(labels[0].text_colour, MakeViewColour(10 + 60, 30 + 60, 50 + 60));
  SDrapeOptions o;
  EXPECT_TRUE(view.LoadImageDrape("DM", 0, o));
  EXPECT_TRUE(rec.Errors().empty()) << testing::PrintToString(rec.Errors());
}

TEST_F(ViewToolsProjectTest, FloodClickHandsTheLevelAndAreaToTheProject) {
  ASSERT_NE(MakeRampHF("HF", 8, 8), nullptr);  // 10 m per pixel
  struct SCase {
    bool depth;
    float value;
    bool test;
    float km2;
    float level;
    int32_t maxArea;
  } cases[] = {
      {true, 5, true, 10, 65 + 5, 100000}, {false, 5, false, 10, 5, -1}, {false, -4, true, 1e9f, -4, INT32_MAX}};
  // Jobs run with a view installed.
  auto view = std::make_shared<CVornView>();
  CViewOnlyUi ui;
  ui.host.SetView(view);
  SetHostUi(&ui);
  // The flood job reads what the click handed over.
  const CalcStepFn flood = GetCalcStep(kJobManualFlood);
  float level = 0;
  int32_t area = 0;
  uint8_t type = 0;
  int runs = 0;
  ASSERT_TRUE(RegisterCalcStep(kJobManualFlood, [&](CMapGroup& g) {
    ++runs;
    CVarList* list = g.GetGroupVarList();
    return list->GetItemValueA("Temp.ManualFlood.WaterLevel", VarID_float, &level) &&
           list->GetItemValueA("Temp.ManualFlood.MaxArea", VarID_int, &area) &&
           list->GetItemValueA("Temp.ManualFlood.WaterType", VarID_byte, &type);
  }));
  for (const SCase& c : cases) {
    SFloodSettings s;
    s.depthMode = c.depth, s.value = c.value, s.overflowTest = c.test, s.maxAreaKm2 = c.km2, s.waterType = 30;
    const int before = runs;
    ASSERT_TRUE(FloodClick(s, 1, 1));  // ground 65 m
    group->WaitForWorker(-1);
    EXPECT_EQ(runs, before + 1);
    EXPECT_FLOAT_EQ(level, c.level);
    EXPECT_EQ(area, c.maxArea);
    EXPECT_EQ(type, 30);
  }
  // A negative depth starts nothing.
  SFloodSettings negative;
  negative.depthMode = true, negative.value = -1;
  const int before = runs;
  EXPECT_FALSE(FloodClick(negative, 1, 1));
  group->WaitForWorker(-1);
  EXPECT_EQ(runs, before);
  if (flood) RegisterCalcStep(kJobManualFlood, flood);
  SetHostUi(nullptr);
  ui.host.SetView(nullptr);
}

TEST_F(ViewToolsProjectTest, TextureAndWaterInformation) {
  CMapWrap* tx = nullptr;
  ASSERT_TRUE(GetOrCreateMap("TX", &tx));
  ASSERT_TRUE(tx->InitMap(8, 8, MAPTYPE_RGB, 1.0f, false));
  ASSERT_NE(MakeRampHF("HF", 4, 4), nullptr);  // companions at half the size
  CMapWrap* wm = nullptr;
  ASSERT_TRUE(GetOrCreateMap("WM", &wm));
  ASSERT_TRUE(wm->InitMap(4, 4, MAPTYPE_WM, 1.0f, false));
  const WMpxl lake{7, 30, 0, 12.5f};
  ASSERT_TRUE(wm->SetPixel(3, 1, &lake));
  CVornView view;
  view.SetJobStarter([] { return true; });
  ASSERT_TRUE(view.ActivateMap("TX", true));
  // Texture pixel (6, 3) reads the companions' pixel (3, 1).
  EXPECT_EQ(PixelInfoText(view, 6, 3), "Texture pixel (6, 3)\nAlt = 67.0m\nWater type = Lake\nWater level = 12.5m");
  ASSERT_TRUE(view.ActivateMap("WM", true));
  EXPECT_EQ(PixelInfoText(view, 3, 1),
            "Water map pixel (3, 1)\nWater type = Lake\nWater level = 12.5m\nWaterBodyID = 7\n");
  EXPECT_EQ(PixelInfoText(view, 0, 0), "Dry land at pixel (0, 0)\nLand altitude = 0.0m");
  EXPECT_EQ(PixelValueText(view, 3, 1), "Lake");
}

}  // namespace
}  // namespace vorn
