// The view's tab strip, mouse modes, gestures and image drape.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ComboSelector.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/progress/ProgressDlg.h"
#include "core/session/Session.h"
#include "extensions/registry/Registry.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "maps/WaterBody.h"
#include "project/MapFileHelpers.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcBridges.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "view/VornView.h"

namespace vorn {

// Gives the map column under screen column sx, or false with x untouched when there is no map or
// sx falls outside it. The range is tested on the double before int() cuts the fraction: int(-0.4)
// is 0, so a point just left of the map would otherwise count as column 0.
bool CVornView::GetMapX(int sx, int& x) const {
  if (m_mapW < 1) return false;
  const double mx = ScreenToMapX(sx);
  if (mx < 0 || mx >= m_mapW) return false;
  x = int(mx);
  return true;
}

// Does for rows what GetMapX does for columns. Map rows grow upwards while screen y grows
// downwards, so of two screen positions the one with the larger y gives the smaller row.
bool CVornView::GetMapY(int sy, int& y) const {
  if (m_mapH < 1) return false;
  const double my = ScreenToMapY(sy);
  if (my < 0 || my >= m_mapH) return false;
  y = int(my);
  return true;
}

// Clips the map's screen extent to the client area below the tab strip; false means that nothing
// of it is visible. The top comes from row edge m_mapH and the bottom from edge 0, because map
// rows run upwards. The 1e-9 absorbs rounding noise: an edge computed as 10.0000000001 still gives
// 10 from ceil instead of 11, and one at 99.9999999999 gives 100 from floor instead of 99.
bool CVornView::GetMapScreenRect(int& left, int& top, int& right, int& bottom) const {
  if (m_mapW < 1 || m_mapH < 1) return false;
  left = std::max(0, int(std::ceil(MapToScreenX(0) - 1e-9)));
  right = std::min(m_clientW, int(std::floor(MapToScreenX(m_mapW) + 1e-9)));
  top = std::max(m_areaTop, int(std::ceil(MapToScreenY(m_mapH) - 1e-9)));
  bottom = std::min(m_clientH, int(std::floor(MapToScreenY(0) + 1e-9)));
  return left < right && top < bottom;
}

// Collects the maps that deserve a tab, in map list order. Without a map list the result is empty.
// PrepareTabList compares this snapshot with what the strip holds to decide on a rebuild.
std::vector<STabSource> TabSources() {
  std::vector<STabSource> out;
  CVarList* list = nullptr;
  if (!GetMapList(&list) || !list) return out;
  for (int i = 0; i < list->GetCount(); ++i) {
    std::string name;
    CMapWrap* map = nullptr;
    if (!list->GetItemNameI(i, name) || name.empty() || !GetMap(name, &map) || !map) continue;
    // A map that is listed but not yet initialised or not flagged ready gets no tab; it turns up
    // in a later snapshot once both hold.
    if (!map->IsInit() || !map->GetMapFlag(MAPFLAG_IsReady)) continue;
    STabSource s{name, {}, map->GetBusyFlag()};
    GetMapLongName(name, s.label);
    out.push_back(std::move(s));
  }
  return out;
}

// The strip takes its height from the top of the client area only while it is shown, so this has
// to follow each change of m_tabs.Shown(); RecalcMapArea does so and refits the zoom.
void CVornView::UpdateMapArea() { m_areaTop = m_tabs.Shown() ? CTabStrip::kHeight : 0; }

int CVornView::TabHitTest(int x, int y) const { return m_tabs.Shown() ? m_tabs.HitTest(x, y, m_clientW) : -1; }

// Refits the view after the tab strip has appeared or vanished. If m_areaTop comes out the same,
// the zoom and the buffer stay as they are.
void CVornView::RecalcMapArea() {
  // The visible rectangle of the old area is kept in view.
  const SMapRect v = VisibleRect();
  // The zoom state, like the visible rectangle above, is read before UpdateMapArea moves
  // m_areaTop, so that both describe the view as the user last saw it.
  const bool base = m_baseZoom;
  const int before = m_areaTop;
  UpdateMapArea();
  if (m_areaTop == before) return;
  // A view at base zoom stays at base zoom in the new area. An empty rectangle (x2 below x1)
  // offers nothing to keep in view and also falls back to base zoom.
  if (base || v.x2 < v.x1)
    SetBaseZoom();
  else
    CalcZoom(v.x1, v.y1, v.x2, v.y2);
  m_buffer.redrawNeeded = true;
  RequestRepaint();
}

// Brings the tab strip up to date and returns true when something needs redrawing. It works by
// comparing the busy flag, client size, active map and tab sources with those remembered from the
// last call, so it can be called repeatedly at little cost.
bool CVornView::PrepareTabList() {
  try {
    CMapGroup* group = GetMapGroup();
    if (!group) return false;
    bool redraw = !m_tabsInit;
    m_tabsInit = true;
    const bool busy = group->IsBusy();
    // A change of the busy flag in either direction forces a redraw. The change back to idle also
    // carries the call past the early return below and on to Rebuild.
    if (busy != m_lastBusy) redraw = true, m_lastBusy = busy;
    if (m_clientW != m_lastClientW || m_clientH != m_lastClientH) {
      redraw = true;
      m_lastClientW = m_clientW, m_lastClientH = m_clientH;
    }
    // While the group is busy the map list is not walked and the strip keeps its old tabs. Nothing
    // is lost by that: m_lastActive stays as it was, and the first idle call sees the busy flag
    // change and rebuilds.
    if (busy) return redraw;
    bool activeChanged = false;
    const std::string active = GetActiveMapName();
    if (active != m_lastActive) redraw = activeChanged = true, m_lastActive = active;
    const std::vector<STabSource> maps = TabSources();
    if (m_tabs.Differs(maps)) redraw = true;
    if (!redraw) return false;
    // Rebuild may show or hide the strip. The state before it is kept so that the map area is
    // refitted only when the strip's visibility has really changed.
    const bool wasShown = m_tabs.Shown();
    m_tabs.Rebuild(maps, active, m_clientW, activeChanged);
    if (wasShown != m_tabs.Shown()) RecalcMapArea();
    return true;
  } catch (...) {
    ReportError("CVornView::PrepareTabList exception");
    throw;
  }
}

// Switches the mouse mode and returns false for an unknown code. The new mode is stored before the
// old stroke is ended and before the hook runs, so code called from either already sees the new
// mode.
bool CVornView::SetMouseMode(int mode) {
  try {
    // Checked first: a refused code changes neither mode, cursor nor
    // drawing.
    if (!IsMouseMode(mode)) return false;
    // The exchange stores the new mode and yields the old one in a single step, so old is exactly
    // the value that was replaced.
    const int old = m_mouseMode.exchange(mode);
    // Leaving a brush ends its stroke and closes the stroke's record.
    if (old != mode) EndStroke();
    // The hook is called for each accepted code, also when old and mode are equal; a hook that
    // must act only on changes has to compare the two.
    if (m_modeHook) m_modeHook(old, mode);
    // The zoom crosses come or go.
    if ((old == kMouseZoom) != (mode == kMouseZoom)) RequestRepaint();
    return true;
  } catch (...) {
    ReportError("CVornView::SetMouseMode exception");
    throw;
  }
}

// Shows map rectangle r. The current view is saved first, because CalcZoom replaces the very state
// that SaveViewRect records.
void CVornView::SetViewArea(const SMapRect& r) {
  SaveViewRect();
  CalcZoom(r.x1, r.y1, r.x2, r.y2);
}

// Shifts the view by a drag given in screen pixels; false means that nothing moved. The view
// travels against the drag, so dx is negated, while dy keeps its sign because map rows run
// upwards. At zoom 4 a drag of 10 pixels right and 10 down gives dx = -2 and dy = 2. At base zoom
// there is no panning.
bool CVornView::PanDrag(int x1, int y1, int x2, int y2) {
  if (m_baseZoom || m_zoom <= 0) return false;
  int dx = -int((x2 - x1) / m_zoom), dy = int((y2 - y1) / m_zoom);
  const SMapRect v = VisibleRect();
  if (v.x2 < v.x1 || v.y2 < v.y1) return false;
  ClampPan(dx, dy, v, m_mapW, m_mapH);
  // Reached with zeros when the drag is shorter than one map pixel or ClampPan leaves no room. The
  // false lets DragOverMap keep its start point, so that short moves add up until they make a
  // whole map pixel.
  if (dx == 0 && dy == 0) return false;
  CalcZoom(v.x1 + dx, v.y1 + dy, v.x2 + dx, v.y2 + dy);
  return true;
}

// Turns a zoom drag into a new view: a tiny box counts as a click and zooms around a point, a
// larger one zooms to the box. The corners may come in any order. False means that the view, and
// the saved previous view, were left alone.
bool CVornView::ZoomGesture(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (!ZoomGestureAllowed(m_zoom, GetDisplayMode())) return false;
  SMapRect area;
  // Both ends are counted in, so the smallest drag that makes a box covers 9 screen pixels: 3 by 3
  // is a box, while 2 by 4 is 8 and still a click. A click must land on the map, as there is no
  // edge to fall back on.
  if ((x2 - x1 + 1) * (y2 - y1 + 1) < 9) {
    int cx = 0, cy = 0;
    if (!GetMapX(x2, cx) || !GetMapY(y2, cy)) return false;
    area = ZoomClickArea(cx, cy, VisibleRect(), m_mapW, m_mapH);
  } else {
    SMapRect box;
    // Box corners beyond the map are pulled to its edge instead of refused, so a drag may start or
    // end outside the map. GetMapX leaves its output untouched on failure, hence the explicit
    // values here.
    if (!GetMapX(x1, box.x1)) box.x1 = 0;
    if (!GetMapX(x2, box.x2)) box.x2 = m_mapW - 1;
    // The lower screen edge is the lower map row.
    if (!GetMapY(y2, box.y1)) box.y1 = 0;
    if (!GetMapY(y1, box.y2)) box.y2 = m_mapH - 1;
    area = ZoomBoxArea(box);
  }
  SetViewArea(area);
  return true;
}

// Stores the dragged box as the active map's selection. SelectionFromCorners gets unrounded map
// coordinates and the map size, and decides whether they make a selection at all. The screen rows
// go in swapped, y2 first, since the lower screen edge is the lower map row.
bool CVornView::SelectGesture(int x1, int y1, int x2, int y2) {
  const std::string active = GetActiveMapName();
  if (active.empty()) return false;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  SMapRect sel;
  if (!SelectionFromCorners(ScreenToMapX(x1), ScreenToMapX(x2), ScreenToMapY(y2), ScreenToMapY(y1), m_mapW, m_mapH,
                            sel))
    return false;
  return StoreSelArea(active, sel.x1, sel.y1, sel.x2, sel.y2);
}

// Prepares the view that zooming out should return to, derived from the visible rectangle and the
// map size. With an empty view the earlier m_prev values stay in force.
void CVornView::PrepareZoomPreviousView() {
  const SMapRect v = VisibleRect();
  if (v.x2 < v.x1) return;
  bool base = false;
  const SMapRect r = ZoomOutPreviousView(v, m_mapW, m_mapH, base);
  m_prevX1 = r.x1, m_prevY1 = r.y1, m_prevX2 = r.x2, m_prevY2 = r.y2;
  m_prevBaseZoom = base;
}

// Returns the active map's index names from the group's settings, where the position in the vector
// is the pixel value. An empty vector means that the map has no names, and callers use that to
// tell indexed maps from plain ones.
std::vector<std::string> CVornView::IndexNames() const {
  std::vector<std::string> names;
  CMapGroup* group = GetMapGroup();
  const std::string map = GetActiveMapName();
  if (!group || map.empty() || !group->GetSettingsList()) return names;
  CVarList* list =
      group->GetSettingsList()->FindData<CVarList>(StrFormat("MapViewOptions.%s.IndexNames", map.c_str()).c_str());
  for (int i = 0; list && i < list->GetCount(); ++i) {
    std::string* text = nullptr;
    // An item that is not a readable string still takes its place as an empty name. Skipping it
    // would shift the later names: with item 2 dropped, pixel value 3 would show the name of value
    // 4.
    names.push_back(list->GetDataI(i, VarID_string, &text) && text ? *text : std::string());
  }
  return names;
}

// Opens the editing tool that fits the map. A map that is not the active one is first requested
// through the mailbox, and the call returns true at once without choosing a tool.
bool CVornView::OnToolsEditActive(const std::string& mapName) {
  try {
    CMapWrap* map = nullptr;
    if (mapName.empty() || !GetMap(mapName, &map) || !map) return false;
    if (mapName != GetActiveMapName()) {
      m_mailbox.PostShowMap(mapName, true, true);
      return true;
    }
    // The choice depends on the map type, the name and whether index names exist. IndexNames reads
    // the active map's settings, which is right here because mapName has just been found equal to
    // the active name.
    const SEditAction a = ChooseEditTool(map->GetMapType(), mapName, !IndexNames().empty());
    switch (a.tool) {
      case EEditTool::kRunCommand: RunCommand(a.command); return true;
      case EEditTool::kVistrelHF:
        // The function is looked up before the call so that its absence gets a message of its own;
        // past this point the result is simply what the call returns.
        if (!CQevRegistry::QevFuncExists("Vistrel.EditHF")) {
          ShowNotification("CVornView::OnToolsEditActive error:\r\n - cannot find Vistrel function", MB_ICONERROR);
          return false;
        }
        return CQevRegistry::CallByName("Vistrel.EditHF", nullptr, nullptr);
      case EEditTool::kFalse: return false;
      case EEditTool::kNoTool:
        ShowNotification("Sorry, no tool is avalable for this map.", MB_ICONINFORMATION);
        return false;
    }
    return false;
  } catch (...) {
    ReportError("CVornView::OnToolsEditActive exception");
    throw;
  }
}

// ---- Image drape ----

SDrapeOptions CVornView::GetDrapeOptions() const {
  std::lock_guard lock(m_drapeLock);
  return m_drapeOpt;
}

// Switches the drape off and drops its pixels. m_drapeShown falls before the map goes, so
// BlinkTick stops first. A map borrowed from the map list is only forgotten; the view's own drape
// map is freed.
bool CVornView::ClearImageDrape(bool repaint) {
  {
    std::lock_guard lock(m_drapeLock);
    m_drapeShown = false;
    if (m_ownDrape) m_ownDrape->FreeMap(false);
    m_drapeMap = nullptr;
    // Lock order here is m_drapeLock first, then the buffer's lock. Code that needs both should
    // take them in the same order, or two threads can block each other.
    std::lock_guard bufferLock(m_buffer.Lock());
    m_buffer.DrapePixels().clear();
  }
  if (repaint) RequestRepaint();
  return true;
}

// Loads an image drape and shows it. With nameMode 1 the name is a file path; otherwise it is a
// map in the map list, used directly if it is RGB and rendered to an RGB mosaic if not. The old
// drape is cleared first, so each false return leaves no drape shown.
bool CVornView::LoadImageDrape(const std::string& name, int nameMode, const SDrapeOptions& options) {
  try {
    // Has to come before the lock below, as ClearImageDrape takes m_drapeLock itself. The repaint
    // is held back because a successful load ends with its own.
    ClearImageDrape(false);
    if (name.empty()) {
      ClearImageDrape(true);
      return false;
    }
    std::unique_lock lock(m_drapeLock);
    if (!m_ownDrape) m_ownDrape = std::make_unique<CMapWrap>();
    if (nameMode == 1) {
      if (!LoadMapFromFile(name.c_str(), m_ownDrape.get(), MAPTYPE_RGB, 1.0f, false, false) || !m_ownDrape->IsInit()) {
        ReportError("CVornView::LoadImageDrape error:\r\n - cannot load image");
        return false;
      }
      m_drapeMap = m_ownDrape.get();
    } else {
      CMapWrap* map = nullptr;
      if (!GetMap(name, &map) || !map) return false;
      if (!map->IsInit()) {
        WriteLogStr("CVornView::LoadImageDrape warning:\r\n - map is not initialised");
        return false;
      }
      // An RGB map is borrowed, not copied: m_drapeMap then points into the map list and
      // m_ownDrape stays unused.
      if (map->GetMapType() == MAPTYPE_RGB) {
        m_drapeMap = map;
      } else {
        // Other map types are drawn through the view's colouring into a mosaic whose size and
        // sampling step come from the plan. With a step of 4, drape pixel (3, 2) takes its colour
        // from map pixel (12, 8).
        const SDrapePlan plan = PlanLayerDrape(map->GetWidth(), map->GetHeight());
        std::string temp = GetSession() ? GetSession()->GetTempDir(true) : std::string();
        const std::string master = temp + "/ImageDrape/ImageDrape.mmf";
        if (temp.empty() || !m_ownDrape->InitMosaic(plan.width, plan.height, 512, MAPTYPE_RGB, "ImageDrape",
                                                    master.c_str(), nullptr, 1.0f, false, false)) {
          ReportError("CVornView::LoadImageDrape error:\r\n - cannot initialise image drape mosaic");
          return false;
        }
        SColourContext ctx;
        // The context is filled once for the whole loop, with the display mode belonging to the
        // draped map rather than the one now on screen.
        FillColourContext(map, DisplayModeForMap(name, map->GetMapType()), ctx);
        CCalcProgress_dlg progress;
        // The total is widened to int64_t before multiplying, since width times height of a large
        // mosaic can exceed an int.
        CProgressDlgScope shown(progress, "Creating drape", int64_t(plan.width) * plan.height);
        for (int i = 0; i < plan.height; ++i) {
          progress.SetProgress(int64_t(i) * plan.width);
          for (int j = 0; j < plan.width; ++j) {
            ViewColour c = 0;
            GetPixelColour(j * plan.step, i * plan.step, map, ctx, c);
            const uint8_t rgb[3] = {uint8_t(ColourR(c)), uint8_t(ColourG(c)), uint8_t(ColourB(c))};
            m_ownDrape->SetPixel(j, i, rgb);
          }
        }
        progress.SetProgress(int64_t(plan.width) * plan.height);
        m_drapeMap = m_ownDrape.get();
      }
    }
    // The options and the shown flag are set after the pixels are complete. m_drapeShown comes
    // last, as BlinkTick tests it without taking the lock.
    m_drapeOpt = options;
    m_drapeBlink = options.blink;
    m_blinkCounter = 0;
    m_blinkOn = false;
    m_drapeShown = true;
    // Released before the redraw so that RedrawMap does not run while this call holds the drape
    // lock.
    lock.unlock();
    m_buffer.redrawNeeded = true;
    RedrawMap(true);
    RequestRepaint();
    return true;
  } catch (...) {
    ReportError("CVornView::LoadImageDrape exception");
    throw;
  }
}

// Mixes the drape into the buffer for the map rectangle x1..x2, y1..y2, both ends included. The
// plain map stays in Pixels() and the result goes to DrapePixels(), so blinking can switch between
// the two. It takes neither the drape lock nor the buffer lock itself.
void CVornView::BlendDrapeRegion(int x1, int y1, int x2, int y2) {
  if (!m_drapeMap || !m_drapeMap->IsInit() || m_mapW < 1 || m_mapH < 1) return;
  const SBufferPlan& plan = m_buffer.Plan();
  const int s = plan.step, bw = m_buffer.Width(), bh = m_buffer.Height();
  std::vector<uint32_t>& px = m_buffer.Pixels();
  std::vector<uint32_t>& dp = m_buffer.DrapePixels();
  // On a size mismatch, as after ClearImageDrape has emptied it, the drape buffer starts as a copy
  // of the map pixels. Parts outside this region then show the plain map until they are blended.
  if (dp.size() != px.size()) dp = px;
  const int dw = m_drapeMap->GetWidth(), dh = m_drapeMap->GetHeight();
  const SDrapeOptions opt = m_drapeOpt;
  for (int y = y1; y <= y2; y += s) {
    // Buffer cells hold one map pixel in each s, counted from the plan's origin: with plan.y1 =
    // 100 and s = 2, row 106 lands in buffer row 3.
    const int by = (y - plan.y1) / s;
    if (by < 0 || by >= bh) continue;
    // The drape is stretched over the whole map whatever its size: row 500 of a map 1000 high
    // reads row 100 of a drape 200 high. The min guards the last row against rounding up to dh.
    const int dy = std::min(dh - 1, int(double(y) / m_mapH * dh));
    for (int x = x1; x <= x2; x += s) {
      const int bx = (x - plan.x1) / s;
      if (bx < 0 || bx >= bw) continue;
      const int dx = std::min(dw - 1, int(double(x) / m_mapW * dw));
      uint8_t rgb[3] = {0, 0, 0};
      const size_t i = size_t(by) * bw + bx;
      // Where the drape has no readable pixel, the map shows through unblended.
      if (!m_drapeMap->GetPixel(dx, dy, rgb)) {
        dp[i] = px[i];
        continue;
      }
      dp[i] = DrapeBlend(px[i], MakeViewColour(rgb[0], rgb[1], rgb[2]), opt);
    }
  }
}

// Advances the blink clock by elapsedMs and returns true when the phase flips. The comparison is
// strict and the surplus is dropped: with a period of 500 and ticks of 100, the flip comes on the
// sixth tick and counting restarts at 0.
bool CVornView::BlinkTick(int elapsedMs) {
  if (!m_drapeShown.load() || !m_drapeBlink) return false;
  m_blinkCounter += elapsedMs;
  if (m_blinkCounter <= m_drapeOpt.blinkPeriodMs) return false;
  m_blinkCounter = 0;
  m_blinkOn = !m_blinkOn;
  return true;
}

}  // namespace vorn

