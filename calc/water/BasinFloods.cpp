// The plane's and the sea's floods on the worker pool. A direct flood of
// one type and level takes the wet pixels it may take that join its seed
// (8 neighbours, across a wrapping map's seams) and the dry pixels it may
// take beside them; neither depends on the order the engine visits blocks
// in. So the pixels are classed and their wet basins labelled tile by tile
// on the pool, the labels joined across tile edges, and a short pass on the
// calling thread replays the walk: a basin becomes a body at its first
// seed, a dry pixel goes to the first body beside it, the records are made
// (and dropped) in the engine's order, and the pool writes the water.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "calc/CalcFrame.h"
#include "calc/water/FloodRule.h"
#include "calc/water/WaterCalc.h"
#include "core/Report.h"
#include "maps/MapSpans.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "platform/Memory.h"
#include "project/MapGroup.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn {

namespace {

std::atomic<bool> g_pooled{true};

constexpr int kFlatTile = 256;
// The classes and labels take 5 bytes a pixel: a map whose arrays the free
// memory does not hold stays with the engine.
constexpr int64_t kBytesPerPixel = int64_t(sizeof(uint8_t) + sizeof(uint32_t));
constexpr int32_t kThrottleK = 8192;
constexpr uint64_t kNoSeed = std::numeric_limits<uint64_t>::max();
constexpr int32_t kNoBody = std::numeric_limits<int32_t>::max();
constexpr int kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// A pixel's class for the flood: wet and dry pixels it may take, pixels a
// lake flood may not meet, and the pixels the plane's walk seeds from.
enum : uint8_t { kWet = 1, kDry = 2, kConflict = 4, kSeedable = 8 };

struct STile {
  int x0, y0, w, h;
  uint32_t offset = 0;  // the first of its basins' global numbers
  std::vector<int64_t> size;
  std::vector<uint64_t> firstSeed;  // walk rank of the first seed, or kNoSeed
  std::vector<uint8_t> hard;        // the basin meets water a lake may not
  std::vector<int64_t> blocks;      // byte-map blocks the flood touched
  bool changed = false;             // the flood reaches the tile
};

class CUnionFind {
 public:
  explicit CUnionFind(size_t n) : m_parent(n) {
    for (size_t i = 0; i < n; ++i) m_parent[i] = uint32_t(i);
  }
  uint32_t Find(uint32_t a) {
    while (m_parent[a] != a) {
      m_parent[a] = m_parent[m_parent[a]];
      a = m_parent[a];
    }
    return a;
  }
  // The lower number stays the root, whatever the order of the joins.
  void Join(uint32_t a, uint32_t b) {
    a = Find(a);
    b = Find(b);
    if (a < b)
      m_parent[b] = a;
    else if (b < a)
      m_parent[a] = b;
  }

 private:
  std::vector<uint32_t> m_parent;
};

class CBasinFlood {
 public:
  CBasinFlood(CCalcRun& run, CMapWrap* hf, CMapWrap* wm, CMapWrap* byteMap, const SBasinWalk& walk)
      : m_run(run), m_hf(hf), m_wm(wm), m_byteMap(byteMap), m_walk(walk) {}

  EBasinEnd Flood(int& resumeX, int& resumeY);

