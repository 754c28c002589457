#pragma once
// Corvale: a viewer of one triangle mesh in a small OpenGL window, spinning
// slowly about the vertical axis, lit smoothly when it has vertex normals.
// Scripts and other plug-ins feed and open it through the functions it
// registers ("Corvale.LoadMesh", "Corvale.ShowWnd" ...); its menu command
// meshes the project's heightfield through the decimator plug-in and shows
// it. Everything runs on the UI thread; the viewer draws on a timer there.
#include <cstdint>
#include <memory>

#include "plugins/Corvale/CorvaleRenderer.h"
#include "plugins/Corvale/CorvaleWindow.h"
#include "plugins/api/QevApi.h"

namespace vorn::corvale {

inline constexpr const char* kPluginName = "Corvale";
inline constexpr const char* kMenuViewHF = "View heightfield mesh";
inline constexpr const char* kDecimator = "Dusmere.ExtDecimateUI";

// The plug-in's one application object: the viewer's state from load, its
// window only from first use (ExtShutdown destroys it before unload).
class CCorvaleApp {
 public:
  CCorvaleApp() = default;
  ~CCorvaleApp();
  CCorvaleApp(const CCorvaleApp&) = delete;
  CCorvaleApp& operator=(const CCorvaleApp&) = delete;

  CCorvaleRenderer& Renderer() { return m_renderer; }
  // The window, made on first use; null (reported) where the process has no
  // widgets to make it with.
  ICorvaleWindow* GetDlg();
  // The window if it was made.
  ICorvaleWindow* ExistingDlg() { return m_dlg.get(); }
  bool IsShown() const { return m_renderer.m_shown; }

  // Closes a shown viewer, frees the mesh and destroys the window.
  bool Shutdown();

  // The heightfield as a mesh through the decimator, shown modal.
  bool ViewHF();

 private:
  CCorvaleRenderer m_renderer;
  std::unique_ptr<ICorvaleWindow> m_dlg;
};

CCorvaleApp& TheApp();

// Binds the host API and registers the table and the menu item; the body
// of ExtInitPlugin.
bool InitCorvale(QevLookupProc lookup, QevHVar hID);

}  // namespace vorn::corvale

// The registered functions: result variable, argument list.
extern "C" {
QEV_EXPORT bool ExtInitPlugin(QevLookupProc lookup, QevHVar hID);
QEV_EXPORT void ExtShutdown(void);
QEV_EXPORT bool ExtDoModal(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtOpenWnd(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtCloseWnd(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtToggleWnd(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtIsOpen(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtSetCameraPos(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtSetClipPlanes(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtLoadMesh(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtCalcNormals(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtViewHF(QevHVar hRval, QevHVar hArgs);
}
