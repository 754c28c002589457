#pragma once
// The 3D window's widgets: a parentless main window with the menu and the
// tool bar, and an OpenGL view (RGBA8, 16-bit depth, double buffered,
// compatibility profile) whose paint draws a frame of CVistrelWnd.
#include <QAbstractNativeEventFilter>
#include <QMainWindow>
#include <QOpenGLWidget>
#include <QTimer>

#include <map>
#include <memory>

#include "plugins/Vistrel/VistrelWnd.h"

namespace vorn::vistrel {

class CVistrelView;

class CVistrelMainWindow : public QMainWindow, public IVistrelSurface, public QAbstractNativeEventFilter {
 public:
  explicit CVistrelMainWindow(CVistrelWnd& wnd);
  ~CVistrelMainWindow() override;

  // IVistrelSurface
  bool Show(bool maximised, int width, int height, bool showMenu, bool showToolbar) override;
  void Hide() override;
  bool MakeCurrent() override;
  void DoneCurrent() override;
  void SetTitle(const char* title) override;
  void SetPauseChecked(bool checked) override;
  int ViewWidth() const override;
  int ViewHeight() const override;
  void OuterSize(int* width, int* height) const override;
  void StartTimer(int periodMs) override;
  void StopTimer() override;
  void RequestPaint() override;
  void Post(std::function<void()> work) override;
  bool ReadPixels(int width, int height, uint8_t* rgb) override;
  void SetClipboardImage(int width, int height, const uint8_t* rgbTopDown) override;
  void TakeFocus() override;
  void* Handle() override { return this; }
  CvHudFont* HudFont() override;
  std::string GlString(unsigned name) override;
  int GlInteger(unsigned name) override;
  void SetIcon(void* icon) override;
  void SetCheckEnable(int id, bool checked, bool enabled) override;
  void SetToolbarVisible(bool visible) override;
  bool ToolbarVisible() const override;
  bool GetMousePos(int* x, int* y) const override;
  void SetMousePos(int x, int y) override;
  void GetWindowRect(int* left, int* top, int* width, int* height) const override;
  void GetViewRect(int* left, int* top, int* width, int* height) const override;
  void SetCapture(bool capture) override;
  void SetPointerHidden(bool hidden) override;

  QAction* Action(int id) const;
  CVistrelView* View() const { return m_view; }
  QToolBar* ToolBar() const { return m_toolBar; }
  // A key message of the view or the tool bar: movement keys, then the
  // typed character.
  void KeyPress(QKeyEvent* event);
  void KeyRelease(QKeyEvent* event);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // The native window's end by the window system: X's DestroyNotify of the
  // window, or the surface's end on other platforms.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void NativeWindowLost();

  void BuildMenu();
  void BuildToolBar();
  void Command(int id);

  CVistrelWnd& m_wnd;
  CVistrelView* m_view = nullptr;
  QToolBar* m_toolBar = nullptr;
  QTimer m_timer;
  std::map<int, QAction*> m_actions;
  std::unique_ptr<CvHudFont> m_font;
};

// The HUD's glyphs as the window makes them (a QGuiApplication must exist),
// for the current OpenGL context.
std::unique_ptr<CvHudFont> MakeVistrelHudFont();

// Makes the window's widgets when a QApplication exists, and brings the
// plug-in's window calls to its thread.
void InstallVistrelWidgets();

}  // namespace vorn::vistrel
