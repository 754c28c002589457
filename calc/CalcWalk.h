#pragma once
// Walk orders and pixel access of the calculation frame (calc/CalcFrame.h).
//
// Walk orders:
// - Tile order: the blocks of a map are its mosaic tiles, or one block of
//   side max(width, height) for a flat map (TileGridOf); rows of blocks
//   outermost. Whole-map point passes use the span walk of CMapWrap, which
//   visits a mosaic exactly so.
// - Fixed blocks (ForEachBlock): blocks of a side given by the function
//   (the tile side for a mosaic), rows of blocks outermost.
// - Cells in tile order (ForEachCellInTiles): square cells of side c;
//   within tile (tx, ty) the cell rows floor(T*ty/c) .. ceil(T*(ty+1)/c)-1
//   and likewise the columns, rows outermost, each limited to the cell
//   counts. Backward (the project's alternating tile order, see
//   CCalcRun::TakeTileOrder): the tile rows and columns from the last to the
//   first; the cells inside a tile keep their forward order.
//
// Pixel access:
// - CCellWindow: a rectangle of a float map copied out with the one-pixel
//   border the map has (wrapped like GetPixel), for kernels that work in
//   place and read the four neighbours (the smoothing filters, slopes).
//   Cells of the same map are worked one after another, so the border read
//   at the start is exact; on a wrapping map a rectangle as wide (high) as
//   the map is its own border.
// - CFloatPoints: single points of a float map in place (drops, paths,
//   brushes): the raw array of a flat map whose busy flag the run holds,
//   the tile in hand of a mosaic the run holds (a write marks what SetPixel
//   marks), else GetPixel/SetPixel; coordinates checked and wrapped like
//   GetPixel.
// - CByteGrid: a byte map (a mask, a level mask) copied into memory, with
//   the map's coordinate rule and mxByte_LinInterp_AsFloat's interpolation.
//
// None of these locks anything: the caller holds the busy flags.
#include <cstdint>
#include <vector>

#include "maps/MapWrap.h"

namespace vorn {

// ---- Walk orders ----

struct STileGrid {
  int side = 1;  // tile side, or max(width, height) for a flat map
  int tilesX = 1, tilesY = 1;
};
STileGrid TileGridOf(CMapWrap& map);

// fn(tx, ty) -> bool (false stops) for every tile, forward or backward.
template <class Fn>
bool ForEachTile(const STileGrid& g, bool backward, Fn&& fn) {
  for (int r = 0; r < g.tilesY; ++r) {
    const int ty = backward ? g.tilesY - 1 - r : r;
    for (int c = 0; c < g.tilesX; ++c) {
      const int tx = backward ? g.tilesX - 1 - c : c;
      if (!fn(tx, ty)) return false;
    }
  }
  return true;
}

// fn(rect) -> bool for blocks of side `side` (the tile side of a mosaic).
template <class Fn>
bool ForEachBlock(CMapWrap& map, int side, Fn&& fn) {
  if (map.GetMosaicFlag()) side = map.GetMosaicTileSize();
  if (side <= 0) return false;
  const int w = map.GetWidth(), h = map.GetHeight();
  for (int y = 0; y < h; y += side)
    for (int x = 0; x < w; x += side) {
      const SPixelRect r{x, y, w - x < side ? w - x : side, h - y < side ? h - y : side};
      if (!fn(r)) return false;
    }
  return true;
}

// fn(cx, cy) -> bool for the cells of side c in tile order.
template <class Fn>
bool ForEachCellInTiles(const STileGrid& g, int c, int cellsX, int cellsY, bool backward, Fn&& fn) {
  if (c <= 0) return false;
  auto first = [&](int t) { return int(int64_t(g.side) * t / c); };
  auto end = [&](int t, int count) {
    const int64_t e = (int64_t(g.side) * (t + 1) + c - 1) / c;
    return int(e < count ? e : count);
  };
  return ForEachTile(g, backward, [&](int tx, int ty) {
    for (int cy = first(ty), ey = end(ty, cellsY); cy < ey; ++cy)
      for (int cx = first(tx), ex = end(tx, cellsX); cx < ex; ++cx)
        if (!fn(cx, cy)) return false;
    return true;
  });
}

// ceil(a / b) for a >= 0, b > 0.
inline int CeilDiv(int64_t a, int64_t b) { return int((a + b - 1) / b); }

// ---- A rectangle of a float map with its border ----

class CCellWindow {
 public:
  // Copies rect (inside the map) and the border pixels the map has; false
  // when a tile cannot be had (reported by the map).
  bool Load(CMapWrap& map, const SPixelRect& rect);
  // Writes the rectangle back.
  bool Store(CMapWrap& map) const;

