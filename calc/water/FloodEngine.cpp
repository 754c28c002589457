// The flooding engine: the block flood, the tile-ordered runner and the
// flood of one water body with its acceptance test and commit pass. Work is
// scheduled by blocks of a byte map (pending blocks only), ordered by the
// tiles of the mosaic maps; within a block repeated raster passes carry the
// front, so no queue of pixels is kept.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "calc/water/FloodRule.h"
#include "calc/water/FloodTotals.h"
#include "calc/water/WaterCalc.h"
#include "core/Report.h"
#include "maps/MapSpans.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

constexpr int kDefaultBlock = kFloodBlockSide;

// WM_FloodTotals: per mode the floods and their nanoseconds.
std::atomic<int64_t> g_floods[3], g_floodNanos[3];

// Counts one flood of WM_FloodLake and its time, however it returns.
class CFloodTimer {
 public:
  explicit CFloodTimer(uint8_t mode) : m_mode(mode < 3 ? mode : 0), m_start(std::chrono::steady_clock::now()) {}
  ~CFloodTimer() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_start);
    g_floods[m_mode].fetch_add(1, std::memory_order_relaxed);
    g_floodNanos[m_mode].fetch_add(int64_t(ns.count()), std::memory_order_relaxed);
  }
  CFloodTimer(const CFloodTimer&) = delete;
  CFloodTimer& operator=(const CFloodTimer&) = delete;

 private:
  uint8_t m_mode;
  std::chrono::steady_clock::time_point m_start;
};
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

// One block of a flood: its first pixel, its cut size and the map's.
struct SBlock {
  int x0, y0, w, h;
  int width, height;
  bool wrap;
};

bool IsFront(const WMpxl& wm, const AuxWMpxl& aux) {
  return aux.FloodState == kFloodStateFront && (wm.Type != 0 || aux.TestType != 0);
}

// A window pixel's flags (not a character type, so that writing them does
// not make the compiler read every pointer again).
enum class EWindowFlags : uint8_t {};
inline constexpr uint8_t kInside = 1, kDirtyWM = 2, kDirtyAux = 4, kSettled = 8;
inline bool Has(EWindowFlags f, uint8_t bits) { return (uint8_t(f) & bits) != 0; }
inline void Add(EWindowFlags& f, uint8_t bits) { f = EWindowFlags(uint8_t(f) | bits); }
inline void Drop(EWindowFlags& f, uint8_t bits) { f = EWindowFlags(uint8_t(f) & ~bits); }

// The buffers of a flood's blocks, kept from one block to the next: a
// block's window (its pixels and the ring round them) by map, their flags,
// and the block's front bits.
struct SFloodScratch {
  std::vector<float> hf;
  std::vector<WMpxl> wm;
  std::vector<AuxWMpxl> aux;
  std::vector<EWindowFlags> flags;
  std::vector<uint64_t> fronts;

  size_t Bytes() const {
    return hf.capacity() * sizeof(float) + wm.capacity() * sizeof(WMpxl) + aux.capacity() * sizeof(AuxWMpxl) +
           flags.capacity() + fronts.capacity() * sizeof(uint64_t);
  }
};

// The runner's buffers, kept by each thread from one flood to the next: a
// probe floods a block or two, and fresh buffers cost it their pages. Past
// this size (blocks of more than about 200 pixels a side) they go with the
// flood.
constexpr size_t kKeptScratchBytes = size_t(1) << 20;
thread_local SFloodScratch t_scratch;
thread_local bool t_scratchLeased = false;

// Gives the runner the thread's buffers (a runner within a runner gets
// buffers of its own) and frees large ones after it.
class CScratchLease {
 public:
  CScratchLease() {
    if (t_scratchLeased) m_own = std::make_unique<SFloodScratch>();
    t_scratchLeased = true;
  }
  ~CScratchLease() {
    if (m_own) return;
    t_scratchLeased = false;
    if (t_scratch.Bytes() > kKeptScratchBytes) t_scratch = SFloodScratch();
  }
  CScratchLease(const CScratchLease&) = delete;
  CScratchLease& operator=(const CScratchLease&) = delete;
  SFloodScratch& Get() { return m_own ? *m_own : t_scratch; }

