// The flooding engine: the block flood, the tile-ordered runner and the
// flood of one water body with its acceptance test and commit pass. Work is
// scheduled by blocks of a byte map (pending blocks only), ordered by the
// tiles of the mosaic maps; within a block repeated raster passes carry the
// front, so no queue of pixels is kept.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "calc/water/WaterCalc.h"
#include "core/Report.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

constexpr int kDefaultBlock = 64;
constexpr int kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

int CeilDiv(int64_t a, int64_t b) { return int((a + b - 1) / b); }

uint8_t GetByte(CMapWrap* map, int x, int y, bool* ok = nullptr) {
  uint8_t v = 0;
  const bool got = map->GetPixel(x, y, &v);
  if (ok) *ok = got;
  return got ? v : 0;
}

void SetByte(CMapWrap* map, int x, int y, uint8_t v) { map->SetPixel(x, y, &v); }

// Marks a block pending; outside the byte map only when it wraps (SetPixel
// wraps then, and refuses otherwise).
void MarkPending(CMapWrap* byteMap, int bx, int by) { SetByte(byteMap, bx, by, kBlockPending); }

// Widens one axis of the rectangle around p (n: the map's size on it).
void WidenAxis(int p, int n, bool wrap, int32_t& lo, int32_t& hi) {
  if (p <= lo) {
    lo = p - 1;
    if (lo <= 0) {
      lo = 0;
      if (wrap) hi = n - 1;
    }
  }
  if (p >= hi) {
    hi = p + 1;
    if (hi >= n - 1) {
      hi = n - 1;
      if (wrap) lo = 0;
    }
  }
}

// The tiling that orders the runner's work.
struct SFloodTiles {
  int side, tilesX, tilesY;
};
SFloodTiles FloodTilesOf(CMapWrap* wm, CMapWrap* test) {
  CMapWrap* m = wm->GetMosaicFlag() ? wm : (test->GetMosaicFlag() ? test : nullptr);
  if (m) return {m->GetMosaicTileSize(), m->GetMosaicTilesX(), m->GetMosaicTilesY()};
  return {std::max(wm->GetWidth(), wm->GetHeight()), 1, 1};
}

bool AllInit(CMapWrap* a, CMapWrap* b, CMapWrap* c) { return a && b && c && a->IsInit() && b->IsInit() && c->IsInit(); }

}  // namespace

bool WM_CommitFlood(CMapWrap* pWM, CMapWrap* pTestWM, CMapWrap* pByteMap, const int32_t rect[4], const SFloodCommit& c,
                    const char* readFailure) {
  const bool test = c.mode != CMapGroup::kFloodDirect;
  const uint8_t shoreType = WaterShoreType(c.waterType);
  const int s = std::max(1, int(pByteMap->GetHorizScale()));
  const int width = pWM->GetWidth(), height = pWM->GetHeight();
  const int nbx = pByteMap->GetWidth(), nby = pByteMap->GetHeight();
  // Each pixel is handled on its own, so the order of the blocks does not
  // matter; only blocks inside the rectangle can hold the flood.
  for (int by = rect[2] / s; by <= rect[3] / s && by < nby; ++by) {
    for (int bx = rect[0] / s; bx <= rect[1] / s && bx < nbx; ++bx) {
      uint8_t state = 0;
      if (!pByteMap->GetPixel(bx, by, &state)) {
        ReportErrorF("WM_FloodLake error:\r\n - pByteMap->GetPixel returned false for pixel %d, %d", bx, by);
        return false;
      }
      if (state == kBlockUntouched) continue;
      const int px1 = std::max(bx * s, rect[0]), px2 = std::min({bx * s + s - 1, rect[1], width - 1});
      const int py1 = std::max(by * s, rect[2]), py2 = std::min({by * s + s - 1, rect[3], height - 1});
      for (int y = py1; y <= py2; ++y) {
        for (int x = px1; x <= px2; ++x) {
          WMpxl wm{};
          AuxWMpxl aux{};
          const bool gotWM = pWM->GetPixel(x, y, &wm);
          const bool gotAux = gotWM && pTestWM->GetPixel(x, y, &aux);
          if (!gotAux) {
            if (readFailure) {
              ReportError(readFailure);
              continue;
            }
            ReportError(gotWM ? "WM_FloodLake error:\r\n - pAuxWM->GetPixel returned false"
                              : "WM_FloodLake error:\r\n - pWM->GetPixel returned false");
            return false;
          }
          if (aux.FloodState != kFloodStateFront && aux.FloodState != kFloodStateSettled) continue;
          const bool mine =
              test ? (aux.TestType == c.waterType || aux.TestType == shoreType)
                   : ((wm.Type == c.waterType || wm.Type == shoreType) && wm.WaterID == uint16_t(c.waterId));
          if (!mine) continue;
          if (c.rejected) {
            aux.TestType = test ? c.failType : 0;
          } else {
            if (c.mode == CMapGroup::kFloodTestCommit) {
              wm.WaterID = uint16_t(c.waterId);
              wm.Type = aux.TestType;
              wm.Level = c.level;
              pWM->SetPixel(x, y, &wm);
            }
            aux.TestType = 0;
          }
          aux.Level = 0.0f;
          aux.FloodState = kFloodStateNone;
          pTestWM->SetPixel(x, y, &aux);
        }
      }
    }
  }
  return true;
}

