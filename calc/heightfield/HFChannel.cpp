/*
 * Carves channels into a heightfield: random drops walk from pixel to lowest neighbour, digging
 * where they leave and dropping half of that where they arrive. The changes of one level gather in
 * a delta map while the heights stay as they were; then the delta is smoothed, added to the
 * heights and cleared for the next level. A byte mask of coarse cells sets how many levels each
 * part of the map takes part in, and it is counted down and written back along the way. The
 * callers differ mainly in how they make that mask: one value everywhere, a design map's erosion
 * values, or a circle on a half-resolution copy.
 */
#include "calc/heightfield/HFChannel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "calc/CalcFrame.h"
#include "calc/CalcWalk.h"
#include "calc/heightfield/HFDesignPass.h"
#include "calc/heightfield/HFFilters.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/session/Session.h"
#include "maps/FileConfig.h"
#include "maps/MapCopy.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

// Also names the run that each cell of calc_HF_ErodeChannelEx opens for its drops, so both ways
// into RunDrops report under the same function.
constexpr const char* kOverlay = "calc_HF_CalcChannelOverlay";

// The walk settings of a drop: it takes up to maxLength steps, and those before step minLength
// move it without changing the delta. deltaHF is the share of the height difference that a step
// digs.
struct SDrops {
  int minLength = 0, maxLength = 0;
  float deltaHF = 0.0f;
  bool blurDir = false;
};

// Steps 4 to 6 of the drops of one area (already ordered and clamped),
// over the maps in memory: hf read, delta added to, result marked, mask
// the level mask, l the cell size.
int RunDrops(CCalcRun& run, CFloatPoints& hf, CFloatPoints& delta, CByteGrid& result, const CByteGrid& mask, int l,
             int x1, int x2, int y1, int y2, const SDrops& p) {
  // One drop for every four pixels of a cell: a side of 32 gives 256. A side of 1 gives 1 / 4 = 0,
  // hence the minimum of one.
  const int drops = std::max(1, l * l / 4);
  const int cx1 = std::min(x1 / l, mask.Width() - 1), cx2 = std::min(x2 / l, mask.Width() - 1);
  const int cy1 = std::min(y1 / l, mask.Height() - 1), cy2 = std::min(y2 / l, mask.Height() - 1);
  for (int cy = cy1; cy <= cy2; ++cy)
    for (int cx = cx1; cx <= cx2; ++cx) {
      if (run.AbortFlag()) return -1;
      for (int drop = 0; drop < drops; ++drop) {
        int x = cx * l, y = cy * l;
        // A cell of side 1 has a single pixel to start from, so no random numbers are drawn for
        // it.
        if (l >= 2) {
          x = cx * l + int(RandUnit() * float(l));
          y = cy * l + int(RandUnit() * float(l));
        }
        // The interpolated level only decides whether the drop runs; it does not scale what the
        // drop digs. A start beyond a mask that does not wrap keeps weight 0 and is skipped.
        float weight = 0.0f;
        if (mask.Wraps() || (x / l < mask.Width() && y / l < mask.Height())) {
          if (!mask.LinInterp(double(x) / l, double(y) / l, &weight)) {
            run.FailF("call to mxByte_LinInterp_AsFloat failed on pixel %f,%f", double(x) / l, double(y) / l);
            return -1;
          }
        }
        // The loops go over whole cells, so when the area cuts through a cell, starts outside the
        // area are dropped here. Only the start is tested: the walk itself may leave the area.
        if (weight <= 0.0f || x < x1 || x > x2 || y < y1 || y > y2) continue;
        // The walk; coordinates are kept inside a wrapping map.
        int px = x, py = y, ldx = 2, ldy = 2;
        for (int k = 0; k < p.maxLength; ++k) {
          float h = 0.0f;
          hf.Get(x, y, h);
          bool found = false;
          float best = 0.0f;
          int bx = 0, by = 0, bdx = 0, bdy = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              // With blurDir a drop may not take the same direction twice running. The initial 2,
              // 2 matches no direction, which leaves the first step free.
              if ((dx == 0 && dy == 0) || (p.blurDir && dx == ldx && dy == ldy)) continue;
              int nx = x + dx, ny = y + dy;
              // A drop never steps straight back to the pixel it came from, otherwise it could
              // swing between two low pixels for the rest of its walk.
              if (!hf.Check(nx, ny) || (nx == px && ny == py)) continue;
              float v = 0.0f;
              if (!hf.Get(nx, ny, v)) continue;
              // The lowest neighbour wins even if it lies higher than the drop, so a walk can
              // climb out of a hollow. Equal heights go to the first one met, upper row first,
              // then left to right.
              if (!found || v < best) {
                found = true;
                best = v;
                bx = nx, by = ny, bdx = dx, bdy = dy;
              }
            }
          if (found) {
            float d = h - best;
            // A climb digs too, at half the difference. From 10 down to 6 with deltaHF 0.5, d is 4
            // and amount 2; from 10 up to 14, d goes from -4 to 2 and amount is 1.
            if (d < 0.0f) d = -d / 2.0f;
            const float amount = d * p.deltaHF;
            px = x, py = y;
            x = bx, y = by;
            ldx = bdx, ldy = bdy;
            if (k >= p.minLength) {
              // Half of what is dug settles on the pixel entered, so each such step removes amount
              // / 2 overall. The heights in hf are not touched, so later drops walk on the same
              // surface.
              delta.Add(px, py, -amount);
              delta.Add(x, y, amount / 2.0f);
            }
          }
          int rx = x / l, ry = y / l;
          if (!result.Check(rx, ry)) {
            ReportError("calc_HF_CalcChannelOverlay WARNING:\r\n - SetPixel returned false for pResultMaskMap");
            continue;
          }
          // 2 is the mark calc_HF_ErodeChannelEx looks for when it applies a level. It is set on
          // every step, also on those before minLength.
          result.At(rx, ry) = 2;
        }
      }
    }
  return 0;
}

