/*
 * Computes where the parts of the progress windows go and turns the progress map into a pixel
 * buffer, without touching a window. RenderProgressGrid borrows a map from a source, samples it at
 * the step of the grid layout and gives the map back before returning; PlaceProgressGrid then
 * centres that picture in the border rectangle that LayoutCalcProgress produced. The simple
 * progress window has its own layout, worked out in dialog units.
 */
#include "dialogs/ProgressWndRules.h"

#include <algorithm>
#include <cmath>

#include "core/Report.h"
#include "maps/ColourKey.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {
constexpr int kMode1W = 250, kMode1H = 78, kMode1HBar = 90;
constexpr int kMode3MinW = 200, kMode3MinH = 150;
// Marks what has no colour: an unknown palette mode, or a value above 3 in mode 3.
constexpr uint32_t kMagenta = 0x00FF00FF;

// Red sits in the low byte: Rgb(1, 2, 3) is 0x00030201.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }

class CAppGridSource : public IProgressGridSource {
 public:
  bool TakeProgressGridMap(CMapWrap** ppMap) override {
    CMapGroup* group = GetMapGroup();
    return group && group->TakeProgressGridMap(ppMap);
  }
  // Needs no group object, so a map taken earlier can be returned without looking up the current
  // group again.
  void ReleaseProgressGridMap(CMapWrap* map) override { CMapGroup::ReleaseProgressGridMap(map); }
};

// The colour of one BYTE value in a palette mode.
uint32_t ByteColour(int paletteMode, uint8_t v) {
  switch (paletteMode) {
    case 0:
      return Rgb(v, v, v);
    case 1:
      return GetColour(v);
    case 3:
      switch (v) {
        case 0: return GetColour(0);
        case 1: return GetColour(75);
        case 2: return GetColour(77);
        case 3: return GetColour(10);
        default: return kMagenta;
      }
    default:
      return kMagenta;
  }
}
}  // namespace

// One shared object, created on the first call and owned here; callers must not delete it.
IProgressGridSource* GetAppProgressGridSource() {
  static CAppGridSource source;
  return &source;
}

SCalcProgressLayout LayoutCalcProgress(int mode, bool showProgBar, bool estimateTime, int cw, int ch,
                                       const SCalcProgressMetrics& m) {
  SCalcProgressLayout l;
  if (mode == ICalcProgressWnd::kModeBar) {
    // The bar window has a fixed size, so the size passed in is ignored.
    cw = kMode1W;
    ch = showProgBar ? kMode1HBar : kMode1H;
    l.clientW = cw;
    l.clientH = ch;
  } else if (mode == ICalcProgressWnd::kModeStages) {
    l.resizable = true;
    l.minW = kMode3MinW;
    l.minH = kMode3MinH;
    // clientW and clientH are set just when the given size is too small: 180 x 400 becomes 200 x
    // 400.
    if (cw < kMode3MinW || ch < kMode3MinH) {
      cw = std::max(cw, kMode3MinW);
      ch = std::max(ch, kMode3MinH);
      l.clientW = cw;
      l.clientH = ch;
    }
    l.listVisible = true;
    // With margin 10, buttonH 22, barH 16 and ch 300 the list is 231 high and ends at 241; the bar
    // starts at 242 and the button at 268.
    l.list = {m.margin, m.margin, cw - 2 * m.margin, ch - 3 * m.margin - m.buttonH - 1 - (showProgBar ? m.barH : 0)};
  } else {
    l.gridVisible = true;
    l.gridBorder = {m.margin, m.margin, cw - 2 * m.margin - 1,
                    ch - m.margin - (2 * m.margin + 4 + m.buttonH) - (showProgBar ? m.barH : 0)};
  }
  l.barVisible = showProgBar;
  if (showProgBar) l.bar = {m.margin, ch - m.buttonH - 2 * m.margin - m.barH, cw - 2 * m.margin, m.barH};
  l.editVisible = estimateTime;
  if (estimateTime) {
    // The edit ends one margin before Cancel: with cw 400, margin 10 and buttonW 80 it spans 10 to
    // 300 and Cancel 310 to 390.
    l.edit = {m.margin, ch - m.margin - m.buttonH, cw - 3 * m.margin - m.buttonW, m.buttonH};
    l.cancel = {cw - m.margin - m.buttonW, ch - m.margin - m.buttonH, m.buttonW, m.buttonH};
  } else {
    l.cancel = {(cw - m.buttonW) / 2, ch - m.margin - m.buttonH, m.buttonW, m.buttonH};
  }
  return l;
}

