/*
 * Lights the terrain: each pixel gets an ambient part from the tilt of its normal and a sun part
 * from the angle to the light, with optional shadows, highlights and absorption under water.
 * calc_LM_GenMap checks the maps, takes their busy flags, renews the targets, has shadows cast and
 * then calls calc_LM_lighting. That reads the settings and writes one record per tile, which
 * qevfunc_calc_LM_GenTile reads back by the same names. A tile needing normals alone goes through
 * CLightRowCache and CLightKernel::Row, others through Pixel; both routes must give the same
 * bytes, or tiles would differ.
 */
#include "calc/derived/LightMap.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "calc/CalcFrame.h"
#include "calc/derived/ShadowMap.h"
#include "calc/derived/TileJobs.h"
#include "core/Report.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/progress/CalcContext.h"
#include "maps/MapCopy.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WrapperTable.h"
#include "platform/MsgBox.h"
#include "platform/Time.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

constexpr float kPi = 3.14159f;
constexpr float kRefraction = 0.7518797f;  // 1 / 1.33
// Exactly half of kPi in float, so an elevation of 90 degrees gives an angle of incidence of 0 in
// LightVectors.
constexpr float kHalfPi = 1.570795f;
constexpr const char* kInvalidHF = "Heightfield data has been invalidated\r\nPlease re-calculate map before proceeding";
constexpr const char* kInvalidTN =
    "Terrain normals data has been invalidated\r\nPlease re-calculate map before proceeding";
constexpr const char* kInvalidWM = "Water map data has been invalidated\r\nPlease re-calculate map before proceeding";

// NaN becomes 0. The inner clamp comes before the cast because converting an out-of-range double
// to int is undefined. 126.9 gives 126 and -0.9 gives 0.
int8_t VecByte(double v) {
  if (!(v == v)) return 0;
  return int8_t(std::clamp(int(std::clamp(v, -200.0, 200.0)), -128, 127));  // toward zero
}

uint8_t ClampByte(float v) {
  // Written as a negated test so that NaN lands here as well as zero and negative values.
  if (!(v > 0)) return 0;
  if (v >= 255.0f) return 255;
  return uint8_t(int(v));
}

// Length of a byte vector, in single precision as the cosine takes it.
float ByteLength(const int v[3]) { return std::sqrt(float(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])); }

// A null map or one that is not a mosaic counts as locked. Callers can therefore list maps they do
// not use as null and need no test of their own.
bool LockArea(CMapWrap* map, int x1, int x2, int y1, int y2, bool lock) {
  return !map || !map->GetMosaicFlag() || map->SetMosaicLockArea(x1, x2, y1, y2, lock);
}

// The maps of a light run.
bool FetchLightMaps(const CCalcRun& run, CMapWrap** lm, CMapWrap** specLM, CMapWrap** sh, CMapWrap** tn, CMapWrap** hf,
                    CMapWrap** wm) {
  // Every one of the six handles must be found, even for a run without water or shadows. Whether a
  // map is initialised is left to the callers.
  return FetchProjectMaps(run, {{"LM", lm, "cannot get light map handle"},
                                {"SpecLM", specLM, "cannot get specular light map handle"},
                                {"SH", sh, "cannot get shadow map handle"},
                                {"TN", tn, "cannot get terrain normals handle"},
                                {"HF", hf, "cannot get heightfield handle"},
                                {"WM", wm, "cannot get water map handle"}});
}

}  // namespace

// Elevation is measured up from the horizon, and azimuth from +y towards +x. An elevation of 30
// and an azimuth of 90 give the byte vector (109, 0, 63): cos 30 * 127 = 109.98 and sin 30 * 127 =
// 63.5, both cut toward zero.
SLightVectors LightVectors(float elevDeg, float azimDeg, bool fresnel, float defaultTx) {
  SLightVectors r;
  const float el = elevDeg / 180.0f * kPi, az = azimDeg / 180.0f * kPi;
  // The byte vectors are scaled in double: a sun at 90 degrees (sin just
  // below 1) gives z = 126, as stored light maps have it.
  auto vec = [&](double e) {
    return Vector3c{VecByte(std::cos(e) * std::sin(double(az)) * 127.0),
                    VecByte(std::cos(e) * std::cos(double(az)) * 127.0), VecByte(std::sin(e) * 127.0)};
  };
  r.vl = vec(el);
  // Snell's law on the horizontal part of the ray gives its elevation under water: 30 degrees
  // becomes about 49. Even a sun on the horizon gives about 41, so for elevations from 0 to 90 the
  // sine that Pixel divides by stays well above 0.
  r.refincl = std::acos(std::cos(el) * kRefraction);
  r.rvl = vec(r.refincl);
  r.Tx = r.TxAmb = defaultTx;
  // Only the direct light is reduced; TxAmb keeps the default. At 90 degrees both angles are about
  // 0 and the quotients below would come close to 0 / 0, so that case is left out.
  if (fresnel && elevDeg < 90.0f) {
    const float ti = kHalfPi - el, tt = kHalfPi - r.refincl;
    const float ts = 2 * std::sin(tt) * std::cos(ti) / std::sin(ti + tt);
    const float tp = 2 * std::sin(tt) * std::cos(ti) / (std::sin(ti + tt) * std::cos(ti - tt));
    // The mean of the amplitude coefficients for the two polarisations, squared below to scale the
    // transmitted light. A low sun makes cos(ti) small, so little of its light enters the water.
    const float t = (ts + tp) / 2;
    r.Tx = t * t * defaultTx;
  }
  return r;
}

