// Material images from real map files: after start-up a material's texture
// and bump files load through the project's map loader (LoadMapFromFile),
// here served by the in-process test format.
#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "support/core/ResCapture.h"
#include "support/maps/TestFormatProvider.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

std::vector<int> RGB(const ColourRGB& c) { return {c.r, c.g, c.b}; }

class MaterialImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    m_fx->LoadLists();
    ASSERT_TRUE(m_fx->Host().InitProjectObject());  // the map loader and its project
    ASSERT_TRUE(m_fmt.Install());
    ASSERT_NE(m_fmt.AddFormat(nullptr, MAPTYPE_RGB, "tfm"), nullptr);
    ASSERT_NE(m_fmt.AddFormat(nullptr, MAPTYPE_TN, "tfm"), nullptr);
    CreateDir(m_fx->Climates() + "/Textures");
    // A 2x1 texture and a 1x1 bump file, stored with another scale and
    // without wrap: the loader sets scale 1 and wrap on.
    CMapWrap tex;
    ASSERT_TRUE(tex.InitMap(2, 1, MAPTYPE_RGB, 5.0f, false));
    const uint8_t left[3] = {10, 20, 30}, right[3] = {200, 150, 100};
    tex.SetPixel(0, 0, left);
    tex.SetPixel(1, 0, right);
    ASSERT_TRUE(CTestFormatProvider::WriteMapFile(m_fx->Climates() + "/Textures/rock.tfm", tex));
    CMapWrap bump;
    ASSERT_TRUE(bump.InitMap(1, 1, MAPTYPE_TN, 5.0f, false));
    const int8_t n[3] = {10, -20, 100};
    bump.SetPixel(0, 0, n);
    ASSERT_TRUE(CTestFormatProvider::WriteMapFile(m_fx->Climates() + "/Textures/rock_n.tfm", bump));
    // The material file, written and read back as the application does.
    CMaterial m;
    m.m_Name = "Rock";
    m.m_FileName = "Materials/Rock.mat.xml";
    m.m_BumpEnabled = true;
    CTexLayer* layer = m.AddLayer();
    layer->m_TexFileName = "Textures\\rock.tfm";  // older files use '\'
    layer->m_BumpFileName = "Textures/rock_n.tfm";
    CreateDir(m_fx->Climates() + "/Materials");
    ASSERT_TRUE(m.SaveMaterialFile());
  }
  void TearDown() override { m_fmt.Uninstall(); }
  std::string MatFile() const { return m_fx->Climates() + "/Materials/Rock.mat.xml"; }
  int Loads() const {
    return m_fmt.CallCount(EExtFileEntry::LoadMapFile) + m_fmt.CallCount(EExtFileEntry::LoadMapFile2);
  }

  std::unique_ptr<CResourceFixture> m_fx;
  CTestFormatProvider m_fmt;
};

