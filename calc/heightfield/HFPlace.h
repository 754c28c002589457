#pragma once
// A rectangle placed on a float map, walked as row spans (the overlays,
// the terrace and volcano surveys). Its first pixel lies at (x0, y0), which
// may lie outside the map: on a wrapping map the rectangle wraps (one
// larger than the map covers some pixels twice, as the per-pixel rule
// would), elsewhere, or when clip is asked for, it is cut to the map.
//
// fn(i, j, px, n): n pixels of rectangle row j from rectangle column i.
// T is float for a write walk, const float for a read walk.
#include <algorithm>
#include <cstdint>

#include "maps/MapWrap.h"

namespace vorn {

inline int64_t WrapMod(int64_t v, int64_t n) {
  const int64_t r = v % n;
  return r < 0 ? r + n : r;
}

template <class T, class Fn>
bool ForEachPlaced(CMapWrap& map, int64_t x0, int64_t y0, int w, int h, bool clip, Fn&& fn) {
  const int mw = map.GetWidth(), mh = map.GetHeight();
  if (w <= 0 || h <= 0 || mw <= 0 || mh <= 0) return true;
  if (map.GetWrapFlag() && !clip) {
    const SPixelRect r{int(WrapMod(x0, mw)), int(WrapMod(y0, mh)), w, h};
    return map.ForEachSpan<T>(r, [&](int x, int y, T* p, int n) { fn(x - r.x, y - r.y, p, n); });
  }
  const int64_t cx0 = std::max<int64_t>(x0, 0), cx1 = std::min<int64_t>(x0 + w, mw);
  const int64_t cy0 = std::max<int64_t>(y0, 0), cy1 = std::min<int64_t>(y0 + h, mh);
  if (cx0 >= cx1 || cy0 >= cy1) return true;
  const SPixelRect r{int(cx0), int(cy0), int(cx1 - cx0), int(cy1 - cy0)};
  return map.ForEachSpan<T>(r, [&](int x, int y, T* p, int n) { fn(int(x - x0), int(y - y0), p, n); });
}

}  // namespace vorn