// Works out once whatever does not depend on the pixel. The lengths are computed from m_vl and
// m_rvl, and members are initialised in the order the class declares them, so the vectors must be
// declared before the lengths.
CLightKernel::CLightKernel(const SLightParams& p)
    : m_vl{p.lv.vl.x, p.lv.vl.y, p.lv.vl.z},
      m_rvl{p.lv.rvl.x, p.lv.rvl.y, p.lv.rvl.z},
      m_lenVl(ByteLength(m_vl)),
      m_lenRvl(ByteLength(m_rvl)),
      m_h(p.sunAmbRatio * p.intensity),
      m_sun{float(p.sun.r), float(p.sun.g), float(p.sun.b)},
      m_spec{float(p.spec.r), float(p.spec.g), float(p.spec.b)},
      m_specular(p.specular),
      m_sinRefincl(std::sin(p.lv.refincl)),
      m_tx(p.lv.Tx),
      m_txAmb(p.lv.TxAmb) {
  // sunAmbRatio divides the intensity: m_h is the sun's share and this is the rest. At a ratio of
  // 1 the sky gives nothing.
  const float sky = (1.0f - p.sunAmbRatio) * p.intensity;
  const float amb[3] = {float(p.amb.r), float(p.amb.g), float(p.amb.b)};
  // One ambient colour for each possible z byte, at index z + 128. The weight is 1 for a normal
  // pointing up (z = 127), 0.5 for a level one and 0 at -127. With a channel of 200, sky 0.5 and z
  // = 0 the entry is 200 * 0.25 = 50.
  for (int z = -128; z < 128; ++z) {
    const float a = 0.5f + 0.5f * float(z) / 127.0f;
    const float s = sky * a;
    for (int c = 0; c < 3; ++c) m_amb[z + 128][c] = std::trunc(amb[c] * s);
  }
  const float* A = &p.absDepth.x;
  // The rate makes exp(-k * A) one half, so A is the depth over which a channel loses half its
  // light: with A = 4, a path of 8 leaves a quarter.
  for (int c = 0; c < 3; ++c) m_absRate[c] = 0.6931472f / A[c];
  // Four at a time truncates through int, which holds the products only
  // while the sun share and the sky terms stay far below 2^31 / 255.
  m_rowVector = m_lenVl != 0 && std::fabs(m_h) <= 1e6f;
  for (const auto& z : m_amb)
    for (float v : z) m_rowVector = m_rowVector && std::fabs(v) <= 1e9f;
}

// Either output may be null. A nonzero shadow removes the sun and the highlight but leaves the
// ambient light, so shaded ground does not turn black by itself.
void CLightKernel::Pixel(const Vector3c& n, uint8_t shadow, float depth, ColourRGB* out, ColourRGB* spec) const {
  // A NaN depth fails this test and is treated as dry.
  const bool wet = depth > 0;
  // Cosine of the angle between n and the light vector; 0 for a zero
  // vector. The byte products and their sums are exact in float.
  const int* v = wet ? m_rvl : m_vl;
  const float lv = wet ? m_lenRvl : m_lenVl;
  const float la = std::sqrt(float(n.x * n.x + n.y * n.y + n.z * n.z));
  float d = 0;
  if (la != 0 && lv != 0) d = float(n.x * v[0] + n.y * v[1] + n.z * v[2]) / (la * lv);
  // Surfaces turned away from the light get no sun; the negated form sends NaN to 0 too.
  if (!(d > 0)) d = 0;
  float sun[3] = {}, sp[3] = {};
  if (shadow == 0) {
    const float hd = m_h * d;
    // Each part is truncated before they are added, and Row does the same. A sun part of 127.5 and
    // an ambient part of 50.7 give 127 + 50 = 177, not 178.
    for (int c = 0; c < 3; ++c) sun[c] = std::trunc(m_sun[c] * hd);
    if (m_specular) {
      // The highlight uses the fifth power of the same cosine and no viewing direction: a cosine
      // of 0.9 keeps about 0.59 of it, 0.5 only about 0.03.
      const float pw = d * d * d * d * d * m_h;
      for (int c = 0; c < 3; ++c) sp[c] = std::trunc(m_spec[c] * pw);
    }
  }
  const float* amb = m_amb[n.z + 128];
  uint8_t o[3], q[3];
  if (!wet) {
    for (int c = 0; c < 3; ++c) o[c] = ClampByte(amb[c] + sun[c]), q[c] = ClampByte(sp[c]);
  } else {
    // Sunlight crosses the water on a slant, so its path is longer than the depth: at a refracted
    // elevation of 49.4 degrees a depth of 2 gives about 2.63. Ambient light is absorbed over the
    // plain depth.
    const float S = depth / m_sinRefincl;
    for (int c = 0; c < 3; ++c) {
      const float k = m_absRate[c];
      const float ts = std::exp(-k * S) * m_tx, ta = std::exp(-k * depth) * m_txAmb;
      // The sum is truncated after absorption, on top of the truncation of its parts.
      o[c] = ClampByte(std::trunc(amb[c] * ta + sun[c] * ts));
      q[c] = ClampByte(std::trunc(ts * sp[c]));
    }
  }
  if (out) *out = {o[0], o[1], o[2]};
  if (spec) *spec = {q[0], q[1], q[2]};
}

// Gives what Pixel gives for dry, unshadowed pixels without highlights. Whole groups of four go
// through SSE2 and the remainder through Pixel: a count of 10 makes two groups and two single
// pixels.
void CLightKernel::Row(const Vector3c* n, ColourRGB* out, int count) const {
  int i = 0;
  if (m_rowVector) {
    const __m128 lenVl = _mm_set1_ps(m_lenVl), h = _mm_set1_ps(m_h), zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
    for (; i + 4 <= count; i += 4) {
      // The byte sums in int (exact), then the cosine as Pixel takes it.
      alignas(16) int32_t sq[4], dot[4], rgb[3][4];
      const float* amb[4];
      for (int k = 0; k < 4; ++k) {
        const Vector3c& v = n[i + k];
        // At most 3 * 128 * 128 = 49152, so the sums fit in int and convert to float exactly.
        sq[k] = v.x * v.x + v.y * v.y + v.z * v.z;
        dot[k] = v.x * m_vl[0] + v.y * m_vl[1] + v.z * m_vl[2];
        amb[k] = m_amb[v.z + 128];
      }
      const __m128 la = _mm_sqrt_ps(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(sq))));
      __m128 d =
          _mm_div_ps(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(dot))), _mm_mul_ps(la, lenVl));
      // A zero normal has divided 0 by 0, and the mask clears that NaN. The light vector's own
      // length cannot be zero here, since m_rowVector requires it.
      d = _mm_and_ps(d, _mm_cmpneq_ps(la, zero));  // a zero normal: 0
      d = _mm_and_ps(d, _mm_cmpgt_ps(d, zero));    // below 0 (or NaN): 0
      const __m128 hd = _mm_mul_ps(h, d);
      for (int c = 0; c < 3; ++c) {
        // The trip through int stands in for std::trunc, for which SSE2 has no instruction. It is
        // the reason for the limits behind m_rowVector.
        const __m128 sun = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(_mm_set1_ps(m_sun[c]), hd)));
        const __m128 sky = _mm_set_ps(amb[3][c], amb[2][c], amb[1][c], amb[0][c]);
        // ClampByte: 0 up to 0, 255 from 255, truncated between.
        const __m128 o = _mm_min_ps(_mm_max_ps(_mm_add_ps(sky, sun), zero), top);
        // The results are held channel by channel, so the loop below turns them back into pixels.
        _mm_store_si128(reinterpret_cast<__m128i*>(rgb[c]), _mm_cvttps_epi32(o));
      }
      for (int k = 0; k < 4; ++k) out[i + k] = {uint8_t(rgb[0][k]), uint8_t(rgb[1][k]), uint8_t(rgb[2][k])};
    }
  }
  for (; i < count; ++i) Pixel(n[i], 0, 0.0f, &out[i], nullptr);
}

