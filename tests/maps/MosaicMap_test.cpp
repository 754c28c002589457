/*
 * Checks a tiled map against small caches, failing tile files and scans of its value range. A test
 * builds the map through CMapWrap, drives it by pixel calls there or by tile calls on the
 * CMosaicMap beneath, then looks at tile states, slot counts and the values read back. Failures
 * are switched on in the fixture's file provider, whose call counts also show whether a tile file
 * was really read or written. A count is taken just before the step under test, because set-up
 * does tile saves of its own. Expected error texts are matched through a report capture opened
 * before the failing call.
 */
#include "maps/MosaicMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "core/FileUtils.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "support/core/ReportCapture.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn {
namespace {

// Gives every pixel of the 1000 x 1000 map its own value: x adds at most 499.5, less than the 1000
// between rows. The largest, 999499.5, is still exact in a float, so read-back can be compared
// with ==.
float HfValue(int x, int y) { return float(x) * 0.5f + float(y) * 1000.0f; }

// Maps are locals of the test bodies, so they are destroyed before fx, which supplies their
// folder, formats, settings and file provider.
class MosaicMapTest : public ::testing::Test {
 protected:
  CMosaicFixture fx;
  std::string Master(const char* name) { return fx.Dir("mosaics") + "/" + name; }
  // The name serves both as the map's name and as its file path, so two maps alive in one test
  // need different names. A failure is recorded here with the captured errors and also returned,
  // so callers wrap the call in ASSERT_TRUE to stop there.
  bool Init(CMapWrap& m, int w, int h, int t, int type = MAPTYPE_HF, const char* name = "Big") {
    CReportCapture rep;
    const bool ok = m.InitMosaic(w, h, t, type, name, Master(name).c_str(), fx.Format(type), 1.0f, false, true);
    EXPECT_TRUE(ok) << rep.AllErrors();
    return ok;
  }
  // The call's own result is dropped: p stays null unless GetMosaicMap sets it, so a test unsure
  // of its map checks the pointer.
  CMosaicMap* Mosaic(CMapWrap& m) {
    CMosaicMap* p = nullptr;
    m.GetMosaicMap(&p);
    return p;
  }
};

// 1000 / 256 rounds up to 4, giving 16 tiles for 4 slots. A pixel row crosses 4 tiles, so a band
// of tiles fits the cache until y reaches 256, 512 and 768, where the next band needs the slots.
// Most tiles therefore go to file and their slots are reused while writing is still under way.
TEST_F(MosaicMapTest, WrittenPixelByPixelFreedWithSaveAndReadBack) {
  const std::string master = Master("Big");
  {
    CMapWrap m;
    ASSERT_TRUE(Init(m, 1000, 1000, 256));
    EXPECT_EQ(m.GetMosaicTilesX(), 4);
    EXPECT_EQ(m.GetMosaicTilesY(), 4);
    ASSERT_TRUE(m.SetMosaicCacheSize(4));
    for (int y = 0; y < 1000; ++y)
      for (int x = 0; x < 1000; ++x) {
        const float v = HfValue(x, y);
        ASSERT_TRUE(m.SetPixel(x, y, &v)) << x << "," << y;
      }
    EXPECT_LE(Mosaic(m)->GetUsedSlotCount(), 4);
    ASSERT_TRUE(m.FreeMap(false));
  }
  // The writing map is freed and out of scope by now, so whatever is read here must come from the
  // files.
  CMapWrap back;
  ASSERT_TRUE(back.LoadMosaic((master + ".mmf").c_str()));
  ASSERT_TRUE(back.SetMosaicCacheSize(4));
  EXPECT_EQ(back.GetWidth(), 1000);
  EXPECT_TRUE(back.GetMapFlag(MAPFLAG_IsSaved));
  // Mismatches are counted and checked once; a check per pixel could print a million failures.
  int wrong = 0;
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 1000; ++x) {
      float v = -1;
      ASSERT_TRUE(back.GetPixel(x, y, &v));
      wrong += v != HfValue(x, y);
    }
  EXPECT_EQ(wrong, 0);
}

// A tile takes 256 * 256 * 4 bytes = 256 KB, so 64 MB gives 256 slots. That is more than the map's
// 16 tiles: the budget taken from settings is not cut to the tile count, unlike a size set by
// hand.
TEST_F(MosaicMapTest, CacheBudgetFromSettings) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 1000, 1000, 256));
  // 64 MB of 256 x 256 float tiles; the default is written.
  EXPECT_EQ(m.GetMosaicCacheSize(), 256);
  int64_t mb = 0;
  EXPECT_TRUE(fx.Host().Settings().GetAppValueT<int64_t>("Local.MosaicCache.GenericMaps.Default", mb));
  EXPECT_EQ(mb, 64);
  CMapWrap big;
  // Stored before Init, so that it is in place when the mosaic is built. A 1024 x 1024 float tile
  // takes 4 MB, so 1 MB would not hold even one; the expected 32 is thus not a plain quotient of
  // budget and tile size.
  ASSERT_TRUE(fx.Host().Settings().SetAppValueT<int64_t>("Local.MosaicCache.ProjectMaps.Huge", 1));
  ASSERT_TRUE(Init(big, 4096, 4096, 1024, MAPTYPE_HF, "Huge"));
  EXPECT_EQ(big.GetMosaicCacheSize(), 32);
}

