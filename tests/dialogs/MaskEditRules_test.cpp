// The mask editor's rules without a window: the saved name, the land-type
// rows, buttons and the selector's texts, and the climate matches.
#include "dialogs/masks/MaskEditRules.h"

#include <gtest/gtest.h>

#include "app/VornApp.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "project/resources/Climate.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// Dots in folder names do not count: the cut falls at the first dot of the last path part. So
// "my.dunes.mask.xml" loses ".dunes" as well, while "/x/y.z/rock" just gains ".mask.xml".
// "a.MASK.XML" stays as typed, so an ending that differs in case alone is kept.
TEST(MaskEditRules, SaveNameTakesTheExtensionAfterTheFirstDot) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"terrain.txt", "terrain.mask.xml"},     {"a.MASK.XML", "a.MASK.XML"},
               {"my.dunes.mask.xml", "my.mask.xml"},    {"plain", "plain.mask.xml"},
               {"sub.d/rock.mask.xml", "sub.d/rock.mask.xml"}, {"/x/y.z/rock", "/x/y.z/rock.mask.xml"}};
  for (const Case& c : cases) EXPECT_EQ(MaskSaveName(c.in), c.out) << c.in;
}

TEST(MaskEditRules, RowsShowStarsPercentAndMultply) {
  CVarList params;
  ASSERT_TRUE(AppendLandTypeRule(params, {"Temperate", "grass", 0.5f, kMaskExactClimate | kMaskMultiply}));
  ASSERT_TRUE(AppendLandTypeRule(params, {"", "", 1.0f, 0}));
  std::vector<LandTypeRow> rows;
  ASSERT_TRUE(LandTypeRows(params, rows));
  ASSERT_EQ(rows.size(), 2u);
  // A star after a name means it need not match exactly: the climate has its exact flag and stays
  // bare, the land type has none and becomes "grass*". An empty name shows as a lone "*".
  EXPECT_EQ(rows[0], (LandTypeRow{"Temperate", "grass*", "50%", "Multply"}));
  EXPECT_EQ(rows[1], (LandTypeRow{"*", "*", "100%", "Replace"}));
  // An entry that is no list ends the rows, the earlier ones kept.
  params.AddValueT("bad", 3);
  // The list now holds rules at 0, 1 and 3 and a plain number at 2, so reading has to stop before
  // it reaches "x".
  ASSERT_TRUE(AppendLandTypeRule(params, {"x", "y", 1.0f, 3}));
  CReportRecorder rec;
  EXPECT_FALSE(LandTypeRows(params, rows));
  // rows still held two entries from the first call; 2 and not 4 shows that the call starts the
  // rows afresh.
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rec.HasError("CMaskEditPane5_dlg::PrepareTypeList error:\r\n - cannot get AlphaEntry"));
  EXPECT_TRUE(MoveLandTypeRule(params, 3, 0));
  SLandTypeRule r;
  ASSERT_TRUE(ReadLandTypeRule(params, 0, r));
  EXPECT_EQ(r.climate, "x");
  // With four entries the positions run from 0 to 3, so a target of 4 is refused.
  EXPECT_FALSE(MoveLandTypeRule(params, 0, 4));
}

TEST(MaskEditRules, SelectorShowsStarsForEmptyNamesAndEditStoresThemEmptyAgain) {
  const SLandTypeRule any{"", "", 1.0f, 0};
  const SMaskTypeSel sel = SelectorFromRule(any);
  EXPECT_EQ(sel.climate, "*");
  EXPECT_EQ(sel.landType, "*");
  EXPECT_FLOAT_EQ(sel.weighting, 100);
  const SLandTypeRule back = RuleFromSelector(sel, true);
  EXPECT_EQ(back.climate, "");
  EXPECT_EQ(back.landType, "");
  // New keeps a typed "*".
  EXPECT_EQ(RuleFromSelector(sel, false).climate, "*");
  SMaskTypeSel m{"Temperate", "grass", true, false, 50, 1};
  const SLandTypeRule r = RuleFromSelector(m, false);
  // The exact marks and the mode are folded into one flags value: exact climate on, exact land
  // type off and mode 1 give these two bits.
  EXPECT_EQ(r.flags, kMaskExactClimate | kMaskMultiply);
  EXPECT_FLOAT_EQ(r.weight, 0.5f);
  float w = 0;
  EXPECT_TRUE(ReadWholeWeighting("37.9", w));
  EXPECT_FLOAT_EQ(w, 37);
  // Text that is no number must leave the caller's value alone, hence still 37 below.
  EXPECT_FALSE(ReadWholeWeighting("x", w));
  EXPECT_FLOAT_EQ(w, 37);
  std::string msg;
  w = 101;
  // The check both refuses and corrects: 101 comes back as 100, so the caller can show the
  // corrected number after the message.
  EXPECT_FALSE(CheckSelectorWeighting(w, msg));
  EXPECT_EQ(msg, "Weighting must be 100 or lower!");
  EXPECT_FLOAT_EQ(w, 100);
  w = -1;
  EXPECT_FALSE(CheckSelectorWeighting(w, msg));
  EXPECT_EQ(msg, "Weighting must be 0 or greater!");
}

// s is the selected row and n the row count. The first two buttons need just a selection, the
// third also a row above and the fourth a row below, so a single row (0 of 1) turns the last two
// off.
TEST(MaskEditRules, ButtonStates) {
  struct Case {
    int s, n;
    SLandTypeButtons b;
  } cases[] = {{-1, 3, {false, false, false, false}},
               {0, 3, {true, true, false, true}},
               {2, 3, {true, true, true, false}},
               {0, 1, {true, true, false, false}}};
  for (const Case& c : cases) EXPECT_EQ(LandTypeButtons(c.s, c.n), c.b) << c.s << " of " << c.n;
}

TEST(MaskEditRules, ClimateAndLandTypeNamesMatchExactly) {
  CAppFixture fx(false);
  ASSERT_TRUE(fx.App().InitInstance(true));
  // Only this test's climate: the shipped resources bring their own.
  while (fx.App().GetClimateCount() > 0) fx.App().DeleteClimate(0);
  CClimate* c = nullptr;
  ASSERT_TRUE(fx.App().CreateClimate(&c));
  c->m_Name = "Temperate";
  c->ClearLandTypes();
  c->AddLandType(kInvalidLandTypeName);
  c->AddLandType("grass");
  c->AddLandType("forest");
  EXPECT_TRUE(IsClimateName("Temperate"));
  EXPECT_FALSE(IsClimateName("Temperatex"));
  EXPECT_FALSE(IsClimateName("temperate"));
  // The kInvalidLandTypeName entry is left out of the offered names, and the others keep the order
  // in which they were added.
  EXPECT_EQ(MaskLandTypeNames("Temperate"), (std::vector<std::string>{"grass", "forest"}));
  EXPECT_TRUE(MaskLandTypeNames("Temperatex").empty());
  EXPECT_TRUE(IsLandTypeName("Temperate", "grass"));
  EXPECT_FALSE(IsLandTypeName("Temperate", "Grass"));
}

}  // namespace
}  // namespace vorn