// Orders an area and clamps it to a map that does not wrap; false when
// nothing is left.
bool OrderArea(int w, int h, bool wrap, int& x1, int& x2, int& y1, int& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A wrapping map keeps coordinates beyond its edges. Otherwise an area wholly off the map
  // collapses onto its edge: with w 50, columns 100..120 become 49..49.
  if (!wrap) {
    x1 = std::clamp(x1, 0, w - 1), x2 = std::clamp(x2, 0, w - 1);
    y1 = std::clamp(y1, 0, h - 1), y2 = std::clamp(y2, 0, h - 1);
  }
  return x1 <= x2 && y1 <= y2;
}

bool SameSize(CMapWrap& a, CMapWrap& b) { return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight(); }

}  // namespace

// Runs the drops of one area and returns 0, or -1 on failure or abort. The heights are only read:
// the caller gets the changes in delta and the cells passed in result, and has to apply them
// itself. Note the order x1, x2, y1, y2.
int calc_HF_CalcChannelOverlay(CMapWrap* hf, CMapWrap* delta, CMapWrap* result, CMapWrap* mask, int x1, int x2, int y1,
                               int y2, int minLength, int maxLength, float deltaHF, float memDecay, bool blurDir) {
  CCalcRun run(kOverlay, CCalcRun::kSepOld);
  if (!run.FetchGroup("cannot get group handle")) return -1;
  if (!hf) return run.Fail("NULL pointer to heightfield"), -1;
  if (!delta) return run.Fail("NULL pointer to delta map"), -1;
  if (!result) return run.Fail("NULL pointer to result map"), -1;
  if (!mask) return run.Fail("NULL pointer to mask map"), -1;
  // Altitudes are read as floats: only a heightfield will do.
  if (!hf->IsInitAs(MAPTYPE_HF)) return run.Fail("heightfield argument isn't initialised"), -1;
  if (!result->IsInitAs(MAPTYPE_BYTE)) return run.Fail("result map isn't initialised"), -1;
  if (!mask->IsInitAs(MAPTYPE_BYTE)) return run.Fail("mask map has incorrect pixel size"), -1;
  // The result map carries the cell side in its horizontal scale, and its size must be the
  // heightfield's divided by that side, rounded up: 100 pixels at a side of 32 need 4 cells.
  const int l = int(result->GetHorizScale());
  if (l <= 0) return run.Fail("invalid block size in pResultMaskMap"), -1;
  const int w = hf->GetWidth(), h = hf->GetHeight();
  if (result->GetWidth() != CeilDiv(w, l) || result->GetHeight() != CeilDiv(h, l)) {
    run.FailF("result map is incorrect size\r\n>> %d x %d instead of %d x %d", result->GetWidth(), result->GetHeight(),
              CeilDiv(w, l), CeilDiv(h, l));
    return -1;
  }
  if (!OrderArea(w, h, hf->GetWrapFlag(), x1, x2, y1, y2)) {
    run.FailF("invalid coordinates (%d...%d, %d...%d", x1, x2, y1, y2);
    return -1;
  }
  // A delta map of the right type and size keeps its content and the drops add to it. Any other is
  // replaced by a new one, and what it held is lost.
  if (!delta->IsInitAs(MAPTYPE_HF) || !SameSize(*delta, *hf)) {
    if (delta->IsInit()) delta->FreeMap(false);
    ReportError("calc_HF_CalcChannelOverlay warning\r\n - delta map should be initialsied as mosaic");
    if (!delta->InitMap(w, h, MAPTYPE_HF, hf->GetHorizScale(), hf->GetWrapFlag()))
      return run.Fail("delta map cannot be initialised"), -1;
  }
  // The result map is loaded rather than started empty, so marks from earlier calls survive the
  // store below.
  CByteGrid resultGrid, maskGrid;
  if (!resultGrid.Load(*result) || !maskGrid.Load(*mask)) return -1;
  CFloatPoints hfPts(*hf, nullptr, false), deltaPts(*delta, nullptr, true);
  const int done = RunDrops(run, hfPts, deltaPts, resultGrid, maskGrid, l, x1, x2, y1, y2,
                            SDrops{minLength, maxLength, deltaHF, blurDir});
  // Stored after a failure or abort as well, since the drops already run have left their changes
  // in the delta.
  resultGrid.Store(*result);
  return done;
}

