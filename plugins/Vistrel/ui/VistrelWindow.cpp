/*
 * Puts the 3D view in a Qt window and translates both ways between Qt and CVistrelWnd. Input, menu
 * commands, timer ticks and paints become calls on that object, and it drives the window through
 * the surface methods. Keys that reach the view, the tool bar or the window itself all end in
 * KeyPress and KeyRelease. Widgets belong to the GUI thread, so title changes, pause ticks and
 * posted work are queued to it. GL calls need the view's context current, which MakeCurrent
 * arranges outside a paint. InstallVistrelWidgets registers the factory that creates the window.
 */
#include "plugins/Vistrel/ui/VistrelWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPlatformSurfaceEvent>
#include <QPainter>
#include <QSurfaceFormat>
#include <QThread>
#include <QToolBar>
#include <QWheelEvent>
#include <QWindow>

#include <GL/gl.h>
#include <xcb/xcb.h>

#include <cstring>

#include "plugins/Vistrel/VistrelApp.h"
#include "plugins/Vistrel/ui/HfToolDlg.h"
#include "plugins/Vistrel/ui/TeleportDlg.h"

namespace vorn::vistrel {

// ---- the OpenGL view ----

class CVistrelView : public QOpenGLWidget {
 public:
  // The format must be set before the widget is first shown, as the context is created from it.
  // The HUD font needs this old GL version: it uses display lists, glBitmap and the matrix stacks.
  explicit CVistrelView(CVistrelWnd& wnd, QWidget* parent) : QOpenGLWidget(parent), m_wnd(wnd) {
    QSurfaceFormat format;
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(16);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    setFormat(format);
    // A paint while the loop is paused (a menu open over the view) draws
    // nothing: the last frame stays instead of a buffer cleared to the sky.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
  }

  bool Ready() const { return m_ready; }
  // The window's key handling (press true, release false).
  std::function<void(QKeyEvent*, bool)> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Until the main window has set the handler, or while the window counts as hidden, keys get
    // Qt's normal treatment.
    if (keys && m_wnd.IsShown()) return keys(event, true);
    QOpenGLWidget::keyPressEvent(event);
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    if (keys && m_wnd.IsShown()) return keys(event, false);
    QOpenGLWidget::keyReleaseEvent(event);
  }
  // Tab is a key of the window (turbo), not focus navigation.
  bool focusNextPrevChild(bool) override { return false; }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) m_wnd.OnLButtonDown();
    if (event->button() == Qt::RightButton) m_wnd.OnRButtonDown();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) m_wnd.OnLButtonUp();
    if (event->button() == Qt::RightButton) m_wnd.OnRButtonUp();
  }
  void wheelEvent(QWheelEvent* event) override {
    // A purely horizontal wheel movement has a vertical delta of 0 and is dropped.
    if (const int delta = event->angleDelta().y()) m_wnd.OnMouseWheel(delta);
  }
  void initializeGL() override { m_ready = context() && context()->isValid(); }
  void resizeGL(int, int) override {
    // Qt also calls this when the view is first initialised, which can be before the window counts
    // as shown.
    if (m_wnd.IsShown()) m_wnd.OnResize();
  }
  void paintGL() override {
    if (m_wnd.DrawingEnabled()) m_wnd.DrawScene();
  }

 private:
  CVistrelWnd& m_wnd;
  bool m_ready = false;
};

// ---- the HUD's glyphs: a monospace font rasterised into bitmap lists ----

