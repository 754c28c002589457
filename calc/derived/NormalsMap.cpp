#include "calc/derived/NormalsMap.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/derived/TileJobs.h"
#include "core/Report.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/WrapperTable.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"

namespace vorn {

namespace {

constexpr const char* kInvalidHF = "Heightfield data has been invalidated\r\nPlease re-calculate map before proceeding";
constexpr const char* kTile = "qevfunc_calc_TN_GenTile";
constexpr const char* kSepOld = " error\r\n - ";

// The project's maps of a normals run; false after the caller's message.
bool FetchMaps(CCalcRun& run, CMapWrap** tn, CMapWrap** hf) {
  if (!run.FetchGroup("cannot get group handle")) return false;
  if (!FetchProjectMaps(run,
                        {{"TN", tn, "cannot get terrain normals handle"}, {"HF", hf, "cannot get heightfield handle"}}))
    return false;
  if (!(*hf)->IsInitAs(MAPTYPE_HF)) return run.Fail("heightfield not initialised");
  if ((*hf)->GetMapFlag(MAPFLAG_IsInvalid)) {
    ShowNotification(kInvalidHF, MB_ICONWARNING);
    return false;
  }
  return true;
}

// Locks (or unlocks) a mosaic map over a rectangle; a flat map passes.
bool LockArea(CMapWrap* map, int x1, int x2, int y1, int y2, bool lock) {
  return !map || !map->GetMosaicFlag() || map->SetMosaicLockArea(x1, x2, y1, y2, lock);
}

// Whether a tile's normals go by rows of spans: one normals pixel a
// heightfield pixel of a heightfield the normals map's size that does not
// wrap (and no bump map without its ratio). Such a tile locks only its own
// rectangle of the heightfield and reads the rim around it once.
bool NormalsByRows(CMapWrap& hf, int W, int H, int tnInHF, bool bumpWithoutRatio) {
  return tnInHF == 1 && hf.IsInitAs(MAPTYPE_HF) && !hf.GetWrapFlag() && hf.GetWidth() == W && hf.GetHeight() == H &&
         !bumpWithoutRatio;
}

}  // namespace

int8_t TNByte(float v) {
  if (!(v == v)) return 0;
  if (v >= 127.0f) return 127;
  if (v <= -128.0f) return -128;
  return int8_t(int(v));  // toward zero
}

STNpxl NormalFromSlopes(float dx, float dy) {
  // n = (1, 0, dx) x (0, 1, dy) = (-dx, -dy, 1), scaled to 128.
  const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
  STNpxl px;
  px.x = TNByte(-dx / len * 128.0f);
  px.y = TNByte(-dy / len * 128.0f);
  px.z = TNByte(1.0f / len * 128.0f);
  return px;
}

namespace {

// The mean of the differences that exist, as mxHF_xDiff / mxHF_yDiff.
float Slope(float scale, float h, const float* before, const float* after) {
  float s = 0.0f;
  int n = 0;
  if (before) s += h - *before, ++n;
  if (after) s += *after - h, ++n;
  return s / (scale * float(n));
}

// TNByte of four lanes as int32: NaN 0, clamped to -128..127, cut toward 0.
__m128i TNBytes(__m128 v) {
  const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-128.0f)), _mm_set1_ps(127.0f));
  return _mm_and_si128(_mm_cvttps_epi32(c), _mm_castps_si128(_mm_cmpord_ps(v, v)));
}

}  // namespace

void NormalsRow(const float* up, const float* mid, const float* down, int n, float scale, STNpxl* out) {
  int i = 0;
  // The operations of Slope and NormalFromSlopes in the same order, four
  // lanes at a time (single precision, no contraction: the same bits).
  const __m128 div = _mm_set1_ps(scale * 2.0f), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f),
               k128 = _mm_set1_ps(128.0f), sign = _mm_set1_ps(-0.0f);
  for (; i + 4 <= n; i += 4) {
    const __m128 h = _mm_loadu_ps(mid + i);
    const __m128 dx = _mm_div_ps(_mm_add_ps(_mm_add_ps(zero, _mm_sub_ps(h, _mm_loadu_ps(mid + i - 1))),
                                            _mm_sub_ps(_mm_loadu_ps(mid + i + 1), h)),
                                 div);
    const __m128 dy = _mm_div_ps(
        _mm_add_ps(_mm_add_ps(zero, _mm_sub_ps(h, _mm_loadu_ps(up + i))), _mm_sub_ps(_mm_loadu_ps(down + i), h)), div);
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), one));
    alignas(16) int32_t bx[4], by[4], bz[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(bx), TNBytes(_mm_mul_ps(_mm_div_ps(_mm_xor_ps(dx, sign), len), k128)));
    _mm_store_si128(reinterpret_cast<__m128i*>(by), TNBytes(_mm_mul_ps(_mm_div_ps(_mm_xor_ps(dy, sign), len), k128)));
    _mm_store_si128(reinterpret_cast<__m128i*>(bz), TNBytes(_mm_mul_ps(_mm_div_ps(one, len), k128)));
    for (int k = 0; k < 4; ++k) out[i + k] = {int8_t(bx[k]), int8_t(by[k]), int8_t(bz[k])};
  }
  for (; i < n; ++i)
    out[i] = NormalFromSlopes(Slope(scale, mid[i], mid + i - 1, mid + i + 1), Slope(scale, mid[i], up + i, down + i));
}

