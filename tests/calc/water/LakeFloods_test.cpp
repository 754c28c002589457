// The lake step's floods answered in memory against the engine's own: on
// a field of broad basins beside a sea, random probes and trials (seeds,
// levels, limits) must be accepted, rejected and committed alike, and the
// water they leave must be the same; on flat maps, wrapping ones, a map of
// more than 2^24 pixels, and trees over windows: mosaics (a window per tile)
// and flat maps given small windows, so that many basins cross a window's
// edge and the engine answers for them. The seeds are random, so the
// windows change often, each reading the lakes the last one committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calc/water/LakeFloods.h"
#include "calc/water/WaterFixture.h"
#include "maps/FileConfig.h"
#include "maps/MapSpans.h"
#include "project/calcthread/WorkerPool.h"
#include "support/maps/ValueNoiseField.h"

namespace vorn {
namespace {

// Broad basins, the lowest ground below 0 m.
float Basins(int x, int y) { return ValueNoiseTerrain(x + 531, y + 97, 4, 1.0f / 24) + 30.0f; }

struct SFieldCase {
  const char* name;
  int w, h;
  bool wrap;
  int mosaicTile;  // a mosaic heightfield, water map and copy of these tiles
  int queries;
  int windowCore = 0;      // windows of this core side (0: the usual choice)
  int windowMargin = -1;   // and margin (-1: the usual one)
  bool firstTile = false;  // probes at the edge answered by the engine's first tile
  bool ahead = false;      // windows made ahead along the queries' seeds (on a pool of 4, 8 where it widens)
  bool widens = false;     // queries tile by tile: the floods at the windows' edges widen their margin
};

class LakeFloodsTest : public WaterTest, public ::testing::WithParamInterface<SFieldCase> {
 protected:
  void TearDown() override {
    CLakeFloods::SetWindow(0, -1);
    // The mosaics go before their format's provider does.
    FreeMaps({&copy, Map("WM"), Map("HF")});
    WaterTest::TearDown();
  }
  // The pixels of a map, row by row.
  static std::vector<WMpxl> Pixels(CMapWrap* m) {
    std::vector<WMpxl> px(size_t(m->GetWidth()) * size_t(m->GetHeight()));
    EXPECT_TRUE(m->CopyRect(m->GetRect(), px.data()));
    return px;
  }
  CMapWrap copy;
};

TEST_P(LakeFloodsTest, AnswersAsTheEngine) {
  const SFieldCase& c = GetParam();
  const bool wrap = c.wrap;
  const int W = c.w, H = c.h;
  if (c.mosaicTile > 0) {
    ASSERT_NO_FATAL_FAILURE(MakeMosaicHF("floods", W, H, c.mosaicTile, Basins, wrap));
  } else {
    MakeHF(W, H, Basins, wrap, 10.0f);
  }
  ASSERT_TRUE(WM_FloodPlane(*group, 10, 0.0f));
  ASSERT_TRUE(group->AutoInitAuxWM());
  CMapWrap *hf = Map("HF"), *wm = Map("WM"), *aux = Map("AuxWM");
  ASSERT_EQ(wm->GetMosaicFlag(), c.mosaicTile > 0);
  // The in-memory floods commit into a copy of the water map.
  if (c.mosaicTile > 0) {
    ASSERT_TRUE(copy.InitMosaic(W, H, c.mosaicTile, MAPTYPE_WM, "WMcopy",
                                (m_fx->Host().Root() + "/floods/WMcopy/floods_WMcopy.mmf").c_str(),
                                GetDefaultFormat(nullptr, MAPTYPE_WM), 10.0f, wrap, true));
  } else {
    ASSERT_TRUE(copy.InitMap(W, H, MAPTYPE_WM, 10.0f, wrap));
  }
  const std::vector<WMpxl> start = Pixels(wm);
  ASSERT_TRUE(std::any_of(start.begin(), start.end(), [](const WMpxl& p) { return p.Type == WM_TYPE_OCEAN; }));
  ASSERT_TRUE(copy.ForEachSpan<WMpxl>(
      copy.GetRect(), [&](int x, int y, WMpxl* p, int n) { std::copy_n(start.begin() + (int64_t(y) * W + x), n, p); }));
  CLakeFloods::SetWindow(c.windowCore, c.windowMargin);
  CLakeFloods::ResetTotals();
  const bool windowed = c.mosaicTile > 0 || c.windowCore > 0;
  std::optional<CPoolSizeScope> pool;
  // Widening takes four windows made ahead at once.
  if (c.ahead) pool.emplace(c.widens ? 8 : 4);
  CLakeFloods floods;
  ASSERT_TRUE(floods.Build(hf, &copy));

  uint32_t rng = 12345;
  const auto next = [&rng](uint32_t range) {
    rng = rng * 1664525u + 1013904223u;
    return (rng >> 8) % range;
  };
  static constexpr int64_t kLimits[] = {0, 3, 40, 400, 4000};
  struct SQuery {
    int x, y;
    float level;
    int64_t limit;
  };
  std::vector<SQuery> queries;
  for (int i = 0; i < c.queries; ++i) {
    // Seeds in pits: down the steepest slope from a random pixel.
    int x = int(next(uint32_t(W))), y = int(next(uint32_t(H)));
    float h = 0;
    ASSERT_TRUE(hf->GetPixel(x, y, &h));
    for (bool lower = true; lower;) {
      lower = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = (x + dx + W) % W, ny = (y + dy + H) % H;
          if (!wrap && (x + dx < 0 || y + dy < 0 || x + dx >= W || y + dy >= H)) continue;
          float v = 0;
          ASSERT_TRUE(hf->GetPixel(nx, ny, &v));
          if (v < h) x = nx, y = ny, h = v, lower = true;
        }
    }
    const float level = h + float(next(1200)) / 100.0f - 1.0f;
    queries.push_back({x, y, level, kLimits[next(5)]});
  }
  // Tile by tile, as the lake step asks: the windows change seldom, and
  // the floods at their edges outnumber them.
  if (c.widens)
    std::stable_sort(queries.begin(), queries.end(), [&](const SQuery& a, const SQuery& b) {
      return std::pair(a.y / c.mosaicTile, a.x / c.mosaicTile) < std::pair(b.y / c.mosaicTile, b.x / c.mosaicTile);
    });
  if (c.ahead) {
    std::vector<std::pair<int, int>> seeds;
    for (const SQuery& q : queries) seeds.emplace_back(q.x, q.y);
    floods.PlanWindows(seeds);
  }
  int accepted = 0, rejected = 0, probes = 0, engineCommits = 0;
  for (int i = 0; i < c.queries; ++i) {
    const auto [x, y, level, limit] = queries[size_t(i)];
    SCOPED_TRACE(::testing::Message() << "query " << i << " at " << x << ", " << y << " level " << level << " limit "
                                      << limit);
    if (i % 3 == 0) {
      const int64_t mine = floods.Probe(x, y, level, limit);
      const int64_t theirs =
          WM_FloodLake(*group, hf, wm, aux, x, y, level, 2, limit, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr);
      if (mine == CLakeFloods::kAskEngine) continue;
      ++probes;
      EXPECT_EQ(mine > 0, theirs > 0);
      EXPECT_EQ(mine < 0, theirs < 0);
      continue;
    }
    int64_t mine = floods.Trial(&copy, x, y, level, limit);
    if (mine == CLakeFloods::kEngineTrial) {
      // As the lake step does: the window's lakes written, the engine's
      // flood committed into the copy, the window's copy read again.
      ASSERT_TRUE(floods.Flush(&copy));
      mine = WM_FloodLake(*group, hf, &copy, aux, x, y, level, 0, limit, WM_TYPE_LAKE, kFloodTestCommit, 0, nullptr);
      if (mine >= 1 && (limit <= 0 || mine <= limit)) {
        ASSERT_TRUE(floods.Reload(&copy, x, y, mine));
        ++engineCommits;
      }
    }
    const int64_t theirs =
        WM_FloodLake(*group, hf, wm, aux, x, y, level, 0, limit, WM_TYPE_LAKE, kFloodTestCommit, 0, nullptr);
    const auto ok = [limit](int64_t r) { return r >= 1 && (limit <= 0 || r <= limit); };
    ASSERT_EQ(ok(mine), ok(theirs)) << mine << " / " << theirs;
    if (ok(mine)) {
      EXPECT_EQ(mine, theirs);
      ++accepted;
    } else {
      ++rejected;
    }
  }
  // Every outcome was met.
  EXPECT_GT(accepted, 10);
  EXPECT_GT(rejected, 10);
  EXPECT_GT(probes, 10);
  // Windows changed, and the engine answered probes and trials for them
  // (where the seed's tile answers probes, it leaves the engine few).
  const CLakeFloods::SStats stats = CLakeFloods::Totals();
  if (windowed) {
    EXPECT_GT(stats.windows, 20);
    EXPECT_GT(stats.trialsAtEdge, 0);
    if (c.firstTile) {
      EXPECT_GE(stats.probesFirstTile, 5);
    } else {
      EXPECT_GT(stats.probesAtEdge, 0);
      EXPECT_EQ(stats.probesFirstTile, 0);
    }
    // Windows made ahead were taken, some read their water again (lakes
    // land in the next window's margin), and others were thrown away (the
    // seeds jump back and forth, unless they go tile by tile).
    if (c.ahead) {
      EXPECT_GT(stats.windowsAhead, 5);
      EXPECT_GT(stats.aheadReread, 0);
      if (!c.widens) {
        EXPECT_GT(stats.aheadDropped, 0);
      }
    } else {
      EXPECT_EQ(stats.windowsAhead, 0);
    }
    // The windows after the widening take the wider margin (those made ahead
    // before it keep theirs); a margin the case sets stays as it is.
    if (c.widens) {
      EXPECT_GT(stats.windowsWide, 5);
      EXPECT_LT(stats.windowsWide, stats.windows);
    } else {
      EXPECT_EQ(stats.windowsWide, 0);
    }
    std::printf(
        "%lld windows (%lld made ahead, %lld read their water again, %lld thrown away), %lld probes and %lld trials "
        "by the engine, %d of them "
        "committed; %lld probes by the engine's first tile\n",
        (long long)stats.windows, (long long)stats.windowsAhead, (long long)stats.aheadReread,
        (long long)stats.aheadDropped, (long long)stats.probesAtEdge, (long long)stats.trialsAtEdge, engineCommits,
        (long long)stats.probesFirstTile);
  } else {
    EXPECT_EQ(stats.windows, 0);
    EXPECT_EQ(stats.trialsAtEdge, 0);
  }
  ASSERT_TRUE(floods.Flush(&copy));
  const std::vector<WMpxl> mine = Pixels(&copy), theirs = Pixels(wm);
  for (size_t i = 0; i < mine.size(); ++i) {
    ASSERT_EQ(mine[i].Type, theirs[i].Type) << i % size_t(W) << ", " << i / size_t(W);
    ASSERT_EQ(mine[i].Level, theirs[i].Level) << i % size_t(W) << ", " << i / size_t(W);
  }
}

class LakeWindowTest : public WaterTest {
 protected:
  void TearDown() override {
    CLakeFloods::SetWindow(0, -1);
    WaterTest::TearDown();
  }
  // Troughs on a mosaic of three 64-pixel tiles in a row, the last one's
  // right end sea: rows 32 (from x = 70, with a basin at 6.5 m below it at
  // x = 80 .. 99), 16 (from x = 118) and 48 (from x = 10), each to the sea.
  void MakeTroughs() {
    ASSERT_NO_FATAL_FAILURE(MakeMosaic([](int x, int y) {
      if (x >= 80 && x < 100 && y >= 33 && y < 43) return 6.5f;
      return (y == 32 && x >= 70) || (y == 16 && x >= 118) || (y == 48 && x >= 10) ? 5.0f : 20.0f;
    }));
  }
  // The same mosaic with other ground west of the sea.
  template <class Ground>
  void MakeMosaic(Ground land) {
    constexpr int kW = 192, kH = 64, kTile = 64;
    const auto ground = [&](int x, int y) { return x >= 186 ? -5.0f : land(x, y); };
    ASSERT_NO_FATAL_FAILURE(MakeMosaicHF("trough", kW, kH, kTile, ground));
    ASSERT_TRUE(WM_FloodPlane(*group, 10, 0.0f));
    ASSERT_TRUE(group->AutoInitAuxWM());
    ASSERT_TRUE(Map("WM")->GetMosaicFlag());
    ASSERT_EQ(WaterAt(190, 32).Type, WM_TYPE_OCEAN);
    ASSERT_NE(WaterAt(100, 32).Type, WM_TYPE_OCEAN);
  }
  void FreeTroughs() { FreeMaps({Map("WM"), Map("HF")}); }
};

// Floods asked of a tree that was never made, or whose maps did not match,
// or for a seed off the map, go to the engine instead of reading nothing.
TEST(LakeFloodsUnbuilt, EveryFloodGoesToTheEngine) {
  CMapWrap hf, wm;
  ASSERT_TRUE(hf.InitMap(32, 32, MAPTYPE_HF, 1.0f, false));
  ASSERT_TRUE(wm.InitMap(32, 16, MAPTYPE_WM, 1.0f, false));
  CLakeFloods never, mismatched, built;
  ASSERT_FALSE(mismatched.Build(&hf, &wm));
  CMapWrap wm2;
  ASSERT_TRUE(wm2.InitMap(32, 32, MAPTYPE_WM, 1.0f, false));
  ASSERT_TRUE(built.Build(&hf, &wm2));
  struct SAsk {
    CLakeFloods* floods;
    int x, y;
  };
  for (const SAsk& a : {SAsk{&never, 3, 3}, SAsk{&mismatched, 3, 3}, SAsk{&built, -1, 3}, SAsk{&built, 3, 32}}) {
    SCOPED_TRACE(testing::Message() << a.x << ", " << a.y);
    EXPECT_EQ(a.floods->Probe(a.x, a.y, 5.0f, 100), CLakeFloods::kAskEngine);
    EXPECT_EQ(a.floods->Trial(&wm2, a.x, a.y, 5.0f, 100), CLakeFloods::kEngineTrial);
  }
}

// A trough longer than a window: the window leaves it to the engine, and
// once the engine's lake is read back the window answers as the engine
// would (the seed floods nothing at the lake's level), also a new window
// made along the trough.
TEST_F(LakeWindowTest, EngineLakeAcrossTheEdgeIsReadBack) {
  MakeHF(32, 16, [](int x, int y) { return y == 8 && x >= 2 && x <= 29 ? 5.0f : 20.0f; });
  MakeWaterMaps();
  CMapWrap *hf = Map("HF"), *wm = Map("WM"), *aux = Map("AuxWM");
  CLakeFloods::SetWindow(8, 2);
  CLakeFloods floods;
  ASSERT_TRUE(floods.Build(hf, wm));
  EXPECT_EQ(floods.Probe(4, 8, 6.0f, 0), CLakeFloods::kAskEngine);
  ASSERT_EQ(floods.Trial(wm, 4, 8, 6.0f, 0), CLakeFloods::kEngineTrial);
  ASSERT_TRUE(floods.Flush(wm));
  EXPECT_GT(WM_FloodLake(*group, hf, wm, aux, 4, 8, 6.0f, 1, 0, WM_TYPE_LAKE, kFloodTestCommit, 0, nullptr), 28);
  ASSERT_EQ(WaterAt(29, 8).Type, WM_TYPE_LAKE);
  ASSERT_TRUE(floods.Reload(wm));
  EXPECT_EQ(floods.Probe(4, 8, 6.0f, 0), 0);
  EXPECT_EQ(floods.Trial(wm, 4, 8, 6.0f, 0), 0);
  EXPECT_EQ(floods.Trial(wm, 20, 8, 6.0f, 0), 0);
  // Above the lake the trough floods again, past the window's edge.
  EXPECT_EQ(floods.Trial(wm, 4, 8, 7.0f, 0), CLakeFloods::kEngineTrial);
  EXPECT_GE(CLakeFloods::Totals().windows, 2);
}

// Troughs from the middle tile of three to the sea in the last: a probe at
// the window's edge is answered in the window only where the engine passes
// the limit before it leaves the seed's tile; where the part in the tile
// is below the limit, the seed lies outside the core, or the cores are not
// the engine's tiles, the engine answers (a flood counted across the whole
// window, or a seed's tile taken for the core, would answer > 0 where the
// engine meets the sea).
TEST_F(LakeWindowTest, FirstTileAnswersOnlyWhatTheEngineDecidesThere) {
  ASSERT_NO_FATAL_FAILURE(MakeTroughs());
  CMapWrap *hf = Map("HF"), *wm = Map("WM"), *aux = Map("AuxWM");

  struct SCase {
    const char* what;
    int core;  // the window's core side (0: the tile)
    int x, y;  // the seed in a trough, after a window on the middle tile
    int64_t limit;
    bool firstTile;  // answered in the window (> 0), else by the engine
  };
  // The trough from x = 70's part in the middle tile, with its ring,
  // counts 179; the one from x = 118's 35 (its part in the window 56); the
  // one from x = 10's 197 (in the first two tiles about 360).
  static constexpr SCase kCases[] = {
      {"passes the limit in the seed's tile", 0, 70, 32, 100, true},
      {"passes it just", 0, 90, 32, 178, true},
      {"reaches it only", 0, 90, 32, 179, false},
      {"meets the sea in the next tile", 0, 70, 32, 1000, false},
      {"passes the limit only in the margin", 0, 120, 16, 40, false},
      {"seed beyond the core, in the next tile", 0, 130, 32, 5, false},
      {"cores of two tiles", 128, 100, 48, 300, false},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.what);
    CLakeFloods::SetWindow(c.core, 8);
    CLakeFloods::ResetTotals();
    CLakeFloods floods;
    ASSERT_TRUE(floods.Build(hf, wm));
    // The window of the middle tile (of the first two for 128-pixel cores).
    ASSERT_EQ(floods.Probe(66, 40, 6.0f, 0), 0);
    const int64_t mine = floods.Probe(c.x, c.y, 6.0f, c.limit);
    const int64_t theirs =
        WM_FloodLake(*group, hf, wm, aux, c.x, c.y, 6.0f, 2, c.limit, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr);
    EXPECT_EQ(CLakeFloods::Totals().windows, 1);
    if (c.firstTile) {
      EXPECT_GT(mine, c.limit);
      EXPECT_EQ(CLakeFloods::Totals().probesFirstTile, 1);
      EXPECT_GT(theirs, 0);
    } else {
      EXPECT_EQ(mine, CLakeFloods::kAskEngine);
      EXPECT_EQ(CLakeFloods::Totals().probesFirstTile, 0);
    }
  }
  // The engine's own answers the rows stand on.
  EXPECT_LT(WM_FloodLake(*group, hf, wm, aux, 70, 32, 6.0f, 2, 1000, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr), 0);
  EXPECT_LT(WM_FloodLake(*group, hf, wm, aux, 120, 16, 6.0f, 2, 40, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr), 0);
  EXPECT_LT(WM_FloodLake(*group, hf, wm, aux, 90, 32, 6.0f, 2, 179, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr), 0);
  EXPECT_LT(WM_FloodLake(*group, hf, wm, aux, 100, 48, 6.0f, 2, 300, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr), 0);
  EXPECT_LT(WM_FloodLake(*group, hf, wm, aux, 130, 32, 6.0f, 2, 5, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr), 0);
  FreeTroughs();
}