// A size of 1 is refused with an error, while one that is too large is accepted and cut to the
// tile count: 1000 becomes 4 * 4 = 16.
TEST_F(MosaicMapTest, SetCacheSizeLimits) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 1000, 1000, 256));
  CReportCapture rep;
  EXPECT_FALSE(m.SetMosaicCacheSize(1));
  EXPECT_EQ(rep.Errors(), Msgs({"CMosaicMap::SetCacheSize error:\r\n - cache size must exceed 1 map"}));
  EXPECT_TRUE(m.SetMosaicCacheSize(1000));
  EXPECT_EQ(m.GetMosaicCacheSize(), 16);
}

TEST_F(MosaicMapTest, TooManyTilesRefused) {
  CMapWrap m;
  CReportCapture rep;
  // Tiles of one pixel make the tile count equal the pixel count, 8097 * 8096, without needing a
  // huge map. InitMosaic is called directly because Init would record the expected refusal as a
  // test failure.
  EXPECT_FALSE(
      m.InitMosaic(8097, 8096, 1, MAPTYPE_BYTE, "T", Master("T").c_str(), fx.Format(MAPTYPE_BYTE), 1.0f, false, false));
  EXPECT_NE(rep.AllErrors().find("Too many mosaic tiles! (8k &times; 8k limit)"), std::string::npos);
  EXPECT_FALSE(m.IsInit());
}

TEST_F(MosaicMapTest, FreeTileReadsZeroAndStaysUnmodified) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 100, 100, 32));
  CMosaicMap* mos = Mosaic(m);
  // Starts at a value other than 0, so the check shows that GetPixel really stored the zero.
  float v = 5;
  ASSERT_TRUE(m.GetPixel(40, 40, &v));
  EXPECT_EQ(v, 0.0f);
  // Tile index is tx + ty * tilesX. Pixel 40, 40 lies in tile 1, 1 and 100 / 32 rounds up to 4
  // tiles across, so the index is 5. The read alone gives the tile a slot, yet must not mark it
  // modified, or reading would cause file writes.
  const int idx = 1 + 1 * 4;
  EXPECT_EQ(mos->GetTileState(idx), MOSAIC_TILE_LOADED);
  EXPECT_FALSE(mos->GetTilePtr(idx)->IsModified());
}

// The map is one row of four tiles, so a tile's index is also its x position.
TEST_F(MosaicMapTest, EvictsLeastRecentlyPreparedAndTiesToLowerIndex) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 4 * 16, 16, 16, MAPTYPE_BYTE));
  CMosaicMap* mos = Mosaic(m);
  ASSERT_TRUE(m.SetMosaicCacheSize(2));
  // Two tiles given slots directly share an age: the lower index goes.
  ASSERT_TRUE(mos->AllocTile(2, true));
  // Allocated after tile 2 on purpose: eviction by order of allocation would take 2, eviction by
  // lower index takes 1.
  ASSERT_TRUE(mos->AllocTile(1, true));
  EXPECT_EQ(mos->GetTileAge(1), mos->GetTileAge(2));
  ASSERT_TRUE(mos->PrepareTile(3));
  EXPECT_EQ(mos->GetTileState(1), MOSAIC_TILE_FREE);
  EXPECT_EQ(mos->GetTileState(2), MOSAIC_TILE_LOADED);
  // Reading pixels does not refresh a tile; preparing does.
  uint8_t b;
  ASSERT_TRUE(m.GetPixel(2 * 16, 0, &b));
  ASSERT_TRUE(mos->PrepareTile(3));
  // Both slots are taken by tiles 2 and 3. Tile 3 was prepared last, so tile 2 has to make room.
  ASSERT_TRUE(mos->PrepareTile(0));
  EXPECT_EQ(mos->GetTileState(2), MOSAIC_TILE_FREE);
  EXPECT_EQ(mos->GetTileState(3), MOSAIC_TILE_LOADED);
}

// With both slots locked there is nothing to evict, so preparing a third tile succeeds by adding a
// slot, and the count goes from 2 to 3. The growth is logged as a warning and is not an error.
TEST_F(MosaicMapTest, LockedTilesGrowTheCache) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 4 * 16, 16, 16, MAPTYPE_BYTE));
  CMosaicMap* mos = Mosaic(m);
  ASSERT_TRUE(m.SetMosaicCacheSize(2));
  ASSERT_TRUE(mos->SetTileLock(0, 0, true));
  ASSERT_TRUE(mos->SetTileLock(1, 0, true));
  CReportCapture rep;
  ASSERT_TRUE(mos->PrepareTile(2));
  EXPECT_EQ(mos->GetUsedSlotCount(), 3);
  bool grew = false;
  for (const auto& l : rep.Logs()) grew |= l == "CMosaicMap::AllocTile warning\r\n - growing tile cache";
  EXPECT_TRUE(grew);
  // A locked tile blocks freeing; unlocking below zero is refused.
  EXPECT_FALSE(mos->FreeMosaic(false, false));
  EXPECT_NE(rep.AllErrors().find("CMosaicMap::FreeMosaic error\r\n - Tile is locked"), std::string::npos);
  ASSERT_TRUE(mos->SetTileLock(0, 0, false));
  ASSERT_TRUE(mos->SetTileLock(1, 0, false));
  // The errors are compared as a whole list below, so the one from the refused FreeMosaic has to
  // go first.
  rep.Clear();
  EXPECT_FALSE(mos->SetTileLock(1, 0, false));
  EXPECT_EQ(rep.Errors(), Msgs({"CMosaicMap::SetTileLock error\r\n - cannot decrement 0 lock count for tile 1, 0 "
                                "in map Big; set lock count to 0"}));
}

