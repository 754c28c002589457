// The lakes the design map asks for: pits of the heightfield's step-8
// mip-map, each raised as far as the design map's lakes value allows by a
// search over the lake level with test-and-commit floods. The floods'
// outcomes come from CLakeFloods (the whole map's tree, or a window's),
// else (where there is no tree, a probe whose outcome the engine's block
// order decides, a flood reaching beyond the window) from the flooding
// engine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/derived/TileJobs.h"
#include "calc/water/LakeFloods.h"
#include "calc/water/WaterCalc.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn {

namespace {

constexpr int kMipStep = 8;
constexpr uint8_t kPit = 255;

int CeilDiv(int64_t a, int64_t b) { return int((a + b - 1) / b); }

// The temporary one-byte mosaic of pits, one pixel per 8 x 8 heightfield
// pixels.
bool InitLakeMask(CMapWrap& mask, CMapWrap* hf) {
  const int nx = CeilDiv(hf->GetWidth(), kMipStep), ny = CeilDiv(hf->GetHeight(), kMipStep);
  CVar* format = GetFormatByExt(nullptr, MAPTYPE_BYTE, "png");
  CSession* session = GetSession();
  CSettingsTree* tree = GetSettingsTree();
  if (!format || !session || !tree) return false;
  const std::string master =
      StrFormat("%s/LakeMask_%d/LakeMask.mmf", session->GetTempDir(true).c_str(), tree->GetNamedUID("LakeMask"));
  return mask.InitMosaic(nx, ny, std::min(std::max(nx, ny), 512), MAPTYPE_BYTE, "LakeMask", master.c_str(), format,
                         1.0f, false, true);
}

// The step-8 mip-map of the heightfield, its blocks on the worker pool: a
// mosaic's in its tiles (a block per tile where the tile side allows it),
// handed out so that the workers' tiles stay within its cache. An abort
// through the progress stops it, as it stops the blocks run in turn.
bool MakeMip(CCalcRun& run, CMapWrap* hf) {
  const int T = hf->GetMosaicFlag() ? hf->GetMosaicTileSize() : 0;
  const int side = T >= 64 && T % kMipStep == 0 ? T : 64;
  // The blocks in the generation's order: row by row.
  const std::vector<STileRect> blocks = CutTiles(side, 0, 0, hf->GetWidth() - 1, hf->GetHeight() - 1);
  const int64_t total = int64_t(blocks.size());
  const SPoolFeed feed = CacheFeed(blocks, {{hf, 0}}, CWorkerPool::Shared().Size());
  const MipBlockRunner runner = [&](int64_t count, const std::function<bool(int64_t)>& block) {
    if (count != total) return false;
    run.BeginUnits(count, ECalcPoll::Report);
    return run.Pool(int(count), [&](CPoolItem& item) {
             item.Units(1);
             return !item.Go() || block(item.Index());
           }, feed) == EPoolEnd::kDone;
  };
  const bool made = mxMip_GenMipMaps(hf, kMipStep, kMipStep, side, false, runner);
  run.BeginUnits(0, ECalcPoll::None);
  return made;
}

// A mip-map pixel is a pit unless a 4-neighbour is strictly lower: in bands
// of rows on the worker pool where the mip-map is flat (it is unless a
// project brought a mosaic one), else pixel by pixel here.
bool BuildMask(CCalcRun& run, CMapWrap* mip, CMapWrap& mask) {
  const int w = mip->GetWidth(), h = mip->GetHeight();
  constexpr int kN4[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
  if (const float* v = static_cast<const float*>(mip->GetDataPtr()); v && w > 0) {
    const auto pit = [&](int x, int y) {
      const float c = v[int64_t(y) * w + x];
      if (y > 0 && v[int64_t(y - 1) * w + x] < c) return uint8_t(0);
      if (x > 0 && v[int64_t(y) * w + x - 1] < c) return uint8_t(0);
      if (x + 1 < w && v[int64_t(y) * w + x + 1] < c) return uint8_t(0);
      if (y + 1 < h && v[int64_t(y + 1) * w + x] < c) return uint8_t(0);
      return kPit;
    };
    const int bands = CeilDiv(h, kPoolBandRows);
    const EPoolEnd end = run.Pool(bands, [&](CPoolItem& item) {
      const int y0 = item.Index() * kPoolBandRows;
      return mask.ForEachSpan<uint8_t>({0, y0, w, std::min(kPoolBandRows, h - y0)}, [&](int x, int y, uint8_t* p, int n) {
        for (int i = 0; i < n; ++i) p[i] = pit(x + i, y);
      });
    });
    return end == EPoolEnd::kDone || run.Fail("cannot set mask pixel");
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float v = 0;
      if (!mip->GetPixel(x, y, &v)) return run.Fail("cannot get HF mipmap pixel");
      uint8_t pit = kPit;
      for (const auto& d : kN4) {
        float n = 0;
        const int nx = x + d[0], ny = y + d[1];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        if (!mip->GetPixel(nx, ny, &n)) return run.Fail("cannot get HF mipmap pixel");
        if (n < v) {
          pit = 0;
          break;
        }
      }
      if (!mask.SetPixel(x, y, &pit)) return run.Fail("cannot set mask pixel");
    }
  return true;
}

// The design map's cells (ncx x ncy) in the lake walk's order: tile by
// tile of the water map's tiling (side T), each tile's cells row by row;
// fn(X, Y) returns false to stop.
template <class Fn>
void ForCellsInWalkOrder(int T, int tilesX, int tilesY, int hfInDM, int ncx, int ncy, Fn&& fn) {
  for (int ty = 0; ty < tilesY; ++ty)
    for (int tx = 0; tx < tilesX; ++tx) {
      const int cy2 = std::min(int(int64_t(ty + 1) * T / hfInDM), ncy);
      const int cx2 = std::min(int(int64_t(tx + 1) * T / hfInDM), ncx);
      for (int Y = int(int64_t(ty) * T / hfInDM); Y < cy2; ++Y)
        for (int X = int(int64_t(tx) * T / hfInDM); X < cx2; ++X)
          if (!fn(X, Y)) return;
    }
}

// Where the walk below will ask for trees, in its order: a point of each
// cell with lakes and a pit (the windows made ahead follow them). A cell
// that cannot be read plans nothing; the walk reports it.
std::vector<std::pair<int, int>> PlanPoints(CMapWrap* dm, CMapWrap& mask, int T, int tilesX, int tilesY,
                                            int hfInDM) {
  std::vector<std::pair<int, int>> points;
  const int M = hfInDM / kMipStep, maskW = mask.GetWidth(), maskH = mask.GetHeight();
  std::vector<uint8_t> pits(size_t(maskW) * size_t(maskH));
  if (pits.empty() || !mask.CopyRect(mask.GetRect(), pits.data())) return points;
  ForCellsInWalkOrder(T, tilesX, tilesY, hfInDM, dm->GetWidth(), dm->GetHeight(), [&](int X, int Y) {
    DMpxl cell{};
    if (!dm->GetPixel(X, Y, &cell) || cell.Lakes == 0) return true;
    bool pit = false;
    for (int i = Y * M; i < Y * M + M && i < maskH && !pit; ++i)
      for (int j = X * M; j < X * M + M && j < maskW && !pit; ++j)
        if (pits[size_t(i) * size_t(maskW) + size_t(j)] == kPit) {
          points.emplace_back(kMipStep * j, kMipStep * i);
          pit = true;
        }
    return true;
  });
  return points;
}

}  // namespace

bool calc_WM_FloodLakes2(CMapWrap* pDM, CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM) {
  WriteLogStr("Flooding lakes");
  CCalcRun run("calc_WM_FloodLakes2");
  if (!run.FetchGroup("cannot get map group")) return false;
  CMapGroup* group = run.Group();
  if (!pDM || !pDM->IsInitAs(MAPTYPE_DM)) return run.Fail("design map not initialised.");
  if (!pHF || !pHF->IsInitAs(MAPTYPE_HF)) return run.Fail("heightfield not initialised.");
  if (!pWM || !pWM->IsInitAs(MAPTYPE_WM) || pWM->GetWidth() != pHF->GetWidth() || pWM->GetHeight() != pHF->GetHeight())
    return run.Fail("incorrect water map size / type");
  if (!pTestWM) return run.Fail("AuxWM not initialised");
  group->WM_ClearTests();
  const int hfInDM = pHF->GetWidth() / pDM->GetWidth();
  const double area = 64.0 * hfInDM * hfInDM;
  const float hscale = pHF->GetHorizScale();
  const double depth = hscale * 500.0 / 10.0;
  const int M = hfInDM / kMipStep;
  if (M == 0) return run.Fail("Invalid block size");

  CMapWrap mask;
  if (!InitLakeMask(mask, pHF)) return run.Fail("Cannot initialise lake mask map");
  CVar* mipVar = nullptr;
  if (!(pHF->GetMipMapFlag() && mxMip_GetMipMapVar(pHF, kMipStep, &mipVar, false)) &&
      !MakeMip(run, pHF)) {
    mask.FreeMap(true);
    return run.Fail("Cannot generate HF mipmaps");
  }
  CMapWrap* mip = nullptr;
  if (!mxMip_GetMipMap(pHF, kMipStep, &mip) || !mip) {
    mask.FreeMap(true);
    return run.Fail("Can neither get nor create HF mip map");
  }
  if (!BuildMask(run, mip, mask)) {
    mask.FreeMap(true);
    return run.Fail("error encountered when generating mask");
  }
  mask.SaveMosaic(true);

  if (!run.TakeBusy(pDM, "Design map is busy") || !run.TakeBusy(pWM, "Water map is busy") ||
      !run.TakeBusy(pHF, "Heightfield is busy") || !run.TakeBusy(pTestWM, "AuxWM is busy")) {
    mask.FreeMap(true);
    return false;
  }
  CMapWrap* byteMap = nullptr;
  const int ncx = pDM->GetWidth(), ncy = pDM->GetHeight();
  if (!group->ProgMapInit2(ncx, ncy, MAPTYPE_BYTE, pWM->GetWrapFlag(), &byteMap) || !byteMap) {
    mask.FreeMap(true);
    return run.Fail("Cannot initialise byte map");
  }
  group->StartCalcProgressGrid("Flooding lakes", 3, false, false);
  byteMap->SetHorizScale(float(hfInDM));
  group->AddCalcStage("Flood lakes");
  const int64_t progMax = int64_t(ncx) * ncy;
  int64_t progCount = 0;

  const int T = pWM->GetMosaicFlag() ? pWM->GetMosaicTileSize() : std::max(pWM->GetWidth(), pWM->GetHeight());
  const int tilesX = pWM->GetMosaicFlag() ? pWM->GetMosaicTilesX() : 1;
  const int tilesY = pWM->GetMosaicFlag() ? pWM->GetMosaicTilesY() : 1;
  const int maskW = mask.GetWidth(), maskH = mask.GetHeight();
  const int hfW = pHF->GetWidth(), hfH = pHF->GetHeight();
  bool failed = false;

  CLakeFloods floods;
  const bool inMemory = floods.Build(pHF, pWM, [group] { return group->IsAbortSet(); });
  // The tree's own failures: a window's lakes that could not be written.
  const auto treeAnswer = [&](int64_t r) {
    if (r == kFloodAccess) run.Fail("cannot set water map pixels");
    return r;
  };
  const auto probeFlood = [&](int sx, int sy, float level, int64_t limit) -> int64_t {
    if (inMemory) {
      const int64_t r = floods.Probe(sx, sy, level, limit);
      if (r != CLakeFloods::kAskEngine) return treeAnswer(r);
      // The engine reads the lakes committed so far from the water map.
      if (!floods.Flush(pWM)) return run.Fail("cannot set water map pixels"), kFloodAccess;
    }
    return WM_FloodLake(*group, pHF, pWM, pTestWM, sx, sy, level, 2, limit, WM_TYPE_LAKE, kFloodTestOnly, 0, nullptr);
  };
  const auto trialFlood = [&](int sx, int sy, float level, int64_t limit) -> int64_t {
    if (inMemory) {
      const int64_t r = floods.Trial(pWM, sx, sy, level, limit);
      if (r != CLakeFloods::kEngineTrial) return treeAnswer(r);
      if (!floods.Flush(pWM)) return run.Fail("cannot set water map pixels"), kFloodAccess;
    }
    const int64_t r =
        WM_FloodLake(*group, pHF, pWM, pTestWM, sx, sy, level, 1, limit, WM_TYPE_LAKE, kFloodTestCommit, 0, byteMap);
    byteMap->ClearPixels();
    // The window reads the engine's lake (it may reach beyond the window:
    // later windows read that part). A rejected flood leaves the water map
    // as it was; one that failed may have written part of it.
    if (inMemory && r >= 1 && (limit <= 0 || r <= limit) && !floods.Reload(pWM, sx, sy, r))
      return run.Fail("cannot get water map pixels"), kFloodAccess;
    if (inMemory && r == 0) floods.Touched();
    return r;
  };

  if (inMemory) floods.PlanWindows(PlanPoints(pDM, mask, T, tilesX, tilesY, hfInDM));

  // One pit: up to four seed windows, each a probe and a level search.
  const auto floodPit = [&](int j, int i, uint8_t lakes) {
    const double maxArea = lakes * area / 255.0;
    bool settled = false;
    for (int R = 0; R <= 12 && !settled && !failed; R += 4) {
      if (group->IsAbortSet()) {
        failed = true;
        break;
      }
      int sx = -1, sy = -1;
      float b = 0;
      for (int y = 8 * i + R / 2; y < 8 * i + R / 2 + 4; ++y)
        for (int x = 8 * j; x < 8 * j + 4; ++x) {
          float v = 0;
          if (x >= hfW || y >= hfH || !pHF->GetPixel(x, y, &v)) continue;
          if (sx < 0 || v < b) sx = x, sy = y, b = v;
        }
      if (sx < 0) continue;
      const int64_t probe = probeFlood(sx, sy, b + hscale / 5.0f, int64_t(maxArea));
      if (probe <= 0) {
        if (probe == kFloodAccess || probe == kFloodInit || probe == kFloodAborted) failed = true;
        continue;
      }
      const double H = (lakes * 0.9 / 255.0 + 0.1) * depth;
      double f = 1.0 / 16.0, s = 0.0;
      int failures = 0;
      for (int t = 1; t <= 5 && failures <= 2 && !failed; ++t) {
        const float level = float(b + f * H);
        const int64_t maxA = int64_t(((t * 0.8) / 5.0 + 0.2) * lakes * area / 255.0);
        const int64_t r = trialFlood(sx, sy, level, maxA);
        if (r == kFloodAccess || r == kFloodInit || r == kFloodAborted) {
          failed = true;
          break;
        }
        if (r >= 1 && (maxA <= 0 || r <= maxA)) {
          if (failures == 0) {
            s = f;
            f = 2 * f;
          } else {
            s = s / 2;
            f = f + s;
          }
          if (t >= 4) settled = true;
        } else {
          ++failures;
          s = s == 0 ? f / 2 : s / 2;
          f = f - s;
        }
      }
    }
  };

  ForCellsInWalkOrder(T, tilesX, tilesY, hfInDM, ncx, ncy, [&](int X, int Y) {
    group->SetCalcTitle(StrFormat("Flooding lakes on block %d, %d", X + 1, Y + 1));
    if (!group->SetCalcProgress(progCount, progMax)) {
      failed = true;
      return false;
    }
    ++progCount;
    DMpxl cell{};
    if (!pDM->GetPixel(X, Y, &cell) || cell.Lakes == 0) return true;
    // Rows and columns stop at the mask's own edges, also when it is wider
    // than high.
    for (int i = Y * M; i < Y * M + M && i < maskH && !failed; ++i) {
      for (int j = X * M; j < X * M + M && j < maskW && !failed; ++j) {
        uint8_t m = 0;
        if (!mask.GetPixel(j, i, &m)) {
          run.Fail("Cannot get mask pixel");
          failed = true;
          break;
        }
        if (m == kPit) floodPit(j, i, cell.Lakes);
      }
    }
    return !failed;
  });
  // No window is made ahead once the heightfield is saved.
  floods.EndWindowsAhead();
  if (inMemory && !floods.Flush(pWM) && !failed) {
    run.Fail("cannot set water map pixels");
    failed = true;
  }
  group->AdvanceCalcStage();
  run.ReleaseBusy(pDM);
  run.ReleaseBusy(pHF);
  if (pHF->GetMosaicFlag()) pHF->SaveMosaic(true);
  run.ReleaseBusy(pTestWM);
  if (pTestWM->GetMosaicFlag()) pTestWM->DiscardMosaicTiles();
  pTestWM->FreeMap(true);
  run.ReleaseBusy(pWM);
  mask.DiscardMosaicTiles();
  mask.FreeMap(true);
  if (failed) {
    // A half-done walk is no result: the water step must run again.
    pWM->FreeMap(true);
    return false;
  }
  SetMapFlag("WS", MAPFLAG_IsInvalid, true);
  pWM->SetMapFlag(MAPFLAG_IsReady, true);
  pWM->SetMapFlag(MAPFLAG_IsInvalid, false);
  pWM->SetMapFlag(MAPFLAG_IsModified, true);
  if (pWM->GetMosaicFlag()) {
    pWM->SaveMosaic(true);
    if (group->HasProjectPath()) group->SaveProjectFile();
  }
  run.RecordRunTime("WM.FloodLakes");
  return true;
}

}  // namespace vorn
