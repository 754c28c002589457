#pragma once
// The map view's window: the centre of the main frame. Hands its size to
// the view, paints the view's buffer (map row 0 at the bottom) or the text
// that stands instead of the map, and runs the view's 50 ms timer: the
// frame's share of it, then the redraw mailbox.
#include <QCursor>
#include <QMenu>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "view/ViewCommands.h"
#include "view/ui/FloodTools_dlg.h"
#include "view/ui/PaintTools_dlg.h"
#include "view/VornView.h"

namespace vorn {

class CCmdUI;
class CMapGroup;

// A view colour (0x00BBGGRR) as Qt's.
QRgb ToQRgb(ViewColour colour);
// The display buffer's screen picture (or the drape buffer's) as an image
// over its own memory, not a copy: row 0 at the top is the lowest map row.
// Only while the buffer's lock is held and the buffer keeps its size; null
// for an empty buffer.
QImage WrapBuffer(const CViewBuffer& buffer, bool drape = false);
// A copy of the buffer as an image, row 0 at the top (the highest map
// rows): the picture as it appears on screen.
QImage BufferToImage(const CViewBuffer& buffer, bool drape = false);
// Draws the buffer (the drape buffer while it is shown) onto the map's
// screen rectangle, flipped by the painter, holding the buffer's lock only
// meanwhile; the painter is then clipped to the map area. False for an
// empty buffer.
bool PaintBufferToScr(QPainter& painter, CVornView& view);
// The overlays over the painted map, in their order: tile edges, pixel
// edges, labels, scale bar, zoom crosses (XOR), the selection.
void DrawViewOverlays(QPainter& painter, CVornView& view);
// The overlays one by one, each only when its flag or mode asks for it: a
// mosaic's tile edges, the scale bar, the zoom crosses at the corners of
// the view (XOR) and the selection while its map is shown.
void DrawMosaicTiles(QPainter& painter, CVornView& view);
void DrawScalebar(QPainter& painter, CVornView& view);
void DrawZoomCrosses(QPainter& painter, CVornView& view);
void DrawSelectAreaRect(QPainter& painter, CVornView& view);
// The rubber bands of the zoom, ruler and select tools between the drag's
// two client points, inverting what lies under them.
void ODrawZoomDragRect(QPainter& painter, QPoint from, QPoint to);
void DrawRulderDragLine(QPainter& painter, QPoint from, QPoint to);
void DrawSelecDragRect(QPainter& painter, QPoint from, QPoint to);
// The tab strip of a client width, system colours from the palette.
void DrawTabs(QPainter& painter, CVornView& view, int clientW, const QPalette& palette);
// The map's screen rectangle as a picture, map row 0 at its bottom.
QImage CaptureMapRect(QWidget* wnd, CVornView& view);
// The text drawn instead of the map, empty when the map is drawn.
QString ViewMessageText(const CVornView& view, CMapGroup* group);
// Where that text goes: centred in area, unless a window lies over it (the
// calculation's progress window is centred over the main window too); then
// just above the covering windows, or below them when there is no room
// above. All rectangles in one coordinate system.
QRect PlaceViewMessage(const QRect& area, const QSize& text, const std::vector<QRect>& covers);

// The palette command's chooser: "Select palette" over the view window,
// sized by "PaletteSel.cx" / "PaletteSel.cy".
PaletteChooser ChoosePaletteDlg(QWidget* parent);

class CCommandRouter;
class CVornViewWnd;
// The brush outline at the cursor (exclusive or): a circle, or a square
// for the built-in design-map brush's square shape.
void DrawBrushRadius(QPainter& painter, CVornView& view);
// The window's own commands: screen capture to a file (32832) and to the
// clipboard (33097).
void RegisterViewWndCommands(CCommandRouter& router, CVornViewWnd* wnd);
class CMainFrame;
// Shows a menu of the view at the cursor, its command run through the
// frame; its items carry the frame's menu bitmaps of their commands, and the
// view's context menu gets the frame's menus.
void RunViewMenu(QMenu* menu, CMainFrame* frame);
// A capture saved as an RGB map (format by the file's extension), map row
// 0 the picture's bottom row.
bool SaveCaptureToFile(const QImage& shot, const std::string& path);

class CVornViewWnd : public QWidget, private IToolWindow {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 50;