class CQtHudFont : public CvHudFont {
 public:
  // Rasterises the characters 32 to 127 into 96 consecutive display lists and returns false if GL
  // grants none. The context must be current. Freeing first lets it be called again with another
  // size without losing the old lists.
  bool Init(int charHeight, int charWidth, float lineSpacing, const std::string& face, int* lineHeight) override {
    Free();
    QFont font(QString::fromStdString(face));
    // A face that is not installed is replaced by the system's fixed-width font.
    if (!QFontDatabase::families().contains(font.family())) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(charHeight);
    if (charWidth > 0) font.setStretch(100);
    const QFontMetrics metrics(font);
    // One cell size serves all characters, taken from the letter M, and it is kept at 1 or more so
    // the image and the bit rows are not empty.
    const int w = std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))), h = std::max(1, metrics.height());
    m_base = glGenLists(96);
    if (!m_base) return false;
    // One bitmap per character: bottom-up rows of bits, 32-bit aligned.
    const int rowBytes = ((w + 31) / 32) * 4;
    // A row is rounded up to whole 32-bit words to match the unpack alignment set below: a width
    // of 10 takes 4 bytes, a width of 33 takes 8.
    std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * h);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int c = 32; c < 128; ++c) {
      QImage glyph(w, h, QImage::Format_Grayscale8);
      glyph.fill(0);
      {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&glyph);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(0, metrics.ascent(), QString(QChar(c)));
      }
      std::fill(bits.begin(), bits.end(), 0);
      for (int y = 0; y < h; ++y) {
        // GL wants the bottom row first while QImage stores the top row first, so y = 0 reads row
        // h - 1.
        const uchar* row = glyph.constScanLine(h - 1 - y);
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1. Grey
        // levels of 96 and below count as background, since a bitmap has no half tones.
        for (int x = 0; x < w; ++x)
          if (row[x] > 96) bits[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      glNewList(m_base + c - 32, GL_COMPILE);
      // The vertical origin lifts the baseline above the descender rows, and the advance of w
      // moves the raster position to the next cell, so a string needs one starting position.
      glBitmap(w, h, 0, static_cast<float>(h - metrics.ascent()), static_cast<float>(w), 0, bits.data());
      glEndList();
    }
    *lineHeight = static_cast<int>(lineSpacing * charHeight);
    return true;
  }

  void Free() override {
    // Deleting lists needs the context they were made in to be current. Zeroing the base makes a
    // second call do nothing and tells DrawLines there is no font.
    if (m_base) glDeleteLists(m_base, 96);
    m_base = 0;
  }

  void DrawLines(const std::vector<std::string>& lines, int lineHeight, int viewWidth, int viewHeight,
                 bool white) override {
    if (!m_base) return;
    // This saves the state changed below, including the matrix mode, viewport and list base, but
    // not the matrices, which are pushed separately.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT | GL_LIST_BIT |
                 GL_CURRENT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    glViewport(0, 0, viewWidth, viewHeight);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    if (white) {
      glColor4f(1, 1, 1, 1);
    } else {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glColor4f(0, 0, 0, 0.4f);
    }
    // With the base moved down by 32, character codes index the lists directly: 'A' is 65 and
    // calls m_base + 33, the list Init compiled for it.
    glListBase(m_base - 32);
    for (size_t i = 0; i < lines.size(); ++i) {
      const float x = 10.0f, y = static_cast<float>((i + 1) * lineHeight);
      // Pixels from the top left become -1 to 1 coordinates, with y naming the baseline. In an 800
      // by 600 view with a line height of 20, the first line starts at -0.975, 0.933. GL latches
      // the current colour at this call, so the colour has to be set before it.
      glRasterPos3f(x / (viewWidth / 2.0f) - 1, 1 - y / (viewHeight / 2.0f), 0);
      const std::string& line = lines[i];
      glCallLists(static_cast<GLsizei>(line.size()), GL_UNSIGNED_BYTE, line.data());
    }
    // Both matrices are popped under their own mode before the attributes, whose pop then restores
    // the caller's matrix mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
  }

 private:
  GLuint m_base = 0;
};

// ---- the tool bar: keys go to the window, and so does the focus ----

class CVistrelToolBar : public QToolBar {
 public:
  CVistrelToolBar(CVistrelMainWindow* window) : QToolBar(QStringLiteral("Toolbar"), window), m_window(window) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override { m_window->KeyPress(event); }
  void keyReleaseEvent(QKeyEvent* event) override { m_window->KeyRelease(event); }
  void focusInEvent(QFocusEvent*) override {
    if (m_window->View()) m_window->View()->setFocus();
  }

 private:
  CVistrelMainWindow* m_window;
};
// The font has no destructor that frees its lists, so its owner has to call Free while the context
// is still current.
std::unique_ptr<CvHudFont> MakeVistrelHudFont() { return std::make_unique<CQtHudFont>(); }

// ---- the main window ----