int32_t CMapGroup::WM_FloodTile(CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int bx, int by, int32_t rect[4],
                                CMapWrap* pByteMap) {
  if (!AllInit(pHF, pWM, pTestWM) || !pByteMap || !pByteMap->IsInit() || !rect) return kFloodInit;
  if (!pByteMap->CheckCoords(bx, by)) return kFloodInit;
  const int s = int(pByteMap->GetHorizScale());
  if (s <= 0) return kFloodInit;
  const bool wrap = pWM->GetWrapFlag();
  const int width = pWM->GetWidth(), height = pWM->GetHeight();
  const int x0 = bx * s, y0 = by * s;
  if (x0 >= width || y0 >= height) return kFloodInit;
  SetByte(pByteMap, bx, by, kBlockInWork);
  // The block's cut size: a neighbour past it lies in the next block, also
  // across the seam of a wrapping map whose size is no multiple of s.
  const int w = std::min(s, width - x0), h = std::min(s, height - y0);

  int32_t count = 0, lastCount = 0;
  for (int pass = 0;; pass = (pass + 1) % 100) {
    const bool backward = pass == 1;
    for (int j = 0; j < h; ++j) {
      const int ly = backward ? h - 1 - j : j;
      for (int i = 0; i < w; ++i) {
        const int lx = backward ? w - 1 - i : i;
        if (IsAbortSet()) {
          ReportError("CMapGroup::WM_FloodTile error:\r\n - calculation aborted by user");
          return kFloodAborted;
        }
        int px = x0 + lx, py = y0 + ly;
        if (!pWM->CheckCoords(px, py)) {
          ReportError("CMapGroup::WM_FloodTile error:\r\n - dodgy coordinates encountered during raste");
          return kFloodAccess;
        }
        WMpxl wm{};
        AuxWMpxl aux{};
        if (!pWM->GetPixel(px, py, &wm) || !pTestWM->GetPixel(px, py, &aux)) {
          ReportError("CMapGroup::WM_FloodTile error:\r\n - cannot get WM and/or AuxWM pixel");
          return kFloodAccess;
        }
        if (aux.FloodState != kFloodStateFront || (wm.Type == 0 && aux.TestType == 0)) continue;
        int flooded = 0;
        for (const auto& d : kNeighbours) {
          const int nx = px + d[0], ny = py + d[1];
          int r1 = 0, r2 = 0;
          if (wm.Type != 0)
            r1 = calc_WM_TestPixelFlood(pHF, pWM, pTestWM, nx, ny, wm.Type, wm.Level, false, wm.WaterID, false);
          if (aux.TestType != 0)
            r2 = calc_WM_TestPixelFlood(pHF, pWM, pTestWM, nx, ny, aux.TestType, aux.Level, true, 0, false);
          if (r1 < 0 || r2 < 0) {
            // The rectangle still encloses what this pixel flooded, so the
            // commit pass clears those marks too.
            if (flooded > 0) {
              WidenAxis(px, width, wrap, rect[0], rect[1]);
              WidenAxis(py, height, wrap, rect[2], rect[3]);
            }
            return r1 < 0 ? r1 : r2;
          }
          if (r1 <= 0 && r2 <= 0) continue;
          ++flooded;
          const int ox = lx + d[0] < 0 ? -1 : (lx + d[0] >= w ? 1 : 0);
          const int oy = ly + d[1] < 0 ? -1 : (ly + d[1] >= h ? 1 : 0);
          if (ox != 0 || oy != 0) MarkPending(pByteMap, bx + ox, by + oy);
        }
        if (flooded > 0) {
          count += flooded;
          WidenAxis(px, width, wrap, rect[0], rect[1]);
          WidenAxis(py, height, wrap, rect[2], rect[3]);
        }
        AuxWMpxl again{};
        if (!pTestWM->GetPixel(px, py, &again)) {
          ReportError("CMapGroup::WM_FloodTile error:\r\n - cannot get AuxWM pixel");
          return kFloodAccess;
        }
        again.FloodState = kFloodStateSettled;
        if (!pTestWM->SetPixel(px, py, &again)) {
          ReportError("CMapGroup::WM_FloodTile error:\r\n - cannot set AuxWM pixel");
          return kFloodAccess;
        }
      }
    }
    if (count == lastCount) break;
    lastCount = count;
  }
  SetByte(pByteMap, bx, by, kBlockDone);
  return count;
}

