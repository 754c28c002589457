// What the calculation commands make of typed entries: the horizontal
// scale, the smoothing settings, the design-map resize, the mask map names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/commands/CalcCommands.h"
#include "core/ComboSelector.h"
#include "core/VarList.h"
#include "support/core/HeadlessHost.h"

namespace vorn {
namespace {

// Rows run through CleanScaleText first and reach ParseScaleText only when accepted, so the value
// of a refused row is ignored. Acceptance does not mean the scale is usable: an empty entry and a
// lone "-" read as 0, and "-3" stays negative, so the range has to be judged after parsing.
// "1.2.3" is accepted too and reads as 1.2, because parsing ends at the second point.
TEST(CalcCommandInputs, ScaleEntriesAreCleanedThenRead) {
  struct SCase {
    const char* entry;
    bool valid;
    float value;  // when valid
  } cases[] = {
      {"1,000", true, 1000.0f},
      {"+5", true, 5.0f},
      {"5-", false, 0},
      {"0", true, 0.0f},
      {"-3", true, -3.0f},
      {"1.2.3", true, 1.2f},
      {" 12 . 5 ", true, 12.5f},
      {"5+", false, 0},
      {"1e3", false, 0},
      {"", true, 0.0f},
      {"-", true, 0.0f},
      {"--1", false, 0},
      {"abc", false, 0},
      {"7.25", true, 7.25f},
      // A digit run beyond a float's range reads as no number: the warning of 0.
      {"1000000000000000000000000000000000000000000000", true, 0.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.entry);
    std::string cleaned;
    // A wrong verdict ends the test here, since the cleaned text would then mean nothing to the
    // parse below.
    ASSERT_EQ(CleanScaleText(c.entry, cleaned), c.valid);
    if (c.valid) {
      EXPECT_FLOAT_EQ(ParseScaleText(cleaned), c.value);
    }
  }
  // The text ends at a NUL.
  std::string cleaned;
  // The length is passed because a string built from the literal alone would end at the NUL and
  // lose the x. Letters such as "abc" are refused above, so acceptance here shows that the tail is
  // not examined.
  EXPECT_TRUE(CleanScaleText(std::string("12\0x", 4), cleaned));
  EXPECT_EQ(cleaned, "12");
}

// From 100 up there are no decimals, from 10 two, and 2 and 0.5 get three, while 0.05 and 0 get
// six. The signed value decides, not its size: -4 gets six decimals where 4 would fall among the
// three-decimal scales.
TEST(CalcCommandInputs, ScalePromptStartsWithDecimalsByMagnitude) {
  struct SCase {
    float scale;
    const char* text;
  } cases[] = {{1000.0f, "1000"},  {12.5f, "12.50"},     {2.0f, "2.000"}, {0.5f, "0.500"}, {0.05f, "0.050000"},
               {0.0f, "0.000000"}, {-4.0f, "-4.000000"}, {100.0f, "100"}, {10.0f, "10.00"}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(FormatScaleText(c.scale), c.text);
  }
  EXPECT_EQ(FormatScaleText(std::nanf("")), "nan");
  EXPECT_EQ(FormatScaleText(INFINITY), "inf");
}

// The threshold is judged before the iterations: the row with -1 and 0 iterations breaks both
// rules and reports only the threshold. The 90 limit applies to degrees alone.
TEST(CalcCommandInputs, SmoothingValuesAreCheckedInOrder) {
  struct SCase {
    // NaN compares false with everything, so it is refused only when the check asks for "not at
    // least 0"; a plain "below 0" test would let it through.
    float threshold;
    bool degrees;
    int iterations;
    const char* message;  // null: accepted
    // Degrees become the tangent of the angle, worked out with 3.14159: 45 gives about 0.9999987,
    // and a more exact pi would miss the expected value. A gradient passes unchanged, so 95 stays
    // 95.
    float filterThreshold;
  } cases[] = {
      {90.0f, true, 10, "Error: Threshold must be less than 90 degrees", 0},
      {89.9f, true, 10, nullptr, float(std::tan(double(89.9f) * 3.14159 / 180.0))},
      {0.0f, true, 10, nullptr, 0.0f},
      {-1.0f, true, 10, "Error: Threshold must be greater than or equal to 0", 0},
      {-1.0f, false, 0, "Error: Threshold must be greater than or equal to 0", 0},
      {5.0f, true, 0, "Error: Max iterations must be greater than 0", 0},
      {95.0f, false, 3, nullptr, 95.0f},  // a gradient has no upper bound
      {45.0f, true, 1, nullptr, float(std::tan(45.0 * 3.14159 / 180.0))},
      {std::nanf(""), true, 1, "Error: Threshold must be greater than or equal to 0", 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.threshold);
    // No accepted row expects -7, so an accepted call that forgets to write its result fails.
    float out = -7.0f;
    std::string message;
    const bool ok = CheckFilterValues(c.threshold, c.degrees, c.iterations, out, message);
    EXPECT_EQ(ok, c.message == nullptr);
    if (c.message)
      EXPECT_EQ(message, c.message);
    else
      EXPECT_FLOAT_EQ(out, c.filterThreshold);
  }
}

TEST(CalcCommandInputs, MissingFilterItemsAreAddedAndPresentOnesKept) {
  CHeadlessHost host;  // the variable types
  for (bool curvature : {false, true}) {
    SCOPED_TRACE(curvature);
    const SFilterKind& kind = GetFilterKind(curvature);
    CVarList list;
    AddMissingFilterItems(list, kind);
    ASSERT_EQ(list.GetCount(), 3);
    // Neither starting value is an expected default, so a read that leaves its target alone cannot
    // pass.
    float threshold = -1;
    int32_t iterations = 0;
    EXPECT_TRUE(list.GetItemValueA("Slope threshold", VarID_float, &threshold));
    EXPECT_EQ(threshold, 0.0f);
    EXPECT_TRUE(list.GetItemValueA("Max iterations", VarID_int, &iterations));
    EXPECT_EQ(iterations, curvature ? 1 : 10);
    const CComboSelector* units = list.FindData<CComboSelector>("Threshold units");
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->Options, curvature ? "Degrees/metre|Gradient/metre" : "Degrees|Gradient");
    EXPECT_EQ(units->Selection, curvature ? "Degrees/metre" : "Degrees");

    // The preset 4 differs from both defaults, 10 and 1, so overwriting it would show. A count of
    // 3 means two items were added and the present one was not doubled.
    CVarList kept;
    kept.AddValueT<int32_t>("Max iterations", 4);
    AddMissingFilterItems(kept, kind);
    EXPECT_EQ(kept.GetCount(), 3);
    EXPECT_TRUE(kept.GetItemValueA("Max iterations", VarID_int, &iterations));
    EXPECT_EQ(iterations, 4);
  }
  EXPECT_STREQ(GetFilterKind(false).presetPath, "Presets.Dialogs.DiffFilterHF.LastUsed");
  EXPECT_STREQ(GetFilterKind(true).presetPath, "Presets.Dialogs.CurvFilterHF.LastUsed");
}

TEST(CalcCommandInputs, DesignResizeChecks) {
  struct SCase {
    const char* name;
    // Both input and output: an accepted call writes dmWidth and dmHeight into it, which is why
    // the loop below takes its rows by non-const reference.
    SDesignResize in;
    const char* error;  // null: accepted
    int dmWidth = 0, dmHeight = 0;
  } cases[] = {
      {"fits", {16, false, 0, 10.0f, 256, 128}, nullptr, 16, 8},
      {"ratio 0", {0, false, 0, 10.0f, 256, 128}, "CMainFrame::OnCalcDM_Resize error:\r\n - invalid DM resolution (0)"},
      {"tiled without a tile size",
       {16, true, 0, 10.0f, 256, 128},
       "CMainFrame::OnCalcDM_Resize error:\r\n - invalid HF mosaic tile size (0)"},
      {"untiled ignores the tile size", {16, false, -5, 10.0f, 256, 128}, nullptr, 16, 8},
      {"scale 0",
       {16, false, 0, 0.0f, 256, 128},
       "CMainFrame::OnCalcDM_Resize error:\r\n - invalid HF horizontal scale (0.000000m)"},
      {"no heightfield",
       {16, false, 0, 10.0f, 0, 128},
       "CMainFrame::OnCalcDM_Resize error:\r\n - invalid HF size (0 x 128)"},
      {"narrower than the ratio",
       {32, false, 0, 10.0f, 16, 64},
       "CMainFrame::OnCalcDM_Resize error:\r\n - invalid DM size (0 x 2)"},
  };
  // The size is the heightfield divided by the ratio in whole numbers: 256 x 128 at 16 gives 16 x
  // 8, while 16 x 64 at 32 gives 0 x 2 and is refused. The ratio must therefore be checked before
  // dividing, and the resulting size after it.
  for (SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(CheckDesignResize(c.in, error), c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_EQ(c.in.dmWidth, c.dmWidth);
      EXPECT_EQ(c.in.dmHeight, c.dmHeight);
    }
  }
}

// With the folder gone, files of the same name from two folders are told apart only by the number
// in front.
TEST(CalcCommandInputs, MaskMapNamesDropFolderAndExtension) {
  EXPECT_EQ(MaskMapName(1, "Rocky.mask.xml"), "Mask1_Rocky");
  EXPECT_EQ(MaskMapName(2, "sub/Beach.xml"), "Mask2_Beach");
  EXPECT_EQ(MaskMapName(3, "Plain"), "Mask3_Plain");
}

}  // namespace
}  // namespace vorn