namespace {

// The key code the window compares: letters and other printable keys as
// their character, Tab 9, Esc 27; 0 for keys no binding can name.
int KeyCode(const QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return 9;
  if (key == Qt::Key_Escape) return 27;
  // Qt's codes for letters are the capitals, so a and A both give 65. Arrows and function keys
  // have codes far above 0x100 and give 0.
  return key > 0 && key < 0x100 ? key : 0;
}

// The typed character, or 0.
int TypedChar(const QKeyEvent* event) {
  // Unlike KeyCode this respects Shift: an unshifted A key gives 97. Tab and Escape are named
  // below for events that carry no text.
  const QString text = event->text();
  if (!text.isEmpty() && text.at(0).unicode() < 0x100) return text.at(0).unicode();
  if (event->key() == Qt::Key_Tab) return 9;
  if (event->key() == Qt::Key_Escape) return 27;
  return 0;
}

// A small drawn icon per button and menu bitmap, 20 × 15: a letter on a
// square coloured by the id (the command's, or its bitmap's).
QIcon ButtonIcon(int id, const QString& text) {
  QPixmap pixmap(20, 15);
  // Steps of 37 degrees keep neighbouring ids apart in hue: id 100 gives 3700 % 360 = 100, id 101
  // gives 137.
  const QColor colour = QColor::fromHsv((id * 37) % 360, 90, 200);
  pixmap.fill(colour);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  QFont font = painter.font();
  font.setPixelSize(11);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, text.isEmpty() ? QStringLiteral("?") : text.left(1));
  return QIcon(pixmap);
}

}  // namespace

CVistrelMainWindow::CVistrelMainWindow(CVistrelWnd& wnd) : QMainWindow(nullptr), m_wnd(wnd) {
  setObjectName(QStringLiteral("VistrelWindow"));
  // As the show names it until the fifth frame.
  setWindowTitle(QStringLiteral("Vistrel - LOADING"));
  // A window beside the program's main window, not one that keeps the
  // program running: the program ends when its main window closes, and the
  // plug-in's shutdown hides this one.
  setAttribute(Qt::WA_QuitOnClose, false);
  m_view = new CVistrelView(wnd, this);
  m_view->keys = [this](QKeyEvent* event, bool press) { press ? KeyPress(event) : KeyRelease(event); };
  setCentralWidget(m_view);
  resize(800, 600);
  // The menu comes first because the tool bar reuses the actions made for it.
  BuildMenu();
  BuildToolBar();
  // Qt's default timer type may drift by about five percent of the period, which would make frame
  // timing uneven.
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, [this] { m_wnd.OnTimer(); });
  m_font = std::make_unique<CQtHudFont>();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

CVistrelMainWindow::~CVistrelMainWindow() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
  m_timer.stop();
  // The HUD's lists belong to the view's context, so they are freed here while the view still
  // exists; as a child widget it is deleted later, by the base class.
  if (m_view && m_view->context()) {
    m_view->makeCurrent();
    m_font->Free();
    m_view->doneCurrent();
  }
}

void CVistrelMainWindow::BuildMenu() {
  std::map<QString, QMenu*> menus;
  // Finds or creates the menu for a path such as "A/B". The parent must already be in the map,
  // because at() throws otherwise; the loop below therefore makes the top menu first. A path three
  // levels deep needs its middle menu made by an earlier command.
  auto menuOf = [&](const QString& path) {
    if (auto it = menus.find(path); it != menus.end()) return it->second;
    const int slash = path.lastIndexOf('/');
    QMenu* menu = slash < 0 ? menuBar()->addMenu(path) : menus.at(path.left(slash))->addMenu(path.mid(slash + 1));
    // Just the top menus report opening and closing, so entering a submenu does not send a second
    // pair of calls.
    if (slash < 0) {
      connect(menu, &QMenu::aboutToShow, this, [this] { m_wnd.OnMenuEnter(); });
      connect(menu, &QMenu::aboutToHide, this, [this] { m_wnd.OnMenuLeave(); });
    }
    menus[path] = menu;
    return menu;
  };
  for (const SPluginCommand& command : m_wnd.Commands().Rows()) {
    // A command without a menu can still get an action from BuildToolBar.
    if (command.menu.empty()) continue;
    const QString path = QString::fromStdString(command.menu);
    if (path.contains('/')) menuOf(path.left(path.indexOf('/')));
    QMenu* menu = menuOf(path);
    if (command.SeparatorBefore()) menu->addSeparator();
    const QString text = QString::fromUtf8(command.Text().data(), static_cast<qsizetype>(command.Text().size()));
    QAction* action = menu->addAction(text);
    // A combination is the menu's shortcut; a single key is the window's
    // binding (compared as typed), shown after the text.
    if (command.keys.find('+') != std::string::npos) {
      action->setShortcut(QKeySequence(QString::fromStdString(command.keys)));
    } else if (!command.KeyText().empty()) {
      action->setText(text + QLatin1Char('\t') +
                      QString::fromUtf8(command.KeyText().data(), static_cast<qsizetype>(command.KeyText().size())));
    }
    action->setCheckable(command.Checkable());
    action->setData(command.id);
    if (command.bitmap) action->setIcon(ButtonIcon(command.bitmap, text));
    // A command runs after its menu closed, so the menu's pause is released
    // first.
    const int id = command.id;
    connect(action, &QAction::triggered, this, [this, id] { QTimer::singleShot(0, this, [this, id] { Command(id); }); });
    m_actions[id] = action;
  }
}