// A walk in the seed's tile labels the wet pixels it met for later probes
// from them at its level or above: there the engine floods at least those.
// Below its level the flood may be smaller: the label does not answer (the
// trough at 6 m passes 179 in the tile, without the basin it meets at 7 m,
// then meets the sea).
TEST_F(LakeWindowTest, FirstTileLabelsServeOnlyLevelsAtOrAboveTheirWalk) {
  ASSERT_NO_FATAL_FAILURE(MakeTroughs());
  CMapWrap *hf = Map("HF"), *wm = Map("WM"), *aux = Map("AuxWM");
  CLakeFloods::SetWindow(0, 8);
  CLakeFloods::ResetTotals();
  CLakeFloods floods;
  ASSERT_TRUE(floods.Build(hf, wm));
  struct SCase {
    const char* what;
    int x;
    float level;
    int64_t limit;
    bool firstTile;
  };
  static constexpr SCase kCases[] = {
      {"a walk through trough and basin labels them", 90, 7.0f, 150, true},
      {"a seed it labelled, below its level", 75, 6.0f, 200, false},
      {"the same seed at its level", 75, 7.0f, 200, true},
      {"above it", 120, 7.5f, 240, true},
      {"below it again", 120, 6.0f, 200, false},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const int64_t before = CLakeFloods::Totals().probesFirstTile;
    const int64_t mine = floods.Probe(c.x, 32, c.level, c.limit);
    const int64_t theirs =
        WM_FloodLake(*group, hf, wm, aux, c.x, 32, c.level, 2, c.limit, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr);
    EXPECT_EQ(CLakeFloods::Totals().probesFirstTile - before, c.firstTile ? 1 : 0);
    if (c.firstTile) {
      EXPECT_GT(mine, c.limit);
      EXPECT_GT(theirs, 0);
    } else {
      EXPECT_EQ(mine, CLakeFloods::kAskEngine);
      EXPECT_LT(theirs, 0);
    }
  }
  EXPECT_EQ(CLakeFloods::Totals().windows, 1);
  FreeTroughs();
}