namespace {
uint32_t NormalKey(const Vector3c& v) {
  // The casts to uint8_t stop a negative byte from spreading its sign over the other fields. Bit
  // 24 is set in each key, so no normal has key 0, not even (0, 0, 0); (0, 0, 127) gives
  // 0x017F0000.
  return uint32_t(uint8_t(v.x)) | uint32_t(uint8_t(v.y)) << 8 | uint32_t(uint8_t(v.z)) << 16 | 1u << 24;
}
}  // namespace

// The key holds the normal alone, so the stored colours are valid for this one kernel. Other light
// settings need another cache.
CLightRowCache::CLightRowCache(const CLightKernel& kernel) : m_kernel(kernel), m_table(size_t(1) << kBits) {}

void CLightRowCache::Row(const Vector3c* n, ColourRGB* out, int count) {
  // Where most normals are new (rough terrain) the table costs more than
  // it saves: the next runs go straight to the kernel, then it is tried
  // again.
  if (m_skip > 0) {
    --m_skip;
    m_kernel.Row(n, out, count);
    return;
  }
  // The top kBits bits of the 32-bit product form the index, which therefore stays inside the
  // table of 2^kBits entries.
  auto slot = [](uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kBits); };
  // Hits are copied at once, while misses are packed together with their positions so that the
  // kernel can take them as one run and use its groups of four.
  m_missN.resize(size_t(count));
  m_missAt.resize(size_t(count));
  int misses = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t key = NormalKey(n[i]);
    const SEntry& e = m_table[slot(key)];
    // The whole key is compared, so two normals that share a slot cause a miss and never a wrong
    // colour.
    if (e.key == key) {
      out[i] = e.rgb;
    } else {
      m_missN[size_t(misses)] = n[i];
      // The table is filled only after this loop, so a new normal that occurs ten times in the row
      // counts as ten misses.
      m_missAt[size_t(misses++)] = i;
    }
  }
  if (misses == 0) return;
  // More than half, with the half rounded down: 5 misses in a row of 9 are enough. The present row
  // is still finished through the table.
  if (misses > count / 2) m_skip = kSkipRuns;
  m_missOut.resize(size_t(misses));
  m_kernel.Row(m_missN.data(), m_missOut.data(), misses);
  // Puts each colour back at its place in the row and remembers it. When several misses share a
  // slot, the last one stays.
  for (int j = 0; j < misses; ++j) {
    const uint32_t key = NormalKey(m_missN[size_t(j)]);
    out[m_missAt[size_t(j)]] = m_missOut[size_t(j)];
    m_table[slot(key)] = {key, m_missOut[size_t(j)]};
  }
}

void LightPixel(const SLightParams& p, const Vector3c& n, uint8_t shadow, float depth, ColourRGB* out,
                ColourRGB* spec) {
  // Builds the whole kernel, ambient table included, for a single pixel. Loops should keep a
  // CLightKernel and call Pixel or Row on it.
  CLightKernel(p).Pixel(n, shadow, depth, out, spec);
}

// ---- The tile function ----

