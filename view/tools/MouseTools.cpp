// The mouse modes' table and their tools.
#include "view/tools/MouseTools.h"

#include <algorithm>
#include <iterator>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "view/VornView.h"

namespace vorn {

namespace {

// Each of these tables ties one brush kind to the view's methods, so that CPluginBrush can serve
// all of them without knowing which brush it drives. The lambdas capture nothing and get the view
// as an argument, which lets the tables be constants.
constexpr SPluginBrushOps kDesignBrush{
    [](CVornView& v) { return v.DesignBrush_IsShown(); }, [](CVornView& v) { return v.DesignBrush_ShowWnd(); },
    [](CVornView& v) { return v.DesignBrush_HideWnd(); }, [](CVornView& v) { return v.DesignBrush_SetRadius(); },
    [](CVornView& v, int x, int y, int r) { return v.DesignBrush_Apply(x, y, r); }};
constexpr SPluginBrushOps kAttribBrushAM{
    [](CVornView& v) { return v.AttribBrush_IsShownAM(); }, [](CVornView& v) { return v.AttribBrush_ShowWndAM(); },
    [](CVornView& v) { return v.AttribBrush_HideWnd(); }, [](CVornView& v) { return v.AttribBrush_SetRadius(); },
    [](CVornView& v, int x, int y, int r) { return v.AttribBrush_ApplyAM(x, y, r); }};
// Shares hiding and radius with the AM table, as both run the same window; only the shown test,
// showing and painting differ.
constexpr SPluginBrushOps kAttribBrushTX{
    [](CVornView& v) { return v.AttribBrush_IsShownTX(); }, [](CVornView& v) { return v.AttribBrush_ShowWndTX(); },
    [](CVornView& v) { return v.AttribBrush_HideWnd(); }, [](CVornView& v) { return v.AttribBrush_SetRadius(); },
    [](CVornView& v, int x, int y, int r) { return v.AttribBrush_ApplyTX(x, y, r); }};
constexpr SPluginBrushOps kIndexBrush{
    [](CVornView& v) { return v.IndexBrush_IsShown(); }, [](CVornView& v) { return v.IndexBrush_ShowWnd(); },
    [](CVornView& v) { return v.IndexBrush_HideWnd(); }, [](CVornView& v) { return v.IndexBrush_SetRadius(); },
    [](CVornView& v, int x, int y, int r) { return v.IndexBrush_Apply(x, y, r); }};

using K = EToolKind;
using C = EToolCursor;
using B = ERubberBand;
// Only the first slot is tested for kAnyDisplay, so it has to stand there; the other slots are
// filler.
constexpr std::array<int, 3> kAny{kAnyDisplay, kNoDisplay, kNoDisplay};
// Lists up to three display modes; unused slots hold kNoDisplay, which must never equal a real
// display mode or FitsDisplay would accept it.
constexpr std::array<int, 3> In(int a, int b = kNoDisplay, int c = kNoDisplay) { return {a, b, c}; }

// Every mouse mode, in code order. The brush outline shows in every brush
// mode: each paints with the view's radius, which the wheel changes and
// SetBrushRadiusEx hands to the mode's window, the RGBA brush's included.
constexpr SMouseModeRow kMouseModes[] = {
    // mode, kind, status, cursor, band, outline, displays, own map, guide page, index names, record, plug-in
    {kMouseInfo, K::kInfo, "Info/drag mode", C::kArrow, B::kNone, false, kAny, nullptr, 0, false, nullptr, nullptr},
    {kMouseZoom, K::kZoom, "Zoom mode", C::kZoom, B::kZoomBox, false, kAny, nullptr, 0, false, nullptr, nullptr},
    {kMouseRuler, K::kRuler, "Ruler mode", C::kRuler, B::kRulerLine, false, kAny, nullptr, 0, false, nullptr, nullptr},
    {kMouseSelect, K::kSelect, "Select mode", C::kSelect, B::kSelectBox, false, kAny, nullptr, 0, false, nullptr,
     nullptr},
    {kMouseBrushDM, K::kPluginBrush, "Drawing mode", C::kBrush, B::kNone, true, In(kDisplayDM), "DM", 6, false,
     "DM brush stroke", &kDesignBrush},
    {kMouseBrushAM, K::kPluginBrush, "Drawing mode", C::kBrush, B::kNone, true, In(kDisplayAM), "AM", 0, false,
     "AM brush stroke", &kAttribBrushAM},
    {kMouseBrushTX, K::kPluginBrush, "", C::kBrush, B::kNone, true, In(kDisplayTX), "TX", 0, false, "TX brush stroke",
     &kAttribBrushTX},
    {kMouseBrushByte, K::kPaintWindow, "Drawing mode", C::kBrush, B::kNone, true, In(kDisplayByte), nullptr, 0, false,
     "BYTE brush stroke", nullptr},
    {kMouseBrushRgb, K::kPaintWindow, "Drawing mode", C::kBrush, B::kNone, true,
     In(kDisplayLM, kDisplayTX, kDisplayRgb), nullptr, 0, false, "RGB brush stroke", nullptr},
    {kMouseBrushRgba, K::kPaintWindow, "", C::kBrush, B::kNone, true, In(kDisplayRgba), nullptr, 0, false,
     "RGBA brush stroke", nullptr},
    {kMouseFlood, K::kFlood, "Noah mode", C::kFlood, B::kNone, false, In(kDisplayHF, kDisplayWM), nullptr, 0, false,
     nullptr, nullptr},
    {kMouseDeleteWater, K::kDeleteWater, "Delete water mode", C::kDeleteWater, B::kNone, false, In(kDisplayWM), nullptr,
     0, false, nullptr, nullptr},
    {kMouseBrushIndex, K::kPluginBrush, "", C::kBrush, B::kNone, true, In(kDisplayByte, kDisplayWord, kDisplayRgba),
     nullptr, 0, true, "Indexed brush stroke", &kIndexBrush},
};
// Adding a mode without a row, or a row without a mode, stops the build here.
static_assert(std::size(kMouseModes) == kMouseModeCount);

// FindMouseModeRow uses the mode code as the index into the table, so a row out of place would
// give a mode another one's tool and cursor. This check runs at compile time.
constexpr bool RowsInCodeOrder() {
  for (int i = 0; i < kMouseModeCount; ++i)
    if (kMouseModes[i].mode != i) return false;
  return true;
}
static_assert(RowsInCodeOrder());

// Returns the active map if it is initialised, else null.
CMapWrap* ShownMap(const CVornView& view) {
  CMapWrap* map = nullptr;
  const std::string name = view.GetActiveMapName();
  return !name.empty() && GetMap(name, &map) && map && map->IsInit() ? map : nullptr;
}

// ---- Pan, zoom, ruler, select ----

// The drag's moves over the map area: pan in mode 0, else the rubber
// band's far end.
void DragOverMap(CVornView& v, IToolWindow& wnd, int x, int y, bool pan) {
  SMouseDrag& d = v.Drag();
  // Moves without a pressed drag, and those over the tab strip, are ignored; the drag goes on once
  // the mouse is back below the strip.
  if (!d.active || y < v.AreaTop()) return;
  if (!pan) {
    d.x2 = x, d.y2 = y;
    wnd.Update();
    return;
  }
  // The start point follows the mouse only after a pan that really moved the view. At zoom 4, a
  // first move of 2 pixels pans nothing and keeps the start; a second one makes 4 pixels in total
  // and pans by one map pixel.
  if (v.MapRedrawAllowed() && v.PanDrag(d.x1, d.y1, x, y)) {
    d.x1 = x, d.y1 = y;
    v.RedrawMap(false);
    wnd.Update();
  }
}

// Mode 0: the drag pans, a double click reads or edits the pixel.
class CInfoTool : public CMouseTool {
 public:
  using CMouseTool::CMouseTool;
  void Move(IToolWindow& wnd, int x, int y) override { DragOverMap(m_view, wnd, x, y, true); }
  // Recorded once at the end of the drag rather than on each move.
  void Release(IToolWindow&, int, int) override { m_view.SaveViewRect(); }
  // Tries the ways to handle a pixel in order: the design map's own editor, then EditPixelValue,
  // then the information box. After a cancelled edit no box follows, because PixelInfoText has no
  // text for the kinds of map that EditPixelValue offers to edit.
  void DoubleClick(IToolWindow& wnd, int sx, int sy) override {
    int x, y;
    if (!m_view.GetMapX(sx, x) || !m_view.GetMapY(sy, y)) return;
    if (m_view.GetDisplayMode() == kDisplayDM) {
      if (wnd.EditDesignMapPixel(x, y)) wnd.Update();
      return;
    }
    if (EditPixelValue(m_view, x, y)) {
      wnd.Update();
      return;
    }
    const std::string text = PixelInfoText(m_view, x, y);
    if (!text.empty()) ShowNotification(text, MB_ICONINFORMATION);
  }
};

class CZoomTool : public CMouseTool {
 public:
  using CMouseTool::CMouseTool;
  void Move(IToolWindow& wnd, int x, int y) override { DragOverMap(m_view, wnd, x, y, false); }
  // Works from the release point itself, not from the band's far end, which may be older. The
  // buffer is rebuilt only if ZoomGesture accepted the drag.
  void Release(IToolWindow&, int x, int y) override {
    const SMouseDrag& d = m_view.Drag();
    if (m_view.MapRedrawAllowed() && m_view.ZoomGesture(d.x1, d.y1, x, y)) m_view.RedrawMap(false);
  }
};

class CRulerTool : public CMouseTool {
 public:
  using CMouseTool::CMouseTool;
  void Move(IToolWindow& wnd, int x, int y) override { DragOverMap(m_view, wnd, x, y, false); }
  // The release point is stored in the drag first, because RulerDragMessage reads both ends from
  // there. The text is made before the repaint and shown after it.
  void Release(IToolWindow& wnd, int x, int y) override {
    SMouseDrag& d = m_view.Drag();
    d.x2 = x, d.y2 = y;
    const std::string text = RulerDragMessage(m_view);
    // The drag has ended: this pass draws the map without the line, before
    // the measurement's box takes the screen.
    wnd.Repaint();
    if (!text.empty()) ShowNotification(text, MB_ICONINFORMATION);
  }
};

class CSelectTool : public CMouseTool {
 public:
  using CMouseTool::CMouseTool;
  void Move(IToolWindow& wnd, int x, int y) override { DragOverMap(m_view, wnd, x, y, false); }
  // The map is redrawn only when a selection was stored; a drag that yields none leaves the
  // picture and the old selection alone.
  void Release(IToolWindow&, int x, int y) override {
    const SMouseDrag& d = m_view.Drag();
    if (m_view.SelectGesture(d.x1, d.y1, x, y)) m_view.RedrawMap(false);
  }
};

// ---- Water ----

// Modes 10 and 11: a click floods or deletes the water body under it; on
// a map the tool does not fit (or with the flood window closed) the click
// leaves the tool.
class CWaterTool : public CMouseTool {
 public:
  using CMouseTool::CMouseTool;
  // Acts on release, not on press. The fit is tested at each click, since the shown map may have
  // changed since the tool was chosen.
  void Release(IToolWindow& wnd, int sx, int sy) override {
    const bool flood = m_row.kind == EToolKind::kFlood;
    if (!FitsDisplay(m_view.GetDisplayMode()) || (flood && !wnd.FloodToolsShown())) {
      // Flooding on an unsuitable map also closes the flood window; if the window is already
      // closed, only the mode has to change.
      if (flood && wnd.FloodToolsShown()) wnd.HideFloodTools();
      m_view.SetMouseMode(kMouseInfo);
      return;
    }
    int x, y;
    if (!m_view.GetMapX(sx, x) || !m_view.GetMapY(sy, y)) return;
    // Deleting redraws the map here on success. For a flood nothing is redrawn at this point, and
    // the result of FloodClick is not used.
    if (flood)
      FloodClick(m_view.Flood(), x, y);
    else if (DeleteWaterBodyClick(x, y))
      m_view.RedrawMap(true);
  }
};

// ---- Brushes ----

// The 8-bit, RGB and RGBA brushes: the view's built-in windows.
class CPaintWindowBrush : public CBrushTool {
 public:
  using CBrushTool::CBrushTool;
  bool IsShown() override {
    IPaintTool* tool = m_view.PaintTool(Mode());
    return tool && tool->IsShownFlag();
  }
  bool Show() override {
    IPaintTool* tool = m_view.PaintTool(Mode());
    if (!tool) return false;
    // The tool's core is given the map group and the view before the window appears, so that it is
    // ready for the first stroke.
    tool->Core().Attach(GetMapGroup(), &m_view);
    tool->ShowTool();
    return true;
  }
  void Hide() override {
    if (IPaintTool* tool = m_view.PaintTool(Mode())) tool->HideTool();
  }
  // Reports success even without a window, as there is then simply nothing to update.
  bool ReflectRadius(int radius) override {
    if (IPaintTool* tool = m_view.PaintTool(Mode())) tool->ShowRadius(radius);
    return true;
  }
  // The radius argument is ignored: the tool's core takes only the position and paints with its
  // own settings.
  bool Apply(int x, int y, int) override {
    IPaintTool* tool = m_view.PaintTool(Mode());
    return tool && tool->Core().PaintAtPixel(x, y);
  }
};

// The design-map, attributes, texture and indexed brushes: plug-ins (the
// design-map brush falls back on its built-in window).
class CPluginBrush : public CBrushTool {
 public:
  using CBrushTool::CBrushTool;
  bool IsShown() override { return m_row.plugin->isShown(m_view); }
  bool Show() override { return m_row.plugin->show(m_view); }
  void Hide() override { m_row.plugin->hide(m_view); }
  bool ReflectRadius(int) override { return m_row.plugin->setRadius(m_view); }
  bool Apply(int x, int y, int r) override { return m_row.plugin->apply(m_view, x, y, r); }
};

}  // namespace

// The one place that turns a mode code into a row; an invalid code gives null instead of an index
// outside the table.
const SMouseModeRow* FindMouseModeRow(int mode) { return IsMouseMode(mode) ? &kMouseModes[mode] : nullptr; }

// Falls back on the arrow for an unknown mode, so callers always have a cursor to set.
EToolCursor MouseModeCursor(int mode) {
  const SMouseModeRow* row = FindMouseModeRow(mode);
  return row ? row->cursor : EToolCursor::kArrow;
}

const char* MouseModeStatusText(int mode) {
  const SMouseModeRow* row = FindMouseModeRow(mode);
  return row ? row->status : "";
}

// Creates the tool object for a mode, or returns null for an unknown code. The caller owns the
// tool; it is built on a row of the static table and on the view, which has to outlive it.
std::unique_ptr<CMouseTool> MakeMouseTool(CVornView& view, int mode) {
  const SMouseModeRow* row = FindMouseModeRow(mode);
  if (!row) return nullptr;
  switch (row->kind) {
    case EToolKind::kInfo: return std::make_unique<CInfoTool>(view, *row);
    case EToolKind::kZoom: return std::make_unique<CZoomTool>(view, *row);
    case EToolKind::kRuler: return std::make_unique<CRulerTool>(view, *row);
    case EToolKind::kSelect: return std::make_unique<CSelectTool>(view, *row);
    case EToolKind::kPaintWindow: return std::make_unique<CPaintWindowBrush>(view, *row);
    case EToolKind::kPluginBrush: return std::make_unique<CPluginBrush>(view, *row);
    // Flooding and deleting share a class, which tells them apart by the row's kind.
    case EToolKind::kFlood:
    case EToolKind::kDeleteWater: return std::make_unique<CWaterTool>(view, *row);
  }
  return nullptr;
}

// A row with kAnyDisplay in its first slot fits each display mode; otherwise the mode must be
// among the listed ones.
bool CMouseTool::FitsDisplay(int displayMode) const {
  if (m_row.displays[0] == kAnyDisplay) return true;
  return std::find(m_row.displays.begin(), m_row.displays.end(), displayMode) != m_row.displays.end();
}

// Zoom, ruler and select are brief steps within other work, so the open tool windows stay. The
// other kinds, the info mode included, ask for them to be hidden.
bool CMouseTool::HidesOtherToolWindows() const {
  switch (m_row.kind) {
    case EToolKind::kZoom:
    case EToolKind::kRuler:
    case EToolKind::kSelect: return false;
    default: return true;
  }
}

bool CMouseTool::UsesFloodWindow() const {
  return m_row.kind == EToolKind::kFlood || m_row.kind == EToolKind::kDeleteWater;
}

// The default wheel action: forward zooms in around the middle of the view, backward zooms out.
// Brushes override it to change their radius.
void CMouseTool::Wheel(IToolWindow& wnd, int delta) {
  CVornView& view = m_view;
  if (!view.MapRedrawAllowed()) return;
  bool changed = false;
  // Saved before the zoom changes, as ShowArea and ZoomOut replace the visible rectangle.
  view.SaveViewRect();
  if (delta > 0) {
    const SMapRect v = view.VisibleRect();
    if (ZoomGestureAllowed(view.GetZoom(), view.GetDisplayMode()) && v.x2 >= v.x1) {
      const int cx = v.x1 + v.Width() / 2, cy = v.y1 + v.Height() / 2;
      // A quarter of the size on either side of the centre shows half the old width and height.
      // With x1 = 100 and a width of 400 the centre is 300 and the new view runs from 200 to 400.
      view.ShowArea({cx - v.Width() / 4, cy - v.Height() / 4, cx + v.Width() / 4, cy + v.Height() / 4});
      changed = true;
    }
  } else if (!view.IsBaseZoom()) {
    changed = view.ZoomOut();
  }
  if (changed) {
    view.RedrawMap(false);
    wnd.Update();
  }
}

// Starts a stroke. Exceptions end here so that they do not reach the window code, and the window
// is updated either way to show what was painted.
void CBrushTool::Press(IToolWindow& wnd, int x, int y) {
  // The view has reported what went wrong.
  try {
    m_view.BrushPress(x, y);
  } catch (...) {}
  wnd.Update();
}

// Moves the brush outline with the mouse and, while a button holds a drag, paints along the way.
void CBrushTool::Move(IToolWindow& wnd, int x, int y) {
  int mx, my;
  const bool onMap = m_view.GetMapX(x, mx) && m_view.GetMapY(y, my);
  // Off the map in either direction both coordinates become -1, so the outline is never placed
  // from one good and one bad value.
  m_view.SetBrushCentre(onMap ? x : -1, onMap ? y : -1);
  try {
    if (m_view.Drag().active) m_view.BrushMove(x, y);
  } catch (...) {}
  wnd.Update();
}

void CBrushTool::EndDrag(IToolWindow&) { m_view.BrushRelease(); }

void CBrushTool::DoubleClick(IToolWindow&, int, int) {
  // A brush that brings its own map leaves when another map is shown.
  if (OwnMap() && !EqualNoCase(m_view.GetActiveMapName(), OwnMap())) m_view.SetMouseMode(kMouseInfo);
}

// In a brush mode the wheel changes the radius instead of the zoom. WheelBrushRadius works out the
// new value from the current one and the direction, and the update then redraws the outline.
void CBrushTool::Wheel(IToolWindow& wnd, int delta) {
  try {
    m_view.SetBrushRadiusEx(CVornView::WheelBrushRadius(m_view.GetBrushRadius(), delta), true);
  } catch (...) {
    ShowNotification("CVornView::OnMouseWheel exception", MB_ICONERROR);
  }
  wnd.Update();
}

// Builds the ruler's text from the drag stored in the view, so both ends must be set before the
// call. It is empty when either end lies off the map, and then no box appears.
std::string RulerDragMessage(const CVornView& view) {
  CMapWrap* map = ShownMap(view);
  if (!map) {
    ReportError("CVornView::OnLButtonUp error\r\nCannot get map handle");
    return {};
  }
  const SMouseDrag& d = view.Drag();
  int x1, y1, x2, y2;
  if (!view.GetMapX(d.x1, x1) || !view.GetMapY(d.y1, y1) || !view.GetMapX(d.x2, x2) || !view.GetMapY(d.y2, y2))
    return {};
  float z1 = 0, z2 = 0;
  // Altitudes are added only in the heightfield display, where a pixel is one float as GetPixel
  // needs here. If either end cannot be read, both are left out.
  const bool alt = view.GetDisplayMode() == kDisplayHF && map->GetPixel(x1, y1, &z1) && map->GetPixel(x2, y2, &z2);
  return FormatRulerMessage(x1, y1, x2, y2, map->GetHorizScale(), alt, z1, z2);
}

}  // namespace vorn