// Where the seed's component in the window meets the sea, the seed's tile
// answers where the engine decides there: a tile of one block is flooded
// whole before the engine counts, so a flood that meets the sea in it is
// -1 whatever the limit; one that leaves the tile first is the engine's.
TEST_F(LakeWindowTest, FirstTileNearTheSeaAnswersWhatTheTileDecides) {
  ASSERT_NO_FATAL_FAILURE(MakeTroughs());
  CMapWrap *hf = Map("HF"), *wm = Map("WM"), *aux = Map("AuxWM");
  CLakeFloods::SetWindow(0, 8);
  struct SCase {
    const char* what;
    int x, y;
    int64_t limit;
    int64_t answer;  // -1, or kAskEngine
  };
  // The trough's flood in the last tile counts about 180.
  static constexpr SCase kCases[] = {
      {"meets the sea below the limit", 150, 32, 500, -1},
      {"passes the limit beside the sea", 150, 32, 100, -1},
      {"from the first tile", 40, 48, 1000, CLakeFloods::kAskEngine},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.what);
    CLakeFloods::ResetTotals();
    CLakeFloods floods;
    ASSERT_TRUE(floods.Build(hf, wm));
    EXPECT_EQ(floods.Probe(c.x, c.y, 6.0f, c.limit), c.answer);
    EXPECT_EQ(CLakeFloods::Totals().probesFirstTile, c.answer == -1 ? 1 : 0);
    EXPECT_LT(WM_FloodLake(*group, hf, wm, aux, c.x, c.y, 6.0f, 2, c.limit, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr),
              0);
  }
  FreeTroughs();
}