int64_t CMapGroup::WM_RunFlood_Tiled(CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int32_t rect[4],
                                     CMapWrap* pByteMap, int64_t limit) {
  if (!AllInit(pHF, pWM, pTestWM) || !pByteMap || !rect) return kFloodInit;
  const int width = pWM->GetWidth(), height = pWM->GetHeight();
  if (!pByteMap->IsInitAs(MAPTYPE_BYTE)) {
    if (pByteMap->IsInit()) {
      ReportError("CMapGroup::WM_RunFlood_Tiled warning\r\n - byte map initialised as wrong type");
      pByteMap->FreeMap(true);
    }
    if (!pByteMap->InitMap(CeilDiv(width, kDefaultBlock), CeilDiv(height, kDefaultBlock), MAPTYPE_BYTE,
                           float(kDefaultBlock), pWM->GetWrapFlag())) {
      ReportError("CMapGroup::WM_RunFlood_Tiled error\r\n - cannot initialise byte map");
      return kFloodInit;
    }
  }
  const int s = int(pByteMap->GetHorizScale());
  if (s <= 0) return kFloodInit;
  if (rect[0] > rect[1]) std::swap(rect[0], rect[1]);
  if (rect[2] > rect[3]) std::swap(rect[2], rect[3]);
  rect[0] = std::clamp(rect[0], 0, width - 1);
  rect[1] = std::clamp(rect[1], 0, width - 1);
  rect[2] = std::clamp(rect[2], 0, height - 1);
  rect[3] = std::clamp(rect[3], 0, height - 1);
  const int nbx = pByteMap->GetWidth(), nby = pByteMap->GetHeight();
  for (int by = rect[2] / s; by <= rect[3] / s && by < nby; ++by)
    for (int bx = rect[0] / s; bx <= rect[1] / s && bx < nbx; ++bx) MarkPending(pByteMap, bx, by);

  const SFloodTiles tiles = FloodTilesOf(pWM, pTestWM);
  const int T = tiles.side;
  int64_t total = 0;
  int32_t throttleCount = 0;
  bool leftToRight = true;
  for (int sweep = 0;; ++sweep) {
    int64_t sweepTotal = 0;
    for (int r = 0; r < tiles.tilesY; ++r) {
      const int ty = sweep % 2 == 0 ? r : tiles.tilesY - 1 - r;
      for (int c = 0; c < tiles.tilesX; ++c) {
        const int tx = leftToRight ? c : tiles.tilesX - 1 - c;
        const int bx1 = int(int64_t(tx) * T / s), bx2 = std::min(CeilDiv(int64_t(tx + 1) * T, s), nbx) - 1;
        const int by1 = int(int64_t(ty) * T / s), by2 = std::min(CeilDiv(int64_t(ty + 1) * T, s), nby) - 1;
        for (int pass = 0;; ++pass) {
          const bool fwd = pass % 2 == 0;
          int64_t passTotal = 0;
          for (int j = 0; j <= by2 - by1; ++j) {
            const int by = fwd ? by1 + j : by2 - j;
            for (int i = 0; i <= bx2 - bx1; ++i) {
              const int bx = fwd ? bx1 + i : bx2 - i;
              bool ok = false;
              const uint8_t state = GetByte(pByteMap, bx, by, &ok);
              if (!ok) {
                ReportErrorF(
                    "CMapGroup::WM_RunFlood_Tiled error\r\n - ByteMap.GetPixel returned false for pixel %d, %d "
                    "(size = %d x %d)",
                    bx, by, nbx, nby);
                ReportErrorF(">> Debug info: dmx1 = %d, dmx2 = %d, dmy1 = %d, dmy2 = %d", fwd ? bx1 : bx2,
                             fwd ? bx2 : bx1, fwd ? by1 : by2, fwd ? by2 : by1);
                return kFloodAccess;
              }
              if (state != kBlockPending) continue;
              const int32_t delay = GetThrottleDelay();
              if (delay != 0) {
                if (throttleCount >= 2 * GetThrottlePeriod()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                  throttleCount = 0;
                }
                ++throttleCount;
              }
              if (IsAbortSet()) return kFloodAborted;
              const int32_t n = WM_FloodTile(pHF, pWM, pTestWM, bx, by, rect, pByteMap);
              if (n < 0) return n;
              passTotal += n;
              if (limit > 0 && total + sweepTotal + passTotal > limit) return total + sweepTotal + passTotal;
            }
          }
          sweepTotal += passTotal;
          if (passTotal == 0) break;
        }
      }
      leftToRight = !leftToRight;
    }
    if (sweepTotal == 0) break;
    total += sweepTotal;
  }
  return total;
}