 private:
  std::unique_ptr<SFloodScratch> m_own;
};

// The pixels of a block and of the ring around it, read once into arrays:
// the block flood then works on plain memory and writes back what changed.
// It serves maps of one size and wrap flag whose ring does not wrap onto
// the block itself.
//
// Most tests of a block ask a pixel its neighbour flooded or tested
// already, with the same water: the rule reads only the ground, the types
// and the levels, so a test that gave 0 gives 0 again until the pixel is
// written, and one that flooded the pixel gives 0 after it (the pixel then
// holds that water at that level, which it may not take again). Such
// pixels are marked (kSettled) for the block's first kind of test (type,
// level, test or not) and not read again; a pixel written by another kind
// loses the mark.
class CFloodWindow {
 public:
  CFloodWindow(const SBlock& b, SFloodScratch& scratch) : m_b(b), m_stride(b.w + 2), m_s(scratch) {
    for (int k = 0; k < 8; ++k) m_offsets[k] = ptrdiff_t(kNeighbours[k][1]) * m_stride + kNeighbours[k][0];
  }

  bool Load(CMapWrap* hf, CMapWrap* wm, CMapWrap* aux) {
    const SBlock& b = m_b;
    for (CMapWrap* m : {hf, aux})
      if (m->GetWidth() != b.width || m->GetHeight() != b.height || m->GetWrapFlag() != b.wrap) return false;
    if (hf->GetPixelSize() != int(sizeof(float)) || wm->GetPixelSize() != int(sizeof(WMpxl)) ||
        aux->GetPixelSize() != int(sizeof(AuxWMpxl)))
      return false;
    if (b.wrap && (b.width < b.w + 2 || b.height < b.h + 2)) return false;
    // A pixel's values are read only once it is inside; flags and marks
    // start clear.
    const size_t n = size_t(m_stride) * size_t(b.h + 2);
    if (m_s.hf.size() < n) {
      m_s.hf.resize(n);
      m_s.wm.resize(n);
      m_s.aux.resize(n);
    }
    m_s.flags.assign(n, EWindowFlags(0));
    m_hf = m_s.hf.data();
    m_wm = m_s.wm.data();
    m_aux = m_s.aux.data();
    m_flags = m_s.flags.data();
    // The ring's part inside the map (all of it on a wrapping map).
    SPixelRect r{b.x0 - 1, b.y0 - 1, b.w + 2, b.h + 2};
    if (!b.wrap) {
      const int x1 = std::max(r.x, 0), y1 = std::max(r.y, 0);
      const int x2 = std::min(b.x0 + b.w + 1, b.width), y2 = std::min(b.y0 + b.h + 1, b.height);
      r = {x1, y1, x2 - x1, y2 - y1};
    }
    const auto into = [&](auto* dst) {
      return [&, dst](int x, int y, const auto* p, int cnt) {
        const size_t i = Index(x - b.x0, y - b.y0);
        std::copy(p, p + cnt, dst + i);
        std::fill(m_flags + i, m_flags + i + cnt, EWindowFlags(kInside));
      };
    };
    return hf->ForEachSpan<const float>(r, into(m_hf)) && wm->ForEachSpan<const WMpxl>(r, into(m_wm)) &&
           aux->ForEachSpan<const AuxWMpxl>(r, into(m_aux));
  }

