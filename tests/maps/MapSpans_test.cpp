// Span walks and the flat view: a walk over a mosaic must leave exactly what
// the same GetPixel/SetPixel calls leave on its flat twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"
#include "maps/MosaicMap.h"
#include "maps/PixelRecords.h"
#include "support/core/ReportCapture.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn {
namespace {

// Gives each pixel of a map a value of its own while x * 3 stays below 1000, so a pixel fetched
// from the wrong place or row shows up. The widest map here is 130 pixels: 129 * 3 = 387, well
// short of the 1000 that a step in y adds.
float Base(int x, int y) { return float(x * 3 + y * 1000); }
// Takes the coordinates as the walk reports them, before wrapping. On a map 37 wide, x and x + 37
// are the same pixel but their marks differ (37 * 7 = 259, and 259 % 97 = 65), so a callback given
// wrapped coordinates would fail the comparison. With negative coordinates the remainder can be
// negative too.
float Mark(int x, int y) { return float((x * 7 + y * 13) % 97); }

// A layer's shape: tile 0 is a flat layer.
struct SShape {
  int w, h, tile;
  bool wrap;
  int cache;  // tiles; a cache of 1 needs a one-tile mosaic
};

class MapSpansTest : public ::testing::Test {
 protected:
  CMosaicFixture fx;
  // Numbers the mosaics made in one test, flat maps not counted, so that each gets its own name
  // and directory. The fixture is rebuilt for each test, so the first mosaic is M0 again; the load
  // failure test expects that name in its message.
  int made = 0;