void CVistrelMainWindow::BuildToolBar() {
  m_toolBar = new CVistrelToolBar(this);
  m_toolBar->setObjectName(QStringLiteral("VistrelToolBar"));
  m_toolBar->setIconSize(QSize(20, 15));
  m_toolBar->setMovable(false);
  addToolBar(Qt::TopToolBarArea, m_toolBar);
  for (const char* name : VistrelToolBar()) {
    // An empty name in the list stands for a separator; a name with no matching command is
    // skipped.
    if (!*name) {
      m_toolBar->addSeparator();
      continue;
    }
    const SPluginCommand* command = m_wnd.Commands().Find(std::string_view(name));
    if (!command) continue;
    const int id = command->id;
    // Sharing the menu's action keeps the tick and the enabled state the same in both places.
    QAction* action = Action(id);
    // A command without a menu item gets an action of its own.
    if (!action) {
      action = new QAction(QString::fromStdString(command->tip), this);
      action->setData(id);
      // No menu is open here, so the command runs at once instead of from a zero timer.
      connect(action, &QAction::triggered, this, [this, id] { Command(id); });
      m_actions[id] = action;
    }
    if (action->icon().isNull()) action->setIcon(ButtonIcon(id, action->text()));
    m_toolBar->addAction(action);
  }
  // This runs after the loop above so that the actions made for the tool bar get their tips too.
  for (const SPluginCommand& command : m_wnd.Commands().Rows())
    if (QAction* action = Action(command.id); action && (!command.prompt.empty() || !command.tip.empty())) {
      action->setStatusTip(QString::fromStdString(command.prompt));
      action->setToolTip(QString::fromStdString(command.tip));
    }
}

QAction* CVistrelMainWindow::Action(int id) const {
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

void CVistrelMainWindow::Command(int id) { m_wnd.OnCommand(id); }

void CVistrelMainWindow::SetCheckEnable(int id, bool checked, bool enabled) {
  QAction* action = Action(id);
  if (!action) return;
  // Qt ignores setChecked on an action that is not checkable, so the first tick makes it so.
  // Setting the tick does not emit triggered, so the command is not run again from here.
  if (checked && !action->isCheckable()) action->setCheckable(true);
  action->setChecked(checked);
  action->setEnabled(enabled);
}

void CVistrelMainWindow::SetToolbarVisible(bool visible) { m_toolBar->setVisible(visible); }
bool CVistrelMainWindow::ToolbarVisible() const { return m_toolBar->isVisible(); }

bool CVistrelMainWindow::GetMousePos(int* x, int* y) const {
  // The position is in global screen coordinates, as in SetMousePos and GetViewRect, so the values
  // can be combined directly.
  const QPoint p = QCursor::pos();
  *x = p.x();
  *y = p.y();
  return true;
}

void CVistrelMainWindow::SetMousePos(int x, int y) { QCursor::setPos(x, y); }

void CVistrelMainWindow::GetWindowRect(int* left, int* top, int* width, int* height) const {
  const QRect r = frameGeometry();
  *left = r.left();
  *top = r.top();
  *width = r.width();
  *height = r.height();
}

void CVistrelMainWindow::GetViewRect(int* left, int* top, int* width, int* height) const {
  // This is the view alone, without frame, menu or tool bar, in Qt's logical pixels; ViewWidth and
  // ViewHeight give device pixels instead.
  const QPoint origin = m_view->mapToGlobal(QPoint(0, 0));
  *left = origin.x();
  *top = origin.y();
  *width = m_view->width();
  *height = m_view->height();
}

void CVistrelMainWindow::SetCapture(bool capture) {
  if (capture) {
    // The grab keeps mouse events coming to the view while the pointer is outside it, so a drag
    // also gets its button release.
    m_view->grabMouse();
    m_view->setFocus();
  } else {
    m_view->releaseMouse();
  }
}

void CVistrelMainWindow::SetPointerHidden(bool hidden) {
  m_view->setCursor(hidden ? Qt::BlankCursor : Qt::ArrowCursor);
}

void CVistrelMainWindow::KeyPress(QKeyEvent* event) {
  // One press can send two calls, the key and then the character: an unshifted A gives
  // OnKeyDown(65) and OnChar(97). Auto-repeats pass through here as well.
  if (const int key = KeyCode(event)) m_wnd.OnKeyDown(key);
  if (const int ch = TypedChar(event)) m_wnd.OnChar(ch);
}

void CVistrelMainWindow::KeyRelease(QKeyEvent* event) {
  // A held key's repeats do not release it.
  if (event->isAutoRepeat()) return;
  if (const int key = KeyCode(event)) m_wnd.OnKeyUp(key);
}

void CVistrelMainWindow::closeEvent(QCloseEvent* event) {
  // The close is refused and turned into a hide, so the window object survives and can be shown
  // again.
  event->ignore();
  if (m_wnd.IsShown()) m_wnd.HideWnd();
}

// Watches the X server's messages for the destruction of this window by something other than Qt.
// It returns false in all cases, so Qt still handles the message.
bool CVistrelMainWindow::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t" || !m_wnd.IsShown()) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit of the type marks events sent by another client and is masked off before
  // comparing.
  if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
  // Qt's own destroy has forgotten the id by the time its notice comes.
  const WId id = internalWinId();
  if (!id || reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window != id) return false;
  NativeWindowLost();
  return false;
}