// For a heightfield, leaving memory takes two saves: the first writes the modified tile and keeps
// it LOADED, the second finds nothing to write and moves it to SAVED. Code that wants the slot
// back cannot rely on one call.
TEST_F(MosaicMapTest, HeightfieldSaveKeepsTileLoadedUntilSavedAgain) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 64, 64, 32));
  CMosaicMap* mos = Mosaic(m);
  const float v = 3.5f;
  ASSERT_TRUE(m.SetPixel(1, 1, &v));
  const int writes = fx.Provider().CallCount(EExtFileEntry::SaveTileFile);
  ASSERT_TRUE(mos->SaveTile(0));
  EXPECT_EQ(fx.Provider().CallCount(EExtFileEntry::SaveTileFile), writes + 1);
  EXPECT_EQ(mos->GetTileState(0), MOSAIC_TILE_LOADED);
  ASSERT_TRUE(mos->SaveTile(0));
  EXPECT_EQ(fx.Provider().CallCount(EExtFileEntry::SaveTileFile), writes + 1);
  EXPECT_EQ(mos->GetTileState(0), MOSAIC_TILE_SAVED);
  // A SAVED tile's save is a logged no-op; a FREE tile cannot be saved.
  CReportCapture rep;
  EXPECT_TRUE(mos->SaveTile(0));
  EXPECT_FALSE(mos->SaveTile(1));
  // The list holds this one message, which also shows that saving tile 0 again raised no error.
  EXPECT_EQ(rep.Errors(), Msgs({"CMosaicMap::SaveTile error:\r\n - map state of x1y0 is not 'SAVED' (0)"}));
}

TEST_F(MosaicMapTest, MissingTileFileComesBackEmpty) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 64, 64, 32, MAPTYPE_BYTE));
  CMosaicMap* mos = Mosaic(m);
  // Claims a stored tile although no file was written, so that LoadTile goes looking for one.
  ASSERT_TRUE(mos->SetTileState(0, MOSAIC_TILE_SAVED));
  CReportCapture rep;
  ASSERT_TRUE(mos->LoadTile(0));
  EXPECT_EQ(rep.Errors(), Msgs({"CMosaicMap::LoadTile warning for map 'Big':\r\n - Map file for sub "
                                "map x0y0 was not found (tile has been initialised empty)"}));
  EXPECT_EQ(mos->GetTileState(0), MOSAIC_TILE_LOADED);
  // The load counts as a success with an empty tile, and onDisk is what still tells that there is
  // no file behind it.
  EXPECT_FALSE(mos->GetTilePtr(0)->onDisk);
}

TEST_F(MosaicMapTest, FailedPluginLoadClosesTheTileBack) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 64, 64, 32, MAPTYPE_BYTE));
  CMosaicMap* mos = Mosaic(m);
  const uint8_t v = 9;
  ASSERT_TRUE(m.SetPixel(0, 0, &v));
  // A byte tile goes to SAVED in one save, so the next GetPixel has to load it from its file.
  ASSERT_TRUE(mos->SaveTile(0));
  ASSERT_EQ(mos->GetTileState(0), MOSAIC_TILE_SAVED);
  fx.Provider().FailAlways(EExtFileEntry::LoadTileFile, true);
  CReportCapture rep;
  uint8_t out = 0;
  EXPECT_FALSE(m.GetPixel(0, 0, &out));
  // The failed load must undo itself: the state returns to SAVED and the slot is given back. Were
  // the tile left LOADED, later reads would take unfilled pixels for real ones; as it is, the
  // retry below reads the 9 from the file.
  EXPECT_EQ(mos->GetTileState(0), MOSAIC_TILE_SAVED);
  EXPECT_EQ(mos->GetUsedSlotCount(), 0);
  fx.Provider().FailAlways(EExtFileEntry::LoadTileFile, false);
  ASSERT_TRUE(m.GetPixel(0, 0, &out));
  EXPECT_EQ(out, 9);
}