  // A heightfield of the shape holding Base, written per pixel.
  void Make(CMapWrap& m, const SShape& s) {
    CReportCapture rep;
    if (s.tile > 0) {
      const std::string name = "M" + std::to_string(made++);
      ASSERT_TRUE(m.InitMosaic(s.w, s.h, s.tile, MAPTYPE_HF, name.c_str(), (fx.Dir("spans") + "/" + name).c_str(),
                               fx.Format(MAPTYPE_HF), 1.0f, s.wrap, false))
          << rep.AllErrors();
      // A cache of 1 is asked for as 2 and must read back as 1 on the next line, which holds for a
      // mosaic of a single tile such as 20x17 with tiles of 32. Reading the size back guards the
      // tests that depend on tiles being pushed out.
      ASSERT_TRUE(m.SetMosaicCacheSize(std::max(s.cache, 2)));
      ASSERT_EQ(m.GetMosaicCacheSize(), s.cache);
    } else {
      ASSERT_TRUE(m.InitMap(s.w, s.h, MAPTYPE_HF, 1.0f, s.wrap));
    }
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        const float v = Base(x, y);
        ASSERT_TRUE(m.SetPixel(x, y, &v));
      }
  }
  static void ExpectSame(CMapWrap& a, CMapWrap& b) {
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    int wrong = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
      for (int x = 0; x < a.GetWidth(); ++x) {
        // The two start values differ, so a pair of reads that succeeded without filling in a
        // value would still count as a mismatch.
        float va = -1, vb = -2;
        ASSERT_TRUE(a.GetPixel(x, y, &va));
        ASSERT_TRUE(b.GetPixel(x, y, &vb));
        // The mismatch is tested first, so the counter moves on wrong pixels alone. The first four
        // are printed and the rest only counted, which keeps a wholly wrong map from flooding the
        // log.
        if (va != vb && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y << ": " << va << " vs " << vb;
      }
    EXPECT_EQ(wrong, 0);
  }
  // Counts tiles with a lock, not locks: a tile locked twice adds 1. A map without a mosaic gives
  // 0, so the pair test can ask the same of a flat destination.
  static int LockedTiles(CMapWrap& m) {
    CMosaicMap* mosaic = nullptr;
    if (!m.GetMosaicMap(&mosaic)) return 0;
    int locked = 0;
    for (int i = 0; i < mosaic->GetTileCount(); ++i) locked += mosaic->GetTilePtr(i)->lockCount > 0;
    return locked;
  }
};

struct SWalkCase {
  const char* name;
  SShape shape;
  SPixelRect rect;
};

// In the edge case on the 37x23 map, x runs -5..11, which is columns 32..36 and then 0..11, and y
// runs 20..28, which is rows 20..22 and then 0..5. The 120 pixel wide case passes each column at
// least three times, as 120 = 3 * 37 + 9.
const SWalkCase kWalks[] = {
    {"odd sizes", {37, 23, 8, false, 4}, {3, 2, 30, 19}},
    {"tiles that do not divide the map", {100, 70, 32, false, 3}, {0, 0, 100, 70}},
    {"wrap across both edges", {37, 23, 8, true, 2}, {-5, 20, 17, 9}},
    {"wrap round more than once", {37, 23, 8, true, 3}, {-40, -30, 120, 50}},
    {"one tile, cache of one", {20, 17, 32, true, 1}, {-3, -3, 26, 23}},
    {"cache of two, wide map", {130, 40, 16, false, 2}, {5, 7, 120, 30}},
    {"empty rectangle", {37, 23, 8, false, 4}, {5, 5, 0, 3}},
};

// Read-modify-write over the rectangle, then a read walk: both against the
// per-pixel calls on the flat twin.
TEST_F(MapSpansTest, MosaicWalkAgreesWithPixelWalkOnFlatTwin) {
  for (const SWalkCase& c : kWalks) {
    SCOPED_TRACE(c.name);
    CMapWrap mosaic, flat;
    Make(mosaic, c.shape);
    Make(flat, {c.shape.w, c.shape.h, 0, c.shape.wrap, 0});
    const SPixelRect& r = c.rect;
    ASSERT_TRUE(mosaic.ForEachSpan<float>(r, [](int x, int y, float* p, int n) {
      // The new value depends on the old one, so a pixel that wrapping reaches twice is doubled
      // twice. The result then depends on the order of its visits, which must match the row by row
      // order of the flat loop below.
      for (int i = 0; i < n; ++i) p[i] = p[i] * 2.0f + Mark(x + i, y);
    }));
    for (int y = r.y; y < r.y + r.ny; ++y)
      for (int x = r.x; x < r.x + r.nx; ++x) {
        float v = 0;
        ASSERT_TRUE(flat.GetPixel(x, y, &v));
        v = v * 2.0f + Mark(x, y);
        ASSERT_TRUE(flat.SetPixel(x, y, &v));
      }
    ExpectSame(mosaic, flat);

    std::vector<float> seen(size_t(r.nx) * size_t(r.ny), -1.0f);
    int calls = 0;
    ASSERT_TRUE(mosaic.ForEachSpan<const float>(r, [&](int x, int y, const float* p, int n) {
      ++calls;
      EXPECT_GE(x, r.x);
      EXPECT_LE(x + n, r.x + r.nx);
      // The index relies on x and y being rectangle coordinates, not wrapped ones. For the
      // rectangle at (-5, 20), 17 wide, the pixel (0, 21) goes to 1 * 17 + 5 = 22.
      for (int i = 0; i < n; ++i) seen[size_t(y - r.y) * size_t(r.nx) + size_t(x + i - r.x)] = p[i];
    }));
    for (int y = r.y; y < r.y + r.ny; ++y)
      for (int x = r.x; x < r.x + r.nx; ++x) {
        float v = 0;
        ASSERT_TRUE(flat.GetPixel(x, y, &v));
        ASSERT_EQ(seen[size_t(y - r.y) * size_t(r.nx) + size_t(x - r.x)], v) << x << "," << y;
      }
    // An empty rectangle is a successful walk that makes no callback, not a refusal.
    if (r.nx == 0) {
      EXPECT_EQ(calls, 0);
    }
    EXPECT_EQ(LockedTiles(mosaic), 0);
  }
}

struct SPairCase {
  const char* name;
  SShape src, dst;
  SPixelRect rect;
  // Where the top left corner of rect lands in the destination. It may be negative if the
  // destination wraps.
  int dx, dy;
};

// Source and destination tiles end at different places, so a span has to stop at whichever edge
// comes first. In the first case the source starts at x 2 with tiles of 8 and the destination at x
// 5 with tiles of 13: 6 pixels are left in the one and 8 in the other, so the first span can hold
// at most 6.
const SPairCase kPairs[] = {
    {"mosaics of other tile sizes", {37, 23, 8, false, 3}, {41, 29, 13, false, 2}, {2, 3, 30, 19}, 5, 4},
    {"flat wrapping source", {20, 20, 0, true, 0}, {30, 30, 7, false, 2}, {-5, -5, 25, 12}, 1, 2},
    {"into a flat wrapping map", {37, 23, 8, true, 4}, {19, 17, 0, true, 0}, {-10, -10, 50, 40}, -3, -3},
    {"one-tile mosaics, caches of one", {20, 17, 32, true, 1}, {15, 15, 16, true, 1}, {-4, 3, 30, 20}, 2, -6},
    {"mosaic to mosaic, both wrapping", {33, 21, 10, true, 2}, {29, 31, 9, true, 3}, {-7, -9, 45, 44}, 3, -2},
};

TEST_F(MapSpansTest, SourceToDestinationAgreesWithPixelCopyOnFlatTwins) {
  for (const SPairCase& c : kPairs) {
    SCOPED_TRACE(c.name);
    CMapWrap src, dst, flatSrc, flatDst;
    Make(src, c.src);
    Make(dst, c.dst);
    Make(flatSrc, {c.src.w, c.src.h, 0, c.src.wrap, 0});
    Make(flatDst, {c.dst.w, c.dst.h, 0, c.dst.wrap, 0});
    const SPixelRect& r = c.rect;
    // Starts as a real map, so the null expected after the walk proves that success clears it.
    const CMapWrap* failed = &src;
    auto add = [&](int x, int y, const float* s, float* d, int n) {
      // Here x and y are destination coordinates, unwrapped: the flat loop below makes its marks
      // from c.dx + x and c.dy + y.
      for (int i = 0; i < n; ++i) d[i] = d[i] + s[i] * 3.0f + Mark(x + i, y);
    };
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    ASSERT_TRUE((dst.ForEachSpanFrom<float, float>(src, r, c.dx, c.dy, add, &failed)));
    EXPECT_EQ(failed, nullptr);
    for (int y = 0; y < r.ny; ++y)
      for (int x = 0; x < r.nx; ++x) {
        float s = 0, d = 0;
        ASSERT_TRUE(flatSrc.GetPixel(r.x + x, r.y + y, &s));
        ASSERT_TRUE(flatDst.GetPixel(c.dx + x, c.dy + y, &d));
        d = d + s * 3.0f + Mark(c.dx + x, c.dy + y);
        ASSERT_TRUE(flatDst.SetPixel(c.dx + x, c.dy + y, &d));
      }
    ExpectSame(dst, flatDst);
    ExpectSame(src, flatSrc);
    EXPECT_EQ(LockedTiles(src), 0);
    EXPECT_EQ(LockedTiles(dst), 0);
  }
}

// fn reads and writes pixels of other tiles while its own tile is held; the
// cache of two must evict around the held tile, never the held tile itself.
// The walk covers x 0..31, reads x 32..63 and writes x 64..95.
TEST_F(MapSpansTest, CallbackMayUsePixelCallsWhileItsTileIsHeld) {
  CMapWrap mosaic, flat;
  Make(mosaic, {96, 48, 16, false, 2});
  Make(flat, {96, 48, 0, false, 0});
  // For x = 0, y = 0 this reads (63, 47) and writes (64, 47), both outside the tile being walked.
  // The three column ranges do not overlap, so the order of visits cannot change the result. v
  // refers straight into the held span, so it must stay valid across both pixel calls.
  auto pass = [](CMapWrap& m, int x, int y, float& v) {
    float far = 0;
    EXPECT_TRUE(m.GetPixel(63 - x, 47 - y, &far));
    const float other = far + v;
    EXPECT_TRUE(m.SetPixel(64 + x, 47 - y, &other));
    v = v + far;
  };
  ASSERT_TRUE(mosaic.ForEachSpan<float>({0, 0, 32, 48}, [&](int x, int y, float* p, int n) {
    for (int i = 0; i < n; ++i) pass(mosaic, x + i, y, p[i]);
  }));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 32; ++x) {
      float v = 0;
      ASSERT_TRUE(flat.GetPixel(x, y, &v));
      pass(flat, x, y, v);
      ASSERT_TRUE(flat.SetPixel(x, y, &v));
    }
  ExpectSame(mosaic, flat);
  EXPECT_EQ(LockedTiles(mosaic), 0);
}