// Runs the erosion level by level, as many levels as the highest mask value. A cell of value 3
// counts as non-zero in the first three. The mask is used up on the way, so a caller who still
// needs it must pass a copy.
bool calc_HF_ErodeChannelEx(CMapWrap* hf, CMapWrap* mask, int minLength, int maxLength, float deltaHF, float memDecay,
                            bool blurDir, bool showProgress) {
  CCalcRun run("calc_HF_ErodeChannelEx", CCalcRun::kSepOld);
  if (!run.FetchGroup("cannot get group handle")) return false;
  if (!hf) return run.Fail("heightfield handle is NULL");
  if (!hf->IsInitAs(MAPTYPE_HF)) return run.Fail("heightfield not initialised");
  if (!mask) return run.Fail("mask map handle is NULL");
  if (!mask->IsInit()) return run.Fail("mask map not initialised");
  if (mask->GetPixelSize() != 1) return run.Fail("mask map has incorrect pixel size");
  const int b = int(mask->GetHorizScale());
  if (b < 1) return run.Fail("mask map's horizontal scale is below 1 pixel");
  const int w = hf->GetWidth(), h = hf->GetHeight(), mw = mask->GetWidth(), mh = mask->GetHeight();
  const bool wrap = hf->GetWrapFlag();
  const float scale = hf->GetHorizScale();

  // The delta map: flat, or a mosaic of the heightfield's tiles in the run's
  // temporary folder, discarded unsaved at the end.
  CMapWrap deltaMap, resultMap;
  if (hf->GetMosaicFlag()) {
    CSession* session = GetSession();
    const std::string master = (session ? session->GetTempDir(true) : std::string()) + "/HF/EC_Delta/EC_Delta";
    if (!deltaMap.InitMosaic(w, h, hf->GetMosaicTileSize(), MAPTYPE_HF, "", master.c_str(),
                             GetDefaultFormat("HF", MAPTYPE_HF), scale, wrap, false))
      return run.Fail("delta map cannot be initialised as mosaic");
  } else if (!deltaMap.InitMap(w, h, MAPTYPE_HF, scale, wrap)) {
    return run.Fail("delta map cannot be initialised");
  }
  // Cleans up on every return from here on. It is declared after deltaMap and so destroyed before
  // it, and it discards the mosaic tiles first so that freeing the map finds nothing to save.
  struct SDeltaEnd {
    CMapWrap& map;
    ~SDeltaEnd() {
      if (map.GetMosaicFlag()) map.DiscardMosaicTiles();
      map.FreeMap(true);
    }
  } deltaEnd{deltaMap};

  // Halves the progress grid until it has at most 16384 cells: a 512 x 512 mask ends at f = 4 with
  // a 128 x 128 grid.
  int f = 1;
  while (int64_t(mw) * mh / (int64_t(f) * f) > 16384) f *= 2;
  CMapWrap* grid = nullptr;
  if (showProgress && !(grid = run.ProgressGrid(std::max(1, mw / f), std::max(1, mh / f), MAPTYPE_BYTE, wrap)))
    return run.Fail("cannot create progress map");
  if (!resultMap.InitMap(mw, mh, MAPTYPE_BYTE, float(b), wrap)) return run.Fail("cannot initialise result map");
  if (!run.TakeBusy(hf, "Heightfield is busy") || !run.TakeBusy(mask, "Mask map busy")) return false;

  CByteGrid levels, marks;
  if (!levels.Load(*mask)) return run.Fail("GetPixel returned false for pMaskMap (4)");
  marks.Init(mw, mh, wrap);
  // With a mask of zeros top is 0: the level loop does not run and the call succeeds with the
  // heights unchanged.
  const int top = levels.Max();
  if (showProgress) run.OpenProgressGrid("Channelling erosion", 1, true, false);
  run.BeginUnits(int64_t(mw) * mh * top, showProgress ? ECalcPoll::Report : ECalcPoll::Abort);
  // Throttle steps per cell, fewer for larger cells: 4 at a side of 32, 1 at 64 and 0 above that.
  const int k = 4096 / (b * b);
  // The drops' size check of the result map, made at the first cell that
  // sends drops.
  const bool sizeOk = mw == CeilDiv(w, b) && mh == CeilDiv(h, b);
  const STileGrid tiles = TileGridOf(*hf);
  const SDrops drops{minLength, maxLength, deltaHF, blurDir};
  bool stopped = false;

  // Paints only mask cells that fall on a multiple of f and reports success for the others. False
  // means a failed write, with stopped already set, so callers can simply leave their walk.
  auto show = [&](int cx, int cy, int value, const char* variant) {
    if (!grid || cx % f || cy % f) return true;
    const uint8_t v = uint8_t(value);
    if (cx / f >= grid->GetWidth() || cy / f >= grid->GetHeight() || grid->SetPixel(cx / f, cy / f, &v)) return true;
    run.Fail(std::string("SetPixel returned false for pProgMap") + variant);
    return !(stopped = true);
  };
  // Scales a level to 0..10: level 3 of 5 gives 6. The max keeps the division valid when top is 0.
  auto levelShade = [&](int cx, int cy) { return levels.At(cx, cy) * 10 / std::max(1, top); };

  for (int level = 1; level <= top && !stopped; ++level) {
    if (showProgress) {
      run.SetTitle(StrFormat("Channelling erosion (level %d of %d)", level, top));
      for (int gy = 0; gy < grid->GetHeight(); ++gy)
        for (int gx = 0; gx < grid->GetWidth(); ++gx)
          if (gx * f < mw && gy * f < mh) show(gx * f, gy * f, levelShade(gx * f, gy * f), "");
    }
    int64_t counted = 0;
    {
      // The enclosing block ends the delta's busy flag and point access before the filter and the
      // apply step work on the same map.
      CMapBusyFlag deltaBusy(&deltaMap);
      CFloatPoints hfPts(*hf, run.BusyOf(hf), false), deltaPts(deltaMap, &deltaBusy, true);
      ForEachCellInTiles(tiles, b, mw, mh, run.TakeTileOrder(), [&](int cx, int cy) {
        const bool go = run.Unit();  // an abort: the cell is still handled, its drops then fail
        int sum = 0;
        // The level is interpolated between cells, so a zero cell still sends drops when its
        // right, lower or lower right neighbour is above zero. Only when all four are zero is it
        // passed over.
        for (int i = 0; i < 4; ++i) {
          uint8_t v = 0;
          if (levels.Get(cx + (i & 1), cy + (i >> 1), v)) sum += v;
        }
        if (sum == 0) {
          show(cx, cy, 0, "(2)");
        } else if (show(cx, cy, 70, "(3)")) {
          run.Throttle(k);
          ++counted;
          const int x1 = cx * b, y1 = cy * b;
          // Stays -1 when the sizes do not match or the run was aborted, so both end in the
          // failure branch below.
          int failed = -1;
          if (!sizeOk) {
            ReportErrorF(
                "calc_HF_CalcChannelOverlay error\r\n - result map is incorrect size\r\n>> %d x %d instead of "
                "%d x %d",
                mw, mh, CeilDiv(w, b), CeilDiv(h, b));
          } else if (go) {
            CCalcRun overlay(kOverlay, CCalcRun::kSepOld);
            overlay.FetchGroup(nullptr);
            // The last cell of a row or column is cut at the map's edge: with w 100 and b 32, cell
            // 3 covers pixels 96..99.
            failed = RunDrops(overlay, hfPts, deltaPts, marks, levels, b, x1, std::min(x1 + b - 1, w - 1), y1,
                              std::min(y1 + b - 1, h - 1), drops);
          }
          if (failed < 0) {
            run.Fail("calc_HF_CalcChannelOverlay failed");
            stopped = true;
          } else {
            const int shade = levelShade(cx, cy);
            show(cx, cy, shade ? 70 + shade : 0, "(4)");
          }
        }
        return !stopped && go;
      });
      if (run.Aborted()) stopped = true;
    }
    // Counts every level down once per pass, stopping at zero. The caller's mask gets the new
    // values even when the run is about to stop.
    for (uint8_t& v : levels.Pixels())
      if (v) --v;
    levels.Store(*mask);
    // No cell sent drops, so there is no delta to apply, and later passes would only see the same
    // or lower levels.
    if (counted == 0) break;
    // Leaving before the apply step drops this level's delta, so the heightfield stays as the last
    // finished level left it.
    if (stopped) break;
    // Apply the level: smooth the delta over the cells the drops passed,
    // then add it to the heightfield.
    if (showProgress) run.SetTitle("Filtering erosion overlay");
    if (!marks.Store(resultMap) ||
        !calc_HF_CurvFilter(&deltaMap, 1, 2, 0.0f, showProgress ? 2 : 0, &resultMap, grid, nullptr)) {
      run.Fail("HF_CurvFilter returned false");
      stopped = true;
      break;
    }
    if (showProgress) run.SetTitle("Applying erosion overlay");
    ForEachCellInTiles(tiles, b, mw, mh, run.TakeTileOrder(), [&](int cx, int cy) {
      if (!show(cx, cy, 10, "(5)")) return false;
      // Only marked cells are applied. Delta and marks are shared by all levels, so both are
      // cleared cell by cell here; a leftover would be added again by the next level.
      if (marks.At(cx, cy) == 2) {
        if (run.AbortFlag()) return !(stopped = true);
        run.Throttle(8 * k);
        // Origin and size, cut at the far edges: with w 100 and b 32 the cell at column 96 is 4
        // pixels wide.
        const SPixelRect cell{cx * b, cy * b, std::min(b, w - cx * b), std::min(b, h - cy * b)};
        if (!hf->ForEachSpanFrom<float, float>(deltaMap, cell, cell.x, cell.y,
                                               [](int, int, const float* d, float* p, int n) {
                                                 for (int i = 0; i < n; ++i) p[i] += d[i];
                                               })) {
          run.Fail("mxHF_Overlay returned false");
          return !(stopped = true);
        }
        if (!deltaMap.ForEachSpan<float>(cell,
                                         [](int, int, float* d, int n) { std::memset(d, 0, sizeof(float) * n); })) {
          run.Fail("mxHF_SetAlt returned false");
          return !(stopped = true);
        }
        if (!show(cx, cy, 130, "(6)")) return false;
      } else if (!show(cx, cy, 0, "(7)")) {
        return false;
      }
      marks.At(cx, cy) = 0;
      return true;
    });
  }
  run.ReleaseBusy(mask);
  run.ReleaseBusy(hf);
  return !stopped;
}

