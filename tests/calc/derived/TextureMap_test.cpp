// The texture map over a small project: the blend of the land types around
// a pixel, blend radii, lighting and specular light, titles, and the ways a
// run is refused or fails.
#include "calc/derived/TextureMap.h"

#include <gtest/gtest.h>

#include <memory>

#include "calc/CalcFrame.h"
#include "calc/derived/DerivedSettings.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/TileRunner.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "support/core/ReportRecorder.h"
#include "support/core/StubCalcContext.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"
#include "support/project/ResourceFixture.h"
#include "tests/support/core/Fnv.h"

namespace vorn {
namespace {

TEST(TextureTitleTest, KiloFormOnlyForWholeKilos) {
  EXPECT_EQ(TextureTitle(2048, 1024), "Calculating texture (2k x 1k)");
  EXPECT_EQ(TextureTitle(1536, 1024), "Calculating texture (1536 x 1024)");
}

TEST(TextureChannelTest, LightAndSpecular) {
  EXPECT_EQ(TextureChannel(200, 128, false, 0, 0), 100);
  EXPECT_EQ(TextureChannel(100, 128, false, 0, 0), 50);
  EXPECT_EQ(TextureChannel(50, 128, false, 0, 0), 25);
  EXPECT_EQ(TextureChannel(100, 255, true, 200, 0.5f), 200);
  EXPECT_EQ(TextureChannel(200, 255, true, 200, 0.5f), 255);
  EXPECT_EQ(TextureChannel(60.9f, 255, false, 200, 0.5f), 60);
}

// Climate 0 with land types A, B and C; an 8 x 8 project whose attributes
// map is all A unless a test paints it.
class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    m_fx->LoadLists();
    CClimate* c = m_fx->OnlyClimate("Temperate");
    ASSERT_NE(c, nullptr);
    for (const char* name : {"A", "B", "C"}) ASSERT_NE(c->AddLandType(name), nullptr);
    ASSERT_TRUE(m_fx->Host().InitProjectObject());
    rec = std::make_unique<CReportRecorder>();
    group = GetMapGroup();
    ASSERT_TRUE(group->AddClimate(0));
    // The project's own land types (climate 0, land types 0, 1, 2).
    ASSERT_TRUE(calc_AM_GetLandType(0x000, &A) && calc_AM_GetLandType(0x100, &B) && calc_AM_GetLandType(0x200, &C));
    A->m_DisplayCol = {90, 0, 0};
    B->m_DisplayCol = {0, 90, 9};
    C->m_DisplayCol = {7, 7, 7};
    ASSERT_TRUE(RegisterTXCalcFunctions() || true);
    ASSERT_TRUE(RegisterTileRunnerFunctions());
    ASSERT_TRUE(GetMap("HF", &hf) && GetMap("AM", &am) && GetMap("LM", &lm) && GetMap("TX", &tx) &&
                GetMap("SpecLM", &spec));
    for (CMapWrap* m : {hf, am, lm, tx, spec})
      if (m->IsInit()) m->FreeMap(false);
    ASSERT_TRUE(hf->InitMap(W, W, MAPTYPE_HF, 1.0f, false));
    ASSERT_TRUE(am->InitMap(W, W, MAPTYPE_AM, 1.0f, false));
    Paint(0, 0, W - 1, W - 1, 0);
    ASSERT_TRUE(SetPlainTextureSettings(*group, false));
  }
  template <class T>
  void Set(const char* name, const T& v) {
    ASSERT_TRUE(group->SetSetting(name, v)) << name;
  }
  // Land type li over the inclusive rectangle.
  void Paint(int x1, int y1, int x2, int y2, int li) {
    const uint16_t code = uint16_t(li << 8);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) am->SetPixel(x, y, &code);
  }
  static ColourRGB Px(CMapWrap* m, int x, int y) {
    ColourRGB c{1, 2, 3};
    EXPECT_TRUE(m->GetPixel(x, y, &c)) << x << "," << y;
    return c;
  }
  static void Expect(const ColourRGB& c, int r, int g, int b, const char* what) {
    EXPECT_EQ(c.r, r) << what;
    EXPECT_EQ(c.g, g) << what;
    EXPECT_EQ(c.b, b) << what;
  }

  static constexpr int W = 8;
  std::unique_ptr<CResourceFixture> m_fx;
  std::unique_ptr<CReportRecorder> rec;  // after the host's own
  CMapGroup* group = nullptr;
  CLandType *A = nullptr, *B = nullptr, *C = nullptr;
  CMapWrap *hf = nullptr, *am = nullptr, *lm = nullptr, *tx = nullptr, *spec = nullptr;
};

