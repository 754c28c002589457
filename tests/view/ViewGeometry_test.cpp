// The view's geometry and buffer planning: zoom, centring, clamping, map
// row 0 at the bottom, the buffer's step and surrounds.
#include <gtest/gtest.h>

#include <vector>

#include "core/settings/SettingsTree.h"
#include "view/VornView.h"

namespace vorn {
namespace {

// Checks the view's arithmetic without a project, a window or map pixels. Each view test builds
// its own CVornView, gives it a map size and a client size, then requests a rectangle with
// CalcZoom and reads back the zoom, the screen positions or the visible rectangle. The sizes come
// first because the request is clamped to the map and fitted to the client area. The buffer tests
// need no view: PlanBuffer gets its numbers as arguments, and ReadBufferSettings gets a settings
// tree made in the test.
struct SZoomCase {
  const char* what;
  int mapW, mapH, areaW, areaH;
  int x1, y1, x2, y2;
  double zoom;
  bool base;
};

// Rectangle ends are inclusive, so 100..399 is 300 columns. The smaller ratio wins: 600 / 300 = 2
// and 400 / 100 = 4 give zoom 2. The clamped request covers 1000 x 1000, where min(0.6, 0.4) gives
// 0.4, the base zoom.
TEST(ViewGeometry, CalcZoomFitsCentresClampsAndOrders) {
  const SZoomCase cases[] = {
      {"300 x 100 into 600 x 400", 1000, 1000, 600, 400, 100, 100, 399, 199, 2.0, false},
      {"pairs out of order", 1000, 1000, 600, 400, 399, 199, 100, 100, 2.0, false},
      {"beyond the map: clamped to it", 1000, 1000, 600, 400, -50, -50, 2000, 2000, 0.4, true},
      {"a 1 x 1 map zooms", 1, 1, 600, 400, 0, 0, 0, 0, 400.0, true},
  };
  for (const SZoomCase& c : cases) {
    SCOPED_TRACE(c.what);
    CVornView view;
    view.SetMapSize(c.mapW, c.mapH);
    view.SetClientSize(c.areaW, c.areaH);
    view.CalcZoom(c.x1, c.y1, c.x2, c.y2);
    EXPECT_DOUBLE_EQ(view.GetZoom(), c.zoom);
    EXPECT_EQ(view.IsBaseZoom(), c.base);
  }
}

TEST(ViewGeometry, TheRequestIsCentredAndMapRowZeroIsAtTheBottom) {
  CVornView view;
  view.SetMapSize(1000, 1000);
  view.SetClientSize(600, 400);
  // At zoom 2 the 100 rows need only 200 of the 400 screen rows, which leaves 100 free above and
  // below.
  view.CalcZoom(100, 100, 399, 199);
  EXPECT_DOUBLE_EQ(view.MapToScreenX(100), 0.0);
  EXPECT_DOUBLE_EQ(view.MapToScreenX(400), 600.0);
  // Rows 100..199 fill screen rows 100..300: the lower map row lower down.
  EXPECT_DOUBLE_EQ(view.MapToScreenY(100), 300.0);
  EXPECT_DOUBLE_EQ(view.MapToScreenY(200), 100.0);
  EXPECT_GT(view.MapToScreenY(0), view.MapToScreenY(999));
}

TEST(ViewGeometry, SetBaseZoomLeavesA1x1MapAlone) {
  CVornView view;
  view.SetMapSize(1, 1);
  view.SetClientSize(600, 400);
  view.CalcZoom(0, 0, 0, 0);
  view.SetCentre(0.5, 0.5);
  // The zoom is 400 here. Refitting to 300 x 200 would give 200, so an unchanged value proves that
  // neither the resize nor SetBaseZoom touched it.
  const double zoom = view.GetZoom();
  view.SetClientSize(300, 200);  // at base zoom a resize refits; here nothing
  view.SetBaseZoom();
  EXPECT_DOUBLE_EQ(view.GetZoom(), zoom);
}

TEST(ViewGeometry, RestorePreviousViewStepsBackThenToTheWholeMap) {
  CVornView view;
  view.SetMapSize(100, 100);
  view.SetClientSize(100, 100);
  auto rect = [&view] {
    // Starting at -1 keeps a call that writes nothing from passing as a rectangle at 0.
    int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    view.GetVisibleRect(x1, y1, x2, y2);
    return std::vector<int>{x1, y1, x2, y2};
  };
  view.CalcZoom(10, 20, 29, 39);
  view.SaveViewRect();
  view.CalcZoom(0, 0, 4, 4);
  view.RestorePreviousView();
  EXPECT_EQ(rect(), (std::vector<int>{10, 20, 29, 39}));
  EXPECT_FALSE(view.IsBaseZoom());
  // The first restore used up the saved rectangle, so this one falls back to the whole map.
  view.RestorePreviousView();
  EXPECT_TRUE(view.IsBaseZoom());
  // Saved at base zoom: back to the whole map at once.
  view.SaveViewRect();
  view.CalcZoom(50, 50, 59, 59);
  view.RestorePreviousView();
  EXPECT_TRUE(view.IsBaseZoom());
  EXPECT_EQ(rect(), (std::vector<int>{0, 0, 99, 99}));
}

// The limit depends on the display mode: mode 200 refuses at zoom 8.5 but doubles 4 to 8, while
// mode 100 still doubles 25 and refuses at 31. A refused ZoomIn must leave the zoom as it was.
TEST(ViewGeometry, ZoomInLimitsByMapType) {
  struct SCase {
    int mode;
    int area;  // a 100 x 100 request fills it: zoom area / 100
    bool allowed;
  } cases[] = {{200, 850, false}, {100, 2500, true}, {100, 3100, false}, {200, 400, true}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.area);
    CVornView view;
    view.SetMapSize(1000, 1000);
    view.SetDisplayMode(c.mode);
    view.SetClientSize(c.area, c.area);
    view.CalcZoom(0, 0, 99, 99);
    const double before = view.GetZoom();
    EXPECT_EQ(view.ZoomIn(), c.allowed);
    EXPECT_DOUBLE_EQ(view.GetZoom(), c.allowed ? before * 2 : before);
  }
}

TEST(ViewGeometry, AZoomOutClampedAtThreeEndsIsTheBaseZoom) {
  CVornView view;
  view.SetMapSize(1000, 1000);
  view.SetClientSize(667, 1000);
  // Both ratios are 1 (667 / 667 and 1000 / 1000). All rows show but columns 667..999 do not, so
  // this is not yet the base zoom.
  view.CalcZoom(0, 0, 666, 999);
  ASSERT_FALSE(view.IsBaseZoom());
  ASSERT_TRUE(view.ZoomOut());
  EXPECT_TRUE(view.IsBaseZoom());
}

struct SPlanCase {
  const char* what;
  int x1, y1, x2, y2, mapW, mapH, screenW, screenH;
  bool base;
  SBufferSettings settings;
  SBufferPlan want;
};

// The expected steps are powers of two that bring the longer side within the maximum size: 4000 /
// 1024 needs 4. With surrounds, 4000 x 3000 times 2.5 is 10000 x 7500 about the same centre, and
// 10000 / 1024 needs 16.
TEST(ViewGeometry, BufferPlans) {
  const SPlanCase cases[] = {
      {"4000 x 3000 on 1000 x 750 screen pixels", 0, 0, 3999, 2999, 10000, 10000, 1000, 750, false,
       {1024, false, 2.5f}, {0, 0, 3999, 2999, 4}},
      {"surrounds 2.5 on a 10000 square map", 3000, 2250, 6999, 5249, 10000, 10000, 1000, 750, false,
       {1024, true, 2.5f}, {0, 0, 9999, 7499, 16}},
      {"MaxSize 100 is taken as 512", 0, 0, 1023, 1023, 1024, 1024, 2000, 2000, true, {100, false, 2.5f},
       {0, 0, 1023, 1023, 2}},
      {"factor 0.5 is taken as 1", 100, 100, 199, 199, 1000, 1000, 500, 500, false, {1024, true, 0.5f},
       {100, 100, 199, 199, 1}},
      {"surrounds off: the visible rectangle", 100, 100, 199, 199, 1000, 1000, 500, 500, false,
       {1024, false, 2.5f}, {100, 100, 199, 199, 1}},
  };
  for (const SPlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SBufferPlan p = PlanBuffer(c.x1, c.y1, c.x2, c.y2, c.mapW, c.mapH, c.screenW, c.screenH, c.base, c.settings);
    EXPECT_EQ(p.x1, c.want.x1);
    EXPECT_EQ(p.y1, c.want.y1);
    EXPECT_EQ(p.x2, c.want.x2);
    EXPECT_EQ(p.y2, c.want.y2);
    EXPECT_EQ(p.step, c.want.step);
  }
}

TEST(ViewGeometry, BufferSettingsFromTheTree) {
  CSettingsTree tree("", "");
  SBufferSettings s = ReadBufferSettings(tree);
  EXPECT_EQ(s.maxSize, 1024);
  int written = 0;
  // Reading also stores the default in the tree; the test itself has set nothing yet.
  EXPECT_TRUE(tree.GetAppValueT("Local.UI.View.Buffer.MaxSize", written));
  EXPECT_EQ(written, 1024);
  ASSERT_TRUE(tree.SetAppValueT("Local.UI.View.Buffer.MaxSize", 100));
  ASSERT_TRUE(tree.SetAppValueT("Local.UI.View.Buffer.PrepSurroundsFactor", 0.5f));
  // The limits apply on reading too: 100 is raised to 512 and 0.5 to 1.
  s = ReadBufferSettings(tree);
  EXPECT_EQ(s.maxSize, 512);
  EXPECT_FLOAT_EQ(s.prepSurroundsFactor, 1.0f);
  EXPECT_TRUE(s.prepSurrounds);
}

}  // namespace
}  // namespace vorn