bool calc_TN_GenPixel(int x, int y, int TN_in_HF, int AM_in_HF, bool BumpMapFlag, STNpxl* px, int8_t* tangent,
                      CMapWrap* hf, CMapWrap* am) {
  if (!hf) return ReportError("calc_TN_GenPixel error\r\n - invalid HF handle"), false;
  if (!px) return ReportError("calc_TN_GenPixel error\r\n - invalid TNpxl handle"), false;
  if (TN_in_HF <= 0) return ReportError("calc_TN_GenPixel error\r\n - invalid TN_in_HF"), false;
  if (am && BumpMapFlag && AM_in_HF <= 0) return ReportError("calc_TN_GenPixel error\r\n - invalid AM_in_HF"), false;
  if (tangent) tangent[0] = 0, tangent[1] = 0, tangent[2] = 127;

  float dx = 0.0f, dy = 0.0f;
  if (TN_in_HF == 1) {
    if (!mxHF_xDiff(hf, x, y, &dx))
      return ReportErrorF("calc_TN_GenPixel error\r\n - mx_HF_xDiff failed for pixel x%dy%d (TN_in_HF = %d)", x, y, 1),
             false;
    if (!mxHF_yDiff(hf, x, y, &dy))
      return ReportErrorF("calc_TN_GenPixel error\r\n - mx_HF_yDiff failed for pixel x%dy%d (TN_in_HF = %d)", x, y, 1),
             false;
  } else {
    double u = double(x) / TN_in_HF, v = double(y) / TN_in_HF;
    if (!hf->GetWrapFlag()) {
      const int w = hf->GetWidth(), h = hf->GetHeight();
      u = u * (w - 1) / w;
      v = v * (h - 1) / h;
    }
    if (!mxHF_xDiffEx(hf, u, v, &dx))
      return ReportErrorF(
                 "calc_TN_GenPixel error\r\n - mx_HF_xDiffEx failed for TN pixel x%dy%d (HF %f,%f) (TN_in_HF = %d)", x,
                 y, u, v, TN_in_HF),
             false;
    if (!mxHF_yDiffEx(hf, u, v, &dy))
      return ReportErrorF(
                 "calc_TN_GenPixel error\r\n - mx_HF_yDiffEx failed for TN pixel x%dy%d (HF %f,%f) (TN_in_HF = %d)", x,
                 y, u, v, TN_in_HF),
             false;
  }
  *px = NormalFromSlopes(dx, dy);
  return true;
}

