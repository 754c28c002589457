// What the window draws of the mouse tools, offscreen: the brush outline
// of each mode and the tools' cursors.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "view/VornView.h"
#include "view/ui/VornViewWnd.h"

namespace vorn {
namespace {

// The pixels the outline inverted on a black picture.
int OutlinePixels(CVornView& view) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter p(&image);
    DrawBrushRadius(p, view);
  }
  int lit = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) lit += image.pixel(x, y) != qRgb(0, 0, 0);
  return lit;
}

TEST(MouseToolsWnd, EveryBrushModeDrawsItsOutlineAndNoOtherMode) {
  CVornView view;
  view.SetMapSize(64, 64);
  view.SetClientSize(64, 64);
  view.SetBaseZoom();
  view.SetBrushCentre(32, 32);
  ASSERT_TRUE(view.SetBrushRadius(5));
  struct SCase {
    int mode;
    bool outline;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, false},  {4, true},   {5, true}, {6, true},
               {7, true},  {8, true},  {9, true},  {10, false}, {11, false}, {12, true}};
  for (const SCase& c : cases) {
    ASSERT_TRUE(view.SetMouseMode(c.mode));
    const int lit = OutlinePixels(view);
    EXPECT_EQ(lit > 0, c.outline) << c.mode << ": " << lit;
  }
  // The RGBA brush's outline is the round one of the other brushes.
  ASSERT_TRUE(view.SetMouseMode(8));
  const int rgb = OutlinePixels(view);
  ASSERT_TRUE(view.SetMouseMode(9));
  EXPECT_EQ(OutlinePixels(view), rgb);
  // Off the map (no centre) nothing is drawn.
  view.SetBrushCentre(-1, -1);
  EXPECT_EQ(OutlinePixels(view), 0);
}

TEST(MouseToolsWnd, EachToolKindHasItsCursor) {
  // The arrow for mode 0 and unknown codes; a picture of its own for each
  // other kind, the same for every brush.
  EXPECT_EQ(CVornViewWnd::CursorForMode(0).shape(), Qt::ArrowCursor);
  EXPECT_EQ(CVornViewWnd::CursorForMode(13).shape(), Qt::ArrowCursor);
  auto picture = [](int mode) { return CVornViewWnd::CursorForMode(mode).pixmap().toImage(); };
  for (int mode : {1, 2, 3, 4, 9, 10, 11, 12}) {
    EXPECT_EQ(CVornViewWnd::CursorForMode(mode).shape(), Qt::BitmapCursor) << mode;
    EXPECT_NE(picture(mode), picture(mode == 1 ? 2 : 1)) << mode;
  }
  for (int brush : {5, 6, 7, 8, 9, 12}) EXPECT_EQ(picture(brush), picture(4)) << brush;
}

}  // namespace
}  // namespace vorn
