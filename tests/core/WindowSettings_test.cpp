/*
 * Checks the arithmetic that fits window sizes to a display, and the paths under which such
 * settings are kept. The scaling, path and metric tests pass in all their figures, so they need no
 * display. The last two go through a window handle, which is null here: first with the defaults of
 * 96 DPI and a font 8 wide and 16 high, then with figures from an installed host. The installed
 * host is shared by the whole program, so the test that sets it also takes it away.
 */
#include "core/WindowSettings.h"

#include "core/hostui/HostUi.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorn {
namespace {

TEST(WindowSettingsTest, ScaleByType) {
  int32_t i = 400;
  // Sizes are scaled against 96 DPI: 400 * 120 / 96 = 500.
  EXPECT_TRUE(ScaleWndSettingForDPI(7, &i, 120));
  EXPECT_EQ(i, 500);
  i = -7;
  EXPECT_TRUE(ScaleWndSettingForDPI(7, &i, 144));
  EXPECT_EQ(i, -10);  // truncated toward zero
  uint8_t b = 200;
  EXPECT_TRUE(ScaleWndSettingForDPI(5, &b, 144));
  EXPECT_EQ(b, 255);  // clamped, not wrapped to 44
  b = 100;
  EXPECT_TRUE(ScaleWndSettingForDPI(5, &b, 120));
  EXPECT_EQ(b, 125);
  float f = 2.0f;
  EXPECT_TRUE(ScaleWndSettingForDPI(9, &f, 144));
  EXPECT_FLOAT_EQ(f, 3.0f);
  int32_t big = 2000000000;
  EXPECT_TRUE(ScaleWndSettingForDPI(7, &big, 192));
  EXPECT_EQ(big, INT32_MAX);
  bool flag = true;
  // Type 3 is not one that can be scaled; the call says so and leaves the value alone.
  EXPECT_FALSE(ScaleWndSettingForDPI(3, &flag, 120));
  EXPECT_TRUE(flag);
}

TEST(WindowSettingsTest, Paths) {
  std::string p;
  // The first number picks the group, 0 to 2. The second adds a part for the DPI, "DLU" when it is
  // -1, or nothing when it is 0.
  ASSERT_TRUE(MakeWndSettingPath(0, 120, "ExtManager.WndSize.cx", p));
  EXPECT_EQ(p, "Display.Windows.Common.120DPI.ExtManager.WndSize.cx");
  ASSERT_TRUE(MakeWndSettingPath(1, -1, "PresetBar.Height", p));
  EXPECT_EQ(p, "Display.Windows.Wizards.DLU.PresetBar.Height");
  ASSERT_TRUE(MakeWndSettingPath(2, 0, "MapSel.cx", p));
  EXPECT_EQ(p, "Display.Windows.Dialogs.MapSel.cx");
  EXPECT_FALSE(MakeWndSettingPath(3, 96, "x", p));
  EXPECT_FALSE(MakeWndSettingPath(-1, 96, "x", p));
}

TEST(WindowSettingsTest, DialogUnits) {
  int w = 0, h = 0;
  // Average letter width 6, height 13.
  PixelsToDLUFromMetrics(6.0f, 13, 300, 130, w, h);
  EXPECT_EQ(w, 1 + int(4.0 * 300 / 6.0 * 1.033));
  EXPECT_EQ(h, 1 + 80);
  DLUToPixelsFromMetrics(6.0f, 13, 200, 100, w, h);
  // 6 * 200 / 4 = 300, and 300 / 1.033 is cut to 290. The height is 100 * 13 / 8 = 162.5, cut to
  // 162.
  EXPECT_EQ(w, int(6.0 * 200 * 0.25 / 1.033));
  EXPECT_EQ(h, 162);
}

TEST(WindowSettingsTest, HeadlessDefaults) {
  EXPECT_EQ(GetWndDPI(nullptr), 96);
  int w = 0, h = 0;
  DLUToPixels(nullptr, 4, 8, w, h);
  EXPECT_EQ(w, int(8.0 * 4 * 0.25 / 1.033));
  EXPECT_EQ(h, 16);
}

// The GUI's display metrics, installed with the other window services.
class CMetrics144 : public CHeadlessUi {
 public:
  int GetWndDPI(const void*) override { return 144; }
  bool GetFontMetrics(const void*, float& avg, int& height) override {
    avg = 7.0f;
    height = 14;
    return true;
  }
};

TEST(WindowSettingsTest, TheGuisDisplayMetrics) {
  CMetrics144 metrics;
  SetHostUi(&metrics);
  EXPECT_EQ(GetWndDPI(nullptr), 144);
  int w = 0, h = 0;
  DLUToPixels(nullptr, 0, 8, w, h);
  EXPECT_EQ(h, 14);
  // Must come before the local object goes out of scope, since the installed pointer would outlive
  // it.
  SetHostUi(nullptr);
  EXPECT_EQ(GetWndDPI(nullptr), 96);
}

}  // namespace
}  // namespace vorn