 private:
  size_t Index(int x, int y) const { return size_t(y) * size_t(m_width) + size_t(x); }
  int TileOf(int x, int y) const { return (y / m_side) * m_tilesX + x / m_side; }
  // The neighbour of (x, y) in direction d, false outside a map that does
  // not wrap.
  bool Neighbour(int x, int y, const int d[2], int& nx, int& ny) const {
    nx = x + d[0];
    ny = y + d[1];
    if (m_wrap) {
      nx = (nx + m_width) % m_width;
      ny = (ny + m_height) % m_height;
      return true;
    }
    return nx >= 0 && ny >= 0 && nx < m_width && ny < m_height;
  }
  uint32_t Basin(size_t p, int x, int y) const { return m_root[m_tiles[size_t(TileOf(x, y))].offset + m_label[p] - 1]; }
  int32_t BodyAt(size_t p, int x, int y) const { return m_body[Basin(p, x, y)]; }
  // The first body beside a dry pixel, or kNoBody.
  int32_t ShoreOwner(int x, int y) const {
    int32_t owner = kNoBody;
    for (const auto& d : kNeighbours) {
      int nx = 0, ny = 0;
      if (!Neighbour(x, y, d, nx, ny)) continue;
      const size_t q = Index(nx, ny);
      if (m_class[q] & kWet) owner = std::min(owner, BodyAt(q, nx, ny));
    }
    return owner;
  }
  uint64_t WalkRank(int x, int y) const {
    const int tx = x / m_walk.tileSide, ty = y / m_walk.tileSide;
    const uint64_t tile = uint64_t(ty) * uint64_t(m_walk.tilesX) + uint64_t(tx);
    const uint64_t T = uint64_t(m_walk.tileSide);
    return (tile * T + uint64_t(y - ty * m_walk.tileSide)) * T + uint64_t(x - tx * m_walk.tileSide);
  }

  bool Usable() const;
  bool AnySeedFloods() const;
  // A water map's tile that was never written nor stored: all its pixels
  // are blank, and reading them would only make the tile.
  bool BlankWaterTile(const STile& t) const;
  bool LabelTile(CPoolItem& item, STile& t);
  void JoinTiles(CUnionFind& uf);
  bool MarkHard(CPoolItem& item, STile& t);
  bool CountShores(CPoolItem& item, STile& t);
  bool WriteTile(CPoolItem& item, STile& t);
  // One pass over the tiles on the pool; false when it stopped (an abort
  // is reported once here).
  template <class Fn>
  bool Pass(Fn&& fn);

