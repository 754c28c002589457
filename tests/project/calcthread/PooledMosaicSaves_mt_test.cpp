// Whole-mosaic writes on the worker pool: a save writes its modified tiles
// side by side and a water map's new unified scale rewrites its tiles side
// by side, and both leave the files, the tiles' states and the messages a
// one-thread run leaves; a tile whose file cannot be written is reported as
// in turn, and nothing written before is lost. The pool is taken only when
// it is free: from inside a pass, or while another thread's pass holds it,
// the tiles are written in turn.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "project/calcthread/WorkerPool.h"
#include "support/core/ReportCapture.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn {
namespace {

constexpr int kTile = 16, kTilesX = 5, kTilesY = 4, kW = kTilesX * kTile, kH = kTilesY * kTile;
constexpr int kTiles = kTilesX * kTilesY;

struct SCase {
  const char* name;
  int mapType;
  int cache;  // tiles; kTiles: all
};

// A heightfield keeps its tiles in memory after their save; other types
// close them. A small cache has written most tiles back before the save.
const SCase kCases[] = {
    {"HeightfieldAllCached", MAPTYPE_HF, kTiles}, {"WaterMapAllCached", MAPTYPE_WM, kTiles},
    {"ByteMapAllCached", MAPTYPE_BYTE, kTiles},   {"WaterMapCacheOfFive", MAPTYPE_WM, 5},
    {"HeightfieldCacheOfThree", MAPTYPE_HF, 3},
};
// A new unified scale is a water map's.
const SCase kWaterCases[] = {
    {"WaterMapAllCached", MAPTYPE_WM, kTiles},
    {"WaterMapCacheOfFive", MAPTYPE_WM, 5},
};

uint8_t ByteAt(int x, int y, int k) { return uint8_t(x * 3 + y * 7 + k * 11); }

class PooledMosaicSavesTest : public ::testing::TestWithParam<SCase> {
 protected:
  // The same mosaic twice, for a run side by side on a pool of four and a
  // run in turn.
  void SetUp() override {
    ShareWorkerPoolWithMosaics(true);
    m_size.emplace(4);
    Make(pooled, "pooled", GetParam().mapType, GetParam().cache);
    Make(alone, "alone", GetParam().mapType, GetParam().cache);
  }
  void TearDown() override { ShareWorkerPoolWithMosaics(false); }

