// The channel operations: ScalarProd3, SplitColours, MergeColours. Each
// checks its maps before it changes anything (inputs given as outputs,
// maps busy elsewhere), fits its outputs, marks the maps busy for the walk
// and walks them block by block.
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "plugins/Tessaly/TessalyCall.h"

namespace vorn::tessaly {

namespace {

// Channel k is byte k of a colour pixel and argument 1 + k of SplitColours and MergeColours.
constexpr int kChannels = 4;

bool IsBusy(const CqMap& map) { return g_ExtAPI.map_GetBusyFlag(map.GetHandle()); }

// Output position of source pixel (x, y).
struct SFlip {
  uint32_t flags;
  int32_t W, H;
  // With W = 1000, source column 0 lands on 999 and column 511 on 488. On a mosaic with 512-pixel
  // tiles that one source block then writes into tiles 1 and 0 in every row, so a flipped output
  // port changes tiles within rows.
  int32_t X(int32_t x) const { return (flags & QIF_FLIPX) ? W - 1 - x : x; }
  int32_t Y(int32_t y) const { return (flags & QIF_FLIPY) ? H - 1 - y : y; }
};

// The outcome of a walk: aborts are logged; the result is true only when
// the walk ran to its end.
bool WalkResult(const CTessalyCall& call, EWalk walk) {
  // A failed walk needs no message here, because the pixel callback has already reported the
  // reason through Fail.
  if (walk == EWalk::Aborted) call.LogAbort();
  return walk == EWalk::Done;
}

// Component maps of Split and Merge, by channel; empty when not given.
using Components = std::array<CqMap, kChannels>;

// Collects the raw handles of arguments 1 to 4, with null for a component left out. The callers
// attach them later, after their own checks, so argument errors are reported before map errors.
bool ReadComponents(CTessalyCall& call, std::array<QevHVar, kChannels>& handles) {
  for (int k = 0; k < kChannels; ++k) {
    CqMap probe{nullptr};
    if (!call.Map(1 + k, probe, "cannot access component hMap arg", "", true)) return false;
    // Detach hands the handle over and leaves the probe empty, so nothing stays attached between
    // reading the arguments and using them.
    handles[size_t(k)] = probe.Detach();
  }
  return true;
}

// Both handles must be present; otherwise two empty maps, whose identities are both null, would
// count as the same map.
bool SameMap(const CqMap& a, const CqMap& b) {
  return a.GetHandle() && b.GetHandle() && MapIdentity(a) == MapIdentity(b);
}

}  // namespace

}  // namespace vorn::tessaly

using namespace vorn;
using namespace vorn::tessaly;

