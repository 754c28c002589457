// Tile jobs: how a map is cut, the progress cell sides, and a job built
// from a registered tile function run through "threadman.RunTiles" by name.
#include "calc/derived/TileJobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "extensions/registry/Registry.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/calcthread/WorkerPool.h"
#include "support/core/ReportRecorder.h"
#include "support/core/StubCalcContext.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/project/ProjectHost.h"

namespace vorn {
namespace {

TEST(TileCutTest, SidesOfFlatAndMosaicMaps) {
  const struct {
    int64_t pixels;
    int mosaic;
    int side;
  } cases[] = {{1024 * 1024, -1, 256}, {49, -1, 1}, {15, -1, 1}, {0, -1, 1}, {64, -1, 2}, {2048LL * 1024, -1, 362},
               {1024 * 1024, 512, 512}};
  for (const auto& c : cases) EXPECT_EQ(TileSide(c.pixels, c.mosaic), c.side) << c.pixels;
}

TEST(TileCutTest, FlatMapGivesFourRowsOfFour) {
  const auto tiles = CutTiles(TileSide(1024 * 1024, -1), 0, 0, 1023, 1023);
  ASSERT_EQ(tiles.size(), 16u);
  for (size_t k = 0; k < tiles.size(); ++k) {
    const int i = int(k % 4), j = int(k / 4);
    EXPECT_EQ(tiles[k], (STileRect{i * 256, j * 256, i * 256 + 255, j * 256 + 255})) << k;
  }
}

TEST(TileCutTest, SevenBySevenGivesOnePixelTiles) {
  const auto tiles = CutTiles(TileSide(49, -1), 0, 0, 6, 6);
  ASSERT_EQ(tiles.size(), 49u);
  EXPECT_EQ(tiles[8], (STileRect{1, 1, 1, 1}));
  EXPECT_EQ(tiles[48], (STileRect{6, 6, 6, 6}));
}

TEST(TileCutTest, OffGridRequestOverlapsItsFirstColumn) {
  const auto tiles = CutTiles(256, 100, 0, 700, 255);
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0], (STileRect{100, 0, 355, 255}));
  EXPECT_EQ(tiles[1], (STileRect{256, 0, 511, 255}));
  EXPECT_EQ(tiles[2], (STileRect{512, 0, 700, 255}));
}

TEST(TileCutTest, BadRectanglesAndSidesBelowOne) {
  EXPECT_TRUE(CutTiles(4, 5, 0, 4, 3).empty());
  EXPECT_TRUE(CutTiles(4, -1, 0, 4, 3).empty());
  EXPECT_EQ(CutTiles(0, 0, 0, 1, 0).size(), 2u);
}

// Bands cover each tile exactly, are cut at multiples of their rows from the
// map's top (so no progress cell is split), and keep at least a cell's rows.
TEST(TileCutTest, PoolBandsCutTilesAtWholeCellRows) {
  const struct {
    STileRect tile;
    int cell, bands;
    std::vector<std::pair<int, int>> rows;  // y1, y2 of each band
  } cases[] = {
      {{0, 0, 1023, 1023}, 32, 4, {{0, 255}, {256, 511}, {512, 767}, {768, 1023}}},
      {{0, 1024, 1023, 2047}, 256, 4, {{1024, 1279}, {1280, 1535}, {1536, 1791}, {1792, 2047}}},
      {{5, 100, 40, 250}, 31, 2, {{100, 123}, {124, 185}, {186, 247}, {248, 250}}},  // rows 62
      {{0, 0, 9, 9}, 32, 4, {{0, 9}}},  // shorter than a cell
  };
  for (const auto& c : cases) {
    const std::vector<STileRect> bands = PoolBands({c.tile}, c.cell, c.bands);
    ASSERT_EQ(bands.size(), c.rows.size()) << c.tile.y1;
    for (size_t i = 0; i < bands.size(); ++i)
      EXPECT_EQ(bands[i], (STileRect{c.tile.x1, c.rows[i].first, c.tile.x2, c.rows[i].second})) << c.tile.y1 << " " << i;
  }
}

