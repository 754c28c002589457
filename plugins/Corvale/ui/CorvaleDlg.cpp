/*
 * Shows the renderer's frames in a Qt dialog: a repeating timer asks the OpenGL child widget to
 * repaint, and each paint has the renderer draw one frame. Both ways of opening end in
 * InitRenderer, which needs a window already on screen; it makes the context current, sets up
 * projection and state, checks the driver, and only then starts the timer and sets m_ready. The
 * flags m_shown, m_modal and m_ready live in the renderer, so dialog and drawing share one state.
 * Close, closeEvent and reject all lead through Close, which undoes this.
 */
#include "plugins/Corvale/ui/CorvaleDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <string>

namespace vorn::corvale {

namespace {

// At most 50 repaints a second; at 2 degrees a frame a full turn takes 180 frames, 3.6 seconds at
// best.
constexpr int kTimerMs = 20;
constexpr int kWidthDlu = 317, kHeightDlu = 184;

void ReportSetup(const char* what) {
  g_ExtAPI.ReportError((std::string("CCorvaleDlg::glSetupPixelFormat error:\r\n - ") + what).c_str());
}

// RGBA8, a 16-bit depth buffer, double buffered, the fixed-function
// pipeline.
QSurfaceFormat ViewerFormat() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setRedBufferSize(8);
  f.setGreenBufferSize(8);
  f.setBlueBufferSize(8);
  f.setAlphaBufferSize(8);
  f.setDepthBufferSize(16);
  f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  return f;
}

}  // namespace

std::unique_ptr<ICorvaleWindow> CreateCorvaleWindow(CCorvaleRenderer& renderer) {
  // Qt aborts the process when a widget is made without a QApplication; the cast also refuses a
  // plain QCoreApplication.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    g_ExtAPI.ReportError("CCorvaleDlg::Create error:\r\n - no window system to show the viewer in");
    return nullptr;
  }
  return std::make_unique<CCorvaleDlg>(renderer);
}

// ---- CCorvaleGLWidget ----

CCorvaleGLWidget::CCorvaleGLWidget(CCorvaleRenderer& renderer, QWidget* parent)
    : QOpenGLWidget(parent), m_renderer(renderer) {
  // The format must be set before the widget is first shown, since its context is made from it.
  setFormat(ViewerFormat());
}

void CCorvaleGLWidget::resizeGL(int w, int h) {
  // Qt passes logical sizes but the viewport needs device pixels: 400 x 300 at ratio 1.5 becomes
  // 600 x 450.
  const qreal dpr = devicePixelRatioF();
  m_renderer.Resize(int(w * dpr), int(h * dpr));
}

void CCorvaleGLWidget::paintGL() { m_renderer.glDrawScene(); }

// ---- CCorvaleDlg ----