bool qevfunc_calc_LM_GenTile(CVar*, CVar* hArgs) {
  CTileWork work("qevfunc_calc_LM_GenTile", " error\r\n - ");
  // The argument is one tile's record. HF, TN, LM, the ratios and the progress entries are
  // required; the light values below fall back to defaults when absent.
  CVarList* info = work.Record(hArgs);
  if (!info || !work.ReadArea(*info)) return false;
  CMapWrap* hf = RecordMap(*info, "maps.pHF");
  if (!hf) return work.Fail("cannot retrieve heightfield");
  CMapWrap* tn = RecordMap(*info, "maps.pTN");
  if (!tn) return work.Fail("cannot retrieve normals map");
  CMapWrap* lm = RecordMap(*info, "maps.pLM");
  if (!lm) return work.Fail("cannot retrieve light map");
  // These four may be null. A feature whose map is missing is switched off where its flag is read,
  // so the code below can rely on flag and map together.
  CMapWrap* am = RecordMap(*info, "maps.pAM");
  CMapWrap* wm = RecordMap(*info, "maps.pWM");
  CMapWrap* sh = RecordMap(*info, "maps.pSH");
  CMapWrap* specLM = RecordMap(*info, "maps.pSpecLM");
  // The ratios place the tile on the other maps: each must be there and
  // at least 1.
  int32_t ratio[3] = {};
  static const char* const kRatios[3] = {"params.LM_in_HF", "params.TN_in_HF", "params.AM_in_HF"};
  for (int i = 0; i < 3; ++i) {
    if (!info->GetValueA(kRatios[i], ratio[i])) return work.FailF("cannot retrieve %s", kRatios[i]);
    if (ratio[i] < 1) return work.FailF("invalid %s (%d)", kRatios[i], ratio[i]);
  }
  const int K = ratio[0], tnInHF = ratio[1], amInHF = ratio[2];
  SLightParams p;
  p.intensity = info->ValueOr<float>("params.Intensity", 1.0f);
  p.sunAmbRatio = info->ValueOr<float>("params.SunAmbRatio", 1.0f);
  p.sun = info->ValueOr<ColourRGB>("params.SunClr", ColourRGB{});
  p.amb = info->ValueOr<ColourRGB>("params.AmbClr", ColourRGB{});
  p.spec = info->ValueOr<ColourRGB>("params.SpecClr", ColourRGB{});
  p.lv.vl = info->ValueOr<Vector3c>("params.vl", Vector3c{});
  p.lv.rvl = info->ValueOr<Vector3c>("params.rvl", Vector3c{});
  p.lv.refincl = info->ValueOr<float>("params.refincl", 0.0f);
  p.lv.Tx = info->ValueOr<float>("params.Tx", 1.0f);
  p.lv.TxAmb = info->ValueOr<float>("params.TxAmb", 1.0f);
  p.absDepth = info->ValueOr<Vector3f>("params.AbsDepth", Vector3f{1, 1, 1});
  const bool waterFlag = info->ValueOr<bool>("params.WaterFlag", false) && wm;
  const bool shadowFlag = info->ValueOr<bool>("params.ShadowFlag", false) && sh;
  p.specular = info->ValueOr<bool>("params.SpecularFlag", false) && specLM;
  static const char* const kProg[5] = {"prog.hProgMap", "prog.pProgCnt64", "prog.hProgMax64", "prog.pSleepCnt32",
                                       "prog.pSleepMax32"};
  // Without a project the light tile fails without a message of its own.
  if (!work.ReadProg(*info, kProg, nullptr)) return false;

  const STileRect& a = work.area;
  // One area to lock, in the map's own pixels, with the short name used in messages.
  struct SLock {
    CMapWrap* map;
    int x1, x2, y1, y2;
    const char* code;
  };
  // One pixel of the normals, water and heights a light pixel: the tile
  // reads them, and the shadows, at its own pixels only, and locks no
  // more, so that a small cache feeds more workers. Other ratios read
  // between pixels and lock past the tile.
  const bool ownPixels = K == 1 && tnInHF == 1;
  const int m = ownPixels ? 0 : 1;
  // Light pixels are scaled to each map's own. With K = 2, TN_in_HF = 1 and a tile from x = 64 to
  // 127, the normals are locked from 32 to (127 + 1) / 2 = 64. The order of the rows matters,
  // because the unlocking at the end picks them by index.
  const SLock locks[] = {
      {lm, a.x1, a.x2, a.y1, a.y2, "LM"},
      {am, amInHF * a.x1 / K, amInHF * (a.x2 + 1) / K, amInHF * a.y1 / K, amInHF * (a.y2 + 1) / K, "AM"},
      {tn, tnInHF * a.x1 / K, tnInHF * (a.x2 + m) / K, tnInHF * a.y1 / K, tnInHF * (a.y2 + m) / K, "TN"},
      // Only the maps the tile reads: locking a mosaic's tiles loads them.
      {waterFlag ? wm : nullptr, a.x1 / K, a.x2 / K + m, a.y1 / K, a.y2 / K + m, "WM"},
      {waterFlag ? hf : nullptr, a.x1 / K - 2 * m, a.x2 / K + 2 * m, a.y1 / K - 2 * m, a.y2 / K + 2 * m, "HF"},
      {shadowFlag ? sh : nullptr, a.x1 - m, a.x2 + m, a.y1 - m, a.y2 + 2 * m, "SH"},
      {p.specular ? specLM : nullptr, a.x1, a.x2, a.y1, a.y2, "SpecLM"},
  };
  int locked = 0;
  for (const SLock& l : locks) {
    if (!LockArea(l.map, l.x1, l.x2, l.y1, l.y2, true)) {
      // Gives back only the areas already locked, newest first, so that a failed tile leaves none
      // of them locked.
      for (int i = locked - 1; i >= 0; --i)
        LockArea(locks[i].map, locks[i].x1, locks[i].x2, locks[i].y1, locks[i].y2, false);
      return work.FailF("cannot set tile locks for %s", l.code);
    }
    ++locked;
  }

  work.SetCellSide(lm->GetWidth());
  // Two samples per cell side: a cell of 16 is sampled at multiples of 8. The minimum of 1 keeps
  // the remainders below from dividing by zero.
  const int step = std::max(work.cellSide / 2, 1);
  const int W = lm->GetWidth(), H = lm->GetHeight();
  // Kernel and cache belong to this call alone, so tiles running at the same time share neither.
  const CLightKernel kernel(p);
  CLightRowCache rowCache(kernel);
  // Dry, unshadowed and without highlights, a pixel needs its normal only.
  const bool normalOnly = !waterFlag && !shadowFlag && !p.specular;
  SCellMean mean;
  // The shadow, water and heightfield pixels of the row in work, read as
  // spans; the specular pixels of the row, written as one span.
  SMapBlock<uint8_t> shRow;
  SMapBlock<WMpxl> wmRow;
  SMapBlock<float> hfRow;
  std::vector<ColourRGB> specRow;
  // rowX1 is the map column of specRow[0], and specMade counts the pixels finished from there. A
  // row that stops early then writes just those.
  int rowX1 = 0, specMade = 0;
  auto specFailed = [&](int x, int y) {
    ReportErrorF(
        "qevfunc_calc_LM_GenTile error error:\r\n - cannot set SpecLM pixel %d, %d\r\n - LM size was %d x "
        "%d\r\n - LM_in_HF was %d",
        x, y, W, H, K);
    return false;
  };
  // A specular row goes as a span when it lies inside the specular map.
  const bool specSpans = p.specular && specLM->GetPixelSize() == int(sizeof(ColourRGB)) && !specLM->GetWrapFlag();
  // Tests the whole row at once. When it fails, specRow stays empty and pixel() writes each
  // highlight through SetPixel instead.
  auto inSpec = [&](int x1, int x2, int y) {
    return specSpans && x1 >= 0 && y >= 0 && x2 < specLM->GetWidth() && y < specLM->GetHeight();
  };
  // One pixel from its normal; false after its message.
  auto pixel = [&](int x, int y, const Vector3c& n, ColourRGB& out) {
    float depth = 0;
    if (waterFlag) {
      WMpxl w{};
      float alt = 0;
      bool got = false;
      // At one light pixel per height pixel the row blocks are read directly, and a pixel they do
      // not hold is fetched singly. Otherwise both maps are interpolated: with K = 4, x = 10 reads
      // at 2.5.
      if (K <= 1) {
        const WMpxl* wp = wmRow.At(x, y);
        const float* hp = hfRow.At(x, y);
        got = (wp ? (w = *wp, true) : wm->GetPixel(x, y, &w)) && (hp ? (alt = *hp, true) : hf->GetPixel(x, y, &alt));
      } else {
        got = LinInterp(*wm, double(x) / K, double(y) / K, &w) && LinInterp(*hf, double(x) / K, double(y) / K, &alt);
      }
      // A level of 12 over ground at 9.5 gives a depth of 2.5. Water of type 0, ground at or above
      // the level, or a failed read leaves 0, and the pixel is lit as dry.
      if (got && w.Type != 0 && w.Level - alt > 0) depth = w.Level - alt;
    }
    uint8_t shadow = 0;
    if (shadowFlag) {
      // Unlike the water, a shadow pixel that cannot be read stops the tile.
      if (const uint8_t* s = shRow.At(x, y)) {
        shadow = *s;
      } else if (!sh->GetPixel(x, y, &shadow)) {
        ReportError("calc_LM_lighting_area error\r\n - cannot retrieve shadow map pixel");
        return false;
      }
    }
    ColourRGB spec{};
    kernel.Pixel(n, shadow, depth, &out, &spec);
    if (p.specular) {
      if (!specRow.empty()) {
        specRow[size_t(x - rowX1)] = spec;
        specMade = x - rowX1 + 1;
      } else if (!specLM->SetPixel(x, y, &spec)) {
        return specFailed(x, y);
      }
    }
    return true;
  };
  // A row of a cell: the normals read and the light written as spans.
  bool ok = work.WalkRows(
      [&](int y, int x1, int x2) {
        // The cells may reach past the light map, so the row is cut to it; both ends are
        // inclusive.
        x1 = std::max(x1, 0), x2 = std::min(x2, W - 1);
        if (y < 0 || y >= H || x2 < x1) return true;  // pixels outside the light map
        bool failed = false;
        // In such a row the loop below starts at the first multiple of step: for a span from x =
        // 13 with step 8, (8 - 5) % 8 = 3 leads to x = 16.
        const bool sampleRow = y % step == 0;
        if (!normalOnly) {
          // The results of Fill are not tested, because pixel() falls back to GetPixel wherever At
          // returns null.
          if (shadowFlag) shRow.Fill(*sh, x1, y, x2, y);
          if (waterFlag && K <= 1) wmRow.Fill(*wm, x1, y, x2, y), hfRow.Fill(*hf, x1, y, x2, y);
          rowX1 = x1, specMade = 0;
          specRow.clear();
          if (inSpec(x1, x2, y)) specRow.resize(size_t(x2 - x1 + 1));
        }
        const bool walked = lm->ForEachSpanFrom<const Vector3c, ColourRGB>(
            *tn, {x1, y, x2 - x1 + 1, 1}, x1, y, [&](int x, int yy, const Vector3c* n, ColourRGB* out, int count) {
              if (normalOnly) {
                rowCache.Row(n, out, count);
              } else {
                // Setting failed records that pixel() has given its own message, which keeps the
                // general one below from being added. Returning false ends the walk.
                for (int i = 0; i < count; ++i)
                  if (!pixel(x + i, yy, n[i], out[i])) return !(failed = true);
              }
              // The cell's samples: pixels at multiples of step.
              if (sampleRow)
                for (int i = (step - x % step) % step; i < count; i += step) mean.Add(out[i].r, out[i].g, out[i].b);
              return true;
            });
        // The specular pixels made, as SetPixel would have left them, also
        // when the row stopped early.
        const bool specWritten =
            specMade == 0 || specLM->ForEachSpan<ColourRGB>({x1, y, specMade, 1}, [&](int x, int, ColourRGB* q, int n) {
              std::copy_n(specRow.begin() + (x - x1), n, q);
            });
        // A failed walk takes precedence over a failed highlight row, whose message names the
        // first pixel of the row.
        if (walked) return specWritten || specFailed(x1, y);
        if (!failed) ReportError("calc_LM_lighting_area error\r\n - cannot retrieve TN and/or LM pixels");
        return false;
      },
      [&](int cx, int cy, const STileRect&) { mean.PaintAndReset(work, cx, cy); });
  // Unlocks: LM, SpecLM, SH, AM, TN, HF, WM.
  for (int i : {0, 6, 5, 1, 2, 4, 3}) {
    const SLock& l = locks[i];
    // A failure is remembered but the loop goes on, so the remaining areas are still released.
    if (!LockArea(l.map, l.x1, l.x2, l.y1, l.y2, false)) ok = work.FailF("cannot release tile locks for %s", l.code);
  }
  return ok;
}