extern "C" {

// Writes r * rCoeff + g * gCoeff + b * bCoeff of each source pixel into an HF map of the same
// size. The return value and the result variable differ: an exit before the walk returns false,
// while an aborted or failed walk still returns true with false stored as the result, provided
// Finish can store it.
bool ExtScalarProd3(QevHVar hRval, QevHVar hArgs) {
  return Guarded("ScalarProd3", [&] {
    CTessalyCall call("ScalarProd3", hRval, hArgs);
    CqMap colour{nullptr}, out{nullptr};
    if (!call.Start() || !call.Map(0, colour, "cannot access hMap arg", "cannot attach hMap arg")) return false;
    const int32_t type = colour.GetMapType();
    if (!IsMapInit(colour) || (type != QEV_MAPTYPE_RGB && type != QEV_MAPTYPE_RGBA && type != QEV_MAPTYPE_TN))
      return call.Fail("map is not initialised or is wrong type");
    const int32_t W = colour.GetWidth(), H = colour.GetHeight(), block = BlockSize(colour);
    if (!call.Map(1, out, "cannot access hOutputMap arg", "cannot attach hOutputMap arg")) return false;
    float coeff[3] = {};
    uint32_t flags = 0;
    if (!call.Arg(2, QEV_TYPE_FLOAT, &coeff[0], "cannot get rCoeff arg") ||
        !call.Arg(3, QEV_TYPE_FLOAT, &coeff[1], "cannot get gCoeff arg") ||
        !call.Arg(4, QEV_TYPE_FLOAT, &coeff[2], "cannot get bCoeff arg") || !call.Flags(5, flags))
      return false;
    // Must come before FitOutput: the source is never of type HF, so as an output it would count
    // as a misfit and be freed before it was read.
    if (SameMap(colour, out)) return call.Fail("output map is also an input map");
    // Asked before FitOutput, which may free the output's pixels. The marks set further down can
    // still be refused, so both places report the same message.
    if (IsBusy(colour)) return call.Fail("map is busy");
    if (IsBusy(out)) return call.Fail("output map is busy");
    const bool mosaic = colour.GetMosaicFlag();
    const SOutputShape shape{W, H, QEV_MAPTYPE_HF, colour.GetHorizScale(), colour.GetWrapFlag(), block};
    // The output follows the source's layout, and a new mosaic takes the source's tile size, so
    // both share one tile grid. A flat output needs no file format.
    if (!FitOutput(call, out, shape, mosaic ? EOutputKind::Mosaic : EOutputKind::Flat,
                   mosaic ? g_ExtAPI.format_GetDefaultFormat("HF", QEV_MAPTYPE_HF) : nullptr))
      return false;
    CBusyMarks busy;
    if (!busy.Mark(colour)) return call.Fail("map is busy");
    if (!busy.Mark(out)) return call.Fail("output map is busy");
    const SFlip flip{flags, W, H};
    EWalk walk;
    {
      // The inner scope ends the port, and with it the last tile lock, before the busy marks are
      // released.
      CPixelPort in(colour, false);
      CTessalyProgress progress(flags, int64_t(W) * H, "Calculating scalar product");
      walk = WalkBlocks(W, H, block, progress, true, [&](int32_t x, int32_t y) {
        float s = 0.0f;
        if (type == QEV_MAPTYPE_TN) {
          int8_t v[3] = {};
          if (!in.Get(x, y, v)) return call.Fail(Format("cannot get TN pixel %d,%d (size = %dx%d)", x, y, W, H));
          // TN components are signed bytes, and dividing by 127 maps -127..127 to -1..1: the pixel
          // (127, 0, 0) gives exactly rCoeff.
          s += v[0] * coeff[0] / 127;
          s += v[1] * coeff[1] / 127;
          s += v[2] * coeff[2] / 127;
        } else {
          // Four bytes, because an RGBA source copies its alpha too; alpha takes no part in the
          // sum.
          uint8_t v[4] = {};
          if (!in.Get(x, y, v))
            return call.Fail(Format(type == QEV_MAPTYPE_RGB ? "cannot get RGB pixel %d,%d (size = %dx%d)"
                                                            : "cannot get RGBA pixel %d,%d (size = %dx%d)",
                                    x, y, W, H));
          // Colour bytes are used unscaled, 0 to 255: the pixel (100, 200, 50) with coefficients
          // 0.3, 0.59 and 0.11 gives 30 + 118 + 5.5 = 153.5.
          s += v[0] * coeff[0];
          s += v[1] * coeff[1];
          s += v[2] * coeff[2];
        }
        const int32_t ox = flip.X(x), oy = flip.Y(y);
        // Written straight through the map, since a writing port has no pointer path for HF and
        // would pass each pixel to SetPixel anyway.
        return out.SetPixel(ox, oy, &s) || call.Fail(Format("cannot set pixel %d, %d (size = %dx%d)", ox, oy, W, H));
      });
    }
    busy.Release();
    MarkOutputDone(out);
    return call.Finish(WalkResult(call, walk));
  });
}

// Copies each channel of a colour map into its own BYTE map, for the components that were given.
// All checks on busy and shared maps finish before the first output is fitted, so a refused call
// leaves the outputs as they were.
bool ExtSplitColours(QevHVar hRval, QevHVar hArgs) {
  return Guarded("SplitColours", [&] {
    CTessalyCall call("SplitColours", hRval, hArgs);
    CqMap colour{nullptr};
    Components parts{CqMap{nullptr}, CqMap{nullptr}, CqMap{nullptr}, CqMap{nullptr}};
    std::array<QevHVar, kChannels> handles{};
    uint32_t flags = 0;
    // A null colour map is let through here and refused below, after the component and flag
    // arguments have been read.
    if (!call.Start() || !call.Map(0, colour, "cannot access hMapRGB arg", "cannot attach hMap arg", true) ||
        !ReadComponents(call, handles) || !call.Flags(5, flags))
      return false;
    if (!colour.GetHandle()) return call.Fail("cannot attach hMap arg");
    const int32_t type = colour.GetMapType();
    if (!IsMapInit(colour) || (type != QEV_MAPTYPE_RGB && type != QEV_MAPTYPE_RGBA))
      return call.Fail("map is not initialised as colour map");
    const int32_t W = colour.GetWidth(), H = colour.GetHeight(), block = BlockSize(colour);
    bool any = false;
    for (int k = 0; k < kChannels; ++k) {
      if (!handles[size_t(k)]) continue;
      if (!parts[size_t(k)].Attach(handles[size_t(k)])) return call.Fail("cannot attach layer map");
      any = true;
    }
    if (!any) return call.Fail("no component maps given");
    // Components left out have no handle, so SameMap passes over them.
    for (const CqMap& part : parts)
      if (SameMap(part, colour)) return call.Fail("output map is also an input map");
    if (IsBusy(colour)) return call.Fail("map is busy");
    for (const CqMap& part : parts)
      if (part.GetHandle() && IsBusy(part)) return call.Fail("output map is busy");
    const bool mosaic = colour.GetMosaicFlag();
    const SOutputShape shape{W, H, QEV_MAPTYPE_BYTE, colour.GetHorizScale(), colour.GetWrapFlag(), block};
    QevHVar format = mosaic ? g_ExtAPI.format_GetFormatByExt(nullptr, QEV_MAPTYPE_BYTE, "png") : nullptr;
    // Each output is fitted on its own: one that already fits is kept, while its neighbour may be
    // freed and created anew.
    for (CqMap& part : parts)
      if (part.GetHandle() && !FitOutput(call, part, shape, mosaic ? EOutputKind::Mosaic : EOutputKind::Flat, format))
        return false;
    CBusyMarks busy;
    if (!busy.Mark(colour)) return call.Fail("map is busy");
    for (CqMap& part : parts)
      if (part.GetHandle() && !busy.Mark(part)) return call.Fail("output map is busy");
    const SFlip flip{flags, W, H};
    // Held in an optional so that the stage can be closed at a chosen point, after the outputs are
    // marked; on an exception the destructor still closes it.
    std::optional<CTessalyProgress> progress;
    progress.emplace(flags, int64_t(W) * H, "Splitting RGB(A) map", "Split RGB(A) map");
    // Zeroed once, outside the walk. An RGB source fills only the first three bytes, so a fourth
    // component map receives 0 throughout.
    uint8_t px[4] = {};
    EWalk walk;
    {
      CPixelPort in(colour, false);
      // Built only now because FitOutput may have replaced the pixels. A null entry stands for a
      // component not given, and the pointers are needed because ports cannot be copied.
      std::vector<std::unique_ptr<CPixelPort>> outs(kChannels);
      for (int k = 0; k < kChannels; ++k)
        if (parts[size_t(k)].GetHandle()) outs[size_t(k)] = std::make_unique<CPixelPort>(parts[size_t(k)], true);
      walk = WalkBlocks(W, H, block, *progress, true, [&](int32_t x, int32_t y) {
        if (!in.Get(x, y, px))
          return call.Fail(Format(type == QEV_MAPTYPE_RGB ? "cannot get RGB pixel %d,%d (size = %dx%d)"
                                                          : "cannot get RGBA pixel %d,%d (size = %dx%d)",
                                  x, y, W, H));
        const int32_t ox = flip.X(x), oy = flip.Y(y);
        for (int k = 0; k < kChannels; ++k)
          if (outs[size_t(k)] && !outs[size_t(k)]->Set(ox, oy, &px[k]))
            return call.Fail(Format("cannot set pixel %d, %d (size = %dx%d)", ox, oy, W, H));
        return true;
      });
    }
    busy.Release();
    // After an abort or a failure the outputs keep what was written so far but are not marked
    // ready.
    if (walk == EWalk::Done)
      for (CqMap& part : parts)
        if (part.GetHandle()) MarkOutputDone(part);
    progress.reset();  // advances the calculation stage
    return call.Finish(WalkResult(call, walk));
  });
}

// Builds one colour map from up to four BYTE maps. The first initialised component sets the size,
// scale, wrap and tile size, and the others have to match it in width and height only.
bool ExtMergeColours(QevHVar hRval, QevHVar hArgs) {
  return Guarded("MergeColours", [&] {
    CTessalyCall call("MergeColours", hRval, hArgs);
    CqMap out{nullptr};
    Components parts{CqMap{nullptr}, CqMap{nullptr}, CqMap{nullptr}, CqMap{nullptr}};
    std::array<QevHVar, kChannels> handles{};
    uint32_t flags = 0;
    int32_t outType = 0;
    if (!call.Start() || !call.Map(0, out, "cannot access hMapRGB arg", "cannot attach hMap arg", true) ||
        !ReadComponents(call, handles) || !call.Flags(5, flags) ||
        !call.Arg(6, QEV_TYPE_MAPID, &outType, "cannot get OutputMapType arg"))
      return false;
    if (outType != QEV_MAPTYPE_RGB && outType != QEV_MAPTYPE_RGBA) return call.Fail("unsupported OutputMapType value");
    SOutputShape shape{0, 0, outType};
    const CqMap* first = nullptr;
    for (int k = 0; k < kChannels; ++k) {
      if (!handles[size_t(k)]) continue;
      CqMap& part = parts[size_t(k)];
      if (!part.Attach(handles[size_t(k)])) return call.Fail("cannot attach layer map");
      if (!IsMapInit(part)) {
        // With its handle gone, the later loops skip this channel and it is merged as 0. If every
        // component is dropped this way, the call fails for lack of components.
        part.Detach();  // dropped: as if not given
        continue;
      }
      if (part.GetMapType() != QEV_MAPTYPE_BYTE) return call.Fail("unsupported input map type");
      if (!first) {
        first = &part;
        shape.width = part.GetWidth();
        shape.height = part.GetHeight();
        shape.horizScale = part.GetHorizScale();
        shape.wrap = part.GetWrapFlag();
        // 512 when the first component is flat. Other maps may have different tile sizes, since
        // each port works out tiles from its own map; they only change tiles more often.
        shape.tileSize = BlockSize(part);
      } else if (part.GetWidth() != shape.width || part.GetHeight() != shape.height) {
        return call.Fail("input map size mismatch");
      }
    }
    if (!first) return call.Fail("no component maps given");
    if (!out.GetHandle()) return call.Fail("cannot attach hMap arg");
    // A shared map would be of type BYTE, which never fits the colour output, so FitOutput would
    // free an input.
    for (const CqMap& part : parts)
      if (SameMap(part, out)) return call.Fail("output map is also an input map");
    if (IsBusy(out)) return call.Fail("output map is busy");
    // The number in the message is the channel, 0 to 3, so "input map 2" is argument 3.
    for (int k = 0; k < kChannels; ++k)
      if (parts[size_t(k)].GetHandle() && IsBusy(parts[size_t(k)])) return call.Fail(Format("input map %d is busy", k));
    // The format is looked up in any case, but FitOutput uses it only when it creates a mosaic.
    if (!FitOutput(call, out, shape, EOutputKind::AsOutput, g_ExtAPI.format_GetFormatByExt(nullptr, outType, "png")))
      return false;
    CBusyMarks busy;
    if (!busy.Mark(out)) return call.Fail("output map is busy");
    for (int k = 0; k < kChannels; ++k)
      if (parts[size_t(k)].GetHandle() && !busy.Mark(parts[size_t(k)]))
        return call.Fail(Format("input map %d is busy", k));
    const int32_t W = shape.width, H = shape.height;
    const SFlip flip{flags, W, H};
    std::optional<CTessalyProgress> progress;
    progress.emplace(flags, int64_t(W) * H, "Merging RGB(A) map", "Merge RGB(A) map");
    EWalk walk;
    {
      CPixelPort target(out, true);
      std::vector<std::unique_ptr<CPixelPort>> ins(kChannels);
      for (int k = 0; k < kChannels; ++k)
        if (parts[size_t(k)].GetHandle()) ins[size_t(k)] = std::make_unique<CPixelPort>(parts[size_t(k)], false);
      walk = WalkBlocks(W, H, shape.tileSize, *progress, true, [&](int32_t x, int32_t y) {
        // Cleared for each pixel, so a missing channel is written as 0: R = 10 and B = 30 alone
        // give {10, 0, 30, 0}. An RGBA output without a fourth component therefore has alpha 0
        // everywhere.
        uint8_t px[4] = {};
        for (int k = 0; k < kChannels; ++k)
          if (ins[size_t(k)] && !ins[size_t(k)]->Get(x, y, &px[k]))
            return call.Fail(Format("cannot get pixel %d, %d (size = %dx%d)", x, y, W, H));
        const int32_t ox = flip.X(x), oy = flip.Y(y);
        return target.Set(ox, oy, px) ||
               call.Fail(Format(outType == QEV_MAPTYPE_RGB ? "cannot set RGB pixel %d,%d (size = %dx%d)"
                                                           : "cannot set RGBA pixel %d,%d (size = %dx%d)",
                                ox, oy, W, H));
      });
    }
    busy.Release();
    if (walk == EWalk::Done) MarkOutputDone(out);
    progress.reset();  // advances the calculation stage
    return call.Finish(WalkResult(call, walk));
  });
}

}  // extern "C"