TEST_F(MaterialImageFileTest, TextureAndBumpLoadOnceFromTheirFiles) {
  CMaterial m;
  ASSERT_TRUE(m.LoadMaterialFile(MatFile()));
  EXPECT_EQ(m.m_FileName, "Materials/Rock.mat.xml");
  CResCapture cap;
  ColourRGB c{};
  ASSERT_TRUE(m.GetTexCol(1, 0, 1, &c));
  EXPECT_EQ(RGB(c), (std::vector<int>{200, 150, 100}));
  ASSERT_TRUE(m.GetTexCol(2, 0, 1, &c));  // wraps
  EXPECT_EQ(RGB(c), (std::vector<int>{10, 20, 30}));
  Vector3c v{};
  ASSERT_TRUE(m.GetBumpCol(0, 0, 1, &v));
  EXPECT_EQ(v.x, 10);
  EXPECT_EQ(v.y, -20);
  EXPECT_EQ(v.z, 100);
  EXPECT_TRUE(cap.Errors().empty()) << cap.AllErrors();

  const std::vector<CTestFormatProvider::SCall> calls = m_fmt.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].fileName, m_fx->Climates() + "/Textures/rock.tfm");
  EXPECT_EQ(calls[0].mapType, MAPTYPE_RGB);
  EXPECT_FALSE(calls[0].setFile);
  EXPECT_EQ(calls[1].fileName, m_fx->Climates() + "/Textures/rock_n.tfm");
  EXPECT_EQ(calls[1].mapType, MAPTYPE_TN);
  CTexLayer* layer = nullptr;
  ASSERT_TRUE(m.GetLayer(0, &layer));
  ASSERT_TRUE(layer->IsTextureLoaded());
  EXPECT_TRUE(layer->Texture()->GetWrapFlag());
  EXPECT_FLOAT_EQ(layer->Texture()->GetHorizScale(), 1.0f);
  EXPECT_TRUE(layer->Texture()->GetFileName().empty());  // not recorded as the map's own

  // Loaded once; unloading frees the images and the next lookup reloads.
  ASSERT_TRUE(m.GetTexCol(0, 0, 1, &c));
  EXPECT_EQ(Loads(), 2);
  m.UnloadTextures();
  EXPECT_FALSE(layer->IsTextureLoaded());
  EXPECT_FALSE(layer->IsBumpLoaded());
  ASSERT_TRUE(m.GetTexCol(0, 0, 1, &c));
  EXPECT_EQ(RGB(c), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(Loads(), 3);
}

TEST_F(MaterialImageFileTest, BindingALandTypeLoadsTheApplicationMaterialsImages) {
  CMaterial* app = nullptr;
  ASSERT_TRUE(m_fx->Resources().CreateMaterial(&app));
  ASSERT_TRUE(app->LoadMaterialFile(MatFile()));
  CLandType lt;
  lt.m_MaterialName = "Rock";
  ASSERT_TRUE(lt.LoadMaterial());
  CMaterial* bound = nullptr;
  ASSERT_TRUE(lt.GetMaterial(&bound));
  EXPECT_EQ(bound, app);
  CTexLayer* layer = nullptr;
  ASSERT_TRUE(app->GetLayer(0, &layer));
  EXPECT_TRUE(layer->IsTextureLoaded());
  EXPECT_EQ(Loads(), 1);  // the bump image waits for its first lookup
  ASSERT_TRUE(lt.UnloadMaterial());
  EXPECT_FALSE(lt.GetMaterial(&bound));
  EXPECT_FALSE(layer->IsTextureLoaded());
}

TEST_F(MaterialImageFileTest, FileTheFormatCannotReadDisablesTheLayerOnce) {
  CMaterial m;
  ASSERT_TRUE(m.LoadMaterialFile(MatFile()));
  CTexLayer* missing = m.AddLayer();
  missing->m_TexFileName = "Textures/none.tfm";
  missing->m_TexEnabled = true;
  m_fmt.FailAlways(EExtFileEntry::LoadMapFile, true);
  m_fmt.FailAlways(EExtFileEntry::LoadMapFile2, true);
  CResCapture cap;
  EXPECT_TRUE(m.LoadTextures());
  EXPECT_TRUE(cap.HasError("CTexLayer::LoadTextures warning:\r\n - texture file not found"));
  EXPECT_TRUE(cap.HasError("CMaterial::LoadTextures warning:\r\n - cannot load texture; disabling"));
  EXPECT_FALSE(missing->m_TexEnabled.load());
  CTexLayer* first = nullptr;
  ASSERT_TRUE(m.GetLayer(0, &first));
  EXPECT_FALSE(first->m_TexEnabled.load());
  // Disabling is sticky: with the format working again nothing reloads.
  m_fmt.ResetSwitches();
  ColourRGB c{};
  cap.Clear();
  EXPECT_FALSE(m.GetTexCol(0, 0, 1, &c));
  EXPECT_TRUE(cap.ErrorContains("doesn't have a sufficiently low-res texture"));
  EXPECT_EQ(Loads(), 0);
}

}  // namespace
}  // namespace vorn
