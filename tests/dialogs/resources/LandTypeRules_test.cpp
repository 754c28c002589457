// The land-type editor's rules: parser, sliders, display, colours, the
// altitude edits and the name of a copied material.
#include "dialogs/resources/LandTypeRules.h"

#include <gtest/gtest.h>

#include "core/StrFormat.h"
#include "support/app/ResourceEditorFixture.h"

namespace vorn {
namespace {

// Blank text, outer spaces, one leading sign, a trailing point and a signed exponent are accepted.
// Refused are a second point or exponent, an exponent without digits before or after it, a
// fraction in the exponent, a doubled or trailing sign and a space inside the number.
TEST(LandTypeNumbers, ParserTable) {
  struct SCase {
    const char* text;
    bool valid;
  } cases[] = {{"1e-3", true},  {"+2.5", true}, {"", true},     {" -5 ", true}, {"12.", true},   {"3E+2", true},
               {"1.2.3", false}, {"e5", false}, {"5-", false},  {"1e5e2", false}, {"1.5e2.1", false}, {"--1", false},
               {"1e", false},   {"x", false},   {"1 2", false}};
  for (const auto& c : cases) EXPECT_EQ(IsLandTypeNumberText(c.text), c.valid) << c.text;
  // Starts at a value that no input here produces, so the 0 below must have been written by the
  // call: an empty field means zero.
  double v = 7;
  EXPECT_TRUE(ParseLandTypeNumber("", false, v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(ParseLandTypeNumber("1e-3", false, v));
  EXPECT_DOUBLE_EQ(v, 0.001);
  EXPECT_TRUE(ParseLandTypeNumber("+2.5", true, v));
  EXPECT_DOUBLE_EQ(v, 2.5);
  // Set again to show that a refused text leaves the caller's value alone.
  v = 7;
  EXPECT_FALSE(ParseLandTypeNumber("1.2.3", false, v));
  // The second argument rules out negative numbers. The text itself is well formed and passes
  // without that flag.
  EXPECT_FALSE(ParseLandTypeNumber("-5", true, v));  // base score, ramps
  EXPECT_EQ(v, 7);
}

TEST(LandTypeNumbers, SlidersMapCoefficients) {
  double v = 0;
  // Gradient -5 %: stored -0.05, slider 47.
  ASSERT_TRUE(ParseLandTypeNumber("-5", false, v));
  // The field is in percent and the land type stores a fraction, hence the division before the
  // slider is set.
  const float grad = float(v / 100.0);
  EXPECT_FLOAT_EQ(grad, -0.05f);
  // The slider runs from 0 to 100 over the given range: (-0.05 + 1) / 2 * 100 is about 47.5, which
  // comes down to 47.
  EXPECT_EQ(LandTypeSliderPos(grad, -1, 1), 47);
  // A base score beyond the range stops at the end.
  EXPECT_EQ(LandTypeSliderPos(2.5f, 0, 2), 100);
  EXPECT_EQ(LandTypeSliderPos(-3, -1, 1), 0);
  EXPECT_EQ(LandTypeSliderPos(1.0f, 0, 2), 50);
  // The way back uses the same scale: -1 + 75 / 100 * 2 = 0.5. Whole slider steps cannot carry
  // every typed number, so -0.05 does not survive a trip through the slider.
  EXPECT_DOUBLE_EQ(LandTypeSliderValue(75, -1, 1), 0.5);
  EXPECT_DOUBLE_EQ(LandTypeSliderValue(100, 0, 2), 2.0);
}

// The decimals shrink as the number grows: three for 2.5, two for 12.5, one for 123.25, none for
// 1234.4. Very small and very large numbers switch to an exponent, with 0.001 still written
// plainly. Zero is a case of its own and shows as a bare "0".
TEST(LandTypeNumbers, DisplayFormatTable) {
  struct SCase {
    double x;
    const char* text;
  } cases[] = {{0, "0"},         {0.0005, "5.000e-04"}, {-0.0005, "-5.000e-04"}, {0.001, "0.001"}, {-5, "-5.000"},
               {2.5, "2.500"},   {12.5, "12.50"},       {123.25, "123.2"},       {999.5, "999.5"}, {1234.4, "1234"},
               {25000, "2.500e+04"}};
  for (const auto& c : cases) EXPECT_EQ(FormatLandTypeNumber(c.x), c.text) << c.x;
}

// Validity is decided before the value: the first row carries a 1 but does not get the colours of
// a positive number. Valid numbers are then split by sign, with zero in grey on white.
TEST(LandTypeNumbers, EditColours) {
  struct SCase {
    bool valid;
    double v;
    uint32_t text, back;
  } cases[] = {{false, 1, 0xFFFFFF, 0xFF0000},
               {true, 0, 0x969696, 0xFFFFFF},
               {true, 0.5, 0x000000, 0xE6FFE6},
               {true, -0.5, 0x000000, 0xFFE6E6}};
  for (const auto& c : cases) {
    const SEditColours col = LandTypeEditColours(c.valid, c.v);
    EXPECT_EQ(col.text, c.text);
    EXPECT_EQ(col.back, c.back);
  }
}

using LandTypeEdits = ResourceEditorTest;

// The edits hold a limit and the width of its ramp, while the land type holds the two ends of each
// ramp. The lower ramp lies below its limit, 100 - 20 = 80, and the upper one above, 500 + 50 =
// 550. Reading back takes the differences, so 100 - 80 gives 20 again.
TEST_F(LandTypeEdits, LimitAndRampRoundTrip) {
  CLandType lt;
  SAltitudeEdits e;
  e.minLimit = 100;
  e.minRamp = 20;
  e.maxLimit = 500;
  e.maxRamp = 50;
  StoreAltitudeEdits(e, lt);
  EXPECT_FLOAT_EQ(lt.m_MinAlt1, 80);
  EXPECT_FLOAT_EQ(lt.m_MinAlt2, 100);
  EXPECT_FLOAT_EQ(lt.m_MaxAlt1, 500);
  EXPECT_FLOAT_EQ(lt.m_MaxAlt2, 550);
  const SAltitudeEdits back = AltitudeEditsOf(lt);
  EXPECT_DOUBLE_EQ(back.minLimit, 100);
  EXPECT_DOUBLE_EQ(back.minRamp, 20);
  EXPECT_DOUBLE_EQ(back.maxLimit, 500);
  EXPECT_DOUBLE_EQ(back.maxRamp, 50);
}

// The noise settings travel through a list of named values: filled from the land type, changed
// there by name and stored back as a whole.
TEST_F(LandTypeEdits, NoiseListRoundTrip) {
  CLandType lt;
  lt.m_RandAmp = 0.25f;
  lt.m_Noise1Oct = 3;
  lt.m_Noise2Freq = 8;
  lt.m_RandKey = 99;
  CVarList list;
  NoiseListOf(lt, list);
  float amp = 0;
  ASSERT_TRUE(list.GetValueA("RandAmp", amp));
  EXPECT_FLOAT_EQ(amp, 0.25f);
  ASSERT_TRUE(list.SetValueA("Perlin1.nOct", int32_t(5)));
  ASSERT_TRUE(list.SetValueA("PerlinKey", int32_t(7)));
  StoreNoiseList(list, lt);
  EXPECT_EQ(lt.m_Noise1Oct, 5);
  EXPECT_EQ(lt.m_RandKey, 7);
  // This entry was not touched in the list and must return with its old value.
  EXPECT_FLOAT_EQ(lt.m_Noise2Freq, 8);
}

// The copy's name is the original plus the first free number from 2 up; with "Rock_2" taken, the
// result is "Rock_3".
TEST_F(LandTypeEdits, CopiedMaterialNames) {
  AddAppMaterial("Rock");
  AddAppMaterial("Rock_2");
  std::string name;
  ASSERT_TRUE(UniqueMaterialCopyName("Rock", name));
  EXPECT_EQ(name, "Rock_3");
  // Takes the remaining numbers up to 999, where the search gives up.
  for (int k = 3; k <= 999; ++k) AddAppMaterial(StrFormat("Rock_%d", k));
  EXPECT_FALSE(UniqueMaterialCopyName("Rock", name));
  // On failure the output still holds the result of the earlier call, so the return value must be
  // checked before the name is used.
  EXPECT_EQ(name, "Rock_3");
  const int count = App().GetMaterialCount();
  // Without a free name no material is created, and the count below confirms that none is left
  // behind in the application.
  EXPECT_EQ(CopyApplicationMaterial("Rock"), nullptr);
  EXPECT_EQ(rec->Errors(),
            Msgs{"CLandTypePane3_dlg::OnBnClickedMatcopyButton error:\r\n - cannot get unique material name"});
  EXPECT_EQ(App().GetMaterialCount(), count);
}

TEST_F(LandTypeEdits, CopyMakesAnUnsavedApplicationMaterial) {
  CMaterial* rock = AddAppMaterial("Rock");
  rock->m_FileName = "rock.mat.xml";
  rock->m_SpecStrength = 0.7f;
  CMaterial* copy = CopyApplicationMaterial("Rock");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_Name, "Rock_2");
  // The fields are copied but the file name is not: with the same one, saving the copy would
  // overwrite the original's file.
  EXPECT_EQ(copy->m_FileName, "");
  EXPECT_FLOAT_EQ(copy->m_SpecStrength, 0.7f);
  int selected = -1;
  EXPECT_EQ(LandTypeMaterialRows("Rock_2", selected),
            (std::vector<std::string>{"[None selected]", "Rock", "Rock_2"}));
  // Row 0 is the "none" line, so the second material sits at 2.
  EXPECT_EQ(selected, 2);
  LandTypeMaterialRows("rock", selected);  // the name is matched exactly
  // A name without a match resets the output to the "none" line and does not keep the 2 from the
  // call before.
  EXPECT_EQ(selected, 0);
  DeleteApplicationMaterial(copy);
  EXPECT_EQ(App().GetMaterialCount(), 1);
}

}  // namespace
}  // namespace vorn