TEST(TileCutTest, ProgressCellSides) {
  EXPECT_EQ(ProgressCellSide(256), 32);
  EXPECT_EQ(ProgressCellSide(7), 7);
  EXPECT_EQ(ProgressCellSide(0), 1);
  EXPECT_EQ(LightCellSide(256, 1024, 1024), 64);    // 16 x 16 cells
  EXPECT_EQ(LightCellSide(1024, 4096, 4096), 256);  // 16 x 16
  EXPECT_EQ(LightCellSide(3, 15, 1), 1);            // s / 4 = 0
  EXPECT_EQ(LightCellSide(64, 40000, 40000), 64);   // never beyond s
}

// A flat target renewed in place keeps its memory and comes back zeroed
// whole (blocks split between workers, the last one short) on every pool
// size, with its type, scale and wrap as the shape gives them.
// The tiles of a grid of tilesX columns the items read past their
// rectangles (by margin), k consecutive items of the order at a time: the
// most of any window.
int MostTilesAtOnce(const std::vector<STileRect>& items, const std::vector<int>& order, int side, int tilesX,
                    int tilesY, int margin, int k) {
  int most = 0;
  for (size_t i = 0; i + size_t(k) <= order.size(); ++i) {
    std::set<int> tiles;
    for (size_t j = i; j < i + size_t(k); ++j) {
      const STileRect& r = items[size_t(order[j])];
      for (int y = std::max(r.y1 - margin, 0) / side; y <= std::min(r.y2 + margin, side * tilesY - 1) / side; ++y)
        for (int x = std::max(r.x1 - margin, 0) / side; x <= std::min(r.x2 + margin, side * tilesX - 1) / side; ++x)
          tiles.insert(x + y * tilesX);
    }
    most = std::max(most, int(tiles.size()));
  }
  return most;
}

// A square heightfield mosaic of tiles x tiles tiles of side pixels
// for the feed tests, with a cache of that many tiles (0: no limit).
bool FeedMosaic(CMosaicFixture& fx, CMapWrap& hf, const std::string& dir, int side, int tiles, int cache) {
  return hf.InitMosaic(side * tiles, side * tiles, side, MAPTYPE_HF, "HF", (fx.Dir(dir) + "/HF").c_str(),
                       fx.Format(MAPTYPE_HF), 1.0f, false, false) &&
         (cache <= 0 || hf.SetMosaicCacheSize(cache));
}

// The normals' tiles of an 8 x 8 mosaic, each reading two pixels past its
// tile: whatever the cache, the feed's order is a permutation of the items
// and no window of its workers reads more tiles than the cache holds; a
// cache holding the pool's windows in the items' own order changes
// nothing, a cache of one item's tiles gets one worker, and a flat map, a
// cache without a limit or a pool of one set nothing.
TEST(CacheFeedTest, WorkersAndOrderKeepTheReadTilesWithinTheCache) {
  CMosaicFixture fx;
  constexpr int kSide = 16, kTiles = 8;
  const std::vector<STileRect> items = CutTiles(kSide, 0, 0, kSide * kTiles - 1, kSide * kTiles - 1);
  const struct {
    int cache, pool;
    int least, most;  // the workers it feeds
    bool ownOrder;    // the feed keeps the items' order
  } cases[] = {{64, 8, 8, 8, true}, {16, 8, 3, 7, false}, {12, 8, 2, 7, false},
               {9, 8, 1, 1, true},  {16, 1, 1, 1, true},  {0, 8, 8, 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cache << " tiles, pool " << c.pool);
    CMapWrap hf;
    ASSERT_TRUE(
        FeedMosaic(fx, hf, "feed" + std::to_string(c.cache) + "p" + std::to_string(c.pool), kSide, kTiles, c.cache));
    const SPoolFeed feed = CacheFeed(items, {{&hf, 2}}, c.pool);
    const int workers = feed.workers > 0 ? feed.workers : c.pool;
    EXPECT_GE(workers, c.least);
    EXPECT_LE(workers, c.most);
    if (c.ownOrder) {
      EXPECT_TRUE(feed.order.empty());
    }
    std::vector<int> order = feed.order;
    if (order.empty())
      for (int i = 0; i < int(items.size()); ++i) order.push_back(i);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), items.size());
    for (int i = 0; i < int(items.size()); ++i) ASSERT_EQ(sorted[size_t(i)], i);
    if (c.cache > 0 && c.pool > 1) {
      EXPECT_LE(MostTilesAtOnce(items, order, kSide, kTiles, kTiles, 2, workers), c.cache);
    }
    ASSERT_TRUE(hf.FreeMap(false));
  }
  CMapWrap flat;
  ASSERT_TRUE(flat.InitMap(kSide * kTiles, kSide * kTiles, MAPTYPE_HF, 1.0f, false));
  const SPoolFeed none = CacheFeed(items, {{&flat, 2}}, 8);
  EXPECT_EQ(none.workers, 0);
  EXPECT_TRUE(none.order.empty());
}

