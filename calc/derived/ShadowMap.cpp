#include "calc/derived/ShadowMap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/derived/TileJobs.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/progress/CalcContext.h"
#include "core/settings/SettingsTree.h"
#include "maps/MapCopy.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "platform/Memory.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

constexpr double kPi = 3.14159;
constexpr double kRefraction = 0.7518797;  // 1 / 1.33
constexpr int kSubBlock = 64;
constexpr int kGridBlock = 512;
constexpr int32_t kThrottleMul = 4096;

constexpr const char* kPresetMax = "Presets.Calcs.LM.CastShadows.MultiCastMax";
constexpr const char* kPresetDiv = "Presets.Calcs.LM.CastShadows.MultiCastDivergence";
constexpr const char* kPresetThreshold = "Presets.Calcs.LM.CastShadows.MultiCastThreshold";

// A preset of the application settings, written back with its default
// when absent.
template <class T>
T Preset(const char* path, T def) {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return def;
  T value = def;
  if (!tree->GetAppValueT(path, value)) {
    value = def;
    tree->SetAppValueT(path, def);
  }
  return value;
}

// Ordered indices 0..n-1 forwards (dir > 0) or backwards.
int Ordered(int i, int n, int dir) { return dir > 0 ? i : n - 1 - i; }

}  // namespace

SShadowAzim SnapShadowAzimuth(double azimDeg) {
  SShadowAzim a;
  double az = std::isfinite(azimDeg) ? std::fmod(azimDeg, 360.0) : 0.0;
  if (az < 0) az += 360.0;
  if (az < 1.0 || az > 359.0)
    az = 0.0;
  else if (az > 89.0 && az < 91.0)
    az = 90.0;
  else if (az > 179.0 && az < 181.0)
    az = 180.0;
  else if (az > 269.0 && az < 271.0)
    az = 270.0;
  a.deg = az;
  a.axialX = az == 0.0 || az == 180.0;
  a.axialY = az == 90.0 || az == 270.0;
  return a;
}

SRayStep ShadowStep(double azimDeg, double elevDeg, bool refracted) {
  const double az = azimDeg / 180.0 * kPi, el = elevDeg / 180.0 * kPi;
  const double e = refracted ? std::acos(std::cos(el) * kRefraction) : el;
  SRayStep s{-std::sin(az) * std::cos(e), -std::cos(az) * std::cos(e), -std::sin(e)};
  double m = std::max(std::fabs(s.x), std::fabs(s.y));
  if (m == 0.0) m = 1.0;
  s.x /= m, s.y /= m, s.z /= m;
  return s;
}

namespace {

// One ray from (x0, y0): mark(ix, iy) for each pixel it passes above.
// Returns the steps it took (the throttle's units).
template <class Height, class Mark>
int CastRay(const SShadowRay& r, int x0, int y0, float z0, const Height& height, const Mark& mark) {
  double px = x0, py = y0, z = z0;
  SRayStep step = r.v;
  bool inWater = false;
  int k = 1;
  for (; k < r.kLimit; ++k) {
    if (r.ctx && r.throttleCount) r.ctx->ThrottleWork(r.throttleMul, r.throttleCount);
    if (!r.axialX) px += step.x;
    if (!r.axialY) py += step.y;
    z += r.horizScale * step.z;
    const double qx = px * r.scale, qy = py * r.scale;
    if (!std::isfinite(qx) || !std::isfinite(qy)) return k;
    if (!r.wrap && (qx < 0 || qx > r.width || qy < 0 || qy > r.height)) return k;
    float t = 0.0f;
    if (!height(qx, qy, &t)) return k;
    if (t - z > 0) {
      if (k > 2) return k;
      continue;
    }
    // Positions far beyond a wrapping map's int range stop the ray.
    if (std::fabs(px) > 2.0e9 || std::fabs(py) > 2.0e9) return k;
    const int ix = int(px), iy = int(py);
    if (ix != x0 || iy != y0) mark(ix, iy);
    if (r.wm && !inWater) {
      WMpxl w{};
      if (LinInterp(*r.wm, qx, qy, &w) && w.Type != 0 && w.Level > z) {
        step = r.rv;
        inWater = true;
      }
    }
  }
  return k;
}

}  // namespace

