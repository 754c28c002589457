// The view's mouse tools without a window: the table of modes and what
// each tool is, and the gestures a window hands them (press, moves, end of
// the drag, release, double click, wheel) over a shown map.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "support/core/ReportRecorder.h"
#include "view/FakePaintTool.h"
#include "view/ViewProjectTest.h"
#include "view/ViewRampMap.h"
#include "view/VornView.h"
#include "view/tools/MouseTools.h"

namespace vorn {
namespace {

// ---- The table ----

// Every display code, and the ones each mode's tool works in.
const std::vector<int> kDisplayCodes = {0, 100, 200, 300, 400, 500, 510, 600, 700, 1000, 1100, 1200, 1300};

TEST(MouseToolTable, EveryModeHasItsTool) {
  const std::vector<int> any = kDisplayCodes;
  struct SCase {
    int mode;
    const char* status;
    EToolCursor cursor;
    ERubberBand band;
    bool outline, brush, hidesOthers, floodWindow;
    std::vector<int> fits;
    const char* ownMap;
  } cases[] = {
      {0, "Info/drag mode", EToolCursor::kArrow, ERubberBand::kNone, false, false, true, false, any, nullptr},
      {1, "Zoom mode", EToolCursor::kZoom, ERubberBand::kZoomBox, false, false, false, false, any, nullptr},
      {2, "Ruler mode", EToolCursor::kRuler, ERubberBand::kRulerLine, false, false, false, false, any, nullptr},
      {3, "Select mode", EToolCursor::kSelect, ERubberBand::kSelectBox, false, false, false, false, any, nullptr},
      {4, "Drawing mode", EToolCursor::kBrush, ERubberBand::kNone, true, true, true, false, {100}, "DM"},
      {5, "Drawing mode", EToolCursor::kBrush, ERubberBand::kNone, true, true, true, false, {400}, "AM"},
      {6, "", EToolCursor::kBrush, ERubberBand::kNone, true, true, true, false, {700}, "TX"},
      {7, "Drawing mode", EToolCursor::kBrush, ERubberBand::kNone, true, true, true, false, {1000}, nullptr},
      {8, "Drawing mode", EToolCursor::kBrush, ERubberBand::kNone, true, true, true, false, {600, 700, 1200}, nullptr},
      // The RGBA brush has a radius like the others: its outline shows.
      {9, "", EToolCursor::kBrush, ERubberBand::kNone, true, true, true, false, {1300}, nullptr},
      {10, "Noah mode", EToolCursor::kFlood, ERubberBand::kNone, false, false, true, true, {200, 500}, nullptr},
      {11,
       "Delete water mode",
       EToolCursor::kDeleteWater,
       ERubberBand::kNone,
       false,
       false,
       true,
       true,
       {500},
       nullptr},
      {12, "", EToolCursor::kBrush, ERubberBand::kNone, true, true, true, false, {1000, 1100, 1300}, nullptr},
  };
  CVornView view;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.mode);
    CMouseTool* tool = view.MouseTool(c.mode);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Mode(), c.mode);
    EXPECT_STREQ(tool->StatusText(), c.status);
    EXPECT_STREQ(MouseModeStatusText(c.mode), c.status);
    EXPECT_EQ(tool->Cursor(), c.cursor);
    EXPECT_EQ(MouseModeCursor(c.mode), c.cursor);
    EXPECT_EQ(tool->RubberBand(), c.band);
    EXPECT_EQ(tool->ShowsBrushOutline(), c.outline);
    EXPECT_EQ(tool->HidesOtherToolWindows(), c.hidesOthers);
    EXPECT_EQ(tool->UsesFloodWindow(), c.floodWindow);
    std::vector<int> fits;
    for (int d : kDisplayCodes)
      if (tool->FitsDisplay(d)) fits.push_back(d);
    EXPECT_EQ(fits, c.fits);
    CBrushTool* brush = view.BrushTool(c.mode);
    ASSERT_EQ(brush != nullptr, c.brush);
    EXPECT_EQ(tool->AsBrush(), brush);
    if (!brush) continue;
    EXPECT_STREQ(brush->OwnMap(), c.ownMap);
    EXPECT_NE(std::string(brush->StrokeRecord()).find("brush stroke"), std::string::npos);
    // Only the indexed brush asks for index names; only the design-map
    // brush opens a guide page first.
    EXPECT_EQ(brush->NeedsIndexNames(), c.mode == 12);
    EXPECT_EQ(brush->GuidePage(), c.mode == 4 ? 6 : 0);
  }
  // Codes outside the table have no tool; the cursor is the arrow.
  for (int bad : {-1, 13, 100}) {
    EXPECT_EQ(FindMouseModeRow(bad), nullptr) << bad;
    EXPECT_EQ(MakeMouseTool(view, bad), nullptr) << bad;
    EXPECT_EQ(view.MouseTool(bad), nullptr) << bad;
    EXPECT_EQ(MouseModeCursor(bad), EToolCursor::kArrow) << bad;
    EXPECT_STREQ(MouseModeStatusText(bad), "") << bad;
  }
}

