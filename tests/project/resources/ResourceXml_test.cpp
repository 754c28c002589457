// The XML member forms of the resource types: a tree holding one of each is
// written, read and written again byte for byte.
#include <gtest/gtest.h>

#include "core/VarList.h"
#include "core/Xml.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceTypes.h"
#include "project/resources/Scheme.h"
#include "project/resources/VegType.h"

namespace vorn {
namespace {

// Comparing the two texts shows only that reading loses nothing the writer put out. A member the
// writer itself leaves out would be missing from both texts alike, so values set below are checked
// again on the tree that was read. To cover a new member, give it a value other than its default
// here and add a check at the end.
TEST(ResourceXml, EveryResourceTypeRoundTrips) {
  ASSERT_TRUE(RegisterResourceTypes());
  CVar root;
  ASSERT_TRUE(root.Create(VarID_varlist, "Resources"));
  CVarList* r = root.As<CVarList>();

  CSchemeDM* dm = nullptr;
  ASSERT_TRUE(r->CreateData(VarID_SchemeDM, "DM", &dm));
  dm->m_Name = "Mine";
  dm->m_Layers[2].schemeId = 5;
  dm->m_Layers[7].textFlag = 1;
  CSchemeHF* hf = nullptr;
  ASSERT_TRUE(r->CreateData(VarID_SchemeHF, "HF", &hf));
  hf->m_GradientColouring = true;
  hf->AddContourLine()->m_R = -10;
  hf->AddContourLine()->m_Single = true;
  CContourLine* line = nullptr;
  ASSERT_TRUE(r->CreateData(VarID_ContourLine, "Line", &line));
  line->m_Interval = 25.0f;
  CClimate* climate = nullptr;
  ASSERT_TRUE(r->CreateData(VarID_Climate, "Climate", &climate));
  climate->m_Name = "Moor";
  climate->m_RandOffsetX = 1;
  climate->m_RandOffsetY = 2;
  CLandType* heath = climate->AddLandType("Heath");
  heath->m_MaterialName = "Heather";
  heath->m_Noise1Oct = 2;
  heath->m_RandKey = 5;
  CLandType* lt = nullptr;
  ASSERT_TRUE(r->CreateData(VarID_LandType, "LandType", &lt));
  lt->m_Name = "Bog";
  lt->m_Water = 2.0f;
  CMaterial* m = nullptr;
  ASSERT_TRUE(r->CreateData(VarID_Material, "Material", &m));
  m->m_Name = "Peat";
  CTexLayer* layer = m->AddLayer();
  layer->m_TexFileName = "peat.img";
  layer->m_TexEnabled = true;
  layer->m_MinRes = 2;
  CVegType* veg = nullptr;
  ASSERT_TRUE(r->CreateData(VarID_VegType, "Veg", &veg));
  veg->m_TypeName = "Moss";
  veg->m_SalinRange.MaxFlag = true;

  std::string first, second;
  ASSERT_TRUE(Vornxml_WriteString(&root, first));
  CVarList read;
  ASSERT_TRUE(Vornxml_ReadString(first, &read));
  // The reader puts the written root into the list as an entry, so the tree to write again is
  // read.At(0), not the list around it.
  ASSERT_EQ(read.GetCount(), 1);
  ASSERT_TRUE(Vornxml_WriteString(read.At(0), second));
  EXPECT_EQ(second, first);

  const CVarList* back = read.At(0)->As<CVarList>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->FindData<CSchemeDM>("DM")->m_Layers[2].schemeId, 5);
  EXPECT_EQ(back->FindData<CSchemeHF>("HF")->m_ContourLines.GetCount(), 2);
  const CClimate* c = back->FindData<CClimate>("Climate");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_Name, "Moor");
  // One land type was added, yet two are expected: the climate holds another at index 0, so Heath
  // sits at index 1.
  ASSERT_EQ(c->GetLandTypeCount(), 2);
  CLandType* h = nullptr;
  ASSERT_TRUE(c->GetLandType(1, &h));
  EXPECT_EQ(h->m_MaterialName, "Heather");
  // The link to the owner has to point at the climate just read, not at the one the text was
  // written from.
  EXPECT_EQ(h->m_Climate, c);
  EXPECT_EQ(back->FindData<CLandType>("LandType")->m_Water, 2.0f);
  const CMaterial* pm = back->FindData<CMaterial>("Material");
  ASSERT_NE(pm, nullptr);
  ASSERT_EQ(pm->GetLayerCount(), 1);
  EXPECT_TRUE(pm->m_Layers[0]->m_TexEnabled.load());
  EXPECT_EQ(pm->m_Layers[0]->m_MinRes, 2);
  EXPECT_TRUE(back->FindData<CVegType>("Veg")->m_SalinRange.MaxFlag);
}

}  // namespace
}  // namespace vorn