  explicit CVornViewWnd(QWidget* parent = nullptr);
  ~CVornViewWnd() override;

  const std::shared_ptr<CVornView>& View() const { return m_view; }
  // What else runs on every tick (the frame's share), before the mailbox.
  void SetTickHook(std::function<void()> hook) { m_tickHook = std::move(hook); }
  // One run of the timer (what the timer does).
  void OnTick();
  // Run once, a second after the window is first shown: the start-up
  // update check.
  void SetUpdateCheckHook(std::function<void()> hook) { m_updateCheckHook = std::move(hook); }
  bool UpdateCheckPending() const { return m_updateTimer.isActive(); }
  // Set by a move or resize; cleared with a repaint once the window has
  // been still for 100 ms (1 s without a map).
  bool IsMoving() const { return m_moved; }
  // Where the status-bar pane texts go (the frame's panes 101-103).
  void SetStatusSink(std::function<void(int pane, const std::string& text)> sink) { m_statusSink = std::move(sink); }
  // Empties the three panes, then shows the mouse mode's text.
  void IntiStatusBar();
  // The mouse mode's text into its pane (every mode change).
  void FormatStatusMouseMode();
  // Clears the map area: all of it when full, while no map is shown or the
  // window is moving; else only the bands around the map. A plug-in's
  // window over the view is left to paint itself.
  void ClearWindow(QPainter& painter, bool full);
  // Enabling and check mark of the design-map brush (32840): idle, "DM"
  // usable; checked while its window is shown in its mode.
  void OnUpdateToolsPaintDM(CCmdUI& ui);
  // The frame's menus: the tab context menu's commands and the view's
  // context menu are routed through it (null: no menus).
  void SetMenuRunner(std::function<void(QMenu*)> run) { m_menuRunner = std::move(run); }
  // Drag state, for the overlays (client pixels).
  bool IsDragging() const { return m_view->Drag().active; }
  QPoint DragStart() const { return {m_view->Drag().x1, m_view->Drag().y1}; }
  QPoint DragEnd() const { return {m_view->Drag().x2, m_view->Drag().y2}; }
  // The cursor of a mouse mode: its tool's picture.
  static QCursor CursorForMode(int mode);
  // The flood tool's window, made on first use.
  CFloodTools_dlg* FloodTools();
  bool FloodToolsShown() const override { return m_flood && m_flood->IsShownFlag(); }
  // The built-in brush windows of the design-map, 8-bit, RGB and RGBA
  // brushes, made with the window.
  CPaintToolWnd* PaintTools(int mode) const;
  // A brush command (32840, 282, 33080, 284, 287, 301, 33091): hides the
  // brush when shown, else brings its map into view, shows it and sets its
  // mode.
  void OnBrushCommand(int id);
  // A ruler drag's ending message (shown as a notification).
  std::string RulerMessage() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  std::shared_ptr<CVornView> m_view;
  QTimer m_timer;
  std::function<void()> m_tickHook;
  std::function<void(int, const std::string&)> m_statusSink;
  bool m_inTick = false;
  // Timers 1 (end of a move) and 6 (the update check), single-shot.
  QTimer m_moveTimer;
  QTimer m_updateTimer;
  bool m_moved = false;
  bool m_updateCheckStarted = false;
  std::function<void()> m_updateCheckHook;
  // Runs a timer's step under the re-entry guard, reporting exceptions.
  void RunTimerStep(const std::function<void()>& step);
  void StartMoveTimer();
  void Status(int pane, const std::string& text) {
    if (m_statusSink) m_statusSink(pane, text);
  }
  void OnRButtonUp(QPoint at);
  void OnLButtonUpMode(QPoint at);
  void OnDoubleClickInfo(QPoint at);
  // What the mouse tools ask of the window.
  void Update() override { update(); }
  void Repaint() override { repaint(); }
  bool EditDesignMapPixel(int x, int y) override;
  void HideFloodTools() override {
    if (m_flood) m_flood->HideTool();
  }
  std::function<void(QMenu*)> m_menuRunner;
  CFloodTools_dlg* m_flood = nullptr;
  CPaintToolWnd* m_paint[4] = {};  // design map, 8-bit, RGB, RGBA
};

}  // namespace vorn