TEST_F(MosaicMapTest, FailedTileSaveFailsFreeAndKeepsTiles) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 4 * 16, 16, 16, MAPTYPE_BYTE));
  for (int x = 0; x < 64; ++x) {
    // Values run from 1 to 64, so a tile that came back empty would show up as 0.
    const uint8_t v = uint8_t(x + 1);
    ASSERT_TRUE(m.SetPixel(x, 0, &v));
  }
  fx.Provider().ResetSwitches();
  // Tiles are saved in index order, so tiles 0 and 1 get through and the third call, for tile 2,
  // fails. ResetSwitches comes first to start from a clean set of switches.
  fx.Provider().FailCall(EExtFileEntry::SaveTileFile, 3);
  CReportCapture rep;
  EXPECT_FALSE(m.FreeMap(false));
  EXPECT_TRUE(m.IsInit());
  // Fetched after the failed free, since the test also has to show that the map still has its
  // mosaic.
  CMosaicMap* mos = Mosaic(m);
  ASSERT_NE(mos, nullptr);
  // The third tile's pixels are still there, modified, and nothing was lost.
  EXPECT_EQ(mos->GetTileState(2), MOSAIC_TILE_LOADED);
  EXPECT_TRUE(mos->GetTilePtr(2)->IsModified());
  for (int x = 0; x < 64; ++x) {
    uint8_t v = 0;
    ASSERT_TRUE(m.GetPixel(x, 0, &v));
    EXPECT_EQ(v, x + 1);
  }
  // The same through a save that frees the tiles.
  fx.Provider().ResetSwitches();
  // Tile 2 is still modified from the failed free, so this save has something to write and its
  // first write fails.
  fx.Provider().FailCall(EExtFileEntry::SaveTileFile, 1);
  EXPECT_FALSE(m.SaveMosaic(true));
  EXPECT_FALSE(m.GetMapFlag(MAPFLAG_IsSaved));
  fx.Provider().ResetSwitches();
  // With the switch off, the same map can be freed: a failed save leaves it in a state from which
  // saving can be tried again.
  EXPECT_TRUE(m.FreeMap(false));
}

TEST_F(MosaicMapTest, EvictionWithFailingSaveIsReportedAndEnds) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 4 * 16, 16, 16, MAPTYPE_BYTE));
  CMosaicMap* mos = Mosaic(m);
  ASSERT_TRUE(m.SetMosaicCacheSize(4));
  // Steps by one tile width, so each of the four tiles is modified and fills one slot.
  for (int x = 0; x < 64; x += 16) {
    const uint8_t v = 1;
    ASSERT_TRUE(m.SetPixel(x, 0, &v));
  }
  fx.Provider().FailAlways(EExtFileEntry::SaveTileFile, true);
  CReportCapture rep;
  // Shrinking from 4 to 2 has to evict modified tiles, which needs a save. As no save succeeds,
  // the call must give up and return false with all four tiles kept, not go on looking for a
  // victim.
  EXPECT_FALSE(m.SetMosaicCacheSize(2));
  EXPECT_EQ(mos->GetUsedSlotCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(mos->GetTilePtr(i)->IsModified());
  fx.Provider().FailAlways(EExtFileEntry::SaveTileFile, false);
  EXPECT_TRUE(m.SetMosaicCacheSize(2));
}

// 50 x 40 pixels make 2 x 2 tiles of 32; the right column uses 18 of its 32 columns and the lower
// row 8 of its 32 rows. Two slots for four tiles make the scan bring tiles back from file.
TEST_F(MosaicMapTest, RangeOfHeightfieldMosaicScansTheTiles) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 50, 40, 32));
  ASSERT_TRUE(m.SetMosaicCacheSize(2));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) {
      const float v = 100.0f + float(x) - float(y);
      ASSERT_TRUE(m.SetPixel(x, y, &v));
    }
  float mn = 0, mx = 0;
  ASSERT_TRUE(m.GetMinMaxAlt(mn, mx));
  // The zero padding of the edge tiles does not count.
  EXPECT_EQ(mn, 100.0f - 39.0f);
  EXPECT_EQ(mx, 100.0f + 49.0f);
  CMosaicMap* mos = Mosaic(m);
  float gmin, gmax;
  EXPECT_TRUE(mos->GetGlobalMinMax(&gmin, &gmax));
  // 1000 lies outside the range just found, so the write has to end the unified scale.
  const float v = 1000.0f;
  ASSERT_TRUE(m.SetPixel(0, 0, &v));
  EXPECT_FALSE(mos->HasUnifiedScale());
}

