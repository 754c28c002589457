#pragma once
// CVistrelApp: the plug-in's one application object. It holds the render
// window's behaviour (no widget until the first show), the scene-object
// handles the exports gave out, and the way window calls reach the UI
// thread.
#include <functional>
#include <memory>

#include "plugins/Vistrel/VistrelWnd.h"
#include "plugins/api/QevApi.h"

namespace vorn::vistrel {

inline constexpr const char* kPluginName = "Vistrel";
inline constexpr const char* kWikiPageUrl = "https://vorn.example.org/wiki/Vistrel";

// Runs work on the UI thread and waits for it; installed by the widgets'
// code. Without one, work runs on the caller's thread.
using VistrelUiRunner = std::function<bool(const std::function<bool()>& work)>;
void SetVistrelUiRunner(VistrelUiRunner runner);
bool RunOnUiThread(const std::function<bool()>& work);

class CVistrelApp {
 public:
  static CVistrelApp& Get();

  CVistrelWnd& Wnd();
  // Destroys the window (the plug-in is about to be unloaded).
  void DestroyWnd() { m_wnd.reset(); }
  // A script's object handle: null is the landscape; otherwise the object
  // when it is alive in the scene, else null (and *valid false).
  CvObject* ResolveObject(void* handle, bool* valid);

 private:
  std::unique_ptr<CVistrelWnd> m_wnd;
};

bool InitVistrel(QevLookupProc lookup, QevHVar hID);
bool ShutdownVistrel();

}  // namespace vorn::vistrel