namespace {

// A byte level mask for the erosion: w x h cells of `scale` pixels.
bool MakeLevelMask(CCalcRun& run, CMapWrap& mask, int w, int h, float scale, bool wrap) {
  if (!mask.InitMap(w, h, MAPTYPE_BYTE, scale, wrap)) return run.Fail("cannot initialise mask map");
  return true;
}

}  // namespace

// Erodes the whole map evenly through a mask of 32-pixel cells that all hold the same level, so
// maxCycles is the number of passes.
bool calc_HF_ErodeChannel(CMapWrap* hf, int maxCycles, int minLength, int maxLength, float deltaHF, float memDecay,
                          bool blurDir, bool showProgress) {
  CCalcRun run("calc_HF_ErodeChannel", CCalcRun::kSepOld);
  if (!hf) return run.Fail("heightfield handle is NULL");
  if (!hf->IsInitAs(MAPTYPE_HF)) return run.Fail("heightfield not initialised");
  CMapWrap mask;
  if (!MakeLevelMask(run, mask, CeilDiv(hf->GetWidth(), 32), CeilDiv(hf->GetHeight(), 32), 32.0f, hf->GetWrapFlag()))
    return false;
  // Mask cells are bytes, so only the low eight bits count: 255 gives the most passes, while 256
  // becomes 0 and erodes nothing.
  const uint8_t cycles = uint8_t(maxCycles & 0xFF);
  mask.ForEachSpan<uint8_t>(mask.GetRect(), [cycles](int, int, uint8_t* p, int n) { std::memset(p, cycles, n); });
  return calc_HF_ErodeChannelEx(hf, &mask, minLength, maxLength, deltaHF, memDecay, blurDir, showProgress);
}