  // Writes back every pixel that changed: the test pixels by rows of the
  // window (a row without changes is left alone), the water pixels one by
  // one (only direct floods change them).
  bool Flush(CMapWrap* wm, CMapWrap* aux) {
    bool ok = true;
    const EWindowFlags* flags = m_flags;
    for (int ly = -1; ly <= m_b.h; ++ly) {
      bool rowDirty = false;
      const size_t row = Index(-1, ly);
      for (int k = 0; k < m_stride; ++k) {
        rowDirty |= Has(flags[row + k], kDirtyAux);
        if (Has(flags[row + k], kDirtyWM) && !wm->SetPixel(m_b.x0 - 1 + k, m_b.y0 + ly, &m_wm[row + k])) ok = false;
      }
      if (!rowDirty) continue;
      // The row's part inside the map.
      int x1 = m_b.x0 - 1, x2 = m_b.x0 + m_b.w;
      if (!m_b.wrap) x1 = std::max(x1, 0), x2 = std::min(x2, m_b.width - 1);
      const int y = m_b.y0 + ly;
      ok = aux->ForEachSpan<AuxWMpxl>({x1, y, x2 - x1 + 1, 1}, [&](int x, int, AuxWMpxl* p, int n) {
        const size_t i = row + size_t(x - (m_b.x0 - 1));
        for (int k = 0; k < n; ++k)
          if (Has(flags[i + k], kDirtyAux)) p[k] = m_aux[i + k];
      }) && ok;
    }
    return ok;
  }

  bool Get(int lx, int ly, WMpxl& wm, AuxWMpxl& aux) {
    const size_t i = Index(lx, ly);
    wm = m_wm[i];
    aux = m_aux[i];
    return true;
  }
  // The pixel whose neighbours TestAround tests.
  void At(int lx, int ly) { m_at = Index(lx, ly); }
  // Whether tests of this kind are the block's first kind (the first asked
  // makes it so).
  bool FirstKind(uint8_t type, float level, bool test) {
    if (!m_haveKind) {
      m_kind = {type, std::bit_cast<uint32_t>(level), test};
      m_haveKind = true;
    }
    return type == m_kind.type && std::bit_cast<uint32_t>(level) == m_kind.level && test == m_kind.test;
  }
  // firstKind: FirstKind of the same test.
  int TestAround(int k, uint8_t type, float level, bool test, uint16_t id, bool firstKind) {
    const size_t i = m_at + size_t(m_offsets[k]);
    EWindowFlags& flags = m_flags[i];
    if (firstKind && Has(flags, kSettled)) return 0;
    int r = 0;
    uint8_t wrote = 0;
    if (Has(flags, kInside)) r = WM_ApplyFloodRule(m_hf[i], m_wm[i], m_aux[i], type, level, test, id, false, wrote);
    if (wrote & kFloodWroteWM) Add(flags, kDirtyWM);
    if (wrote & kFloodWroteAux) Add(flags, kDirtyAux);
    if (firstKind && r >= 0)
      Add(flags, kSettled);
    else if (wrote)
      Drop(flags, kSettled);
    return r;
  }
  bool Settle(int lx, int ly) {
    const size_t i = Index(lx, ly);
    m_aux[i].FloodState = kFloodStateSettled;
    Add(m_flags[i], kDirtyAux);
    return true;
  }
  // The block pixel a neighbour at local (lx, ly) is, if any.
  bool InBlock(int lx, int ly, int& bx, int& by) const {
    bx = lx;
    by = ly;
    return lx >= 0 && ly >= 0 && lx < m_b.w && ly < m_b.h;
  }

 private:
  size_t Index(int lx, int ly) const { return size_t(ly + 1) * size_t(m_stride) + size_t(lx + 1); }

  SBlock m_b;
  int m_stride;
  ptrdiff_t m_offsets[8];
  size_t m_at = 0;
  SFloodScratch& m_s;
  // The scratch's arrays once loaded; kSettled in m_flags: a test of the
  // first kind gives 0 and writes nothing.
  float* m_hf = nullptr;
  WMpxl* m_wm = nullptr;
  AuxWMpxl* m_aux = nullptr;
  EWindowFlags* m_flags = nullptr;
  struct SKind {
    uint8_t type;
    uint32_t level;
    bool test;
  } m_kind{};
  bool m_haveKind = false;
};

// The same pixels read and written one by one on the maps, for any maps.
class CFloodDirect {
 public:
  CFloodDirect(const SBlock& b, CMapWrap* hf, CMapWrap* wm, CMapWrap* aux) : m_b(b), m_hf(hf), m_wm(wm), m_aux(aux) {}

