/*
 * Gives calculations their views of map pixels: rectangles and whole byte maps are copied out and
 * back by span walks, while single float points are reached in place. A float point access settles
 * its route once, on construction: raw array, mosaic tile in hand, or the map's own pixel calls.
 * The tile route keeps one tile held at a time, swaps it when a point falls outside, and gives the
 * last one back on destruction.
 */
#include "calc/CalcWalk.h"

#include <algorithm>
#include <cstring>

#include "maps/MosaicMap.h"

namespace vorn {

STileGrid TileGridOf(CMapWrap& map) {
  STileGrid g;
  if (map.GetMosaicFlag()) {
    g.side = map.GetMosaicTileSize();
    g.tilesX = map.GetMosaicTilesX();
    g.tilesY = map.GetMosaicTilesY();
  } else {
    g.side = std::max(1, std::max(map.GetWidth(), map.GetHeight()));
  }
  return g;
}

// ---- CCellWindow ----

bool CCellWindow::Load(CMapWrap& map, const SPixelRect& rect) {
  const int mw = map.GetWidth(), mh = map.GetHeight();
  const bool wrap = map.GetWrapFlag();
  m_rect = rect;
  m_w = rect.nx;
  m_h = rect.ny;
  // On a wrapping map whose full width is loaded, the left neighbour of column 0 is the
  // rectangle's own last column. Get folds -1 to that column, so it also sees values changed since
  // Load.
  m_aliasX = wrap && m_w >= mw;
  m_aliasY = wrap && m_h >= mh;
  m_hasL = wrap || rect.x > 0;
  m_hasR = wrap || rect.x + m_w < mw;
  m_hasT = wrap || rect.y > 0;
  m_hasB = wrap || rect.y + m_h < mh;
  m_buf.assign(size_t(m_w + 2) * size_t(m_h + 2), 0.0f);
  // Border strips are fetched where the map has them and they are not aliased; the rest of the
  // buffer's frame stays 0 and Get never hands it out.
  const int l = (m_hasL && !m_aliasX) ? 1 : 0, r = (m_hasR && !m_aliasX) ? 1 : 0;
  const int t = (m_hasT && !m_aliasY) ? 1 : 0, b = (m_hasB && !m_aliasY) ? 1 : 0;
  const SPixelRect load{rect.x - l, rect.y - t, m_w + l + r, m_h + t + b};
  return map.ForEachSpan<const float>(load, [&](int x, int y, const float* p, int n) {
    // The offset needs x and y in the requested frame, -1 for a left border, even where the pixel
    // comes from the far side.
    std::memcpy(&m_buf[Index(x - rect.x, y - rect.y)], p, sizeof(float) * size_t(n));
  });
}

bool CCellWindow::Store(CMapWrap& map) const {
  return map.ForEachSpan<float>(m_rect, [&](int x, int y, float* p, int n) {
    std::memcpy(p, &m_buf[Index(x - m_rect.x, y - m_rect.y)], sizeof(float) * size_t(n));
  });
}

// ---- CFloatPoints ----

CFloatPoints::CFloatPoints(CMapWrap& map, const CMapBusyFlag* busy, bool write)
    : m_map(map), m_w(map.GetWidth()), m_h(map.GetHeight()), m_wrap(map.GetWrapFlag()), m_write(write) {
  // Without a flag on this very map both fast routes stay off and every access goes through
  // GetPixel or SetPixel.
  if (!busy || busy->GetMap() != &map) return;
  if (map.GetMosaicFlag()) {
    // Reads from a tile in hand: pixels of floats in square tiles.
    CMosaicMap* mosaic = nullptr;
    if (map.GetPixelSize() == int(sizeof(float)) && map.GetMosaicMap(&mosaic) && map.GetMosaicTileSize() > 0)
      m_mosaic = mosaic;
    // Mip-maps follow single writes only through SetPixel.
    m_tileWrites = m_mosaic && write && !map.GetMipMapFlag();
    return;
  }
  if (write) {
    if (auto v = map.FlatPixels<float>(*busy)) m_data = v.data;
  } else if (auto v = map.FlatPixels<const float>(*busy)) {
    m_data = const_cast<float*>(v.data);  // read only: Set and Add go through the map
  }
}

CFloatPoints::~CFloatPoints() { ReleaseTile(); }

bool CFloatPoints::HoldTileOf(int x, int y) {
  // Releasing first leaves m_side at 0 if the new hold fails, so the in-hand test fails and the
  // next access tries again.
  ReleaseTile();
  const int side = m_map.GetMosaicTileSize(), tx = x / side, ty = y / side;
  uint8_t* base = m_mosaic->HoldTile(tx, ty, false);
  if (!base) return false;
  m_tile = reinterpret_cast<float*>(base);
  m_tileWritten = false;
  m_side = side;
  m_tileX = tx * side;
  m_tileY = ty * side;
  return true;
}

void CFloatPoints::MarkTileWritten() {
  m_mosaic->MarkTileWritten(m_tileX / m_side, m_tileY / m_side);
  m_tileWritten = true;
}

void CFloatPoints::ReleaseTile() {
  // Must return before the divisions below, since m_side is 0 when no tile is held.
  if (!m_tile) return;
  m_mosaic->ReleaseTile(m_tileX / m_side, m_tileY / m_side);
  m_tile = nullptr;
  m_side = 0;
}

// ---- CByteGrid ----

bool CByteGrid::Load(CMapWrap& map) {
  Init(map.GetWidth(), map.GetHeight(), map.GetWrapFlag());
  return map.ForEachSpan<const uint8_t>(map.GetRect(), [&](int x, int y, const uint8_t* p, int n) {
    std::memcpy(&m_px[size_t(y) * size_t(m_w) + size_t(x)], p, size_t(n));
  });
}

// The map must have the grid's width and height, because offsets are computed from m_w alone.
bool CByteGrid::Store(CMapWrap& map) const {
  return map.ForEachSpan<uint8_t>(map.GetRect(), [&](int x, int y, uint8_t* p, int n) {
    std::memcpy(p, &m_px[size_t(y) * size_t(m_w) + size_t(x)], size_t(n));
  });
}

void CByteGrid::Init(int w, int h, bool wrap) {
  m_w = std::max(0, w);
  m_h = std::max(0, h);
  m_wrap = wrap;
  m_px.assign(size_t(m_w) * size_t(m_h), 0);
}

uint8_t CByteGrid::Max() const { return m_px.empty() ? 0 : *std::max_element(m_px.begin(), m_px.end()); }

bool CByteGrid::LinInterp(double x, double y, float* out) const {
  // Leaves room for x0 + 1 in an int; NaN fails both comparisons and is refused.
  auto inRange = [](double v) { return v > -2147483649.0 && v < 2147483647.0; };
  if (!out || !inRange(x) || !inRange(y)) return false;
  const int x0 = int(x), y0 = int(y);
  const double fx = x - x0, fy = y - y0;
  uint8_t root = 0, right = 0, lower = 0, lowerRight = 0;
  if (!Get(x0, y0, root)) return false;
  const bool hasR = Get(x0 + 1, y0, right);
  const bool hasL = Get(x0, y0 + 1, lower);
  const bool hasLR = Get(x0 + 1, y0 + 1, lowerRight);
  // With root 100, right 200 and fx 0.25 this gives 125; without a right neighbour the root stands
  // alone.
  const double upper = hasR ? (1 - fx) * root + fx * right : root;
  if (!hasL) {
    *out = float(upper);
    return true;
  }
  const double low = hasLR ? (1 - fx) * lower + fx * lowerRight : lower;
  *out = float((1 - fy) * upper + fy * low);
  return true;
}

}  // namespace vorn