TEST_F(MapSpansTest, WriteWalkMarksTilesRangeAndScaleReadWalkDoesNot) {
  CMapWrap m;
  Make(m, {64, 64, 16, false, 16});
  CMosaicMap* mosaic = nullptr;
  ASSERT_TRUE(m.GetMosaicMap(&mosaic));
  ASSERT_TRUE(m.SaveMosaic(false));  // every tile unmodified
  float mn = 0, mx = 1e6f;
  ASSERT_TRUE(m.SetMinMaxAlt(&mn, &mx));
  ASSERT_TRUE(m.IsMinMaxValid());
  ASSERT_TRUE(mosaic->HasUnifiedScale());

  // The callback does nothing, so what is tested is the pixel type: asking for const pixels must
  // leave the marks alone, while the float walk below must change them.
  ASSERT_TRUE(m.ForEachSpan<const float>(m.GetRect(), [](int, int, const float*, int) {}));
  EXPECT_TRUE(m.IsMinMaxValid());
  EXPECT_TRUE(mosaic->HasUnifiedScale());
  for (int i = 0; i < mosaic->GetTileCount(); ++i) EXPECT_FALSE(mosaic->GetTilePtr(i)->IsModified()) << i;

  // Tiles (1,1) and (2,1) only.
  ASSERT_TRUE(m.ForEachSpan<float>({20, 17, 20, 10}, [](int, int, float* p, int n) {
    for (int i = 0; i < n; ++i) p[i] = -5.0f;
  }));
  EXPECT_FALSE(m.IsMinMaxValid());
  EXPECT_FALSE(mosaic->HasUnifiedScale());
  // The mosaic has 4 tiles in a row, so tile (1,1) is 1 * 4 + 1 = 5 and tile (2,1) is 6.
  for (int i = 0; i < mosaic->GetTileCount(); ++i)
    EXPECT_EQ(mosaic->GetTilePtr(i)->IsModified(), i == 5 || i == 6) << i;
  // The range was set by hand to 0..1e6 and then dropped by the write walk, so a minimum of -5 can
  // only come from looking at the pixels again.
  ASSERT_TRUE(m.GetMinMaxAlt(mn, mx));
  EXPECT_EQ(mn, -5.0f);
}

