#include "calc/derived/ShadowMap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/CalcFrame.h"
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

void calc_SH_CastRay(const SShadowRay& r, int x0, int y0, float z0) {
  double px = x0, py = y0, z = z0;
  SRayStep step = r.v;
  bool inWater = false;
  for (int k = 1; k < r.kLimit; ++k) {
    if (r.ctx && r.throttleCount) r.ctx->ThrottleWork(r.throttleMul, r.throttleCount);
    if (!r.axialX) px += step.x;
    if (!r.axialY) py += step.y;
    z += r.horizScale * step.z;
    const double qx = px * r.scale, qy = py * r.scale;
    if (!std::isfinite(qx) || !std::isfinite(qy)) return;
    if (!r.wrap && (qx < 0 || qx > r.width || qy < 0 || qy > r.height)) return;
    float t = 0.0f;
    if (!LinInterp(*r.hf, qx, qy, &t)) return;
    if (t - z > 0) {
      if (k > 2) return;
      continue;
    }
    // Positions far beyond a wrapping map's int range stop the ray.
    if (std::fabs(px) > 2.0e9 || std::fabs(py) > 2.0e9) return;
    const int ix = int(px), iy = int(py);
    if (ix != x0 || iy != y0) {
      uint8_t s = 0;
      if (r.sh->GetPixel(ix, iy, &s) && s < 255) {
        ++s;
        r.sh->SetPixel(ix, iy, &s);
      }
    }
    if (r.wm && !inWater) {
      WMpxl w{};
      if (LinInterp(*r.wm, qx, qy, &w) && w.Type != 0 && w.Level > z) {
        step = r.rv;
        inWater = true;
      }
    }
  }
}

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
  ray.ctx = run.Context();
  int32_t throttleCount = 0;
  ray.throttleCount = &throttleCount;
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
  const int64_t progMax = int64_t(W) * H / 4096;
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

  std::vector<uint8_t> cellStarted(size_t(gw) * gh, 0);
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
              if (s > limit) continue;
              calc_SH_CastRay(ray, x, y, h);
            }
          }
          if (first) {
            const int ch = std::min(shaded * 10 / 4096, 10);
            const uint8_t key = ch == 10 ? 0 : uint8_t(150 - ch);
            grid->SetPixel(cx, cy, &key);
          }
        }
      }
    }
  }
  sh->SetMapFlag(MAPFLAG_IsReady, true);
  sh->SetMapFlag(MAPFLAG_IsInvalid, false);
  run.RecordRunTime("LM.CastShadows");
  return true;
}

}  // namespace vorn