  bool Get(int lx, int ly, WMpxl& wm, AuxWMpxl& aux) {
    const int x = m_b.x0 + lx, y = m_b.y0 + ly;
    return m_wm->GetPixel(x, y, &wm) && m_aux->GetPixel(x, y, &aux);
  }
  void At(int lx, int ly) {
    m_lx = lx;
    m_ly = ly;
  }
  bool FirstKind(uint8_t, float, bool) { return false; }
  int TestAround(int k, uint8_t type, float level, bool test, uint16_t id, bool) {
    return calc_WM_TestPixelFlood(m_hf, m_wm, m_aux, m_b.x0 + m_lx + kNeighbours[k][0],
                                  m_b.y0 + m_ly + kNeighbours[k][1], type, level, test, id, false);
  }
  bool Settle(int lx, int ly) {
    const int x = m_b.x0 + lx, y = m_b.y0 + ly;
    AuxWMpxl again{};
    if (!m_aux->GetPixel(x, y, &again)) {
      ReportError("CMapGroup::WM_FloodTile error:\r\n - cannot get AuxWM pixel");
      return false;
    }
    again.FloodState = kFloodStateSettled;
    if (!m_aux->SetPixel(x, y, &again)) {
      ReportError("CMapGroup::WM_FloodTile error:\r\n - cannot set AuxWM pixel");
      return false;
    }
    return true;
  }
  // On a small wrapping map a neighbour may wrap back into the block.
  bool InBlock(int lx, int ly, int& bx, int& by) const {
    int x = m_b.x0 + lx, y = m_b.y0 + ly;
    if (!m_wm->CheckCoords(x, y)) return false;
    bx = x - m_b.x0;
    by = y - m_b.y0;
    return bx >= 0 && by >= 0 && bx < m_b.w && by < m_b.h;
  }

 private:
  SBlock m_b;
  CMapWrap *m_hf, *m_wm, *m_aux;
  int m_lx = 0, m_ly = 0;
};

// The front pixels of a block, one bit each in row order, so that a pass
// visits them in the order a raster pass over every pixel would. A row
// takes a power of two of bits, so that a bit's pixel needs no division.
class CFrontBits {
 public:
  CFrontBits(int w, int h, std::vector<uint64_t>& words)
      : m_shift(std::countr_zero(std::bit_ceil(unsigned(std::max(w, 1))))),
        m_n(size_t(h) << m_shift),
        m_words(words) {
    m_words.assign((m_n + 63) / 64, 0);
  }
  size_t Bit(int lx, int ly) const { return (size_t(ly) << m_shift) + size_t(lx); }
  int X(size_t i) const { return int(i & ((size_t(1) << m_shift) - 1)); }
  int Y(size_t i) const { return int(i >> m_shift); }
  size_t Last() const { return m_n - 1; }
  void Set(size_t i, bool on) {
    const uint64_t bit = uint64_t(1) << (i % 64);
    if (on)
      m_words[i / 64] |= bit;
    else
      m_words[i / 64] &= ~bit;
  }
  // The first set bit at or after i (forward) or at or before i, or npos.
  static constexpr size_t npos = size_t(-1);
  size_t Next(size_t i) const {
    if (i >= m_n) return npos;
    size_t w = i / 64;
    uint64_t word = m_words[w] & (~uint64_t(0) << (i % 64));
    while (word == 0) {
      if (++w >= m_words.size()) return npos;
      word = m_words[w];
    }
    return w * 64 + size_t(std::countr_zero(word));
  }
  size_t Prev(size_t i) const {
    if (i == npos) return npos;
    size_t w = i / 64;
    const unsigned sh = unsigned(63 - i % 64);
    uint64_t word = (m_words[w] << sh) >> sh;
    while (word == 0) {
      if (w == 0) return npos;
      word = m_words[--w];
    }
    return w * 64 + 63 - size_t(std::countl_zero(word));
  }

 private:
  int m_shift;
  size_t m_n;
  std::vector<uint64_t>& m_words;
};