// The tiles of an 8 x 8 grid the tile items of the order load when each
// reads its own tile and the four beside it (a one-pixel rim, no corners)
// one item after another through a cache of the given size that evicts
// the tile read least recently.
int RimLoads(const std::vector<STileRect>& items, const std::vector<int>& order, int side, int cache) {
  std::vector<int> cached;  // least recently read first
  int loads = 0;
  for (int i : order) {
    const int tx = items[size_t(i)].x1 / side, ty = items[size_t(i)].y1 / side;
    for (auto [dx, dy] : {std::pair{0, 0}, {0, -1}, {-1, 0}, {1, 0}, {0, 1}}) {
      const int x = tx + dx, y = ty + dy;
      if (x < 0 || y < 0 || x >= 8 || y >= 8) continue;
      const auto at = std::find(cached.begin(), cached.end(), x + y * 8);
      if (at != cached.end()) {
        cached.erase(at);
      } else {
        ++loads;
        if (int(cached.size()) >= cache) cached.erase(cached.begin());
      }
      cached.push_back(x + y * 8);
    }
  }
  return loads;
}

// Tiles holding only their own heightfield tile and reading the pixels
// around it once (the normals by rows): the rim takes no worker away, and
// the order loads fewer tiles than the items' own, where a lower
// neighbour read for the row above has left a small cache when its own
// turn comes; a cache holding every tile keeps the items' order.
TEST(CacheFeedTest, ARimFeedsEveryWorkerInAnOrderKeepingNeighboursCached) {
  CMosaicFixture fx;
  constexpr int kSide = 16, kTiles = 8;
  const std::vector<STileRect> items = CutTiles(kSide, 0, 0, kSide * kTiles - 1, kSide * kTiles - 1);
  std::vector<int> own;
  for (int i = 0; i < int(items.size()); ++i) own.push_back(i);
  const struct {
    int cache, pool;
    bool ownOrder;
  } cases[] = {{16, 8, false}, {16, 7, false}, {12, 8, false}, {64, 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cache << " tiles, pool " << c.pool);
    CMapWrap hf;
    ASSERT_TRUE(
        FeedMosaic(fx, hf, "rim" + std::to_string(c.cache) + "p" + std::to_string(c.pool), kSide, kTiles, c.cache));
    const SPoolFeed feed = CacheFeed(items, {{&hf, 0, 1}}, c.pool);
    EXPECT_EQ(feed.workers, 0);  // every worker of the pool
    EXPECT_EQ(feed.order.empty(), c.ownOrder);
    const std::vector<int> order = feed.order.empty() ? own : feed.order;
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, own);
    const int loads = RimLoads(items, order, kSide, c.cache), ownLoads = RimLoads(items, own, kSide, c.cache);
    if (c.ownOrder) {
      EXPECT_EQ(loads, kTiles * kTiles);
    } else {
      EXPECT_LT(loads, ownLoads);
      EXPECT_LE(loads, kTiles * kTiles * 3 / 2);
    }
    ASSERT_TRUE(hf.FreeMap(false));
  }
}