TEST(MouseToolTable, TheCurrentToolFollowsTheMode) {
  CVornView view;
  EXPECT_EQ(&view.MouseTool(), view.MouseTool(0));
  ASSERT_TRUE(view.SetMouseMode(kMouseBrushRgba));
  EXPECT_EQ(view.MouseTool().Mode(), 9);
  // A refused code keeps the tool.
  EXPECT_FALSE(view.SetMouseMode(13));
  EXPECT_EQ(&view.MouseTool(), view.MouseTool(9));
  // Each view has its own tools.
  CVornView other;
  EXPECT_NE(other.MouseTool(9), view.MouseTool(9));
}

// ---- Gestures over a shown heightfield ----

// The window as the tools see it: counts and remembers.
class CFakeWindow : public IToolWindow {
 public:
  // The recorder of the notes a repaint must come before.
  void Watch(const CReportRecorder& rec) { m_rec = &rec; }
  void Update() override { ++updates; }
  void Repaint() override {
    ++repaints;
    notesAtRepaint = m_rec ? int(m_rec->Notes().size()) : -1;
  }
  bool EditDesignMapPixel(int x, int y) override {
    edited.push_back({x, y});
    return true;
  }
  bool FloodToolsShown() const override { return floodShown; }
  void HideFloodTools() override { floodShown = false, ++floodHides; }

  int updates = 0, repaints = 0, notesAtRepaint = -1, floodHides = 0;
  bool floodShown = false;
  std::vector<SPixel> edited;

 private:
  const CReportRecorder* m_rec = nullptr;
};

class MouseToolsTest : public ViewProjectTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartProject());
    view = std::make_unique<CVornView>();
    view->SetJobStarter([] { return true; });
    view->SetClientSize(kSide, kSide);
    ASSERT_NE(MakeRampHF("HF", kSide, kSide), nullptr);
    ASSERT_TRUE(view->ActivateMap("HF", true));
    group->SetViewResetPending(false);
    ASSERT_TRUE(view->MapRedrawAllowed());
    // After the application's sink, so that it records.
    recorder = std::make_unique<CReportRecorder>();
    wnd.Watch(*recorder);
  }
  void TearDown() override {
    for (int mode : {kMouseBrushByte, kMouseBrushRgba}) view->SetPaintTool(mode, nullptr);
    view.reset();
    recorder.reset();
    fx.reset();
  }
  // What the window does with a drag: press, the moves with the button
  // held, the end of the drag, the release.
  void Drag(int mode, int x1, int y1, const std::vector<SPixel>& moves) {
    ASSERT_TRUE(view->SetMouseMode(mode));
    SMouseDrag& d = view->Drag();
    d = {true, x1, y1, x1, y1};
    view->MouseTool().Press(wnd, x1, y1);
    SPixel end{x1, y1};
    for (const SPixel& m : moves) view->MouseTool().Move(wnd, m.x, m.y), end = m;
    d.active = false;
    view->MouseTool().EndDrag(wnd);
    view->MouseTool().Release(wnd, end.x, end.y);
  }
  SMapRect Visible() const { return view->VisibleRect(); }

  static constexpr int kSide = 100;  // map pixels and client pixels: zoom 1
  std::unique_ptr<CVornView> view;
  std::unique_ptr<CReportRecorder> recorder;
  CFakeWindow wnd;
};

TEST_F(MouseToolsTest, TheDefaultToolPansWhileDraggingAndSavesTheViewAtTheEnd) {
  view->CalcZoom(0, 0, 19, 19);  // zoom 5
  ASSERT_EQ(Visible(), (SMapRect{0, 0, 19, 19}));
  // Without the button nothing pans.
  view->MouseTool().Move(wnd, 0, 50);
  EXPECT_EQ(Visible(), (SMapRect{0, 0, 19, 19}));
  // Dragging left by 50 pixels shows 10 columns further right; each move
  // pans from the last one, and a move that pans nothing repaints nothing.
  Drag(kMouseInfo, 50, 50, {{25, 50}, {0, 50}, {0, 50}});
  EXPECT_EQ(Visible(), (SMapRect{10, 0, 29, 19}));
  EXPECT_EQ(view->Drag().x1, 0);
  EXPECT_EQ(wnd.updates, 2);
  // The release saved the panned view as the one to go back to.
  view->SetBaseZoom();
  view->RestorePreviousView();
  EXPECT_EQ(Visible(), (SMapRect{10, 0, 29, 19}));
}