TEST_F(MapSpansTest, WriteWalkKeepsMipMapsAsSetPixelDoes) {
  CMapWrap a, b;
  for (CMapWrap* m : {&a, &b}) {
    Make(*m, {45, 38, 0, false, 0});
    // Mip-maps are switched on after Make has filled the map, so the writes compared below are the
    // first made with the flag set.
    m->SetMipMapFlag(true);
    m->SetMipStep(2);
    m->SetMipMaxLevel(8);
  }
  // The rectangle starts at x 3, which is no multiple of 2, 4 or 8, and covers part of the map, so
  // the levels mix changed and unchanged pixels.
  const SPixelRect r{3, 4, 37, 30};
  ASSERT_TRUE(a.ForEachSpan<float>(r, [](int x, int y, float* p, int n) {
    for (int i = 0; i < n; ++i) p[i] = Mark(x + i, y);
  }));
  for (int y = r.y; y < r.y + r.ny; ++y)
    for (int x = r.x; x < r.x + r.nx; ++x) {
      const float v = Mark(x, y);
      ASSERT_TRUE(b.SetPixel(x, y, &v));
    }
  for (int skip : {2, 4, 8}) {
    SCOPED_TRACE(skip);
    CMapWrap *ma = nullptr, *mb = nullptr;
    ASSERT_TRUE(mxMip_GetMipMap(&a, skip, &ma));
    ASSERT_TRUE(mxMip_GetMipMap(&b, skip, &mb));
    ExpectSame(*ma, *mb);
  }
}

