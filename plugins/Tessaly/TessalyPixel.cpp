// The pixel operations: Overlay, StretchDrape, MakeTransparency, and the
// one-pixel blend they share.
#include <algorithm>
#include <cstring>

#include "plugins/Tessaly/TessalyCall.h"

namespace vorn::tessaly {

namespace {

// Reports the reason and returns false, so a caller can fail in one return statement. ReadSample's
// messages come through here too and carry the same heading.
bool PixelFail(const char* reason) {
  g_ExtAPI.ReportError(Format("Tessaly::OverlayPixel24bit error:\r\n - %s", reason).c_str());
  return false;
}

// The overlay sample at (sx, sy): bilinear with QIF_INTERP, else the pixel
// at the coordinates cut toward zero. kind names the format in messages.
bool ReadSample(CqMap& overlay, double sx, double sy, uint32_t flags, void* dest, const char* kind) {
  if (flags & QIF_INTERP) {
    if (g_ExtAPI.map_LinInterp(overlay.GetHandle(), sx, sy, dest)) return true;
    return PixelFail(Format("cannot interpolate overlay pixel (%s)", kind).c_str());
  }
  // The cast drops the fraction: 2.9 reads column 2.
  if (overlay.GetPixel(int32_t(sx), int32_t(sy), dest)) return true;
  return PixelFail(Format("cannot get overlay pixel (%s)", kind).c_str());
}

// The common start of Overlay and StretchDrape: target and overlay maps.
bool AttachMaps(CTessalyCall& call, CqMap& map, CqMap& overlay) {
  // Argument 0 is the target and argument 1 the overlay. Both must be initialised here, because
  // the callers go on to read their sizes and types without a further test.
  if (!call.Map(0, map, "cannot access hMap arg", "cannot attach hMap arg")) return false;
  if (!IsMapInit(map)) return call.Fail("map is not initialised");
  if (!call.Map(1, overlay, "cannot access hOverlay arg", "cannot attach hOverlay arg")) return false;
  if (!IsMapInit(overlay)) return call.Fail("overlay is not initialised");
  return true;
}

bool PixelFailed(CTessalyCall& call, int32_t x, int32_t y, int32_t sx, int32_t sy, const CqMap& map,
                 const CqMap& overlay) {
  return call.Fail(
      Format("OverlayPixel failed for pixel %d, %d (%d, %d in overlay)\r\n - map is %dx%d, overlay is %dx%d", x, y, sx,
             sy, map.GetWidth(), map.GetHeight(), overlay.GetWidth(), overlay.GetHeight()));
}

}  // namespace

// Lets through RGB targets only; the blend below writes three bytes per pixel and relies on that.
bool OverlayPixel(CqMap& target, int32_t x, int32_t y, int32_t targetType, CqMap& overlay, double sx, double sy,
                  int32_t overlayType, uint32_t flags) {
  if (targetType != QEV_MAPTYPE_RGB) {
    g_ExtAPI.ReportError("Tessaly::OverlayPixel error:\r\n - unsupported map type");
    return false;
  }
  return OverlayPixel24bit(target, x, y, overlay, sx, sy, overlayType, flags);
}

bool OverlayPixel24bit(CqMap& target, int32_t x, int32_t y, CqMap& overlay, double sx, double sy, int32_t overlayType,
                       uint32_t flags) {
  uint8_t base[3] = {};
  uint8_t out[3] = {};
  const bool modulate = flags & QIF_MODULATE;
  // Modulation multiplies by the pixel already in the target, so that pixel is read before
  // anything is written.
  if (modulate && !target.GetPixel(x, y, base)) return PixelFail("cannot get map pixel for modulation");
  switch (overlayType) {
    case QEV_MAPTYPE_BYTE: {
      uint8_t g = 0;
      if (!ReadSample(overlay, sx, sy, flags, &g, "BYTE")) return false;
      // Modulation scales the target by the grey value: base 200 and g 128 give 25600 / 255 = 100.
      // A g of 255 leaves the target as it is and 0 makes it black. Without the flag the grey
      // fills all three channels.
      for (int c = 0; c < 3; ++c) out[c] = modulate ? uint8_t(base[c] * g / 255) : g;
      break;
    }
    case QEV_MAPTYPE_RGB: {
      uint8_t rgb[3] = {};
      if (!ReadSample(overlay, sx, sy, flags, rgb, "RGB")) return false;
      // The same product as for grey, but each channel has its own factor.
      for (int c = 0; c < 3; ++c) out[c] = modulate ? uint8_t(base[c] * rgb[c] / 255) : rgb[c];
      break;
    }
    case QEV_MAPTYPE_RGBA:
    case QEV_MAPTYPE_DWORD: {
      // Refused before any sample is read, so the target pixel stays untouched. Both four-byte
      // types take this path: three colour bytes, then alpha.
      if (modulate) return PixelFail("QIF_MODULATE flag is not yet supported for RGBA maps");
      uint8_t rgba[4] = {};
      if (!ReadSample(overlay, sx, sy, flags, rgba, "DWORD")) return false;
      // Without QIF_ALPHA the fourth byte is ignored and the colour replaces the target pixel
      // outright.
      std::memcpy(out, rgba, 3);
      if (flags & QIF_ALPHA) {
        // base is still zero at this point, since modulation has been ruled out for this type; the
        // blend needs the real target pixel.
        if (!target.GetPixel(x, y, base)) return PixelFail("cannot get map pixel (DWORD)");
        const float a = float(rgba[3]) / 255.0f;
        const float b = 1.0f - a;
        for (int c = 0; c < 3; ++c) {
          // A weighted mean of overlay and target. With alpha 128, a is about 0.502; overlay 200
          // over target 100 gives 100.4 + 49.8 = 150.2, stored as 150.
          const double v = double(a) * rgba[c] + double(b) * base[c];
          // The fraction is dropped, and the cap keeps a sum that rounding pushes up from wrapping
          // round in the byte.
          out[c] = uint8_t(std::min(255, int(v)));
        }
      }
      break;
    }
    default: return PixelFail("unsupported overlay type");
  }
  if (!target.SetPixel(x, y, out)) return PixelFail("cannot set map pixel");
  return true;
}

}  // namespace vorn::tessaly