// In a tile of several blocks the engine floods them in passes, forward
// and back, each block whole, and counts after each: the seed's tile
// answers as that order does. Tile (1, 0) of a 256 x 128 mosaic of 128-pixel
// tiles holds its four blocks: a pit in the bottom right one, a basin in
// the bottom left one joined to it by a row, and a column from the pit up
// into the top right block, past a pond there, to the sea. From the pit
// the first pass floods only the pit's block (the engine counts 1238
// then); the second, going back, the basin (3794) before the column: past
// a limit below either count the flood is > 0 although its way to the sea
// is shorter, above both it meets the sea. From the column the sea comes
// first.
TEST_F(LakeWindowTest, FirstTileNearTheSeaFollowsTheEnginesBlockOrder) {
  const auto ground = [](int x, int y) {
    if (x >= 244 && y < 24) return -5.0f;
    if (x >= 200 && x <= 230 && y >= 80 && y <= 110) return 4.0f;
    if (x >= 140 && x <= 185 && y >= 70 && y <= 120) return 4.0f;
    if (y == 95 && x > 185 && x < 200) return 5.0f;
    if (x == 236 && y >= 20 && y <= 100) return 5.0f;
    if (y == 20 && x > 236 && x < 244) return 5.0f;
    if (x > 230 && x < 236 && y == 100) return 5.0f;
    if (x >= 200 && x <= 225 && y >= 30 && y <= 50) return 4.0f;
    if (y == 40 && x > 225 && x < 236) return 5.0f;
    return 20.0f;
  };
  ASSERT_NO_FATAL_FAILURE(MakeMosaicHF("blocks", 256, 128, 128, ground));
  ASSERT_TRUE(WM_FloodPlane(*group, 10, 0.0f));
  ASSERT_TRUE(group->AutoInitAuxWM());
  CMapWrap *hf = Map("HF"), *wm = Map("WM"), *aux = Map("AuxWM");
  ASSERT_EQ(WaterAt(250, 10).Type, WM_TYPE_OCEAN);
  CLakeFloods::SetWindow(0, 8);
  struct SCase {
    const char* what;
    int x, y;
    int64_t limit;
    bool floods;  // > 0, else < 0
  };
  static constexpr SCase kCases[] = {
      {"the pit's block passes the limit", 215, 95, 900, true},
      {"the way back floods the basin first", 215, 95, 2000, true},
      {"pit and basin stay below it: the sea", 215, 95, 4200, false},
      {"the column's block meets the sea", 236, 40, 2000, false},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.what);
    CLakeFloods::ResetTotals();
    CLakeFloods floods;
    ASSERT_TRUE(floods.Build(hf, wm));
    const int64_t mine = floods.Probe(c.x, c.y, 6.0f, c.limit);
    const int64_t theirs =
        WM_FloodLake(*group, hf, wm, aux, c.x, c.y, 6.0f, 2, c.limit, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr);
    EXPECT_EQ(theirs > 0, c.floods) << theirs;
    EXPECT_EQ(mine > 0, c.floods) << mine;
    EXPECT_EQ(mine < 0, !c.floods) << mine;
    EXPECT_EQ(CLakeFloods::Totals().probesFirstTile, 1);
  }
  // Without a limit the whole flood meets the sea.
  EXPECT_LT(WM_FloodLake(*group, hf, wm, aux, 215, 95, 6.0f, 2, 0, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr), 0);
  FreeMaps({Map("WM"), Map("HF")});
}

