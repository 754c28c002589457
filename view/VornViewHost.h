#pragma once
// The view's answers to the window services (core/hostui/HostUi.h): the
// GUI installs its view here once made and removes it before it goes;
// without one every method answers headless.
//
// Threads: any thread. A call holds the view (shared ownership) for its
// duration, so a render on the calculation thread keeps the view it draws
// into alive while the window goes; nothing here touches a widget.
#include <memory>
#include <mutex>

#include "core/hostui/HostUi.h"
#include "view/VornView.h"

namespace vorn {

// The drape's options as the window services carry them, and back.
SDrapeOptions DrapeOptionsOf(const IViewHost::SImageDrape& d);
void SetDrapeOptions(IViewHost::SImageDrape& d, const SDrapeOptions& o);

class CVornViewHost : public IViewHost {
 public:
  void SetView(std::shared_ptr<CVornView> view);
  std::shared_ptr<CVornView> GetView() const;

  bool HasView() const override { return GetView() != nullptr; }
  bool ShowMap(const std::string& mapName, bool baseZoom, bool openEditor) override;
  void RefreshMap(const std::string& mapName) override;
  void RedrawMap(bool redrawBuffer) override;
  void FlagMapRedrawRegion(int x1, int y1, int x2, int y2, bool progress) override;
  int GetDisplayMode() override;
  bool GetActiveMapName(std::string& mapName) override;
  bool IsActiveMap(const std::string& mapName) override;
  bool RedrawBufferThreadProc() override;
  void EnableDraw(bool enable) override;
  void SetLoadingFlag(bool loading) override;
  bool SetSchemeDM(const std::string& schemeName) override;
  void SetWaterTableDisplay(bool salinity, bool inWaterMap) override;
  void DrawScrText(const std::string& text) override;
  void LocalSettingsLoaded() override;
  // The view's selection (x1 <= x2, y1 <= y2; four -1 and no name when
  // none).
  bool GetSelArea(std::string& mapName, int& x1, int& x2, int& y1, int& y2) override;
  bool SetSelArea2(const std::string& mapName, int p1, int p2, int p3, int p4) override;
  // Stores the child window in the view (which then defers to it); the
  // window's own share (status bar, sizes) is the GUI's.
  bool SetChildWnd(void* childWnd, uint32_t flags) override;
  int GetBrushRadius() override;
  // Below 1 refused with the view's report.
  void SetBrushRadius(int radius) override;
  int GetMouseMode() override;
  bool SetMouseMode(int mode) override;
  bool OnToolsEditActive(const std::string& mapName) override;
  bool LoadImageDrape(const SImageDrape& drape) override;
  void ClearImageDrape(bool repaint) override;
  bool IsImageDrapeShown() override;

 private:
  mutable std::mutex m_lock;
  std::shared_ptr<CVornView> m_view;
};

}  // namespace vorn