// Raw bytes of any pixel size, and a record type.
TEST_F(MapSpansTest, RawBytesAndRecords) {
  CMapWrap dm;
  ASSERT_TRUE(dm.InitMap(9, 5, MAPTYPE_DM, 1.0f, false));
  ASSERT_TRUE(dm.ForEachSpan<DMpxl>(dm.GetRect(), [](int x, int y, DMpxl* p, int n) {
    for (int i = 0; i < n; ++i) {
      p[i].Alt = int16_t(100 * y + x + i);
      p[i].Climate = uint8_t(x + i);
    }
  }));
  DMpxl px{};
  ASSERT_TRUE(dm.GetPixel(7, 3, &px));
  EXPECT_EQ(px.Alt, 307);
  EXPECT_EQ(px.Climate, 7);
  int bytes = 0;
  ASSERT_TRUE(dm.ForEachSpan<const std::byte>({1, 1, 4, 2}, [&](int, int, const std::byte* p, int n) {
    // n counts pixels even when the walk hands out bytes: 4 x 2 pixels make 8, and the expected 80
    // bytes mean 10 for each record.
    bytes += n * int(sizeof(DMpxl));
    DMpxl first;
    // Copied out rather than cast, since a byte pointer promises nothing about the alignment of a
    // record.
    std::memcpy(&first, p, sizeof first);
    EXPECT_EQ(first.Climate, 1);
  }));
  EXPECT_EQ(bytes, 80);
}

// A walk inside the walker's own locked area holds its tiles without the
// state lock; when that area lock ends first, the walk's hold must still keep
// its tile in the cache while the callback pushes the other tiles through.
TEST_F(MapSpansTest, AWalkInsideItsOwnLockedAreaKeepsItsTileWhenTheLockEndsFirst) {
  CMapWrap mosaic, flat;
  Make(mosaic, {32, 32, 16, false, 2});
  Make(flat, {32, 32, 0, false, 0});
  // The bounds are x first, then y, and both ends are included: 0..15 by 0..15 is exactly tile 0
  // of the four.
  ASSERT_TRUE(mosaic.SetMosaicLockArea(0, 15, 0, 15, true));
  bool unlocked = false;
  auto touchOthers = [](CMapWrap& m) {
    float v = 0;
    // One pixel in each of the other three tiles, then the first again. With one of the two cache
    // places held by the walk, these tiles have to take turns in the other. Each call adds 2 to
    // (20, 4), so 16 rows take it from 4060 to 4092.
    for (const auto& [x, y] : {std::pair{20, 4}, std::pair{4, 20}, std::pair{20, 20}, std::pair{20, 4}}) {
      EXPECT_TRUE(m.GetPixel(x, y, &v));
      v += 1.0f;
      EXPECT_TRUE(m.SetPixel(x, y, &v));
    }
  };
  ASSERT_TRUE(mosaic.ForEachSpan<float>({0, 0, 16, 16}, [&](int x, int y, float* p, int n) {
    // The area lock goes in the first callback, so the rest of the tile is written under the
    // walk's own hold. If the tile were dropped, p would no longer point at its pixels and the
    // marks would be lost.
    if (!unlocked) {
      EXPECT_TRUE(mosaic.SetMosaicLockArea(0, 15, 0, 15, false));
      unlocked = true;
    }
    touchOthers(mosaic);
    for (int i = 0; i < n; ++i) p[i] = Mark(x + i, y);
  }));
  for (int y = 0; y < 16; ++y) {
    // Called once for each row, which matches the mosaic because the rectangle is one tile wide
    // and each row arrives as one span.
    touchOthers(flat);
    for (int x = 0; x < 16; ++x) {
      const float v = Mark(x, y);
      ASSERT_TRUE(flat.SetPixel(x, y, &v));
    }
  }
  ExpectSame(mosaic, flat);
  EXPECT_EQ(LockedTiles(mosaic), 0);
  EXPECT_TRUE(mosaic.FreeMap(false));
}