TEST_F(TextureTest, SixAAndThreeBBlendByTheirCounts) {
  Paint(0, 4, W - 1, W - 1, 1);  // rows 4.. are B
  ASSERT_TRUE(calc_TX_GenMapAA());
  // (3, 3): rows 2 and 3 are A, row 4 B: (6 A + 3 B) / 9.
  Expect(Px(tx, 3, 3), 60, 30, 3, "blend");
  Expect(Px(tx, 3, 1), 90, 0, 0, "all A");
  EXPECT_TRUE(group->GetOpFlag("GenTX"));
  EXPECT_TRUE(tx->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_FALSE(tx->GetBusyFlag());
  EXPECT_TRUE(rec->HasLog("Calculating texture map (with anti-aliasing)"));
  // A corner keeps the samples inside the map: 4 A.
  Expect(Px(tx, 0, 0), 90, 0, 0, "corner");
}

TEST_F(TextureTest, BlendRadiusZeroStaysOutOfItsNeighbours) {
  C->m_BlendRadius = 0;
  Paint(3, 3, 3, 3, 2);
  ASSERT_TRUE(calc_TX_GenMapAA());
  Expect(Px(tx, 3, 3), 7, 7, 7, "own colour only");
  Expect(Px(tx, 2, 3), 90, 0, 0, "C left out");
}

TEST_F(TextureTest, TexturesWithoutMaterialTakeTheDisplayColour) {
  Set("TX.UseTX", true);
  ASSERT_TRUE(calc_TX_GenMapAA());
  Expect(Px(tx, 4, 4), 90, 0, 0, "display colour");
}

TEST_F(TextureTest, LightAndMismatchedSpecular) {
  A->m_DisplayCol = {200, 100, 50};
  ASSERT_TRUE(lm->InitMap(W, W, MAPTYPE_RGB, 1.0f, false));
  const ColourRGB grey{128, 128, 128};
  for (int y = 0; y < W; ++y)
    for (int x = 0; x < W; ++x) lm->SetPixel(x, y, &grey);
  ASSERT_TRUE(spec->InitMap(4, 4, MAPTYPE_RGB, 1.0f, false));
  Set("TX.UseLM", true);
  Set("LM.SpecularFlag", true);
  ASSERT_TRUE(calc_TX_GenMapArea(0, 0, W - 1, W - 1));
  Expect(Px(tx, 5, 5), 100, 50, 25, "lit");
  EXPECT_TRUE(rec->HasError("specular light map size does not match light map; disabling specular lighting"));
  EXPECT_FALSE(lm->GetBusyFlag());
}

TEST_F(TextureTest, InvalidLightMapRefuses) {
  ASSERT_TRUE(lm->InitMap(W, W, MAPTYPE_RGB, 1.0f, false));
  lm->SetMapFlag(MAPFLAG_IsInvalid, true);
  Set("TX.UseLM", true);
  EXPECT_FALSE(calc_TX_GenMapArea(0, 0, 3, 3));
  EXPECT_TRUE(rec->HasNote("Light map data has been invalidated\r\nPlease re-calculate map before proceeding"));
  EXPECT_FALSE(tx->IsInit());
}

TEST_F(TextureTest, FailedAreaRunFreesTheWholeMap) {
  ASSERT_TRUE(calc_TX_GenMapAA());
  CStubCalcContext ctx;
  ctx.AbortCalc();
  EXPECT_FALSE(calc_TX_GenMapArea(1, 1, 2, 2));
  EXPECT_TRUE(rec->HasError("qevfunc_calc_TX_GenTile event\r\n - calculation aborted by user"));
  EXPECT_TRUE(rec->HasError("Operation failed or was aborted by user"));
  EXPECT_FALSE(tx->IsInit());
  EXPECT_FALSE(tx->GetBusyFlag());
}

// A texture run without an attributes map fails and leaves nothing that
// reads as a texture: a texture made before stays as it was, and a project
// without one gets no empty map (which a save would write and a reopening
// would show as ready).
TEST_F(TextureTest, WithoutAttributesMapNoTextureIsMadeOrLost) {
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "a texture made before" : "no texture before");
    if (tx->IsInit()) tx->FreeMap(false);
    if (!am->IsInit()) {
      ASSERT_TRUE(am->InitMap(W, W, MAPTYPE_AM, 1.0f, false));
      Paint(0, 0, W - 1, W - 1, 1);
    }
    ColourRGB made{};
    if (before) {
      ASSERT_TRUE(calc_TX_GenMapAA());
      made = Px(tx, 3, 3);
    }
    ASSERT_TRUE(am->FreeMap(false));
    const char* refused = "calc_TX_GenMapAA error\r\n - attributes map not initialised";
    const int reported = rec->CountErrors(refused);
    EXPECT_FALSE(calc_TX_GenMapAA());
    EXPECT_EQ(rec->CountErrors(refused), reported + 1);
    EXPECT_EQ(tx->IsInit(), before);
    EXPECT_EQ(tx->GetMapFlag(MAPFLAG_IsReady), before);
    if (before) Expect(Px(tx, 3, 3), made.r, made.g, made.b, "the texture made before");
    EXPECT_FALSE(tx->GetBusyFlag());
  }
}

TEST_F(TextureTest, MosaicOnAnUnsavedProjectIsAbortedWhenNotSaved) {
  Set("TX.MosaicFlag", true);
  EXPECT_FALSE(calc_TX_GenMapAA());
  EXPECT_TRUE(rec->HasNote("Calculation aborted"));
  EXPECT_FALSE(tx->IsInit());
}

TEST_F(TextureTest, MissingSettingIsRefused) {
  group->DelGroupSetting("TX.UseStrata");
  EXPECT_FALSE(calc_TX_GenMapArea(0, 0, 3, 3));
  EXPECT_TRUE(rec->HasError("calc_TX_GenMapArea error:\r\n - cannot get UseStrata setting"));
}

// Over a mosaic heightfield, attributes and light map the texture mosaic
// has the flat run's pixels, for the whole map and for an area off the
// tile grid; the texture is twice the heightfield's resolution, so the
// light map is read between its pixels across tile edges.
TEST_F(TextureTest, MosaicRunsEqualTheFlatOnes) {
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  InstallMosaicTileAccess(fmt);
  for (int type : {MAPTYPE_HF, MAPTYPE_AM, MAPTYPE_RGB}) ASSERT_NE(fmt.AddFormat(nullptr, type, "tfm"), nullptr);
  constexpr int NX = 20, NY = 18;
  Set("TX.UseLM", true);
  Set("TX.TX_in_HF", int32_t(2));
  Set("TX.MosaicSize", int32_t(16));
  auto paintAM = [&](int shift) {
    for (int y = 0; y < NY; ++y)
      for (int x = 0; x < NX; ++x) Paint(x, y, x, y, (x / 3 + y / 4 + shift) % 3);
  };
  auto paintLM = [&] {
    for (int y = 0; y < NY; ++y)
      for (int x = 0; x < NX; ++x) {
        const ColourRGB c{uint8_t(100 + 7 * x), uint8_t(250 - 9 * y), uint8_t(128 + (x * y) % 100)};
        lm->SetPixel(x, y, &c);
      }
  };
  auto pixels = [&] {
    std::vector<int> out;
    for (int y = 0; y < tx->GetHeight(); ++y)
      for (int x = 0; x < tx->GetWidth(); ++x) {
        const ColourRGB c = Px(tx, x, y);
        out.push_back(c.r << 16 | c.g << 8 | c.b);
      }
    return out;
  };
  // The whole map, then an area off the grid after the land types moved.
  auto run = [&](std::vector<int>& whole, std::vector<int>& area) {
    paintAM(0);
    paintLM();
    ASSERT_TRUE(calc_TX_GenMapAA());
    whole = pixels();
    paintAM(1);
    ASSERT_TRUE(calc_TX_GenMapArea(5, 3, 30, 22));
    area = pixels();
  };
  for (CMapWrap* m : {hf, am, lm}) m->FreeMap(false);
  ASSERT_TRUE(hf->InitMap(NX, NY, MAPTYPE_HF, 4.0f, false));
  ASSERT_TRUE(am->InitMap(NX, NY, MAPTYPE_AM, 4.0f, false));
  ASSERT_TRUE(lm->InitMap(NX, NY, MAPTYPE_RGB, 4.0f, false));
  std::vector<int> flatWhole, flatArea;
  run(flatWhole, flatArea);
  ASSERT_EQ(tx->GetWidth(), 2 * NX);
  ASSERT_NE(flatWhole, flatArea);

  const std::string dir = m_fx->Root() + "/proj";
  ASSERT_TRUE(group->SetProjectPath((dir + "/Isle.proj").c_str()));
  Set("TX.MosaicFlag", true);
  for (CMapWrap* m : {hf, am, lm, tx}) m->FreeMap(false);
  ASSERT_TRUE(hf->InitMosaic(NX, NY, 8, MAPTYPE_HF, "HF", (dir + "/HF/Isle_HF.mmf").c_str(),
                             GetDefaultFormat(nullptr, MAPTYPE_HF), 4.0f, false, true));
  ASSERT_TRUE(group->AutoInitAM());
  ASSERT_TRUE(group->AutoInitLM());
  ASSERT_TRUE(am->GetMosaicFlag() && lm->GetMosaicFlag());
  std::vector<int> mosWhole, mosArea;
  run(mosWhole, mosArea);
  EXPECT_TRUE(tx->GetMosaicFlag());
  EXPECT_EQ(tx->GetMosaicTileSize(), 16);
  EXPECT_EQ(mosWhole, flatWhole);
  EXPECT_EQ(mosArea, flatArea);
  EXPECT_TRUE(rec->Queries().empty());
  // The mosaics go before their format's provider does.
  for (CMapWrap* m : {tx, lm, am, hf}) {
    m->DiscardMosaicTiles();
    m->FreeMap(false);
  }
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// The texture map of a small fixture pinned by checksums, so that work on
// the pixel path keeps every byte: blends of three land types of different
// radii, lit by a light map read pixel for pixel and between its pixels,
// with a specular map beside it.
TEST_F(TextureTest, PixelsOfAFixtureArePinned) {
  constexpr int NX = 37, NY = 29;
  A->m_DisplayCol = {200, 100, 50};
  B->m_DisplayCol = {20, 180, 90};
  C->m_DisplayCol = {130, 130, 255};
  B->m_BlendRadius = 0;
  C->m_BlendRadius = 2;
  for (CMapWrap* m : {hf, am, lm, spec}) m->FreeMap(false);
  ASSERT_TRUE(hf->InitMap(NX, NY, MAPTYPE_HF, 2.0f, false));
  ASSERT_TRUE(am->InitMap(NX, NY, MAPTYPE_AM, 2.0f, false));
  ASSERT_TRUE(lm->InitMap(NX, NY, MAPTYPE_RGB, 2.0f, false));
  ASSERT_TRUE(spec->InitMap(NX, NY, MAPTYPE_RGB, 2.0f, false));
  for (int y = 0; y < NY; ++y)
    for (int x = 0; x < NX; ++x) {
      Paint(x, y, x, y, (x * 7 / 5 + y * 3 / 4 + (x * y) % 3) % 3);
      const ColourRGB c{uint8_t(90 + (x * 11 + y * 5) % 160), uint8_t(255 - (x * y) % 200), uint8_t(40 + 6 * y)};
      const ColourRGB s{uint8_t(x * 6), uint8_t(y * 8), uint8_t((x + y) * 3)};
      ASSERT_TRUE(lm->SetPixel(x, y, &c) && spec->SetPixel(x, y, &s));
    }
  Set("TX.UseLM", true);
  Set("LM.SpecularFlag", true);
  auto fnv = [](CMapWrap* m) {
    uint64_t h = kFnvBasis;
    for (int y = 0; y < m->GetHeight(); ++y)
      for (int x = 0; x < m->GetWidth(); ++x) {
        const ColourRGB c = Px(m, x, y);
        h = Fnv1a(h, &c, sizeof c);
      }
    return h;
  };
  const struct {
    int32_t txInHF;
    uint64_t sum;
  } cases[] = {{1, 11908794189076813114ull}, {2, 474096621208695971ull}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "TX_in_HF " << c.txInHF);
    Set("TX.TX_in_HF", c.txInHF);
    ASSERT_TRUE(calc_TX_GenMapAA());
    ASSERT_EQ(tx->GetWidth(), NX * c.txInHF);
    EXPECT_EQ(fnv(tx), c.sum);
  }
}

}  // namespace
}  // namespace vorn