int64_t CMapGroup::WM_FloodLake(CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int seedX, int seedY, float level,
                                int64_t minPixels, int64_t maxPixels, uint8_t waterType, uint8_t mode, uint8_t failType,
                                CMapWrap* pByteMap) {
  if (!pHF || !pHF->IsInit()) {
    ReportError("CMapGroup::WM_FloodLake error\r\n - Heightfield not initialised");
    return kFloodInit;
  }
  if (!pWM || !pWM->IsInit()) {
    ReportError("CMapGroup::WM_FloodLake error\r\n - Water map not initialised");
    return kFloodInit;
  }
  if (!pTestWM || !pTestWM->IsInit()) {
    ReportError("CMapGroup::WM_FloodLake error\r\n - AuxWM not initialised");
    return kFloodInit;
  }
  const uint8_t shoreType = WaterShoreType(waterType);
  if (shoreType == 0) return 0;

  int s = kDefaultBlock;
  if (pByteMap && pByteMap->IsInit()) s = std::max(1, int(pByteMap->GetHorizScale()));
  const int needX = CeilDiv(pHF->GetWidth(), s), needY = CeilDiv(pHF->GetHeight(), s);
  CMapWrap ownByteMap;
  if (!pByteMap) {
    pByteMap = &ownByteMap;
  } else if (pByteMap->IsInit() && (pByteMap->GetWidth() != needX || pByteMap->GetHeight() != needY)) {
    ReportError("CMapGroup::WM_FloodLake warning\r\n - byte map was incorrect size");
    pByteMap->FreeMap(true);
  }
  if (!pByteMap->IsInit() && !pByteMap->InitMap(needX, needY, MAPTYPE_BYTE, float(s), pHF->GetWrapFlag())) {
    ReportError("CMapGroup::WM_FloodLake error\r\n - cannot initialise byte map");
    return kFloodInit;
  }

  const auto makeRecord = [&](CWaterBody** ppWB) {
    if (!mxWBL_AddWB(pWM, ppWB) || !*ppWB) return false;
    (*ppWB)->xCoord = seedX;
    (*ppWB)->yCoord = seedY;
    (*ppWB)->Type = waterType;
    (*ppWB)->WaterLevel = level;
    return true;
  };
  CWaterBody* body = nullptr;
  int32_t waterId = 0;
  if (mode == kFloodDirect) {
    if (!makeRecord(&body)) {
      ReportError("CMapGroup::WM_FloodLake error\r\n - couldn't create new water body");
      return kFloodAccess;
    }
    waterId = body->WaterID;
  }
  // A direct flood that floods nothing leaves no record behind.
  const auto dropEmptyRecord = [&] {
    if (mode == kFloodDirect) mxWM_DelWB_by_ID(pWM, waterId);
  };
  const bool test = mode != kFloodDirect;
  const int seed =
      calc_WM_TestPixelFlood(pHF, pWM, pTestWM, seedX, seedY, waterType, level, test, uint16_t(waterId), true);
  if (seed <= 0) {
    dropEmptyRecord();
    return 0;
  }
  int32_t rect[4] = {seedX, seedX, seedY, seedY};
  pHF->CheckCoords(rect[0], rect[2]);
  rect[1] = rect[0];
  rect[3] = rect[2];
  // Counts stay 64-bit: a flood of more than 2^31 pixels is a count, not a
  // negative code.
  const int64_t count = WM_RunFlood_Tiled(pHF, pWM, pTestWM, rect, pByteMap, maxPixels);
  if (count == 0) {
    dropEmptyRecord();
    if (test) {
      // The seed's own test mark goes with the empty flood.
      AuxWMpxl aux{};
      if (pTestWM->GetPixel(rect[0], rect[2], &aux)) {
        aux.TestType = 0;
        aux.FloodState = 0;
        aux.Level = 0;
        pTestWM->SetPixel(rect[0], rect[2], &aux);
      }
    }
    return 0;
  }
  const bool rejected = count < 0 || (minPixels > 0 && count < minPixels) || (maxPixels > 0 && count > maxPixels);
  if (mode == kFloodDirect && !rejected) {
    body->nPixels = count;
    return count;
  }
  if (mode == kFloodTestCommit && !rejected) {
    if (!makeRecord(&body)) {
      ReportError("CMapGroup::WM_FloodLake error\r\n - couldn't create water body");
      return 0;
    }
    body->nPixels = count;
    waterId = body->WaterID;
  }

  SFloodCommit commit{waterType, mode, failType, rejected, waterId, level};
  return WM_CommitFlood(pWM, pTestWM, pByteMap, rect, commit, nullptr) ? count : 0;
}

}  // namespace vorn