  // A mosaic in its own folder, every pixel written (and so every tile
  // modified, or written back by the cache).
  void Make(CMapWrap& m, const std::string& dir, int mapType, int cache) {
    ASSERT_TRUE(
        m.InitMosaic(kW, kH, kTile, mapType, "M", (fx.Dir(dir) + "/M").c_str(), fx.Format(mapType), 1.0f, false, true));
    ASSERT_TRUE(m.SetMosaicCacheSize(cache));
    const int size = m.GetPixelSize();
    std::vector<uint8_t> px(static_cast<size_t>(size));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        for (int k = 0; k < size; ++k) px[size_t(k)] = ByteAt(x, y, k);
        if (mapType == MAPTYPE_HF || mapType == MAPTYPE_WM) {
          // A level that is a number.
          const float v = float(x + y * kW) * 0.5f;
          std::memcpy(px.data() + (mapType == MAPTYPE_WM ? 4 : 0), &v, 4);
        }
        ASSERT_TRUE(m.SetPixel(x, y, px.data()));
      }
  }
  static CMosaicMap* Mosaic(CMapWrap& m) {
    CMosaicMap* mos = nullptr;
    EXPECT_TRUE(m.GetMosaicMap(&mos) && mos);
    return mos;
  }
  static std::vector<int> States(CMapWrap& m) {
    std::vector<int> s;
    CMosaicMap* mos = Mosaic(m);
    for (int i = 0; i < mos->GetTileCount(); ++i) s.push_back(mos->GetTileState(i));
    return s;
  }
  static std::string TileName(CMapWrap& m, int i) {
    std::string name;
    EXPECT_TRUE(Mosaic(m)->GetTileName(i % kTilesX, i / kTilesX, name));
    return name;
  }
  // The messages of the mosaic in "pooled" as they name the one in "alone".
  static Msgs AsAlone(Msgs msgs) {
    for (std::string& m : msgs)
      for (size_t at = m.find("/pooled/"); at != std::string::npos; at = m.find("/pooled/", at))
        m.replace(at, 8, "/alone/");
    return msgs;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every tile file and the master of both mosaics, and every pixel once
  // the tiles are read back.
  void ExpectSameFilesAndPixels() {
    CMapWrap &a = pooled, &b = alone;
    const std::string masterA = Bytes(a.GetFileName());
    EXPECT_FALSE(masterA.empty()) << a.GetFileName();
    EXPECT_EQ(masterA, Bytes(b.GetFileName()));
    for (int i = 0; i < kTiles; ++i) {
      SCOPED_TRACE(i);
      const std::string fa = Bytes(TileName(a, i)), fb = Bytes(TileName(b, i));
      EXPECT_FALSE(fa.empty());
      EXPECT_EQ(fa, fb);
    }
    ASSERT_TRUE(a.DiscardMosaicTiles());
    ASSERT_TRUE(b.DiscardMosaicTiles());
    const int size = a.GetPixelSize();
    std::vector<uint8_t> pa(static_cast<size_t>(size)), pb(static_cast<size_t>(size));
    for (int y = 0; y < kH; y += 3)
      for (int x = 0; x < kW; x += 5) {
        ASSERT_TRUE(a.GetPixel(x, y, pa.data()));
        ASSERT_TRUE(b.GetPixel(x, y, pb.data()));
        ASSERT_EQ(pa, pb) << x << "," << y;
      }
  }
  // op on both of the fixture's mosaics: side by side on the pool (two threads writing at
  // once), then in turn; both succeed with the same messages and leave
  // their tiles in the same states. The pool is on afterwards.
  void ExpectSuccessAsInTurn(const std::function<bool(CMapWrap&)>& op) {
    MeetTwoWriters(pooled);
    CReportCapture rep;
    EXPECT_TRUE(op(pooled)) << rep.AllErrors();
    Mosaic(pooled)->SetFillHookForTest(nullptr);
    const Msgs pooledErrors = AsAlone(rep.Errors());
    rep.Clear();
    ShareWorkerPoolWithMosaics(false);
    EXPECT_TRUE(op(alone)) << rep.AllErrors();
    EXPECT_EQ(pooledErrors, rep.Errors());
    EXPECT_EQ(States(pooled), States(alone));
    ShareWorkerPoolWithMosaics(true);
  }

  // op on both mosaics while tile `bad`'s file cannot be written: side by
  // side on the pool, then in turn; both fail with the same messages.
  // `pooledAfter` looks at the pooled mosaic before the run in turn. The
  // files are sound again, and the pool on, afterwards.
  void ExpectFailureAsInTurn(int bad, const std::function<bool(CMapWrap&)>& op,
                             const std::function<void()>& pooledAfter = {}) {
    CReportCapture rep;
    fx.Provider().FailUnder(TileName(pooled, bad));
    EXPECT_FALSE(op(pooled));
    const Msgs pooledErrors = AsAlone(rep.Errors());
    EXPECT_FALSE(pooledErrors.empty());
    if (pooledAfter) pooledAfter();
    rep.Clear();
    ShareWorkerPoolWithMosaics(false);
    fx.Provider().FailUnder("");
    fx.Provider().FailUnder(TileName(alone, bad));
    EXPECT_FALSE(op(alone));
    EXPECT_EQ(pooledErrors, rep.Errors());
    fx.Provider().FailUnder("");
    ShareWorkerPoolWithMosaics(true);
  }

  // Until two threads have reached the tile writes at once: a save that
  // wrote its tiles in turn would never get past the first.
  void MeetTwoWriters(CMapWrap& m) {
    SMeeting* meet = &m_meet;
    {
      std::lock_guard lock(meet->lock);
      meet->threads.clear();
    }
    meet->count.store(0);
    Mosaic(m)->SetFillHookForTest([meet](int) {
      {
        std::lock_guard lock(meet->lock);
        if (meet->threads.size() >= 2 || !meet->threads.insert(std::this_thread::get_id()).second) return;
      }
      meet->count.fetch_add(1);
      meet->count.notify_all();
      for (int n = meet->count.load(); n < 2; n = meet->count.load()) meet->count.wait(n);
    });
  }

  struct SMeeting {
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> count{0};
  };
  CMosaicFixture fx;
  std::optional<CPoolSizeScope> m_size;
  CMapWrap pooled, alone;
  SMeeting m_meet;
};

// Side by side (a pool of four) against in turn (no runner): the same
// files, states and messages, and writers on two threads at once.
TEST_P(PooledMosaicSavesTest, SaveWritesTheTilesOfAOneThreadSave) {
  const SCase c = GetParam();
  ExpectSuccessAsInTurn([](CMapWrap& m) { return m.SaveMosaic(false); });
  if (c.mapType == MAPTYPE_HF && c.cache == kTiles) {
    for (int s : States(pooled)) EXPECT_EQ(s, MOSAIC_TILE_LOADED);
  }
  for (int i = 0; i < kTiles; ++i) EXPECT_FALSE(Mosaic(pooled)->GetTilePtr(i)->IsModified()) << i;
  ExpectSameFilesAndPixels();
}

// One tile's file cannot be written (a full or read-only place): the save
// fails with the messages of a save in turn, the tile keeps its pixels,
// and once the place is sound a save writes it; no pixel is lost.
TEST_P(PooledMosaicSavesTest, ATileThatCannotBeWrittenFailsAsInTurnAndLosesNothing) {
  // The last tile: the cache has it in memory, modified, whatever its size.
  const int bad = kTiles - 1;
  ExpectFailureAsInTurn(
      bad, [](CMapWrap& m) { return m.SaveMosaic(false); },
      [&] {
        EXPECT_TRUE(Mosaic(pooled)->GetTilePtr(bad)->IsModified());
        EXPECT_EQ(Mosaic(pooled)->GetTileState(bad), MOSAIC_TILE_LOADED);
      });
  CReportCapture rep;
  ASSERT_TRUE(pooled.SaveMosaic(false)) << rep.AllErrors();
  ASSERT_TRUE(alone.SaveMosaic(false)) << rep.AllErrors();
  ExpectSameFilesAndPixels();
}

INSTANTIATE_TEST_SUITE_P(Mosaics, PooledMosaicSavesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class PooledUnifiedScaleTest : public PooledMosaicSavesTest {
 protected:
  // Every tile in its file and out of memory.
  void StoreBoth() {
    ASSERT_TRUE(pooled.SaveMosaic(true));
    ASSERT_TRUE(alone.SaveMosaic(true));
  }
};

// A water map's tiles on a new unified scale: every stored tile read and
// written again side by side, as in turn; the scale then holds.
TEST_P(PooledUnifiedScaleTest, NewUnifiedScaleRewritesEveryTileAsInTurn) {
  StoreBoth();
  fx.Provider().ResetSwitches();
  ExpectSuccessAsInTurn([](CMapWrap& m) { return Mosaic(m)->WM_UnifyMosaicScale(-5.0f, 900.0f); });
  // Every tile of both written again.
  EXPECT_EQ(fx.Provider().CallCount(EExtFileEntry::SaveTileFile), 2 * kTiles);
  EXPECT_TRUE(Mosaic(pooled)->HasUnifiedScale());
  float mn = 0, mx = 0;
  ASSERT_TRUE(Mosaic(pooled)->GetGlobalMinMax(&mn, &mx));
  EXPECT_EQ(mn, -5.0f);
  EXPECT_EQ(mx, 900.0f);
  ExpectSameFilesAndPixels();
}

// A tile that cannot be written again on the new scale: the others are,
// the result is false and the messages are those of the rewrite in turn.
TEST_P(PooledUnifiedScaleTest, ATileThatCannotBeRewrittenFailsTheScaleAsInTurn) {
  StoreBoth();
  ExpectFailureAsInTurn(7, [](CMapWrap& m) { return Mosaic(m)->WM_UnifyMosaicScale(0.0f, 10.0f); });
  EXPECT_EQ(States(pooled), States(alone));
  ExpectSameFilesAndPixels();
}

INSTANTIATE_TEST_SUITE_P(WaterMaps, PooledUnifiedScaleTest, ::testing::ValuesIn(kWaterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pool taken only when free: TryRun from inside an item, or while
// another thread's pass holds the pool, runs nothing and says so; with the
// pool free it runs the pass.
TEST(WorkerPoolTryRunTest, RunsOnlyWhenThePoolIsFree) {
  CWorkerPool pool(3);
  SPoolPass pass;
  pass.count = 6;
  std::atomic<int> ran{0};
  const auto count = [&](CPoolItem&) {
    ran.fetch_add(1);
    return true;
  };
  EPoolEnd end = EPoolEnd::kFailed;
  ASSERT_TRUE(pool.TryRun(pass, count, &end));
  EXPECT_EQ(end, EPoolEnd::kDone);
  EXPECT_EQ(ran.load(), 6);

  // From inside an item (the calling thread's or a worker's).
  std::atomic<int> refused{0};
  SPoolPass outer;
  outer.count = 4;
  ASSERT_EQ(pool.Run(outer,
                     [&](CPoolItem&) {
                       EPoolEnd inner = EPoolEnd::kDone;
                       if (!pool.TryRun(pass, count, &inner)) refused.fetch_add(1);
                       return true;
                     }),
            EPoolEnd::kDone);
  EXPECT_EQ(refused.load(), 4);
  EXPECT_EQ(ran.load(), 6);

  // While another thread's pass holds the pool.
  std::latch inPass(1), release(1);
  std::thread holder([&] {
    SPoolPass one;
    one.count = 1;
    pool.Run(one, [&](CPoolItem&) {
      inPass.count_down();
      release.wait();
      return true;
    });
  });
  inPass.wait();
  EXPECT_FALSE(pool.TryRun(pass, count, &end));
  release.count_down();
  holder.join();
  EXPECT_EQ(ran.load(), 6);
  ASSERT_TRUE(pool.TryRun(pass, count, &end));
  EXPECT_EQ(ran.load(), 12);
}

}  // namespace
}  // namespace vorn