bool CVistrelMainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Covers the other case, where Qt itself is about to destroy the native window while the view is
  // still in use.
  if (watched == windowHandle() && event->type() == QEvent::PlatformSurface &&
      static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
          QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed &&
      m_wnd.IsShown())
    NativeWindowLost();
  return QMainWindow::eventFilter(watched, event);
}

// The hide runs from the event loop, out of the window system's handling.
void CVistrelMainWindow::NativeWindowLost() {
  QMetaObject::invokeMethod(this, [this] { m_wnd.OnSurfaceLost(); }, Qt::QueuedConnection);
}

void CVistrelMainWindow::keyPressEvent(QKeyEvent* event) {
  if (!m_wnd.IsShown()) return QMainWindow::keyPressEvent(event);
  KeyPress(event);
}

void CVistrelMainWindow::keyReleaseEvent(QKeyEvent* event) {
  if (!m_wnd.IsShown()) return QMainWindow::keyReleaseEvent(event);
  KeyRelease(event);
}

bool CVistrelMainWindow::Show(bool maximised, int width, int height, bool showMenu, bool showToolbar) {
  menuBar()->setVisible(showMenu);
  m_toolBar->setVisible(showToolbar);
  if (maximised) {
    showMaximized();
  } else {
    // Without a positive size the window keeps the one it has, 800 by 600 to begin with.
    if (width > 0 && height > 0) resize(width, height);
    showNormal();
  }
  // The native window handle exists only once the window has been created for showing, so the
  // filter is installed here and not in the constructor.
  if (QWindow* native = windowHandle()) {
    native->removeEventFilter(this);
    native->installEventFilter(this);
  }
  // The view's context exists once it has been shown and initialised.
  if (!m_view->context()) QCoreApplication::processEvents();
  // False tells the caller that there is still no usable context and nothing can be drawn.
  return m_view->context() && m_view->context()->isValid();
}

void CVistrelMainWindow::Hide() { hide(); }

bool CVistrelMainWindow::MakeCurrent() {
  if (!m_view->context()) return false;
  m_view->makeCurrent();
  return true;
}

void CVistrelMainWindow::DoneCurrent() {
  if (m_view->context()) m_view->doneCurrent();
}

void CVistrelMainWindow::SetTitle(const char* title) {
  const QString text = QString::fromUtf8(title);
  // Widgets may be touched on the GUI thread alone, so other threads queue the change. The text
  // was copied above, so the caller's pointer need not outlive the call.
  if (QThread::currentThread() == thread())
    setWindowTitle(text);
  else
    QMetaObject::invokeMethod(this, [this, text] { setWindowTitle(text); }, Qt::QueuedConnection);
}

void CVistrelMainWindow::SetPauseChecked(bool checked) {
  QAction* pause = Action(m_wnd.Commands().IdOf("vistrel.view.pause"));
  if (!pause) return;
  // Same thread rule as SetTitle. Changing the tick does not emit triggered and so does not run
  // the pause command.
  if (QThread::currentThread() == thread())
    pause->setChecked(checked);
  else
    QMetaObject::invokeMethod(this, [pause, checked] { pause->setChecked(checked); }, Qt::QueuedConnection);
}