// ---- The lighting pass ----

bool calc_LM_lighting() {
  // Takes no busy flags and makes none of the output maps: calc_LM_GenMap has done both before the
  // call. It reads the settings afresh, so changes it should see must be stored in the group
  // first.
  CCalcRun run("calc_LM_lighting");
  WriteLogStr("Calculating bilinear lighting");
  if (!run.FetchGroup("cannot get group handle")) return false;
  CMapGroup* group = run.Group();
  CMapWrap *lm = nullptr, *specLM = nullptr, *sh = nullptr, *tn = nullptr, *hf = nullptr, *wm = nullptr;
  if (!FetchLightMaps(run, &lm, &specLM, &sh, &tn, &hf, &wm)) return false;
  CVarList* settings = group->GetSettingsList() ? group->GetSettingsList()->FindData<CVarList>("LM") : nullptr;
  if (!settings) return run.Fail("cannot get light map settings");
  if (settings->GetCount() == 0) return run.Fail("invalid handle to light map settings");
  float azim = 0, elev = 0, sunAmb = 0, bright = 0, defaultTx = 1.0f;
  bool useWM = false, shadow = false, specular = false, fresnel = false;
  ColourRGB sun{}, amb{}, spec{};
  Vector3f abs{1, 1, 1};
  if (!settings->GetValueA("Azim", azim)) return run.Fail("cannot get Azim setting");
  if (!settings->GetValueA("Elev", elev)) return run.Fail("cannot get Elev setting");
  if (!settings->GetValueA("UseWM", useWM)) return run.Fail("cannot get UseWM setting");
  if (!settings->GetValueA("ShadowFlag", shadow)) return run.Fail("cannot get ShadowFlag setting");
  // Optional, unlike its neighbours: without the entry highlights stay off. The highlight colour
  // is optional as well, and its absence clears SpecularFlag in the tile records.
  settings->GetValueA("SpecularFlag", specular);
  if (!settings->GetValueA("SunAmbRatio", sunAmb)) return run.Fail("cannot get SunAmbRatio setting");
  if (!settings->GetValueA("Brightness", bright)) return run.Fail("cannot get Brightness setting");
  if (!settings->GetValueA("Sun", sun)) return run.Fail("cannot get Sun colour setting");
  if (!settings->GetValueA("Amb", amb)) return run.Fail("cannot get Amb colour setting");
  const bool haveSpec = settings->GetValueA("Spec", spec);
  if (useWM) {
    // A value found only under WaterAbs is stored as AbsRGB and the old entry is removed, so the
    // next run finds it at the first try.
    if (!settings->GetValueA("AbsRGB", abs)) {
      if (!settings->GetValueA("WaterAbs", abs)) return run.Fail("cannot get AbsRGB setting");
      group->SetSetting("LM.AbsRGB", abs);
      group->DelGroupSetting("LM.WaterAbs");
    }
    if (!settings->GetValueA("DoFresnel", fresnel)) return run.Fail("cannot get DoFresnel setting");
    if (!settings->GetValueA("DefaultTx", defaultTx)) return run.Fail("cannot get DefaultTx setting");
  }
  if (shadow) {
    // A wrong type only switches shadows off, but a wrong size ends the run, because the tiles
    // read the shadow map at the light map's own coordinates.
    if (!sh->IsInitAs(MAPTYPE_BYTE)) {
      WriteLogStr("calc_LM_lighting notification:\r\n - shadow map is incorrect type; disabling shadow casting");
      shadow = false;
    } else if (sh->GetWidth() != lm->GetWidth() || sh->GetHeight() != lm->GetHeight()) {
      return run.Fail("shadow map is incorrect size");
    }
  }
  if (useWM && !wm->IsInitAs(MAPTYPE_WM)) useWM = false;
  if (!lm->IsInit() || !tn->IsInitAs(MAPTYPE_TN) || !hf->IsInitAs(MAPTYPE_HF)) return run.Fail("maps not initialised");
  // The specular map is written only when it was made beside the light map.
  const bool specOn =
      specular && specLM->IsInit() && specLM->GetWidth() == lm->GetWidth() && specLM->GetHeight() == lm->GetHeight();

  const int W = lm->GetWidth(), H = lm->GetHeight();
  const int s = TileSideFor(*lm), c0 = LightCellSide(s, W, H);
  const int gw = GridCells(W, c0), gh = GridCells(H, c0);
  CMapWrap* grid = run.ProgressGrid(gw, gh, MAPTYPE_RGB, false);
  if (!grid) return ReportError("calc_LM_lighting error\r\n - cannot create progress map"), false;
  // Without water the transmission is 1 and Fresnel is off, whatever the settings hold.
  const SLightVectors lv = LightVectors(elev, azim, useWM && fresnel, useWM ? defaultTx : 1.0f);
  run.OpenProgressGrid("Calculating lighting", 2, true, true);

  CTileJob job;
  // Progress is counted in grid cells. The cast comes before the product, so the multiplication is
  // done in 64 bits.
  job.Counters().progMax = int64_t(gw) * gh;
  // Indexed by the ETileJobBuild value, so the order must follow that enum. The null entry belongs
  // to kOk, which is not reported.
  static const char* const kBuild[] = {nullptr, "Cannot create tile function args list",
                                       "Cannot create tile function handle", "Cannot retrieve tile function",
                                       "Cannot create tile list"};
  const ETileJobBuild built = job.Begin("calc.LM.GenTile");
  if (built != ETileJobBuild::kOk) return ReportErrorF("calc_LM_lighting error\r\n - %s", kBuild[int(built)]), false;
  for (const STileRect& r : PooledTiles(*lm, CutTiles(s, 0, 0, W - 1, H - 1), W / gw)) {
    // Fills one tile's record; the names must match those the tile function reads. No AM map is
    // attached, so that lock does nothing there.
    const bool added = job.AddTile(r, grid, [&](CVarList& info) {
      bool ok = AttachMap(info, "maps.pHF", hf) && AttachMap(info, "maps.pTN", tn) && AttachMap(info, "maps.pWM", wm) &&
                AttachMap(info, "maps.pLM", lm);
      if (shadow) ok = ok && AttachMap(info, "maps.pSH", sh);
      if (specOn) ok = ok && AttachMap(info, "maps.pSpecLM", specLM);
      // With all ratios at 1 the tile function reads its own pixels only, which is what the feed
      // sources below declare with their margins of 0.
      return ok && info.SetValueA<int32_t>("params.AM_in_HF", 1) && info.SetValueA<int32_t>("params.TN_in_HF", 1) &&
             info.SetValueA<int32_t>("params.LM_in_HF", 1) && info.SetValueA<bool>("params.BumpMapFlag", false) &&
             info.SetValueA<bool>("params.WaterFlag", useWM) && info.SetValueA<bool>("params.ShadowFlag", shadow) &&
             info.SetValueA<bool>("params.SpecularFlag", specOn && haveSpec) &&
             info.SetValueA<bool>("params.AntiAlias", false) && info.SetValueA<float>("params.Intensity", bright) &&
             info.SetValueA<float>("params.SunAmbRatio", sunAmb) && info.SetValueA<ColourRGB>("params.SunClr", sun) &&
             info.SetValueA<ColourRGB>("params.AmbClr", amb) && info.SetValueA<ColourRGB>("params.SpecClr", spec) &&
             info.SetValueA<Vector3c>("params.vl", lv.vl) && info.SetValueA<Vector3c>("params.rvl", lv.rvl) &&
             info.SetValueA<float>("params.refincl", lv.refincl) && info.SetValueA<Vector3f>("params.AbsDepth", abs) &&
             info.SetValueA<float>("params.Tx", lv.Tx) && info.SetValueA<float>("params.TxAmb", lv.TxAmb);
    });
    if (!added) return ReportError("calc_LM_lighting error\r\n - Cannot create tile info (list)"), false;
  }
  job.SetPooled(true);  // each tile writes its own rectangle only
  // What a tile locks past its rectangle (the light tile's locks: with
  // every ratio 1, its own rectangle alone).
  job.SetFeedSources(
      {{lm, 0}, {tn, 0}, {useWM ? wm : nullptr, 0}, {useWM ? hf : nullptr, 0}, {shadow ? sh : nullptr, 0}});
  if (!job.Run()) return ReportError("calc_LM_GenMap error\r\n - call to calcman failed"), false;
  run.RecordRunTime("LM.CalcLighting");
  return true;
}

