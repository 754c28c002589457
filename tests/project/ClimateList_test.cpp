/*
 * Tests the ClimateList functions, which keep a project's climates in a CVarList as references to
 * the application's climates. The fixture sets up the application's resources with two climates,
 * and each test starts with an empty project list. The functions receive only that list and find
 * the climates through the application, so the fixture has to exist before they are called.
 */
#include <gtest/gtest.h>

#include "core/VarList.h"
#include "project/ClimateList.h"
#include "project/resources/Climate.h"
#include "support/core/ResCapture.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

class ClimateListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    m_fx->LoadLists();
    // Creation order fixes the indices the tests use: Temperate is 0 and Alpine is 1.
    for (const char* name : {"Temperate", "Alpine"}) {
      CClimate* c = nullptr;
      ASSERT_TRUE(m_fx->Resources().CreateClimate(&c));
      c->m_Name = name;
    }
  }
  std::unique_ptr<CResourceFixture> m_fx;
  // Declared after the fixture and so destroyed before it, while the climates it refers to still
  // exist.
  CVarList m_project;
};

TEST_F(ClimateListTest, AddingTwiceByIndexOrNameLeavesOneItem) {
  ASSERT_TRUE(ClimateList_Add(m_project, 0));
  ASSERT_TRUE(ClimateList_Add(m_project, 0));
  ASSERT_TRUE(ClimateList_AddByName(m_project, "temperate"));
  EXPECT_EQ(m_project.GetCount(), 1);
  CClimate* c = nullptr;
  ASSERT_TRUE(ClimateList_Get(m_project, 0, &c));
  CClimate* app = nullptr;
  ASSERT_TRUE(m_fx->Resources().GetClimate(0, &app));
  EXPECT_EQ(c, app);  // a reference, not a copy
  EXPECT_EQ(m_project.At(0)->GetName(), "Temperate");
  EXPECT_FALSE(m_project.At(0)->OwnsData());
}

TEST_F(ClimateListTest, IndexLookupIsCaseSensitiveWhileAddingIgnoresCase) {
  ASSERT_TRUE(ClimateList_AddByName(m_project, "ALPINE"));
  // The item carries the climate's own name, "Alpine", and not the spelling it was added with.
  EXPECT_EQ(ClimateList_IndexOf(m_project, "ALPINE"), -1);
  EXPECT_EQ(ClimateList_IndexOf(m_project, "Alpine"), 0);
  EXPECT_EQ(ClimateList_IndexOf(m_project, ""), -1);
  EXPECT_EQ(ClimateList_IndexOf(m_project, nullptr), -1);
  CClimate* c = nullptr;
  EXPECT_TRUE(ClimateList_GetByName(m_project, "Alpine", &c));
  EXPECT_FALSE(ClimateList_Get(m_project, 1, &c));
  EXPECT_FALSE(ClimateList_Get(m_project, 0, nullptr));
}

TEST_F(ClimateListTest, Refusals) {
  CResCapture cap;
  // With two climates the valid indices are 0 and 1; the message gives the index and the count.
  EXPECT_FALSE(ClimateList_Add(m_project, 2));
  EXPECT_TRUE(cap.HasError("CMapGroup::AddClimate error:\r\n - Climate index out of range (2/2)"));
  EXPECT_FALSE(ClimateList_Add(m_project, -1));
  EXPECT_TRUE(cap.HasError("CMapGroup::AddClimate error:\r\n - Climate index out of range (-1/2)"));
  EXPECT_FALSE(ClimateList_AddByName(m_project, "Polar"));
  EXPECT_TRUE(cap.HasError("CMapGroup::AddClimate error:\r\n - climate 'Polar' not found"));
  EXPECT_EQ(m_project.GetCount(), 0);
}

}  // namespace
}  // namespace vorn