bool qevfunc_calc_TN_GenTile(CVar*, CVar* hArgs) {
  CTileWork work(kTile, kSepOld);
  CVarList* info = work.Record(hArgs);
  if (!info) return false;
  CMapWrap* hf = RecordMap(*info, "maps.pHF");
  if (!hf) return work.Fail("cannot retrieve heightfield");
  CMapWrap* tn = RecordMap(*info, "maps.pTN");
  if (!tn) return work.Fail("cannot retrieve normals map");
  CMapWrap* am = RecordMap(*info, "maps.pAM");
  CMapWrap* tangentTN = RecordMap(*info, "maps.pTangentTN");
  if (!work.ReadArea(*info)) return false;
  int32_t amInHF = 0, tnInHF = 0;
  bool bump = false;
  if (!info->GetValueA("params.AM_in_HF", amInHF)) return work.Fail("cannot retrieve params.AM_in_HF");
  if (!info->GetValueA("params.TN_in_HF", tnInHF)) return work.Fail("cannot retrieve params.TN_in_HF");
  if (!info->GetValueA("params.BumpMapFlag", bump)) return work.Fail("cannot retrieve params.BumpMapFlag");
  static const char* const kProg[5] = {"prog.hProgMap", "prog.pProgCnt64", "prog.hProgMax64", "prog.pSleepCnt32",
                                       "prog.pSleepMax32"};
  if (!work.ReadProg(*info, kProg, "cannot retrieve group handle")) return false;
  // The ratio divides the heightfield's lock area; below 1 the tile cannot
  // be placed on the heightfield.
  if (tnInHF < 1) return work.Fail("invalid params.TN_in_HF");
  if (!tn->IsInitAs(MAPTYPE_TN)) return work.Fail("normals map not initialised");
  const STileRect& a = work.area;
  const int W = tn->GetWidth(), H = tn->GetHeight();
  const bool rowWise = NormalsByRows(*hf, W, H, tnInHF, am && bump && amInHF <= 0);

  // Locks: normals, tangents, attributes, heightfield (two pixels past the
  // tile, or by rows the tile alone: its rim is read once below).
  const int margin = rowWise ? 0 : 2;
  int hx1 = a.x1 / tnInHF - margin, hx2 = a.x2 / tnInHF + margin;
  int hy1 = a.y1 / tnInHF - margin, hy2 = a.y2 / tnInHF + margin;
  if (!hf->GetWrapFlag()) {
    hx1 = std::max(hx1, 0), hy1 = std::max(hy1, 0);
    hx2 = std::min(hx2, hf->GetWidth() - 1), hy2 = std::min(hy2, hf->GetHeight() - 1);
  }
  const int ax1 = int(int64_t(amInHF) * a.x1 / tnInHF), ax2 = int(int64_t(amInHF) * (a.x2 + 1) / tnInHF);
  const int ay1 = int(int64_t(amInHF) * a.y1 / tnInHF), ay2 = int(int64_t(amInHF) * (a.y2 + 1) / tnInHF);
  if (!LockArea(tn, a.x1, a.x2, a.y1, a.y2, true)) return work.Fail("cannot set TN mosaic tile locks");
  if (!LockArea(tangentTN, a.x1, a.x2, a.y1, a.y2, true)) {
    LockArea(tn, a.x1, a.x2, a.y1, a.y2, false);
    return work.Fail("cannot set TangentTN mosaic tile locks");
  }
  if (!LockArea(am, ax1, ax2, ay1, ay2, true)) {
    LockArea(tangentTN, a.x1, a.x2, a.y1, a.y2, false);
    LockArea(tn, a.x1, a.x2, a.y1, a.y2, false);
    return work.Fail("cannot set AM mosaic tile locks");
  }
  if (!LockArea(hf, hx1, hx2, hy1, hy2, true)) {
    LockArea(am, ax1, ax2, ay1, ay2, false);
    LockArea(tangentTN, a.x1, a.x2, a.y1, a.y2, false);
    LockArea(tn, a.x1, a.x2, a.y1, a.y2, false);
    return work.Fail("cannot set HF mosaic tile locks");
  }

  work.SetCellSide(tn->GetWidth());
  const int step = std::max(work.cellSide / 2, 1);
  SCellMean mean;
  int8_t tangent[3] = {};
  auto pixel = [&](int x, int y) {
    STNpxl px;
    if (!calc_TN_GenPixel(x, y, tnInHF, amInHF, bump, &px, tangent, hf, am))
      return work.FailF("cannot calc TN pixel %d, %d (size is %d x %d)", x, y, W, H);
    if (!tn->SetPixel(x, y, &px)) return work.FailF("cannot set TN pixel %d, %d (size is %d x %d)", x, y, W, H);
    if (y % step == 0 && x % step == 0) mean.Add(px.x + 128, px.y + 128, px.z + 128);
    return true;
  };
  auto done = [&](int cx, int cy, const STileRect&) { mean.PaintAndReset(work, cx, cy); };
  // By rows: the slopes of calc_TN_GenPixel from the heightfield rows
  // around a row of a cell, read and written as spans. The heightfield
  // pixels just past the tile (above, below, left, right; no slope reads a
  // corner) are copied once, each neighbouring tile held only while its
  // strip is read, so that a small cache feeds more workers and no
  // neighbour comes back into it row after row.
  SMapBlock<float> rim[4];
  if (rowWise) {
    rim[0].Fill(*hf, a.x1, a.y1 - 1, a.x2, a.y1 - 1);
    rim[1].Fill(*hf, a.x1, a.y2 + 1, a.x2, a.y2 + 1);
    rim[2].Fill(*hf, a.x1 - 1, a.y1, a.x1 - 1, a.y2);
    rim[3].Fill(*hf, a.x2 + 1, a.y1, a.x2 + 1, a.y2);
  }
  // A rim pixel, read from the map when its strip could not be copied.
  auto rimHeight = [&](const SMapBlock<float>& strip, int x, int y, float* out) {
    const float* p = strip.At(x, y);
    return p ? (*out = *p, true) : hf->GetPixel(x, y, out);
  };
  std::vector<float> heights;
  std::vector<STNpxl> computed;
  // The abort flag after each run of pixels (once a pixel it cost a pooled
  // worker a quarter of its time): those pixels are finished, the walk ends.
  auto abortSet = [&] { return work.ctx->IsAbortSet() && (work.aborted = true); };
  auto row = [&](int y, int x1, int x2) {
    if (y < 0 || y >= H || x1 < 0 || x2 >= W) {
      for (int x = x1; x <= x2; ++x)
        if (!pixel(x, y)) return false;
      return !abortSet();
    }
    const int xa = std::max(x1 - 1, 0), xb = std::min(x2 + 1, W - 1);
    const int ya = std::max(y - 1, 0), yb = std::min(y + 1, H - 1);
    const int bw = xb - xa + 1;
    heights.resize(size_t(bw) * 3);
    // The tile's own pixels as spans, the rest from the rim.
    const int ox1 = std::max(xa, a.x1), ox2 = std::min(xb, a.x2), oy1 = std::max(ya, a.y1), oy2 = std::min(yb, a.y2);
    bool read = hf->ForEachSpan<const float>(
        {ox1, oy1, ox2 - ox1 + 1, oy2 - oy1 + 1}, [&](int x, int yy, const float* h, int n) {
          std::copy(h, h + n, heights.begin() + ptrdiff_t((yy - ya) * bw + (x - xa)));
        });
    for (int yy = ya; read && yy <= yb; ++yy) {
      float* out = heights.data() + size_t(yy - ya) * bw;
      if (yy < oy1 || yy > oy2) {
        for (int x = ox1; read && x <= ox2; ++x) read = rimHeight(rim[yy < oy1 ? 0 : 1], x, yy, out + (x - xa));
      } else {
        if (xa < ox1) read = rimHeight(rim[2], xa, yy, out);
        if (read && xb > ox2) read = rimHeight(rim[3], xb, yy, out + (xb - xa));
      }
    }
    if (!read) return work.FailF("cannot calc TN pixel %d, %d (size is %d x %d)", x1, y, W, H);
    // Heights of map column x in the rows above, at and below y.
    const float* base = heights.data();
    auto at = [&](int r, int x) { return base + size_t(r) * bw + size_t(x - xa); };
    const int mid = y - ya;
    const float scale = hf->GetHorizScale();
    // Pixels whose four neighbours exist (not on a map edge) go as a run.
    const bool innerRow = W > 2 && y > 0 && y < H - 1;
    bool stopped = false;
    const bool walked = tn->ForEachSpan<STNpxl>({x1, y, x2 - x1 + 1, 1}, [&](int x0, int, STNpxl* out, int n) {
      const int i1 = innerRow ? std::clamp(1 - x0, 0, n) : n, i2 = innerRow ? std::clamp(W - 1 - x0, i1, n) : n;
      if (i2 > i1) {
        computed.resize(size_t(i2 - i1));
        NormalsRow(at(mid - 1, x0 + i1), at(mid, x0 + i1), at(mid + 1, x0 + i1), i2 - i1, scale, computed.data());
      }
      for (int i = 0; i < n; ++i) {
        const int x = x0 + i;
        if (i >= i1 && i < i2) {
          out[i] = computed[size_t(i - i1)];
          if (y % step == 0 && x % step == 0) mean.Add(out[i].x + 128, out[i].y + 128, out[i].z + 128);
        } else if (W == 1 || H == 1) {  // no neighbour on one axis: reported there
          if (!pixel(x, y)) return !(stopped = true);
        } else {
          const float h = *at(mid, x);
          const float dx = Slope(scale, h, x > 0 ? at(mid, x - 1) : nullptr, x < W - 1 ? at(mid, x + 1) : nullptr);
          const float dy = Slope(scale, h, y > 0 ? at(mid - 1, x) : nullptr, y < H - 1 ? at(mid + 1, x) : nullptr);
          out[i] = NormalFromSlopes(dx, dy);
          if (y % step == 0 && x % step == 0) mean.Add(out[i].x + 128, out[i].y + 128, out[i].z + 128);
        }
      }
      return !(abortSet() && (stopped = true));
    });
    if (walked) return true;
    if (!stopped) work.FailF("cannot set TN pixel %d, %d (size is %d x %d)", x1, y, W, H);
    return false;
  };
  bool ok = rowWise ? work.WalkRows(row, done) : work.Walk(true, pixel, done);
  // The failed pixel's own message comes under the area function's name.
  if (!LockArea(tn, a.x1, a.x2, a.y1, a.y2, false)) ok = work.Fail("cannot release TN mosaic tile locks");
  if (!LockArea(tangentTN, a.x1, a.x2, a.y1, a.y2, false)) ok = work.Fail("cannot release TangentTN mosaic tile locks");
  if (!LockArea(hf, hx1, hx2, hy1, hy2, false)) ok = work.Fail("cannot release HF mosaic tile locks");
  if (!LockArea(am, ax1, ax2, ay1, ay2, false)) ok = work.Fail("cannot release AM mosaic tile locks");
  return ok;
}

