// The lake step's floods answered from a merge tree (LakeFloods.h).
#include "calc/water/LakeFloods.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#include "calc/water/FloodRule.h"
#include "calc/water/WaterCalc.h"
#include "core/Report.h"
#include "core/ReportList.h"
#include "maps/MapWrap.h"
#include "maps/WaterBody.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn {

namespace {

constexpr uint32_t kNone = 0xffffffffu;
constexpr uint32_t kSeaBit = 0x80000000u, kBorderBit = 0x40000000u;
// A node's index (below 2^29) in a word with flags.
constexpr uint32_t kNodeMask = 0x1fffffffu;
// A root's word in the union pass: the flag, the sea and border bits and its
// pixel count (indices stay below 2^29, so the flag never marks a parent;
// kNone has a count no tree reaches).
constexpr uint32_t kRootBit = 0x80000000u, kRootSea = 0x40000000u, kRootBorder = 0x20000000u, kRootSize = 0x1fffffffu;
// While the tree is made: the pixel itself borders the sea (in its count
// word, which stays below 2^29).
constexpr uint32_t kOwnSea = 0x20000000u;
constexpr uint32_t kCountMask = 0x1fffffffu;
// FirstTilePasses' flags of a window pixel: in the core, on the window's
// edge with neighbours beyond.
constexpr uint8_t kInCore = 1, kOnEdge = 2;
// A window pixel whose eight neighbours all lie in the window.
constexpr uint8_t kInterior = 4;
// A seed this close outside the window's core keeps the window (the lake
// step's seeds of a tile's last cells lie a few rows beyond it).
constexpr int kCoreSlack = 16;
// A flat map's band of rows for a window: about this many pixels.
constexpr int64_t kBandPixels = int64_t(1) << 22;
// A walked pixel: its index and what it is to the flood.
constexpr uint32_t kIndexMask = 0x3fffffffu;
constexpr uint32_t kRing = 0, kWet = 1u << 30, kBlocked = 2u << 30;
constexpr float kInf = std::numeric_limits<float>::infinity();
// The most windows made ahead at once: a window's tree takes its thread
// about as long as the queries of several windows take this one (measured
// on 8 workers at 4096² and 16384²: 7 ahead kept the queries waiting least).
constexpr int kMostAhead = 7;
// Windows seen before the margin may widen, and the fewest windows made
// ahead at once with which it does (WidenMargin).
constexpr int64_t kWidenAfter = 8;
constexpr int kWideAhead = 4;
// How far ahead in level order the joins fetch their pixels.
constexpr size_t kAhead = 64;

std::atomic<int64_t> g_pixelLimit{CLakeFloods::kMaxPixels};
std::atomic<int> g_windowCore{0}, g_windowMargin{-1};
std::atomic<int64_t> g_windows{0}, g_probesByEngine{0}, g_probesAtEdge{0}, g_trialsAtEdge{0}, g_probesFirstTile{0};
std::atomic<int64_t> g_windowsAhead{0}, g_aheadDropped{0}, g_aheadReread{0}, g_windowNs{0}, g_windowsWide{0};

// The lowest level at which a pixel that is no sea takes lake water (the
// flood rule: wet at or above its ground, and above the level of lake
// water it holds).
float TakeLevel(float h, const WMpxl& wm) {
  float e = std::isnan(h) ? -kInf : h;
  if (wm.Type == WM_TYPE_LAKE || wm.Type == WM_TYPE_LAKESHORE)
    e = std::isnan(wm.Level) ? kInf : std::max(e, std::nextafter(wm.Level, kInf));
  return e;
}

// Floats as unsigned keys of the same order.
uint32_t SortKey(float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

float FromKey(uint32_t k) {
  const uint32_t u = (k & 0x80000000u) ? (k & 0x7fffffffu) : ~k;
  float v = 0;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

// Sorts entries (key in the high half) by key, stable: passes of 11 bits.
// tmp: scratch of the same kind (kept by the caller, so that windows made
// one after another do not take fresh pages for it each time).
template <class V>
void RadixSortHigh(V& v, V& tmp) {
  tmp.resize(v.size());
  for (int shift = 32; shift < 64; shift += 11) {
    uint32_t count[2049] = {};
    for (uint64_t e : v) ++count[((e >> shift) & 0x7ff) + 1];
    for (int d = 1; d <= 2048; ++d) count[d] += count[d - 1];
    for (uint64_t e : v) tmp[count[(e >> shift) & 0x7ff]++] = e;
    v.swap(tmp);
  }
}

// fn(i) for i = 0 .. count-1: on the worker pool when pooled, else here in
// order. The items write disjoint parts of the tree's arrays.
void ForItems(bool pooled, int count, const std::function<void(int)>& fn) {
  if (!pooled || count <= 1) {
    for (int i = 0; i < count; ++i) fn(i);
    return;
  }
  SPoolPass pass;
  pass.count = count;
  CWorkerPool::Shared().Run(pass, [&](CPoolItem& item) {
    fn(item.Index());
    return true;
  });
}

// RadixSortHigh in chunks: each pass counts the digits per chunk, and each
// chunk scatters its entries after those of every lower digit and of its
// digit in the chunks before it, so the order is the one-thread sort's.
template <class V>
void RadixSortHighPooled(V& v, V& tmp, bool pooled, int chunks) {
  const size_t n = v.size();
  if (!pooled || chunks < 2 || n < size_t(chunks) * 4096) {
    RadixSortHigh(v, tmp);
    return;
  }
  tmp.resize(n);
  std::vector<std::array<uint32_t, 2048>> count(static_cast<size_t>(chunks));
  const auto first = [&](int c) { return n * size_t(c) / size_t(chunks); };
  for (int shift = 32; shift < 64; shift += 11) {
    ForItems(true, chunks, [&](int c) {
      std::array<uint32_t, 2048>& k = count[size_t(c)];
      k.fill(0);
      for (size_t i = first(c), e = first(c + 1); i < e; ++i) ++k[(v[i] >> shift) & 0x7ff];
    });
    uint32_t at = 0;
    for (int d = 0; d < 2048; ++d)
      for (int c = 0; c < chunks; ++c) {
        const uint32_t k = count[size_t(c)][size_t(d)];
        count[size_t(c)][size_t(d)] = at;
        at += k;
      }
    ForItems(true, chunks, [&](int c) {
      std::array<uint32_t, 2048>& k = count[size_t(c)];
      for (size_t i = first(c), e = first(c + 1); i < e; ++i) tmp[k[(v[i] >> shift) & 0x7ff]++] = v[i];
    });
    v.swap(tmp);
  }
}

// A window's rectangle of a map into out, in bands of rows on the pool.
template <class T>
bool CopyWindow(CMapWrap* map, const SPixelRect& rect, T* out, bool pooled) {
  const int workers = CWorkerPool::Shared().Size();
  const int bands = pooled && workers >= 2 && int64_t(rect.nx) * rect.ny >= (1 << 16) ? std::min(rect.ny, workers) : 1;
  std::atomic<bool> ok{true};
  ForItems(bands > 1, bands, [&](int b) {
    const int y1 = rect.y + int(int64_t(rect.ny) * b / bands), y2 = rect.y + int(int64_t(rect.ny) * (b + 1) / bands);
    if (y2 > y1 && !map->CopyRect(SPixelRect{rect.x, y1, rect.nx, y2 - y1}, out + int64_t(y1 - rect.y) * rect.nx))
      ok.store(false);
  });
  return ok.load();
}

}  // namespace

int64_t CLakeFloods::PixelLimit() { return g_pixelLimit.load(); }

// The sort's two key arrays beside the nodes (28), or the nodes, the join
// list left in the order array and the child lists (also 28); a window
// adds the copies of its heightfield and water map (12), the sort's scratch
// it keeps for the next window (8), the labels of its walks (4) and their
// cells and marks (9).
int64_t CLakeFloods::BytesPerPixel(bool mosaic) {
  return int64_t(sizeof(SNode) + 2 * sizeof(uint64_t)) +
         (mosaic ? int64_t(sizeof(float) + sizeof(WMpxl) + sizeof(uint64_t) + sizeof(uint32_t) + sizeof(SCell) +
                           sizeof(uint8_t))
                 : 0);
}
void CLakeFloods::SetPixelLimit(int64_t pixels) { g_pixelLimit.store(pixels); }

void CLakeFloods::SetWindow(int core, int margin) {
  g_windowCore.store(core);
  g_windowMargin.store(margin);
}

CLakeFloods::SStats CLakeFloods::Totals() {
  SStats s;
  s.windows = g_windows.load();
  s.probesByEngine = g_probesByEngine.load();
  s.probesAtEdge = g_probesAtEdge.load();
  s.trialsAtEdge = g_trialsAtEdge.load();
  s.probesFirstTile = g_probesFirstTile.load();
  s.windowsAhead = g_windowsAhead.load();
  s.aheadDropped = g_aheadDropped.load();
  s.aheadReread = g_aheadReread.load();
  s.windowNs = g_windowNs.load();
  s.windowsWide = g_windowsWide.load();
  return s;
}

void CLakeFloods::ResetTotals() {
  g_windows.store(0);
  g_probesByEngine.store(0);
  g_probesAtEdge.store(0);
  g_trialsAtEdge.store(0);
  g_probesFirstTile.store(0);
  g_windowsAhead.store(0);
  g_aheadDropped.store(0);
  g_aheadReread.store(0);
  g_windowNs.store(0);
  g_windowsWide.store(0);
}

// A window made ahead on a thread of its own. The thread owns floods from
// its start to its join; the calling thread keeps the rest.
struct CLakeFloods::SAhead {
  CLakeFloods floods;
  std::thread thread;
  SPixelRect extent;
  std::pair<int, int> core;
  size_t planIndex = 0;
  bool built = false;  // by the thread, read after the join
  std::atomic<bool> done{false};  // the thread has ended
  // valid: the water map changed nowhere but by whole lakes since its
  // water was read; stale: a lake touched the extent since (its tree stays
  // true, its water is read again when it is taken).
  bool valid = false, stale = false;
  void Join() {
    if (thread.joinable()) thread.join();
  }
  ~SAhead() { Join(); }
};

CLakeFloods::CLakeFloods() = default;
CLakeFloods::~CLakeFloods() = default;
CLakeFloods::CLakeFloods(CLakeFloods&&) noexcept = default;
CLakeFloods& CLakeFloods::operator=(CLakeFloods&&) noexcept = default;

template <class Fn>
void CLakeFloods::ForNeighbours(uint32_t p, Fn&& fn) const {
  const uint32_t row = RowOf(p);
  const int x = int(p - row * uint32_t(m_w)), y = int(row);
  if (x > 0 && y > 0 && x + 1 < m_w && y + 1 < m_h) {
    // Away from the edges (the same order as below).
    const uint32_t w = uint32_t(m_w);
    fn(p - w - 1);
    fn(p - w);
    fn(p - w + 1);
    fn(p - 1);
    fn(p + 1);
    fn(p + w - 1);
    fn(p + w);
    fn(p + w + 1);
    return;
  }
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      int nx = x + dx, ny = y + dy;
      if (nx < 0 || nx >= m_w) {
        if (!m_wrapX) continue;
        nx = (nx + m_w) % m_w;
      }
      if (ny < 0 || ny >= m_h) {
        if (!m_wrapY) continue;
        ny = (ny + m_h) % m_h;
      }
      fn(uint32_t(ny) * uint32_t(m_w) + uint32_t(nx));
    }
}

bool CLakeFloods::Build(CMapWrap* hf, CMapWrap* wm, const std::function<bool()>& aborted) {
  *this = CLakeFloods();
  if (!hf || !wm || hf->GetWidth() != wm->GetWidth() || hf->GetHeight() != wm->GetHeight() ||
      hf->GetWrapFlag() != wm->GetWrapFlag() || hf->GetPixelSize() != int(sizeof(float)) ||
      wm->GetPixelSize() != int(sizeof(WMpxl)))
    return false;
  m_mapW = hf->GetWidth();
  m_mapH = hf->GetHeight();
  m_mapWrap = hf->GetWrapFlag();
  const int64_t n64 = int64_t(m_mapW) * m_mapH;
  if (n64 <= 0 || PixelLimit() <= 0) return false;
  const bool flat = hf->GetDataPtr() != nullptr && wm->GetDataPtr() != nullptr;
  // The engine floods what the free memory cannot hold.
  const int forced = g_windowCore.load();
  if (flat && forced <= 0 && n64 <= std::min(PixelLimit(), kMaxPixels) &&
      FitsAvailableMemory(n64, BytesPerPixel(false))) {
    // The whole map's tree over the flat map's own pixels.
    m_w = m_mapW;
    m_h = m_mapH;
    m_wrapX = m_wrapY = m_mapWrap;
    m_hf = static_cast<const float*>(hf->GetDataPtr());
    m_wm = static_cast<WMpxl*>(wm->GetDataPtr());
    m_aborted = aborted;
    try {
      if (!MakeTree()) {
        *this = CLakeFloods();
        return false;
      }
      m_order = raw_vector<uint64_t>();
      m_sortTmp = raw_vector<uint64_t>();
    } catch (const std::bad_alloc&) {
      *this = CLakeFloods();
      return false;
    }
    return true;
  }
  // Windows: a mosaic's tiles, a flat map's bands of rows (the lake step
  // asks row by row there), or the side a test gives.
  m_windowed = true;
  if (forced > 0) {
    m_coreW = m_coreH = forced;
  } else if (wm->GetMosaicFlag() || hf->GetMosaicFlag()) {
    m_coreW = m_coreH = std::max(16, wm->GetMosaicFlag() ? wm->GetMosaicTileSize() : hf->GetMosaicTileSize());
  } else {
    m_coreW = m_mapW;
    m_coreH = int(std::max<int64_t>(256, kBandPixels / m_mapW / 256 * 256));
  }
  const int margin = g_windowMargin.load();
  // An eighth of the core at first, a quarter once the engine floods often
  // for the windows' edges (WidenMargin): on 512-pixel tiles of a 4096²
  // map the wider margin saved few of the engine's floods and cost a larger
  // tree per window, on those of a 16384² map, whose basins are larger, it
  // saved most of its trials and an eighth of the lake step.
  m_margin = margin >= 0 ? margin : std::min(m_coreW, m_coreH) / 8;
  m_marginWide = margin >= 0 ? margin : std::min(m_coreW, m_coreH) / 4;
  // The engine orders its blocks by the water map's tiles (the lake step
  // gives its probes no byte map); a tile's blocks must not reach into the
  // next tile.
  m_coreIsEngineTile =
      wm->GetMosaicFlag() && m_coreW == wm->GetMosaicTileSize() && m_coreH == m_coreW && m_coreW % kFloodBlockSide == 0;
  const int64_t most = int64_t(std::min<int64_t>(m_mapW, int64_t(m_coreW) + 2 * m_marginWide)) *
                       std::min<int64_t>(m_mapH, int64_t(m_coreH) + 2 * m_marginWide);
  if (most > kMaxPixels || !FitsAvailableMemory(most, BytesPerPixel(true))) {
    *this = CLakeFloods();
    return false;
  }
  m_hfMap = hf;
  m_wmMap = wm;
  m_aborted = aborted;
  // Each window made ahead takes as much again, and so does the one taken
  // while the queries' own is still held.
  m_aheadMost = std::min(kMostAhead, CWorkerPool::Shared().Size() - 1);
  while (m_aheadMost > 0 && !FitsAvailableMemory((m_aheadMost + 2) * most, BytesPerPixel(true))) --m_aheadMost;
  return true;
}

void CLakeFloods::PlanWindows(const std::vector<std::pair<int, int>>& points) {
  EndWindowsAhead();
  m_plan.clear();
  m_planAt = m_planNext = 0;
  if (!m_windowed || m_aheadMost <= 0) return;
  for (const auto& [x, y] : points) {
    if (x < 0 || y < 0 || x >= m_mapW || y >= m_mapH) continue;
    const std::pair<int, int> core{x / m_coreW * m_coreW, y / m_coreH * m_coreH};
    if (m_plan.empty() || m_plan.back() != core) m_plan.push_back(core);
  }
  // Before the first query the first windows are made ahead, its own too.
  if (!m_haveWindow)
    while (LaunchNext(false)) {}
}

void CLakeFloods::Touched() {
  for (const auto& a : m_aheadQueue) a->valid = false;
}

void CLakeFloods::StaleAheadTouching(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  for (const auto& a : m_aheadQueue) {
    const SPixelRect& e = a->extent;
    if (x1 < int64_t(e.x) + e.nx && x2 >= e.x && y1 < int64_t(e.y) + e.ny && y2 >= e.y) a->stale = true;
  }
}

void CLakeFloods::SwapWindow(CLakeFloods& o) {
  using std::swap;
  swap(m_w, o.m_w);
  swap(m_h, o.m_h);
  swap(m_invW, o.m_invW);
  swap(m_wrapX, o.m_wrapX);
  swap(m_wrapY, o.m_wrapY);
  swap(m_x0, o.m_x0);
  swap(m_y0, o.m_y0);
  swap(m_cx1, o.m_cx1);
  swap(m_cy1, o.m_cy1);
  swap(m_cx2, o.m_cx2);
  swap(m_cy2, o.m_cy2);
  swap(m_out, o.m_out);
  swap(m_wide, o.m_wide);
  swap(m_order, o.m_order);
  swap(m_sortTmp, o.m_sortTmp);
  swap(m_hfCopy, o.m_hfCopy);
  swap(m_hf, o.m_hf);
  swap(m_wmCopy, o.m_wmCopy);
  swap(m_wm, o.m_wm);
  swap(m_node, o.m_node);
  swap(m_childStart, o.m_childStart);
  swap(m_child, o.m_child);
  swap(m_label, o.m_label);
  swap(m_coreFlag, o.m_coreFlag);
  swap(m_cell, o.m_cell);
  swap(m_seen, o.m_seen);
  swap(m_stamp, o.m_stamp);
  swap(m_labels, o.m_labels);
  swap(m_labelFloor, o.m_labelFloor);
  swap(m_mark, o.m_mark);
  swap(m_walked, o.m_walked);
  swap(m_queue, o.m_queue);
  swap(m_dirtyX1, o.m_dirtyX1);
  swap(m_dirtyX2, o.m_dirtyX2);
  swap(m_dirty, o.m_dirty);
}

void CLakeFloods::StartAhead() {
  if (m_aheadMost <= 0 || !m_haveWindow) return;
  if (m_aheadQueue.empty()) {
    // From the current core on.
    const std::pair<int, int> core{m_cx1, m_cy1};
    size_t k = m_planAt;
    while (k < m_plan.size() && m_plan[k] != core) ++k;
    if (k >= m_plan.size()) return;
    m_planAt = k;
    m_planNext = k + 1;
  }
  while (LaunchNext(false)) {}
}

bool CLakeFloods::LaunchNext(bool here) {
  if (int(m_aheadQueue.size()) >= m_aheadMost || m_planNext >= m_plan.size() || !LaunchAhead(m_planNext, here))
    return false;
  ++m_planNext;
  return true;
}

bool CLakeFloods::LaunchAhead(size_t planIndex, bool here) {
  std::unique_ptr<SAhead> owned;
  if (!m_aheadFree.empty()) {
    owned = std::move(m_aheadFree.back());
    m_aheadFree.pop_back();
  } else {
    owned = std::make_unique<SAhead>();
  }
  SAhead& a = *owned;
  CLakeFloods& f = a.floods;
  f.m_mapW = m_mapW;
  f.m_mapH = m_mapH;
  f.m_mapWrap = m_mapWrap;
  f.m_windowed = true;
  f.m_coreW = m_coreW;
  f.m_coreH = m_coreH;
  f.m_margin = m_margin;
  f.m_widened = m_widened;
  f.m_coreIsEngineTile = m_coreIsEngineTile;
  f.m_hfMap = m_hfMap;
  f.m_wmMap = m_wmMap;
  f.m_aborted = m_aborted;
  f.m_poolParts = false;
  a.core = m_plan[planIndex];
  a.planIndex = planIndex;
  f.PlaceWindow(a.core.first, a.core.second);
  a.extent = SPixelRect{f.m_x0, f.m_y0, f.m_w, f.m_h};
  try {
    const size_t n = size_t(f.m_w) * size_t(f.m_h);
    f.m_hfCopy.resize(n);
    f.m_wmCopy.resize(n);
    f.m_hf = f.m_hfCopy.data();
    f.m_wm = f.m_wmCopy.data();
    // The water map now, here: the engine and the flushes write it on this
    // thread. The heightfield stays as it is through the step.
    if (!CopyWindow(m_wmMap, a.extent, f.m_wmCopy.data(), true)) {
      m_aheadFree.push_back(std::move(owned));
      return false;
    }
    a.built = false;
    a.valid = true;
    a.stale = false;
    a.done.store(false, std::memory_order_relaxed);
    const auto make = [&a] {
      // A failure here is the queries' to report, when they make the window
      // again: these errors only go to the log.
      CReportList errors;
      try {
        a.built = CopyWindow(a.floods.m_hfMap, a.extent, a.floods.m_hfCopy.data(), false) && a.floods.MakeTree();
      } catch (const std::bad_alloc&) {
        a.built = false;
      }
      a.done.store(true, std::memory_order_release);
    };
    if (here)
      make();
    else
      a.thread = std::thread(make);
  } catch (const std::bad_alloc&) {
    m_aheadFree.push_back(std::move(owned));
    return false;
  } catch (const std::system_error&) {
    m_aheadFree.push_back(std::move(owned));
    return false;
  }
  m_aheadQueue.push_back(std::move(owned));
  return true;
}

void CLakeFloods::EndWindowsAhead() {
  std::vector<std::unique_ptr<SAhead>> queue = std::move(m_aheadQueue);
  m_aheadQueue.clear();
  for (auto& a : queue) RetireAhead(std::move(a), true);
}

void CLakeFloods::RetireAhead(std::unique_ptr<SAhead> a, bool dropped) {
  a->Join();
  if (dropped) ++g_aheadDropped;
  m_aheadFree.push_back(std::move(a));
}

bool CLakeFloods::TakeAhead(int x, int y) {
  const std::pair<int, int> core{x / m_coreW * m_coreW, y / m_coreH * m_coreH};
  size_t i = 0;
  while (i < m_aheadQueue.size() && m_aheadQueue[i]->core != core) ++i;
  // Not planned (the seeds went elsewhere): the plan is taken up again
  // from this window on.
  if (i == m_aheadQueue.size()) {
    EndWindowsAhead();
    return false;
  }
  std::vector<std::unique_ptr<SAhead>> skipped(std::make_move_iterator(m_aheadQueue.begin()),
                                               std::make_move_iterator(m_aheadQueue.begin() + ptrdiff_t(i) + 1));
  m_aheadQueue.erase(m_aheadQueue.begin(), m_aheadQueue.begin() + ptrdiff_t(i) + 1);
  std::unique_ptr<SAhead> a = std::move(skipped.back());
  skipped.pop_back();
  for (auto& s : skipped) RetireAhead(std::move(s), true);
  // While the window due is still being made, this thread makes the next
  // planned ones itself rather than wait (within the windows' memory).
  while (!a->done.load(std::memory_order_acquire) && LaunchNext(true)) {}
  a->Join();
  m_planAt = a->planIndex;
  if (!a->valid || !a->built) {
    RetireAhead(std::move(a), true);
    return false;
  }
  const bool stale = a->stale;
  SwapWindow(a->floods);
  RetireAhead(std::move(a), false);
  // Lakes committed since its water was read (the old window's flushed
  // before): the tree made before them stays true, as after the engine's
  // commits, once the window reads its water again.
  if (stale) {
    if (!ReadWater(m_wmMap)) return false;
    ++g_aheadReread;
  }
  ++g_windows;
  ++g_windowsAhead;
  m_haveWindow = true;
  return true;
}

void CLakeFloods::PlaceWindow(int x, int y) {
  m_cx1 = x / m_coreW * m_coreW;
  m_cy1 = y / m_coreH * m_coreH;
  m_cx2 = int(std::min<int64_t>(m_mapW, int64_t(m_cx1) + m_coreW));
  m_cy2 = int(std::min<int64_t>(m_mapH, int64_t(m_cy1) + m_coreH));
  m_x0 = std::max(0, m_cx1 - m_margin);
  m_y0 = std::max(0, m_cy1 - m_margin);
  m_w = int(std::min<int64_t>(m_mapW, int64_t(m_cx2) + m_margin)) - m_x0;
  m_h = int(std::min<int64_t>(m_mapH, int64_t(m_cy2) + m_margin)) - m_y0;
  m_wide = m_widened;
  // A window across the whole map wraps where the map does; else pixels
  // on its edges have neighbours beyond, where it stops short of the map's
  // edge or the map wraps.
  m_wrapX = m_mapWrap && m_w == m_mapW;
  m_wrapY = m_mapWrap && m_h == m_mapH;
  m_out[0] = !m_wrapX && (m_x0 > 0 || m_mapWrap);
  m_out[1] = !m_wrapX && (m_x0 + m_w < m_mapW || m_mapWrap);
  m_out[2] = !m_wrapY && (m_y0 > 0 || m_mapWrap);
  m_out[3] = !m_wrapY && (m_y0 + m_h < m_mapH || m_mapWrap);
}

bool CLakeFloods::MakeWindow(int x, int y) {
  m_haveWindow = false;
  PlaceWindow(x, y);
  const size_t n = size_t(m_w) * size_t(m_h);
  m_hfCopy.resize(n);
  m_wmCopy.resize(n);
  m_hf = m_hfCopy.data();
  m_wm = m_wmCopy.data();
  const SPixelRect rect{m_x0, m_y0, m_w, m_h};
  if (!CopyWindow(m_hfMap, rect, m_hfCopy.data(), true) || !CopyWindow(m_wmMap, rect, m_wmCopy.data(), true))
    return false;
  if (!MakeTree()) return false;
  ++g_windows;
  m_haveWindow = true;
  return true;
}

CLakeFloods::EAt CLakeFloods::Locate(int x, int y, uint32_t& s) {
  // Nothing built, or a pixel off the map: the engine answers.
  if ((!m_windowed && !m_hf) || x < 0 || y < 0 || x >= m_mapW || y >= m_mapH) return EAt::kNoWindow;
  if (m_windowed &&
      (!m_haveWindow || x < std::max(m_x0, m_cx1 - kCoreSlack) || y < std::max(m_y0, m_cy1 - kCoreSlack) ||
       x >= std::min(m_x0 + m_w, m_cx2 + kCoreSlack) || y >= std::min(m_y0 + m_h, m_cy2 + kCoreSlack))) {
    // The new window reads the old one's lakes from the water map.
    if (m_haveWindow && !Flush(m_wmMap)) return EAt::kFlushFailed;
    m_haveWindow = false;
    WidenMargin();
    const auto start = std::chrono::steady_clock::now();
    const auto spent = [start] {
      g_windowNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    };
    try {
      if (!TakeAhead(x, y) && !MakeWindow(x, y)) {
        m_haveWindow = false;
        spent();
        return m_aborted && m_aborted() ? EAt::kAborted : EAt::kNoWindow;
      }
    } catch (const std::bad_alloc&) {
      m_haveWindow = false;
      spent();
      return EAt::kNoWindow;
    }
    ++m_windowsSeen;
    if (m_wide) ++g_windowsWide;
    StartAhead();
    spent();
  }
  s = uint32_t(y - m_y0) * uint32_t(m_w) + uint32_t(x - m_x0);
  return EAt::kReady;
}

void CLakeFloods::WidenMargin() {
  // A flood the engine runs for a window's edge costs this thread about
  // what the wider margin costs a window's tree on a thread ahead, where
  // enough windows are made ahead that their threads keep up; with fewer
  // (or none), the larger trees would keep this thread waiting instead.
  if (m_marginWide <= m_margin || m_aheadMost < kWideAhead || m_plan.empty() || m_windowsSeen < kWidenAfter ||
      m_edgeFloods <= m_windowsSeen)
    return;
  m_margin = m_marginWide;
  m_widened = true;
}

bool CLakeFloods::OnBorder(uint32_t p) const {
  if (!m_windowed) return false;
  const uint32_t row = RowOf(p);
  const int x = int(p - row * uint32_t(m_w)), y = int(row);
  return (x == 0 && m_out[0]) || (x == m_w - 1 && m_out[1]) || (y == 0 && m_out[2]) || (y == m_h - 1 && m_out[3]);
}

bool CLakeFloods::MakeTree() {
  const uint32_t n = uint32_t(int64_t(m_w) * m_h);
  m_invW = 1.0 / double(m_w);
  {
    // Pixels in the order they take lake water (sea pixels never do), each
    // with its level as a key and whether it borders the sea or lies on the
    // window's edge.
    raw_vector<uint64_t>& order = m_order;
    m_node.resize(n);
    // Bands of rows, a few to a worker, for the passes that split.
    const int workers = CWorkerPool::Shared().Size();
    const bool pooled = m_poolParts && workers >= 2 && n >= (1u << 16);
    const int bands = pooled ? std::min(m_h, 4 * workers) : 1;
    const auto bandFirst = [&](int b) { return uint32_t(int64_t(m_h) * b / bands) * uint32_t(m_w); };
    // The pixels each band keeps (the sea's are not sorted).
    std::vector<uint32_t> kept(size_t(bands) + 1, 0);
    ForItems(pooled, bands, [&](int b) {
      uint32_t k = 0;
      for (uint32_t i = bandFirst(b), e = bandFirst(b + 1); i < e; ++i) k += flood_rule::IsSeaType(m_wm[i].Type) ? 0 : 1;
      kept[size_t(b) + 1] = k;
    });
    for (int b = 0; b < bands; ++b) kept[size_t(b) + 1] += kept[size_t(b)];
    const bool anySea = kept[size_t(bands)] < n;
    order.resize(kept[size_t(bands)]);
    // The window's edges with pixels beyond, without a division per pixel.
    const uint32_t w = uint32_t(m_w), lastRow = n - w;
    const auto onBorder = [&](uint32_t i) {
      if (!m_windowed) return false;
      if ((m_out[2] && i < w) || (m_out[3] && i >= lastRow)) return true;
      const uint32_t x = i - RowOf(i) * w;
      return (m_out[0] && x == 0) || (m_out[1] && x == w - 1);
    };
    ForItems(pooled, bands, [&](int b) {
      uint64_t* out = order.data() + kept[size_t(b)];
      for (uint32_t i = bandFirst(b), e = bandFirst(b + 1); i < e; ++i) {
        if (anySea && flood_rule::IsSeaType(m_wm[i].Type)) {
          m_node[i] = SNode{kNone, kInf, 0};
          continue;
        }
        uint32_t v = i;
        if (anySea) ForNeighbours(i, [&](uint32_t q) { v |= flood_rule::IsSeaType(m_wm[q].Type) ? kSeaBit : 0; });
        if (onBorder(i)) v |= kBorderBit;
        m_node[i] = SNode{kNone, kInf, (v & kSeaBit) ? kOwnSea : 0};
        *out++ = uint64_t(SortKey(TakeLevel(m_hf[i], m_wm[i]))) << 32 | v;
      }
    });
    const auto stop = [&] { return m_aborted && m_aborted(); };
    if (stop()) return false;
    RadixSortHighPooled(order, m_sortTmp, pooled, workers);
    if (stop()) return false;
    // The union pass keeps in each node's parent word, for a joined pixel
    // its current parent (found again with path halving; the tree's parents
    // are set afterwards from the joins), for a root kRootBit, whether its
    // pixels border the sea and its pixel count; kNone for a pixel not yet
    // taken. A join sets the child's level and count in the node just read,
    // and is listed (parent, child) in join order over the order entries
    // already passed: after k pixels there are at most k - 1 joins.
    size_t joins = 0;
    const auto root = [this](uint32_t i) -> uint32_t& { return m_node[i].parent; };
    const size_t count = order.size();
    for (size_t k = 0; k < count; ++k) {
      // The walk is in level order, all over the map: the rows of the pixel
      // kAhead steps ahead are fetched while this one is joined.
      if (k + kAhead < count) {
        const uint32_t ahead = uint32_t(order[k + kAhead]) & kNodeMask;
        for (int64_t row : {int64_t(ahead) - m_w, int64_t(ahead), int64_t(ahead) + m_w})
          if (row >= 1 && row + 1 < int64_t(n)) __builtin_prefetch(&m_node[size_t(row - 1)], 1);
      }
      // Half as far ahead those rows are in, and the parents their pixels
      // name (the first step of each root search) are fetched in turn.
      if (k + kAhead / 2 < count) {
        const uint32_t ahead = uint32_t(order[k + kAhead / 2]) & kNodeMask;
        ForNeighbours(ahead, [&](uint32_t q) {
          const uint32_t v = root(q);
          if (!(v & kRootBit)) __builtin_prefetch(&m_node[v], 1);
        });
      }
      if ((k & 0xfffff) == 0xfffff && stop()) return false;
      const uint64_t e = order[k];
      const float level = FromKey(uint32_t(e >> 32));
      const uint32_t p = uint32_t(e) & kNodeMask;
      uint32_t rp = p;
      uint32_t wp =
          kRootBit | ((uint32_t(e) & kSeaBit) ? kRootSea : 0) | ((uint32_t(e) & kBorderBit) ? kRootBorder : 0) | 1;
      root(p) = wp;
      ForNeighbours(p, [&](uint32_t q) {
        uint32_t wq = root(q);
        if (wq == kNone) return;
        uint32_t rq = q;
        while (!(wq & kRootBit)) {
          const uint32_t up = root(wq);
          if (up & kRootBit) {
            rq = wq;
            wq = up;
            break;
          }
          root(rq) = up;
          rq = up;
          wq = root(up);
        }
        if (rq == rp) return;
        const bool keepP = (wp & kRootSize) >= (wq & kRootSize);
        const uint32_t bigIndex = keepP ? rp : rq, smallIndex = keepP ? rq : rp;
        const uint32_t merged =
            kRootBit | ((wp | wq) & (kRootSea | kRootBorder)) | ((wp & kRootSize) + (wq & kRootSize));
        root(bigIndex) = merged;
        SNode& child = m_node[smallIndex];
        child.parent = bigIndex;
        child.joinLevel = level;
        child.running = (child.running & kOwnSea) | ((merged & kRootSize) - 1) | ((merged & kRootSea) ? kSeaBit : 0) |
                        ((merged & kRootBorder) ? kBorderBit : 0);
        order[joins++] = uint64_t(bigIndex) << 32 | smallIndex;
        rp = bigIndex;
        wp = merged;
      });
    }
    if (stop()) return false;
    // Every pixel but the sea's was taken: roots name themselves, and the
    // sea bit of a pixel goes back to its parent word.
    ForItems(pooled, bands, [&](int b) {
      for (uint32_t i = bandFirst(b), e = bandFirst(b + 1); i < e; ++i) {
        SNode& node = m_node[i];
        if (node.parent == kNone) continue;
        node.parent = i | ((node.running & kOwnSea) ? kSeaBit : 0);
        node.running &= ~kOwnSea;
      }
    });
    // Each node's children in join order: the counts per parent summed to
    // where each parent's list ends, then the lists filled from their ends
    // by the joins in reverse order; with them the parents of the tree.
    m_childStart.assign(size_t(n) + 1, 0);
    for (size_t j = 0; j < joins; ++j) ++m_childStart[size_t(order[j] >> 32)];
    for (uint32_t i = 0; i < n; ++i) m_childStart[i + 1] += m_childStart[i];
    m_child.resize(joins);
    for (size_t j = joins; j-- > 0;) {
      const uint32_t c = uint32_t(order[j]), parent = uint32_t(order[j] >> 32);
      m_child[--m_childStart[parent]] = c;
      SNode& child = m_node[c];
      child.parent = parent | (child.parent & kSeaBit);
    }
    m_mark.assign(n, 0);
    if (m_coreIsEngineTile) {
      m_label.assign(n, 0);
      // The core's pixels and the window's edge pixels with neighbours
      // beyond, for FirstTilePasses; the walks' cells.
      m_coreFlag.resize(n);
      m_cell.resize(n);
      ForItems(pooled, bands, [&](int b) {
        for (uint32_t y = uint32_t(int64_t(m_h) * b / bands), i = bandFirst(b); i < bandFirst(b + 1); ++y) {
          const bool coreRow = int(y) + m_y0 >= m_cy1 && int(y) + m_y0 < m_cy2;
          const bool innerRow = y > 0 && y + 1 < uint32_t(m_h);
          for (uint32_t x = 0; x < w; ++x, ++i) {
            const bool core = coreRow && int(x) + m_x0 >= m_cx1 && int(x) + m_x0 < m_cx2;
            const bool inner = innerRow && x > 0 && x + 1 < w;
            m_coreFlag[i] = uint8_t((core ? kInCore : 0) | (onBorder(i) ? kOnEdge : 0) | (inner ? kInterior : 0));
            m_cell[i] = SCell{m_hf[i], AllowLevel(m_wm[i])};
          }
        }
      });
      m_seen.assign(n, 0);
      m_stamp = 1;
    } else {
      m_label = raw_vector<uint32_t>();
      m_coreFlag = raw_vector<uint8_t>();
      m_cell = raw_vector<SCell>();
      m_seen = raw_vector<uint8_t>();
    }
    m_labels.clear();
    m_labelFloor = 0;
    m_dirtyX1.assign(size_t(m_h), m_w);
    m_dirtyX2.assign(size_t(m_h), -1);
    m_dirty = false;
  }
  return true;
}

bool CLakeFloods::SeedFloods(uint32_t s, float level) const {
  const WMpxl& w = m_wm[s];
  if (flood_rule::IsSeaType(w.Type) || m_hf[s] > level) return false;
  return flood_rule::MayTake(w.Type, w.Level, WM_TYPE_LAKE, level) == flood_rule::EAllow::Yes;
}

void CLakeFloods::Component(uint32_t s, float level, int64_t& size, bool& sea, bool& border) const {
  uint32_t x = s;
  for (uint32_t up = m_node[x].parent & ~kSeaBit; up != x && m_node[x].joinLevel <= level;
       up = m_node[x].parent & ~kSeaBit)
    x = up;
  const auto first = m_child.begin() + m_childStart[x], last = m_child.begin() + m_childStart[x + 1];
  const auto k = std::upper_bound(first, last, level, [&](float l, uint32_t c) { return l < m_node[c].joinLevel; });
  size = 1;
  sea = (m_node[x].parent & kSeaBit) != 0;
  border = OnBorder(x);
  if (k != first) {
    const uint32_t v = m_node[*(k - 1)].running;
    size += v & kCountMask;
    sea = sea || (v & kSeaBit) != 0;
    border = border || (v & kBorderBit) != 0;
  }
}

CLakeFloods::EStep CLakeFloods::StepTo(uint32_t q, float level) {
  if (m_mark[q]) return EStep::kSeen;
  const WMpxl& w = m_wm[q];
  if (flood_rule::IsSeaType(w.Type)) return EStep::kSea;
  m_mark[q] = 1;
  if (flood_rule::MayTake(w.Type, w.Level, WM_TYPE_LAKE, level) != flood_rule::EAllow::Yes) {
    m_walked.push_back(q | kBlocked);
    return EStep::kBlocked;
  }
  const bool wet = !(m_hf[q] > level);
  m_walked.push_back(q | (wet ? kWet : kRing));
  return wet ? EStep::kWet : EStep::kDry;
}

CLakeFloods::SWalk CLakeFloods::Walk(uint32_t s, float level, int64_t limit, bool stopAtSea) {
  SWalk r;
  m_mark[s] = 1;
  m_walked.push_back(s | kWet);
  m_queue.assign(1, s);
  while (!m_queue.empty() && !r.over && !r.sea) {
    const uint32_t p = m_queue.back();
    m_queue.pop_back();
    ForNeighbours(p, [&](uint32_t q) {
      if (r.over || r.sea) return;
      const EStep step = StepTo(q, level);
      if (step == EStep::kSea) r.sea = stopAtSea;
      if (step != EStep::kWet && step != EStep::kDry) return;
      if (step == EStep::kWet) m_queue.push_back(q);
      ++r.count;
      if (limit > 0 && r.count > limit) r.over = true;
    });
  }
  return r;
}

int64_t CLakeFloods::FirstTilePasses(uint32_t s, float level, int64_t limit) {
  if (!m_coreIsEngineTile || limit <= 0 || !(m_coreFlag[s] & kInCore)) return 0;
  // A seed an earlier walk at this level or below reached: the engine floods
  // at least that walk's wet pixels (they stay wet at a higher level, and
  // no lake the window committed since holds them, for theirs is a
  // component across the window's edge).
  if (const uint32_t id = m_label[s]; id > m_labelFloor) {
    const SLabel& l = m_labels[id - 1];
    if (l.level <= level && l.wet - 1 > limit) return l.wet - 1;
  }
  // The engine's flood while it works in the seed's tile: pixels beyond the
  // core are counted as it marks them, but not flooded from. The walk goes
  // on until its wet pixels alone pass the limit, so that its labels answer
  // later probes with this limit or a lower one (a walk's cost grows with
  // the limit, and so with the map; going on further answered few more).
  const uint32_t id = uint32_t(m_labels.size()) + 1;
  const STileWalk r = WalkSeedTile(s, level, limit + 2, id);
  // A sea beside the walk (the tree says there is none) leaves the answer
  // to the engine, and its labels void.
  m_labels.push_back(SLabel{level, r.sea ? 0 : r.wet});
  return !r.sea && r.count > limit ? r.count : 0;
}

int64_t CLakeFloods::FirstTileNearSea(uint32_t s, float level, int64_t limit) {
  if (!m_coreIsEngineTile || limit <= 0 || !(m_coreFlag[s] & kInCore)) return 0;
  // The engine's blocks: the core's squares of kFloodBlockSide from its
  // corner (the map's own blocks, for the core is one of the water map's
  // tiles), those at the map's end cut short.
  constexpr int kSide = kFloodBlockSide;
  const int nbx = (m_cx2 - m_cx1 + kSide - 1) / kSide, nby = (m_cy2 - m_cy1 + kSide - 1) / kSide;
  const size_t blocks = size_t(nbx) * size_t(nby);
  if (m_blockFronts.size() < blocks) m_blockFronts.resize(blocks);
  const uint32_t w = uint32_t(m_w);
  // A window pixel's place in the core.
  const int offX = m_x0 - m_cx1, offY = m_y0 - m_cy1;
  const auto blockOf = [&](uint32_t q) {
    const uint32_t row = RowOf(q);
    const int bx = (int(q - row * w) + offX) / kSide, by = (int(row) + offY) / kSide;
    return size_t(by) * size_t(nbx) + size_t(bx);
  };
  const bool fast = level > -kInf;
  int64_t count = 0;
  bool sea = false, outside = false, beyond = false;
  size_t block = blockOf(s);
  std::vector<uint32_t>& fronts = m_queue;
  // A step from a front: the sea ends the flood (the engine stops at the
  // first sea neighbour it tests); a pixel newly marked counts, and a wet
  // one is a front of its block (the engine marks that block pending), or
  // of one beyond the tile, which the engine floods only after the tile.
  const auto visit = [&](uint32_t q) {
    if (sea) return;
    const EStep step = TileStep(q, level, fast);
    if (step == EStep::kSea) {
      sea = true;
      return;
    }
    if (step != EStep::kWet && step != EStep::kDry) return;
    ++count;
    if (step != EStep::kWet) return;
    if (!(m_coreFlag[q] & kInCore)) {
      outside = true;
      return;
    }
    const size_t b = blockOf(q);
    (b == block ? fronts : m_blockFronts[b]).push_back(q);
  };
  m_seen[s] = m_stamp;
  fronts.clear();
  for (size_t b = 0; b < blocks; ++b) m_blockFronts[b].clear();
  m_blockFronts[block].push_back(s);
  int64_t answer = 0;
  bool decided = false;
  // The engine's passes over the tile's blocks, the odd ones backwards,
  // until none of them has a front left.
  for (int pass = 0; !decided; ++pass) {
    bool any = false;
    for (size_t k = 0; k < blocks && !decided; ++k) {
      block = pass % 2 == 0 ? k : blocks - 1 - k;
      if (m_blockFronts[block].empty()) continue;
      any = true;
      fronts.swap(m_blockFronts[block]);
      while (!fronts.empty() && !sea && !beyond) {
        const uint32_t p = fronts.back();
        fronts.pop_back();
        if (m_coreFlag[p] & kOnEdge)
          beyond = true;
        else
          ForNeighbours(p, visit);
      }
      fronts.clear();
      if (beyond) {
        decided = true;
      } else if (sea) {
        answer = -1;
        decided = true;
      } else if (count > limit) {
        answer = count;
        decided = true;
      }
    }
    if (!any) {
      // The tile's flood is done: the engine floods on past it, unless
      // nothing is left to flood.
      if (!outside) answer = count;
      break;
    }
  }
  NextStamp();
  return answer;
}

float CLakeFloods::AllowLevel(const WMpxl& w) {
  if (flood_rule::IsSeaType(w.Type)) return std::numeric_limits<float>::quiet_NaN();
  // Lake water takes a lake's pixels only above its level (none when the
  // level is no number).
  if (w.Type == WM_TYPE_LAKE || w.Type == WM_TYPE_LAKESHORE) return std::isnan(w.Level) ? kInf : w.Level;
  return -kInf;
}

void CLakeFloods::FillCells() {
  const size_t n = m_cell.size();
  for (size_t i = 0; i < n; ++i) m_cell[i] = SCell{m_hf[i], AllowLevel(m_wm[i])};
}

CLakeFloods::EStep CLakeFloods::TileStep(uint32_t q, float level, bool fast) {
  if (m_seen[q] == m_stamp) return EStep::kSeen;
  if (fast) {
    const SCell c = m_cell[q];
    if (std::isnan(c.allow)) return EStep::kSea;
    m_seen[q] = m_stamp;
    if (!(level > c.allow)) return EStep::kBlocked;
    return c.h > level ? EStep::kDry : EStep::kWet;
  }
  const WMpxl& w = m_wm[q];
  if (flood_rule::IsSeaType(w.Type)) return EStep::kSea;
  m_seen[q] = m_stamp;
  if (flood_rule::MayTake(w.Type, w.Level, WM_TYPE_LAKE, level) != flood_rule::EAllow::Yes) return EStep::kBlocked;
  return m_hf[q] > level ? EStep::kDry : EStep::kWet;
}

CLakeFloods::STileWalk CLakeFloods::WalkSeedTile(uint32_t s, float level, int64_t wetGoal, uint32_t label) {
  STileWalk r;
  // The cells answer as the flood rule for every level above -inf (a pixel
  // of no lake takes lake water at any level, even -inf or none).
  const bool fast = level > -kInf;
  m_seen[s] = m_stamp;
  if (label) m_label[s] = label;
  m_queue.assign(1, s);
  const uint32_t w = uint32_t(m_w);
  // A step to a neighbour; false once the walk met the sea.
  const auto visit = [&](uint32_t q) {
    if (r.sea) return false;
    const EStep step = TileStep(q, level, fast);
    if (step == EStep::kSea) {
      r.sea = true;
      return false;
    }
    if (step != EStep::kWet && step != EStep::kDry) return true;
    ++r.count;
    if (step != EStep::kWet) return true;
    ++r.wet;
    if (m_coreFlag[q] & kInCore) {
      if (label) m_label[q] = label;
      m_queue.push_back(q);
    }
    return true;
  };
  while (!m_queue.empty() && !r.sea && r.wet < wetGoal) {
    const uint32_t p = m_queue.back();
    m_queue.pop_back();
    const uint8_t flag = m_coreFlag[p];
    // Its neighbours beyond the window are not known.
    if (flag & kOnEdge) break;
    if (flag & kInterior) {
      // In ForNeighbours' order.
      visit(p - w - 1) && visit(p - w) && visit(p - w + 1) && visit(p - 1) && visit(p + 1) && visit(p + w - 1) &&
          visit(p + w) && visit(p + w + 1);
    } else {
      ForNeighbours(p, [&](uint32_t q) { visit(q); });
    }
  }
  m_queue.clear();
  NextStamp();
  return r;
}

void CLakeFloods::NextStamp() {
  if (++m_stamp == 0) {
    std::fill(m_seen.begin(), m_seen.end(), uint8_t(0));
    m_stamp = 1;
  }
}

void CLakeFloods::ClearMarks() {
  for (uint32_t e : m_walked) m_mark[e & kIndexMask] = 0;
  m_walked.clear();
  m_queue.clear();
}

int64_t CLakeFloods::Probe(int x, int y, float level, int64_t limit) {
  uint32_t s = 0;
  const EAt at = Locate(x, y, s);
  const auto byEngine = [this](bool edge) {
    ++g_probesByEngine;
    if (edge) {
      ++g_probesAtEdge;
      ++m_edgeFloods;
    }
    return kAskEngine;
  };
  if (at == EAt::kNoWindow) return byEngine(true);
  if (at != EAt::kReady) return at == EAt::kAborted ? kFloodAborted : kFloodAccess;
  if (!SeedFloods(s, level)) return 0;
  int64_t size = 0;
  bool sea = false, border = false;
  Component(s, level, size, sea, border);
  if (!sea) {
    // The part beyond the window may meet the sea, unless the engine
    // passes the limit before it leaves the seed's tile: no pixel it floods
    // there has a sea neighbour, for all of them lie in this component.
    if (border) {
      const int64_t first = FirstTilePasses(s, level, limit);
      if (first <= 0) return byEngine(true);
      ++g_probesFirstTile;
      return first;
    }
    if (size >= 2) return size - 1;
    const SWalk r = Walk(s, level, 0, false);
    ClearMarks();
    return r.count;
  }
  // The engine stops at the sea unless its count passes the limit first,
  // which its order of blocks decides.
  if (limit <= 0) return -1;
  // Unless the seed's tile decides it first.
  const auto inSeedTile = [&](bool edge) {
    const int64_t first = FirstTileNearSea(s, level, limit);
    if (first == 0) return byEngine(edge);
    ++g_probesFirstTile;
    return first;
  };
  if (size - 1 > limit || border) return inSeedTile(size - 1 <= limit);
  // The whole flood with its ring passes the limit, or meets the sea first.
  const SWalk r = Walk(s, level, limit, false);
  ClearMarks();
  return r.over ? inSeedTile(false) : -1;
}

int64_t CLakeFloods::Trial(CMapWrap* wm, int x, int y, float level, int64_t limit) {
  uint32_t s = 0;
  const EAt at = Locate(x, y, s);
  const auto byEngine = [this] {
    ++g_trialsAtEdge;
    ++m_edgeFloods;
    return kEngineTrial;
  };
  if (at == EAt::kNoWindow) return byEngine();
  if (at != EAt::kReady) return at == EAt::kAborted ? kFloodAborted : kFloodAccess;
  if (!SeedFloods(s, level)) return 0;
  int64_t size = 0;
  bool sea = false, border = false;
  Component(s, level, size, sea, border);
  // The part in the window already meets the sea or passes the limit.
  if (sea) return -1;
  if (limit > 0 && size - 1 > limit) return size - 1;
  if (border) return byEngine();
  const SWalk r = Walk(s, level, limit, true);
  if (r.sea || r.over || r.count == 0) {
    ClearMarks();
    return r.sea ? -1 : r.count;
  }
  CWaterBody* body = nullptr;
  if (!mxWBL_AddWB(wm, &body) || !body) {
    ReportError("CMapGroup::WM_FloodLake error\r\n - couldn't create water body");
    ClearMarks();
    return 0;
  }
  body->xCoord = x;
  body->yCoord = y;
  body->Type = WM_TYPE_LAKE;
  body->WaterLevel = level;
  body->nPixels = r.count;
  const uint16_t id = uint16_t(body->WaterID);
  int lx1 = m_w, lx2 = -1, ly1 = m_h, ly2 = -1;
  for (uint32_t e : m_walked) {
    if ((e & ~kIndexMask) == kBlocked) continue;
    const uint32_t q = e & kIndexMask;
    WMpxl& w = m_wm[q];
    w.WaterID = id;
    w.Type = (e & ~kIndexMask) == kWet ? WM_TYPE_LAKE : WM_TYPE_LAKESHORE;
    w.Level = level;
    if (!m_cell.empty()) m_cell[q].allow = AllowLevel(w);
    const int qx = int(q % uint32_t(m_w)), qy = int(q / uint32_t(m_w));
    m_dirtyX1[size_t(qy)] = std::min(m_dirtyX1[size_t(qy)], qx);
    m_dirtyX2[size_t(qy)] = std::max(m_dirtyX2[size_t(qy)], qx);
    lx1 = std::min(lx1, qx);
    lx2 = std::max(lx2, qx);
    ly1 = std::min(ly1, qy);
    ly2 = std::max(ly2, qy);
  }
  m_dirty = true;
  // The windows made ahead read the water map before this lake.
  StaleAheadTouching(int64_t(m_x0) + lx1, int64_t(m_y0) + ly1, int64_t(m_x0) + lx2, int64_t(m_y0) + ly2);
  ClearMarks();
  return r.count;
}

bool CLakeFloods::Flush(CMapWrap* wm) {
  if (!m_dirty) return true;
  bool ok = true;
  for (int y = 0; y < m_h; ++y) {
    const int x1 = m_dirtyX1[size_t(y)], x2 = m_dirtyX2[size_t(y)];
    if (x1 > x2) continue;
    const WMpxl* row = m_wm + int64_t(y) * m_w;
    ok = wm->ForEachSpan<WMpxl>({m_x0 + x1, m_y0 + y, x2 - x1 + 1, 1}, [&](int x, int, WMpxl* p, int k) {
      if (p != row + (x - m_x0)) std::copy(row + (x - m_x0), row + (x - m_x0) + k, p);
    }) && ok;
    m_dirtyX1[size_t(y)] = m_w;
    m_dirtyX2[size_t(y)] = -1;
  }
  m_dirty = false;
  return ok;
}

bool CLakeFloods::Reload(CMapWrap* wm, int x, int y, int64_t count) {
  if (count < 0) {
    Touched();
  } else {
    // The lake's pixels lie within count + 1 of its seed, across a wrapping
    // map's seams too.
    const int64_t r = count + 1;
    const int span = m_mapWrap ? 1 : 0;
    for (int sy = -span; sy <= span; ++sy)
      for (int sx = -span; sx <= span; ++sx) {
        const int64_t ox = int64_t(sx) * m_mapW, oy = int64_t(sy) * m_mapH;
        StaleAheadTouching(x - r - ox, y - r - oy, x + r - ox, y + r - oy);
      }
  }
  if (!m_windowed || !m_haveWindow) return true;
  if (!ReadWater(wm)) {
    m_haveWindow = false;
    return false;
  }
  return true;
}

bool CLakeFloods::ReadWater(CMapWrap* wm) {
  if (!CopyWindow(wm, SPixelRect{m_x0, m_y0, m_w, m_h}, m_wmCopy.data(), true)) return false;
  if (!m_cell.empty()) FillCells();
  // The lakes read may hold labelled pixels.
  m_labelFloor = uint32_t(m_labels.size());
  return true;
}

}  // namespace vorn