// The walks in the seed's tile mark their pixels with a stamp of one byte
// that starts again after 255 walks: a walk then must not take the marks of
// the walk 255 before it for its own. Every probe of two troughs, one every
// 255th, the other between, is a whole walk that meets the sea below the
// limit.
TEST_F(LakeWindowTest, SeedTileWalksOutlastTheirStamps) {
  ASSERT_NO_FATAL_FAILURE(MakeTroughs());
  CMapWrap *hf = Map("HF"), *wm = Map("WM");
  CLakeFloods::SetWindow(0, 8);
  CLakeFloods::ResetTotals();
  CLakeFloods floods;
  ASSERT_TRUE(floods.Build(hf, wm));
  constexpr int kProbes = 600;
  for (int i = 0; i < kProbes; ++i) {
    const int y = i % 255 == 0 ? 32 : 16;
    ASSERT_EQ(floods.Probe(150, y, 6.0f, 500), -1) << "probe " << i;
  }
  EXPECT_EQ(CLakeFloods::Totals().probesFirstTile, kProbes);
  EXPECT_EQ(CLakeFloods::Totals().windows, 1);
  FreeTroughs();
}

// Windows made ahead along the planned seeds (a pool of three: two at
// once, from the plan on, the first window too): one that a lake of the
// window before it touches (its shore in the
// next window's margin) keeps its tree and reads its water again when it is
// taken; one no lake touches is taken as it is. Either way the answers and
// the water are those of windows made one after the other: a trough in the
// middle window, one pixel from the first window's basin, is walled off by
// that lake's shore, which a window made before the lake knows only from
// its water read again.
struct SAheadCase {
  const char* name;
  int basinX1, basinX2;  // the first window's basin, rows 20 .. 26
  int64_t ahead, reread;
};
class LakeAheadTest : public LakeWindowTest, public ::testing::WithParamInterface<SAheadCase> {};