void calc_SH_CastRay(const SShadowRay& r, int x0, int y0, float z0) {
  CastRay(
      r, x0, y0, z0, [&](double x, double y, float* t) { return LinInterp(*r.hf, x, y, t); },
      [&](int ix, int iy) {
        uint8_t s = 0;
        if (r.sh->GetPixel(ix, iy, &s) && s < 255) {
          ++s;
          r.sh->SetPixel(ix, iy, &s);
        }
      });
}

namespace {

// A heightfield that does not wrap, held in memory: LinInterp's height at
// (x, y), the same sums in the same order, without a tile lookup a pixel.
struct SHeights {
  const float* px = nullptr;
  int w = 0, h = 0;
  bool operator()(double x, double y, float* out) const {
    x = x * w / (w + 1);
    y = y * h / (h + 1);
    const int64_t x0 = int64_t(x) - (x < 0 ? 1 : 0), y0 = int64_t(y) - (y < 0 ? 1 : 0);
    const double fx = x - double(x0), fy = y - double(y0);
    double weight[4], value[4];
    bool got[4] = {};
    int count = 0, last = -1;
    double used = 0.0;
    for (int i = 0; i < 4; ++i) {
      weight[i] = ((i & 1) ? fx : 1.0 - fx) * ((i >= 2) ? fy : 1.0 - fy);
      const int64_t cx = x0 + (i & 1), cy = y0 + i / 2;
      if (cx < 0 || cx >= w || cy < 0 || cy >= h) continue;
      value[i] = double(px[cy * w + cx]);
      got[i] = true;
      ++count, last = i, used += weight[i];
    }
    if (count == 0) {
      ReportErrorF("CMapWrap::LinInterp error:\r\n - cannot get any pixels for point (%f, %f)", x, y);
      return false;
    }
    if (count == 1) {
      *out = float(value[last]);
      ReportErrorF("CMapWrap::LinInterp error:\r\n - only one pixel found for point (%f, %f)", x, y);
      return true;
    }
    const double norm = (count < 4 && used > 0.0) ? used : 1.0;
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
      if (got[i]) sum += weight[i] * value[i];
    *out = float(sum / norm);
    return true;
  }
};

// What the whole-map cast shares between its serial and pooled walks.
struct SShadowCast {
  CMapWrap *lm, *sh, *hf, *grid;
  SShadowRay ray;
  int W, H, sx, sy, limit, cellK, gw, gh;
};

// The grid's colour of a finished sub-block: shaded pixels out of 4096.
uint8_t ShadedKey(int shaded) {
  const int ch = std::min(shaded * 10 / 4096, 10);
  return ch == 10 ? 0 : uint8_t(150 - ch);
}

// The walk of one thread: blocks, their sub-blocks and their pixels in the
// shadow direction, so that every ray a pixel's count takes is cast before
// the pixel is read.
bool CastSerial(CCalcRun& run, SShadowCast& c, int B) {
  int32_t throttleCount = 0;
  c.ray.ctx = run.Context();
  c.ray.throttleCount = &throttleCount;
  CMapWrap *hf = c.hf, *sh = c.sh, *grid = c.grid;
  const int W = c.W, H = c.H, sx = c.sx, sy = c.sy, k = c.cellK, gw = c.gw;
  std::vector<uint8_t> cellStarted(size_t(gw) * c.gh, 0);
  const int64_t progMax = int64_t(W) * H / 4096;
  int64_t progCount = 0;
  int pixelCounter = 0;
  const int bx = (W + B - 1) / B, by = (H + B - 1) / B;
  for (int j = 0; j < by; ++j) {
    const int bj = Ordered(j, by, sy);
    for (int i = 0; i < bx; ++i) {
      const int bi = Ordered(i, bx, sx);
      const int x0 = bi * B, y0 = bj * B, x1 = std::min(x0 + B, W), y1 = std::min(y0 + B, H);
      const int nsx = (x1 - x0 + kSubBlock - 1) / kSubBlock, nsy = (y1 - y0 + kSubBlock - 1) / kSubBlock;
      for (int sj = 0; sj < nsy; ++sj) {
        const int sby = y0 + Ordered(sj, nsy, sy) * kSubBlock;
        for (int si = 0; si < nsx; ++si) {
          const int sbx = x0 + Ordered(si, nsx, sx) * kSubBlock;
          const int cx = sbx / kSubBlock / k, cy = sby / kSubBlock / k;
          const size_t cell = size_t(cy) * gw + cx;
          const bool first = cell < cellStarted.size() && !cellStarted[cell];
          if (first) {
            cellStarted[cell] = 1;
            const uint8_t inWork = 246;
            grid->SetPixel(cx, cy, &inWork);
          }
          const int ex = std::min(sbx + kSubBlock, x1), ey = std::min(sby + kSubBlock, y1);
          int shaded = 0;
          for (int yy = 0; yy < ey - sby; ++yy) {
            const int y = Ordered(yy, ey - sby, sy) + sby;
            for (int xx = 0; xx < ex - sbx; ++xx) {
              const int x = Ordered(xx, ex - sbx, sx) + sbx;
              if (++pixelCounter > 4096) {
                ICalcContext* ctx = run.Context();
                if (ctx && !ctx->SetCalcProgress(progCount, progMax)) return false;
                ++progCount;
                pixelCounter = 0;
              }
              float h = 0;
              if (!hf->GetPixel(x, y, &h))
                return ReportError("calc_SH_GenMap error\r\n - cannot retrieve heightfield pixel"), false;
              uint8_t s = 0;
              if (!sh->GetPixel(x, y, &s)) continue;
              if (s != 0) ++shaded;
              if (s > c.limit) continue;
              calc_SH_CastRay(c.ray, x, y, h);
            }
          }
          if (first) {
            const uint8_t key = ShadedKey(shaded);
            grid->SetPixel(cx, cy, &key);
          }
        }
      }
    }
  }
  return true;
}

// The walk on the worker pool. A ray only ever marks pixels ahead of its
// own in the shadow direction (one pixel a step along the main axis, never
// back along the other), and it reads nothing but the heightfield and the
// water map. So a pixel's count is final once every pixel behind it on
// both axes has cast, whatever the order: sub-blocks run as a wavefront
// (each after its neighbours behind it on either axis), and the counts are
// added with atomic increments, which give the same sums in any order.
// The counts live in memory for the walk; a wrapping map, whose rays come
// round to pixels behind them, is walked by one thread.
constexpr int64_t kMaxPooledPixels = int64_t(1) << 28;
// A mosaic heightfield up to this size is copied into memory for the rays
// (4 bytes a pixel); a larger one is read through its tile cache.
constexpr int64_t kMaxHeldHeights = int64_t(1) << 26;

bool CastPooled(CCalcRun& run, SShadowCast& c) {
  const int W = c.W, H = c.H;
  // Map-sized, on huge pages: a first touch of 4 KB pages cost the calling
  // thread more than a tenth of the cast.
  std::vector<uint8_t, ZeroedLargeAllocator<uint8_t>> counts(size_t(W) * H);
  if (!c.sh->CopyRect(c.sh->GetRect(), counts.data()))
    return ReportError("calc_SH_GenMap error\r\n - cannot retrieve shadow map pixels"), false;
  c.ray.ctx = nullptr;  // each item throttles by its own counter
  // The heights the rays read: a flat heightfield's own array, a mosaic's
  // copy, else its tiles through LinInterp.
  std::vector<float, ZeroedLargeAllocator<float>> held;
  SHeights heights;
  if (c.hf->GetPixelSize() == int(sizeof(float)) && !c.hf->GetWrapFlag()) {
    const int hw = c.hf->GetWidth(), hh = c.hf->GetHeight();
    if (!c.hf->GetMosaicFlag()) {
      heights = {static_cast<const float*>(c.hf->GetDataPtr()), hw, hh};
    } else if (int64_t(hw) * hh <= kMaxHeldHeights) {
      held.resize(size_t(hw) * hh);
      if (c.hf->CopyRect(c.hf->GetRect(), held.data())) heights = {held.data(), hw, hh};
    }
  }
  CMapWrap* hfMap = c.hf;
  auto height = [&](double x, double y, float* t) {
    return heights.px ? heights(x, y, t) : LinInterp(*hfMap, x, y, t);
  };
  c.ray.throttleCount = nullptr;
  const int nbx = (W + kSubBlock - 1) / kSubBlock, nby = (H + kSubBlock - 1) / kSubBlock;
  // Items by anti-diagonals of the walk's block coordinates: a block's
  // neighbours behind it come earlier, so a worker never waits for an item
  // no one has taken.
  std::vector<std::pair<int, int>> order;
  order.reserve(size_t(nbx) * nby);
  for (int d = 0; d < nbx + nby - 1; ++d)
    for (int i = std::max(0, d - nby + 1); i <= std::min(d, nbx - 1); ++i) order.emplace_back(i, d - i);
  std::vector<std::atomic<int>> done(size_t(nbx) * nby);
  auto doneAt = [&](int i, int j) -> std::atomic<int>& { return done[size_t(j) * nbx + i]; };
  std::mutex gridLock;
  std::vector<uint8_t> cellStarted(size_t(c.gw) * c.gh, 0);
  auto mark = [&](int ix, int iy) {
    if (unsigned(ix) >= unsigned(W) || unsigned(iy) >= unsigned(H)) return;
    std::atomic_ref<uint8_t> a(counts[size_t(iy) * W + ix]);
    uint8_t s = a.load(std::memory_order_relaxed);
    while (s < 255 && !a.compare_exchange_weak(s, uint8_t(s + 1), std::memory_order_relaxed)) {}
  };
  run.BeginUnits(int64_t(W) * H, ECalcPoll::Report);
  const EPoolEnd end = run.Pool(int(order.size()), [&](CPoolItem& item) {
    const auto [i, j] = order[size_t(item.Index())];
    // Done on every way out, so that no worker waits for a stopped item.
    struct SDone {
      std::atomic<int>& flag;
      ~SDone() {
        flag.store(1, std::memory_order_release);
        flag.notify_all();
      }
    } signal{doneAt(i, j)};
    for (std::atomic<int>* before : {i > 0 ? &doneAt(i - 1, j) : nullptr, j > 0 ? &doneAt(i, j - 1) : nullptr})
      if (before) before->wait(0, std::memory_order_acquire);
    if (!item.Go()) return false;
    const int bx = Ordered(i, nbx, c.sx), by = Ordered(j, nby, c.sy);
    const int x0 = bx * kSubBlock, y0 = by * kSubBlock;
    const int bw = std::min(kSubBlock, W - x0), bh = std::min(kSubBlock, H - y0);
    const int cx = x0 / kSubBlock / c.cellK, cy = y0 / kSubBlock / c.cellK;
    bool first = false;
    {
      std::lock_guard lock(gridLock);
      const size_t cell = size_t(cy) * c.gw + cx;
      if (cell < cellStarted.size() && !cellStarted[cell]) {
        cellStarted[cell] = first = true;
        const uint8_t inWork = 246;
        c.grid->SetPixel(cx, cy, &inWork);
      }
    }
    SMapBlock<float> origins;
    origins.Fill(*c.hf, x0, y0, x0 + bw - 1, y0 + bh - 1);
    int shaded = 0;
    for (int yy = 0; yy < bh; ++yy) {
      item.Units(bw);
      if (!item.Go()) return false;
      const int y = y0 + Ordered(yy, bh, c.sy);
      int64_t steps = 0;
      for (int xx = 0; xx < bw; ++xx) {
        const int x = x0 + Ordered(xx, bw, c.sx);
        float h = 0;
        if (const float* hp = origins.At(x, y))
          h = *hp;
        else if (!c.hf->GetPixel(x, y, &h))
          return ReportError("calc_SH_GenMap error\r\n - cannot retrieve heightfield pixel"), false;
        const uint8_t s = std::atomic_ref<uint8_t>(counts[size_t(y) * W + x]).load(std::memory_order_relaxed);
        if (s != 0) ++shaded;
        if (s > c.limit) continue;
        steps += CastRay(c.ray, x, y, h, height, mark);
      }
      item.ThrottleUnits(steps, kThrottleMul);
    }
    if (first) {
      std::lock_guard lock(gridLock);
      const uint8_t key = ShadedKey(shaded);
      c.grid->SetPixel(cx, cy, &key);
    }
    return true;
  });
  if (end != EPoolEnd::kDone) return false;
  // Back into the map: the counts of every pixel, as the casts left them.
  return c.sh->ForEachSpan<uint8_t>(c.sh->GetRect(), [&](int x, int y, uint8_t* p, int n) {
    std::memcpy(p, &counts[size_t(y) * W + x], size_t(n));
  }) || (ReportError("calc_SH_GenMap error\r\n - cannot set shadow map pixels"), false);
}

}  // namespace

