/*
 * Shows one map of the project: keeps its zoom and centre, plans a reduced picture of the visible
 * part and fills it from the map's pixels. Requests are posted to m_mailbox; ProcessMailbox takes
 * them, activates the map and calls RedrawMap, which leads to PrepareBuffer. That sizes the buffer
 * and starts the render job, and RedrawBufferThreadProc fills it block by block through
 * RenderRegion. Small changes reach RenderRegion directly through RedrawBufferRegion. The buffer's
 * flags (busy, redrawNeeded, incomplete) tell the two sides what is running or still owed, and
 * m_lock guards the map name, palette, schemes, text and selection.
 */
#include "view/VornView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/progress/CalcContext.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ExtManager.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"
#include "project/MapFileHelpers.h"
#include "project/MapGroup.h"
#include "core/session/Session.h"
#include "project/calcthread/CalcJobs.h"
#include "project/calcthread/WorkerPool.h"
#include "project/resources/Climate.h"
#include "project/resources/Scheme.h"

namespace vorn {


// The type alone decides except for two: a heightfield named WS gets its own mode, and so do RGB
// maps named LM or TX. Names are compared without regard to case; an unknown type gives
// kDisplayNone.
int DisplayModeForMap(const std::string& name, int mapType) {
  switch (mapType) {
    case MAPTYPE_DM: return kDisplayDM;
    case MAPTYPE_WM: return kDisplayWM;
    case MAPTYPE_HF: return EqualNoCase(name, "WS") ? kDisplayWS : kDisplayHF;
    case MAPTYPE_TN: return kDisplayTN;
    case MAPTYPE_AM: return kDisplayAM;
    case MAPTYPE_BYTE: return kDisplayByte;
    case MAPTYPE_WORD: return kDisplayWord;
    case MAPTYPE_RGB: return EqualNoCase(name, "LM") ? kDisplayLM : EqualNoCase(name, "TX") ? kDisplayTX : kDisplayRgb;
    case MAPTYPE_RGBA:
    case MAPTYPE_DWORD: return kDisplayRgba;
    default: return kDisplayNone;
  }
}

// Names in list order of the maps that are initialised, ready and not busy; ChooseAnotherMap shows
// the first of them. The result is empty when there is no map list.
std::vector<std::string> ReadyMapNames() {
  std::vector<std::string> names;
  CVarList* list = nullptr;
  if (!GetMapList(&list) || !list) return names;
  for (int i = 0; i < list->GetCount(); ++i) {
    std::string name;
    CMapWrap* map = nullptr;
    if (!list->GetItemNameI(i, name) || name.empty() || !GetMap(name, &map) || !map) continue;
    if (map->IsInit() && map->GetMapFlag(MAPFLAG_IsReady) && !map->GetBusyFlag()) names.push_back(name);
  }
  return names;
}

// A setting that is not in the tree yet is written there with its default, so that it can be found
// and edited. The limits are applied afterwards and only to the returned copy: a stored MaxSize of
// 100 stays 100 in the tree and is used as 512.
SBufferSettings ReadBufferSettings(CSettingsTree& tree) {
  SBufferSettings s;
  CSettingsTree::CLock lock(tree);
  if (!tree.GetAppValueT("Local.UI.View.Buffer.MaxSize", s.maxSize))
    tree.SetAppValueT("Local.UI.View.Buffer.MaxSize", s.maxSize);
  if (!tree.GetAppValueT("Local.UI.View.Buffer.PrepSurrounds", s.prepSurrounds))
    tree.SetAppValueT("Local.UI.View.Buffer.PrepSurrounds", s.prepSurrounds);
  if (!tree.GetAppValueT("Local.UI.View.Buffer.PrepSurroundsFactor", s.prepSurroundsFactor))
    tree.SetAppValueT("Local.UI.View.Buffer.PrepSurroundsFactor", s.prepSurroundsFactor);
  s.maxSize = std::max(512, s.maxSize);
  s.prepSurroundsFactor = std::max(1.0f, s.prepSurroundsFactor);
  return s;
}

// Chooses the map rectangle to buffer and the step, the number of map pixels per buffer pixel. The
// step starts at 1 and only doubles, so it is always a power of two. At base zoom, 3000 visible
// pixels with maxSize 1024 give 3000, 1500, 750 and so step 4.
SBufferPlan PlanBuffer(int x1, int y1, int x2, int y2, int mapW, int mapH, int screenW, int screenH, bool baseZoom,
                       const SBufferSettings& settings) {
  const int maxSize = std::max(512, settings.maxSize);
  const double factor = settings.prepSurrounds ? std::max(1.0, double(settings.prepSurroundsFactor)) : 1.0;
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  int s = 1;
  if (baseZoom) {
    while (w / s > maxSize || h / s > maxSize) s *= 2;
  } else {
    // Away from base zoom the limit is also the size of the whole map on the screen, as finer
    // sampling would not show. With screenW 800 and 1000 visible pixels the step becomes 2. The
    // lower bound of 1 lets the loop end for a map shown smaller than one screen pixel.
    const int limW = std::max(1, std::min(screenW, maxSize)), limH = std::max(1, std::min(screenH, maxSize));
    while (w / s > limW || h / s > limH) s *= 2;
  }
  SBufferPlan plan;
  // The margin lets small pans stay inside the buffer. A factor of 1.5 on 1000 visible pixels adds
  // 250 on each side, cut off at the map's edges; the larger rectangle can then need a coarser
  // step to keep within maxSize.
  const int mx = int((factor - 1.0) * w * 0.5), my = int((factor - 1.0) * h * 0.5);
  plan.x1 = std::max(0, x1 - mx);
  plan.y1 = std::max(0, y1 - my);
  plan.x2 = std::min(mapW - 1, x2 + mx);
  plan.y2 = std::min(mapH - 1, y2 + my);
  while ((plan.x2 - plan.x1 + 1) / s > maxSize || (plan.y2 - plan.y1 + 1) / s > maxSize) s *= 2;
  plan.step = s;
  return plan;
}

// Gives the buffer its new size and an empty picture. The flags are cleared under the same lock,
// so the old picture's valid, painted and incomplete states cannot be taken for the new one's.
void CViewBuffer::Reset(const SBufferPlan& plan) {
  std::lock_guard lock(m_lock);
  m_plan = plan;
  m_width = std::max(0, plan.Width());
  m_height = std::max(0, plan.Height());
  m_pixels.assign(size_t(m_width) * m_height, 0);
  m_screen.assign(m_pixels.size(), kOpaque);
  // The drape is blended again block by block with the new picture.
  m_drape.clear();
  m_drapeScreen.clear();
  valid = false;
  painted = false;
  incomplete = false;
}

// Copies a rectangle of buffer pixels with the kOpaque bits set. The rectangle is cut to the
// buffer, so callers may pass bounds outside it.
void CViewBuffer::Opaque(const std::vector<uint32_t>& from, std::vector<uint32_t>& to, int bx1, int by1, int bx2,
                         int by2) {
  // After a change of size nothing in the target can be kept, so the given rectangle is replaced
  // by the whole buffer.
  if (to.size() != from.size()) {
    to.resize(from.size());
    bx1 = by1 = 0, bx2 = m_width - 1, by2 = m_height - 1;
  }
  for (int by = std::max(0, by1); by <= std::min(by2, m_height - 1); ++by)
    for (int bx = std::max(0, bx1); bx <= std::min(bx2, m_width - 1); ++bx) {
      const size_t i = size_t(by) * m_width + bx;
      to[i] = from[i] | kOpaque;
    }
}

// The pointer holds only until m_screen is resized, so RenderRegion keeps the buffer locked for as
// long as its rows write through it.
uint32_t* CViewBuffer::ScreenForRows() {
  std::lock_guard lock(m_lock);
  // Sized like the pixels, it is converted whole.
  if (m_screen.size() != m_pixels.size()) Opaque(m_pixels, m_screen, 0, 0, -1, -1);
  return m_screen.data();
}

void CViewBuffer::Publish(int bx1, int by1, int bx2, int by2) {
  std::lock_guard lock(m_lock);
  Opaque(m_pixels, m_screen, bx1, by1, bx2, by2);
  PublishDrape(bx1, by1, bx2, by2);
}

// Publish calls this with m_lock already held, so that lock must be a recursive one. A drape of
// another size than the pixels, such as the one Reset has just cleared, belongs to no current
// picture and its screen copy is dropped.
void CViewBuffer::PublishDrape(int bx1, int by1, int bx2, int by2) {
  std::lock_guard lock(m_lock);
  if (m_drape.size() != m_pixels.size())
    m_drapeScreen.clear();
  else
    Opaque(m_drape, m_drapeScreen, bx1, by1, bx2, by2);
}

// The zero size is what RenderRegion looks for: it then posts a redraw instead of writing pixels.
void CViewBuffer::Free() {
  std::lock_guard lock(m_lock);
  m_pixels.clear();
  m_screen.clear();
  m_drapeScreen.clear();
  m_width = m_height = 0;
  m_plan = {};
}

CVornView::~CVornView() = default;

// The job start is held as a callable that PrepareBuffer invokes; this default one asks the map
// group for kJobViewRedraw and gives false without a group.
CVornView::CVornView() : m_palette(BuildNamedPalette("Monochrome")) {
  m_startJob = [] {
    CMapGroup* group = GetMapGroup();
    return group && group->RunThreadCalc(kJobViewRedraw);
  };
  for (int mode = 0; mode < kMouseModeCount; ++mode) m_mouseTools[mode] = MakeMouseTool(*this, mode);
}

// Sizes below 1 are raised so that CalcZoom never gets a zero client width. A view at base zoom is
// fitted again to the new size, while any other view keeps its zoom and centre.
void CVornView::SetClientSize(int width, int height) {
  m_clientW = std::max(1, width);
  m_clientH = std::max(1, height);
  UpdateMapArea();
  if (m_baseZoom) SetBaseZoom();
}

// Fits a map rectangle into the map area. The corners may come in any order and are clamped to the
// map, both inclusive.
void CVornView::CalcZoom(int x1, int y1, int x2, int y2) {
  if (m_mapW < 1 || m_mapH < 1) return;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  x1 = std::clamp(x1, 0, m_mapW - 1), x2 = std::clamp(x2, 0, m_mapW - 1);
  y1 = std::clamp(y1, 0, m_mapH - 1), y2 = std::clamp(y2, 0, m_mapH - 1);
  const double w = x2 - x1 + 1, h = y2 - y1 + 1;
  // The smaller ratio wins, so the whole rectangle is visible. For pixels 0..399 by 0..199 in an
  // area of 800 by 600 the ratios are 2 and 3: the zoom is 2 and the centre (200, 100).
  m_zoom = std::min(m_clientW / w, AreaHeight() / h);
  m_centreX = x1 + w * 0.5;
  m_centreY = y1 + h * 0.5;
  // A rectangle that covers the whole map counts as base zoom however it was reached, for instance
  // by zooming out until both axes are clamped.
  m_baseZoom = (x1 == 0 && y1 == 0 && x2 == m_mapW - 1 && y2 == m_mapH - 1);
}

void CVornView::SetBaseZoom() {
  if (m_mapW <= 1 && m_mapH <= 1) return;
  CalcZoom(0, 0, m_mapW - 1, m_mapH - 1);
  m_baseZoom = true;
}

// The limit is tested before doubling, so a zoom exactly at the limit still doubles and the result
// can reach twice the limit.
bool CVornView::ZoomIn() {
  const double limit = GetDisplayMode() == kDisplayDM ? kMaxZoomDM : kMaxZoomHF;
  if (m_zoom > limit) return false;
  m_zoom *= 2.0;
  m_baseZoom = false;
  return true;
}

// Adds half the visible size on each side: columns 100..199 become 50..249. CalcZoom clamps the
// result, so near an edge the growth is less than double and the centre moves inwards.
bool CVornView::ZoomOut() {
  int x1, y1, x2, y2;
  if (!GetVisibleRect(x1, y1, x2, y2)) return false;
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  CalcZoom(x1 - w / 2, y1 - h / 2, x2 + w / 2, y2 + h / 2);
  return true;
}

// A key that is not in the tree leaves its flag as it is. The four flags are read under one tree
// lock, so they come from the same state of the settings.
void CVornView::LoadSettingsFromApp() {
  try {
    CSettingsTree* tree = GetSettingsTree();
    if (!tree) return;
    CSettingsTree::CLock lock(*tree);
    const std::pair<const char*, std::atomic<bool>*> items[] = {{"Local.UI.View.Flags.ShowMapTitle", &mapTitle},
                                                               {"Local.UI.View.Flags.ShowScalebar", &scaleBar},
                                                               {"Local.UI.View.Flags.ShowMosaicTiles", &mosaicTiles},
                                                               {"Local.UI.View.Flags.DM.ShowPixelEdges", &pixelEdges}};
    for (const auto& [key, flag] : items) {
      bool value = false;
      if (tree->GetAppValueT(key, value)) flag->store(value);
    }
  } catch (...) {
    ReportError("CVornView::LoadSettingsFromApp exception");
    throw;
  }
}

void CVornView::SetWaterTableDisplay(bool showSalinity, bool inWaterMap) {
  // Both exchanges are done in statements of their own: joined by || the second would be skipped
  // whenever the first had found a change, and its new value would be lost.
  const bool salinityChanged = salinity.exchange(showSalinity) != showSalinity;
  const bool tableChanged = waterTable.exchange(inWaterMap) != inWaterMap;
  const bool changed = salinityChanged || tableChanged;
  if (changed && GetDisplayMode() == kDisplayWM) m_mailbox.PostRedraw(true);
}

// The end of loading also removes the text left by DrawScrText; the start leaves it alone.
void CVornView::SetLoading(bool loading) {
  m_loading.store(loading);
  if (loading) return;
  std::lock_guard lock(m_lock);
  m_scrText.clear();
}

// Callable from other threads: the text is stored under the lock, which is released before the
// repaint is requested.
void CVornView::DrawScrText(const std::string& text) {
  {
    std::lock_guard lock(m_lock);
    m_scrText = text;
  }
  RequestRepaint();
}

std::string CVornView::GetScrText() const {
  std::lock_guard lock(m_lock);
  return m_scrText;
}

// Remembers the view for RestorePreviousView. If no part of the map is visible there is no
// rectangle to keep, and base zoom is remembered instead.
void CVornView::SaveViewRect() {
  m_prevBaseZoom = m_baseZoom;
  if (!m_baseZoom && !GetVisibleRect(m_prevX1, m_prevY1, m_prevX2, m_prevY2)) m_prevBaseZoom = true;
}

void CVornView::RestorePreviousView() {
  if (m_prevBaseZoom) {
    SetBaseZoom();
    return;
  }
  CalcZoom(m_prevX1, m_prevY1, m_prevX2, m_prevY2);
  // A saved rectangle serves once; a second restore without a new SaveViewRect goes to base zoom.
  m_prevBaseZoom = true;
}

// The map pixels that are at least partly visible, both bounds inclusive and cut to the map; false
// if there are none. Map y grows upwards, so the lowest row comes from the bottom of the window
// and the highest from m_areaTop.
bool CVornView::GetVisibleRect(int& x1, int& y1, int& x2, int& y2) const {
  if (m_mapW < 1 || m_mapH < 1) return false;
  x1 = std::max(0, int(std::floor(ScreenToMapX(0))));
  // The right border is exclusive: at 250.0 the last visible column is 249, at 250.3 it is 250.
  x2 = std::min(m_mapW - 1, int(std::ceil(ScreenToMapX(m_clientW))) - 1);
  y1 = std::max(0, int(std::floor(ScreenToMapY(m_clientH))));
  y2 = std::min(m_mapH - 1, int(std::ceil(ScreenToMapY(m_areaTop))) - 1);
  return x1 <= x2 && y1 <= y2;
}

std::string CVornView::GetActiveMapName() const {
  std::lock_guard lock(m_lock);
  return m_activeMap;
}

// The comparison is exact, including case, and with no active map no name matches, not even an
// empty one.
bool CVornView::IsActiveMap(const std::string& name) const {
  std::lock_guard lock(m_lock);
  return !m_activeMap.empty() && m_activeMap == name;
}

void CVornView::SetPalette(const ViewPalette& palette) {
  std::lock_guard lock(m_lock);
  m_palette = palette;
}

ViewPalette CVornView::GetPalette() const {
  std::lock_guard lock(m_lock);
  return m_palette;
}

// Without a map both sizes become 0, which makes CalcZoom and GetVisibleRect refuse to work.
void CVornView::UpdateMapSize(CMapWrap* map) {
  m_mapW = map ? map->GetWidth() : 0;
  m_mapH = map ? map->GetHeight() : 0;
}

// Makes a map the shown one; if it is unknown or not initialised, false is returned before
// anything has changed. Nothing is rendered here: redrawNeeded is set, and the RedrawMap that
// ProcessMailbox calls next does the rest.
bool CVornView::ActivateMap(const std::string& name, bool baseZoom) {
  CMapWrap* map = nullptr;
  if (name.empty() || !GetMap(name, &map) || !map || !map->IsInit()) return false;
  // A shown map starts with the grey palette, then the one chosen for it.
  ViewPalette palette = BuildNamedPalette("Monochrome");
  if (CMapGroup* group = GetMapGroup()) {
    std::string chosen;
    if (group->GetSetting(StrFormat("MapViewOptions.%s.IndexedPalette", map->GetMapName().c_str()).c_str(), chosen)) {
      // An empty palette means the name is not known, and the grey one is kept.
      ViewPalette named = BuildNamedPalette(chosen);
      if (!named.empty()) palette = std::move(named);
    }
  }
  {
    std::lock_guard lock(m_lock);
    m_activeMap = map->GetMapName().empty() ? name : map->GetMapName();
    m_palette = std::move(palette);
  }
  m_displayMode.store(DisplayModeForMap(name, map->GetMapType()));
  const bool sizeChanged = map->GetWidth() != m_mapW || map->GetHeight() != m_mapH;
  UpdateMapSize(map);
  // Zoom and centre are in pixels of the previous map. They still fit a map of the same size, so
  // the view can stay when switching between such maps; for another size it is reset.
  if (baseZoom || sizeChanged) SetBaseZoom();
  m_buffer.mipLevel = 1;
  m_buffer.redrawNeeded = true;
  return true;
}

// Asks less than MapRedrawAllowed: a map that is busy or not ready is still fine to keep.
// ProcessMailbox looks for another map only when this one is really gone.
bool CVornView::MapDisplayIsOK() const {
  CMapWrap* map = nullptr;
  const std::string name = GetActiveMapName();
  return !name.empty() && GetMap(name, &map) && map && map->IsInit();
}

// Whether rendering could start now. A false answer is mostly temporary, so RedrawMap leaves the
// request pending in that case.
bool CVornView::MapRedrawAllowed() const {
  try {
    CMapGroup* group = GetMapGroup();
    if (group && group->IsBusy()) return false;
    CMapWrap* map = nullptr;
    const std::string name = GetActiveMapName();
    if (name.empty() || !GetMap(name, &map) || !map) return false;
    return map->IsInit() && map->GetMapFlag(MAPFLAG_IsReady) && !map->GetBusyFlag() && !IsPaused() &&
           !GetChildWnd();
  } catch (...) {
    ReportError("CVornView::MapRedrawAllowed exception");
    throw;
  }
}

// Only posts the request, so it does not touch the view itself; the switch happens in a later
// ProcessMailbox. True means posted, not shown.
bool CVornView::ShowMap(const std::string& mapName, bool baseZoom, bool openEditor) {
  WriteLogStr(StrFormat("ShowMap('%s')", mapName.c_str()));
  CMapWrap* map = nullptr;
  if (!GetMapGroup() || mapName.empty() || !GetMap(mapName, &map) || !map) return false;
  m_mailbox.PostShowMap(mapName, baseZoom, openEditor);
  return true;
}

// Posts the first ready map at base zoom. The redraw is marked before the list is examined, so it
// stays pending when no map is ready yet.
bool CVornView::ChooseAnotherMap() {
  try {
    CMapGroup* group = GetMapGroup();
    if (IsPaused() || !group || group->IsBusy()) return false;
    m_buffer.redrawNeeded = true;
    const std::vector<std::string> ready = ReadyMapNames();
    if (ready.empty()) return false;
    ShowMap(ready.front(), true, false);
    return true;
  } catch (...) {
    ReportError("CVornView::ChooseAnotherMap exception");
    throw;
  }
}

namespace {

// The first item of a scheme list, or the one named; under the tree's lock.
template <typename T>
T* FindScheme(CSettingsTree& tree, const char* listPath, VarTypeID type, const std::string* name) {
  // The result points into the tree, so callers copy the scheme before they release the tree's
  // lock.
  CVarList* list = tree.AppVarList.FindData<CVarList>(listPath);
  if (!list) return nullptr;
  for (int i = 0; i < list->GetCount(); ++i) {
    std::string itemName;
    if (name && (!list->GetItemNameI(i, itemName) || !EqualNoCase(itemName, *name))) continue;
    T* scheme = nullptr;
    if (list->GetDataI(i, type, &scheme) && scheme) return scheme;
    // Without a name only the first item counts, and one of another type ends the search. With a
    // name such an item is passed over and the search goes on.
    if (!name) return nullptr;
  }
  return nullptr;
}

}  // namespace

// Copies the first DM scheme into the view, so that rendering does not need the tree's lock.
// Wherever both locks are held the tree's is taken first and m_lock second; the reverse order
// could deadlock.
bool CVornView::InitSchemeDM() {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  CSettingsTree::CLock treeLock(*tree);
  CSchemeDM* scheme = FindScheme<CSchemeDM>(*tree, "Display.Schemes.DM", VarID_SchemeDM, nullptr);
  if (!scheme) return false;
  std::lock_guard lock(m_lock);
  m_schemeDM.CopyFrom(scheme);
  m_hasSchemeDM = true;
  return true;
}

bool CVornView::InitSchemeHF() {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  CSettingsTree::CLock treeLock(*tree);
  CSchemeHF* scheme = FindScheme<CSchemeHF>(*tree, "Display.Schemes.HF", VarID_SchemeHF, nullptr);
  if (!scheme) return false;
  // The copy is made before m_lock is taken, so that other threads wait only for the move.
  SHFSchemeCopy copy = CopyHFScheme(*scheme);
  std::lock_guard lock(m_lock);
  m_schemeHF = std::move(copy);
  m_hasSchemeHF = true;
  return true;
}

// An unknown name keeps the present scheme. The redraw is posted after both locks are released,
// and only if a DM map is shown.
bool CVornView::SetSchemeDM(const std::string& name) {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  {
    CSettingsTree::CLock treeLock(*tree);
    CSchemeDM* scheme = FindScheme<CSchemeDM>(*tree, "Display.Schemes.DM", VarID_SchemeDM, &name);
    if (!scheme) return false;
    std::lock_guard lock(m_lock);
    m_schemeDM.CopyFrom(scheme);
    m_hasSchemeDM = true;
  }
  if (GetDisplayMode() == kDisplayDM) m_mailbox.PostRedraw(true);
  return true;
}

// Flips the flag in the tree's own scheme and then refreshes the view's copy under the same tree
// lock, so the two agree. It posts no redraw; the caller has to ask for one.
bool CVornView::ToggleSchemeHFFlag(bool contours) {
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  CSettingsTree::CLock treeLock(*tree);
  CSchemeHF* scheme = FindScheme<CSchemeHF>(*tree, "Display.Schemes.HF", VarID_SchemeHF, nullptr);
  if (!scheme) return false;
  bool& flag = contours ? scheme->m_ShowContours : scheme->m_GradientColouring;
  flag = !flag;
  SHFSchemeCopy copy = CopyHFScheme(*scheme);
  std::lock_guard lock(m_lock);
  m_schemeHF = std::move(copy);
  m_hasSchemeHF = true;
  return true;
}

bool CVornView::GetSchemeHFFlags(bool& contours, bool& gradient) {
  bool has = false;
  {
    std::lock_guard lock(m_lock);
    has = m_hasSchemeHF;
  }
  // The scheme is loaded at the first question. m_lock is not held here, as InitSchemeHF takes the
  // tree's lock before it.
  if (!has && !InitSchemeHF()) return false;
  std::lock_guard lock(m_lock);
  contours = m_schemeHF.showContours, gradient = m_schemeHF.gradient;
  return true;
}

bool CVornView::HasSchemeDM() const {
  std::lock_guard lock(m_lock);
  return m_hasSchemeDM;
}

std::string CVornView::GetSchemeDMName() const {
  std::lock_guard lock(m_lock);
  return m_hasSchemeDM ? m_schemeDM.m_Name : std::string();
}

// Copies the scheme that the map type needs into the context, loading it first if the view has
// none. Water maps use the heightfield scheme; other types get no scheme.
void CVornView::FillSchemes(int mapType, SColourContext& ctx) {
  if (mapType == MAPTYPE_DM) {
    if (!HasSchemeDM()) InitSchemeDM();
    std::lock_guard lock(m_lock);
    ctx.hasSchemeDM = m_hasSchemeDM;
    if (m_hasSchemeDM) ctx.schemeDM.CopyFrom(&m_schemeDM);
    ctx.labelMode = m_labelMode.load();
  } else if (mapType == MAPTYPE_HF || mapType == MAPTYPE_WM) {
    bool has = false;
    {
      std::lock_guard lock(m_lock);
      has = m_hasSchemeHF;
    }
    if (!has) InitSchemeHF();
    std::lock_guard lock(m_lock);
    ctx.hasSchemeHF = m_hasSchemeHF;
    if (m_hasSchemeHF) ctx.schemeHF = m_schemeHF;
  }
}

// Gathers what the colouring needs besides the pixels, so that the rows of a render read from one
// fixed set of values even if the settings change meanwhile.
void CVornView::FillColourContext(CMapWrap* map, int mode, SColourContext& ctx) {
  ctx.palette = GetPalette();
  ctx.displayMode = mode;
  ctx.hfInWm = hfInWm.load(), ctx.waterTable = waterTable.load(), ctx.salinity = salinity.load();
  ctx.alphaOpacity = alphaOpacity.load();
  if (!map) return;
  if (map->GetMapType() == MAPTYPE_WM) {
    CMapWrap* hf = nullptr;
    // The companion map is used only with the same pixel count as the water map, since both are
    // read at the same positions. Otherwise the pointer stays unset.
    if (GetMap("HF", &hf) && hf && hf->IsInitAs(MAPTYPE_HF) && hf->GetPixelCount() == map->GetPixelCount()) ctx.hf = hf;
    CMapWrap* ws = nullptr;
    if (GetMap("WS", &ws) && ws && ws->IsInitAs(MAPTYPE_HF) && ws->GetPixelCount() == map->GetPixelCount()) ctx.ws = ws;
  }
  FetchAltitudeRange(map, ctx);
  FillSchemes(map->GetMapType(), ctx);
  if (ctx.hasSchemeDM && ctx.schemeDM.m_Layers[8].schemeId != 0) {
    // The climate colours by index.
    CMapGroup* group = GetMapGroup();
    for (int i = 0; group && i < group->GetClimateCount(); ++i) {
      CClimate* climate = nullptr;
      // Stopping at a missing climate, instead of skipping it, keeps entry i the colour of climate
      // i.
      if (!group->GetClimate(i, &climate) || !climate) break;
      ctx.climateColours.push_back(
          MakeViewColour(climate->m_DisplayCol.r, climate->m_DisplayCol.g, climate->m_DisplayCol.b));
    }
  }
}

// Decides whether the present buffer still serves the view and, if not, resizes it and starts the
// render job. The early returns for a busy or paused state come before redrawNeeded is read, so
// the request survives them.
void CVornView::PrepareBuffer(bool force) {
  try {
    if (m_buffer.busy.load() || IsPaused()) return;
    CMapGroup* group = GetMapGroup();
    if (!group || group->IsBusy()) return;
    CMapWrap* map = nullptr;
    const std::string name = GetActiveMapName();
    if (name.empty() || !GetMap(name, &map) || !map || !map->IsInit() || map->GetBusyFlag()) return;
    UpdateMapSize(map);
    if (CSettingsTree* tree = GetSettingsTree()) m_settings = ReadBufferSettings(*tree);
    // Both read every time: a pending redraw is consumed by a forced one too.
    const bool pending = m_buffer.redrawNeeded.exchange(false);
    // The incomplete flag stays set after an aborted render until Reset clears it, so the next
    // preparation always rebuilds.
    force = force || pending || m_buffer.incomplete.load();
    // The special features' colours depend on the label mode.
    const bool labels = GetDisplayMode() == kDisplayDM && m_zoom >= 20.0;
    // Crossing zoom 20 on a DM map, in either direction, changes the mode and forces a rebuild
    // even if the buffered area still fits.
    if (m_labelMode.exchange(labels) != labels) force = true;
    int x1, y1, x2, y2;
    if (!GetVisibleRect(x1, y1, x2, y2)) return;
    SBufferPlan plan;
    {
      // One lock spans the comparison and the Reset, so the plan cannot change between them.
      std::lock_guard lock(m_buffer.Lock());
      const SBufferPlan& cur = m_buffer.Plan();
      if (x1 < cur.x1 || x2 > cur.x2 || y1 < cur.y1 || y2 > cur.y2) force = true;
      const int screenW = int(MapToScreenX(m_mapW) - MapToScreenX(0));
      const int screenH = int(MapToScreenY(0) - MapToScreenY(m_mapH));
      plan = PlanBuffer(x1, y1, x2, y2, m_mapW, m_mapH, screenW, screenH, m_baseZoom, m_settings);
      // The job runs on another thread and must not read m_baseZoom, which the window may change;
      // PrepareMipMaps uses this copy.
      m_prepBaseZoom = m_baseZoom;
      // Only a finer step forces a rebuild. A step 4 buffer is replaced when 2 is needed, while a
      // step 2 buffer is kept when 4 would do.
      if (plan.step < cur.step) force = true;
      if (!force && m_buffer.Width() > 0 && m_buffer.Height() > 0) return;
      m_buffer.Reset(plan);
    }
    // Started after the buffer's lock is released, as the job takes that lock itself.
    m_startJob();
  } catch (...) {
    ReportError("CVornView::PrepareBuffer exception");
    throw;
  }
}

// The block side in map pixels: a quarter of the longer side, at least 128, or the mosaic tile
// when that is smaller. For 3000 by 1000 the side is 750; tiles of 512 at mip level 2 give 1024,
// tiles of 1024 leave 750.
int RenderBlockSide(int w, int h, int mosaicTileSize, int mipLevel) {
  const int side = std::max(128, std::max(w, h) / 4);
  if (mosaicTileSize > 0 && mosaicTileSize < side) return mosaicTileSize * std::max(1, mipLevel);
  return side;
}

// Also the base of the powers in MipLevelForStep: RGB levels are 2, 4, 8 and so on, those of other
// types 4, 16, 64.
int FirstMipStep(int mapType) { return mapType == MAPTYPE_RGB ? 2 : 4; }

// The largest power of first that does not exceed step. With first 4, step 8 gives 4 and step 32
// gives 16. A first below 2 is refused because the loop would never end.
int MipLevelForStep(int step, int first) {
  if (first < 2 || step < first) return 1;
  int level = first;
  while (level <= step / first) level *= first;
  return level;
}

// Doubles the step until both sides shrink to 1024 or less: 10000 by 6000 starting at 4 goes
// through 2500 and 1250 to 625 and gives 16.
int CoarsestMipStep(int width, int height, int first) {
  int g = std::max(2, first);
  while (width / g > 1024 || height / g > 1024) g *= 2;
  return g;
}

// Runs the mip map generation on the shared worker pool with progress in blocks. The pool counts
// in int, so a larger count is refused; true only if the pass ran to its end.
bool RunMipBlocks(int64_t count, const std::function<bool(int64_t)>& block) {
  ICalcContext* ctx = GetCalcContext();
  if (!ctx || count > INT32_MAX || !ctx->SetCalcProgress(0, count)) return false;
  SPoolPass pass;
  pass.count = int(count);
  pass.ctx = ctx;
  pass.abortFlag = true;
  int64_t done = 0;
  pass.report = [&](int64_t units) { return ctx->SetCalcProgress(done += units, count); };
  return CWorkerPool::Shared().Run(pass, [&](CPoolItem& item) {
    const bool ok = block(item.Index());
    item.Units(1);
    return ok;
  }) == EPoolEnd::kDone;
}

bool CVornView::PrepareMipMaps(CMapWrap* map, const std::string& name, int step) {
  const int e = FirstMipStep(map->GetMapType());
  // Below the first level the map itself is sampled and no mip map is needed.
  if (step < e) return true;
  int level = MipLevelForStep(step, e);
  const bool baseZoom = m_prepBaseZoom.load();
  // Builds a map's mip maps at base zoom when it has none.
  auto ensure = [&](CMapWrap* m, int first) {
    // RGB mip maps that begin above 2 lack the finer level this view samples, so they are freed to
    // make room for new ones.
    if (m->GetMapType() == MAPTYPE_RGB && m->GetMipMapFlag() && m->GetMipStep() > 2) mxMip_FreeMipMaps(m);
    // The result is 1 with mip maps present, 0 when there are none and none are made away from
    // base zoom, and -1 when making them failed or was aborted.
    if (m->GetMipMapFlag()) return 1;
    if (!baseZoom) return 0;
    return mxMip_GenMipMaps(m, first, CoarsestMipStep(m->GetWidth(), m->GetHeight(), first), 512, true, RunMipBlocks)
               ? 1
               : -1;
  };
  const int made = ensure(map, e);
  if (made < 0) {
    m_buffer.mipLevel = 1;
    return false;
  }
  if (made == 0) level = 1;
  // The water map's colours also read HF and WS. Without mip maps of their own, SampleForPlan
  // would drop them at a coarse level.
  if (level > 1 && EqualNoCase(name, "WM")) {
    for (const char* extra : {"HF", "WS"}) {
      CMapWrap* m = nullptr;
      if (GetMap(extra, &m) && m && m->IsInit() && !m->GetMipMapFlag() && baseZoom &&
          ensure(m, FirstMipStep(m->GetMapType())) < 0)
        return false;
    }
  }
  m_buffer.mipLevel = level;
  return true;
}

// The body of the render job; true only for a complete picture. It works from the plan that
// PrepareBuffer stored, not from the window's current view.
bool CVornView::RedrawBufferThreadProc() {
  try {
    CMapGroup* group = GetMapGroup();
    CMapWrap* map = nullptr;
    const std::string name = GetActiveMapName();
    if (!group || name.empty() || !GetMap(name, &map) || !map || !map->IsInit()) return false;
    SBufferPlan plan;
    {
      std::lock_guard lock(m_buffer.Lock());
      plan = m_buffer.Plan();
    }
    if (plan.x2 < plan.x1 || plan.y2 < plan.y1) return false;
    // Done before busy is set, so a failure here can return without having to clear the flag.
    if (!PrepareMipMaps(map, name, plan.step)) return false;
    m_buffer.busy = true;
    m_buffer.valid = false;
    m_buffer.painted = false;
    group->StartCalcProgress("Preparing display", true, false);
    group->AddCalcStage("Render display buffer");
    // One source for every block: the colours, the ranges and the sampled
    // map are fetched once, not per block.
    SRegionSource source;
    FetchRegionSource(map, plan, source);
    const int w = plan.x2 - plan.x1 + 1, h = plan.y2 - plan.y1 + 1;
    const int block = RenderBlockSide(w, h, map->GetMosaicFlag() ? map->GetMosaicTileSize() : 0, m_buffer.mipLevel);
    // Blocks lie on multiples of their side in map coordinates, not relative to the buffer, so
    // they line up with mosaic tiles. With x1 300 and side 256 the first column is 1, covering
    // 256..511, and is cut to 300..511.
    const int c0 = plan.x1 / block, c1 = plan.x2 / block, r0 = plan.y1 / block, r1 = plan.y2 / block;
    const int64_t total = int64_t(c1 - c0 + 1) * (r1 - r0 + 1);
    int64_t count = 0;
    bool aborted = false;
    // Two passes in a checkerboard: the second fills the gaps of the first, so a rough view of the
    // whole area appears after half the work.
    for (int pass = 0; pass < 2 && !aborted; ++pass) {
      for (int r = r0; r <= r1 && !aborted; ++r) {
        for (int c = c0 + ((r + pass) % 2); c <= c1; c += 2) {
          if (!group->SetCalcProgress(count++, total)) {
            aborted = true;
            break;
          }
          RenderRegion(std::max(plan.x1, c * block), std::max(plan.y1, r * block),
                       std::min(plan.x2, (c + 1) * block - 1), std::min(plan.y2, (r + 1) * block - 1), &source);
          // ProcessMailbox turns this into a repaint, so finished blocks show while the job is
          // still running.
          m_buffer.changed = true;
        }
      }
    }
    m_buffer.valid = true;
    m_buffer.painted = true;
    group->AdvanceCalcStage();
    if (aborted) {
      // The blocks done stay on screen; the next preparation rebuilds.
      m_buffer.incomplete = true;
      m_buffer.busy = false;
      RequestRepaint();
      return false;
    }
    RequestRepaint();
    m_buffer.busy = false;
    return true;
  } catch (...) {
    m_buffer.busy = false;
    ReportError("CVornView::RedrawBufferThreadProc exception");
    throw;
  }
}

bool CVornView::RedrawBufferRegion(int x1, int y1, int x2, int y2) { return RenderRegion(x1, y1, x2, y2, nullptr); }

// The colours come first: SampleForPlan then replaces the HF and WS pointers in the context by
// their mip maps.
void CVornView::FetchRegionSource(CMapWrap* map, const SBufferPlan& plan, SRegionSource& src) {
  src = SRegionSource();
  FillColourContext(map, m_displayMode.load(), src.ctx);
  SampleForPlan(map, plan, src);
}

void CVornView::SampleForPlan(CMapWrap* map, const SBufferPlan& plan, SRegionSource& src) {
  // Coarse steps sample a ready mip map, and the water map's heightfield
  // and salinity maps at the same skip.
  const int s = plan.step;
  src.map = map;
  src.sample = map;
  src.level = 1;
  if (map->GetMipMapFlag() && map->GetMipStep() > 1) {
    const int k = MipLevelForStep(s, map->GetMipStep());
    CMapWrap* mip = nullptr;
    // If the wanted level cannot be had or is not ready, the full map with level 1 set above stays
    // in use.
    if (k >= map->GetMipStep() && mxMip_GetMipMap(map, k, &mip) && mip && mip->GetMapFlag(MAPFLAG_IsReady)) {
      src.sample = mip, src.level = k;
      for (CMapWrap** extra : {&src.ctx.hf, &src.ctx.ws}) {
        CMapWrap* m = nullptr;
        // A companion map must match the sample pixel for pixel. Without a ready mip map of the
        // same size it is dropped, because the full-size map would be read at the wrong positions.
        if (*extra && (*extra)->GetMipMapFlag() && mxMip_GetMipMap(*extra, k, &m) && m &&
            m->GetMapFlag(MAPFLAG_IsReady) && m->GetPixelCount() == src.sample->GetPixelCount())
          *extra = m;
        else
          *extra = nullptr;
      }
    }
  }
  // The distance between neighbouring buffer pixels, counted in pixels of the sampled map: step 16
  // on level 4 gives 4.
  src.ctx.contourStep = std::max(1, s / src.level);
  FetchWaterRange(src.ctx);
}

// Fills the part of the buffer that covers the given map pixels. The job passes its shared source
// and spreads the rows over the worker pool; other callers pass null, and their rows run on the
// calling thread.
bool CVornView::RenderRegion(int x1, int y1, int x2, int y2, const SRegionSource* jobSource) {
  try {
    CMapWrap* map = nullptr;
    const std::string name = GetActiveMapName();
    if (name.empty() || !GetMap(name, &map) || !map || !map->IsInit()) return false;
    // The job's source was fetched for this map and plan (neither changes
    // while the job runs).
    if (jobSource && jobSource->map != map) return false;
    // A region of its own fetches its colours before the locks.
    SRegionSource own;
    if (!jobSource) FillColourContext(map, m_displayMode.load(), own.ctx);
    const int mapW = map->GetWidth(), mapH = map->GetHeight();
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    x1 = std::clamp(x1, 0, mapW - 1), x2 = std::clamp(x2, 0, mapW - 1);
    y1 = std::clamp(y1, 0, mapH - 1), y2 = std::clamp(y2, 0, mapH - 1);
    // The drape lock first (order: drape, then buffer).
    std::lock_guard drapeLock(m_drapeLock);
    std::lock_guard bufferLock(m_buffer.Lock());
    if (m_buffer.Width() <= 0 || m_buffer.Height() <= 0) {
      // The preparation reads the window's geometry: the timer runs it.
      m_mailbox.PostRedraw(true);
      return false;
    }
    const SBufferPlan plan = m_buffer.Plan();
    const int s = plan.step;
    // Needs the plan, so it can only follow the buffer's lock, unlike the colours fetched above.
    if (!jobSource) SampleForPlan(map, plan, own);
    const SRegionSource& src = jobSource ? *jobSource : own;
    const SColourContext& ctx = src.ctx;
    const int level = src.level;
    m_buffer.mipLevel = level;
    map = src.sample;
    const int sampleW = map->GetWidth(), sampleH = map->GetHeight();
    x1 = std::max(x1, plan.x1), x2 = std::min(x2, plan.x2);
    y1 = std::max(y1, plan.y1), y2 = std::min(y2, plan.y2);
    // Outside the buffer there is nothing to update, which is no error: PrepareBuffer rebuilds
    // when the view moves there.
    if (x1 > x2 || y1 > y2) return true;
    // Whole buffer pixels only: the first map pixel of each.
    x1 = plan.x1 + (x1 - plan.x1 + s - 1) / s * s;
    // Rounds up to the step's grid, counted from the plan's corner: corner 100, step 4 and x1 130
    // give 132. Each buffer pixel thus belongs to the one block that holds its first map pixel, so
    // neighbouring blocks do not draw it twice.
    y1 = plan.y1 + (y1 - plan.y1 + s - 1) / s * s;
    if (!map->SetBusyFlag(true)) return false;
    uint32_t* px = m_buffer.Pixels().data();
    // Fetched once before the rows start: it may resize the screen picture, which must not happen
    // while several threads write to it.
    uint32_t* screen = m_buffer.ScreenForRows();
    const int bw = m_buffer.Width(), bh = m_buffer.Height();
    // One buffer row, and its pixels of the screen picture; each row writes
    // only its own pixels.
    auto row = [&](int y) {
      const size_t at = size_t((y - plan.y1) / s) * bw;
      for (int x = x1; x <= x2; x += s) {
        const int bx = (x - plan.x1) / s;
        // A mip map can end a little before the buffer does; the remaining pixels keep what they
        // had.
        if (bx >= bw || x / level >= sampleW) break;
        ViewColour c = MakeViewColour(255, 0, 255);
        if (!GetPixelColour(x / level, y / level, map, ctx, c)) {
          ReportError("CVornView::RedrawBufferRegion error:\r\n - cannot get pixel colour");
          return false;
        }
        px[at + bx] = c;
        screen[at + bx] = c | CViewBuffer::kOpaque;
      }
      return true;
    };
    // The rows inside the buffer and the sampled map.
    int rows = 0;
    for (int y = y1; y <= y2 && (y - plan.y1) / s < bh && y / level < sampleH; y += s) ++rows;
    bool ok = true;
    if (jobSource) {
      // This thread holds the drape and buffer locks until the pass is over, so a row on a pool
      // thread must not ask for either.
      SPoolPass pass;
      pass.count = rows;
      ok = CWorkerPool::Shared().Run(pass, [&](CPoolItem& item) { return row(y1 + item.Index() * s); }) ==
           EPoolEnd::kDone;
    } else {
      for (int i = 0; i < rows && ok; ++i) ok = row(y1 + i * s);
    }
    map->SetBusyFlag(false);
    if (ok && m_drapeShown.load()) BlendDrapeRegion(x1, y1, x2, y2);
    // Only the drape is published here, as the rows have already written the screen picture
    // themselves.
    m_buffer.PublishDrape((x1 - plan.x1) / s, (y1 - plan.y1) / s, (x2 - plan.x1) / s, (y2 - plan.y1) / s);
    return ok;
  } catch (...) {
    ReportError("CVornView::RedrawBufferRegion exception");
    throw;
  }
}

// The buffer's lock is released before the region is drawn: RenderRegion takes the drape lock
// first, and holding the buffer's lock here would reverse that order.
void CVornView::DrawToScreenBuffer() {
  SBufferPlan plan;
  {
    std::lock_guard lock(m_buffer.Lock());
    plan = m_buffer.Plan();
  }
  RedrawBufferRegion(plan.x1, plan.y1, plan.x2, plan.y2);
}

// From a steady clock, so that setting the system time does not disturb the intervals. Only
// differences between two values mean anything.
int64_t CVornView::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The periodic step of the view: takes the posted requests, carries them out and returns whether
// the window should repaint.
bool CVornView::ProcessMailbox(int64_t nowMs) {
  // Asked from other threads (paused, loading texts, a finished render):
  // shown whatever the rest does.
  bool repaint = TakeRepaintRequest();
  // Without a project, while paused or while the render job owns the
  // buffer, the requests wait.
  CMapGroup* group = GetMapGroup();
  if (!group || IsPaused() || m_buffer.busy.load()) return repaint;
  // A calculation changes the maps under the view: only its progress is
  // shown, and the requests are read once it ends.
  if (group->IsBusy()) return repaint || nowMs - m_lastDrawMs.load() > kBusyRepaintMs;
  // Taken only after the checks above, since a return there must leave the requests in the
  // mailbox.
  SRedrawRequests req = m_mailbox.Take();
  if (req.showMap) {
    // An unknown name keeps the shown map; base zoom and the redraw are
    // still done.
    const bool found = ActivateMap(req.mapName, req.baseZoom);
    if (!found && req.baseZoom) SetBaseZoom();
    if (found) IndexBrushFollowMap();
    // The first map shown after a project was opened or made is rendered
    // in the reset view, not rendered again for it.
    if (group->GetViewResetPending()) ApplyViewReset();
    // The call stands before the || so that it runs even if a repaint is already due; the lines
    // below keep the same order.
    repaint = RedrawMap(true) || repaint;
  }
  if (req.redraw) repaint = RedrawMap(req.force) || repaint;
  if (!req.regions.empty()) {
    for (const SRedrawRegion& r : req.regions) RedrawBufferRegion(r.x1, r.y1, r.x2, r.y2);
    repaint = true;
  }
  // Deferred redraws, the first that applies.
  if (m_buffer.painted.load() && group->GetViewResetPending()) {
    // A project opened or made under a shown map.
    m_buffer.valid = false;
    ApplyViewReset();
    repaint = RedrawMap(true) || repaint;
  } else if (RedrawDue()) {
    repaint = RedrawMap(true) || repaint;
  } else if (!m_buffer.valid.load() && !MapDisplayIsOK()) {
    // The shown map went or was never there: the first ready one.
    if (ChooseAnotherMap()) repaint = RedrawMap(false) || repaint;
  }
  if (m_buffer.changed.exchange(false)) repaint = true;
  return repaint;
}

void CVornView::IndexBrushFollowMap() {
  // Without Penmarrow no window can be shown: asking would only report a
  // failed script at every map switch.
  if (!CExtManager::QevFuncExists("Penmarrow.ExtIsShown") || !IndexBrush_IsShown()) return;
  // A map without index names has nothing to pick from, so the window is hidden instead of
  // refilled.
  if (IndexNames().empty())
    IndexBrush_HideWnd();
  else
    IndexBrush_Update();
}

// Draws the one pixel at once. The unforced RedrawMap rebuilds only if a redraw is pending or the
// buffer no longer fits the view.
bool CVornView::RedrawBufferPixel(int x, int y) {
  if (!MapRedrawAllowed()) return false;
  RedrawBufferRegion(x, y, x, y);
  RedrawMap(false);
  RequestRepaint();
  return true;
}

// True means the request was accepted, even when rendering has to wait; false only under a
// plug-in's window.
bool CVornView::RedrawMap(bool force) {
  try {
    // A plug-in's window over the view draws itself.
    if (GetChildWnd()) return false;
    // Never drops a pending rebuild: only the preparation consumes it.
    if (force) m_buffer.redrawNeeded = true;
    // When a forced redraw cannot start, the old picture no longer counts as painted.
    if (MapRedrawAllowed())
      PrepareBuffer(force);
    else if (force)
      m_buffer.painted = false;
    return true;
  } catch (...) {
    ReportError("CVornView::RedrawMap exception");
    throw;
  }
}

// Returns to base zoom and drops the selection after a project change. With no usable map it
// returns false and leaves the reset pending for a later try.
bool CVornView::ApplyViewReset() {
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  CMapWrap* map = nullptr;
  const std::string name = GetActiveMapName();
  if (name.empty() || !GetMap(name, &map) || !map || !map->IsInit() || map->GetWidth() < 1 || map->GetHeight() < 1)
    return false;
  UpdateMapSize(map);
  const bool wasBase = m_baseZoom;
  SetBaseZoom();
  // The buffer was made for the old view.
  if (!wasBase && m_baseZoom) m_buffer.redrawNeeded = true;
  group->SetViewResetPending(false);
  std::lock_guard lock(m_lock);
  m_sel = {};
  m_selMap.clear();
  return true;
}

// False tells the caller not to draw from the buffer now: a reset could not be applied, or a
// rebuild is due and not allowed yet.
bool CVornView::PrepareDrawPass() {
  CMapGroup* group = GetMapGroup();
  if (group && group->GetViewResetPending() && !ApplyViewReset()) return false;
  if (m_buffer.redrawNeeded.load()) {
    if (!MapRedrawAllowed()) return false;
    PrepareBuffer(true);
  }
  return true;
}

// True means another map has been requested in place of the one that cannot be drawn.
bool CVornView::ChooseMapInsteadOfText() {
  if (MapRedrawAllowed()) return false;
  if (m_buffer.redrawNeeded.load()) {
    m_buffer.valid = false;
    m_buffer.painted = false;
  }
  if (!ChooseAnotherMap()) return false;
  WriteLogStr("CVornView::OnDraw notification:\r\n - call to ChooseAnotherMap succeeded; returning");
  return true;
}

// Orders the corners, so (50, 80) to (10, 20) is stored as 10, 20, 50, 80. They are not clamped to
// the map.
bool CVornView::StoreSelArea(const std::string& mapName, int x1, int y1, int x2, int y2) {
  {
    std::lock_guard lock(m_lock);
    m_sel = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    m_selMap = mapName;
  }
  RequestRepaint();
  return true;
}

bool CVornView::SetSelArea(int x1, int y1, int x2, int y2) {
  try {
    // Four times -1 is the request to clear the selection.
    if (x1 == -1 && y1 == -1 && x2 == -1 && y2 == -1) return ClearSelArea();
    const std::string active = GetActiveMapName();
    if (active.empty()) return false;
    return StoreSelArea(active, x1, y1, x2, y2);
  } catch (...) {
    ReportError("CVornView::SetSelArea exception");
    throw;
  }
}

// Unlike SetSelArea it names the map, which must exist and be initialised but need not be the
// shown one.
bool CVornView::SetSelArea2(const std::string& mapName, int x1, int y1, int x2, int y2) {
  try {
    if (mapName.empty() || (x1 == -1 && y1 == -1 && x2 == -1 && y2 == -1)) return ClearSelArea();
    CMapWrap* map = nullptr;
    if (!GetMap(mapName, &map) || !map) {
      ReportError("CVornView::SetSelArea2 error:\r\n - unknown map name");
      return false;
    }
    if (!map->IsInit()) {
      ReportError("CVornView::SetSelArea2 error:\r\n - map is not initialised");
      return false;
    }
    return StoreSelArea(mapName, x1, y1, x2, y2);
  } catch (...) {
    ReportError("CVornView::SetSelArea2 exception");
    throw;
  }
}

bool CVornView::ClearSelArea() {
  try {
    {
      std::lock_guard lock(m_lock);
      m_sel = {};
      m_selMap.clear();
    }
    RequestRepaint();
    return true;
  } catch (...) {
    ReportError("CVornView::ClearSelArea exception");
    throw;
  }
}

bool CVornView::GetSelAreaMapName(std::string& mapName) const {
  try {
    std::lock_guard lock(m_lock);
    mapName = m_selMap;
    return !mapName.empty();
  } catch (...) {
    ReportError("CVornView::GetSelAreaMapName exception");
    throw;
  }
}

// Name and rectangle are read under one lock, so they belong together; an empty name means no
// selection.
CVornView::SSelArea CVornView::GetSelArea(std::string& mapName) const {
  std::lock_guard lock(m_lock);
  mapName = m_selMap;
  return m_sel;
}

}  // namespace vorn