TEST_F(MouseToolsTest, ZoomAndSelectDragTheirBandAndActOnTheRelease) {
  Drag(kMouseZoom, 0, 0, {{30, 30}, {49, 49}});
  EXPECT_EQ(view->Drag().x2, 49);
  EXPECT_EQ(view->Drag().y2, 49);
  EXPECT_EQ(wnd.updates, 2);
  // The screen's top-left quarter: the map's upper left quarter.
  EXPECT_EQ(Visible(), (SMapRect{0, 50, 49, 99}));
  // A click (no move) zooms by two about the point.
  view->SetBaseZoom();
  Drag(kMouseZoom, 50, 50, {});
  EXPECT_EQ(Visible().Width(), 51);

  view->SetBaseZoom();
  Drag(kMouseSelect, 10, 10, {{30, 40}});
  std::string selMap;
  const CVornView::SSelArea sel = view->GetSelArea(selMap);
  EXPECT_EQ(selMap, "HF");
  EXPECT_EQ(sel.x1, 10);
  EXPECT_EQ(sel.y2, 90);
  EXPECT_LT(sel.x1, sel.x2);
  EXPECT_LT(sel.y1, sel.y2);
  // Neither gesture happened on the view's own pan.
  EXPECT_TRUE(view->IsBaseZoom());
}

TEST_F(MouseToolsTest, TheRulerRepaintsWithoutItsLineBeforeItsMessage) {
  Drag(kMouseRuler, 0, 50, {{30, 50}});
  EXPECT_EQ(view->Drag().x2, 30);
  ASSERT_EQ(recorder->CountNotes("Distance = "), 1);
  EXPECT_EQ(recorder->NoteStyles().back(), unsigned(MB_ICONINFORMATION));
  EXPECT_EQ(wnd.repaints, 1);
  EXPECT_EQ(wnd.notesAtRepaint, 0);
  EXPECT_EQ(RulerDragMessage(*view), recorder->Notes().back());
  // An end off the map measures nothing.
  Drag(kMouseRuler, 0, 50, {{kSide + 20, 50}});
  EXPECT_EQ(recorder->CountNotes("Distance = "), 1);
  EXPECT_EQ(wnd.repaints, 2);
}

TEST_F(MouseToolsTest, TheWaterToolsLeaveOnAMapTheyDoNotFit) {
  // The flood tool on the heightfield without its window: back to mode 0.
  Drag(kMouseFlood, 10, 10, {});
  EXPECT_EQ(view->GetMouseMode(), kMouseInfo);
  EXPECT_EQ(wnd.floodHides, 0);
  // With its window over an RGB map: the window goes too.
  view->SetDisplayMode(kDisplayRgb);
  wnd.floodShown = true;
  Drag(kMouseFlood, 10, 10, {});
  EXPECT_EQ(view->GetMouseMode(), kMouseInfo);
  EXPECT_EQ(wnd.floodHides, 1);
  // The delete tool works on the water map only.
  view->SetDisplayMode(kDisplayHF);
  Drag(kMouseDeleteWater, 10, 10, {});
  EXPECT_EQ(view->GetMouseMode(), kMouseInfo);
  EXPECT_EQ(recorder->Queries().size(), 0u);
}

TEST_F(MouseToolsTest, TheWheelZoomsOrSizesTheBrush) {
  view->MouseTool().Wheel(wnd, 120);
  EXPECT_EQ(Visible().Width(), 51);
  EXPECT_EQ(wnd.updates, 1);
  view->MouseTool().Wheel(wnd, -120);
  EXPECT_TRUE(view->IsBaseZoom());
  // While paused the map stays.
  view->EnableDraw(false);
  view->MouseTool().Wheel(wnd, 120);
  EXPECT_TRUE(view->IsBaseZoom());
  view->EnableDraw(true);
  // A brush: towards the user larger, handed to its window; no zoom.
  CFakePaintTool rgba(kMouseBrushRgba);
  view->SetPaintTool(kMouseBrushRgba, &rgba);
  ASSERT_TRUE(view->SetMouseMode(kMouseBrushRgba));
  ASSERT_EQ(view->GetBrushRadius(), 10);
  const int before = wnd.updates;
  view->MouseTool().Wheel(wnd, -120);
  EXPECT_EQ(view->GetBrushRadius(), 11);
  EXPECT_EQ(rgba.lastRadius, 11);
  EXPECT_EQ(wnd.updates, before + 1);
  EXPECT_TRUE(view->IsBaseZoom());
}

