#pragma once
// Bodies of CMapWrap's span walks and flat view (declared, and documented
// under "which to use when", in maps/MapWrap.h, which includes this file).
//
// Cost: per pixel nothing but fn's own work; per tile one preparation and
// one release under the mosaic's state lock; per run one division for each
// axis. No fence and no hazard slot: a held tile cannot be evicted, closed
// or freed while its lock count is above 0.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <type_traits>

#include "core/Report.h"
#include "maps/MapWrap.h"

namespace vorn {

namespace span_detail {

// fn's result as a continue flag: void means go on.
template <class Fn, class... A>
bool Call(Fn& fn, A... a) {
  if constexpr (std::is_void_v<std::invoke_result_t<Fn&, A...>>) {
    fn(a...);
    return true;
  } else {
    return bool(fn(a...));
  }
}

// Byte offset of map pixel (mx, my) inside tile (tx, ty).
inline size_t Offset(int mx, int my, int tx, int ty, int tile, size_t rowBytes, int pixelSize) {
  return size_t(my - ty * tile) * rowBytes + size_t(mx - tx * tile) * size_t(pixelSize);
}

}  // namespace span_detail

template <class T, class Fn>
bool CMapWrap::ForEachSpan(const SPixelRect& r, Fn&& fn) {
  static_assert(std::is_trivially_copyable_v<T>, "spans hand out raw pixel memory");
  constexpr bool kWrite = !std::is_const_v<T>;
  SSpanGeometry g;
  if (!SpanBegin(r, SpanTypeSize<T>(), kWrite, g)) return false;
  bool ok = true;
  const int64_t ex = int64_t(r.x) + r.nx, ey = int64_t(r.y) + r.ny;
  for (int64_t cy = r.y; ok && cy < ey;) {
    int my, rows, ty;
    SpanCut(cy, ey, g.height, g.tile, g.wrap, my, rows, ty);
    for (int64_t cx = r.x; ok && cx < ex;) {
      int mx, n, tx;
      SpanCut(cx, ex, g.width, g.tile, g.wrap, mx, n, tx);
      uint8_t* base = SpanHold(g, tx, ty, kWrite);
      if (!base) {
        ok = false;
        break;
      }
      uint8_t* p = base + span_detail::Offset(mx, my, tx, ty, g.tile, g.rowBytes, g.pixelSize);
      for (int row = 0; row < rows; ++row, p += g.rowBytes) {
        if (!span_detail::Call(fn, int(cx), int(cy + row), reinterpret_cast<T*>(p), n)) {
          ok = false;
          break;
        }
        if constexpr (kWrite)
          if (g.mipMaps) SpanMipMaps(mx, my + row, p, n);
      }
      SpanRelease(g, tx, ty);
      cx += n;
    }
    cy += rows;
  }
  SpanEnd(kWrite && r.nx > 0 && r.ny > 0);
  return ok;
}

template <class TS, class TD, class Fn>
bool CMapWrap::ForEachSpanFrom(CMapWrap& src, const SPixelRect& sr, int dx, int dy, Fn&& fn, const CMapWrap** failed) {
  static_assert(std::is_trivially_copyable_v<TS> && std::is_trivially_copyable_v<TD>,
                "spans hand out raw pixel memory");
  constexpr bool kWrite = !std::is_const_v<TD>;
  using Src = const std::remove_const_t<TS>;
  auto fail = [&](const CMapWrap* who) {
    if (failed) *failed = who;
    return false;
  };
  if (failed) *failed = nullptr;
  SSpanGeometry gs, gd;
  if (&src == this) {
    ReportError("CMapWrap::ForEachSpanFrom error:\r\n - source and destination are the same map");
    return fail(this);
  }
  if (!src.SpanBegin(sr, SpanTypeSize<TS>(), false, gs)) return fail(&src);
  if (!SpanBegin({dx, dy, sr.nx, sr.ny}, SpanTypeSize<TD>(), kWrite, gd)) return fail(this);
  // Source position = destination position + offset.
  const int64_t ox = int64_t(sr.x) - dx, oy = int64_t(sr.y) - dy;
  const int64_t ex = int64_t(dx) + sr.nx, ey = int64_t(dy) + sr.ny;
  const CMapWrap* failure = nullptr;
  bool ok = true;
  for (int64_t cy = dy; ok && cy < ey;) {
    int dmy, drows, dty;
    SpanCut(cy, ey, gd.height, gd.tile, gd.wrap, dmy, drows, dty);
    for (int64_t cx = dx; ok && cx < ex;) {
      int dmx, dn, dtx;
      SpanCut(cx, ex, gd.width, gd.tile, gd.wrap, dmx, dn, dtx);
      uint8_t* dbase = SpanHold(gd, dtx, dty, kWrite);
      if (!dbase) {
        failure = this;
        ok = false;
        break;
      }
      // The source tiles under this destination block.
      for (int64_t y = cy; ok && y < cy + drows;) {
        int smy, rows, sty;
        SpanCut(y + oy, cy + drows + oy, gs.height, gs.tile, gs.wrap, smy, rows, sty);
        for (int64_t x = cx; ok && x < cx + dn;) {
          int smx, n, stx;
          SpanCut(x + ox, cx + dn + ox, gs.width, gs.tile, gs.wrap, smx, n, stx);
          uint8_t* sbase = src.SpanHold(gs, stx, sty, false);
          if (!sbase) {
            failure = &src;
            ok = false;
            break;
          }
          const int rmx = dmx + int(x - cx), rmy = dmy + int(y - cy);
          const uint8_t* s = sbase + span_detail::Offset(smx, smy, stx, sty, gs.tile, gs.rowBytes, gs.pixelSize);
          uint8_t* d = dbase + span_detail::Offset(rmx, rmy, dtx, dty, gd.tile, gd.rowBytes, gd.pixelSize);
          for (int row = 0; row < rows; ++row, s += gs.rowBytes, d += gd.rowBytes) {
            if (!span_detail::Call(fn, int(x), int(y + row), reinterpret_cast<Src*>(s), reinterpret_cast<TD*>(d), n)) {
              ok = false;
              break;
            }
            if constexpr (kWrite)
              if (gd.mipMaps) SpanMipMaps(rmx, rmy + row, d, n);
          }
          src.SpanRelease(gs, stx, sty);
          x += n;
        }
        y += rows;
      }
      SpanRelease(gd, dtx, dty);
      cx += dn;
    }
    cy += drows;
  }
  SpanEnd(kWrite && sr.nx > 0 && sr.ny > 0);
  return ok || fail(failure);
}

template <class T>
SFlatPixels<T> CMapWrap::FlatPixels(const CMapBusyFlag& busy) {
  static_assert(std::is_trivially_copyable_v<T>, "the view hands out raw pixel memory");
  SFlatPixels<T> v;
  if (!CheckFlatView(busy, SpanTypeSize<T>(), !std::is_const_v<T>)) return v;
  v.data = reinterpret_cast<T*>(m_flat->GetDataPtr());
  v.width = m_flat->GetWidth();
  v.height = m_flat->GetHeight();
  v.stride = v.width;
  return v;
}

template <class T>
bool CMapWrap::CopyRect(const SPixelRect& r, T* out) {
  // Elements of out a pixel: one, or the pixel size for raw bytes.
  const size_t k = SpanTypeSize<T>() ? 1 : size_t(m_pixelSize);
  return ForEachSpan<const T>(r, [&](int x, int y, const T* p, int n) {
    std::copy(p, p + size_t(n) * k, out + (size_t(y - r.y) * size_t(r.nx) + size_t(x - r.x)) * k);
  });
}

}  // namespace vorn
