/*
 * Checks GetColour in both directions: known keys against a table of colours with no error logged,
 * and unknown keys for black plus the exact error text. Black is also the right colour for key 0,
 * so only the event log tells the two apart.
 */
#include "maps/ColourKey.h"

#include <gtest/gtest.h>

#include "support/core/HeadlessHost.h"

namespace vorn {
namespace {

// Red sits in the lowest byte: Rgb(0, 0, 25) is 0x190000. A part above 255 would spill into the
// next one.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

using ColourKeyTest = HostTest;

TEST_F(ColourKeyTest, BandsAndFixedKeys) {
  struct {
    int key;
    uint32_t colour;
  } cases[] = {
      {0, Rgb(0, 0, 0)},         {1, Rgb(25, 25, 25)},      {5, Rgb(127, 127, 127)}, {10, Rgb(255, 255, 255)},
      {11, Rgb(0, 0, 25)},       {20, Rgb(0, 0, 255)},      {30, Rgb(0, 255, 0)},    {40, Rgb(255, 0, 0)},
      {45, Rgb(0, 127, 127)},    {55, Rgb(127, 0, 127)},    {70, Rgb(255, 255, 0)},  {80, Rgb(0, 127, 255)},
      {90, Rgb(0, 255, 127)},    {100, Rgb(127, 0, 255)},   {110, Rgb(255, 0, 127)}, {120, Rgb(127, 255, 0)},
      {130, Rgb(255, 127, 0)},   {140, Rgb(255, 63, 0)},    {150, Rgb(255, 191, 0)}, {143, Rgb(76, 57, 0)},
      {240, Rgb(80, 80, 255)},   {241, Rgb(80, 255, 80)},   {242, Rgb(255, 80, 80)}, {243, Rgb(120, 255, 255)},
      {245, Rgb(255, 120, 255)}, {246, Rgb(255, 255, 120)},
  };
  for (const auto& c : cases) EXPECT_EQ(GetColour(c.key), c.colour) << "key " << c.key;
  EXPECT_EQ(Host().GetEventLog().GetPending(), "");
}

TEST_F(ColourKeyTest, UnknownKeysAreBlackWithTheError) {
  for (int key : {151, 200, 239, 244, 247, 255, -1, 256}) {
    // The log is emptied for each key, so the text compared below belongs to that key alone.
    Host().GetEventLog().Clear();
    EXPECT_EQ(GetColour(key), 0u) << key;
    EXPECT_EQ(Host().GetEventLog().GetPending(),
              "GetColour error:\r\n - invalid ColourKey value (" + std::to_string(key) + ")\r\n\r\n");
  }
}

}  // namespace
}  // namespace vorn