// The block flood over either kind of pixel access: raster passes (the one
// numbered 1 backwards) until a pass floods nothing; a pass visits only the
// front pixels, in raster order, which is all a pass over every pixel does.
template <class TPixels>
int32_t FloodBlock(CMapGroup& group, TPixels& px, const SBlock& b, CMapWrap* pByteMap, int bx, int by,
                   int32_t rect[4], SFloodScratch& scratch) {
  CFrontBits fronts(b.w, b.h, scratch.fronts);
  WMpxl wm{};
  AuxWMpxl aux{};
  const auto refresh = [&](int lx, int ly) {
    if (!px.Get(lx, ly, wm, aux)) return false;
    fronts.Set(fronts.Bit(lx, ly), IsFront(wm, aux));
    return true;
  };
  for (int ly = 0; ly < b.h; ++ly)
    for (int lx = 0; lx < b.w; ++lx)
      if (!refresh(lx, ly)) {
        ReportError("CMapGroup::WM_FloodTile error:\r\n - cannot get WM and/or AuxWM pixel");
        return kFloodAccess;
      }
  const auto aborted = [&] {
    if (!group.IsAbortSet()) return false;
    ReportError("CMapGroup::WM_FloodTile error:\r\n - calculation aborted by user");
    return true;
  };
  int32_t count = 0, lastCount = 0;
  for (int pass = 0;; pass = (pass + 1) % 100) {
    const bool backward = pass == 1;
    if (aborted()) return kFloodAborted;
    for (size_t i = backward ? fronts.Prev(fronts.Last()) : fronts.Next(0); i != CFrontBits::npos;
         i = backward ? (i == 0 ? CFrontBits::npos : fronts.Prev(i - 1)) : fronts.Next(i + 1)) {
      if (aborted()) return kFloodAborted;
      const int lx = fronts.X(i), ly = fronts.Y(i);
      const int px0 = b.x0 + lx, py0 = b.y0 + ly;
      if (!px.Get(lx, ly, wm, aux)) {
        ReportError("CMapGroup::WM_FloodTile error:\r\n - cannot get WM and/or AuxWM pixel");
        return kFloodAccess;
      }
      const WMpxl w0 = wm;
      const AuxWMpxl a0 = aux;
      int flooded = 0;
      px.At(lx, ly);
      // In the order the tests are asked, so that the first asked sets the
      // window's first kind.
      const bool first1 = w0.Type != 0 && px.FirstKind(w0.Type, w0.Level, false);
      const bool first2 = a0.TestType != 0 && px.FirstKind(a0.TestType, a0.Level, true);
      for (int k = 0; k < 8; ++k) {
        const int nx = lx + kNeighbours[k][0], ny = ly + kNeighbours[k][1];
        int r1 = 0, r2 = 0;
        if (w0.Type != 0) r1 = px.TestAround(k, w0.Type, w0.Level, false, w0.WaterID, first1);
        if (a0.TestType != 0) r2 = px.TestAround(k, a0.TestType, a0.Level, true, 0, first2);
        if (r1 < 0 || r2 < 0) {
          // The rectangle still encloses what this pixel flooded, so the
          // commit pass clears those marks too.
          if (flooded > 0) {
            WidenAxis(px0, b.width, b.wrap, rect[0], rect[1]);
            WidenAxis(py0, b.height, b.wrap, rect[2], rect[3]);
          }
          return r1 < 0 ? r1 : r2;
        }
        if (r1 <= 0 && r2 <= 0) continue;
        ++flooded;
        int ix = 0, iy = 0;
        if (px.InBlock(nx, ny, ix, iy) && !refresh(ix, iy)) {
          ReportError("CMapGroup::WM_FloodTile error:\r\n - cannot get WM and/or AuxWM pixel");
          return kFloodAccess;
        }
        const int ox = nx < 0 ? -1 : (nx >= b.w ? 1 : 0);
        const int oy = ny < 0 ? -1 : (ny >= b.h ? 1 : 0);
        if (ox != 0 || oy != 0) MarkPending(pByteMap, bx + ox, by + oy);
      }
      if (flooded > 0) {
        count += flooded;
        WidenAxis(px0, b.width, b.wrap, rect[0], rect[1]);
        WidenAxis(py0, b.height, b.wrap, rect[2], rect[3]);
      }
      if (!px.Settle(lx, ly)) return kFloodAccess;
      fronts.Set(i, false);
    }
    if (count == lastCount) break;
    lastCount = count;
  }
  SetByte(pByteMap, bx, by, kBlockDone);
  return count;
}

}  // namespace

bool WM_CommitFlood(CMapWrap* pWM, CMapWrap* pTestWM, CMapWrap* pByteMap, const int32_t rect[4], const SFloodCommit& c,
                    const char* readFailure) {
  const bool test = c.mode != kFloodDirect;
  const uint8_t shoreType = WaterShoreType(c.waterType);
  const int s = std::max(1, int(pByteMap->GetHorizScale()));
  const int width = pWM->GetWidth(), height = pWM->GetHeight();
  const int nbx = pByteMap->GetWidth(), nby = pByteMap->GetHeight();
  // The water pixel is read where the flood's own pixels are known by it,
  // or where it is written.
  const bool needWM = !test || (c.mode == kFloodTestCommit && !c.rejected);
  // The marks of one pixel: aux changes in place when the pixel belongs to
  // the flood (true). A water pixel that cannot be read is reported; with
  // no readFailure text it also ends the pass (stop).
  const auto clearPixel = [&](int x, int y, AuxWMpxl& aux, bool& stop) {
    if (aux.FloodState != kFloodStateFront && aux.FloodState != kFloodStateSettled) return false;
    WMpxl wm{};
    if (needWM && !pWM->GetPixel(x, y, &wm)) {
      ReportError(readFailure ? readFailure : "WM_FloodLake error:\r\n - pWM->GetPixel returned false");
      stop = !readFailure;
      return false;
    }
    const bool mine = test ? (aux.TestType == c.waterType || aux.TestType == shoreType)
                           : ((wm.Type == c.waterType || wm.Type == shoreType) && wm.WaterID == uint16_t(c.waterId));
    if (!mine) return false;
    if (c.rejected) {
      aux.TestType = test ? c.failType : 0;
    } else {
      if (c.mode == kFloodTestCommit) {
        wm.WaterID = uint16_t(c.waterId);
        wm.Type = aux.TestType;
        wm.Level = c.level;
        pWM->SetPixel(x, y, &wm);
      }
      aux.TestType = 0;
    }
    aux.Level = 0.0f;
    aux.FloodState = kFloodStateNone;
    return true;
  };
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
      if (px1 > px2 || py1 > py2) continue;
      bool stop = false;
      const auto walked = pTestWM->ForEachSpan<AuxWMpxl>({px1, py1, px2 - px1 + 1, py2 - py1 + 1},
                                                         [&](int x, int y, AuxWMpxl* p, int n) {
                                                           for (int k = 0; k < n && !stop; ++k)
                                                             clearPixel(x + k, y, p[k], stop);
                                                           return !stop;
                                                         });
      if (stop) return false;
      if (walked) continue;
      // The test map's tile could not be had: pixel by pixel, reporting
      // each pixel that cannot be read.
      for (int y = py1; y <= py2; ++y) {
        for (int x = px1; x <= px2; ++x) {
          AuxWMpxl aux{};
          if (!pTestWM->GetPixel(x, y, &aux)) {
            if (readFailure) {
              ReportError(readFailure);
              continue;
            }
            ReportError("WM_FloodLake error:\r\n - pAuxWM->GetPixel returned false");
            return false;
          }
          if (clearPixel(x, y, aux, stop)) pTestWM->SetPixel(x, y, &aux);
          if (stop) return false;
        }
      }
    }
  }
  return true;
}

namespace {

// WM_FloodTile with the buffers of the flood's earlier blocks.
int32_t FloodTile(CMapGroup& group, CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int bx, int by, int32_t rect[4],
                  CMapWrap* pByteMap, SFloodScratch& scratch) {
  if (!AllInit(pHF, pWM, pTestWM) || !pByteMap || !pByteMap->IsInit() || !rect) return kFloodInit;
  if (!pByteMap->CheckCoords(bx, by)) return kFloodInit;
  const int s = int(pByteMap->GetHorizScale());
  if (s <= 0) return kFloodInit;
  const int width = pWM->GetWidth(), height = pWM->GetHeight();
  const int x0 = bx * s, y0 = by * s;
  if (x0 >= width || y0 >= height) return kFloodInit;
  SetByte(pByteMap, bx, by, kBlockInWork);
  // The block's cut size: a neighbour past it lies in the next block, also
  // across the seam of a wrapping map whose size is no multiple of s.
  const SBlock block{x0, y0, std::min(s, width - x0), std::min(s, height - y0), width, height, pWM->GetWrapFlag()};
  CFloodWindow window(block, scratch);
  if (window.Load(pHF, pWM, pTestWM)) {
    const int32_t n = FloodBlock(group, window, block, pByteMap, bx, by, rect, scratch);
    if (!window.Flush(pWM, pTestWM)) {
      ReportError("CMapGroup::WM_FloodTile error:\r\n - cannot set WM and/or AuxWM pixel");
      return kFloodAccess;
    }
    return n;
  }
  CFloodDirect direct(block, pHF, pWM, pTestWM);
  return FloodBlock(group, direct, block, pByteMap, bx, by, rect, scratch);
}

}  // namespace

int32_t WM_FloodTile(CMapGroup& group, CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int bx, int by, int32_t rect[4],
                     CMapWrap* pByteMap) {
  SFloodScratch scratch;
  return FloodTile(group, pHF, pWM, pTestWM, bx, by, rect, pByteMap, scratch);
}

int64_t WM_RunFlood_Tiled(CMapGroup& group, CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int32_t rect[4],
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
  // A flat byte map is read in place: a pass over a tile with no pending
  // block floods nothing, and most of a large map's tiles have none, so
  // each sweep would otherwise read every block's state one by one.
  const uint8_t* states =
      pByteMap->GetPixelSize() == 1 ? static_cast<const uint8_t*>(pByteMap->GetDataPtr()) : nullptr;
  const auto anyPending = [&](int bx1, int bx2, int by1, int by2) {
    if (!states) return true;
    if (bx1 > bx2 || by1 > by2) return false;
    for (int by = by1; by <= by2; ++by) {
      const uint8_t* row = states + size_t(by) * size_t(nbx);
      if (std::find(row + bx1, row + bx2 + 1, uint8_t(kBlockPending)) != row + bx2 + 1) return true;
    }
    return false;
  };
  CScratchLease lease;
  SFloodScratch& scratch = lease.Get();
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
        for (int pass = 0; anyPending(bx1, bx2, by1, by2); ++pass) {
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
              const int32_t delay = group.GetThrottleDelay();
              if (delay != 0) {
                if (throttleCount >= 2 * group.GetThrottlePeriod()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                  throttleCount = 0;
                }
                ++throttleCount;
              }
              if (group.IsAbortSet()) return kFloodAborted;
              const int32_t n = FloodTile(group, pHF, pWM, pTestWM, bx, by, rect, pByteMap, scratch);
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

SFloodTotals WM_FloodTotals() {
  SFloodTotals t;
  for (int m = 0; m < 3; ++m) {
    t.floods[m] = g_floods[m].load(std::memory_order_relaxed);
    t.seconds[m] = double(g_floodNanos[m].load(std::memory_order_relaxed)) * 1e-9;
  }
  return t;
}

void WM_ResetFloodTotals() {
  for (int m = 0; m < 3; ++m) {
    g_floods[m].store(0, std::memory_order_relaxed);
    g_floodNanos[m].store(0, std::memory_order_relaxed);
  }
}

int64_t WM_FloodLake(CMapGroup& group, CMapWrap* pHF, CMapWrap* pWM, CMapWrap* pTestWM, int seedX, int seedY,
                     float level, int64_t minPixels, int64_t maxPixels, uint8_t waterType, uint8_t mode,
                     uint8_t failType, CMapWrap* pByteMap) {
  const CFloodTimer timer(mode);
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
  const int64_t count = WM_RunFlood_Tiled(group, pHF, pWM, pTestWM, rect, pByteMap, maxPixels);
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