  int Width() const { return m_w; }
  int Height() const { return m_h; }
  const SPixelRect& Rect() const { return m_rect; }
  // Pixel (i, j) of the rectangle's frame, i in -1..width, j in -1..height:
  // false where the map has none.
  bool Get(int i, int j, float& v) const {
    if (!Fold(i, m_w, m_aliasX, m_hasL, m_hasR) || !Fold(j, m_h, m_aliasY, m_hasT, m_hasB)) return false;
    v = m_buf[Index(i, j)];
    return true;
  }
  // An inside pixel.
  bool Set(int i, int j, float v) {
    m_buf[Index(i, j)] = v;
    return true;
  }
  float& At(int i, int j) { return m_buf[Index(i, j)]; }
  float At(int i, int j) const { return m_buf[Index(i, j)]; }

 private:
  size_t Index(int i, int j) const { return size_t(j + 1) * size_t(m_w + 2) + size_t(i + 1); }
  static bool Fold(int& i, int n, bool alias, bool hasLow, bool hasHigh) {
    if (i >= 0 && i < n) return true;
    if (alias) {
      i = i < 0 ? i + n : i - n;
      return true;
    }
    return i < 0 ? hasLow : hasHigh;
  }

  SPixelRect m_rect;
  int m_w = 0, m_h = 0;
  bool m_hasL = false, m_hasR = false, m_hasT = false, m_hasB = false;
  bool m_aliasX = false, m_aliasY = false;
  std::vector<float> m_buf;
};

// ---- Single points of a float map ----

class CFloatPoints {
 public:
  // busy: the flag the run holds on map (null: no raw array, no tile in
  // hand); write: the run writes through this access.
  CFloatPoints(CMapWrap& map, const CMapBusyFlag* busy, bool write);
  ~CFloatPoints();
  CFloatPoints(const CFloatPoints&) = delete;
  CFloatPoints& operator=(const CFloatPoints&) = delete;

  CMapWrap& Map() const { return m_map; }
  int Width() const { return m_w; }
  int Height() const { return m_h; }
  bool Wraps() const { return m_wrap; }
  // GetPixel's coordinate rule: inside, or wrapped on a wrapping map.
  bool Check(int& x, int& y) const {
    if (m_wrap) {
      x %= m_w;
      if (x < 0) x += m_w;
      y %= m_h;
      if (y < 0) y += m_h;
      return true;
    }
    return unsigned(x) < unsigned(m_w) && unsigned(y) < unsigned(m_h);
  }
  bool Get(int x, int y, float& v) {
    if (m_data) {
      if (!Check(x, y)) return false;
      v = m_data[size_t(y) * size_t(m_w) + size_t(x)];
      return true;
    }
    // A mosaic the run holds: read from the tile in hand, which walks near
    // one another seldom leave.
    if (m_mosaic && Check(x, y)) {
      if (unsigned(x - m_tileX) < unsigned(m_side) && unsigned(y - m_tileY) < unsigned(m_side)) {
        v = m_tile[size_t(y - m_tileY) * size_t(m_side) + size_t(x - m_tileX)];
        return true;
      }
      if (HoldTileOf(x, y)) {
        v = m_tile[size_t(y - m_tileY) * size_t(m_side) + size_t(x - m_tileX)];
        return true;
      }
    }
    return m_map.GetPixel(x, y, &v);
  }
  bool Set(int x, int y, float v) {
    if (!m_data || !m_write) {
      if (float* p = TileWrite(x, y)) {
        *p = v;
        return true;
      }
      return m_map.SetPixel(x, y, &v);
    }
    if (!Check(x, y)) return false;
    m_data[size_t(y) * size_t(m_w) + size_t(x)] = v;
    return true;
  }
  // Adds to the altitude (mxHF_AddPixel_at).
  bool Add(int x, int y, float d) {
    if (!m_data || !m_write) {
      if (float* p = TileWrite(x, y)) {
        *p += d;
        return true;
      }
      float v = 0;
      return Get(x, y, v) && (v += d, m_map.SetPixel(x, y, &v));
    }
    if (!Check(x, y)) return false;
    m_data[size_t(y) * size_t(m_w) + size_t(x)] += d;
    return true;
  }

