/*
 * Checks how vegetation files are loaded: which names and versions are accepted, what is read, and
 * what remains after a failure. Write builds a small XML file in a temporary folder, and
 * LoadVegetationFile then reads it into a fresh CVegType whose fields are compared. The last test
 * instead writes below the resource fixture's Vegetation folder, because the stored file name
 * depends on where the file lies.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/VarList.h"
#include "core/Xml.h"
#include "project/resources/ResourceTypes.h"
#include "project/resources/VegType.h"
#include "support/core/ResCapture.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

class VegTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterResourceTypes());
    // The process ID keeps test processes running at the same time out of each other's folder,
    // which TearDown deletes whole.
    m_dir = (fs::temp_directory_path() / ("vorn-veg-" + std::to_string(::getpid()))).string();
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // A vegetation file; ranges: which range lists to add, dropLast: leave the
  // last key ("MaxBevel") out of each.
  std::string Write(const std::string& name, const char* version, bool ranges, bool dropLast = false,
                    bool params = false) {
    CVar root;
    root.Create(VarID_varlist, "VegInfo");
    CVarList* r = root.As<CVarList>();
    r->AddValueT<std::string>("FileVer", version);
    r->AddValueT<std::string>("TypeName", "Pine");
    r->AddValueT<std::string>("Species", "Pinus");
    // Only the altitude range is ever written. RangeAndParametersAreRead still expects the load to
    // succeed, so a range list that is absent is no error, while one that lacks a key is.
    if (ranges) {
      CVarList* alt = nullptr;
      r->CreateData(VarID_varlist, "AltRange", &alt);
      alt->AddValueT("Weighting", 2.0f);
      alt->AddValueT("MinFlag", true);
      alt->AddValueT("Min", 100.0f);
      alt->AddValueT("MinBevel", 10.0f);
      alt->AddValueT("MaxFlag", true);
      alt->AddValueT("Max", 900.0f);
      // This key is added last, so when it is missing the loader has already taken the keys before
      // it.
      if (!dropLast) alt->AddValueT("MaxBevel", 50.0f);
    }
    if (params) {
      CVarList* p = nullptr;
      r->CreateData(VarID_varlist, "LandTypeParams", &p);
      p->AddValueT<std::string>("Forest", "1");
    }
    std::string path = m_dir + "/" + name;
    EXPECT_TRUE(Vornxml_WriteFile(path, &root));
    return path;
  }
  std::string m_dir;
};

TEST_F(VegTypeTest, ExtensionIsCheckedWithoutRegardToCase) {
  CVegType v;
  EXPECT_TRUE(v.LoadVegetationFile(Write("PINE.VEG.XML", "1.0", false)));
  CResCapture cap;
  CVegType w;
  // Ending in .xml is not enough: the .veg part is required as well. The content is the same as in
  // the accepted file, so only the name can cause the refusal.
  EXPECT_FALSE(w.LoadVegetationFile(Write("pine.xml", "1.0", false)));
  EXPECT_TRUE(cap.HasError("CVegType::LoadVegetationFile error:\r\n - invalid file extension"));
  EXPECT_FALSE(w.LoadVegetationFile(""));
  EXPECT_TRUE(cap.HasError("CVegType::LoadVegetationFile error:\r\n - invalid file name"));
}

TEST_F(VegTypeTest, VersionMustBeOnePointZero) {
  CResCapture cap;
  CVegType v;
  EXPECT_FALSE(v.LoadVegetationFile(Write("a.veg.xml", "1.1", false)));
  EXPECT_TRUE(cap.HasError(
      "CVegType::LoadVegetationFile error:\r\n - this version of Vorn does not support v1.1 vegetation files"));
  EXPECT_TRUE(v.LoadVegetationFile(Write("b.veg.xml", "1.0", false)));
}

TEST_F(VegTypeTest, WithoutRangesAllRulesKeepTheirDefaults) {
  CVegType v;
  ASSERT_TRUE(v.LoadVegetationFile(Write("a.veg.xml", "1.0", false)));
  EXPECT_EQ(v.m_TypeName, "Pine");
  EXPECT_EQ(v.m_Species, "Pinus");
  for (const MaskRange* r : {&v.m_AltRange, &v.m_GradRange, &v.m_WtableRange, &v.m_SalinRange}) {
    EXPECT_EQ(r->Weighting, 1.0f);
    EXPECT_FALSE(r->MinFlag);
    EXPECT_FALSE(r->MaxFlag);
    EXPECT_EQ(r->Min, 0.0f);
    EXPECT_EQ(r->Max, 0.0f);
  }
  // Outside the vegetation folder the full path is kept.
  EXPECT_EQ(v.m_FileName, m_dir + "/a.veg.xml");
}

TEST_F(VegTypeTest, RangeAndParametersAreRead) {
  CVegType v;
  ASSERT_TRUE(v.LoadVegetationFile(Write("a.veg.xml", "1.0", true, false, true)));
  EXPECT_EQ(v.m_AltRange.Weighting, 2.0f);
  EXPECT_TRUE(v.m_AltRange.MinFlag);
  EXPECT_EQ(v.m_AltRange.Max, 900.0f);
  EXPECT_EQ(v.m_AltRange.MaxBevel, 50.0f);
  EXPECT_EQ(v.m_LandTypeParams.GetCount(), 1);
  CVar a, b;
  ASSERT_TRUE(a.Create(VarID_VegType, ""));
  // Two ways of copying are chained, first object to object, then variable to variable. The values
  // checked at the end must survive both.
  ASSERT_TRUE(v.CopyTo(a.As<CVegType>()));
  ASSERT_TRUE(a.CopyTo(&b));
  EXPECT_EQ(b.As<CVegType>()->m_AltRange.MinBevel, 10.0f);
  EXPECT_EQ(b.As<CVegType>()->m_LandTypeParams.GetCount(), 1);
}

// A failed load does not undo what it has read. The type name and the maximum of 900 are already
// in the object when the missing key stops it, so a caller that gets false may hold a partly
// filled type.
TEST_F(VegTypeTest, MissingRangeKeyFailsAfterTheKeysBeforeIt) {
  CResCapture cap;
  CVegType v;
  EXPECT_FALSE(v.LoadVegetationFile(Write("a.veg.xml", "1.0", true, true)));
  EXPECT_TRUE(cap.HasError("CVegType::LoadVegetationFile error:\r\n - cannot load alt range"));
  EXPECT_EQ(v.m_AltRange.Max, 900.0f);
  EXPECT_EQ(v.m_TypeName, "Pine");
}

// The part of the path up to the Vegetation folder is removed, but the subfolder "wet" stays in
// the stored name.
TEST(VegTypeFolder, FileInTheVegetationFolderIsKeptRelative) {
  ASSERT_TRUE(RegisterResourceTypes());
  CResourceFixture fx;
  CVar root;
  root.Create(VarID_varlist, "VegInfo");
  CVarList* r = root.As<CVarList>();
  r->AddValueT<std::string>("FileVer", "1.0");
  r->AddValueT<std::string>("TypeName", "Reed");
  r->AddValueT<std::string>("Species", "Phragmites");
  const std::string path = fx.Res() + "/Vegetation/wet/reed.veg.xml";
  ASSERT_TRUE(Vornxml_WriteFile(path, &root));
  CVegType v;
  ASSERT_TRUE(v.LoadVegetationFile(path));
  EXPECT_EQ(v.m_FileName, "wet/reed.veg.xml");
}

}  // namespace
}  // namespace vorn
