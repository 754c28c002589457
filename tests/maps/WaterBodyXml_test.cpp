// The XML form of the water body record (type 106) round-trips byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "maps/WaterBody.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

std::string Written(const CVar& var) {
  std::string s;
  // EXPECT is used because a gtest ASSERT can only stand in a function that returns void.
  EXPECT_TRUE(Vornxml_WriteString(&var, s));
  return s;
}

TEST(WaterBodyXml, RoundTripsByteIdentical) {
  CReportCapture rep;
  ASSERT_TRUE(RegisterWaterBodyType());
  CVar root;
  ASSERT_TRUE(root.Create(VarID_varlist, "Root"));
  CVarList& l = *root.As<CVarList>();
  CWaterBody* named = nullptr;
  l.CreateData(VarID_WaterBody, "lake", &named);
  // The values sit at awkward edges: characters XML must escape, the id 65535, a negative
  // coordinate and a pixel count of 3 * 2^40, which does not fit in 32 bits.
  named->Name = "Mere <of> \"Reeds\" & co";
  named->WaterID = 65535;
  named->xCoord = -12;
  named->yCoord = 300000;
  named->Type = 31;
  named->WaterLevel = -2.125f;
  named->nPixels = int64_t(3) << 40;
  CWaterBody* unnamed = nullptr;
  l.CreateData(VarID_WaterBody, "sea", &unnamed);
  unnamed->WaterID = 1;
  unnamed->Type = 10;
  const std::string first = Written(root);
  CVarList read;
  ASSERT_TRUE(Vornxml_ReadString(first, &read)) << rep.AllErrors();
  ASSERT_EQ(read.GetCount(), 1);
  // Reading puts the root element into the list as its first item, so that item is the counterpart
  // of root. Equal text alone would miss a member that is left out on both writes, so the records
  // are compared too.
  EXPECT_EQ(Written(*read.At(0)), first);
  const CVarList* a = root.As<CVarList>();
  const CVarList* b = read.At(0)->As<CVarList>();
  ASSERT_EQ(a->GetCount(), b->GetCount());
  for (int i = 0; i < a->GetCount(); ++i) EXPECT_TRUE(a->At(i)->IsSameAs(b->At(i))) << a->At(i)->GetName();
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
}

}  // namespace
}  // namespace vorn
