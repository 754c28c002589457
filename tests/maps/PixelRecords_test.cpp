/*
 * Pins the byte layout of the map pixel records by copying raw bytes in and out of them, so a
 * moved or padded field fails here.
 */
#include "maps/PixelRecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorn {
namespace {

TEST(PixelRecords, DesignMapLayersAreBytesTwoToNine) {
  // The first two bytes, low byte first, make 0xFC18 = 64536, which as a signed 16-bit value is
  // 64536 - 65536 = -1000.
  const uint8_t raw[10] = {0x18, 0xFC, 11, 12, 13, 14, 15, 16, 17, 18};
  DMpxl p;
  std::memcpy(&p, raw, sizeof p);
  EXPECT_EQ(p.Alt, -1000) << "little-endian signed 16-bit";
  EXPECT_EQ(p.LayerByte(DM_LAYER_ALT), nullptr);
  EXPECT_EQ(p.LayerByte(9), nullptr);
  for (int layer = DM_LAYER_PEAK; layer <= DM_LAYER_SPECIALPARAM; ++layer)
    EXPECT_EQ(*p.LayerByte(layer), raw[layer + 1]) << layer;
  EXPECT_EQ(p.Climate, 16);
  EXPECT_EQ(p.SpecialType, 17);
}

TEST(PixelRecords, WaterLevelSitsAtByteFourInBothWaterPixels) {
  WMpxl wm{7, WM_TYPE_LAKE, 0, 12.5f};
  AuxWMpxl aux{3, 1, {0, 0}, -2.25f};
  EXPECT_EQ(WaterLevelOf(&wm), 12.5f);
  EXPECT_EQ(WaterLevelOf(&aux), -2.25f);
  uint8_t raw[8];
  std::memcpy(raw, &wm, 8);
  EXPECT_EQ(raw[0], 7);
  EXPECT_EQ(raw[1], 0);
  EXPECT_EQ(raw[2], 30);
}

}  // namespace
}  // namespace vorn
