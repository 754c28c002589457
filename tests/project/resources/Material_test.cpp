/*
 * Checks how a material turns its texture layers into a colour, a bump vector and a strata colour,
 * and how it is copied, edited, saved and loaded again. Images come from small pixel functions, so
 * each expected value can be worked out by hand. A test fills the image set, adds layers to a
 * material and asks for a pixel; a texture that has not been loaded yet is loaded by that lookup.
 * A texture or strata image that cannot be loaded is switched off, so later calls on the same
 * material behave differently and the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/VarList.h"
#include "core/Xml.h"
#include "core/hostui/HostUi.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceTestImages.h"
#include "project/resources/ResourceTypes.h"
#include "project/resources/ResourceUtil.h"
#include "support/core/ResCapture.h"

namespace vorn {
namespace {

using test::CTestImages;

// The material owns the layer through its m_Layers list, so the returned pointer is good only as
// long as that material keeps the layer. The defaults, additive blending at resolution 1, make a
// request at resolution 1 read the image pixel for pixel.
CTexLayer* AddTexLayer(CMaterial& m, const std::string& image, float weight, int mode = TEXBLEND_ADD, int res = 1) {
  CTexLayer* l = m.AddLayer();
  l->m_TexFileName = image;
  l->m_TexEnabled = true;
  l->m_TexWeight = weight;
  l->m_BlendMode = mode;
  l->m_LayerRes = res;
  return l;
}

ColourRGB TexCol(CMaterial& m, int x, int y, int res, bool* ok = nullptr) {
  // The odd starting colour shows whether the lookup wrote its output: NoLayersFails expects
  // black, which can't be left over from 1, 2, 3.
  ColourRGB c{1, 2, 3};
  bool r = m.GetTexCol(x, y, res, &c);
  if (ok) *ok = r;
  return c;
}

void ExpectRGB(const ColourRGB& c, int r, int g, int b) {
  EXPECT_EQ(c.r, r);
  EXPECT_EQ(c.g, g);
  EXPECT_EQ(c.b, b);
}

TEST(MaterialTexCol, WeightDividesOut) {
  CTestImages images;
  images.AddSolid("a.img", 200, 100, 0);
  CMaterial m;
  AddTexLayer(m, "a.img", 0.5f);
  bool ok = false;
  // The weighted sum is divided by the total weight: 200 * 0.5 / 0.5 = 200, so a lone layer keeps
  // its colour whatever its weight.
  ExpectRGB(TexCol(m, 1, 1, 1, &ok), 200, 100, 0);
  EXPECT_TRUE(ok);
}

TEST(MaterialTexCol, TwoAddLayersGive191) {
  CTestImages images;
  images.AddSolid("black.img", 0, 0, 0);
  images.AddSolid("white.img", 255, 255, 255);
  CMaterial m;
  AddTexLayer(m, "black.img", 1.0f);
  AddTexLayer(m, "white.img", 3.0f);
  bool ok = false;
  // (0 * 1 + 255 * 3) / (1 + 3) = 191.25, and the fraction is cut off.
  ExpectRGB(TexCol(m, 0, 0, 1, &ok), 191, 191, 191);
  EXPECT_TRUE(ok);
}

TEST(MaterialTexCol, ModulatingLayerScalesTheAddedColour) {
  CTestImages images;
  images.AddSolid("white.img", 255, 255, 255);
  images.AddSolid("half.img", 0, 0, 0);
  CMaterial m;
  AddTexLayer(m, "white.img", 1.0f);
  // (1 - 0.5) + 0 * 0.5 = 0.5: halves the colour.
  AddTexLayer(m, "half.img", 0.5f, TEXBLEND_MOD);
  // 255 * 0.5 = 127.5 becomes 127: the result is truncated, not rounded. The modulating layer's
  // weight takes no part in the division, which would otherwise darken the colour further.
  ExpectRGB(TexCol(m, 0, 0, 1), 127, 127, 127);
}

TEST(MaterialTexCol, ColourModulationOfLayerAndMaterial) {
  CTestImages images;
  images.AddSolid("white.img", 255, 255, 255);
  CMaterial m;
  CTexLayer* l = AddTexLayer(m, "white.img", 1.0f);
  l->m_ColModEnabled = true;
  l->m_ColModR = 0.5f;
  m.m_ColModEnabled = true;
  m.m_ColModB = 0.5f;
  m.m_ColModI = 0.5f;  // material factors: r 0.5, g 0.5, b 0.25
  // The layer's and the material's factors multiply. Red is 255 * 0.5 * 0.5 = 63.75, green 255 *
  // 0.5 = 127.5 and blue 255 * 0.25 = 63.75, each truncated.
  ExpectRGB(TexCol(m, 0, 0, 1), 63, 127, 63);
}

TEST(MaterialTexCol, OnlyModulatingLayersFail) {
  CTestImages images;
  images.AddSolid("a.img", 10, 10, 10);
  CMaterial m;
  m.m_Name = "Mud";
  // A modulating layer can only scale what additive layers have summed up. With none of those
  // there is no weight to divide by, so the lookup has to fail.
  AddTexLayer(m, "a.img", 1.0f, TEXBLEND_MOD);
  CResCapture cap;
  // Starts as true so that the false checked below must come from the lookup itself.
  bool ok = true;
  TexCol(m, 0, 0, 1, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(cap.HasError("CMaterial::GetTexCol error:\r\n - colour sum is zero for material 'Mud'"));
}

TEST(MaterialTexCol, NoLayersFails) {
  CMaterial m;
  bool ok = true;
  // Without layers the lookup fails, yet it still sets the output to black.
  ExpectRGB(TexCol(m, 0, 0, 1, &ok), 0, 0, 0);
  EXPECT_FALSE(ok);
}

// A gradient image whose bilinear samples are easy to predict.
void AddRamp(CTestImages& images, const char* name) {
  // The values rise by 10 per pixel, so a bilinear sample between pixels is simply ten times its
  // coordinate: 2.5 gives 25. The largest value is 15 * 10 = 150, which fits a byte.
  images.Add(name, 16, 16, [](int x, int y, uint8_t o[3]) {
    o[0] = static_cast<uint8_t>(x * 10);
    o[1] = static_cast<uint8_t>(y * 10);
    o[2] = 7;
  });
}

TEST(MaterialTexCol, StretchSamplesBilinearAtXOverAbsLTimesR) {
  CTestImages images;
  AddRamp(images, "ramp.img");
  CMaterial m;
  // A negative layer resolution selects stretching, where one image pixel covers |L| * R units of
  // the coordinate; a positive one selects compression, tested next.
  AddTexLayer(m, "ramp.img", 1.0f, TEXBLEND_ADD, -2);
  // R = 4, L = -2: d = 8; (20, 12) -> (2.5, 1.5); wrap on, so no scaling.
  ExpectRGB(TexCol(m, 20, 12, 4), 25, 15, 7);
}

TEST(MaterialTexCol, CompressSamplesAtXOverRByL) {
  CTestImages images;
  AddRamp(images, "ramp.img");
  CMaterial m;
  AddTexLayer(m, "ramp.img", 1.0f, TEXBLEND_ADD, 2);
  // R = 4, L = 2: u = 2; (7, 4) -> (3.5, 2).
  ExpectRGB(TexCol(m, 7, 4, 4), 35, 20, 7);
  // R = 2 = L: the exact pixel.
  ExpectRGB(TexCol(m, 7, 4, 2), 70, 40, 7);
}

TEST(MaterialTexCol, LayerFinerThanTheRequestIsSkipped) {
  CTestImages images;
  AddRamp(images, "ramp.img");
  CMaterial m;
  m.m_Name = "Rock";
  // The layer has resolution 2 and the request below is for 1, so the layer is passed over. As it
  // is the only one, nothing is left to sample and the lookup reports that instead of returning
  // black as a success.
  AddTexLayer(m, "ramp.img", 1.0f, TEXBLEND_ADD, 2);
  CResCapture cap;
  bool ok = true;
  TexCol(m, 1, 1, 1, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(
      cap.HasError("CMaterial::GetTexCol error:\r\n - material 'Rock' doesn't have a sufficiently low-res texture"));
}

// A layer takes part if minRes <= res <= maxRes, both ends included: with maxRes 4, a request at 4
// applies and one at 5 does not. A maxRes of 0 lifts the upper limit.
struct SWindowCase {
  int minRes, maxRes, res;
  bool applies;
};
TEST(MaterialTexCol, ResolutionWindow) {
  const SWindowCase cases[] = {{0, 0, 5, true},   // MaxRes 0: no upper limit
                               {3, 0, 2, false},  // MinRes 3 skips R = 2
                               {3, 0, 3, true},  {0, 4, 4, true}, {0, 4, 5, false}, {2, 4, 1, false}};
  CTestImages images;
  images.AddSolid("a.img", 40, 50, 60);
  for (const auto& c : cases) {
    // Each case gets a fresh material, so nothing loaded or switched off in one case carries over
    // to the next.
    CMaterial m;
    CTexLayer* l = AddTexLayer(m, "a.img", 1.0f, TEXBLEND_ADD, 1);
    l->m_MinRes = c.minRes;
    l->m_MaxRes = c.maxRes;
    CResCapture cap;
    bool ok = false;
    TexCol(m, 0, 0, c.res, &ok);
    EXPECT_EQ(ok, c.applies) << c.minRes << " " << c.maxRes << " " << c.res;
  }
}

TEST(MaterialTexCol, UseTexResCases) {
  CTestImages images;
  AddRamp(images, "ramp.img");
  CMaterial m;
  // One layer serves all three requests. Being skipped for its resolution does not switch it off,
  // as a missing image would, so it still answers the last lookup.
  CTexLayer* l = AddTexLayer(m, "ramp.img", 1.0f, TEXBLEND_ADD, 2);
  l->m_UseTexRes = true;
  ExpectRGB(TexCol(m, 3, 4, 2), 30, 40, 7);  // R >= L: the pixel itself
  CResCapture cap;
  bool ok = true;
  TexCol(m, 3, 4, 1, &ok);  // R < L: skipped
  EXPECT_FALSE(ok);
  l->m_LayerRes = -2;  // hi-res stretch: x / |L|
  // 5 / 2 = 2.5 and 4 / 2 = 2, which the ramp turns into 25 and 20.
  ExpectRGB(TexCol(m, 5, 4, 1), 25, 20, 7);
}

TEST(MaterialTexCol, ZeroLayerResolutionIsAnError) {
  CTestImages images;
  images.AddSolid("a.img", 1, 2, 3);
  CMaterial m;
  // Zero is neither a stretch nor a compression and would give no usable scale, so it is refused
  // with its own message.
  AddTexLayer(m, "a.img", 1.0f, TEXBLEND_ADD, 0);
  CResCapture cap;
  bool ok = true;
  TexCol(m, 0, 0, 1, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(cap.HasError("CMaterial::GetTexCol error:\r\n - invalid scale"));
}

TEST(MaterialTexCol, MissingTextureDisablesItsLayerOnceAndOthersCarryOn) {
  CTestImages images;
  images.AddSolid("good.img", 90, 80, 70);
  CMaterial m;
  CTexLayer* missing = AddTexLayer(m, "missing.img", 1.0f);
  AddTexLayer(m, "good.img", 1.0f);
  CResCapture cap;
  // The failed layer's weight must drop out of the division too. If it still counted, 90 would
  // come out as 90 * 1 / 2 = 45.
  ExpectRGB(TexCol(m, 0, 0, 1), 90, 80, 70);
  EXPECT_FALSE(missing->m_TexEnabled.load());
  EXPECT_TRUE(cap.HasError("CTexLayer::LoadTextures warning:\r\n - texture file not found"));
  EXPECT_TRUE(cap.HasError("CMaterial::GetTexCol warning:\r\n - cannot load texture; disabling"));
  // The count is taken after the first lookup, so the comparison below catches a second load of
  // the good image as well as a retry of the missing one.
  const int loads = images.LoadCount();
  // Drops the two warnings of the first lookup, so the final check sees just what the second one
  // reports.
  cap.Clear();
  ExpectRGB(TexCol(m, 1, 1, 1), 90, 80, 70);
  EXPECT_EQ(images.LoadCount(), loads);  // each image loads once, failures stay off
  EXPECT_TRUE(cap.Errors().empty());
}

// No image set is created here, so there is nothing to load the file with. The layer is switched
// off just as for a missing file.
TEST(MaterialTexCol, WithoutLoaderTheTextureIsDisabled) {
  CMaterial m;
  AddTexLayer(m, "a.img", 1.0f);
  CResCapture cap;
  bool ok = true;
  TexCol(m, 0, 0, 1, &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(m.m_Layers[0]->m_TexEnabled.load());
}

TEST(MaterialTexCol, LayerWithoutParentIsRefused) {
  CTestImages images;
  images.AddSolid("a.img", 1, 2, 3);
  // Built directly instead of through AddLayer, so no material has been set as its parent. Loading
  // must refuse it even though its image is available.
  CTexLayer layer;
  layer.m_TexFileName = "a.img";
  layer.m_TexEnabled = true;
  CResCapture cap;
  EXPECT_FALSE(layer.LoadTextures());
  EXPECT_TRUE(cap.HasError("CTexLayer::LoadTextures error:\r\n - invalid handle to parent material"));
  EXPECT_FALSE(layer.IsTextureLoaded());
}

// ---- bump vectors -----------------------------------------------------------

class MaterialBump : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    m_dir = std::filesystem::temp_directory_path() / ("vorn-bump-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  // Bump files must exist on disk; the loader fills them in memory.
  std::string File(const std::string& name) {
    std::string p = (m_dir / name).string();
    ResWriteFileAtomic(p, "");
    return p;
  }
  std::filesystem::path m_dir;
};

TEST_F(MaterialBump, SumIsClampedTo127) {
  CTestImages images;
  images.Add("up.img", 2, 2, [](int, int, uint8_t o[3]) {
    o[0] = 100;
    // Stored as the byte 156. Bump bytes are read back as signed, so the lookup sees -100 again.
    o[1] = static_cast<uint8_t>(-100);
    o[2] = 5;
  });
  CMaterial m;
  m.m_BumpEnabled = true;
  m.m_BumpStrength = 3.0f;  // equal to the weight sum: no rescale
  CTexLayer* l = m.AddLayer();
  l->m_BumpFileName = File("up.img");
  l->m_BumpEnabled = true;
  l->m_BumpWeight = 3.0f;
  Vector3c v{};
  ASSERT_TRUE(m.GetBumpCol(0, 0, 1, &v));
  EXPECT_EQ(v.x, 127);   // 300
  // The lower limit is -127, not the -128 a signed byte could hold, so the clamped range is
  // symmetric. The z component, 5 * 3 = 15, lies inside it and stays as it is.
  EXPECT_EQ(v.y, -127);  // -300
  EXPECT_EQ(v.z, 15);
}

TEST_F(MaterialBump, StrengthRescalesAndOffMeansFalse) {
  CTestImages images;
  images.Add("n.img", 2, 2, [](int, int, uint8_t o[3]) {
    o[0] = 40;
    o[1] = 20;
    o[2] = 10;
  });
  CMaterial m;
  Vector3c v{9, 9, 9};
  EXPECT_FALSE(m.GetBumpCol(0, 0, 1, &v));  // bump off
  m.m_BumpEnabled = true;
  // A strength that differs from the weight sum scales the vector: 40 * 0.5 = 20, 20 * 0.5 = 10
  // and 10 * 0.5 = 5.
  m.m_BumpStrength = 0.5f;
  CTexLayer* l = m.AddLayer();
  l->m_BumpFileName = File("n.img");
  l->m_BumpEnabled = true;
  ASSERT_TRUE(m.GetBumpCol(0, 0, 1, &v));
  EXPECT_EQ(v.x, 20);
  EXPECT_EQ(v.y, 10);
  EXPECT_EQ(v.z, 5);
}

TEST_F(MaterialBump, MissingBumpFileIsDisabled) {
  CTestImages images;
  CMaterial m;
  m.m_BumpEnabled = true;
  CTexLayer* l = m.AddLayer();
  // Built by hand instead of with File(), which would create the file and so get past the
  // existence check.
  l->m_BumpFileName = (m_dir / "none.img").string();
  l->m_BumpEnabled = true;
  CResCapture cap;
  Vector3c v{};
  // The call that runs into the missing file fails. The next one succeeds with a zero vector, so a
  // caller can't take false to mean simply that no bump layer is in use.
  EXPECT_FALSE(m.GetBumpCol(0, 0, 1, &v));
  EXPECT_FALSE(l->m_BumpEnabled.load());
  EXPECT_TRUE(cap.HasError("CTexLayer::LoadBumpMaps warning:\r\n - bump-map file does not exist"));
  // The layer stays off: no layer is used and the vector is zero.
  cap.Clear();
  EXPECT_TRUE(m.GetBumpCol(0, 0, 1, &v));
  EXPECT_EQ(v.x, 0);
}

// ---- strata ----------------------------------------------------------------------

TEST(MaterialStrata, ZeroVerticalScaleBecomesOneAtFirstLookup) {
  CTestImages images;
  // The altitude picks the row of a strata image, so a single column is enough and each row has
  // its own red value.
  images.Add("strata.img", 1, 8, [](int, int y, uint8_t o[3]) {
    o[0] = static_cast<uint8_t>(y * 20);
    o[1] = 1;
    o[2] = 2;
  });
  CMaterial m;
  m.m_StrataEnabled = true;
  m.m_StrataFileName = "strata.img";
  m.m_StrataVertScale = 0.0f;
  ASSERT_TRUE(m.LoadTextures());
  ColourRGB c{};
  ASSERT_TRUE(m.GetStrataCol(3.0f, &c));
  EXPECT_EQ(m.m_StrataVertScale.load(), 1.0f);
  // With the scale corrected to 1, altitude 3 falls on row 3, whose red is 3 * 20 = 60.
  EXPECT_EQ(c.r, 60);
}

TEST(MaterialStrata, MissingStrataImageTurnsStrataOff) {
  CTestImages images;
  CMaterial m;
  m.m_Name = "Cliff";
  m.m_StrataEnabled = true;
  m.m_StrataFileName = "gone.img";
  CResCapture cap;
  // A missing strata image does not fail the load. It gives a warning and turns strata off, and
  // from then on strata lookups return false.
  EXPECT_TRUE(m.LoadTextures());
  EXPECT_FALSE(m.m_StrataEnabled.load());
  EXPECT_TRUE(cap.HasError(
      "CMaterial::GetStrataCol warning\r\n - Strata texture for material 'Cliff' not found at 'gone.img'"));
  ColourRGB c{};
  EXPECT_FALSE(m.GetStrataCol(1.0f, &c));
}

// An altitude that is no pixel coordinate (not a number, infinite, beyond
// the integer range) fails the lookup with its message instead of reaching
// the interpolation's integer arithmetic; strata then stay off.
TEST(MaterialStrata, AltitudeThatIsNoCoordinateFailsTheLookup) {
  CTestImages images;
  images.AddSolid("strata.img", 9, 9, 9, 1, 8);
  for (float altitude : {std::nanf(""), INFINITY, -INFINITY, 1e30f}) {
    // A failed lookup turns strata off for good, so each altitude needs its own material;
    // otherwise the later ones would fail for that reason and not for their value.
    CMaterial m;
    m.m_StrataEnabled = true;
    m.m_StrataFileName = "strata.img";
    ASSERT_TRUE(m.LoadTextures());
    CResCapture cap;
    ColourRGB c{};
    EXPECT_FALSE(m.GetStrataCol(altitude, &c)) << altitude;
    EXPECT_TRUE(cap.HasError("CMaterial::GetStrataCol error:\r\n - Cannot retrieve strata map pixel"));
    EXPECT_FALSE(m.m_StrataEnabled.load());
  }
}

// A stretching layer asked at resolution 0 would divide by zero.
TEST(MaterialTexCol, StretchAtResolutionZeroFailsWithItsMessage) {
  CTestImages images;
  images.AddSolid("a.img", 1, 2, 3);
  CMaterial m;
  AddTexLayer(m, "a.img", 1.0f, TEXBLEND_ADD, -2);
  CResCapture cap;
  bool ok = true;
  // The divisor |L| * R is 2 * 0 = 0, and in floating point -4 and 4 over zero are minus and plus
  // infinity, neither of them a pixel.
  TexCol(m, -4, 4, 0, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(cap.HasError("CMaterial::GetTexCol error:\r\n - error lin-interpolating pixel (stretch case)"));
}

// ---- copies ------------------------------------------------------------------------

TEST(MaterialCopy, CopiesSettingsAndLayersNotImages) {
  CTestImages images;
  images.AddSolid("a.img", 5, 6, 7);
  CMaterial m;
  m.m_Name = "Grass";
  m.m_SpecStrength = 0.7f;
  m.m_ColModI = 0.25f;
  CTexLayer* l = AddTexLayer(m, "a.img", 2.0f, TEXBLEND_MOD, -4);
  l->m_MaxRes = 9;
  ASSERT_TRUE(m.LoadTextures());
  ASSERT_TRUE(l->IsTextureLoaded());

  CMaterial target;
  // The target starts with two layers and ends with one, so a copy replaces the layers it finds.
  // Loading a file, by contrast, appends to them.
  target.AddLayer();
  target.AddLayer();
  ASSERT_TRUE(m.CopyTo(&target));
  ASSERT_EQ(target.GetLayerCount(), 1);
  CTexLayer* c = target.m_Layers[0].get();
  // The parent must be the copy's new owner. A pointer left on the source would tie the layer to
  // another material, and would dangle once that one is destroyed.
  EXPECT_EQ(c->m_Parent, &target);
  EXPECT_EQ(c->m_TexFileName, "a.img");
  EXPECT_EQ(c->m_LayerRes, -4);
  EXPECT_EQ(c->m_MaxRes, 9);
  EXPECT_EQ(c->m_BlendMode, TEXBLEND_MOD);
  EXPECT_FALSE(c->IsTextureLoaded());
  EXPECT_EQ(target.m_Name, "Grass");
  EXPECT_EQ(target.m_SpecStrength, 0.7f);
  EXPECT_EQ(target.m_ColModI, 0.25f);

  CResCapture cap;
  EXPECT_FALSE(m.CopyTo(nullptr));
  EXPECT_TRUE(cap.HasError("CMaterial::CopyTo error:\r\n - invalid handle"));
}

TEST(MaterialLayers, GetLayerBounds) {
  CMaterial m;
  m.AddLayer();
  CTexLayer* l = nullptr;
  // With a single layer, 0 is the only valid index; both the count itself and a negative index are
  // refused.
  EXPECT_TRUE(m.GetLayer(0, &l));
  EXPECT_FALSE(m.GetLayer(1, &l));
  EXPECT_FALSE(m.GetLayer(-1, &l));
}

// The editor is the GUI's: it is opened on the material itself and its
// answer is the result; without one there is nothing to edit with.
CMaterial* g_edited = nullptr;
bool g_editorAnswer = false;
class CMaterialEditor : public IMaterialEditor {
 public:
  bool EditMaterial(CMaterial* edited) override {
    g_edited = edited;
    return g_editorAnswer;
  }
};

TEST(MaterialEditUI, OpensTheInstalledEditorOnTheMaterial) {
  CMaterial m;
  EXPECT_FALSE(m.EditUI());
  CMaterialEditor editor;
  SetMaterialEditor(&editor);
  for (bool answer : {true, false}) {
    // Cleared in each round, so a pointer left from the round before can't satisfy the check.
    g_edited = nullptr;
    g_editorAnswer = answer;
    EXPECT_EQ(m.EditUI(), answer);
    EXPECT_EQ(g_edited, &m);
  }
  // The editor is a local object, so it has to be uninstalled before the test ends or later calls
  // would reach a destroyed one.
  SetMaterialEditor(nullptr);
  EXPECT_FALSE(m.EditUI());
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

class MaterialFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = (std::filesystem::temp_directory_path() / ("vorn-mat-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string m_dir;
};

// Saves, loads, saves under a second name and compares the bytes. The settings mostly differ from
// plain defaults, so one that is written but not read back would change the second file.
TEST_F(MaterialFile, RoundTripIsByteIdentical) {
  CMaterial m;
  m.m_Name = "Granite";
  m.m_FileName = m_dir + "/granite.mat.xml";
  m.m_BumpEnabled = true;
  m.m_BumpStrength = 0.75f;
  m.m_StrataEnabled = true;
  m.m_StrataFileName = "strata/red.img";
  m.m_StrataVertScale = 2.5f;
  m.m_ColModEnabled = true;
  m.m_ColModG = 0.5f;
  CTexLayer* a = AddTexLayer(m, "granite.img", 2.0f, TEXBLEND_ADD, -4);
  a->m_MinRes = 2;
  a->m_MaxRes = 8;
  a->m_UseTexRes = true;
  a->m_BumpFileName = "granite_n.img";
  CTexLayer* b = AddTexLayer(m, "noise.img", 0.5f, TEXBLEND_MOD, 1);
  b->m_ColModEnabled = true;
  b->m_ColModB = 0.25f;
  ASSERT_TRUE(m.SaveMaterialFile());
  std::string first;
  ASSERT_TRUE(ResReadFile(m.m_FileName, first));

  CMaterial back;
  ASSERT_TRUE(back.LoadMaterialFile(m.m_FileName));
  EXPECT_EQ(back.m_Name, "Granite");
  ASSERT_EQ(back.GetLayerCount(), 2);
  EXPECT_EQ(back.m_Layers[0]->m_LayerRes, -4);
  EXPECT_TRUE(back.m_Layers[0]->m_UseTexRes);
  // Neither layer had bump mapping switched on above. After loading it is on for the layer that
  // names a bump file and off for the one that does not.
  EXPECT_TRUE(back.m_Layers[0]->m_BumpEnabled.load());
  EXPECT_FALSE(back.m_Layers[1]->m_BumpEnabled.load());
  EXPECT_EQ(back.m_Layers[1]->m_BlendMode, TEXBLEND_MOD);
  EXPECT_EQ(back.m_Layers[0]->m_Parent, &back);
  // The two files have different names and equal bytes, so a material file does not hold its own
  // path.
  back.m_FileName = m_dir + "/again.mat.xml";
  ASSERT_TRUE(back.SaveMaterialFile());
  std::string second;
  ASSERT_TRUE(ResReadFile(back.m_FileName, second));
  EXPECT_EQ(second, first);

  // Loading into the same material again appends the layers once more.
  ASSERT_TRUE(back.LoadMaterialFile(m.m_FileName));
  EXPECT_EQ(back.GetLayerCount(), 4);
}

TEST_F(MaterialFile, Refusals) {
  CResCapture cap;
  CMaterial m;
  EXPECT_FALSE(m.LoadMaterialFile(""));
  EXPECT_TRUE(cap.HasError("CMaterial::LoadMaterialFile error:\r\n - invalid file name"));
  // This file does not exist either, but the complaint is about the extension: the name is checked
  // before the disk is touched.
  EXPECT_FALSE(m.LoadMaterialFile(m_dir + "/x.xml"));
  EXPECT_TRUE(cap.HasError("CMaterial::LoadMaterialFile error:\r\n - invalid file extension"));
  // The upper-case extension gets past the extension check and the call fails at reading instead,
  // so that check ignores case.
  EXPECT_FALSE(m.LoadMaterialFile(m_dir + "/none.MAT.XML"));
  EXPECT_TRUE(cap.HasError("CMaterial::LoadMaterialFile error:\r\n - error loading file"));
  CVar root;
  root.Create(VarID_varlist, "MaterialInfo");
  root.As<CVarList>()->AddValueT<std::string>("FileVer", "2.0");
  ASSERT_TRUE(Vornxml_WriteFile(m_dir + "/v2.mat.xml", &root));
  EXPECT_FALSE(m.LoadMaterialFile(m_dir + "/v2.mat.xml"));
  EXPECT_TRUE(cap.HasError(
      "CMaterial::LoadMaterialFile error:\r\n - this version of Vorn does not support v2.0 material files"));
}

}  // namespace
}  // namespace vorn
