#pragma once
// The GUI's display metrics (IDisplayMetrics) from the window's screen and
// font: windows are QWidgets, fonts QFonts.
#include <QFont>
#include <mutex>
#include <set>
#include <string>

#include "core/hostui/HostUi.h"

namespace vorn {

class CGuiDisplayMetrics : public IDisplayMetrics {
 public:
  CGuiDisplayMetrics() = default;
  // Fonts still alive (the settings tree outlives the installed roles) are
  // freed here; their owners then reach the headless DestroyFont.
  ~CGuiDisplayMetrics() override;
  CGuiDisplayMetrics(const CGuiDisplayMetrics&) = delete;
  CGuiDisplayMetrics& operator=(const CGuiDisplayMetrics&) = delete;

  int GetWndDPI(const void* window) override;
  void* CreateFont(const SStdFontDesc& desc) override;
  void DestroyFont(void* native) override;
  bool GetFontMetrics(const void* window, float& avgCharWidth, int& height) override;
  // The QFont of a standard font: the settings' font, or the application's
  // font where the settings ask for the system's.
  void* GetStdFontHandle(const std::string& name) override;
  bool GetSystemFont(SStdFontDesc& desc) override;

 private:
  QFont m_systemFont;
  std::mutex m_fontsLock;
  std::set<QFont*> m_fonts;
};

}  // namespace vorn