TEST(RenewTargetTest, FlatTargetIsZeroedInPlaceOnEveryPoolSize) {
  for (int pool : {1, 2, 7}) {
    CPoolSizeScope size(pool);
    CMapWrap map;
    ASSERT_TRUE(map.InitMap(1777, 1333, MAPTYPE_RGB, 1.0f, false));  // 7 106 223 bytes
    const size_t bytes = size_t(1777) * 1333 * 3;
    auto* data = static_cast<uint8_t*>(map.GetDataPtr());
    std::fill(data, data + bytes, uint8_t(0xAB));
    bool autoInit = false;
    ASSERT_TRUE(RenewTarget(map, {true, 1777, 1333, MAPTYPE_RGB, 2.5f, true}, [&] { return autoInit = true; }));
    EXPECT_FALSE(autoInit) << pool;
    EXPECT_EQ(map.GetDataPtr(), data) << pool;
    EXPECT_TRUE(map.IsInitAs(MAPTYPE_RGB));
    EXPECT_FLOAT_EQ(map.GetHorizScale(), 2.5f);
    EXPECT_TRUE(map.GetWrapFlag());
    EXPECT_EQ(std::count(data, data + bytes, uint8_t(0)), ptrdiff_t(bytes)) << pool;
  }
}

// A tile function of the contract: fills its rectangle of "maps.pOut"
// (a byte map) with "params.Value".
bool FillTile(CVar*, CVar* hArgs) {
  static const char* const kProgNames[5] = {"prog.hProgMap", "prog.pProgCnt64", "prog.pProgMax64", "prog.pSleepCnt32",
                                            "prog.pSleepMax32"};
  CTileWork work("calc_test_FillTile", " error\r\n - ");
  CVarList* info = work.Record(hArgs);
  if (!info || !work.ReadArea(*info)) return false;
  CMapWrap* out = RecordMap(*info, "maps.pOut");
  if (!out) return work.Fail("cannot retrieve output map");
  if (!work.ReadProg(*info, kProgNames, "cannot retrieve group handle")) return false;
  const uint8_t value = uint8_t(info->ValueOr<int32_t>("params.Value", 0));
  work.SetCellSide(out->GetWidth());
  return work.Walk(
      true, [&](int x, int y) { return out->SetPixel(x, y, &value); },
      [&](int cx, int cy, const STileRect&) { work.PaintCell(cx, cy, 0, value, 0); });
}

class TileJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.InitProjectObject());
    if (!CQevRegistry::QevFuncExists("calc.test.FillTile")) {
      ASSERT_TRUE(RegisterQevFuncTable({{"calc.test.FillTile", &FillTile, VarID_bool, {}}}));
    }
    ASSERT_TRUE(RegisterTileRunnerFunctions());
    ctx = std::make_unique<CStubCalcContext>();
    ASSERT_TRUE(out.InitMap(20, 12, MAPTYPE_BYTE, 1.0f, false));
    ASSERT_TRUE(grid.InitMap(4, 3, MAPTYPE_RGB, 1.0f, false));  // cells of 5
  }
  // A job over x1..x2, y1..y2 of out, value v.
  void Build(CTileJob& job, int x1, int y1, int x2, int y2, int v) {
    ASSERT_EQ(job.Begin("calc.test.FillTile"), ETileJobBuild::kOk);
    job.Counters().progMax = 12;
    for (const STileRect& r : CutTiles(TileSideFor(out), x1, y1, x2, y2))
      ASSERT_TRUE(job.AddTile(r, &grid, [&](CVarList& info) {
        return AttachMap(info, "maps.pOut", &out) && info.SetValueA<int32_t>("params.Value", v);
      }));
  }
  uint8_t At(int x, int y) {
    uint8_t v = 0;
    out.GetPixel(x, y, &v);
    return v;
  }

  CProjectHost host;
  CReportRecorder rec;
  std::unique_ptr<CStubCalcContext> ctx;  // installed after the project
  CMapWrap out, grid;
};