// The range keeps the values the scan met first: the first pixel opens it,
// a later one moves the minimum when below it, else the maximum when above
// it; a tile never written counts as one zero. So a NaN opening the range
// stays, a later NaN is passed over, and of 0 and -0 the first met stays,
// wherever in a row they lie.
TEST_F(MosaicMapTest, RangeScanKeepsTheFirstOfEqualValues) {
  const float nan = std::nanf("");
  struct SCase {
    const char* name;
    int w, h, t;
    int freeTile;  // a tile left unwritten, or -1
    std::function<float(int, int)> at;
  };
  // A repeatable hash in place of random numbers; unsigned overflow wraps by definition. h >> 8
  // keeps 24 bits, which a float holds exactly, and the result lies in [-128, 128).
  auto noise = [](int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h >> 8) / 65536.0f - 128.0f;
  };
  const SCase cases[] = {
      {"noise", 70, 45, 32, -1, noise},
      {"nanFirst", 40, 20, 32, -1, [&](int x, int y) { return x + y == 0 ? nan : noise(x, y); }},
      {"nanLater", 40, 20, 32, -1, [&](int x, int y) { return x == 17 && y == 3 ? nan : noise(x, y); }},
      // Every pixel above (below) 0 but a 0 and later a -0 in one row, the
      // -0 in an earlier lane of eight; and the other way round.
      {"zeroMin", 40, 20, 32, -1,
       [&](int x, int y) {
         // All other pixels are at least 1, so the minimum is one of the two zeros. x = 6 is met
         // first, though x = 9 falls in lane 1 of the next group of eight; picking by lane would
         // return -0.
         if (y == 2 && (x == 6 || x == 9)) return x == 6 ? 0.0f : -0.0f;
         return 1.0f + std::fabs(noise(x, y));
       }},
      {"zeroMax", 40, 20, 32, -1,
       [&](int x, int y) {
         // The mirror case: x = 5 is met first and x = 10 falls in lane 2 of the next group, so
         // the maximum must be -0.
         if (y == 4 && (x == 5 || x == 10)) return x == 5 ? -0.0f : 0.0f;
         return -1.0f - std::fabs(noise(x, y));
       }},
      // The free tile's zero comes first; a -0 later does not replace it.
      {"freeTileZero", 64, 32, 32, 0, [&](int x, int) { return x == 40 ? -0.0f : 5.0f + float(x % 7); }},
      {"shortRows", 9, 40, 16, -1, noise},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMapWrap m;
    ASSERT_TRUE(Init(m, c.w, c.h, c.t, MAPTYPE_HF, c.name));
    const int tilesX = m.GetMosaicTilesX(), tiles = tilesX * m.GetMosaicTilesY();
    bool any = false;
    float wantMin = 0, wantMax = 0;
    // The reference for the scan. The order of the tests matters: a comparison with NaN is false,
    // so a NaN that opens the range is not replaced and a later one changes nothing, and since -0
    // < 0 is false, the first zero stays.
    auto take = [&](float v) {
      if (!any) {
        wantMin = wantMax = v;
        any = true;
      } else if (v < wantMin) {
        wantMin = v;
      } else if (v > wantMax) {
        wantMax = v;
      }
    };
    // Goes tile by tile in index order, then row by row inside the tile, and not along whole map
    // rows: which value is met first decides the expected result.
    for (int i = 0; i < tiles; ++i) {
      const int tx = i % tilesX, ty = i / tilesX;
      if (i == c.freeTile) {
        // An unwritten tile adds a single zero, whatever its size.
        take(0.0f);
        continue;
      }
      for (int y = ty * c.t; y < std::min(c.h, (ty + 1) * c.t); ++y)
        for (int x = tx * c.t; x < std::min(c.w, (tx + 1) * c.t); ++x) {
          const float v = c.at(x, y);
          ASSERT_TRUE(m.SetPixel(x, y, &v));
          take(v);
        }
    }
    float mn = 1, mx = 1;
    ASSERT_TRUE(Mosaic(m)->UnifyMosaicScale_HF(&mn, &mx));
    // Compared as bits, because == treats 0 and -0 as equal and a NaN as different from itself.
    uint32_t bits[4];
    std::memcpy(&bits[0], &mn, 4);
    std::memcpy(&bits[1], &wantMin, 4);
    std::memcpy(&bits[2], &mx, 4);
    std::memcpy(&bits[3], &wantMax, 4);
    EXPECT_EQ(bits[0], bits[1]) << mn << " " << wantMin;
    EXPECT_EQ(bits[2], bits[3]) << mx << " " << wantMax;
  }
}

TEST_F(MosaicMapTest, RangeScanFailsWhenATileCannotBeRead) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 64, 64, 32));
  const float v = 2.0f;
  ASSERT_TRUE(m.SetPixel(40, 40, &v));
  // The argument true frees the tiles, so the scan has to read files and meets the failing load.
  ASSERT_TRUE(m.SaveMosaic(true));
  fx.Provider().FailAlways(EExtFileEntry::LoadTileFile, true);
  CReportCapture rep;
  float mn = 0, mx = 0;
  EXPECT_FALSE(m.GetMinMaxAlt(mn, mx));
  // A failed scan must not leave a part of the range marked valid; the next call then scans afresh
  // and finds 0 and 2.
  EXPECT_FALSE(m.IsMinMaxValid());
  fx.Provider().FailAlways(EExtFileEntry::LoadTileFile, false);
  ASSERT_TRUE(m.GetMinMaxAlt(mn, mx));
  EXPECT_EQ(mn, 0.0f);
  EXPECT_EQ(mx, 2.0f);
}

