/*
 * Forwards calls from the rest of the program to the CVornView installed at that moment, and
 * answers false, 0 or nothing when there is none. SetView and GetView guard the shared pointer
 * with m_lock; the forwarding methods first take their own copy through GetView, so the lock is
 * not held while the view works. Map refreshes, redraws and changed regions are posted to the
 * view's mailbox, while the other requests call the view directly.
 */
#include "view/VornViewHost.h"

#include "core/StrFormat.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"

namespace vorn {

// A null view detaches the host. A call that has already copied the old pointer finishes on the
// old view.
void CVornViewHost::SetView(std::shared_ptr<CVornView> view) {
  std::lock_guard lock(m_lock);
  m_view = std::move(view);
}

std::shared_ptr<CVornView> CVornViewHost::GetView() const {
  std::lock_guard lock(m_lock);
  return m_view;
}

bool CVornViewHost::ShowMap(const std::string& mapName, bool baseZoom, bool openEditor) {
  auto view = GetView();
  return view && view->ShowMap(mapName, baseZoom, openEditor);
}

// A refresh for a map that is not the active one is dropped. The names are compared without case,
// and the active map's own spelling is posted: "tx" refreshes an active "TX".
void CVornViewHost::RefreshMap(const std::string& mapName) {
  auto view = GetView();
  if (!view) return;
  const std::string active = view->GetActiveMapName();
  if (active.empty() || !EqualNoCase(active, mapName)) return;
  view->Mailbox().PostShowMap(active, false, false);
}

void CVornViewHost::RedrawMap(bool redrawBuffer) {
  if (auto view = GetView()) view->Mailbox().PostRedraw(redrawBuffer);
}

void CVornViewHost::FlagMapRedrawRegion(int x1, int y1, int x2, int y2, bool progress) {
  if (auto view = GetView()) view->Mailbox().PostRegion({x1, y1, x2, y2, progress});
}

int CVornViewHost::GetDisplayMode() {
  auto view = GetView();
  return view ? view->GetDisplayMode() : 0;
}

// False has two forms: without a view mapName keeps its old content, and with a view but no active
// map it comes back empty.
bool CVornViewHost::GetActiveMapName(std::string& mapName) {
  auto view = GetView();
  if (!view) return false;
  mapName = view->GetActiveMapName();
  return !mapName.empty();
}

bool CVornViewHost::IsActiveMap(const std::string& mapName) {
  auto view = GetView();
  return view && view->IsActiveMap(mapName);
}

bool CVornViewHost::RedrawBufferThreadProc() {
  auto view = GetView();
  return view && view->RedrawBufferThreadProc();
}

// The repaint is requested after the flag is set, so that it finds the new state; SetLoadingFlag
// keeps the same order.
void CVornViewHost::EnableDraw(bool enable) {
  if (auto view = GetView()) {
    view->EnableDraw(enable);
    view->RequestRepaint();
  }
}

void CVornViewHost::SetLoadingFlag(bool loading) {
  if (auto view = GetView()) {
    view->SetLoading(loading);
    view->RequestRepaint();
  }
}

bool CVornViewHost::SetSchemeDM(const std::string& schemeName) {
  auto view = GetView();
  return view && view->SetSchemeDM(schemeName);
}

void CVornViewHost::SetWaterTableDisplay(bool salinity, bool inWaterMap) {
  if (auto view = GetView()) view->SetWaterTableDisplay(salinity, inWaterMap);
}

void CVornViewHost::DrawScrText(const std::string& text) {
  if (auto view = GetView()) view->DrawScrText(text);
}

void CVornViewHost::LocalSettingsLoaded() {
  if (auto view = GetView()) view->LoadSettingsFromApp();
}

// The outputs run x1, x2, y1, y2, unlike the corner order of FlagMapRedrawRegion: columns 10 to 20
// and rows 5 to 8 come back as 10, 20, 5, 8. True means only that a view answered, not that
// something is selected.
bool CVornViewHost::GetSelArea(std::string& mapName, int& x1, int& x2, int& y1, int& y2) {
  auto view = GetView();
  if (!view) return false;
  const CVornView::SSelArea sel = view->GetSelArea(mapName);
  x1 = sel.x1, x2 = sel.x2, y1 = sel.y1, y2 = sel.y2;
  return true;
}

bool CVornViewHost::SetSelArea2(const std::string& mapName, int p1, int p2, int p3, int p4) {
  auto view = GetView();
  return view && view->SetSelArea2(mapName, p1, p2, p3, p4);
}

// Removing the child with a null window also posts a redraw, without redrawing the buffer.
bool CVornViewHost::SetChildWnd(void* childWnd, uint32_t flags) {
  auto view = GetView();
  if (!view) return false;
  view->SetChildWnd(childWnd, int(flags));
  if (!childWnd) view->Mailbox().PostRedraw(false);
  return true;
}

int CVornViewHost::GetMouseMode() {
  auto view = GetView();
  return view ? view->GetMouseMode() : 0;
}

bool CVornViewHost::SetMouseMode(int mode) {
  auto view = GetView();
  return view && view->SetMouseMode(mode);
}

bool CVornViewHost::OnToolsEditActive(const std::string& mapName) {
  auto view = GetView();
  return view && view->OnToolsEditActive(mapName);
}

// Must list the same fields as SetDrapeOptions, or an option is lost on the way there or back. The
// name and nameMode are not options: LoadImageDrape passes them separately, and SetDrapeOptions
// leaves them as they were.
SDrapeOptions DrapeOptionsOf(const IViewHost::SImageDrape& d) {
  SDrapeOptions o;
  o.transparency = d.transparency;
  o.bgndKeyOn = d.bgndKeyOn, o.bgndKey = d.bgndKey;
  o.foreKeyOn = d.foreKeyOn, o.foreKey = d.foreKey;
  o.blink = d.blink, o.blinkPeriodMs = d.blinkPeriodMs;
  return o;
}

void SetDrapeOptions(IViewHost::SImageDrape& d, const SDrapeOptions& o) {
  d.transparency = o.transparency;
  d.bgndKeyOn = o.bgndKeyOn, d.bgndKey = o.bgndKey;
  d.foreKeyOn = o.foreKeyOn, d.foreKey = o.foreKey;
  d.blink = o.blink, d.blinkPeriodMs = o.blinkPeriodMs;
}

bool CVornViewHost::LoadImageDrape(const SImageDrape& d) {
  auto view = GetView();
  return view && view->LoadImageDrape(d.name, d.nameMode, DrapeOptionsOf(d));
}

void CVornViewHost::ClearImageDrape(bool repaint) {
  if (auto view = GetView()) view->ClearImageDrape(repaint);
}

bool CVornViewHost::IsImageDrapeShown() {
  auto view = GetView();
  return view && view->IsImageDrapeShown();
}

// The 0 given without a view is a radius that SetBrushRadiusEx would refuse.
int CVornViewHost::GetBrushRadius() {
  auto view = GetView();
  return view ? view->GetBrushRadius() : 0;
}

void CVornViewHost::SetBrushRadius(int radius) {
  if (auto view = GetView()) view->SetBrushRadius(radius);
}

}  // namespace vorn