// Takes the levels from the Erosion values of dm, one mask cell per dm pixel, each covering r x r
// heightfield pixels. The levels go into a mask of its own, so the countdown does not touch dm.
bool calc_HF_ChannelPass(CMapWrap* hf, CMapWrap* dm, int levelMultiplier, int levelOffset, int minLength, int maxLength,
                         float deltaHF, float memDecay, bool blurDir) {
  WriteLogStr("Applying erosion pass (channelling erosion)");
  CCalcRun run("calc_HF_ChannelPass", CCalcRun::kSepOld);
  const int r = DesignPassScale(run, hf, dm);
  if (r < 1) return false;
  CMapWrap mask;
  if (!MakeLevelMask(run, mask, dm->GetWidth(), dm->GetHeight(), float(r), dm->GetWrapFlag())) return false;
  mask.ForEachSpanFrom<const DMpxl, uint8_t>(*dm, dm->GetRect(), 0, 0,
                                             [&](int, int, const DMpxl* s, uint8_t* d, int n) {
                                               for (int i = 0; i < n; ++i) {
                                                 // With multiplier 3 and offset -2, an Erosion of 5
                                                 // gives level 9, while 1 gives -3 and so level 0.
                                                 const int v = levelMultiplier * (int(s[i].Erosion) + levelOffset);
                                                 d[i] = v <= 0 ? 0 : uint8_t(v & 0xFF);
                                               }
                                             });
  return calc_HF_ErodeChannelEx(hf, &mask, minLength, maxLength, deltaHF, memDecay, blurDir, true);
}