using namespace vorn;
using namespace vorn::tessaly;

extern "C" {

bool ExtOverlay(QevHVar hRval, QevHVar hArgs) {
  return Guarded("Overlay", [&] {
    CTessalyCall call("Overlay", hRval, hArgs);
    CqMap map{nullptr}, overlay{nullptr};
    int32_t xOffset = 0, yOffset = 0;
    uint32_t flags = 0;
    if (!call.Start() || !AttachMaps(call, map, overlay) ||
        !call.Arg(2, QEV_TYPE_INT, &xOffset, "cannot get xOffset arg") ||
        !call.Arg(3, QEV_TYPE_INT, &yOffset, "cannot get yOffset arg") || !call.Flags(4, flags))
      return false;
    const int32_t W = map.GetWidth(), H = map.GetHeight();
    const int32_t w = overlay.GetWidth(), h = overlay.GetHeight();
    const bool wrap = map.GetWrapFlag();
    const int32_t mapType = map.GetMapType(), overlayType = overlay.GetMapType();
    for (int32_t i = 0; i < h; ++i)
      for (int32_t j = 0; j < w; ++j) {
        int32_t tx = j + xOffset, ty = i + yOffset;
        if (flags & QIF_CENTRE) {
          // Moves the overlay back by half its size, so that the offsets name its centre. The
          // division cuts toward zero: w = 5 gives -2, and with xOffset 100 the columns run from
          // 98 to 102.
          tx += w / -2;
          ty += h / -2;
        }
        // On a map that does not wrap, the parts of the overlay that hang over the edge are
        // skipped without an error. On a wrapping map the coordinates go on to the host as they
        // are.
        if (!wrap && (tx < 0 || tx >= W || ty < 0 || ty >= H)) continue;
        // A flip mirrors the pixel that is read, not the place it is written to: with w = 4,
        // column 0 reads column 3.
        const int32_t sx = (flags & QIF_FLIPX) ? w - 1 - j : j;
        const int32_t sy = (flags & QIF_FLIPY) ? h - 1 - i : i;
        // The first failure ends the call; pixels blended before it stay in the map.
        if (!OverlayPixel(map, tx, ty, mapType, overlay, sx, sy, overlayType, flags))
          return PixelFailed(call, tx, ty, j, i, map, overlay);
      }
    return call.Finish(true);
  });
}

bool ExtStretchDrape(QevHVar hRval, QevHVar hArgs) {
  return Guarded("StretchDrape", [&] {
    CTessalyCall call("StretchDrape", hRval, hArgs);
    CqMap map{nullptr}, overlay{nullptr};
    uint32_t flags = 0;
    if (!call.Start() || !AttachMaps(call, map, overlay) || !call.Flags(2, flags)) return false;
    const int32_t W = map.GetWidth(), H = map.GetHeight();
    const int32_t w = overlay.GetWidth(), h = overlay.GetHeight();
    const int32_t mapType = map.GetMapType(), overlayType = overlay.GetMapType();
    // W is widened before the multiplication, since the pixel count of a large map can exceed 32
    // bits: 65536 x 65536 is 2^32.
    CTessalyProgress progress(flags, int64_t(W) * H, "Applying drape overlay");
    const EWalk walk = WalkBlocks(W, H, BlockSize(map), progress, false, [&](int32_t x, int32_t y) {
      // The flip is done in map coordinates, before the scaling to the overlay's size.
      const int32_t sx = (flags & QIF_FLIPX) ? W - 1 - x : x;
      const int32_t sy = (flags & QIF_FLIPY) ? H - 1 - y : y;
      // Dividing as double first keeps the fraction. With W = 1000 and w = 250, column 400 samples
      // at 100.0 and column 999 at 249.75, still below w.
      const double ox = double(sx) / W * w, oy = double(sy) / H * h;
      // Interpolation is forced whatever the caller's flags say, because the scaled coordinates
      // are rarely whole.
      return OverlayPixel(map, x, y, mapType, overlay, ox, oy, overlayType, flags | QIF_INTERP) ||
             PixelFailed(call, x, y, sx, sy, map, overlay);
    });
    // A walk that ends in any other way than Done returns false and never reaches Finish.
    return walk == EWalk::Done && call.Finish(true);
  });
}

bool ExtMakeTransparency(QevHVar hRval, QevHVar hArgs) {
  return Guarded("MakeTransparency", [&] {
    CTessalyCall call("MakeTransparency", hRval, hArgs);
    CqMap map{nullptr};
    uint8_t key[3] = {};
    uint32_t flags = 0;
    if (!call.Start() || !call.Map(0, map, "cannot access hMap arg", "cannot attach hMap arg")) return false;
    if (!IsMapInit(map)) return call.Fail("map is not initialised");
    if (map.GetMapType() != QEV_MAPTYPE_RGB) return call.Fail("map is incorrect type");
    if (!call.Arg(1, QEV_TYPE_COLOUR, key, "cannot get TransparentColour arg") || !call.Flags(2, flags)) return false;
    const int32_t W = map.GetWidth(), H = map.GetHeight();
    // The RGBA result is built in full in this copy first, so a failure up to the end of the loop
    // below leaves the caller's map unchanged.
    CqMap copy;
    if (!copy.Init(W, H, QEV_MAPTYPE_RGBA, map.GetHorizScale(), map.GetWrapFlag()))
      return call.Fail("cannot initialise temporary map");
    uint8_t px[4] = {};
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        if (!map.GetPixel(x, y, px)) return call.Fail(Format("cannot get map pixel %d, %d", x, y));
        // The match is exact on all three bytes: with key 255, 0, 255 a pixel of 255, 0, 254 stays
        // opaque. The map supplies the first three bytes of px, and the fourth is set here.
        px[3] = (px[0] == key[0] && px[1] == key[1] && px[2] == key[2]) ? 0 : 255;
        if (!copy.SetPixel(x, y, px)) return call.Fail(Format("cannot set temporary map pixel %d, %d", x, y));
      }
    // Copies the complete copy back into the map, re-made as mapType; the
    // first bytes of each pixel for RGB.
    auto copyBack = [&](int32_t mapType) {
      // From here until the loop ends the pixels exist in copy alone, which is why size, scale and
      // wrap flag are taken from what was saved and not from map.
      map.Free();
      if (!map.Init(W, H, mapType, copy.GetHorizScale(), copy.GetWrapFlag())) return false;
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
          if (!copy.GetPixel(x, y, px) || !map.SetPixel(x, y, px)) return false;
      return true;
    };
    if (!copyBack(QEV_MAPTYPE_RGBA)) {
      // The host has no swap: the pixels go back as they were.
      const bool restored = copyBack(QEV_MAPTYPE_RGB);
      call.Fail(restored ? "cannot initialise map as RGBA; the RGB map is restored"
                         : "cannot initialise map as RGBA; the RGB map cannot be restored");
      // The flags are set only when the map holds its full RGB content again; a map that could not
      // be rebuilt is not marked as ready.
      if (restored) {
        map.SetFlag(QEV_MAPFLAG_ISREADY, true);
        map.SetFlag(QEV_MAPFLAG_ISMODIFIED, true);
      }
      return false;
    }
    if (!call.Finish(true)) return false;
    map.SetFlag(QEV_MAPFLAG_ISREADY, true);
    map.SetFlag(QEV_MAPFLAG_ISMODIFIED, true);
    return true;
  });
}

}  // extern "C"