// A second scan with nothing written since the first gives its range
// without reading a tile back; whatever may have changed a pixel, or what
// the files hold, makes it scan again and find the pixels' own range.
TEST_F(MosaicMapTest, RangeScanKeptUntilPixelsOrTheirFilesChange) {
  // between runs after a first scan that gave 0 to 3; rescans tells whether the second scan has to
  // load tile files.
  struct SCase {
    const char* name;
    std::function<bool(CMapWrap&, CMosaicMap&)> between;
    float wantMin, wantMax;
    bool rescans;
  };
  const float big = 50.0f, low = -7.0f;
  const std::vector<SCase> cases = {
      {"nothing", [](CMapWrap&, CMosaicMap&) { return true; }, 0.0f, 3.0f, false},
      {"saved again unchanged", [](CMapWrap& m, CMosaicMap&) { return m.SaveMosaic(true); }, 0.0f, 3.0f, false},
      {"another scale set", [](CMapWrap&, CMosaicMap& mo) { return mo.SetGlobalMinMax(-1, 1), true; }, 0.0f, 3.0f,
       false},
      {"pixel set", [&](CMapWrap& m, CMosaicMap&) { return m.SetPixel(40, 9, &big); }, 0.0f, big, true},
      {"pixel set and saved", [&](CMapWrap& m, CMosaicMap&) { return m.SetPixel(3, 60, &low) && m.SaveMosaic(true); },
       low, 3.0f, true},
      // A format may store a pixel other than it was given: a tile written
      // to its file is read back for the range, though scanned in memory.
      {"scanned unsaved, then saved",
       [&](CMapWrap& m, CMosaicMap& mo) {
         float a = 0, b = 0;
         // b == big shows that the scan saw the new pixel in memory before the save, so the later
         // reload comes from the save and not from an unscanned write.
         return m.SetPixel(33, 1, &big) && mo.UnifyMosaicScale_HF(&a, &b) && b == big && m.SaveMosaic(true);
       },
       0.0f, big, true},
      {"held tile written",
       [&](CMapWrap&, CMosaicMap& mo) {
         uint8_t* p = mo.HoldTile(1, 1, true);
         if (p) std::memcpy(p, &big, 4);
         mo.ReleaseTile(1, 1);
         return p != nullptr;
       },
       0.0f, big, true},
      // A holder marks its tile written once, when it takes the hold.
      {"written by a holder after a scan during the hold",
       [&](CMapWrap&, CMosaicMap& mo) {
         // The hold marks the tile before the scan and the pixel is written after it, with no
         // further mark. A range scanned while such a hold is open therefore cannot be kept.
         uint8_t* p = mo.HoldTile(1, 0, true);
         float a = 0, b = 0;
         const bool scanned = mo.UnifyMosaicScale_HF(&a, &b);
         if (p) std::memcpy(p, &big, 4);
         mo.ReleaseTile(1, 0);
         return p && scanned;
       },
       0.0f, big, true},
      {"tile marked written",
       [&](CMapWrap&, CMosaicMap& mo) {
         // Held with false, so the write is not announced by the hold and MarkTileWritten has to
         // do it. p + 4 is the tile's second float.
         uint8_t* p = mo.HoldTile(0, 1, false);
         if (p) std::memcpy(p + 4, &low, 4), mo.MarkTileWritten(0, 1);
         mo.ReleaseTile(0, 1);
         return p != nullptr;
       },
       low, 3.0f, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMapWrap m;
    ASSERT_TRUE(Init(m, 64, 64, 32, MAPTYPE_HF, "Kept"));
    CMosaicMap& mo = *Mosaic(m);
    // Sets 1, 2 and 3 at (10, 5), (30, 25) and (50, 45), that is in tiles 0, 0 and 3. Everything
    // else is 0, which gives the range 0 to 3.
    for (int i = 0; i < 3; ++i) {
      const float v = float(i + 1);
      ASSERT_TRUE(m.SetPixel(10 + 20 * i, 5 + 20 * i, &v));
    }
    ASSERT_TRUE(m.SaveMosaic(true));
    float mn = 1, mx = 1;
    ASSERT_TRUE(mo.UnifyMosaicScale_HF(&mn, &mx));
    ASSERT_EQ(mn, 0.0f);
    ASSERT_EQ(mx, 3.0f);
    ASSERT_TRUE(c.between(m, mo));
    // Taken after between has run, so loads made by the step itself do not count as a rescan.
    const int loads = fx.Provider().CallCount(EExtFileEntry::LoadTileFile);
    ASSERT_TRUE(mo.UnifyMosaicScale_HF(&mn, &mx));
    EXPECT_EQ(mn, c.wantMin);
    EXPECT_EQ(mx, c.wantMax);
    EXPECT_EQ(fx.Provider().CallCount(EExtFileEntry::LoadTileFile) > loads, c.rescans);
  }
}

// Dropping modified tiles unsaved takes their pixels back to the files',
// so a range scanned while they were in memory is not kept past it.
TEST_F(MosaicMapTest, RangeScanAfterModifiedTilesAreDiscarded) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 64, 64, 32, MAPTYPE_HF, "Discard"));
  const float one = 1.0f, big = 80.0f;
  ASSERT_TRUE(m.SetPixel(5, 5, &one));
  ASSERT_TRUE(m.SaveMosaic(true));
  // Pixel 50, 50 lies in tile 3, which is not saved again before the discard, so the 80 exists in
  // memory alone.
  ASSERT_TRUE(m.SetPixel(50, 50, &big));
  float mn = 0, mx = 0;
  ASSERT_TRUE(Mosaic(m)->UnifyMosaicScale_HF(&mn, &mx));
  ASSERT_EQ(mx, big);
  ASSERT_TRUE(m.DiscardMosaicTiles());
  ASSERT_TRUE(Mosaic(m)->UnifyMosaicScale_HF(&mn, &mx));
  EXPECT_EQ(mn, 0.0f);
  EXPECT_EQ(mx, one);
}