CCorvaleDlg::CCorvaleDlg(CCorvaleRenderer& renderer)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint),
      m_renderer(renderer) {
  setWindowTitle(QStringLiteral("Corvale mesh viewer"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_gl = new CCorvaleGLWidget(renderer, this);
  layout->addWidget(m_gl);
  // Dialog units of the dialog's font: a quarter of the average character
  // width across, an eighth of the text height down.
  const QFontMetrics fm(font());
  // Adding 26 rounds the average of 52 letters to the nearest pixel: 364 gives 390 / 52 = 7. With
  // a text height of 16 the client is then 317 * 7 / 4 = 554 by 184 * 16 / 8 = 368.
  const int baseX = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) / 52;
  resize(kWidthDlu * baseX / 4, kHeightDlu * fm.height() / 8);
  m_timer.setTimerType(Qt::PreciseTimer);
  m_timer.setInterval(kTimerMs);
  connect(&m_timer, &QTimer::timeout, m_gl, qOverload<>(&QWidget::update));
  m_renderer.m_created = true;
}

CCorvaleDlg::~CCorvaleDlg() {
  m_timer.stop();
  m_renderer.m_ready = false;
  m_renderer.m_created = false;
}

bool CCorvaleDlg::OpenModeless() {
  if (m_renderer.m_shown) return true;
  m_renderer.m_modal = false;
  show();
  // Set before InitRenderer, because a failed start calls Close, which does nothing while m_shown
  // is false.
  m_renderer.m_shown = true;
  return InitRenderer();
}

int CCorvaleDlg::DoModal() {
  if (m_renderer.m_shown) return 0;
  m_renderer.m_modal = true;
  m_renderer.m_shown = true;
  // The renderer starts once the loop runs and the window is up.
  QTimer::singleShot(0, this, [this]() {
    // Checked again because the viewer may have closed before this queued call runs.
    if (m_renderer.m_shown && m_renderer.m_modal) InitRenderer();
  });
  const int rc = exec();
  m_renderer.m_modal = false;
  m_renderer.m_shown = false;
  m_renderer.m_ready = false;
  m_timer.stop();
  return rc;
}

bool CCorvaleDlg::Close() {
  if (!m_renderer.m_shown) return false;
  // Cleared first, so a paint still queued draws nothing.
  m_renderer.m_ready = false;
  m_timer.stop();
  if (m_renderer.m_modal) {
    done(QDialog::Accepted);
  } else {
    hide();
    m_renderer.m_frameCounter = 0;
  }
  m_renderer.m_shown = false;
  return true;
}

void CCorvaleDlg::ApplyPerspective() {
  // Without a context there is nothing to update; opening builds the projection from the current
  // clips anyway.
  if (!m_gl->context()) return;
  m_gl->makeCurrent();
  m_renderer.SetPerspective();
  m_gl->doneCurrent();
}

bool CCorvaleDlg::InitRenderer() {
  char line[96];
  std::snprintf(line, sizeof line, "\r\nOpening Corvale renderer window\r\nCompiled OpenGL version: %.1f", 1.4);
  g_ExtAPI.WriteToLog(line);

  // A missing icon is reported but does not stop the start.
  CqFunc getIcon;
  if (!getIcon.GetFunc("application.GetIcon")) {
    g_ExtAPI.ReportError("CCorvaleDlg::InitRenderer error:\r\n - cannot get application icon function");
  } else {
    void* icon = nullptr;
    if (!getIcon.Execute(nullptr, nullptr) || !getIcon.GetResult().GetValueEx(QEV_TYPE_VOIDPTR, &icon))
      g_ExtAPI.ReportError("CCorvaleDlg::InitRenderer error:\r\n - cannot execute application icon function");
    else if (icon)
      setWindowIcon(*static_cast<const QIcon*>(icon));
  }

  // Success leaves the context current, which the calls up to doneCurrent rely on.
  if (!glSetupPixelFormat()) {
    Close();
    return false;
  }
  Resize();
  m_renderer.PrepareGL();
  const bool supported = m_renderer.CheckDriver();
  m_gl->doneCurrent();
  if (!supported) {
    Close();
    return false;
  }
  m_timer.start();
  m_renderer.m_ready = true;
  return true;
}

bool CCorvaleDlg::glSetupPixelFormat() {
  if (!windowHandle()) {
    ReportSetup("can't get DC");
    return false;
  }
  // The widget makes its context when first laid out on screen.
  if (!m_gl->context()) QCoreApplication::sendPostedEvents();
  if (!m_gl->context()) {
    ReportSetup("can't create rendering context");
    return false;
  }
  if (!m_gl->isValid() || m_gl->format().depthBufferSize() == 0) {
    ReportSetup("can't find matching pixel format");
    return false;
  }
  m_gl->makeCurrent();
  // QOpenGLWidget::makeCurrent returns nothing, so success shows only in the current context.
  if (QOpenGLContext::currentContext() != m_gl->context()) {
    ReportSetup("can't set rendering context");
    return false;
  }
  return true;
}

void CCorvaleDlg::Resize() {
  KeepGeometry();
  const qreal dpr = m_gl->devicePixelRatioF();
  const QRect client = m_gl->geometry();
  m_renderer.m_clientLeft = client.left();
  m_renderer.m_clientTop = client.top();
  m_renderer.Resize(int(client.width() * dpr), int(client.height() * dpr));
}

void CCorvaleDlg::KeepGeometry() {
  const QRect outer = frameGeometry();
  m_renderer.m_wndX = outer.x();
  m_renderer.m_wndY = outer.y();
  m_renderer.m_wndWidth = std::max(outer.width(), 1);
  m_renderer.m_wndHeight = std::max(outer.height(), 1);
}

void CCorvaleDlg::closeEvent(QCloseEvent* e) {
  // When Close has done the work the base handler is skipped, as it would call reject.
  if (!Close()) QDialog::closeEvent(e);
  else e->accept();
}

// Escape arrives here; the base alone would hide the dialog with the timer still running.
void CCorvaleDlg::reject() {
  if (!Close()) QDialog::reject();
}

void CCorvaleDlg::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  KeepGeometry();
}

void CCorvaleDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  KeepGeometry();
}

}  // namespace vorn::corvale