// Erodes a circle on a half-resolution copy and adds only the resulting change to the map. The map
// is not written until the erosion has succeeded, so a failure leaves it as it was.
bool ErodeChannelAreaRad(CMapWrap* map, int xPos, int yPos, int radius, int maxCycles, int minLength, int maxLength,
                         float deltaHF, float memDecay, bool blurDir) {
  CCalcRun run("qevfunc_calc_HF_ErodeChannelAreaRad");
  if (!run.CheckHF(map, "invalid hMap argument", "map not initialised as heightfield")) return false;
  int x1 = xPos - maxLength - radius, x2 = xPos + maxLength + radius;
  int y1 = yPos - maxLength - radius, y2 = yPos + maxLength + radius;
  if (!OrderArea(map->GetWidth(), map->GetHeight(), map->GetWrapFlag(), x1, x2, y1, y2)) return false;
  // Position 100 with maxLength 20 and radius 10 gives 70..130, which is 61 columns and nx = 30:
  // columns 70, 72 up to 128 are sampled.
  const int nx = (x2 - x1 + 1) / 2, ny = (y2 - y1 + 1) / 2;
  if (nx < 1 || ny < 1) return true;  // nothing at half resolution
  const float scale2 = map->GetHorizScale() * 2.0f;
  // work is eroded while copy keeps the heights from before. The mask's scale of 1 makes every
  // half-resolution pixel a cell of its own, with one drop per level.
  CMapWrap work, copy, mask;
  if (!work.InitMap(nx, ny, MAPTYPE_HF, scale2, false) || !copy.InitMap(nx, ny, MAPTYPE_HF, scale2, false) ||
      !mask.InitMap(nx, ny, MAPTYPE_BYTE, 1.0f, false))
    return run.Fail("cannot initialise working maps");
  const uint8_t cycles = uint8_t(maxCycles & 0xFF);
  const int64_t r2 = int64_t(radius) * radius;
  // Every second pixel of every second row of the area (the area's own
  // frame: a wrapping map is read modulo its size).
  const SPixelRect area{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
  map->ForEachSpan<const float>(area, [&](int x0, int y, const float* p, int n) {
    if ((y - y1) & 1) return;
    const int j = (y - y1) / 2;
    if (j >= ny) return;
    const int64_t dy = y - yPos;
    // A span may start at an odd distance from x1, so the first step restores the even grid: with
    // x1 70 and x0 75, k starts at 1 and column 76 becomes sample 3.
    for (int k = (x0 - x1) & 1; k < n; k += 2) {
      const int x = x0 + k, i = (x - x1) / 2;
      if (i >= nx) break;
      work.SetPixel(i, j, &p[k]);
      copy.SetPixel(i, j, &p[k]);
      const int64_t dx = x - xPos;
      // The edge of the circle is left out, so a radius of 0 marks nothing and the map keeps its
      // heights.
      if (dx * dx + dy * dy < r2) mask.SetPixel(i, j, &cycles);
    }
  });
  if (!calc_HF_ErodeChannelEx(&work, &mask, minLength, maxLength, deltaHF, memDecay, blurDir, false)) return false;
  // The change at half resolution, spread back over the area.
  work.ForEachSpanFrom<const float, float>(copy, copy.GetRect(), 0, 0, [](int, int, const float* c, float* p, int n) {
    // Leaves just the change in work. Adding that, rather than the eroded heights, keeps the
    // detail of the pixels that were not sampled.
    for (int i = 0; i < n; ++i) p[i] -= c[i];
  });
  map->ForEachSpan<float>(area, [&](int x0, int y, float* p, int n) {
    for (int i = 0; i < n; ++i) {
      float d = 0.0f;
      // Pixels between samples get a blend: column x1 + 3 reads at 1.5, halfway between samples 1
      // and 2. Where no value can be interpolated the pixel stays as it is.
      if (LinInterp(work, (x0 + i - x1) * 0.5, (y - y1) * 0.5, &d)) p[i] += d;
    }
  });
  CCalcRun::MarkModified(map);
  return true;
}

}  // namespace vorn
