// The mask editor's range panes without a window: the checks with their
// corrections, and the transfer to and from the mask (gradients as
// tangents).
#include "dialogs/masks/MaskRangePane.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calc/derived/MaskGen.h"

namespace vorn {
namespace {

using K = EMaskRangeKind;

// A false result comes with a message and the corrected value in v; a true one leaves the message
// empty. A swap carries the ramps along: 100 with ramp 5 and 50 with ramp 7 become 50 with 7 and
// 100 with 5. Overlapping ramps are scaled to the width: 80 + 40 = 120 on a width of 100 gives 80
// x 100/120 = 66.67 and 33.33. With equal limits the width is 0, so the ramps become 0. A side
// whose flag is off is not checked, as the ramp of -5 shows.
TEST(MaskRangePane, ValidateCorrectsTheFirstBadValue) {
  struct Case {
    const char* what;
    K kind;
    SMaskRangeValues in;
    const char* message;  // "" none
    SMaskRangeValues out;
  } cases[] = {
      {"swap", K::Altitude, {true, true, 100, 5, 50, 7, 100}, "Invalid parameter: Maximum must be greater than minimum!",
       {true, true, 50, 7, 100, 5, 100}},
      {"overlap scaled", K::Altitude, {true, true, 0, 80, 100, 40, 100},
       "Invalid parameter: Minimum and maximum ramps overlap!", {true, true, 0, 66.6667f, 100, 33.3333f, 100}},
      {"equal with a ramp", K::WaterDepth, {true, true, 20, 1, 20, 0, 100},
       "Invalid parameter: Minimum and maximum ramps overlap!", {true, true, 20, 0, 20, 0, 100}},
      {"weighting high", K::Altitude, {false, false, 0, 0, 0, 0, 150}, "Invalid parameter: Weighting must be 100 or lower!",
       {false, false, 0, 0, 0, 0, 100}},
      {"weighting low", K::Salinity, {false, false, 0, 0, 0, 0, -1}, "Invalid parameter: Weighting must be 0 or greater!",
       {false, false, 0, 0, 0, 0, 0}},
      {"gradient min", K::Gradient, {true, false, 120, 0, 0, 0, 100}, "Invalid parameter: Minimum must be 90 or smaller!",
       {true, false, 90, 0, 0, 0, 100}},
      {"salinity min", K::Salinity, {true, false, 101, 0, 0, 0, 100}, "Invalid parameter: Minimum must be 100 or smaller!",
       {true, false, 100, 0, 0, 0, 100}},
      {"salinity max negative", K::Salinity, {false, true, 0, 0, -2, 0, 100},
       "Invalid parameter: Maximum must be 0 or greater!", {false, true, 0, 0, 0, 0, 100}},
      {"max ramp", K::Altitude, {false, true, 0, 0, 5, -1, 100}, "Invalid parameter: MaxRamp must be 0 or greater!",
       {false, true, 0, 0, 5, 0, 100}},
      {"only max used, negative min ramp", K::Altitude, {false, true, 0, -5, 10, 1, 100}, "",
       {false, true, 0, -5, 10, 1, 100}},
      {"gradient max 90 accepted", K::Gradient, {false, true, 0, 0, 90, 0, 100}, "", {false, true, 0, 0, 90, 0, 100}},
  };
  for (const Case& c : cases) {
    SMaskRangeValues v = c.in;
    std::string msg;
    // Success is expected exactly for the cases whose message is empty.
    EXPECT_EQ(ValidateMaskRange(c.kind, v, msg), *c.message == 0) << c.what;
    EXPECT_EQ(msg, c.message) << c.what;
    EXPECT_EQ(v.minFlag, c.out.minFlag) << c.what;
    // The expected 66.6667 and 33.3333 are rounded, so the numbers are compared with a tolerance.
    EXPECT_NEAR(v.min, c.out.min, 1e-3) << c.what;
    EXPECT_NEAR(v.minRamp, c.out.minRamp, 1e-3) << c.what;
    EXPECT_NEAR(v.max, c.out.max, 1e-3) << c.what;
    EXPECT_NEAR(v.maxRamp, c.out.maxRamp, 1e-3) << c.what;
    EXPECT_NEAR(v.weighting, c.out.weighting, 1e-3) << c.what;
  }
}

TEST(MaskRangePane, GradientIsStoredAsTangentsAndShownAgainInDegrees) {
  SMaskRangeValues v{true, true, 10, 5, 90, 20, 50};
  MaskRange r;
  PaneToMaskRange(K::Gradient, v, r);
  // The constant has to match the converter's closely: near 90 degrees the tangent is so steep
  // that a few more digits of pi would break the float comparison of Max.
  const float p = 3.14159f;
  // The entered 90 is lowered to 89.9 first, as the tangent has no finite value at 90. This is why
  // the pane gets 89.9 back and not 90.
  EXPECT_FLOAT_EQ(r.Max, std::tan(89.9f / 180.0f * p));
  EXPECT_FLOAT_EQ(r.Min, std::tan(10.0f / 180.0f * p));
  // A ramp is stored as a difference of tangents, not as the tangent of the ramp: the limit 10
  // plus the ramp 5 gives 15 degrees, less the tangent of 10. Reading back has to add Min before
  // it turns the sum into degrees.
  EXPECT_FLOAT_EQ(r.MinBevel, std::tan(15.0f / 180.0f * p) - r.Min);
  EXPECT_FLOAT_EQ(r.Weighting, 0.5f);
  const SMaskRangeValues back = MaskRangeToPane(K::Gradient, r);
  EXPECT_NEAR(back.max, 89.9f, 1e-3);
  EXPECT_NEAR(back.min, 10.0f, 1e-3);
  EXPECT_NEAR(back.minRamp, 5.0f, 1e-3);
  EXPECT_FLOAT_EQ(back.weighting, 50.0f);
  // The other panes store what is entered.
  CMaskGen mask;
  // MaskRangeOf gives access to the range inside the mask, so the transfer writes straight into
  // m_SalinRange. The same 90 stays 90 here: the cap of 89.9 belongs to gradients.
  PaneToMaskRange(K::Salinity, v, MaskRangeOf(mask, K::Salinity));
  EXPECT_FLOAT_EQ(mask.m_SalinRange.Max, 90.0f);
  EXPECT_FLOAT_EQ(mask.m_SalinRange.MaxBevel, 20.0f);
  EXPECT_EQ(MaskRangeFamily(K::WaterDepth).tab, std::string("Water depth"));
}

TEST(MaskRangePane, SliderPositionsAreTruncatedAndLimited) {
  EXPECT_EQ(MaskSliderPos(120, 0, 90), 90);
  EXPECT_EQ(MaskSliderPos(37.9f, 0, 100), 37);
  EXPECT_EQ(MaskSliderPos(-3, 0, 100), 0);
  // NaN fails every ordered comparison and has no defined conversion to int, so it needs a result
  // of its own.
  EXPECT_EQ(MaskSliderPos(NAN, 0, 100), 0);
}

}  // namespace
}  // namespace vorn