// ---- The whole light map ----

bool calc_LM_GenMap() {
  // The order of steps matters: inputs are checked and marked busy first, then the targets are
  // renewed, then shadows are cast, since the lighting reads them. Flags are released before the
  // outputs are saved or, after a failure, freed.
  CCalcRun run("calc_LM_GenMap");
  if (!run.FetchGroup("cannot get group handle")) return false;
  CMapGroup* group = run.Group();
  CMapWrap *lm = nullptr, *specLM = nullptr, *sh = nullptr, *tn = nullptr, *hf = nullptr, *wm = nullptr, *tx = nullptr;
  // The texture map is fetched only to be marked invalid at the end, yet the run stops here if its
  // handle is missing.
  if (!FetchLightMaps(run, &lm, &specLM, &sh, &tn, &hf, &wm) ||
      !FetchProjectMaps(run, {{"TX", &tx, "cannot get texture map handle"}}))
    return false;
  CVarList* settings = group->GetSettingsList() ? group->GetSettingsList()->FindData<CVarList>("LM") : nullptr;
  if (!settings) return run.Fail("cannot get light map settings");
  // recalc starts as true, so a missing RecalcShadowFlag means the shadows are cast again.
  bool mosaic = false, shadow = false, recalc = true, specular = false, useWM = false;
  settings->GetValueA("MosaicFlag", mosaic);
  // Only a project never saved is asked for a file.
  if (mosaic && !group->HasProjectPath() && !group->RequireSavedProject()) {
    ShowNotification("Calculation aborted", MB_ICONINFORMATION);
    return false;
  }
  float azim = 0, elev = 0;
  if (!settings->GetValueA("ShadowFlag", shadow)) return run.Fail("cannot get ShadowFlag setting");
  settings->GetValueA("RecalcShadowFlag", recalc);
  if (!settings->GetValueA("Azim", azim)) return run.Fail("cannot get Azim setting");
  // Brings the upper half of the circle to negative angles and stores the result: 270 becomes -90,
  // while 180 stays.
  if (azim > 180.0f) {
    azim -= 360.0f;
    group->SetSetting("LM.Azim", azim);
  }
  if (!settings->GetValueA("Elev", elev)) return run.Fail("cannot get Elev setting");
  settings->GetValueA("SpecularFlag", specular);

  if (!hf->IsInitAs(MAPTYPE_HF)) return ReportError("calc_LM_GenMap error\r\n - heightfield not initialised"), false;
  if (hf->GetMapFlag(MAPFLAG_IsInvalid)) {
    ShowNotification(kInvalidHF, MB_ICONWARNING);
    return false;
  }
  // True means that this run now holds the map's flag; false means that the user has been told and
  // the caller should stop.
  auto busy = [&](CMapWrap* map, const char* notice) {
    if (run.TakeBusy(map, nullptr)) return true;
    ShowNotification(notice, MB_ICONINFORMATION);
    return false;
  };
  if (!busy(hf, "Heightfield is busy")) return false;
  if (!tn->IsInitAs(MAPTYPE_TN)) return ReportError("calc_LM_GenMap error\r\n - normals map not initialised"), false;
  if (tn->GetMapFlag(MAPFLAG_IsInvalid)) {
    ShowNotification(kInvalidTN, MB_ICONWARNING);
    return false;
  }
  if (!busy(tn, "Normals map is busy")) return false;
  if (!settings->GetValueA("UseWM", useWM))
    return ReportError("LM_GenMap error:\r\n - cannot get UseWM setting"), false;
  if (useWM) {
    if (!wm->IsInitAs(MAPTYPE_WM)) {
      useWM = false;
      // Stored and not just cleared locally, because calc_LM_lighting reads UseWM from the
      // settings again.
      group->SetSetting("LM.UseWM", false);
    } else {
      if (!busy(wm, "Water map is busy")) return false;
      if (wm->GetMapFlag(MAPFLAG_IsInvalid)) {
        ShowNotification(kInvalidWM, MB_ICONWARNING);
        return false;
      }
    }
  }
  // Tested before the maps are freed or renewed, so a map in use elsewhere is left alone. The
  // flags are taken further down, once the targets exist.
  if (lm->GetBusyFlag()) return busy(lm, "Light map is busy");
  if (specular && specLM->GetBusyFlag()) return busy(specLM, "Specular map is busy");
  // Made afresh; a flat map of the same shape is renewed in place.
  if (!specular && specLM->IsInit()) specLM->FreeMap(false);
  if (!RenewTarget(*lm, ShapeBeside(*hf, MAPTYPE_RGB), [&] { return group->AutoInitLM(); })) {
    if (specLM->IsInit()) specLM->FreeMap(false);
    return ReportError("calc_LM_GenMap error\r\n - cannot initialise light map"), false;
  }
  if (specular && !RenewTarget(*specLM, ShapeBeside(*lm, MAPTYPE_RGB), [&] { return group->AutoInitSpecLM(); }))
    return ReportError("calc_LM_GenMap error\r\n - cannot initialise specular light map"), false;

  if (shadow) {
    if (sh->IsInit() || recalc) {
      // The first reason that fits is the one logged. With none, a shadow map of the right size
      // and type is kept and used as it stands.
      const char* why = nullptr;
      if (sh->IsInit() && (sh->GetWidth() != lm->GetWidth() || sh->GetHeight() != lm->GetHeight()))
        why = "calc_LM_GenMap warning:\r\n - shadow map was incorrect size; erased for re-generation";
      else if (sh->IsInit() && !sh->IsInitAs(MAPTYPE_BYTE))
        why = "calc_LM_GenMap warning:\r\n - shadow map was incorrect type; erased for re-generation";
      else if (sh->IsInit() && sh->GetMapFlag(MAPFLAG_IsInvalid))
        why = "calc_LM_GenMap notification:\r\n - shadow map was invalidated; erased for re-generation";
      else if (recalc)
        why =
            "calc_LM_GenMap notification:\r\n - RecalcShadowMap flag was set; shadow map was erased for re-generation";
      if (why) {
        if (sh->GetBusyFlag()) return busy(sh, "Shadow map is busy");
        WriteLogStr(why);
        if (sh->IsInit()) sh->FreeMap(false);
      }
    }
    if (elev >= 90.0f) {
      WriteLogStr("calc_LM_GenMap notification:\r\n - ElevDeg is 90; shadow casting is disabled");
      shadow = false;
    } else {
      if (!sh->IsInit()) {
        if (!group->AutoInitSH() || !sh->IsInitAs(MAPTYPE_BYTE))
          return ReportError("calc_LM_GenMap error\r\n - cannot initialise shadow map"), false;
        // A newly made map holds no shadows yet, so casting is forced even if the settings did not
        // ask for it.
        recalc = true;
      }
      if (!busy(sh, "Shadow map is busy")) return false;
    }
  }
  if (!busy(lm, "Light map is busy")) return false;
  if (specular && !busy(specLM, "Specular map is busy")) return false;
  ICalcContext* ctx = run.Context();
  if (ctx && shadow) ctx->AddCalcStage("Cast shadows");
  if (ctx) ctx->AddCalcStage("Bilinear lighting");

  bool ok = true;
  if (shadow && recalc) {
    ok = calc_SH_GenMap();  // clears the shadow map's busy flag
    if (!ok) ReportError("calc_LM_GenMap error\r\n - call to calc_SH_GenMap failed");
    if (ctx) ctx->AdvanceCalcStage(), ctx->ResetCalcProgress();
  }
  // Skipped when the shadows failed. Both failures go on through the clean-up below instead of
  // returning here.
  if (ok && !calc_LM_lighting()) {
    ReportError("calc_LM_GenMap error\r\n - call to calc_LM_lighting failed");
    ok = false;
  }
  if (ctx) ctx->SetCalcTitle("Finalising light map"), ctx->ResetCalcProgress();
  // What the light map really is, read before a failure can free it; mosaic is what the settings
  // ask for.
  const bool lmMosaic = lm->GetMosaicFlag();
  if (hf->GetMosaicFlag()) group->AutoSaveMap("HF");
  if (tn->GetMosaicFlag()) group->AutoSaveMap("TN");
  if (useWM && wm->GetMosaicFlag()) group->AutoSaveMap("WM");
  // Passed on success and on failure alike. The conditions repeat those under which the flags were
  // taken.
  run.ReleaseBusy(hf);
  run.ReleaseBusy(tn);
  run.ReleaseBusy(lm);
  if (shadow) run.ReleaseBusy(sh);
  if (useWM) run.ReleaseBusy(wm);
  if (specular) run.ReleaseBusy(specLM);
  if (lmMosaic) {
    SaveOutputMap(*group, "LM");
    if (specular) SaveOutputMap(*group, "SpecLM");
    if (shadow) SaveOutputMap(*group, "SH");
  }
  if (!ok) {
    // A partly lit map is not kept. The saved mark is cleared too, so the freed mosaic does not
    // pass for one on disk.
    lm->FreeMap(false);
    if (mosaic) lm->SetMapFlag(MAPFLAG_IsSaved, false);
    if (specular) {
      specLM->FreeMap(false);
      if (mosaic) specLM->SetMapFlag(MAPFLAG_IsSaved, false);
    }
    ReportError("calc_LM_GenMap error\r\n - terminating following errors");
    return false;
  }
  tx->SetMapFlag(MAPFLAG_IsInvalid, true);
  // Records this step as done and drops the records of the steps after it, which were based on the
  // previous light map.
  group->SetOpFlag("GenLM", true);
  group->DelOpsFollowing("GenLM");
  for (CMapWrap* m : {lm, specular ? specLM : nullptr}) {
    if (!m) continue;
    m->SetMapFlag(MAPFLAG_IsReady, true);
    m->SetMapFlag(MAPFLAG_IsInvalid, false);
    m->SetMapFlag(MAPFLAG_IsModified, true);
  }
  if (mosaic) group->SaveProjectFile();
  if (ctx) ctx->SetCalcTitle("Light map complete"), ctx->ResetCalcProgress(), ctx->AdvanceCalcStage();
  return true;
}

// ---- Script wrappers ----

namespace {

bool qevfunc_calc_LM_GenMap(CVar* hRval, CVar*) {
  return WrapWholeMap("qevfunc_calc_LM_GenMap", hRval, &calc_LM_GenMap);
}

// The script name of the tile row must equal the one calc_LM_lighting passes to job.Begin, which
// finds the tile function by it.
const SWrapperDef kLMRows[] = {
    {"qevfunc_calc_LM_GenTile", "calc.LM.GenTile", TileInfoPrototype(), nullptr, nullptr, VarID_bool,
     &qevfunc_calc_LM_GenTile},
    {"qevfunc_calc_LM_GenMap", "calc.LM.GenMap", {}, nullptr, nullptr, VarID_bool, &qevfunc_calc_LM_GenMap},
};

}  // namespace

bool RegisterLMCalcFunctions() { return RegisterWrapperTable<kLMRows>(); }

}  // namespace vorn
