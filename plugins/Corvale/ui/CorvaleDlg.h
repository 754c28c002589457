#pragma once
// CCorvaleDlg: the viewer's window, a resizable dialog "Corvale mesh
// viewer" whose client is an OpenGL widget. It owns the context, the 20 ms
// timer that turns the mesh, and the open and close of the viewer; what is
// drawn and with which camera is the renderer's (CorvaleRenderer.h).
// Modeless it is shown and hidden and kept; modal it runs its own loop.
// UI thread only.
#include <QDialog>
#include <QOpenGLWidget>
#include <QTimer>

#include "plugins/Corvale/CorvaleRenderer.h"
#include "plugins/Corvale/CorvaleWindow.h"

namespace vorn::corvale {

class CCorvaleDlg;

// The client: draws a frame on each paint.
class CCorvaleGLWidget : public QOpenGLWidget {
 public:
  CCorvaleGLWidget(CCorvaleRenderer& renderer, QWidget* parent);

 protected:
  void initializeGL() override {}
  void resizeGL(int w, int h) override;
  void paintGL() override;

 private:
  CCorvaleRenderer& m_renderer;
};

class CCorvaleDlg : public QDialog, public ICorvaleWindow {
 public:
  explicit CCorvaleDlg(CCorvaleRenderer& renderer);
  ~CCorvaleDlg() override;

  bool OpenModeless() override;
  int DoModal() override;
  bool Close() override;
  void ApplyPerspective() override;

  // Log lines, icon, context, projection, the driver's version; starts the
  // timer. A failure is reported and closes the viewer.
  bool InitRenderer();
  bool glSetupPixelFormat();
  // The window and client rectangles into the renderer, and the projection.
  void Resize();

  CCorvaleGLWidget* GLWidget() { return m_gl; }
  QTimer& Timer() { return m_timer; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void KeepGeometry();

  CCorvaleRenderer& m_renderer;
  CCorvaleGLWidget* m_gl = nullptr;
  QTimer m_timer;
};

}  // namespace vorn::corvale
