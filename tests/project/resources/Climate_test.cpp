/*
 * Checks how a CClimate holds, copies and binds its land types. A climate starts with a
 * placeholder land type at index 0, so those the tests add begin at index 1. Copying, directly
 * with CopyTo or through a CVar, must give the target land types of its own whose m_Climate points
 * at the target. The ClimateTest cases need the resource types registered first, while the last
 * test builds a CResourceFixture because LoadMaterial finds its material by name among the
 * application's.
 */
#include <gtest/gtest.h>

#include "core/VarList.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceTypes.h"
#include "support/core/ResCapture.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

class ClimateTest : public ::testing::Test {
 protected:
  // gtest skips the test body after a fatal failure here, so the resource types are registered
  // wherever a body runs.
  void SetUp() override { ASSERT_TRUE(RegisterResourceTypes()); }
};

TEST_F(ClimateTest, NewClimateHoldsTheInvalidLandTypeOnly) {
  CClimate c;
  EXPECT_EQ(c.m_Name, "Uninitialised climate");
  EXPECT_EQ(c.GetLandTypeCount(), 1);
  CLandType* lt = nullptr;
  ASSERT_TRUE(c.GetLandType(0, &lt));
  EXPECT_EQ(lt->m_Name, "[invalid land type]");
  EXPECT_EQ(lt->m_DisplayCol.r, 255);
  EXPECT_EQ(lt->m_DisplayCol.g, 0);
  EXPECT_EQ(lt->m_DisplayCol.b, 255);
  EXPECT_EQ(lt->m_Climate, &c);
  EXPECT_EQ(c.m_DisplayCol.r, 255);
  EXPECT_EQ(c.m_DisplayCol.b, 255);
  // Index 1 equals the count, so it is the first one out of range.
  EXPECT_FALSE(c.GetLandType(1, &lt));
}

TEST_F(ClimateTest, LandTypeDefaults) {
  CLandType lt;
  EXPECT_TRUE(lt.m_Enabled);
  EXPECT_EQ(lt.m_BaseProb, 1.0f);
  EXPECT_EQ(lt.m_BlendRadius, -1);
  EXPECT_EQ(lt.m_DisplayCol.r, 255);
  EXPECT_EQ(lt.m_ColModI, 1.0f);
  EXPECT_FALSE(lt.m_ColModEnabled);
  CMaterial* m = nullptr;
  EXPECT_FALSE(lt.GetMaterial(&m));
}

// dst holds three entries before the copy (the placeholder, Old1 and Old2) and one after it, so
// CopyTo replaces the list and does not append. The back pointer has to be set anew: copied as it
// stood, it would still point at src.
TEST_F(ClimateTest, CopyOfOnlyEntryZeroReplacesTheTargetsLandTypes) {
  CClimate src, dst;
  src.m_Name = "Src";
  dst.AddLandType("Old1");
  dst.AddLandType("Old2");
  ASSERT_TRUE(src.CopyTo(&dst));
  EXPECT_EQ(dst.m_Name, "Src");
  ASSERT_EQ(dst.GetLandTypeCount(), 1);
  CLandType* lt = nullptr;
  ASSERT_TRUE(dst.GetLandType(0, &lt));
  EXPECT_EQ(lt->m_Name, "[invalid land type]");
  EXPECT_EQ(lt->m_Climate, &dst);
}

TEST_F(ClimateTest, DeepCopyThroughTheFactory) {
  CVar a, b;
  ASSERT_TRUE(a.Create(VarID_Climate, ""));
  CClimate* c = a.As<CClimate>();
  c->m_Name = "Temperate";
  c->m_AuthorsNotes = "notes";
  c->m_SalinWeight = 0.5f;
  c->m_RandOffsetX = 17;
  CLandType* grass = c->AddLandType("Grass");
  grass->m_MaterialName = "Grass";
  grass->m_Noise2Oct = 3;
  ASSERT_TRUE(a.CopyTo(&b));
  const CClimate* d = b.As<CClimate>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_Name, "Temperate");
  EXPECT_EQ(d->m_AuthorsNotes, "notes");
  EXPECT_EQ(d->m_SalinWeight, 0.5f);
  EXPECT_EQ(d->m_RandOffsetX, 17);
  // Entry 0 plus Grass makes two, which puts the copied Grass at index 1.
  ASSERT_EQ(d->GetLandTypeCount(), 2);
  CLandType* g = nullptr;
  ASSERT_TRUE(d->GetLandType(1, &g));
  EXPECT_NE(g, grass);
  EXPECT_EQ(g->m_Name, "Grass");
  EXPECT_EQ(g->m_Noise2Oct, 3);
  EXPECT_EQ(g->m_Climate, d);
}

TEST_F(ClimateTest, CopyToNullIsReported) {
  CClimate c;
  CLandType lt;
  CResCapture cap;
  EXPECT_FALSE(c.CopyTo(nullptr));
  EXPECT_FALSE(lt.CopyTo(nullptr));
  EXPECT_TRUE(cap.HasError("CClimate::CopyTo error:\r\n - invalid handle"));
  EXPECT_TRUE(cap.HasError("CLandType::CopyTo error:\r\n - invalid handle"));
}

TEST_F(ClimateTest, ShowInfoTexts) {
  CClimate c;
  {
    // The first two captures live in blocks of their own, so each ends before the next ShowInfo is
    // called.
    CResCapture cap;
    c.ShowInfo();
    EXPECT_TRUE(cap.HasNotice("No information is available about this climate."));
  }
  c.m_AuthorsNotes = "Cold.";
  {
    CResCapture cap;
    c.ShowInfo();
    EXPECT_TRUE(cap.HasNotice("Cold."));
  }
  c.m_AuthorName = "Ann";
  CResCapture cap;
  c.ShowInfo();
  EXPECT_TRUE(cap.HasNotice("Ann sez:\r\n\r\nCold."));
}

TEST(LandTypeMaterial, CopyOfABoundLandTypeStartsUnbound) {
  CResourceFixture fx;
  fx.LoadLists();
  CMaterial* grass = nullptr;
  ASSERT_TRUE(fx.Resources().CreateMaterial(&grass));
  grass->m_Name = "Grass";
  CClimate c;
  CLandType* lt = c.AddLandType("Meadow");
  lt->m_MaterialName = "Grass";
  ASSERT_TRUE(lt->LoadMaterial());
  CMaterial* bound = nullptr;
  ASSERT_TRUE(lt->GetMaterial(&bound));
  EXPECT_EQ(bound, grass);
  CLandType copy;
  ASSERT_TRUE(lt->CopyTo(&copy));
  // The material's name is copied but not the binding, so a copy needs its own LoadMaterial call.
  EXPECT_FALSE(copy.GetMaterial(&bound));
  EXPECT_EQ(copy.m_MaterialName, "Grass");
  EXPECT_TRUE(lt->GetMaterial(&bound));
  ASSERT_TRUE(c.UnloadMaterials());
  EXPECT_FALSE(lt->GetMaterial(&bound));
  // An unknown or empty material name leaves the land type unbound, and the
  // climate's LoadMaterials still succeeds.
  lt->m_MaterialName = "Nope";
  EXPECT_FALSE(lt->LoadMaterial());
  EXPECT_TRUE(c.LoadMaterials());
  EXPECT_FALSE(lt->GetMaterial(&bound));
}

}  // namespace
}  // namespace vorn