TEST_P(LakeAheadTest, WindowTouchedByALakeReadsItsWaterAgain) {
  const SAheadCase& c = GetParam();
  struct SRun {
    std::vector<int64_t> answers;
    std::vector<WMpxl> water;
    CLakeFloods::SStats stats;
  };
  const auto run = [&](int poolSize, bool plan) {
    SRun r;
    const auto basin = [&](int x, int y) {
      const bool rows = y >= 20 && y <= 26;
      if (rows && ((x >= c.basinX1 && x <= c.basinX2) || (x >= 140 && x <= 150))) return 5.0f;
      return y == 23 && x >= 63 && x <= 90 ? 5.0f : 20.0f;
    };
    EXPECT_NO_FATAL_FAILURE(MakeMosaic(basin));
    CMapWrap *hf = Map("HF"), *wm = Map("WM");
    CPoolSizeScope pool(poolSize);
    CLakeFloods::SetWindow(0, 8);
    CLakeFloods::ResetTotals();
    {
      CLakeFloods floods;
      if (!floods.Build(hf, wm)) {
        ADD_FAILURE() << "no trees";
        return r;
      }
      const int firstX = (c.basinX1 + c.basinX2) / 2;
      if (plan) floods.PlanWindows({{firstX, 23}, {80, 23}, {145, 23}});
      r.answers.push_back(floods.Trial(wm, firstX, 23, 6.0f, 0));
      // The trough's ring reaches column 62: the lake's shore there walls it
      // off below the lake's level.
      r.answers.push_back(floods.Probe(80, 23, 5.5f, 0));
      r.answers.push_back(floods.Trial(wm, 80, 23, 5.5f, 0));
      r.answers.push_back(floods.Trial(wm, 145, 23, 6.0f, 0));
      r.answers.push_back(floods.Probe(145, 23, 6.0f, 0));
      EXPECT_TRUE(floods.Flush(wm));
    }
    r.stats = CLakeFloods::Totals();
    r.water.resize(size_t(wm->GetWidth()) * size_t(wm->GetHeight()));
    EXPECT_TRUE(wm->CopyRect(wm->GetRect(), r.water.data()));
    FreeTroughs();
    return r;
  };
  const SRun serial = run(1, false), ahead = run(3, true);
  EXPECT_EQ(serial.stats.windowsAhead, 0);
  EXPECT_EQ(ahead.stats.windows, 3);
  EXPECT_EQ(ahead.stats.windowsAhead, c.ahead);
  EXPECT_EQ(ahead.stats.aheadReread, c.reread);
  EXPECT_EQ(ahead.stats.aheadDropped, 0);
  EXPECT_EQ(ahead.answers, serial.answers);
  EXPECT_GT(serial.answers[0], 0);
  EXPECT_GT(serial.answers[2], 0);
  EXPECT_GT(serial.answers[3], 0);
  ASSERT_EQ(ahead.water.size(), serial.water.size());
  for (size_t i = 0; i < serial.water.size(); ++i) {
    ASSERT_EQ(ahead.water[i].WaterID, serial.water[i].WaterID) << i % 192 << ", " << i / 192;
    ASSERT_EQ(ahead.water[i].Type, serial.water[i].Type) << i % 192 << ", " << i / 192;
    ASSERT_EQ(ahead.water[i].Level, serial.water[i].Level) << i % 192 << ", " << i / 192;
  }
}

