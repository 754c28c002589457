// Mip-map generation and the mip-maps kept current by SetPixel.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "core/Var.h"
#include "core/VarList.h"
#include "maps/MapHelpers.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"
#include "maps/ProjectMapTest.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Fixture for the mip-map tests. Its base supplies the project: the abort test uses group, and the
// file name test uses fx.
class MipMapTest : public ProjectMapTest {
 protected:
  // A byte map whose pixel (x, y) holds (x + 3y) mod 256.
  void MakeMap(CMapWrap& m, int nx, int ny) {
    ASSERT_TRUE(m.InitMap(nx, ny, MAPTYPE_BYTE, 2.0f, false));
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        const uint8_t v = uint8_t(x + 3 * y);
        ASSERT_TRUE(m.SetPixel(x, y, &v));
      }
  }
  // Returns a level only if it already exists, and null otherwise, so tests can also use it to
  // prove that a level is absent.
  static CMapWrap* Level(CMapWrap& m, int skip) {
    CVar* v = nullptr;
    return mxMip_GetMipMapVar(&m, skip, &v, false) ? v->As<CMapWrap>() : nullptr;
  }
};

TEST_F(MipMapTest, LevelsFourSixteenSixtyFour) {
  CMapWrap m;
  MakeMap(m, 512, 320);
  // The skips start at 4 and are multiplied by 4 up to 64. With blocks of 256 the height of 320
  // leaves a second row of blocks only 64 high.
  ASSERT_TRUE(mxMip_GenMipMaps(&m, 4, 64, 256, true));
  EXPECT_TRUE(m.GetMipMapFlag());
  EXPECT_EQ(m.GetMipStep(), 4);
  EXPECT_EQ(m.GetMipMaxLevel(), 64);
  for (int skip : {4, 16, 64}) {
    CMapWrap* mip = Level(m, skip);
    ASSERT_NE(mip, nullptr) << skip;
    EXPECT_EQ(mip->GetWidth(), 512 / skip);
    EXPECT_EQ(mip->GetHeight(), 320 / skip);
    // One level pixel stands for skip pixels of the map, so the scale grows from 2 to 8, 32 and
    // 128.
    EXPECT_FLOAT_EQ(mip->GetHorizScale(), 2.0f * skip);
    EXPECT_TRUE(mip->GetMapFlag(MAPFLAG_IsReady));
    uint8_t v = 0;
    ASSERT_TRUE(mip->GetPixel(3, 2, &v));
    // At skip 64 the sample comes from (192, 128): 192 + 384 = 576, which a byte stores as 64.
    EXPECT_EQ(v, uint8_t(3 * skip + 3 * 2 * skip)) << skip;  // point sample of (3s, 2s)
  }
  // 256 lies beyond the maximum of 64, and 2 lies below the first skip, so neither level is made.
  EXPECT_EQ(Level(m, 256), nullptr);
  EXPECT_EQ(Level(m, 2), nullptr);

  // SetPixel keeps the levels current at multiples of the skip sizes.
  const uint8_t w = 200;
  // Both coordinates are multiples of 64, so the write reaches every level: (16, 32) at skip 4 and
  // (1, 2) at skip 64.
  ASSERT_TRUE(m.SetPixel(64, 128, &w));
  uint8_t v = 0;
  ASSERT_TRUE(Level(m, 4)->GetPixel(16, 32, &v));
  EXPECT_EQ(v, 200);
  ASSERT_TRUE(Level(m, 64)->GetPixel(1, 2, &v));
  EXPECT_EQ(v, 200);

  ASSERT_TRUE(mxMip_FreeMipMaps(&m));
  EXPECT_EQ(Level(m, 4), nullptr);
  EXPECT_FALSE(m.GetMipMapFlag());
}

// Every pixel of every level is its point sample, also where the map's
// side is no multiple of the block or of a skip (the last samples of a row
// fall outside the level) and on a wrapping map.
TEST_F(MipMapTest, EveryLevelPixelIsItsSample) {
  struct SCase {
    int nx, ny, block;
    bool wrap;
  };
  // 300 x 190 and 318 x 202 leave partial blocks and partial skips at the right and lower edges,
  // where a block's samples are easily placed wrongly.
  for (const SCase c : {SCase{512, 320, 256, false}, SCase{300, 190, 64, false}, SCase{318, 202, 128, false},
                        SCase{320, 192, 64, true}}) {
    SCOPED_TRACE(::testing::Message() << c.nx << " x " << c.ny << " block " << c.block << (c.wrap ? " wrapping" : ""));
    CMapWrap m;
    ASSERT_TRUE(m.InitMap(c.nx, c.ny, MAPTYPE_BYTE, 2.0f, c.wrap));
    for (int y = 0; y < c.ny; ++y)
      for (int x = 0; x < c.nx; ++x) {
        const uint8_t v = uint8_t(x * 7 + 3 * y);
        ASSERT_TRUE(m.SetPixel(x, y, &v));
      }
    ASSERT_TRUE(mxMip_GenMipMaps(&m, 4, 64, c.block, false));
    for (int skip : {4, 16, 64}) {
      CMapWrap* mip = Level(m, skip);
      ASSERT_NE(mip, nullptr) << skip;
      for (int my = 0; my < mip->GetHeight(); ++my)
        for (int mx = 0; mx < mip->GetWidth(); ++mx) {
          uint8_t v = 0;
          ASSERT_TRUE(mip->GetPixel(mx, my, &v));
          const int x = mx * skip, y = my * skip;
          // A level pixel whose source position lies past the map's edge must hold 0. This way the
          // check does not depend on how the level sizes are rounded.
          const uint8_t want = x < c.nx && y < c.ny ? uint8_t(x * 7 + 3 * y) : uint8_t(0);
          ASSERT_EQ(v, want) << "level " << skip << " at " << mx << ", " << my;
        }
    }
  }
}

// A heightfield's levels carry the whole map's altitude range, not the
// range of the pixels they happen to sample.
TEST_F(MipMapTest, HeightfieldLevelsTakeTheMapsRange) {
  CMapWrap m;
  ASSERT_TRUE(m.InitMap(128, 128, MAPTYPE_HF, 1.0f, false));
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const float h = float(x + y);
      ASSERT_TRUE(m.SetPixel(x, y, &h));
    }
  ASSERT_TRUE(mxMip_GenMipMaps(&m, 4, 16, 64, false));
  for (int skip : {4, 16}) {
    CMapWrap* mip = Level(m, skip);
    ASSERT_NE(mip, nullptr);
    float mn = -1, mx = -1;
    ASSERT_TRUE(mip->GetMinMaxAlt(mn, mx));
    EXPECT_EQ(mn, 0.0f) << skip;
    // The true maximum is 127 + 127 = 254. At skip 16 the last sample is at 112, so the level's
    // own pixels reach only 224.
    EXPECT_EQ(mx, 254.0f) << skip;  // its own samples reach only 256 - 2 * skip
  }
}

TEST_F(MipMapTest, StepOneIsRefusedAndNothingIsKept) {
  CMapWrap m;
  MakeMap(m, 128, 128);
  CReportCapture rep;
  // The step is refused inside the block function, so its message comes first and the caller's
  // second. After that the flag, the settings entry and the busy flag must all be back as before.
  EXPECT_FALSE(mxMip_GenMipMaps(&m, 1, 64, 64, false));
  ASSERT_FALSE(rep.Errors().empty());
  EXPECT_EQ(rep.Errors()[0], "mxMip_GenMipsForTile error:\r\n - invalid mipmap incr (1)");
  EXPECT_EQ(rep.Errors()[1], "CMapWrap::GenMipMaps error:\r\n - call to GetMipsForTile failed");
  EXPECT_FALSE(m.GetMipMapFlag());
  EXPECT_EQ(m.GetSettings()->Find("MipMaps"), nullptr);
  EXPECT_FALSE(m.GetBusyFlag());
}

TEST_F(MipMapTest, StepOneOnAMapWithoutBlocksEnds) {
  CMapWrap m;  // not initialised: no block is there to refuse the step
  CReportCapture rep;
  // Run on another thread so that a loop that never ends shows up as a timeout. The future's
  // destructor waits for the task, so m and rep, declared before it, outlive the work that uses
  // them.
  auto done = std::async(std::launch::async, [&] { return mxMip_GenMipMaps(&m, 1, 64, 64, false); });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(done.get());
  // With no block to work on, only the message about the step appears, without the second one of
  // the previous test.
  EXPECT_EQ(rep.Errors(), Msgs({"mxMip_GenMipsForTile error:\r\n - invalid mipmap incr (1)"}));
  EXPECT_FALSE(m.GetMipMapFlag());
  EXPECT_EQ(m.GetMipStep(), 0);
  EXPECT_FALSE(m.GetBusyFlag());
}

TEST_F(MipMapTest, SetPixelWithAStepOfOneEnds) {
  CMapWrap m;
  MakeMap(m, 16, 16);
  // The settings are made by hand because mxMip_GenMipMaps would refuse a step of 1. SetPixel has
  // to cope with it on its own.
  m.SetMipMapFlag(true);
  m.SetMipStep(1);
  m.SetMipMaxLevel(64);
  auto done = std::async(std::launch::async, [&] {
    const uint8_t v = 9;
    return m.SetPixel(0, 0, &v);
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(done.get());
}

TEST_F(MipMapTest, TileChecks) {
  CMapWrap m;
  CReportCapture rep;
  m.SetMipStep(4);
  // A maximum of 2 is below the step of 4. This is reported although the map is not initialised
  // either, so the settings are checked before the map.
  m.SetMipMaxLevel(2);
  EXPECT_FALSE(mxMip_GenMipsForTile(&m, 0, 0, 64));
  m.SetMipMaxLevel(16);
  EXPECT_FALSE(mxMip_GenMipsForTile(&m, 0, 0, 64));
  EXPECT_EQ(rep.Errors(), Msgs({"mxMip_GenMipsForTile error:\r\n - invalid mipmap max (2)",
                                "mxMip_GenMipsForTile error:\r\n - map is not initialised"}));
  // The flag is taken first, yet MakeMap still works: InitMap and SetPixel do not ask for it.
  // Generation does, and refuses.
  ASSERT_TRUE(m.SetBusyFlag(true));
  MakeMap(m, 64, 64);
  EXPECT_FALSE(mxMip_GenMipMaps(&m, 4, 16, 64, false));
  EXPECT_EQ(rep.Errors().back(), "mxMip_GenMipMaps error:\r\n - map is busy");
}

TEST_F(MipMapTest, AbortStopsAndFrees) {
  CMapWrap m;
  MakeMap(m, 128, 128);
  // The abort is raised before the call, so generation fails although its arguments are valid, and
  // no partial levels may stay in the settings.
  group->AbortCalc();
  EXPECT_FALSE(mxMip_GenMipMaps(&m, 4, 16, 64, true));
  EXPECT_EQ(m.GetSettings()->Find("MipMaps"), nullptr);
  EXPECT_FALSE(m.GetMipMapFlag());
}

TEST_F(MipMapTest, FileNames) {
  CMapWrap m;
  // The space and each of the four characters in "/../" become an underscore, giving H_F____x, so
  // a map name cannot add directories to the path.
  m.SetMapName("H F/../x");
  std::string level, file;
  ASSERT_TRUE(mxMip_GetMipFileName(&m, 16, level, file));
  EXPECT_EQ(level, "Mip16");
  const std::string tmp = fx.Session().GetTempDir(true);
  EXPECT_EQ(file, tmp + "/MipMaps/H_F____x/Mip16/H_F____x_Mip16.mmf");
  CMapWrap unnamed;
  ASSERT_TRUE(mxMip_GetMipFileName(&unnamed, 4, level, file));
  // For a map without a name only the start of the path is fixed: rfind from position 0 returns 0
  // exactly when the string begins with the prefix.
  EXPECT_EQ(file.rfind(tmp + "/MipMaps/", 0), 0u) << file;
}

}  // namespace
}  // namespace vorn