TEST_F(MouseToolsTest, ABrushStrokesThroughItsWindowAndItsOutlineFollowsTheCursor) {
  CMapWrap* bytes = nullptr;
  ASSERT_TRUE(GetOrCreateMap("B8", &bytes));
  ASSERT_TRUE(bytes->InitMap(kSide, kSide, MAPTYPE_BYTE, 1.0f, false));
  bytes->SetMapFlag(MAPFLAG_IsReady, true);
  ASSERT_TRUE(view->ActivateMap("B8", true));
  ASSERT_TRUE(view->SetBrushRadius(1));
  CFakePaintTool paint(kMouseBrushByte);
  paint.core.value[0] = 77;
  view->SetPaintTool(kMouseBrushByte, &paint);
  CBrushTool& brush = *view->BrushTool(kMouseBrushByte);
  // Hidden, a press leaves the tool.
  Drag(kMouseBrushByte, 10, 10, {});
  EXPECT_EQ(view->GetMouseMode(), kMouseInfo);
  ASSERT_TRUE(brush.Show());
  EXPECT_TRUE(paint.shown);
  EXPECT_EQ(paint.core.View(), view.get());
  // Press, two moves, release: one dab each, the stroke ended.
  int x0, y0, x1, y1;
  ASSERT_TRUE(view->GetMapX(10, x0) && view->GetMapY(10, y0) && view->GetMapX(20, x1) && view->GetMapY(30, y1));
  Drag(kMouseBrushByte, 10, 10, {{10, 10}, {20, 30}});
  EXPECT_EQ(view->GetMouseMode(), kMouseBrushByte);
  EXPECT_FALSE(view->IsStroking());
  uint8_t v = 0;
  ASSERT_TRUE(bytes->GetPixel(x0, y0, &v));
  EXPECT_EQ(v, 77);
  ASSERT_TRUE(bytes->GetPixel(x1, y1, &v));
  EXPECT_EQ(v, 77);
  ASSERT_TRUE(bytes->GetPixel(x1 + 5, y1, &v));
  EXPECT_EQ(v, 0);
  // The outline's centre: the cursor on the map, none off it.
  EXPECT_EQ(view->BrushCentreX(), 20);
  EXPECT_EQ(view->BrushCentreY(), 30);
  view->MouseTool().Move(wnd, kSide + 5, 30);
  EXPECT_EQ(view->BrushCentreX(), -1);
  // A double click keeps a brush that brings no map of its own.
  view->MouseTool().DoubleClick(wnd, 10, 10);
  EXPECT_EQ(view->GetMouseMode(), kMouseBrushByte);
  brush.Hide();
  EXPECT_FALSE(paint.shown);
  EXPECT_FALSE(view->BrushShown(kMouseBrushByte));
}

TEST_F(MouseToolsTest, DoubleClicksReadThePixelOrLeaveABrushOffItsMap) {
  view->MouseTool().DoubleClick(wnd, 10, 10);
  int x, y;
  ASSERT_TRUE(view->GetMapX(10, x) && view->GetMapY(10, y));
  ASSERT_EQ(recorder->CountNotes("Heightfield pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")"), 1);
  // Off the map: nothing.
  view->MouseTool().DoubleClick(wnd, kSide + 5, 10);
  EXPECT_EQ(recorder->Notes().size(), 1u);
  // The design map's pixel goes to the window's editor.
  view->SetDisplayMode(kDisplayDM);
  view->MouseTool().DoubleClick(wnd, 10, 10);
  ASSERT_EQ(wnd.edited.size(), 1u);
  EXPECT_EQ(wnd.edited[0], (SPixel{x, y}));
  EXPECT_EQ(wnd.updates, 1);
  // The attributes brush while the heightfield is shown: back to mode 0.
  ASSERT_TRUE(view->SetMouseMode(kMouseBrushAM));
  view->MouseTool().DoubleClick(wnd, 10, 10);
  EXPECT_EQ(view->GetMouseMode(), kMouseInfo);
}

}  // namespace
}  // namespace vorn