bool calc_TN_GenMapArea(int x1, int y1, int x2, int y2) {
  CCalcRun run("calc_TN_GenMapArea", CCalcRun::kSepOld);
  WriteLogStr("Calculating terrain normals map area");
  CMapWrap *tn = nullptr, *hf = nullptr;
  if (!FetchMaps(run, &tn, &hf)) return false;
  CMapGroup* group = run.Group();
  if (!tn->IsInitAs(MAPTYPE_TN) && !group->AutoInitTN()) return run.Fail("cannot initialise map");
  if (!tn->IsInitAs(MAPTYPE_TN) || tn->GetWidth() != hf->GetWidth() || tn->GetHeight() != hf->GetHeight())
    return run.Fail("cannot initialise map");
  const int W = tn->GetWidth(), H = tn->GetHeight();
  // A rectangle outside the map is cut to it.
  x1 = std::max(x1, 0), y1 = std::max(y1, 0), x2 = std::min(x2, W - 1), y2 = std::min(y2, H - 1);
  if (x2 < x1 || y2 < y1) return run.Fail("invalid area");

  const int s = TileSideFor(*tn), c0 = ProgressCellSide(s);
  const int gw = GridCells(W, c0), gh = GridCells(H, c0);
  CMapWrap* grid = run.ProgressGrid(gw, gh, MAPTYPE_RGB, false);
  if (!grid) return run.Fail("cannot create progress map");
  if (!run.TakeBusy(hf, nullptr)) {
    ShowNotification("Heightfield is busy", MB_ICONINFORMATION);
    return false;
  }
  if (!run.TakeBusy(tn, nullptr)) {
    ShowNotification("Normals map is busy", MB_ICONINFORMATION);
    return false;  // the run clears the heightfield's flag
  }

  CTileJob job;
  job.Counters().progMax = int64_t(gw) * gh;
  run.OpenProgressGrid("Calculating normals", 2, true, true);
  if (ICalcContext* ctx = run.Context()) ctx->AddCalcStage("Generate terrain normals");

  static const char* const kBuild[] = {nullptr, "Cannot create tile function args list",
                                       "Cannot create tile function handle", "Cannot retrieve tile function"};
  const ETileJobBuild built = job.Begin("calc.TN.GenTile");
  if (built == ETileJobBuild::kList) return ReportError("calc_TN_GenMap error\r\n - Cannot create tile list"), false;
  if (built != ETileJobBuild::kOk) return run.Fail(kBuild[int(built)]);
  for (const STileRect& r : PooledTiles(*tn, CutTiles(s, x1, y1, x2, y2), W / gw)) {
    const bool added = job.AddTile(r, grid, [&](CVarList& info) {
      return AttachMap(info, "maps.pHF", hf) && AttachMap(info, "maps.pTN", tn) &&
             info.SetValueA<int32_t>("params.AM_in_HF", 1) && info.SetValueA<int32_t>("params.TN_in_HF", 1) &&
             info.SetValueA<bool>("params.BumpMapFlag", false) && info.SetValueA<bool>("params.TangentFlag", false);
    });
    if (!added) return run.Fail("Cannot create tile info (list)");
  }
  job.SetPooled(true);  // each tile writes its own rectangle only
  // A tile holds the heightfield two pixels past its rectangle, or by rows
  // its rectangle alone and the pixel around it only while it reads it.
  if (NormalsByRows(*hf, W, H, 1, false))
    job.SetFeedSources({{hf, 0, 1}, {tn, 0}});
  else
    job.SetFeedSources({{hf, 2}, {tn, 0}});
  bool ok = job.Run();
  if (!ok) run.Fail("call to calcman failed");

  run.ReleaseBusy(hf);
  run.ReleaseBusy(tn);
  if (tn->GetMosaicFlag() && hf->GetMosaicFlag()) group->AutoSaveMap("HF");
  for (int i = 0; i < group->GetClimateCount(); ++i) {
    CClimate* climate = nullptr;
    if (group->GetClimate(i, &climate) && climate) climate->UnloadMaterials();
  }
  if (ICalcContext* ctx = run.Context()) ctx->AdvanceCalcStage();
  if (!ok) {
    if (tn->GetMosaicFlag()) tn->DiscardMosaicTiles();
    tn->FreeMap(false);
    return false;
  }
  group->SetOpFlag("GenTN", true);
  group->DelOpsFollowing("GenTN");
  for (const char* name : {"LM", "TX"}) {
    CMapWrap* map = nullptr;
    if (GetMap(name, &map) && map) map->SetMapFlag(MAPFLAG_IsInvalid, true);
  }
  tn->SetMapFlag(MAPFLAG_IsReady, true);
  tn->SetMapFlag(MAPFLAG_IsInvalid, false);
  tn->SetMapFlag(MAPFLAG_IsModified, true);
  return true;
}