int CVistrelMainWindow::ViewWidth() const {
  // Device pixels, as GL counts them: 800 wide at a ratio of 1.5 gives 1200. The minimum of 1
  // keeps divisions by the size valid for a collapsed view.
  return std::max(1, static_cast<int>(m_view->width() * m_view->devicePixelRatioF()));
}
int CVistrelMainWindow::ViewHeight() const {
  return std::max(1, static_cast<int>(m_view->height() * m_view->devicePixelRatioF()));
}

void CVistrelMainWindow::OuterSize(int* width, int* height) const {
  *width = frameGeometry().width();
  *height = frameGeometry().height();
}

void CVistrelMainWindow::StartTimer(int periodMs) { m_timer.start(periodMs); }
void CVistrelMainWindow::StopTimer() { m_timer.stop(); }
// Requests made before the next paint are merged into one, and paintGL runs later from the event
// loop.
void CVistrelMainWindow::RequestPaint() { m_view->update(); }

void CVistrelMainWindow::Post(std::function<void()> work) {
  // The work is queued even when the caller is on the GUI thread, so it runs after the current
  // handler returns. If the window is destroyed first, it is dropped.
  QMetaObject::invokeMethod(this, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

// Fills the caller's buffer, which must hold width * height * 3 bytes, with rows from the bottom
// up. The view's context must be current.
bool CVistrelMainWindow::ReadPixels(int width, int height, uint8_t* rgb) {
  const QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context) return false;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Columns past the view (the width rounded up to 4) read as black.
  std::memset(rgb, 0, static_cast<size_t>(width) * height * 3);
  // For a view 801 wide and a requested width of 804, 801 columns are read and the last three stay
  // black.
  const int viewWidth = std::min(width, ViewWidth());
  std::vector<uint8_t> row(static_cast<size_t>(viewWidth) * 3 + 4);
  // Tight packing is needed because each row is copied on its own into a buffer whose rows can be
  // longer than the view's.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int y = 0; y < height; ++y) {
    glReadPixels(0, y, viewWidth, 1, GL_RGB, GL_UNSIGNED_BYTE, row.data());
    std::memcpy(rgb + static_cast<size_t>(y) * width * 3, row.data(), static_cast<size_t>(viewWidth) * 3);
  }
  // An error still pending from an earlier GL call also makes this false.
  return glGetError() == GL_NO_ERROR;
}

void CVistrelMainWindow::SetClipboardImage(int width, int height, const uint8_t* rgbTopDown) {
  // The row length is given because QImage otherwise expects rows padded to 32 bits. The image
  // merely wraps the caller's buffer, so a deep copy goes to the clipboard, which keeps it after
  // the caller's memory is gone.
  QImage image(rgbTopDown, width, height, width * 3, QImage::Format_RGB888);
  QApplication::clipboard()->setImage(image.copy());
}

void CVistrelMainWindow::TakeFocus() {
  activateWindow();
  raise();
  m_view->setFocus();
}

// The window keeps ownership; the pointer is valid while the window exists.
CvHudFont* CVistrelMainWindow::HudFont() { return m_font.get(); }

std::string CVistrelMainWindow::GlString(unsigned name) {
  // GL returns null for a name it does not accept, and a std::string must not be built from null.
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text ? text : "";
}

int CVistrelMainWindow::GlInteger(unsigned name) {
  // There is room for one value, so the name must be one that yields a single integer. If GL
  // refuses the name, the result is 0.
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

void CVistrelMainWindow::SetIcon(void* icon) {
  // The pointer must be to a QIcon, which is copied. Null leaves the present icon in place.
  if (icon) setWindowIcon(*static_cast<const QIcon*>(icon));
}

void InstallVistrelWidgets() {
  InstallTeleportDialog();
  SetVistrelSurfaceFactory([](CVistrelWnd& wnd) -> std::unique_ptr<IVistrelSurface> {
    // Widgets need a QApplication; under a plain core or GUI application there is no surface.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<CVistrelMainWindow>(wnd);
  });
  InstallHfToolDialog();
  SetVistrelUiRunner([](const std::function<bool()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking call queued to the caller's own thread would wait for itself, so work already on
    // the GUI thread runs directly.
    if (!app || QThread::currentThread() == app->thread()) return work();
    bool result = false;
    // The caller waits for the work to finish, which is why capturing the locals by reference is
    // valid. The GUI thread must not be waiting for the calling thread at that moment, or both
    // would stand still.
    QMetaObject::invokeMethod(app, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
  });
}

}  // namespace vorn::vistrel