bool calc_SH_GenMap() {
  CCalcRun run("calc_SH_GenMap");
  WriteLogStr("Calculating shadow map");
  if (!run.FetchGroup("cannot get group handle")) return false;
  CMapGroup* group = run.Group();
  CMapWrap *lm = nullptr, *sh = nullptr, *hf = nullptr, *wm = nullptr;
  if (!GetMap("LM", &lm) || !lm) return run.Fail("cannot get light map handle");
  if (!GetMap("SH", &sh) || !sh) return run.Fail("cannot get shadow map handle");
  // The caller's busy flag on the shadow map ends with this function.
  struct SClearBusy {
    CMapWrap* map;
    ~SClearBusy() { map->SetBusyFlag(false); }
  } clearBusy{sh};
  if (!GetMap("HF", &hf) || !hf) return run.Fail("cannot get heightfield handle");
  float azim = 0, elev = 0;
  bool useWM = false;
  if (!group->GetSetting("LM.Azim", azim)) return run.Fail("cannot get Azim setting");
  if (!group->GetSetting("LM.Elev", elev)) return run.Fail("cannot get Elev setting");
  if (!group->GetSetting("LM.UseWM", useWM)) return run.Fail("cannot get UseWM setting");
  if (useWM) {
    if (!GetMap("WM", &wm) || !wm) return run.Fail("cannot get water map handle");
    if (!wm->IsInitAs(MAPTYPE_WM)) wm = nullptr;
  }
  int32_t multiCastMax = Preset<int32_t>(kPresetMax, 4);
  Preset<double>(kPresetDiv, 0.005);
  const float threshold = Preset<float>(kPresetThreshold, 10.0f);
  if (multiCastMax < 1) multiCastMax = 1;

  if (!hf->IsInitAs(MAPTYPE_HF)) return run.Fail("heightfield not initialised");
  if (!lm->IsInit() || sh->GetWidth() != lm->GetWidth() || sh->GetHeight() != lm->GetHeight())
    return run.Fail("shadow map is incorrect size");
  if (!sh->IsInitAs(MAPTYPE_BYTE)) return run.Fail("shadow map is incorrect type");

  const SShadowAzim az = SnapShadowAzimuth(azim);
  if (az.axialX || az.axialY) {
    WriteLogStr("calc_SH_GenMap event:\r\n - Disabling shadow multi-casting for axial lighting");
    multiCastMax = 1;
  } else if (threshold > 0) {
    // Off-axis: farther than the threshold from both axes of the quadrant.
    const double q = std::fmod(az.deg, 90.0);
    if (q > threshold && 90.0 - q > threshold) {
      WriteLogStr("calc_SH_GenMap event:\r\n - Disabling shadow multi-casting for off-axis lighting");
      multiCastMax = 1;
    }
  }
  const int W = lm->GetWidth(), H = lm->GetHeight();
  SShadowRay ray;
  ray.hf = hf;
  ray.wm = wm;
  ray.sh = sh;
  ray.v = ShadowStep(az.deg, elev, false);
  ray.rv = ShadowStep(az.deg, elev, true);
  ray.width = hf->GetWidth();
  ray.height = hf->GetHeight();
  ray.horizScale = lm->GetHorizScale();
  ray.wrap = hf->GetWrapFlag();
  ray.axialX = az.axialX;
  ray.axialY = az.axialY;
  ray.kLimit = int(std::sqrt(double(W) * W + double(H) * H));
  ray.throttleMul = kThrottleMul;
  const int sx = ray.v.x > 0 ? 1 : -1, sy = ray.v.y > 0 ? 1 : -1;

  // Progress grid: cells of k x k sub-blocks.
  const int subX = (W + kSubBlock - 1) / kSubBlock, subY = (H + kSubBlock - 1) / kSubBlock;
  int k = 1;
  while (int64_t((subX + k - 1) / k) * ((subY + k - 1) / k) > 16384) ++k;
  const int gw = (subX + k - 1) / k, gh = (subY + k - 1) / k;
  CMapWrap* grid = run.ProgressGrid(gw, gh, MAPTYPE_BYTE, false);
  if (!grid) return ReportError("calc_SH_GenMap error\r\n - cannot create progress map"), false;
  run.OpenProgressGrid("Casting shadows", 1, true, true);
  const int limit = std::clamp(multiCastMax, 4, 255);
  const int B = lm->GetMosaicFlag() && lm->GetMosaicTileSize() > 0 ? lm->GetMosaicTileSize() : kGridBlock;
  const float hfScale = hf->GetHorizScale();
  WriteLogStr(StrFormat(
      "\r\nStarting calc_SH_GenMap with following settings:\r\nLM.nx = %d\r\nLM.ny = %d\r\nTileSize = %d\r\nnTilesX = "
      "%d\r\nnTilesY = %d\r\nBlockSize = %d\r\nLM_in_HF = %d\r\nHF_in_LM = %f\r\nAzimDeg = %f\r\nElevDeg = "
      "%f\r\nAzimRad = %f\r\nElevRad = %f\r\nv = { %f, %f, %f}\r\nrefv = { %f, %f, %f}\r\nIsAxialX = %d\r\nIsAxialY = "
      "%d\r\nWaterFlag = %d\r\nShadowCountLimit = %d\r\nMultiCastMax = %d\r\nkLimit = %d\r\nHF.nx = %d\r\nHF.ny = "
      "%d\r\nHF.HorizScale = %f\r\nHF.WrapFlag = %d\r\n",
      W, H, B, (W + B - 1) / B, (H + B - 1) / B, kSubBlock, 1, 1.0, az.deg, double(elev), az.deg / 180.0 * kPi,
      elev / 180.0 * kPi, ray.v.x, ray.v.y, ray.v.z, ray.rv.x, ray.rv.y, ray.rv.z, int(az.axialX), int(az.axialY),
      int(wm != nullptr), limit, multiCastMax, ray.kLimit, ray.width, ray.height, double(hfScale), int(ray.wrap)));

  SShadowCast cast{lm, sh, hf, grid, ray, W, H, sx, sy, limit, k, gw, gh};
  const bool pooled = !hf->GetWrapFlag() && !sh->GetWrapFlag() && int64_t(W) * H <= kMaxPooledPixels;
  if (!(pooled ? CastPooled(run, cast) : CastSerial(run, cast, B))) return false;
  sh->SetMapFlag(MAPFLAG_IsReady, true);
  sh->SetMapFlag(MAPFLAG_IsInvalid, false);
  run.RecordRunTime("LM.CastShadows");
  return true;
}

}  // namespace vorn