bool calc_TN_GenMap() {
  CCalcRun run("calc_TN_GenMap", CCalcRun::kSepOld);
  WriteLogStr("Calculating terrain normals map");
  CMapWrap *tn = nullptr, *hf = nullptr;
  if (!FetchMaps(run, &tn, &hf)) return false;
  CMapGroup* group = run.Group();
  if (tn->GetBusyFlag()) {
    ShowNotification("Normals map is busy", MB_ICONINFORMATION);
    return false;
  }
  // Made afresh; a flat map of the same shape is renewed in place.
  if (!RenewTarget(*tn, ShapeBeside(*hf, MAPTYPE_TN), [&] { return group->AutoInitTN(); }) || !tn->IsInitAs(MAPTYPE_TN))
    return run.Fail("cannot initialise map");
  if (!calc_TN_GenMapArea(0, 0, tn->GetWidth() - 1, tn->GetHeight() - 1))
    return run.Fail("call to calc_TN_GenMapArea failed");
  if (tn->GetMosaicFlag()) {
    SaveOutputMap(*group, "TN");
    group->SaveProjectFile();
  }
  run.RecordRunTime("TN.GenMap");
  return true;
}

// ---- Script wrappers ----

namespace {

bool qevfunc_calc_TN_GenMap(CVar* hRval, CVar*) {
  return WrapWholeMap("qevfunc_calc_TN_GenMap", hRval, &calc_TN_GenMap);
}

bool qevfunc_calc_TN_GenMapArea(CVar* hRval, CVar* hArgs) {
  return WrapMapArea("qevfunc_calc_TN_GenMapArea", hRval, hArgs, &calc_TN_GenMapArea);
}

const SWrapperDef kTNRows[] = {
    {"qevfunc_calc_TN_GenTile", "calc.TN.GenTile", TileInfoPrototype(), nullptr, nullptr, VarID_bool,
     &qevfunc_calc_TN_GenTile},
    {"qevfunc_calc_TN_GenMap", "calc.TN.GenMap", {}, nullptr, nullptr, VarID_bool, &qevfunc_calc_TN_GenMap},
    {"qevfunc_calc_TN_GenMapArea",
     "calc.TN.GenMapArea",
     {ArgIn(VarID_int, "x1"), ArgIn(VarID_int, "y1"), ArgIn(VarID_int, "x2"), ArgIn(VarID_int, "y2")},
     nullptr,
     nullptr,
     VarID_bool,
     &qevfunc_calc_TN_GenMapArea},
};

}  // namespace

bool RegisterTNCalcFunctions() { return RegisterWrapperTable<kTNRows>(); }

}  // namespace vorn