EGridDraw RenderProgressGrid(IProgressGridSource& source, int paletteMode, SProgressGridPicture* out) {
  CMapWrap* map = nullptr;
  // From here on the map is borrowed, so every path must reach the release below; that is why the
  // loops set failed instead of returning.
  if (!source.TakeProgressGridMap(&map) || !map) return EGridDraw::kBusy;
  const int type = map->GetMapType();
  const SGridLayout g = ComputeGridLayout(map->GetWidth(), map->GetHeight());
  std::vector<uint32_t> pixels(size_t(g.pictureW) * size_t(g.pictureH), kMagenta);
  bool failed = false;
  if (type != MAPTYPE_BYTE && type != MAPTYPE_RGB) {
    ReportErrorF("CCalcProgress_dlg3::DrawGrid error:\r\n - Unsupported prog map type (code = %d)", type);
    failed = true;
  }
  // Testing failed here keeps an unsupported map type from being read into the three-byte px.
  for (int r = 0; r < g.pictureH && !failed; ++r) {
    // Rows are stored bottom up: with pictureH 3, map row 0 goes to buffer row 2.
    uint32_t* row = pixels.data() + size_t(g.pictureH - 1 - r) * size_t(g.pictureW);
    for (int c = 0; c < g.pictureW; ++c) {
      uint8_t px[3] = {0, 0, 0};
      if (!map->GetPixel(c * g.step, r * g.step, px)) {
        failed = true;
        break;
      }
      row[c] = type == MAPTYPE_RGB ? Rgb(px[0], px[1], px[2]) : ByteColour(paletteMode, px[0]);
    }
  }
  source.ReleaseProgressGridMap(map);
  if (failed) {
    ReportError("CCalcProgress_dlg3::DrawGrid error:\r\n - GetPixel failed");
    return EGridDraw::kFailed;
  }
  // out is written on success alone, so after a busy or failed call it keeps its earlier picture.
  out->layout = g;
  out->pixels = std::move(pixels);
  return EGridDraw::kDrawn;
}

SGridPlacement PlaceProgressGrid(const SDlgRect& border, const SGridLayout& g) {
  SGridPlacement p;
  // The picture lies inside the dotted border, one pixel in.
  const int innerW = border.w - 1, innerH = border.h - 1;
  // The difference between the wanted area and the present one: areaW 220 in a border 201 wide
  // gives 20, and a smaller area gives a negative number. The target below is centred in the
  // present border, not in a grown one.
  p.growW = g.areaW - innerW;
  p.growH = g.areaH - innerH;
  const int w = g.pictureW * g.zoom, h = g.pictureH * g.zoom;
  p.target = {border.x + 1 + (innerW - w) / 2, border.y + 1 + (innerH - h) / 2, w, h};
  return p;
}

SSimpleProgressLayout LayoutSimpleProgress(int options, double duX, double duY) {
  auto px = [](double v) { return int(std::lround(v)); };
  const double mx = 7, my = 8, bw = 50, bh = 14, barH = 10, width = 183;
  SSimpleProgressLayout l;
  // In dialog units: 26 without Cancel and 48 with it, which puts the button at y 26, 8 below the
  // bar.
  double h = barH + 2 * my;
  l.cancelVisible = (options & 4) != 0;
  if (l.cancelVisible) h += my + bh;
  // Rounding comes last, on each finished product: 183 units at 1.5 pixels are 274.5, so 275.
  l.clientW = px(width * duX);
  l.clientH = px(h * duY);
  l.bar = {px(mx * duX), px(my * duY), px((width - 2 * mx) * duX), px(barH * duY)};
  if (l.cancelVisible)
    l.cancel = {px((width - mx - bw) * duX), px((h - my - bh) * duY), px(bw * duX), px(bh * duY)};
  return l;
}

}  // namespace vorn