namespace vorn {

namespace {

// Returns the active map if it exists and is initialised, else null, so the callers below need a
// single test.
CMapWrap* ActiveMap(const CVornView& view) {
  CMapWrap* map = nullptr;
  const std::string name = view.GetActiveMapName();
  return !name.empty() && GetMap(name, &map) && map && map->IsInit() ? map : nullptr;
}

// Reads one float pixel from the named map, and serves "WS" as well as "HF". The map type is not
// checked: the name must belong to a map with single-float pixels, as GetPixel writes straight
// into v.
bool ReadHF(const char* name, int x, int y, float& v) {
  CMapWrap* m = nullptr;
  return GetMap(name, &m) && m && m->IsInit() && m->GetPixel(x, y, &v);
}

// With "Sand" as name 3, value 3 gives "3: Sand". A value past the end of the names, or one whose
// name is empty, gives "Value = 3" instead.
std::string IndexedValue(const std::vector<std::string>& names, int v) {
  if (v >= 0 && v < int(names.size()) && !names[v].empty()) return StrFormat("%d: %s", v, names[v].c_str());
  return StrFormat("Value = %d", v);
}

}  // namespace

// Builds the short status text for one pixel; empty means that there is nothing to say. The raw
// bytes are fetched once and read according to the map type.
std::string PixelValueText(const CVornView& view, int x, int y) {
  CMapWrap* map = ActiveMap(view);
  if (!map) return {};
  uint8_t px[16] = {};
  // The size is checked before GetPixel, which writes a full pixel into px; a type with more than
  // 16 bytes would run past the buffer.
  if (map->GetPixelSize() > int(sizeof(px)) || !map->GetPixel(x, y, px)) return {};
  switch (map->GetMapType()) {
    case MAPTYPE_BYTE: return IndexedValue(view.IndexNames(), px[0]);
    case MAPTYPE_WORD: {
      uint16_t v = 0;
      // memcpy is used because px is a plain byte array with no promised alignment for wider
      // types.
      std::memcpy(&v, px, 2);
      return IndexedValue(view.IndexNames(), v);
    }
    case MAPTYPE_RGB: return StrFormat("R:%d G:%d B:%d", px[0], px[1], px[2]);
    case MAPTYPE_RGBA:
    case MAPTYPE_DWORD: return "0x" + BytesToHex(px, 4);
    case MAPTYPE_DM: {
      int16_t alt = 0;
      std::memcpy(&alt, px, 2);
      return StrFormat("Alt = %dm", int(alt));
    }
    case MAPTYPE_HF: {
      float v = 0;
      std::memcpy(&v, px, 4);
      // In the WS display mode the same float is a fraction, not a height: 0.25 is shown as 25.0%.
      if (view.GetDisplayMode() == kDisplayWS) return StrFormat("Salinity = %.1f%%", v * 100.0);
      return StrFormat("Alt = %.2fm", v);
    }
    case MAPTYPE_AM: {
      uint16_t code = 0;
      std::memcpy(&code, px, 2);
      CLandType* land = nullptr;
      return calc_AM_FindLandType(code, &land) && land ? land->m_Name : std::string();
    }
    case MAPTYPE_WM: {
      WMpxl w;
      std::memcpy(&w, px, sizeof(w));
      switch (w.Type) {
        case 0: {
          float alt = 0;
          // Dry land has no water data to show, so its altitude is read from the HF map, and only
          // while hfInWm is set.
          if (view.hfInWm.load() && ReadHF("HF", x, y, alt)) return StrFormat("Alt = %.2fm", alt);
          return {};
        }
        case 10:
        case 11: return "Ocean";
        case 30:
        case 31: return "Lake";
        case 90: return "Water-table";
        default: return {};
      }
    }
    default: return {};
  }
}

// Fills the two status texts for the mouse at screen position (x, y). Both are cleared first, so
// each early return leaves them blank rather than stale. While dragging, (x1, y1) is the drag's
// start, also in screen pixels.
void FormatStatusMouseMove(const CVornView& view, int x, int y, bool dragging, int x1, int y1, std::string& xy,
                           std::string& value) {
  xy.clear(), value.clear();
  CMapWrap* map = ActiveMap(view);
  if (!map || !view.MapRedrawAllowed()) return;
  if (dragging) {
    int mx1, my1, mx2, my2;
    if (!view.GetMapX(x1, mx1) || !view.GetMapY(y1, my1) || !view.GetMapX(x, mx2) || !view.GetMapY(y, my2)) return;
    xy = StrFormat("%d, %d to %d, %d", mx1, my1, mx2, my2);
    // Both end pixels count. From (10, 10) to (12, 13) the box is 3 x 4 pixels, and the ruler
    // reports their diagonal, 5 pixels, times the horizontal scale.
    const int w = std::abs(mx2 - mx1) + 1, h = std::abs(my2 - my1) + 1;
    if (view.GetMouseMode() == kMouseRuler)
      value = FormatDragDistance(std::sqrt(double(w) * w + double(h) * h) * map->GetHorizScale());
    else
      value = StrFormat("%d x %d pixels", w, h);
    return;
  }
  int mx, my;
  if (!view.GetMapX(x, mx) || !view.GetMapY(y, my)) return;
  xy = StrFormat("X:%d Y:%d", mx, my);
  value = PixelValueText(view, mx, my);
}

namespace {

// A companion map's pixel under texture pixel (x, y) of a tw x th texture.
template <class T>
bool CompanionPixel(const char* name, int x, int y, int tw, int th, T& out) {
  CMapWrap* m = nullptr;
  if (!GetMap(name, &m) || !m || !m->IsInit() || tw < 1 || th < 1) return false;
  // The position is scaled by the ratio of the map sizes: x = 1000 in a texture 4000 wide reads
  // column 250 of a map 1000 wide. The product is formed in 64 bits as it can exceed an int. T
  // must match the named map's pixel, since GetPixel writes into it.
  return m->GetPixel(int(int64_t(x) * m->GetWidth() / tw), int(int64_t(y) * m->GetHeight() / th), &out);
}

// Joins what the HF, AM and WM maps know about one texture pixel. A map that is absent or
// unreadable just leaves out its lines.
std::string TextureInfoText(CMapWrap* tx, int x, int y) {
  const int tw = tx->GetWidth(), th = tx->GetHeight();
  std::string text = StrFormat("Texture pixel (%d, %d)", x, y);
  float alt = 0;
  if (CompanionPixel("HF", x, y, tw, th, alt)) text += StrFormat("\nAlt = %.1fm", alt);
  uint16_t code = 0;
  if (CompanionPixel("AM", x, y, tw, th, code)) {
    CClimate* climate = nullptr;
    CLandType* land = nullptr;
    // If the code has no land type or no climate, the whole text is given up, altitude included,
    // and the error report takes its place.
    if (!calc_AM_GetLandType(code, &land) || !land || !calc_AM_GetClimate(code, &climate) || !climate) {
      ReportError("CVornView::OnLButtonDblClk error\r\nCannot retrieve land type and/or climate (texture case)");
      return {};
    }
    text += StrFormat("\nLand type = '%s'\nClimate = '%s'", land->m_Name.c_str(), climate->m_Name.c_str());
  }
  WMpxl w;
  if (CompanionPixel("WM", x, y, tw, th, w)) {
    if (w.Type == 10) text += "\nWater type = Ocean";
    if (w.Type == 30) text += StrFormat("\nWater type = Lake\nWater level = %.1fm", w.Level);
  }
  return text;
}

}  // namespace

// Builds the longer text for a double click. Map types without a case, and plain RGB maps, return
// an empty string, which the caller takes as a sign to show no box.
std::string PixelInfoText(const CVornView& view, int x, int y) {
  CMapWrap* map = ActiveMap(view);
  if (!map) return {};
  uint8_t px[16] = {};
  if (map->GetPixelSize() > int(sizeof(px)) || !map->GetPixel(x, y, px)) return {};
  switch (map->GetMapType()) {
    case MAPTYPE_WORD: {
      uint16_t v = 0;
      std::memcpy(&v, px, 2);
      // An indexed 16-bit map gives no text here; EditPixelValue offers its name picker for that
      // kind instead.
      return view.IndexNames().empty() ? FormatWordPixelInfo(x, y, v) : std::string();
    }
    case MAPTYPE_RGBA:
      return StrFormat("RGBA pixel (%d, %d)\nHex = 0x%s\r\nByte 1 = %d\r\nByte 2 = %d\r\nByte 3 = %d\r\nByte 4 = %d", x,
                       y, BytesToHex(px, 4).c_str(), px[0], px[1], px[2], px[3]);
    case MAPTYPE_DWORD: {
      int32_t v = 0;
      std::memcpy(&v, px, 4);
      return StrFormat(
          "32-bit map pixel (%d, %d)\nDecimal = %d\r\nHex = 0x%s\r\nByte 1 = %d\r\nByte 2 = %d\r\nByte 3 = %d\r\nByte "
          "4 = %d",
          x, y, v, BytesToHex(px, 4).c_str(), px[0], px[1], px[2], px[3]);
    }
    case MAPTYPE_HF: {
      float alt = 0, sx = 0, sy = 0, cx = 0, cy = 0;
      std::memcpy(&alt, px, 4);
      // The slopes and curvatures along x and y are combined as vector lengths: slopes of 0.3 and
      // 0.4 give a gradient of 0.5 m/m.
      mxHF_xDiff(map, x, y, &sx), mxHF_yDiff(map, x, y, &sy);
      mxHF_xCurv(map, x, y, &cx), mxHF_yCurv(map, x, y, &cy);
      return StrFormat("Heightfield pixel (%d, %d)\nAltitude = %fm\nGradient = %f m/m\nCurvature = %f m/m^2", x, y, alt,
                       std::sqrt(sx * sx + sy * sy), std::sqrt(cx * cx + cy * cy));
    }
    case MAPTYPE_AM: {
      uint16_t code = 0;
      std::memcpy(&code, px, 2);
      CClimate* climate = nullptr;
      CLandType* land = nullptr;
      if (!calc_AM_GetClimate(code, &climate) || !climate || !calc_AM_GetLandType(code, &land) || !land) {
        ReportError("CVornView::OnLButtonDblClk error\r\nCannot retrieve climate and/or land type");
        return {};
      }
      return StrFormat("Attributes map pixel (%d, %d)\nClimate: '%s'\nLand type: '%s'", x, y, climate->m_Name.c_str(),
                       land->m_Name.c_str());
    }
    case MAPTYPE_RGB: return EqualNoCase(view.GetActiveMapName(), "TX") ? TextureInfoText(map, x, y) : std::string();
    case MAPTYPE_WM: {
      WMpxl w;
      std::memcpy(&w, px, sizeof(w));
      float salt = 0;
      // The salinity line is prepared up front but added only for lakes and the water-table;
      // without a readable WS map it is empty and adding it changes nothing.
      const std::string salinity = ReadHF("WS", x, y, salt) ? StrFormat("Salinity = %.0f%%\n", salt * 100.0) : "";
      float alt = 0;
      const bool hasHF = ReadHF("HF", x, y, alt);
      switch (w.Type) {
        case 0:
          return hasHF ? StrFormat("Dry land at pixel (%d, %d)\nLand altitude = %.1fm", x, y, alt) : std::string();
        case 10:
        case 11:
          return StrFormat("Water map pixel (%d, %d)\nWater type = %s\nWater level = %.1fm\nWaterBodyID = %d", x, y,
                           w.Type == 10 ? "Ocean" : "Sea shore", w.Level, int(w.WaterID));
        case 30:
        case 31:
          return StrFormat("Water map pixel (%d, %d)\nWater type = %s\nWater level = %.1fm\nWaterBodyID = %d\n", x, y,
                           w.Type == 30 ? "Lake" : "Lake shore", w.Level, int(w.WaterID)) +
                 salinity;
        case 90: {
          // The depth is land altitude minus water level, so it needs the HF map: land at 120.0
          // with water at 115.5 lies 4.5 m above it. Without HF the text gives the level alone.
          std::string t =
              hasHF ? StrFormat(
                          "Water-table at pixel (%d, %d)\nLand altitude = %.1fm\nWater level = %.1fm\nDepth below "
                          "surface = %.1fm\n",
                          x, y, alt, w.Level, alt - w.Level)
                    : StrFormat("Water-table at pixel (%d, %d)\nWater level = %.1fm\n", x, y, w.Level);
          t += salinity;
          // For the water-table, WaterID is reported as a dominant source rather than a water
          // body, and 0 means none.
          if (w.WaterID != 0) t += StrFormat("Dominant source ID = %d\n", int(w.WaterID));
          return t;
        }
        default:
          return StrFormat("Water map pixel (%d, %d)\nWater level = %.1fm\nTypeID = %d\nWaterBodyID = %d", x, y,
                           w.Level, int(w.Type), int(w.WaterID));
      }
    }
    default: return {};
  }
}

// Floods from map pixel (x, y) with the given settings. True means that the flood was handed to
// the map group; the outcome of WM_FloodManual is not passed on.
bool FloodClick(const SFloodSettings& s, int x, int y) {
  CMapGroup* group = GetMapGroup();
  CMapWrap* hf = nullptr;
  if (!group || !GetMap("HF", &hf) || !hf || !hf->IsInit()) return false;
  float ground = 0, level = 0;
  // Only a depth is refused for being negative. Outside depth mode the value is a level, which may
  // well lie below zero.
  if (s.depthMode && s.value < 0) {
    ShowNotification("Sorry, you can't flood with negative water depth", MB_ICONINFORMATION);
    return false;
  }
  if (!hf->GetPixel(x, y, &ground)) return false;
  FloodLevel(s.depthMode, s.value, ground, level);
  // Starts at -1 and is replaced by FloodMaxArea, which needs the horizontal scale to turn square
  // kilometres into an area on the map; it fails when a limit is wanted and the scale is not above
  // 0.
  int32_t maxArea = -1;
  if (!FloodMaxArea(s.overflowTest, s.maxAreaKm2, hf->GetHorizScale(), maxArea)) {
    ShowNotification("Sorry, the heightfield's horizontal scale must be above 0 to flood with an area limit.",
                     MB_ICONINFORMATION);
    return false;
  }
  group->WM_FloodManual(x, y, level, 0, maxArea, s.waterType, 1, 0, true);
  return true;
}

// Deletes the water body under a map pixel once the user agrees. False covers a miss, a refusal
// and a failed deletion alike, so the caller redraws only after a real change.
bool DeleteWaterBodyClick(int x, int y) {
  CMapGroup* group = GetMapGroup();
  CMapWrap* wm = nullptr;
  WMpxl w;
  if (!group || !GetMap("WM", &wm) || !wm || !wm->IsInit() || !wm->GetPixel(x, y, &w)) return false;
  // Only ocean and lake pixels, with their shores, lead to a water body. For the water-table
  // WaterID is a source, so looking it up in the body list would be wrong.
  if (w.Type != 10 && w.Type != 11 && w.Type != 30 && w.Type != 31) return false;
  CWaterBody* body = nullptr;
  if (!mxWBL_GetWB_by_ID(wm, w.WaterID, &body) || !body) {
    ShowNotification(StrFormat("Error: water body cannot be deleted at pixel %d, %d because it is not found in the "
                               "water body list.\r\nThis is probably Tovrin's fault.",
                               x, y),
                     MB_ICONWARNING);
    return false;
  }
  const std::string ask = body->Name.empty() ? StrFormat("Delete water body #%d?", int(body->WaterID))
                                             : StrFormat("Delete water body '%s'?", body->Name.c_str());
  if (ShowMessageBox(ask.c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
  // The ID is copied out so that the deletion does not work from a field of the record it is
  // removing.
  const int32_t id = body->WaterID;
  return group->WM_DeleteWaterBody(id);
}

}  // namespace vorn

namespace vorn {

// Lets the user change one pixel of an 8-bit, indexed 16-bit or RGB map. It returns true only if a
// value was written; a refusal and a cancelled dialog both give false, and CInfoTool then tries
// PixelInfoText.
bool EditPixelValue(CVornView& view, int x, int y) {
  CMapWrap* map = nullptr;
  const std::string active = view.GetActiveMapName();
  if (active.empty() || !GetMap(active, &map) || !map || !map->IsInit()) return false;
  if (!map) return false;
  const int type = map->GetMapType();
  const std::string name = view.GetActiveMapName();
  const std::vector<std::string> names = view.IndexNames();
  uint8_t px[4] = {};
  // The type test stands before GetPixel on purpose: these types need at most 3 bytes, so the
  // pixel fits into the 4 of px.
  if ((type != MAPTYPE_BYTE && type != MAPTYPE_WORD && type != MAPTYPE_RGB) || !map->GetPixel(x, y, px)) return false;
  // The texture and 16-bit maps without names are left to PixelInfoText, which has a text for
  // exactly these two.
  if (type == MAPTYPE_RGB && EqualNoCase(name, "TX")) return false;
  if (type == MAPTYPE_WORD && names.empty()) return false;
  uint8_t out[4] = {};
  if (!names.empty() && type != MAPTYPE_RGB) {
    // The picker over the index names; the first name equal to the choice.
    const int value = type == MAPTYPE_BYTE ? px[0] : px[0] | (px[1] << 8);
    CComboSelector picker;
    picker.Title = "Set pixel value";
    for (const std::string& n : names) picker.Options += n + "|";
    // A value past the last name leaves the picker without a preset choice.
    if (value < int(names.size())) picker.Selection = names[value];
    if (!picker.EditUI()) return false;
    const auto it = std::find(names.begin(), names.end(), picker.Selection);
    const int chosen = int(it - names.begin());
    // The position of the name becomes the pixel value, so it must fit the pixel: name 300 suits a
    // 16-bit map but not an 8-bit one.
    if (it == names.end() || chosen > (type == MAPTYPE_BYTE ? 255 : 65535)) return false;
    // The low byte goes first, matching how value was read above: 300 is stored as 44 and 1.
    out[0] = uint8_t(chosen & 0xFF), out[1] = uint8_t(chosen >> 8);
  } else if (type == MAPTYPE_BYTE) {
    CVar var;
    var.Create(VarID_byte, "Value", nullptr);
    *var.As<uint8_t>() = px[0];
    if (!CHostUiCall().Dialogs().VarUI_EditVar(&var, StrFormat("Edit 8-bit pixel (%d, %d)", x, y).c_str(), nullptr))
      return false;
    out[0] = *var.As<uint8_t>();
  } else {
    CVar var;
    var.Create(VarID_colour, "Colour", nullptr);
    *var.As<ColourRGB>() = {px[0], px[1], px[2]};
    if (!CHostUiCall().Dialogs().VarUI_EditVar(&var, StrFormat("Edit pixel (%d, %d)", x, y).c_str(), nullptr))
      return false;
    const ColourRGB c = *var.As<ColourRGB>();
    out[0] = c.r, out[1] = c.g, out[2] = c.b;
  }
  // The pixel's old value goes to the undo list first.
  if (Vornundo_GetAutoBackupFlag())
    Vornundo_BackupMapArea(name, x, y, 1, 1, StrFormat("Edit %s pixel %d, %d", name.c_str(), x, y), 0,
                           StrFormat("view.RefreshMap \"%s\"", name.c_str()));
  if (!map->SetPixel(x, y, out)) return false;
  // Updates this one pixel in the view's buffer; the caller then only has to repaint the window.
  view.RedrawBufferPixel(x, y);
  return true;
}

}  // namespace vorn

namespace vorn {

// Builds the text labels for the visible pixels of the design map. An empty view gives true with
// no labels. False means no design map, no scheme, a busy flag that could not be set, or an
// unreadable pixel; in the last case out keeps the labels made so far.
bool CVornView::DesignMapLabels(std::vector<SLabel>& out) {
  out.clear();
  CMapWrap* map = nullptr;
  const std::string name = GetActiveMapName();
  if (name.empty() || !GetMap(name, &map) || !map || !map->IsInitAs(MAPTYPE_DM)) return false;
  SColourContext ctx;
  FillColourContext(map, GetDisplayMode(), ctx);
  if (!ctx.hasSchemeDM) {
    ReportError("CVornView::DrawTextOverlays error\r\nNo DM schemes in app list");
    return false;
  }
  const SSchemeLayer* L = ctx.schemeDM.m_Layers;
  const SMapRect v = VisibleRect();
  if (v.x2 < v.x1) return true;
  // The flag must be cleared again below, so a failure inside the loops sets ok and breaks instead
  // of returning.
  if (!map->SetBusyFlag(true)) return false;
  bool ok = true;
  for (int y = v.y1; y <= v.y2 && ok; ++y)
    for (int x = v.x1; x <= v.x2; ++x) {
      // The label sits one pixel inside the cell's upper left corner. Row y spans the edges y to y
      // + 1, and as rows run upwards the upper edge is y + 1.
      const int sx = int(MapToScreenX(x)) + 1, sy = int(MapToScreenY(y + 1)) + 1;
      if (sx < 0 || sx >= m_clientW || sy < m_areaTop || sy >= m_clientH) continue;
      DMpxl p;
      ViewColour c = 0;
      if (!map->GetPixel(x, y, &p) || !GetPixelColour(x, y, map, ctx, c)) {
        ReportError("CVornView::DrawTextOverlays error\r\n - Cannot get DM pixel colour");
        ok = false;
        break;
      }
      // The text takes the cell's own colour, shifted by 60 to stand out: a bright 220 becomes
      // 160, and a dark 100 also becomes 160. One channel above 195 makes the cell bright, and
      // clamping keeps the others within 0 to 255.
      const bool bright = ColourR(c) > 195 || ColourG(c) > 195 || ColourB(c) > 195;
      auto shade = [bright](int v) { return std::clamp(bright ? v - 60 : v + 60, 0, 255); };
      SLabel label{sx, sy, {}, MakeViewColour(shade(ColourR(c)), shade(ColourG(c)), shade(ColourB(c))), false, 0};
      const ViewColour black = 0, white = MakeViewColour(255, 255, 255);
      auto boxed = [&label](std::string text, ViewColour fg, ViewColour bg) {
        label.text = std::move(text), label.text_colour = fg, label.opaque = true, label.back = bg;
      };
      switch (p.SpecialType) {
        case 0: {
          // The first labelled layer with a value.
          const struct {
            int slot;
            uint8_t value;
            const char* format;
            int scale;
          } layers[] = {{7, p.Lakes, "L%d", 0},
                        {3, p.Peak, "P%d", 0},
                        {4, p.Frac, "F%d", 0},
                        {5, p.Cliffs, "C%d", 0},
                        {6, p.Erosion, "E%d", 10}};
          // The order of the table is the priority: lakes win over peaks, then come frac, cliffs
          // and erosion. A scale of 0 means percent of 255, so 128 gives 50; erosion is multiplied
          // by 10, so 3 gives "E30". A layer whose textFlag is off is passed over and the next
          // gets its chance.
          for (const auto& l : layers)
            if (l.value != 0 && L[l.slot].textFlag) {
              label.text = StrFormat(l.format, l.scale ? l.value * l.scale : l.value * 100 / 255);
              break;
            }
          break;
        }
        case 1:
          if (L[10].schemeId == 40) label.text = "Sea";
          break;
        case 2:
          if (L[11].schemeId == 40)
            boxed(StrFormat("Mt %d", p.SpecialParam), black,
                  p.SpecialParam == 1 ? white : MakeViewColour(200, 200, 255));
          break;
        case 3: boxed(StrFormat("Pl %d", p.SpecialParam), black, MakeViewColour(255, 0, 50)); break;
        case 4:
          boxed(StrFormat("Vo %d", p.SpecialParam), black,
                p.SpecialParam == 1 ? MakeViewColour(255, 200, 50) : MakeViewColour(255, 100, 50));
          break;
        // This parameter counts from 0 and is shown from 1, unlike those of the other special
        // types.
        case 5: boxed(StrFormat("Fo %d", p.SpecialParam + 1), white, black); break;
        case 6: boxed(StrFormat("Cr %d", p.SpecialParam), white, black); break;
        default: break;
      }
      // Cells that matched no case or no layer have an empty text and are dropped here.
      if (!label.text.empty()) out.push_back(std::move(label));
    }
  map->SetBusyFlag(false);
  return ok;
}

}  // namespace vorn
