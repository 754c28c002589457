// The parts of CMapWrap's span walks and flat view that are not templates:
// the checks before a walk and the mip-map updates of a written row.
#include <algorithm>
#include <climits>

#include "core/Report.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"

namespace vorn {

bool CMapWrap::SpanBegin(const SPixelRect& r, size_t typeSize, bool write, SSpanGeometry& g) {
  if (!IsInit()) {
    ReportErrorF("CMapWrap::ForEachSpan error:\r\n - map '%s' is not initialised", m_mapName.c_str());
    return false;
  }
  if (typeSize != 0 && typeSize != size_t(m_pixelSize)) {
    ReportErrorF("CMapWrap::ForEachSpan error:\r\n - pixels of %d bytes asked of map '%s', whose pixels have %d",
                 int(typeSize), m_mapName.c_str(), m_pixelSize);
    return false;
  }
  const int nx = GetWidth(), ny = GetHeight();
  // The rectangle's own coordinates must stay ints; without wrap it must
  // lie inside the map.
  const int64_t ex = int64_t(r.x) + r.nx, ey = int64_t(r.y) + r.ny;
  const bool inside = r.x >= 0 && r.y >= 0 && ex <= nx && ey <= ny;
  if (r.nx < 0 || r.ny < 0 || ex - 1 > INT_MAX || ey - 1 > INT_MAX || (!m_wrap && !inside)) {
    ReportErrorF("CMapWrap::ForEachSpan error:\r\n - rectangle (%d, %d) %d x %d does not fit the %dx%d map '%s'", r.x,
                 r.y, r.nx, r.ny, nx, ny, m_mapName.c_str());
    return false;
  }
  g = SSpanGeometry();
  g.width = nx;
  g.height = ny;
  g.pixelSize = m_pixelSize;
  g.wrap = m_wrap;
  g.mosaic = m_mosaic;
  if (m_mosaic) {
    g.tile = MosaicTileSize();
    if (g.tile <= 0) {
      ReportErrorF("CMapWrap::ForEachSpan error:\r\n - mosaic '%s' has no tiles", m_mapName.c_str());
      return false;
    }
    g.rowBytes = size_t(g.tile) * size_t(m_pixelSize);
  } else {
    g.tile = std::max(nx, ny);
    g.rowBytes = size_t(nx) * size_t(m_pixelSize);
    g.flat = static_cast<uint8_t*>(m_flat->GetDataPtr());
  }
  if (write && r.nx > 0 && r.ny > 0) {
    InvalidateRange();
    g.mipMaps = m_mipMaps;
  }
  return true;
}

// The updates SetPixel makes for each pixel of the row, level by level: a
// pixel at multiples of the level's skip size goes to that level.
void CMapWrap::SpanMipMaps(int x, int y, const uint8_t* px, int n) {
  const int64_t s = m_mipStep;
  if (s < 2 || s > m_mipMax || y % s != 0) return;
  for (int64_t k = s; k <= m_mipMax && y % k == 0; k *= s) {
    CMapWrap* mip = nullptr;
    if (!mxMip_GetMipMap(this, int(k), &mip) || !mip) {
      ReportError("CMapWrap::SetPixel error\r\n - cannot get mipmap");
      return;
    }
    for (int64_t at = (x + k - 1) / k * k; at < int64_t(x) + n; at += k) {
      int mx = int(at / k), my = int(y / k);
      if (mip->CheckCoords(mx, my) && !mip->SetPixel(mx, my, px + (at - x) * m_pixelSize)) {
        ReportError("CMapWrap::SetPixel error\r\n - call to SetPixel failed for mipmap");
        return;
      }
    }
  }
}

bool CMapWrap::CheckFlatView(const CMapBusyFlag& busy, size_t typeSize, bool write) {
  if (!busy.IsTaken() || busy.GetMap() != this) {
    ReportErrorF("CMapWrap::FlatPixels error:\r\n - the caller does not hold the busy flag of map '%s'",
                 m_mapName.c_str());
    return false;
  }
  if (!IsInit() || m_mosaic) return false;
  if (typeSize != 0 && typeSize != size_t(m_pixelSize)) {
    ReportErrorF("CMapWrap::FlatPixels error:\r\n - pixels of %d bytes asked of map '%s', whose pixels have %d",
                 int(typeSize), m_mapName.c_str(), m_pixelSize);
    return false;
  }
  if (write && m_mipMaps) {
    ReportErrorF("CMapWrap::FlatPixels error:\r\n - map '%s' keeps mip-maps: write it through spans",
                 m_mapName.c_str());
    return false;
  }
  if (write) InvalidateRange();
  return true;
}

}  // namespace vorn