// A refused free (its tiles are locked) in the middle of such a walk
// changes nothing: the walk's hold still outlives the area lock, and every
// count comes back to 0 without a message.
TEST_F(MapSpansTest, ARefusedFreeInsideAWalkLeavesItsHoldsAsTheyWere) {
  CMapWrap mosaic;
  Make(mosaic, {32, 32, 16, false, 2});
  ASSERT_TRUE(mosaic.SetMosaicLockArea(0, 15, 0, 15, true));
  bool first = true;
  CReportCapture rep;
  ASSERT_TRUE(mosaic.ForEachSpan<float>({0, 0, 16, 16}, [&](int x, int y, float* p, int n) {
    if (first) {
      EXPECT_FALSE(mosaic.FreeMap(false));
      EXPECT_TRUE(mosaic.SetMosaicLockArea(0, 15, 0, 15, false));
      first = false;
    }
    for (int i = 0; i < n; ++i) p[i] = Mark(x + i, y);
  }));
  // Looks for this one text rather than for no errors at all, so the refused free may report its
  // own refusal.
  for (const std::string& e : rep.Errors()) EXPECT_EQ(e.find("cannot decrement"), std::string::npos) << e;
  EXPECT_EQ(LockedTiles(mosaic), 0);
  float v = 0;
  ASSERT_TRUE(mosaic.GetPixel(5, 7, &v));
  // Mark(5, 7) is 126 % 97 = 29, far from the 7015 that Make wrote, so the marks reached the map
  // after the refusal.
  EXPECT_EQ(v, Mark(5, 7));
  EXPECT_TRUE(mosaic.FreeMap(false));
}

// Walks inside the area a thread has locked, nested and written, leave the
// lock counts as the area lock left them, and the pixels as pixel calls do.
TEST_F(MapSpansTest, WalksInsideALockedAreaLeaveItsLockCounts) {
  CMapWrap mosaic, flat;
  Make(mosaic, {48, 32, 16, false, 3});
  Make(flat, {48, 32, 0, false, 0});
  ASSERT_TRUE(mosaic.SetMosaicLockArea(0, 31, 0, 15, true));
  ASSERT_EQ(LockedTiles(mosaic), 2);
  for (CMapWrap* m : {&mosaic, &flat}) {
    ASSERT_TRUE(m->ForEachSpan<float>({8, 2, 24, 10}, [&](int x, int y, float* p, int n) {
      // Each pixel gains the one below it, which no walk has changed yet.
      EXPECT_TRUE(m->ForEachSpan<const float>({x, y + 1, n, 1}, [&](int qx, int, const float* q, int k) {
        // qx - x turns the inner walk's position into an index in the outer span. Pixel (8, 2)
        // becomes 2024 + 3024 = 5048. The last row, 11, reads row 12, which lies outside the
        // written rectangle but still inside the locked tiles.
        for (int i = 0; i < k; ++i) p[qx - x + i] += q[i];
      }));
    }));
  }
  ExpectSame(mosaic, flat);
  CMosaicMap* tiles = nullptr;
  ASSERT_TRUE(mosaic.GetMosaicMap(&tiles));
  // A count of 1 is the area lock's own: the nested walks must give back what they took and no
  // more.
  EXPECT_EQ(tiles->GetTilePtr(0)->lockCount, 1);
  EXPECT_EQ(tiles->GetTilePtr(1)->lockCount, 1);
  ASSERT_TRUE(mosaic.SetMosaicLockArea(0, 31, 0, 15, false));
  EXPECT_EQ(LockedTiles(mosaic), 0);
  EXPECT_TRUE(mosaic.FreeMap(false));
}

TEST_F(MapSpansTest, AFalseFromTheCallbackStopsTheWalkAndReleasesTheTile) {
  CMapWrap m;
  Make(m, {40, 40, 8, false, 3});
  int rows = 0;
  CReportCapture rep;
  // The twelfth call returns false, which ends the walk at once and makes it return false. A stop
  // asked for by the callback is not an error, so nothing may be reported.
  EXPECT_FALSE(m.ForEachSpan<float>(m.GetRect(), [&](int, int, float*, int) { return ++rows < 12; }));
  EXPECT_EQ(rows, 12);
  EXPECT_TRUE(rep.Errors().empty());
  EXPECT_EQ(LockedTiles(m), 0);
  EXPECT_TRUE(m.FreeMap(false));
}

TEST_F(MapSpansTest, RefusedWalks) {
  CMapWrap flat, wrapping, other, empty;
  Make(flat, {10, 8, 0, false, 0});
  Make(wrapping, {10, 8, 0, true, 0});
  Make(other, {10, 8, 0, false, 0});
  // Only this map gets a name; the messages about the others show ''.
  flat.SetMapName("HF");
  struct SRefusal {
    const char* name;
    // Held as a function so that the walk runs inside the loop, once the capture for its own case
    // is in place.
    std::function<bool()> walk;
    const char* message;
  };
  auto nop = [](int, int, const float*, int) {};
  const SRefusal cases[] = {
      {"outside a map that does not wrap",
       [&] {
         return flat.ForEachSpan<const float>({-1, 0, 3, 3}, nop);
       },
       "CMapWrap::ForEachSpan error:\r\n - rectangle (-1, 0) 3 x 3 does not fit the 10x8 map 'HF'"},
      {"past the right edge",
       [&] {
         return flat.ForEachSpan<const float>({8, 0, 3, 3}, nop);
       },
       "CMapWrap::ForEachSpan error:\r\n - rectangle (8, 0) 3 x 3 does not fit the 10x8 map 'HF'"},
      {"negative size",
       [&] {
         return wrapping.ForEachSpan<const float>({0, 0, -2, 3}, nop);
       },
       "CMapWrap::ForEachSpan error:\r\n - rectangle (0, 0) -2 x 3 does not fit the 10x8 map ''"},
      {"coordinates past the int range",
       [&] {
         // The right end would be 2147483646 + 3, past the int range, so the rectangle is refused
         // even though the map wraps.
         return wrapping.ForEachSpan<const float>({INT_MAX - 1, 0, 3, 1}, nop);
       },
       "CMapWrap::ForEachSpan error:\r\n - rectangle (2147483646, 0) 3 x 1 does not fit the 10x8 map ''"},
      {"wrong pixel type",
       [&] {
         return flat.ForEachSpan<const int16_t>({0, 0, 1, 1}, [](int, int, auto, int) {});
       },
       "CMapWrap::ForEachSpan error:\r\n - pixels of 2 bytes asked of map 'HF', whose pixels have 4"},
      {"not initialised",
       [&] {
         return empty.ForEachSpan<const float>({0, 0, 1, 1}, nop);
       },
       "CMapWrap::ForEachSpan error:\r\n - map '' is not initialised"},
      {"same map both ends",
       [&] {
         return flat.ForEachSpanFrom<float, float>(flat, {0, 0, 1, 1}, 0, 0, [](int, int, auto, auto, int) {});
       },
       "CMapWrap::ForEachSpanFrom error:\r\n - source and destination are the same map"},
  };
  for (const SRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    CReportCapture rep;
    EXPECT_FALSE(c.walk());
    // Compares the whole list, so each refusal must report exactly one message.
    EXPECT_EQ(rep.Errors(), Msgs({c.message}));
  }
  // Which end failed.
  CReportCapture rep;
  const CMapWrap* failed = nullptr;
  auto copy = [](int, int, const float*, float*, int) {};
  // The source range 8..10 runs past the 10 columns of flat. In the next call the source fits and
  // the destination range 8..10 does not, so the blame moves to the other map.
  EXPECT_FALSE((other.ForEachSpanFrom<float, float>(flat, {8, 0, 3, 1}, 0, 0, copy, &failed)));
  EXPECT_EQ(failed, &flat);
  EXPECT_FALSE((other.ForEachSpanFrom<float, float>(flat, {0, 0, 3, 1}, 8, 0, copy, &failed)));
  EXPECT_EQ(failed, &other);
}

TEST_F(MapSpansTest, TileThatCannotBeLoadedFailsTheWalk) {
  CMapWrap src, dst;
  Make(src, {32, 32, 8, false, 4});
  Make(dst, {32, 32, 0, false, 0});
  ASSERT_TRUE(src.SaveMosaic(true));  // every tile only on disk
  // The third tile load fails. The mosaic is 4 tiles wide, so the walk gets through two tiles of 8
  // rows, 16 callbacks, and fails on the third tile of the first row. The flat destination loads
  // no tiles and does not split the spans.
  fx.Provider().FailCall(EExtFileEntry::LoadTileFile, 3);
  CReportCapture rep;
  const CMapWrap* failed = nullptr;
  int rows = 0;
  auto count = [&](int, int, const float*, float*, int) { ++rows; };
  EXPECT_FALSE((dst.ForEachSpanFrom<const float, float>(src, src.GetRect(), 0, 0, count, &failed)));
  EXPECT_EQ(failed, &src);
  EXPECT_EQ(rows, 16);  // tiles (0,0) and (1,0)
  ASSERT_FALSE(rep.Errors().empty());
  // Takes the last message, as the failed load may have reported something before the walk did.
  EXPECT_EQ(rep.Errors().back(), "CMapWrap::ForEachSpan error:\r\n - cannot hold tile x2y0 of map 'M0'");
  EXPECT_EQ(LockedTiles(src), 0);
  EXPECT_TRUE(src.FreeMap(false));
}

TEST_F(MapSpansTest, FlatViewForTheHolderOfTheBusyFlag) {
  CMapWrap flat, mosaic, other;
  Make(flat, {10, 8, 0, false, 0});
  Make(mosaic, {10, 8, 4, false, 4});
  Make(other, {10, 8, 0, false, 0});
  flat.SetMapName("HF");
  {
    // Holds the flag to the end of this block; the check after the block expects it to be clear
    // again.
    CMapBusyFlag busy(&flat);
    ASSERT_TRUE(busy.IsTaken());
    const SFlatPixels<const float> v = flat.FlatPixels<const float>(busy);
    ASSERT_TRUE(v);
    EXPECT_EQ(v.width, 10);
    EXPECT_EQ(v.height, 8);
    // The stride is counted in pixels, not bytes: 10, where bytes would give 40.
    EXPECT_EQ(v.stride, 10);
    EXPECT_EQ(v.At(3, 5), Base(3, 5));
    EXPECT_EQ(v.Row(2)[7], Base(7, 2));
    EXPECT_TRUE(flat.GetBusyFlag());  // the view neither took nor cleared it
    ASSERT_TRUE(flat.CalcMinMax());
    SFlatPixels<float> w = flat.FlatPixels<float>(busy);
    ASSERT_TRUE(w);
    // Asking for a writable view is enough to drop the range that CalcMinMax has just made valid;
    // no pixel has been written yet.
    EXPECT_FALSE(flat.IsMinMaxValid());
    w.At(0, 0) = 42.0f;
  }
  EXPECT_FALSE(flat.GetBusyFlag());
  float v0 = 0;
  ASSERT_TRUE(flat.GetPixel(0, 0, &v0));
  EXPECT_EQ(v0, 42.0f);

  CMapBusyFlag mosaicBusy(&mosaic), otherBusy(&other);
  {
    CReportCapture rep;
    // An empty view without a message, unlike the refusals below, so a caller can ask first and
    // fall back to spans.
    EXPECT_FALSE(mosaic.FlatPixels<float>(mosaicBusy));  // a mosaic has no flat array
    EXPECT_TRUE(rep.Errors().empty());
  }
  CReportCapture rep;
  // The flag must belong to the map being viewed: holding that of another map is refused, and
  // flat's own flag stays clear.
  EXPECT_FALSE(flat.FlatPixels<float>(otherBusy));
  EXPECT_FALSE(flat.GetBusyFlag());
  EXPECT_FALSE(other.FlatPixels<int16_t>(otherBusy));
  // With mip-maps on, a writable view is refused because writes through the bare array would pass
  // them by. Reading changes nothing, so the const view is still given.
  other.SetMipMapFlag(true);
  EXPECT_FALSE(other.FlatPixels<float>(otherBusy));
  EXPECT_TRUE(other.FlatPixels<const float>(otherBusy));
  EXPECT_EQ(rep.Errors(),
            Msgs({"CMapWrap::FlatPixels error:\r\n - the caller does not hold the busy flag of map 'HF'",
                  "CMapWrap::FlatPixels error:\r\n - pixels of 2 bytes asked of map '', whose pixels have 4",
                  "CMapWrap::FlatPixels error:\r\n - map '' keeps mip-maps: write it through spans"}));
}

}  // namespace
}  // namespace vorn