 private:
  // Holds the mosaic tile of (x, y) (inside the map) in place of the one in
  // hand; false when it cannot be had.
  bool HoldTileOf(int x, int y);
  void ReleaseTile();
  void MarkTileWritten();
  // The pixel of (x, y) in the tile in hand, with SetPixel's bookkeeping
  // done: the range stale at every write, the tile marked written once per
  // hold. Null when the write must go through SetPixel (no tile access, a
  // read-only access, mip-maps to update, or outside the map).
  float* TileWrite(int x, int y) {
    if (!m_tileWrites || !Check(x, y)) return nullptr;
    if (unsigned(x - m_tileX) >= unsigned(m_side) || unsigned(y - m_tileY) >= unsigned(m_side)) {
      if (!HoldTileOf(x, y)) return nullptr;
    }
    if (!m_tileWritten) MarkTileWritten();
    m_map.MarkRangeStale();
    return &m_tile[size_t(y - m_tileY) * size_t(m_side) + size_t(x - m_tileX)];
  }

  CMapWrap& m_map;
  float* m_data = nullptr;  // flat array, or null
  int m_w = 0, m_h = 0;
  bool m_wrap = false;
  bool m_write = false;
  // The mosaic's tile in hand: its pixels and first pixel's map position.
  CMosaicMap* m_mosaic = nullptr;
  float* m_tile = nullptr;
  int m_side = 0, m_tileX = 0, m_tileY = 0;
  bool m_tileWrites = false;   // writes go to the tile in hand
  bool m_tileWritten = false;  // the tile in hand is marked written
};

// ---- A byte map in memory ----

class CByteGrid {
 public:
  // Copies every pixel of a byte map; false when a tile cannot be had.
  bool Load(CMapWrap& map);
  // Writes every pixel back.
  bool Store(CMapWrap& map) const;
  // A zeroed grid of the given shape.
  void Init(int w, int h, bool wrap);

  int Width() const { return m_w; }
  int Height() const { return m_h; }
  bool Wraps() const { return m_wrap; }
  bool Check(int& x, int& y) const {
    if (m_w <= 0 || m_h <= 0) return false;
    if (m_wrap) {
      x %= m_w;
      if (x < 0) x += m_w;
      y %= m_h;
      if (y < 0) y += m_h;
      return true;
    }
    return unsigned(x) < unsigned(m_w) && unsigned(y) < unsigned(m_h);
  }
  bool Get(int x, int y, uint8_t& v) const {
    if (!Check(x, y)) return false;
    v = m_px[size_t(y) * size_t(m_w) + size_t(x)];
    return true;
  }
  uint8_t& At(int x, int y) { return m_px[size_t(y) * size_t(m_w) + size_t(x)]; }
  std::vector<uint8_t>& Pixels() { return m_px; }
  const std::vector<uint8_t>& Pixels() const { return m_px; }
  uint8_t Max() const;
  // mxByte_LinInterp_AsFloat on the copy, without its message.
  bool LinInterp(double x, double y, float* out) const;

 private:
  int m_w = 0, m_h = 0;
  bool m_wrap = false;
  std::vector<uint8_t> m_px;
};

}  // namespace vorn