  CCalcRun& m_run;
  CMapWrap *m_hf, *m_wm, *m_byteMap;
  const SBasinWalk& m_walk;
  int m_width = 0, m_height = 0, m_side = kFlatTile, m_tilesX = 0, m_tilesY = 0;
  bool m_wrap = false;
  int m_blockSide = 1;
  // Per pixel, each written by its tile's worker before it is read (so
  // not cleared first: the workers meet the fresh pages themselves).
  std::unique_ptr<uint8_t[]> m_class;
  std::unique_ptr<uint32_t[]> m_label;  // the basin's number in its tile, from 1
  std::vector<STile> m_tiles;
  std::vector<uint32_t> m_root;  // global basin number -> its root
  std::vector<int32_t> m_body;   // root -> body, kNoBody for none
  int32_t m_bodyEnd = 0;         // the bodies written here
  std::unique_ptr<std::atomic<int64_t>[]> m_shores;
  std::vector<int32_t> m_ids;
};

bool CBasinFlood::Usable() const {
  // On one worker the engine is the quicker of the two.
  if (!g_pooled.load() || CWorkerPool::Shared().Size() < 2) return false;
  if (m_hf->GetWidth() != m_wm->GetWidth() || m_hf->GetHeight() != m_wm->GetHeight()) return false;
  if (m_hf->GetWrapFlag() != m_wm->GetWrapFlag()) return false;
  if (m_hf->GetPixelSize() != int(sizeof(float)) || m_wm->GetPixelSize() != int(sizeof(WMpxl))) return false;
  if (!m_byteMap || !m_byteMap->IsInit() || m_byteMap->GetHorizScale() < 1.0f) return false;
  // The engine never works a block past the byte map's edge, so its floods
  // stop there; the pool's would not.
  const int64_t s = int64_t(m_byteMap->GetHorizScale());
  if (m_byteMap->GetWidth() * s < m_hf->GetWidth() || m_byteMap->GetHeight() * s < m_hf->GetHeight()) return false;
  if (m_hf->GetWidth() < 3 || m_hf->GetHeight() < 3 || m_walk.tileSide < 1 || m_walk.tilesX < 1) return false;
  const int64_t pixels = int64_t(m_hf->GetWidth()) * m_hf->GetHeight();
  if (pixels >= (int64_t(1) << 32) || !FitsAvailableMemory(pixels, kBytesPerPixel)) return false;
  // The sea's seeds inside the map (the engine clamps others' rectangles).
  for (const auto& [x, y] : m_walk.seeds)
    if (x < 0 || y < 0 || x >= m_hf->GetWidth() || y >= m_hf->GetHeight()) return false;
  return true;
}

template <class Fn>
bool CBasinFlood::Pass(Fn&& fn) {
  const EPoolEnd end =
      m_run.Pool(int(m_tiles.size()), [&](CPoolItem& item) { return fn(item, m_tiles[size_t(item.Index())]); });
  if (end == EPoolEnd::kAborted) ReportError("CMapGroup::WM_FloodTile error:\r\n - calculation aborted by user");
  return end == EPoolEnd::kDone;
}

bool CBasinFlood::BlankWaterTile(const STile& t) const {
  CMosaicMap* mosaic = nullptr;
  if (!m_wm->GetMosaicFlag() || !m_wm->GetMosaicMap(&mosaic) || !mosaic) return false;
  const int side = m_wm->GetMosaicTileSize();
  if (side != m_side || t.x0 % side != 0 || t.y0 % side != 0) return false;
  return mosaic->GetTileState((t.y0 / side) * m_wm->GetMosaicTilesX() + t.x0 / side) == MOSAIC_TILE_FREE;
}

bool CBasinFlood::LabelTile(CPoolItem& item, STile& t) {
  const float level = m_walk.level;
  std::vector<float> heights(size_t(t.w) * size_t(t.h));
  const SPixelRect rect{t.x0, t.y0, t.w, t.h};
  const bool read = m_hf->ForEachSpan<const float>(rect, [&](int x, int y, const float* p, int n) {
    std::copy(p, p + n, heights.begin() + ptrdiff_t(size_t(y - t.y0) * size_t(t.w) + size_t(x - t.x0)));
  });
  if (!read) return !item.Go();
  const bool plane = m_walk.plane;
  const uint8_t type = m_walk.type;
  const auto classify = [&](int x, int y, const WMpxl* p, int n) {
    const float* h = heights.data() + size_t(y - t.y0) * size_t(t.w) + size_t(x - t.x0);
    uint8_t* c = m_class.get() + Index(x, y);
    for (int k = 0; k < n; ++k) {
      const flood_rule::EAllow a = flood_rule::MayTake(p[k].Type, p[k].Level, type, level);
      uint8_t v = a == flood_rule::EAllow::Conflict ? kConflict : 0;
      if (a == flood_rule::EAllow::Yes) v = h[k] > level ? kDry : kWet;
      if (plane && level > h[k] && !(p[k].Type != 0 && !(p[k].Level < level))) v |= kSeedable;
      c[k] = v;
    }
  };
  bool classed = true;
  if (BlankWaterTile(t)) {
    const std::vector<WMpxl> none(size_t(t.w));
    for (int y = t.y0; y < t.y0 + t.h; ++y) classify(t.x0, y, none.data(), t.w);
  } else {
    classed = m_wm->ForEachSpan<const WMpxl>(rect, classify);
  }
  if (!classed) return !item.Go();
  // The wet basins of the tile: provisional labels joined as rows meet.
  std::vector<uint32_t> parent{0};
  const auto find = [&](uint32_t a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  };
  for (int y = t.y0; y < t.y0 + t.h; ++y) {
    item.Units(1);
    item.ThrottleUnits(t.w, kThrottleK);
    if (!item.Go()) return true;
    for (int x = t.x0; x < t.x0 + t.w; ++x) {
      const size_t p = Index(x, y);
      if (!(m_class[p] & kWet)) {
        m_label[p] = 0;
        continue;
      }
      uint32_t label = 0;
      static constexpr int kBefore[4][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
      for (const auto& d : kBefore) {
        const int nx = x + d[0], ny = y + d[1];
        if (nx < t.x0 || ny < t.y0 || nx >= t.x0 + t.w) continue;
        const uint32_t l = m_label[Index(nx, ny)];
        if (l == 0) continue;
        if (label == 0) {
          label = find(l);
        } else {
          const uint32_t a = find(l);
          if (a != label) {
            const uint32_t lo = std::min(a, label);
            parent[std::max(a, label)] = lo;
            label = lo;
          }
        }
      }
      if (label == 0) {
        label = uint32_t(parent.size());
        parent.push_back(label);
      }
      m_label[p] = label;
    }
  }
  // Numbered from 1 in the order of their first pixel.
  std::vector<uint32_t> number(parent.size(), 0);
  uint32_t count = 0;
  for (uint32_t l = 1; l < parent.size(); ++l)
    if (find(l) == l) number[l] = ++count;
  t.size.assign(count, 0);
  t.firstSeed.assign(count, kNoSeed);
  for (int y = t.y0; y < t.y0 + t.h; ++y)
    for (int x = t.x0; x < t.x0 + t.w; ++x) {
      const size_t p = Index(x, y);
      if (m_label[p] == 0) continue;
      const uint32_t l = number[find(m_label[p])];
      m_label[p] = l;
      ++t.size[l - 1];
      if (m_class[p] & kSeedable) t.firstSeed[l - 1] = std::min(t.firstSeed[l - 1], WalkRank(x, y));
    }
  return true;
}

void CBasinFlood::JoinTiles(CUnionFind& uf) {
  for (const STile& t : m_tiles) {
    const auto edge = [&](int x, int y) {
      const size_t p = Index(x, y);
      if (!(m_class[p] & kWet)) return;
      const uint32_t a = t.offset + m_label[p] - 1;
      for (const auto& d : kNeighbours) {
        // The tile's own labels joined what lies inside it; across a seam
        // a tile may meet itself.
        const int rx = x + d[0], ry = y + d[1];
        if (rx >= t.x0 && ry >= t.y0 && rx < t.x0 + t.w && ry < t.y0 + t.h) continue;
        int nx = 0, ny = 0;
        if (!Neighbour(x, y, d, nx, ny)) continue;
        const size_t q = Index(nx, ny);
        if (m_class[q] & kWet) uf.Join(a, m_tiles[size_t(TileOf(nx, ny))].offset + m_label[q] - 1);
      }
    };
    for (int x = t.x0; x < t.x0 + t.w; ++x) {
      edge(x, t.y0);
      if (t.h > 1) edge(x, t.y0 + t.h - 1);
    }
    for (int y = t.y0 + 1; y < t.y0 + t.h - 1; ++y) {
      edge(t.x0, y);
      if (t.w > 1) edge(t.x0 + t.w - 1, y);
    }
  }
}

bool CBasinFlood::MarkHard(CPoolItem& item, STile& t) {
  t.hard.assign(t.size.size(), 0);
  for (int y = t.y0; y < t.y0 + t.h; ++y) {
    item.Units(1);
    if (!item.Go()) return true;
    for (int x = t.x0; x < t.x0 + t.w; ++x) {
      const size_t p = Index(x, y);
      if (!(m_class[p] & kWet) || t.hard[m_label[p] - 1]) continue;
      for (const auto& d : kNeighbours) {
        int nx = 0, ny = 0;
        if (Neighbour(x, y, d, nx, ny) && (m_class[Index(nx, ny)] & kConflict)) t.hard[m_label[p] - 1] = 1;
      }
    }
  }
  return true;
}

bool CBasinFlood::CountShores(CPoolItem& item, STile& t) {
  // Runs of one owner are counted at once: a shore's pixels come in rows.
  int32_t runOwner = kNoBody;
  int64_t run = 0;
  const auto flush = [&] {
    if (run > 0) m_shores[size_t(runOwner)].fetch_add(run, std::memory_order_relaxed);
    run = 0;
  };
  for (int y = t.y0; y < t.y0 + t.h; ++y) {
    item.Units(1);
    item.ThrottleUnits(t.w, kThrottleK);
    if (!item.Go()) return true;
    for (int x = t.x0; x < t.x0 + t.w; ++x) {
      const size_t p = Index(x, y);
      if (m_class[p] & kWet) {
        t.changed |= BodyAt(p, x, y) < m_bodyEnd;
        continue;
      }
      if (!(m_class[p] & kDry)) continue;
      // A dry pixel's label is free (labels name wet basins): it keeps
      // its owner, from 1, for the write.
      const int32_t owner = ShoreOwner(x, y);
      m_label[p] = owner < m_bodyEnd ? uint32_t(owner) + 1 : 0;
      if (owner >= m_bodyEnd) continue;
      t.changed = true;
      if (owner != runOwner) {
        flush();
        runOwner = owner;
      }
      ++run;
    }
  }
  flush();
  return true;
}

bool CBasinFlood::WriteTile(CPoolItem& item, STile& t) {
  item.Units(t.h);
  // A tile the flood does not reach is not written.
  if (!t.changed) return true;
  const uint8_t type = m_walk.type, shore = WaterShoreType(type);
  const float level = m_walk.level;
  const int bx1 = t.x0 / m_blockSide, by1 = t.y0 / m_blockSide;
  const int bw = (t.x0 + t.w - 1) / m_blockSide - bx1 + 1, bh = (t.y0 + t.h - 1) / m_blockSide - by1 + 1;
  std::vector<uint8_t> touched(size_t(bw) * size_t(bh), 0);
  int row = -1;
  const bool written = m_wm->ForEachSpan<WMpxl>({t.x0, t.y0, t.w, t.h}, [&](int x, int y, WMpxl* px, int n) {
    if (y != row) {
      row = y;
      item.ThrottleUnits(t.w, kThrottleK);
      if (!item.Go()) return false;
    }
    const size_t p0 = Index(x, y);
    for (int k = 0; k < n; ++k) {
      const uint8_t c = m_class[p0 + size_t(k)];
      int32_t b = kNoBody;
      if (c & kWet)
        b = BodyAt(p0 + size_t(k), x + k, y);
      else if ((c & kDry) && m_label[p0 + size_t(k)] != 0)
        b = int32_t(m_label[p0 + size_t(k)] - 1);
      if (b >= m_bodyEnd) continue;
      px[k].WaterID = uint16_t(m_ids[size_t(b)]);
      px[k].Type = (c & kWet) ? type : shore;
      px[k].Level = level;
      touched[size_t(y / m_blockSide - by1) * size_t(bw) + size_t((x + k) / m_blockSide - bx1)] = 1;
    }
    return true;
  });
  for (int j = 0; j < bh; ++j)
    for (int i = 0; i < bw; ++i)
      if (touched[size_t(j) * size_t(bw) + size_t(i)]) t.blocks.push_back(int64_t(by1 + j) << 32 | int64_t(bx1 + i));
  return written || !item.Go();
}

// Whether any of the sea's seeds floods: most often every seed lies in
// water the plane made already, and the engine's walk does nothing.
bool CBasinFlood::AnySeedFloods() const {
  for (const auto& [x, y] : m_walk.seeds) {
    float h = 0;
    WMpxl w{};
    if (!m_hf->GetPixel(x, y, &h) || !m_wm->GetPixel(x, y, &w)) return true;
    if (!(h > m_walk.level) &&
        flood_rule::MayTake(w.Type, w.Level, m_walk.type, m_walk.level) == flood_rule::EAllow::Yes)
      return true;
  }
  return false;
}

EBasinEnd CBasinFlood::Flood(int& resumeX, int& resumeY) {
  if (!Usable()) return EBasinEnd::kEngine;
  if (!m_walk.plane && !AnySeedFloods()) return EBasinEnd::kDone;
  m_width = m_hf->GetWidth();
  m_height = m_hf->GetHeight();
  m_wrap = m_hf->GetWrapFlag();
  m_blockSide = std::max(1, int(m_byteMap->GetHorizScale()));
  // Tiles of the mosaic each worker reads whole; bands of a flat map.
  CMapWrap* tiled = m_hf->GetMosaicFlag() ? m_hf : (m_wm->GetMosaicFlag() ? m_wm : nullptr);
  m_side = tiled ? tiled->GetMosaicTileSize() : kFlatTile;
  m_tilesX = (m_width + m_side - 1) / m_side;
  m_tilesY = (m_height + m_side - 1) / m_side;
  const size_t pixels = size_t(m_width) * size_t(m_height);
  m_class.reset(new (std::nothrow) uint8_t[pixels]);
  m_label.reset(new (std::nothrow) uint32_t[pixels]);
  if (!m_class || !m_label) return EBasinEnd::kEngine;
  for (int ty = 0; ty < m_tilesY; ++ty)
    for (int tx = 0; tx < m_tilesX; ++tx) {
      STile t{};
      t.x0 = tx * m_side;
      t.y0 = ty * m_side;
      t.w = std::min(m_side, m_width - t.x0);
      t.h = std::min(m_side, m_height - t.y0);
      m_tiles.push_back(std::move(t));
    }
  const bool lake = m_walk.type == WM_TYPE_LAKE;
  // Each pass counts the rows of every tile.
  m_run.BeginUnits(int64_t(m_height) * m_tilesX * (lake ? 4 : 3), ECalcPoll::Abort);
  if (!Pass([this](CPoolItem& item, STile& t) { return LabelTile(item, t); })) return EBasinEnd::kStopped;

  // The basins joined across tile edges; a root is its basin's lowest number.
  uint64_t total = 0;
  for (STile& t : m_tiles) {
    t.offset = uint32_t(total);
    total += t.size.size();
  }
  if (total >= std::numeric_limits<uint32_t>::max()) return EBasinEnd::kEngine;
  CUnionFind uf{size_t(total)};
  JoinTiles(uf);
  m_root.resize(size_t(total));
  for (uint32_t g = 0; g < uint32_t(total); ++g) m_root[g] = uf.Find(g);
  if (lake && !Pass([this](CPoolItem& item, STile& t) { return MarkHard(item, t); })) return EBasinEnd::kStopped;

  // The bodies in the walk's order: each basin at its first seed.
  struct SBody {
    uint32_t root;
    uint64_t rank;
    int x, y;
  };
  std::vector<SBody> bodies;
  std::vector<int64_t> size(size_t(total), 0);
  std::vector<uint8_t> hard(size_t(total), 0);
  m_body.assign(size_t(total), kNoBody);
  if (m_walk.plane) {
    std::vector<uint64_t> first(size_t(total), kNoSeed);
    for (const STile& t : m_tiles)
      for (size_t l = 0; l < t.size.size(); ++l) {
        const uint32_t r = m_root[t.offset + l];
        size[r] += t.size[l];
        first[r] = std::min(first[r], t.firstSeed[l]);
        if (lake && t.hard[l]) hard[r] = 1;
      }
    for (uint32_t r = 0; r < uint32_t(total); ++r)
      if (m_root[r] == r && first[r] != kNoSeed) {
        // The rank names the seed pixel.
        const uint64_t T = uint64_t(m_walk.tileSide), local = first[r] % (T * T), tile = first[r] / (T * T);
        const int x = int(tile % uint64_t(m_walk.tilesX) * T + local % T);
        const int y = int(tile / uint64_t(m_walk.tilesX) * T + local / T);
        bodies.push_back({r, first[r], x, y});
      }
    std::sort(bodies.begin(), bodies.end(), [](const SBody& a, const SBody& b) { return a.rank < b.rank; });
  } else {
    for (const STile& t : m_tiles)
      for (size_t l = 0; l < t.size.size(); ++l) size[m_root[t.offset + l]] += t.size[l];
    std::vector<uint8_t> taken(size_t(total), 0);
    for (const auto& [x, y] : m_walk.seeds) {
      const size_t p = Index(x, y);
      if (!(m_class[p] & kWet)) continue;
      const uint32_t r = Basin(p, x, y);
      if (taken[r]) continue;
      taken[r] = 1;
      bodies.push_back({r, uint64_t(bodies.size()), x, y});
    }
  }
  // A lake flood that meets sea water stops part-way in the engine's block
  // order: from its seed on, the walk goes to the engine.
  m_bodyEnd = int32_t(bodies.size());
  for (size_t k = 0; k < bodies.size(); ++k)
    if (hard[bodies[k].root]) {
      m_bodyEnd = int32_t(k);
      break;
    }
  for (int32_t k = 0; k < m_bodyEnd; ++k) m_body[bodies[size_t(k)].root] = k;
  m_shores.reset(new std::atomic<int64_t>[size_t(std::max<int32_t>(m_bodyEnd, 1))]());
  if (!Pass([this](CPoolItem& item, STile& t) { return CountShores(item, t); })) return EBasinEnd::kStopped;

  // The records, in the engine's order and by its rules.
  bool failed = false;
  m_ids.assign(size_t(m_bodyEnd), 0);
  for (int32_t k = 0; k < m_bodyEnd; ++k) {
    const SBody& b = bodies[size_t(k)];
    // The seed is the flood's own: the engine does not count it.
    const int64_t count = size[b.root] - 1 + m_shores[size_t(k)].load();
    CWaterBody* body = nullptr;
    const bool made = mxWBL_AddWB(m_wm, &body) && body;
    if (m_walk.plane) {
      if (!made) {
        ReportError("CMapGroup::WM_FloodLake error\r\n - couldn't create new water body");
        ReportError("CMapGroup::WM_FloodPlane error\r\n - calculation aborted due to subroutine error (code = ACCESS)");
        m_bodyEnd = k;
        failed = true;
        break;
      }
      body->xCoord = b.x;
      body->yCoord = b.y;
      body->Type = m_walk.type;
      body->WaterLevel = m_walk.level;
      m_ids[size_t(k)] = body->WaterID;
      // A flood of its seed alone leaves no record; the seed keeps the id.
      if (count == 0)
        mxWM_DelWB_by_ID(m_wm, body->WaterID);
      else
        body->nPixels = count;
    } else if (made) {
      body->Type = m_walk.type;
      body->WaterLevel = m_walk.level;
      m_ids[size_t(k)] = body->WaterID;
      if (count > 0) {
        body->nPixels = count;
        body->xCoord = b.x;
        body->yCoord = b.y;
      }
    }
  }
  const bool written = Pass([this](CPoolItem& item, STile& t) { return WriteTile(item, t); });
  for (const STile& t : m_tiles)
    for (const int64_t b : t.blocks) {
      const uint8_t done = kBlockDone;
      m_byteMap->SetPixel(int(b & 0xffffffff), int(b >> 32), &done);
    }
  if (!written || failed) return EBasinEnd::kStopped;
  if (m_bodyEnd < int32_t(bodies.size())) {
    resumeX = bodies[size_t(m_bodyEnd)].x;
    resumeY = bodies[size_t(m_bodyEnd)].y;
    return EBasinEnd::kResume;
  }
  return EBasinEnd::kDone;
}

}  // namespace

void WM_SetPooledBasins(bool on) { g_pooled.store(on); }
bool WM_PooledBasins() { return g_pooled.load(); }

EBasinEnd WM_FloodBasins(CCalcRun& run, CMapWrap* hf, CMapWrap* wm, CMapWrap* byteMap, const SBasinWalk& walk,
                         int& resumeX, int& resumeY) {
  CBasinFlood flood(run, hf, wm, byteMap, walk);
  return flood.Flood(resumeX, resumeY);
}

}  // namespace vorn