// Writing one tile back ahead of a save: only a modified tile nobody holds
// is written; what is not written stays modified for the save.
TEST_F(MosaicMapTest, TileWrittenBackOnlyWhenModifiedAndFree) {
  // want is the value returned, written whether the tile reaches its file, and stateAfter the
  // state of tile 0, even where index names another tile.
  struct SCase {
    const char* name;
    int type;
    bool write, hold, failWrite;
    int index;
    bool want, written;
    int stateAfter;
  };
  // An unmodified tile returns true without a write, as nothing is left to do; false means that
  // the tile was not dealt with. Index 4 is one past the last of the 2 x 2 tiles.
  const SCase cases[] = {
      {"modified", MAPTYPE_BYTE, true, false, false, 0, true, true, MOSAIC_TILE_SAVED},
      {"modified heightfield stays loaded", MAPTYPE_HF, true, false, false, 0, true, true, MOSAIC_TILE_LOADED},
      {"unmodified", MAPTYPE_BYTE, false, false, false, 0, true, false, MOSAIC_TILE_LOADED},
      {"held", MAPTYPE_BYTE, true, true, false, 0, false, false, MOSAIC_TILE_LOADED},
      {"write fails", MAPTYPE_BYTE, true, false, true, 0, false, false, MOSAIC_TILE_LOADED},
      {"no such tile", MAPTYPE_BYTE, true, false, false, 4, false, false, MOSAIC_TILE_LOADED},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMapWrap m;
    ASSERT_TRUE(Init(m, 64, 64, 32, c.type, "Back"));
    CMosaicMap& mo = *Mosaic(m);
    const float nineF = 9.0f;
    const uint8_t nineB = 9;
    const void* nine = c.type == MAPTYPE_HF ? static_cast<const void*>(&nineF) : &nineB;
    const size_t size = c.type == MAPTYPE_HF ? 4 : 1;
    // Brings tile 0 into memory, also for the case that writes nothing, and keeps it there. In the
    // held case this lock stays on during WriteBackTile.
    ASSERT_TRUE(mo.SetTileLock(0, 0, true));
    if (c.write) {
      uint8_t* p = mo.HoldTile(0, 0, true);
      ASSERT_NE(p, nullptr);
      std::memcpy(p, nine, size);
      mo.ReleaseTile(0, 0);
    }
    if (!c.hold) {
      ASSERT_TRUE(mo.SetTileLock(0, 0, false));
    }
    fx.Provider().FailAlways(EExtFileEntry::SaveTileFile, c.failWrite);
    const int saves = fx.Provider().CallCount(EExtFileEntry::SaveTileFile);
    CReportCapture rep;
    EXPECT_EQ(mo.WriteBackTile(c.index), c.want);
    fx.Provider().FailAlways(EExtFileEntry::SaveTileFile, false);
    // A write that fails has still called the provider, so it raises the count too.
    EXPECT_EQ(fx.Provider().CallCount(EExtFileEntry::SaveTileFile) > saves, c.written || c.failWrite);
    EXPECT_EQ(mo.GetTileState(0), c.stateAfter);
    EXPECT_EQ(mo.GetTilePtrXY(0, 0)->IsModified(), c.write && !c.written);
    // Released before the save, which frees the tiles and so needs them unlocked.
    if (c.hold) {
      ASSERT_TRUE(mo.SetTileLock(0, 0, false));
    }
    // Whatever was left is the save's: the pixel is in the file afterwards.
    ASSERT_TRUE(m.SaveMosaic(true));
    uint8_t back[4] = {}, zero[4] = {};
    ASSERT_TRUE(m.GetPixel(0, 0, back));
    EXPECT_EQ(std::memcmp(back, c.write ? nine : zero, size), 0);
  }
}

TEST_F(MosaicMapTest, SaveFailsWhenTheMasterFileCannotBeWritten) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 64, 64, 32, MAPTYPE_BYTE, "Blocked"));
  // A folder where the master file should go: the rename over it fails.
  ASSERT_EQ(std::remove((Master("Blocked") + ".mmf").c_str()), 0);
  ASSERT_TRUE(CreateDir(Master("Blocked") + ".mmf"));
  const uint8_t v = 1;
  ASSERT_TRUE(m.SetPixel(0, 0, &v));
  CReportCapture rep;
  EXPECT_FALSE(m.SaveMosaic(false));
  EXPECT_NE(rep.AllErrors().find("CMosaicMap::SaveMosaicMasterEx error\r\n - cannot open file for writing"),
            std::string::npos);
  EXPECT_FALSE(m.GetMapFlag(MAPFLAG_IsSaved));
}

// Success does not mean that a range was found: for a free tile the outputs keep what the caller
// put in, so they need a start value.
TEST_F(MosaicMapTest, TileRangeOfFreeTileLeavesOutputs) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 64, 64, 32));
  float a = 7, b = 8;
  EXPECT_TRUE(Mosaic(m)->GetTileMinMaxAlt(1, 1, &a, &b, false));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
}