INSTANTIATE_TEST_SUITE_P(LakeWindowAhead, LakeAheadTest,
                         ::testing::Values(
                             // The shore (columns 49 .. 62) in the middle window's margin (56 .. 63)
                             SAheadCase{"ShoreInTheNextMargin", 50, 61, 3, 1},
                             // Columns 9 .. 22: neither later window reads them.
                             SAheadCase{"LakeAwayFromTheNext", 10, 21, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A lake committed in the window walls off the pixels of its shore from a
// walk in the seed's tile at or below its level, as it walls them off from
// the engine; above its level they count again. The trough of row 32 (from
// x = 70 to the sea) counts 179 in the middle tile at 6 m, of which the
// basin's shore on row 33 takes 42 (basin to x = 119, inside the window)
// or 50 (to x = 140, across the window's edge: the engine commits it and
// the window reads it back); a limit of 150 lies between.
struct SShoreCase {
  const char* name;
  int basinEnd;  // the basin's last column
  bool byEngine;
};
class LakeShoreTest : public LakeWindowTest, public ::testing::WithParamInterface<SShoreCase> {};

TEST_P(LakeShoreTest, CommittedShoreWallsOffTheWalkInTheSeedsTile) {
  const SShoreCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeMosaic([&c](int x, int y) {
    if (x >= 80 && x <= c.basinEnd && y >= 34 && y <= 40) return 4.0f;
    return y == 32 && x >= 70 ? 5.0f : 20.0f;
  }));
  CMapWrap *hf = Map("HF"), *wm = Map("WM"), *aux = Map("AuxWM");
  CLakeFloods::SetWindow(0, 8);
  CLakeFloods::ResetTotals();
  CLakeFloods floods;
  ASSERT_TRUE(floods.Build(hf, wm));
  const int64_t lake = floods.Trial(wm, 90, 37, 6.0f, 0);
  ASSERT_TRUE(floods.Flush(wm));
  if (c.byEngine) {
    ASSERT_EQ(lake, CLakeFloods::kEngineTrial);
    ASSERT_GT(WM_FloodLake(*group, hf, wm, aux, 90, 37, 6.0f, 1, 0, WM_TYPE_LAKE, kFloodTestCommit, 0, nullptr), 0);
    ASSERT_TRUE(floods.Reload(wm));
  } else {
    ASSERT_GT(lake, 0);
  }
  ASSERT_EQ(WaterAt(90, 33).Type, WM_TYPE_LAKESHORE);
  // At the lake's level the trough meets the sea before it passes the limit.
  EXPECT_EQ(floods.Probe(90, 32, 6.0f, 150), CLakeFloods::kAskEngine);
  EXPECT_LT(WM_FloodLake(*group, hf, wm, aux, 90, 32, 6.0f, 2, 150, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr), 0);
  // Above it the shore counts, and the seed's tile passes the limit.
  EXPECT_GT(floods.Probe(90, 32, 6.5f, 150), 150);
  EXPECT_GT(WM_FloodLake(*group, hf, wm, aux, 90, 32, 6.5f, 2, 150, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr), 0);
  EXPECT_EQ(CLakeFloods::Totals().probesFirstTile, 1);
  EXPECT_EQ(CLakeFloods::Totals().windows, 1);
  FreeTroughs();
}

INSTANTIATE_TEST_SUITE_P(Commits, LakeShoreTest,
                         ::testing::Values(SShoreCase{"ByTheWindow", 119, false}, SShoreCase{"ByTheEngine", 140, true}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Maps, LakeFloodsTest,
    ::testing::Values(SFieldCase{"Flat", 96, 96, false, 0, 400}, SFieldCase{"Wrapping", 96, 96, true, 0, 400},
                      SFieldCase{"Mosaic", 96, 96, false, 32, 400}, SFieldCase{"MosaicWrapping", 96, 80, true, 32, 400},
                      // One row more than 2^24 pixels.
                      SFieldCase{"Large", 4097, 4096, false, 0, 300},
                      // Narrow margins: most basins cross a window's edge.
                      SFieldCase{"MosaicNarrowMargin", 112, 96, false, 16, 1200, 0, 3},
                      SFieldCase{"MosaicWrappingNarrowMargin", 96, 80, true, 16, 1200, 0, 4},
                      SFieldCase{"FlatWindows", 96, 96, false, 0, 400, 24, 6},
                      // Tiles of one and of four of the engine's blocks: the
                      // window's core is the tile the engine floods first.
                      SFieldCase{"MosaicEngineTiles", 256, 192, false, 128, 3000, 0, 2, true},
                      SFieldCase{"MosaicWrappingEngineTiles", 192, 128, true, 64, 3000, 0, 2, true},
                      // Sixteen blocks a tile: the engine's passes go back
                      // and forth over them.
                      SFieldCase{"MosaicEngineTilesOfSixteenBlocks", 512, 256, false, 256, 1000, 0, 2, true},
                      // A wrapping mosaic whose last tiles are cut short:
                      // their blocks too, and across the seam lies tile 0.
                      SFieldCase{"MosaicWrappingEngineTilesCutShort", 320, 192, true, 128, 2000, 0, 2, true},
                      // Windows across the whole width wrap there.
                      SFieldCase{"FlatWrappingWindows", 40, 96, true, 0, 400, 32, 8},
                      // Windows made ahead, taken or thrown away.
                      SFieldCase{"MosaicAhead", 112, 96, false, 16, 1200, 0, 3, false, true},
                      SFieldCase{"MosaicEngineTilesAhead", 256, 192, false, 128, 3000, 0, 2, true, true},
                      // The usual margin, widened once the engine floods
                      // often at the windows' edges: answers across windows
                      // of both margins, some made ahead before the change.
                      SFieldCase{"MosaicAheadWidening", 112, 96, false, 16, 1200, 0, -1, false, true, true},
                      SFieldCase{"MosaicEngineTilesAheadWidening", 384, 256, false, 64, 3000, 0, -1, true, true, true},
                      SFieldCase{"FlatWindowsAhead", 96, 96, false, 0, 400, 24, 6, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn
