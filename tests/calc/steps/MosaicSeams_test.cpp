// The seam fix of a mosaic and its undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calc/steps/GenStepsTest.h"
#include "maps/MapCopy.h"
#include "maps/MapHelpers.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"
#include "support/core/StubCalcContext.h"
#include "support/maps/ValueNoiseField.h"
#include "tests/support/core/Fnv.h"

namespace vorn {
namespace {

class MosaicSeamsTest : public GenStepsTest {
 protected:
  void SetUp() override {
    GenStepsTest::SetUp();
    ASSERT_TRUE(group->SetProjectPath((Dir("seams") + "/terrain.proj").c_str()));
  }
  // A heightfield mosaic "HF" of w x h in tiles of t, pixel (x, y) = fn(x, y).
  CMapWrap* Mosaic(int w, int h, int t, const std::function<float(int, int)>& fn) {
    CMapWrap* hf = ProjectMap("HF");
    master = Dir("seams/HF") + "/HF.mmf";
    EXPECT_TRUE(hf->InitMosaic(w, h, t, MAPTYPE_HF, "HF", master.c_str(), nullptr, 1.0f, false, true));
    Fill(*hf, fn);
    return hf;
  }
  std::string MasterText() const {
    std::ifstream in(master, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static float MaxDiff(const std::vector<float>& a, const std::vector<float>& b) {
    float d = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
  }
  std::string master;
};

// Tiles of 16 whose altitude is 100 per tile column: they disagree by 100
// at every vertical seam.
float Steps(int x, int) { return float(x / 16) * 100.0f; }
float Ramp(int x, int y) { return float(x) * 0.5f + float(y) * 0.25f; }

TEST_F(MosaicSeamsTest, NeighbouringTilesMeetAfterTheFix) {
  CMapWrap* hf = Mosaic(48, 32, 16, Steps);
  CReportCapture rep;
  ASSERT_TRUE(FixMosaicSeams(hf)) << rep.AllErrors();
  EXPECT_TRUE(MsgsContain(rep.Logs(), "Fixing mosaic seams"));
  for (int y : {0, 15, 16, 31})
    for (int seam : {16, 32}) {
      // The last column of a tile now reaches towards its neighbour.
      EXPECT_LT(std::fabs(At(*hf, seam - 1, y) - At(*hf, seam, y)), 10.0f) << seam << "," << y;
    }
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_SeamFixFlag));
  EXPECT_FALSE(hf->GetBusyFlag());
  // Saved: the master file records the fix.
  EXPECT_NE(MasterText().find("#SeamFix:\tTRUE"), std::string::npos);
}

// On a ramp the bilinear samples are exact, so each pixel shows where it
// was sampled: the fix reads tile (q, r) at ((T + 1) a / T + qT, (T + 1) b / T)
// of the two tile rows held (LinInterp maps a point p of a layer of n
// pixels without wrap to p n / (n + 1)); the undo reads the fixed tile at
// (T - 1) a / T, (T - 1) b / T the same way.
TEST_F(MosaicSeamsTest, FixAndUndoFollowTheirStretch) {
  constexpr int T = 16, W = 64, H = 48, SH = 2 * T;
  CMapWrap* hf = Mosaic(W, H, T, Ramp);
  const std::vector<float> before = Pixels(*hf);
  auto fixedAt = [&](int q, double a, int r, double b) {
    const double x = ((T + 1) * a / T + q * T) * W / (W + 1);
    const double y = (T + 1) * b / T * SH / (SH + 1) + r * T;
    return 0.5 * x + 0.25 * y;
  };
  struct SPixel {
    int q, a, r, b;
  };
  const SPixel pixels[] = {{1, 5, 0, 3}, {2, 9, 1, 7}, {0, 0, 1, 0}, {3, 2, 0, 12}};
  CReportCapture rep;
  ASSERT_TRUE(FixMosaicSeams(hf)) << rep.AllErrors();
  for (const SPixel& p : pixels)
    EXPECT_NEAR(At(*hf, p.q * T + p.a, p.r * T + p.b), fixedAt(p.q, p.a, p.r, p.b), 1e-3) << p.q << "," << p.r;
  ASSERT_TRUE(FixMosaicSeamsUndo(hf)) << rep.AllErrors();
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_SeamFixFlag));
  EXPECT_EQ(MasterText().find("#SeamFix:\tTRUE"), std::string::npos);
  for (const SPixel& p : pixels) {
    const double back = double(T - 1) / (T + 1);  // (T - 1) / T, then T / (T + 1) of the tile map
    EXPECT_NEAR(At(*hf, p.q * T + p.a, p.r * T + p.b), fixedAt(p.q, p.a * back, p.r, p.b * back), 1e-3)
        << p.q << "," << p.r;
  }
  // The stretch (T + 1) / T and its return (T - 1) / T do not cancel.
  const std::vector<float> undone = Pixels(*hf);
  EXPECT_NE(undone, before);
  EXPECT_LT(MaxDiff(undone, before), 2.0f);
}

// The heightfield's samples equal CMapWrap::LinInterp's, pixel for pixel,
// on a field that is not linear and tiles cut at the edges: the fix samples
// the two tile rows it holds (the map's last row repeated below the map),
// the undo each tile.
TEST_F(MosaicSeamsTest, HeightfieldSamplesEqualLinInterp) {
  constexpr int T = 16, W = 40, H = 37;
  auto field = [](int x, int y) { return float((x * 7919 + y * 104729) % 1000) * 0.37f + float(x * y) * 0.01f; };
  CMapWrap* hf = Mosaic(W, H, T, field);
  const std::vector<float> before = Pixels(*hf);
  auto expectResampled = [&](const std::vector<float>& src, bool undo) {
    const std::vector<float> got = Pixels(*hf);
    for (int r = 0; r * T < H; ++r)
      for (int q = 0; q * T < W; ++q) {
        // The layer sampled: two tile rows of the map, or one tile.
        const int sw = undo ? T : W, sh = undo ? T : std::min(2 * T, H), x0 = undo ? q * T : 0;
        CMapWrap held;
        ASSERT_TRUE(held.InitMap(sw, sh, MAPTYPE_HF, 1.0f, false));
        for (int y = 0; y < sh; ++y)
          for (int x = 0; x < sw; ++x) {
            const int mx = std::min(x0 + x, W - 1), my = std::min(r * T + y, H - 1);
            held.SetPixel(x, y, &src[size_t(my) * W + size_t(mx)]);
          }
        const int k = undo ? T - 1 : T + 1, ox = undo ? 0 : q * T;
        for (int j = r * T; j < std::min((r + 1) * T, H); ++j)
          for (int i = q * T; i < std::min((q + 1) * T, W); ++i) {
            float want = 0;
            ASSERT_TRUE(LinInterp(held, double(k) * (i - q * T) / T + ox, double(k) * (j - r * T) / T, &want));
            ASSERT_EQ(got[size_t(j) * W + size_t(i)], want) << i << "," << j << (undo ? " undo" : " fix");
          }
      }
  };
  CReportCapture rep;
  ASSERT_TRUE(FixMosaicSeams(hf));
  expectResampled(before, false);
  const std::vector<float> fixed = Pixels(*hf);
  ASSERT_TRUE(FixMosaicSeamsUndo(hf));
  expectResampled(fixed, true);
  EXPECT_EQ(rep.AllErrors(), "");
}

// Every bit the fix and its undo leave behind, pinned as checksums: the
// pixels, the unified scale, the files saved (tile files and master) and
// the messages (a lone tile's corner has one neighbour only), on fields
// with partial tiles, a single short tile row, a cache of two or three
// tiles (tiles saved and re-read mid-run), a wide map of many tiles, a
// unified scale beforehand, a minimum of exactly 0 and a byte mosaic, so
// that work on the sampling or the scale keeps every byte.
TEST_F(MosaicSeamsTest, FixAndUndoKeepTheirChecksums) {
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_BYTE, "tfb"), nullptr);
  struct SCase {
    const char* name;
    int type, w, h, t, cache;
    bool unify, clampAtZero;
    uint64_t fix, undo;
  };
  const SCase cases[] = {
      {"partial", MAPTYPE_HF, 40, 37, 16, 0, false, false, 0x2cea61a68a5c4bc0ull, 0x164590116b425687ull},
      {"exact", MAPTYPE_HF, 64, 48, 16, 0, true, false, 0x8287ab3c9321d400ull, 0x6b5e787f7c8a8484ull},
      {"shortRow", MAPTYPE_HF, 50, 20, 16, 0, false, false, 0x4a2b50695e0331b3ull, 0xad247c423854f957ull},
      {"smallCache", MAPTYPE_HF, 100, 70, 32, 2, true, false, 0x7091e06a951ac9feull, 0xc14d13af7cc9bf43ull},
      {"zeroFloor", MAPTYPE_HF, 48, 33, 16, 3, false, true, 0xacc57ace923a6a0aull, 0x54d9054da3397398ull},
      {"oneTile", MAPTYPE_HF, 16, 16, 16, 0, true, false, 0x31b3da783d326c63ull, 0x663a70f8a91f0e90ull},
      {"wide", MAPTYPE_HF, 1100, 300, 128, 0, false, false, 0x89dbd01949b11243ull, 0x1decc5a9897f74e5ull},
      {"bytes", MAPTYPE_BYTE, 40, 37, 16, 2, false, false, 0x956f57045fb69093ull, 0x29a9e2991ec45817ull},
  };
  auto field = [](int x, int y) { return ValueNoiseTerrain(x, y, 4, 0.05f) + float(x) * 0.3f - float(y) * 0.2f; };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = Dir(std::string("sums/") + c.name);
    const std::string path = dir + "/M.mmf";
    CMapWrap map;
    ASSERT_TRUE(map.InitMosaic(c.w, c.h, c.t, c.type, "M", path.c_str(),
                               c.type == MAPTYPE_BYTE ? GetFormatByExt(nullptr, MAPTYPE_BYTE, "tfb") : nullptr, 1.0f,
                               false, true));
    if (c.cache) {
      ASSERT_TRUE(map.SetMosaicCacheSize(c.cache));
    }
    if (c.type == MAPTYPE_BYTE) {
      map.ForEachSpan<uint8_t>(map.GetRect(), [&](int x, int y, uint8_t* p, int n) {
        for (int i = 0; i < n; ++i) p[i] = uint8_t(std::clamp(field(x + i, y) * 2.0f + 128.0f, 0.0f, 255.0f));
      });
    } else {
      Fill(map, [&](int x, int y) { return c.clampAtZero ? std::max(0.0f, field(x, y)) : field(x, y); });
    }
    if (c.unify) {
      ASSERT_TRUE(mxHF_UnifyMosaicScale(&map));
    }
    ASSERT_TRUE(map.SaveMosaic(false));
    auto sum = [&](const std::string& messages) {
      uint64_t h = kFnvBasis;
      auto add = [&h](const void* data, size_t n) { h = Fnv1a(h, data, n); };
      const size_t ps = size_t(map.GetPixelSize());
      map.ForEachSpan<const std::byte>(map.GetRect(), [&](int, int, const std::byte* p, int n) { add(p, ps * n); });
      float mn = 0, mx = 0;
      const bool unified = map.GetGlobalMinMax(mn, mx);
      add(&unified, 1);
      if (unified) {
        add(&mn, 4);
        add(&mx, 4);
      }
      std::vector<std::string> files;
      for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path().string());
      std::sort(files.begin(), files.end());
      for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at; (at = bytes.find(dir)) != std::string::npos;) bytes.erase(at, dir.size());
        add(f.data() + dir.size(), f.size() - dir.size());
        add(bytes.data(), bytes.size());
      }
      add(messages.data(), messages.size());
      return h;
    };
    std::string fixMsgs, undoMsgs;
    {
      CReportCapture rep;
      ASSERT_TRUE(FixMosaicSeams(&map)) << rep.AllErrors();
      fixMsgs = rep.AllErrors();
    }
    const uint64_t fixed = sum(fixMsgs);
    {
      CReportCapture rep;
      ASSERT_TRUE(FixMosaicSeamsUndo(&map)) << rep.AllErrors();
      undoMsgs = rep.AllErrors();
    }
    const uint64_t undone = sum(undoMsgs);
    EXPECT_EQ(fixed, c.fix) << std::hex << "0x" << fixed << "ull, 0x" << undone << "ull\n" << fixMsgs;
    EXPECT_EQ(undone, c.undo) << undoMsgs;
    map.FreeMap(false);
  }
}

// Other pixel types go through LinInterp itself: a byte mosaic's tiles of
// 0, 100 and 200 meet in between.
TEST_F(MosaicSeamsTest, ByteMosaicTilesMeet) {
  ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_BYTE, "tfb"), nullptr);
  CMapWrap bytes;
  ASSERT_TRUE(bytes.InitMosaic(48, 32, 16, MAPTYPE_BYTE, "Bytes", (Dir("seams/Bytes") + "/Bytes.mmf").c_str(),
                               GetFormatByExt(nullptr, MAPTYPE_BYTE, "tfb"), 1.0f, false, true));
  bytes.ForEachSpan<uint8_t>(bytes.GetRect(), [](int x, int, uint8_t* p, int n) {
    for (int i = 0; i < n; ++i) p[i] = uint8_t((x + i) / 16 * 100);
  });
  CReportCapture rep;
  ASSERT_TRUE(FixMosaicSeams(&bytes)) << rep.AllErrors();
  uint8_t edge = 0, inner = 0;
  ASSERT_TRUE(bytes.GetPixel(15, 5, &edge));
  ASSERT_TRUE(bytes.GetPixel(3, 5, &inner));
  EXPECT_GT(edge, 30);
  EXPECT_LT(edge, 70);
  EXPECT_EQ(inner, 0);
  EXPECT_TRUE(bytes.GetMapFlag(MAPFLAG_SeamFixFlag));
  ASSERT_TRUE(FixMosaicSeamsUndo(&bytes)) << rep.AllErrors();
  EXPECT_FALSE(bytes.GetMapFlag(MAPFLAG_SeamFixFlag));
}

TEST_F(MosaicSeamsTest, FlatAltitudesStayExact) {
  CMapWrap* hf = Mosaic(40, 40, 16, [](int, int) { return 123.25f; });
  ASSERT_TRUE(FixMosaicSeams(hf));
  for (float v : Pixels(*hf)) ASSERT_EQ(v, 123.25f);
  ASSERT_TRUE(FixMosaicSeamsUndo(hf));
  for (float v : Pixels(*hf)) ASSERT_EQ(v, 123.25f);
}

// 1000 x 1000 in tiles of 256: the last tile row and column hold 232
// pixels and are clipped, with nothing read from beyond the map.
TEST_F(MosaicSeamsTest, PartialLastTilesAreClipped) {
  CMapWrap* hf = Mosaic(1000, 1000, 256, [](int x, int y) { return float(x + y); });
  CReportCapture rep;
  ASSERT_TRUE(FixMosaicSeams(hf)) << rep.AllErrors();
  EXPECT_EQ(rep.AllErrors(), "");
  EXPECT_EQ(hf->GetWidth(), 1000);
  float mn = 0, mx = 0;
  ASSERT_TRUE(hf->GetMinMaxAlt(mn, mx));
  EXPECT_GE(mn, 0.0f);
  EXPECT_LE(mx, 1998.0f);
  // The corner tile follows the ramp.
  EXPECT_GT(At(*hf, 999, 999), 1900.0f);
  EXPECT_LT(At(*hf, 768, 768), At(*hf, 999, 999));
}

// The bottom of the last tile row samples the map's own last row, not rows
// of the swap map left from the tile row before.
TEST_F(MosaicSeamsTest, LastTileRowKeepsItsBottomEdge) {
  CMapWrap* hf = Mosaic(32, 32, 16, [](int, int y) { return y < 16 ? 1000.0f : float(y - 16) * 10.0f; });
  ASSERT_TRUE(FixMosaicSeams(hf));
  for (int x : {0, 17, 31}) EXPECT_GT(At(*hf, x, 31), 140.0f) << x;
}

TEST_F(MosaicSeamsTest, UnifiedScaleIsKept) {
  CMapWrap* hf = Mosaic(32, 32, 16, Ramp);
  ASSERT_TRUE(mxHF_UnifyMosaicScale(hf));
  ASSERT_TRUE(FixMosaicSeams(hf));
  float mn = 0, mx = 0;
  ASSERT_TRUE(hf->GetGlobalMinMax(mn, mx));
  EXPECT_LE(mx, Ramp(31, 31));
  EXPECT_GE(mn, 0.0f);
}

TEST_F(MosaicSeamsTest, RefusalsChangeNothing) {
  CMapWrap flat, empty;
  ASSERT_TRUE(flat.InitMap(8, 8, MAPTYPE_HF, 1.0f, false));
  CMapWrap* hf = Mosaic(32, 32, 16, Steps);
  const std::vector<float> before = Pixels(*hf);
  struct SCase {
    CMapWrap* map;
    bool busy;
    const char* reason;
  };
  const SCase cases[] = {{nullptr, false, "invalid map handle"},
                         {&empty, false, "map not initialised"},
                         {&flat, false, "map not mosaic"},
                         {hf, true, "map is busy"}};
  for (const SCase& c : cases)
    for (const char* fn : {"CMapGroup::FixMosaicSeams", "CMapGroup::FixMosaicSeamsUndo"}) {
      const bool undo = std::string(fn).ends_with("Undo");
      if (c.busy) {
        ASSERT_TRUE(c.map->SetBusyFlag(true));
      }
      CReportCapture rep;
      EXPECT_FALSE(undo ? FixMosaicSeamsUndo(c.map) : FixMosaicSeams(c.map)) << fn << c.reason;
      EXPECT_TRUE(MsgsContain(rep.Errors(), std::string(fn) + " error:\r\n - " + c.reason)) << rep.AllErrors();
      if (c.busy) {
        EXPECT_TRUE(c.map->GetBusyFlag());
        c.map->SetBusyFlag(false);
      }
    }
  EXPECT_EQ(Pixels(*hf), before);
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_SeamFixFlag));
}

TEST_F(MosaicSeamsTest, AbortKeepsTheFlagSavesAndCanBeUndone) {
  CMapWrap* hf = Mosaic(48, 32, 16, Steps);
  const std::vector<float> before = Pixels(*hf);
  {
    // The abort comes with the report before the third tile.
    CStubCalcContext ctx;
    ctx.AbortAtProgress(2);
    CReportCapture rep;
    EXPECT_FALSE(FixMosaicSeams(hf));
    EXPECT_EQ(rep.Errors(), Msgs({"Calculation aborded by user",
                                  "CMapGroup::FixMosaicSeams error:\r\n - Operation aborted due to error"}));
    EXPECT_EQ(ctx.GetCalcTitle(), "Re-packing tile 2, 0");
  }
  EXPECT_NE(At(*hf, 15, 3), before[3 * 48 + 15]);  // tile 0, 0 re-packed
  EXPECT_EQ(At(*hf, 40, 3), before[3 * 48 + 40]);  // tile 2, 0 never
  EXPECT_EQ(At(*hf, 5, 20), before[20 * 48 + 5]);  // tile row 1 never
  EXPECT_TRUE(hf->GetMapFlag(MAPFLAG_SeamFixFlag));
  EXPECT_NE(MasterText().find("#SeamFix:\tTRUE"), std::string::npos);
  EXPECT_FALSE(hf->GetBusyFlag());
  CReportCapture rep;
  EXPECT_TRUE(FixMosaicSeamsUndo(hf)) << rep.AllErrors();
  EXPECT_FALSE(hf->GetMapFlag(MAPFLAG_SeamFixFlag));
}

}  // namespace
}  // namespace vorn