TEST_F(MosaicMapTest, WaterMapUnifyWithRangeInForceTouchesNothing) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 64, 64, 32, MAPTYPE_WM, "Water"));
  CMosaicMap* mos = Mosaic(m);
  // Puts 1 to 2 in force first, so unifying to the same range has nothing to convert.
  mos->SetGlobalMinMax(1.0f, 2.0f);
  const int saves = fx.Provider().CallCount(EExtFileEntry::SaveTileFile);
  EXPECT_TRUE(mos->WM_UnifyMosaicScale(1.0f, 2.0f));
  EXPECT_EQ(fx.Provider().CallCount(EExtFileEntry::SaveTileFile), saves);
}

// 96 / 32 gives three tiles, two of them stored. Changing the scale rewrites both hf2 files and no
// tfm file; the unwritten third tile gets no file in either case. The altitude read afterwards is
// still 1, as the horizontal scale leaves pixel values alone.
TEST_F(MosaicMapTest, HorizScaleRewritesStoredTilesOnlyForScaledFormats) {
  struct Case {
    const char* ext;
    int rewrites;
  } cases[] = {{"hf2", 2}, {"tfm", 0}};
  for (const Case& c : cases) {
    CMapWrap m;
    const std::string name = std::string("Scale_") + c.ext;
    ASSERT_TRUE(m.InitMosaic(96, 32, 32, MAPTYPE_HF, name.c_str(), Master(name.c_str()).c_str(),
                             fx.Format(MAPTYPE_HF, c.ext), 1.0f, false, false));
    const float v = 1.0f;
    ASSERT_TRUE(m.SetPixel(0, 0, &v));
    ASSERT_TRUE(m.SetPixel(40, 0, &v));
    ASSERT_TRUE(m.SaveMosaic(true));  // tiles 0 and 1 stored, tile 2 never written
    const int saves = fx.Provider().CallCount(EExtFileEntry::SaveTileFile);
    ASSERT_TRUE(m.SetHorizScale(2.0f));
    EXPECT_EQ(fx.Provider().CallCount(EExtFileEntry::SaveTileFile) - saves, c.rewrites) << c.ext;
    EXPECT_FLOAT_EQ(m.GetHorizScale(), 2.0f);
    float out = 0;
    ASSERT_TRUE(m.GetPixel(40, 0, &out));
    EXPECT_EQ(out, 1.0f);
  }
}

TEST_F(MosaicMapTest, WaterMapUnifyRewritesStoredTiles) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 64, 32, 32, MAPTYPE_WM, "Water2"));
  // The braces zero the fields not set below, so no stray bytes go into the map.
  WMpxl p{};
  p.Type = 1;
  p.Level = 4.0f;
  ASSERT_TRUE(m.SetPixel(0, 0, &p));
  ASSERT_TRUE(m.SaveMosaic(true));
  const int saves = fx.Provider().CallCount(EExtFileEntry::SaveTileFile);
  CMosaicMap* mos = Mosaic(m);
  EXPECT_TRUE(mos->WM_UnifyMosaicScale(0.0f, 10.0f));
  // One of the two tiles was written, so one file is rewritten; the unwritten tile is not stored
  // just to carry the new range.
  EXPECT_EQ(fx.Provider().CallCount(EExtFileEntry::SaveTileFile) - saves, 1);
  float a, b;
  ASSERT_TRUE(mos->GetGlobalMinMax(&a, &b));
  // The range in force is the one passed in, not the pixels' own, whose highest level is 4.
  EXPECT_EQ(b, 10.0f);
}

TEST_F(MosaicMapTest, AdoptedMosaicKeepsItsTilesAndOwner) {
  CMapWrap src, dst;
  ASSERT_TRUE(Init(src, 64, 32, 32, MAPTYPE_BYTE, "Adopt"));
  const uint8_t v = 12;
  ASSERT_TRUE(src.SetPixel(50, 5, &v));
  ASSERT_TRUE(dst.AdoptPixels(src));
  EXPECT_FALSE(src.IsInit());
  ASSERT_TRUE(dst.GetMosaicFlag());
  CMosaicMap* mos = Mosaic(dst);
  ASSERT_NE(mos, nullptr);
  // The owner pointer has to follow the pixels, or it would still point at src, which no longer
  // holds a map.
  EXPECT_EQ(mos->GetOwner(), &dst);
  // Pixel 50, 5 lies in tile 1. Saving it sends the tile through its file under the new owner
  // before it is read back.
  ASSERT_TRUE(mos->SaveTile(1));
  uint8_t out = 0;
  ASSERT_TRUE(dst.GetPixel(50, 5, &out));
  EXPECT_EQ(out, 12);
}

TEST_F(MosaicMapTest, ClearAndIsEmpty) {
  CMapWrap m;
  ASSERT_TRUE(Init(m, 64, 64, 32, MAPTYPE_BYTE));
  EXPECT_TRUE(m.IsEmpty());
  const uint8_t v = 1;
  ASSERT_TRUE(m.SetPixel(63, 63, &v));
  // Pixel 63, 63 is the last one of tile 3, and the save moves that tile out of memory. IsEmpty
  // and ClearPixels therefore have to take stored tiles into account as well as loaded ones.
  ASSERT_TRUE(Mosaic(m)->SaveTile(3));
  EXPECT_FALSE(m.IsEmpty());
  ASSERT_TRUE(m.ClearPixels());
  EXPECT_TRUE(m.IsEmpty());
}

}  // namespace
}  // namespace vorn