TEST_F(TileJobTest, JobRunByNameFillsItsRectangle) {
  CTileJob job;
  Build(job, 3, 2, 17, 9, 7);
  ASSERT_EQ(job.TileList()->GetCount(), int(CutTiles(TileSideFor(out), 3, 2, 17, 9).size()));
  CVar rval;
  rval.Create(VarID_bool, "rval");
  ASSERT_TRUE(CQevRegistry::CallByName("threadman.RunTiles", &job.Args(), &rval));
  EXPECT_TRUE(*rval.As<bool>());
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(At(x, y), (x >= 3 && x <= 17 && y >= 2 && y <= 9) ? 7 : 0) << x << "," << y;
  // Every cell meeting a tile counted once per tile; finished cells painted.
  EXPECT_GT(job.Counters().progCount.load(), 0);
  uint8_t px[3] = {};
  grid.GetPixel(1, 1, px);
  EXPECT_EQ(px[1], 7);
  // The records are left done.
  for (int i = 0; i < job.TileList()->GetCount(); ++i)
    EXPECT_EQ(job.TileList()->At(i)->As<CVarList>()->ValueOr<int32_t>("TileStateFlag", -9), kTileDone);
}

TEST_F(TileJobTest, AbortFailsTheTileAndTheRun) {
  CTileJob job;
  Build(job, 0, 0, 19, 11, 5);
  ctx->AbortCalc();
  EXPECT_FALSE(job.Run());
  EXPECT_TRUE(rec.HasError("threadman_RunTiles error:\r\n - calculation aborted following errors"));
  EXPECT_EQ(At(0, 0), 0);
}

TEST_F(TileJobTest, UnknownTileFunctionIsALookupFailure) {
  CTileJob job;
  EXPECT_EQ(job.Begin("calc.test.NoSuchTile"), ETileJobBuild::kLookup);
}

TEST_F(TileJobTest, TileRecordsMissingItemsFailWithTheirNames) {
  const struct {
    const char* drop;
    const char* reason;
  } cases[] = {{"area.y1", "calc_test_FillTile error\r\n - cannot retrieve area.y1"},
               {"prog.pSleepCnt32", "calc_test_FillTile error\r\n - cannot retrieve prog.pSleepCnt32"},
               {"prog.hProgMap", "calc_test_FillTile error\r\n - cannot retrieve prog.hProgMap"}};
  for (const auto& c : cases) {
    CReportRecorder r;
    CTileJob job;
    Build(job, 0, 0, 4, 4, 1);
    CVarList* info = job.TileList()->At(0)->As<CVarList>();
    ASSERT_TRUE(info->DeleteItemA(c.drop)) << c.drop;
    EXPECT_FALSE(job.Run()) << c.drop;
    EXPECT_TRUE(r.HasError(c.reason)) << c.drop;
  }
}

TEST_F(TileJobTest, SwappedCoordinatesAreRefused) {
  CTileJob job;
  ASSERT_EQ(job.Begin("calc.test.FillTile"), ETileJobBuild::kOk);
  ASSERT_TRUE(job.AddTile({5, 0, 4, 3}, &grid, [&](CVarList& info) { return AttachMap(info, "maps.pOut", &out); }));
  EXPECT_FALSE(job.Run());
  EXPECT_TRUE(rec.HasError("calc_test_FillTile error\r\n - invalid x1/x2 coords"));
}

// A caller's record pointing its counters at memory of no live run: the
// tile writes nothing through them.
TEST_F(TileJobTest, ForeignCounterAddressesAreRefused) {
  CTileJob job;
  Build(job, 0, 0, 4, 4, 1);
  int64_t stray = 0;
  CVarList* info = job.TileList()->At(0)->As<CVarList>();
  *static_cast<void**>(info->Find("prog.pProgCnt64")->GetDataPtr()) = &stray;
  EXPECT_FALSE(job.Run());
  EXPECT_EQ(stray, 0);
}

}  // namespace
}  // namespace vorn
