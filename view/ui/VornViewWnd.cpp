/*
 * Shows a map view in a Qt widget and passes its mouse, wheel, key and menu events on to a shared
 * CVornView. A periodic timer advances blinking, tab scrolling and the view's mailbox and asks for
 * a repaint; paintEvent then draws either a centred message or the screen buffer with overlays,
 * brush outline and rubber band on top. Mouse handlers keep the drag state in the view and leave
 * the gesture to the current mouse tool. Commands reach the window through a router whose handlers
 * hold a guarded pointer, since the window may be gone when they run. Buffer pixels are shared
 * without a copy, so they are read under the buffer's lock.
 */
#include "view/ui/VornViewWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QMoveEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPointer>

#include "core/Report.h"
#include "dialogs/ui/SmallDialogs.h"
#include "core/StrFormat.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "maps/MapTypes.h"
#include "app/commands/CommandCatalogue.h"
#include "app/commands/CommandRouter.h"
#include "app/commands/FrameResources.h"
#include "app/ui/MainFrame.h"
#include "project/MapFileHelpers.h"
#include "project/MapGroup.h"
#include "core/hostui/HostUi.h"
#include "view/ui/DesignMapDialogs.h"

namespace vorn {

QRgb ToQRgb(ViewColour colour) { return qRgb(ColourR(colour), ColourG(colour), ColourB(colour)); }

// The screen picture's pixels 0xFFBBGGRR lie in memory as red, green, blue
// and 255: Qt's RGBX8888 exactly.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the screen picture is read as RGBX8888");

// The returned image only points into the buffer's pixels. The lock taken here ends on return, so
// a caller must hold buffer.Lock() itself for as long as it uses the image. Both callers below do
// so, which means the same thread locks twice and the mutex has to be recursive.
QImage WrapBuffer(const CViewBuffer& buffer, bool drape) {
  std::lock_guard lock(buffer.Lock());
  const int w = buffer.Width(), h = buffer.Height();
  if (w <= 0 || h <= 0) return {};
  // Widening before the multiplication keeps a large picture from overflowing int. The drape
  // pixels are used only when their count matches the buffer's size; otherwise the plain screen
  // pixels are taken, even if drape was asked for.
  const size_t n = size_t(w) * h;
  const std::vector<uint32_t>& px =
      drape && buffer.DrapeScreenPixels().size() == n ? buffer.DrapeScreenPixels() : buffer.ScreenPixels();
  // A pixel vector that does not match width times height gives a null image, because QImage would
  // otherwise read past its end.
  if (px.size() != n) return {};
  // The const pointer selects QImage's read-only constructor: a later write to the image makes it
  // copy the data first instead of changing the buffer.
  return QImage(reinterpret_cast<const uchar*>(px.data()), w, h, qsizetype(w) * 4, QImage::Format_RGBX8888);
}

// The lock is held across both the wrap and the flip, because the flip still reads the buffer's
// own memory.
QImage BufferToImage(const CViewBuffer& buffer, bool drape) {
  std::lock_guard lock(buffer.Lock());
  // Buffer row 0 is the lowest map row: the bottom of the picture.
  return WrapBuffer(buffer, drape).mirrored(false, true);
}

// The first condition that applies wins: loading, no ready project, a running calculation, pause,
// no map. An empty result tells paintEvent that the map itself can be drawn.
QString ViewMessageText(const CVornView& view, CMapGroup* group) {
  if (view.IsLoading()) {
    const std::string text = view.GetScrText();
    return text.empty() ? QStringLiteral("Initialising, please wait...") : QString::fromStdString(text);
  }
  if (!group || !group->IsProjectInit()) return QStringLiteral("Ready");
  const bool rendering = view.IsRendering();
  // A group that is busy while the view renders gives no text here, so the picture stays on screen
  // during the rendering.
  if (group->IsBusy() && !rendering) {
    std::string title = group->GetCalcTitle();
    std::string text = title.empty() ? std::string("Calculating ...") : title + " ...";
    const int64_t count = group->GetProgressCount(), total = group->GetProgressMax();
    // The percentage appears only while total exceeds count. That rules out a division by zero and
    // leaves a finished count without a number: 30 of 200 adds " 15%", 200 of 200 adds nothing.
    if (total > count) text += StrFormat(" %.0f%%", double(count) * 100.0 / double(total));
    return QString::fromStdString(text);
  }
  if (view.IsPaused()) return QStringLiteral("[ Paused ]");
  if (!view.MapDisplayIsOK()) return QStringLiteral("No map to display");
  return {};
}

// Keeps the text's horizontal place and moves it only up or down. In a 400 by 300 area a 100 by 20
// text starts on rows 140 to 159. A window on rows 100 to 199 lifts its bottom to 94; a window
// reaching from row 20 to 199 would lift its top to -5, so it goes down to row 205 instead.
QRect PlaceViewMessage(const QRect& area, const QSize& text, const std::vector<QRect>& covers) {
  QRect r(QPoint(0, 0), text);
  r.moveCenter(area.center());
  constexpr int kGap = 6;
  // Upwards past every window over it while it fits, else downwards.
  QRect up = r;
  // Stepping clear of one window can put the text under another, so the list is run again until a
  // pass moves nothing. A hit means the window's top is at or above the text's bottom, so each
  // move goes strictly upwards and no window is hit twice: the loop ends.
  for (bool moved = true; moved;) {
    moved = false;
    for (const QRect& c : covers)
      if (c.intersects(up)) up.moveBottom(c.top() - kGap), moved = true;
  }
  if (up.top() >= area.top()) return up;
  QRect down = r;
  for (bool moved = true; moved;) {
    moved = false;
    for (const QRect& c : covers)
      if (c.intersects(down)) down.moveTop(c.bottom() + kGap), moved = true;
  }
  // If neither direction fits, the text goes back to the centre, covered or not.
  return down.bottom() <= area.bottom() ? down : r;
}

// The view gets raw pointers to the paint tools and a hook that captures this window. Both are
// taken out again in the destructor, because the view is shared and may live longer.
CVornViewWnd::CVornViewWnd(QWidget* parent) : QWidget(parent), m_view(std::make_shared<CVornView>()) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The status bar follows the cursor.
  setMouseTracking(true);
  m_paint[0] = new CPaintTools_DM_dlg(this);
  m_paint[1] = new CPaintTools_BYTE_dlg(this);
  m_paint[2] = new CPaintTools_RGB_dlg(this);
  m_paint[3] = new CPaintTools_RGBA_dlg(this);
  for (CPaintToolWnd* tool : m_paint) m_view->SetPaintTool(tool->Core().Mode(), tool);
  // Runs when the view's mouse mode changes. It first hides the windows that do not belong to the
  // new mode, then brings cursor, status text and picture into line with it. A paint tool whose
  // own mode is the new one keeps its window.
  m_view->SetMouseModeHook([this](int, int mode) {
    // Other tools' windows go.
    const CMouseTool* tool = m_view->MouseTool(mode);
    if (tool && tool->HidesOtherToolWindows()) {
      // The flood window is made on first use by FloodTools(), so m_flood is followed only once
      // FloodToolsShown() has said yes.
      if (!tool->UsesFloodWindow() && FloodToolsShown()) m_flood->HideTool();
      for (CPaintToolWnd* paint : m_paint)
        if (mode != paint->Core().Mode() && paint->IsShownFlag()) paint->HideTool();
    }
    setCursor(CursorForMode(mode));
    FormatStatusMouseMode();
    update();
  });
  m_timer.setInterval(kTickMs);
  connect(&m_timer, &QTimer::timeout, this, &CVornViewWnd::OnTick);
  m_timer.start();
  // Single shot: StartMoveTimer restarts it on each move or resize, so a burst of events ends in
  // one repaint after the last of them.
  m_moveTimer.setSingleShot(true);
  connect(&m_moveTimer, &QTimer::timeout, this, [this] {
    RunTimerStep([this] {
      m_moved = false;
      repaint();
    });
  });
  m_updateTimer.setSingleShot(true);
  m_updateTimer.setInterval(1000);
  connect(&m_updateTimer, &QTimer::timeout, this, [this] {
    RunTimerStep([this] {
      if (m_updateCheckHook) m_updateCheckHook();
    });
  });
}

CVornViewWnd::~CVornViewWnd() {
  // The view may outlive the window (the window services hold it).
  m_view->SetMouseModeHook({});
  // The runner set by RegisterViewWndCommands holds a reference to the router, so it has to leave
  // the view together with the window.
  m_view->SetCommandRunner({});
  // The slots are emptied one by one with the modes the constructor used, so the view keeps no
  // pointer to a tool of a destroyed window.
  for (CPaintToolWnd* tool : m_paint) m_view->SetPaintTool(tool->Core().Mode(), nullptr);
  m_timer.stop();
  m_moveTimer.stop();
  m_updateTimer.stop();
}

// The one path for the work of the three timers. A step that arrives while another runs is
// dropped, not queued. Exceptions stop here, which also guarantees that m_inTick is cleared: left
// set, it would turn each later tick into an immediate return.
void CVornViewWnd::RunTimerStep(const std::function<void()>& step) {
  // A box shown by a step runs the event loop, which may fire a timer again.
  if (m_inTick) return;
  m_inTick = true;
  try {
    step();
  } catch (...) {
    ReportError("CVornView::OnTimer exception");
  }
  m_inTick = false;
}

void CVornViewWnd::OnTick() {
  RunTimerStep([this] {
    if (m_tickHook) m_tickHook();
    // BlinkTick is given the timer's own interval as the time passed, so a change of kTickMs
    // applies to both.
    bool repaint = m_view->BlinkTick(kTickMs);
    if (m_view->Tabs().enabled && m_view->PrepareTabList()) repaint = true;
    if (m_view->Tabs().enabled && m_view->Tabs().ScrollHeld(width())) repaint = true;
    // ProcessMailbox stands on the left of the || on purpose: it must run on each tick. With the
    // operands swapped, a tick that already needs a repaint would leave posted requests, such as
    // the maps posted by tab clicks, waiting.
    if (m_view->ProcessMailbox() || repaint) update();
  });
}

void CVornViewWnd::StartMoveTimer() {
  // A plug-in's window over the view repaints itself.
  if (m_view->GetChildWnd()) return;
  m_moved = true;
  // Starting a running timer restarts its wait, so the repaint comes 100 ms after the last event,
  // or a full second after it when no map is active.
  m_moveTimer.start(m_view->GetActiveMapName().empty() ? 1000 : 100);
}

void CVornViewWnd::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  StartMoveTimer();
}

void CVornViewWnd::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the window is shown again, so the flag limits the check to one
  // start per window, a second after the first showing.
  if (m_updateCheckStarted) return;
  m_updateCheckStarted = true;
  m_updateTimer.start();
}

void CVornViewWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A plug-in's window over the view takes the whole area.
  // The handle is only compared, never followed: it may be stale.
  if (void* handle = m_view->GetChildWnd())
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (static_cast<void*>(child) == handle) child->setGeometry(rect());
  // The view learns the new size before PrepareBuffer runs, so the buffer is not prepared for the
  // old one.
  m_view->SetClientSize(width(), height());
  if (m_view->MapDisplayIsOK()) m_view->PrepareBuffer(false);
  StartMoveTimer();
}

// One pass runs through stages, and each may end it: the message text, a refused PrepareDrawPass
// or an empty buffer. The tabs come first because PaintBufferToScr sets a clip below the strip
// that stays in force for the brush outline and the rubber bands.
void CVornViewWnd::paintEvent(QPaintEvent*) {
  try {
    m_view->NoteDrawPass(CVornView::NowMs());
    QPainter painter(this);
    // Qt asks for no separate erase: the whole window is cleared each pass.
    ClearWindow(painter, true);
    if (m_view->Tabs().Shown()) DrawTabs(painter, *m_view, width(), palette());
    const QString text = ViewMessageText(*m_view, GetMapGroup());
    if (!text.isEmpty()) {
      // A map closed under the view: the first ready one comes instead.
      if (m_view->ChooseMapInsteadOfText()) return;
      // Kept clear of the windows over the view: a text under the
      // progress window leaves the user a blank grey view.
      const QRect area(0, m_view->AreaTop(), width(), height() - m_view->AreaTop());
      // Frame rectangles are in screen coordinates and are moved into this widget's. The view's
      // own top-level window is left out, since it surrounds the view and would count as covering
      // the text everywhere.
      std::vector<QRect> covers;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window() && w->isVisible() && !w->isMinimized())
          covers.push_back(QRect(mapFromGlobal(w->frameGeometry().topLeft()), w->frameGeometry().size()));
      // A little room around the measured text keeps its edges inside the rectangle: 120 by 16
      // becomes 124 by 18.
      const QSize size = painter.fontMetrics().size(0, text) + QSize(4, 2);
      painter.setPen(Qt::black);
      painter.drawText(PlaceViewMessage(area, size, covers), Qt::AlignCenter, text);
      return;
    }
    CVornView& view = *m_view;
    if (!view.PrepareDrawPass()) return;
    if (!PaintBufferToScr(painter, view)) return;
    DrawViewOverlays(painter, view);
    DrawBrushRadius(painter, view);
    // The rubber bands invert what lies under them.
    if (IsDragging()) {
      // The bands are drawn over a freshly painted picture in each pass, so no earlier band has to
      // be inverted back first.
      switch (view.MouseTool().RubberBand()) {
        case ERubberBand::kZoomBox: ODrawZoomDragRect(painter, DragStart(), DragEnd()); break;
        case ERubberBand::kRulerLine: DrawRulderDragLine(painter, DragStart(), DragEnd()); break;
        case ERubberBand::kSelectBox: DrawSelecDragRect(painter, DragStart(), DragEnd()); break;
        case ERubberBand::kNone: break;
      }
    }
  } catch (...) {
    ReportError("CVornView::OnDraw exception");
  }
}

// Does nothing until a status sink is set. The panes are emptied before the mode text is written,
// since the other order would wipe that text.
void CVornViewWnd::IntiStatusBar() {
  if (!m_statusSink) return;
  for (int pane : {kPaneMouseMode, kPaneMouseValue, kPaneMouseXY}) m_statusSink(pane, std::string());
  // Info/drag until the mouse tools choose another mode.
  FormatStatusMouseMode();
}

// After showing the notification it throws on, so the caller's own handler sees the failure too.
void CVornViewWnd::FormatStatusMouseMode() {
  try {
    Status(kPaneMouseMode, m_view->MouseTool().StatusText());
  } catch (...) {
    ShowNotification("CVornView::FormatStatusMouseMode exception", MB_ICONERROR);
    throw;
  }
}

// With full set, the whole widget is filled, tab strip included; otherwise only the area below the
// strip is touched.
void CVornViewWnd::ClearWindow(QPainter& p, bool full) {
  // A plug-in's window over the view paints itself.
  if (m_view->GetChildWnd()) return;
  const QColor grey(128, 128, 128);
  const QRect area(0, m_view->AreaTop(), width(), height() - m_view->AreaTop());
  int l, t, r, b;
  // GetMapScreenRect stands last in the chain, so the code below is reached only when it has run
  // and filled l, t, r and b.
  if (full || m_moved || m_view->GetActiveMapName().empty() || !m_view->GetMapScreenRect(l, t, r, b)) {
    p.fillRect(full ? rect() : area, grey);
    return;
  }
  // Only the bands around the map's screen rectangle.
  if (l > 0) p.fillRect(QRect(QPoint(0, area.top()), QPoint(l - 1, area.bottom())), grey);
  // r and b are the first column and row past the map, while QRect's corner points are inclusive,
  // hence the -1 terms. In an 800 by 600 view with the area starting at row 24 and a map at l 100,
  // t 124, r 700, b 500, the side bands take columns 0 to 99 and 700 to 799 at full height; the
  // others take rows 24 to 123 and 500 to 599 between them.
  if (r < area.right() + 1) p.fillRect(QRect(QPoint(r, area.top()), QPoint(area.right(), area.bottom())), grey);
  if (t > area.top()) p.fillRect(QRect(QPoint(l, area.top()), QPoint(r - 1, t - 1)), grey);
  if (b < area.bottom() + 1) p.fillRect(QRect(QPoint(l, b), QPoint(r - 1, area.bottom())), grey);
}

void CVornViewWnd::keyPressEvent(QKeyEvent* event) {
  // '1'..'9': the n-th ready map that is not busy.
  const int key = event->key();
  if (key >= Qt::Key_1 && key <= Qt::Key_9) {
    std::vector<std::string> names = ReadyMapNames();
    // The list index starts at 0, so '3' picks names[2]. A digit beyond the list is still consumed
    // and changes nothing, while '0' goes on to the base class.
    const size_t n = size_t(key - Qt::Key_1);
    if (n < names.size()) m_view->ShowMap(names[n], false, false);
    return;
  }
  QWidget::keyPressEvent(event);
}

// The returned function may be called after the parent has gone. The QPointer then yields null
// instead of a dangling pointer.
PaletteChooser ChoosePaletteDlg(QWidget* parent) {
  QPointer<QWidget> owner(parent);
  return [owner](const std::vector<std::string>& names, int preselected, int& picked) {
    return PickOneRow(owner.data(), "Select palette", names, preselected, "PaletteSel.cx", "PaletteSel.cy", picked);
  };
}

namespace {

QColor Q(ViewColour c) { return QColor(ColourR(c), ColourG(c), ColourB(c)); }

CMapWrap* ShownMap(const CVornView& view) {
  CMapWrap* map = nullptr;
  const std::string name = view.GetActiveMapName();
  // The checks run from left to right: a name must be set, the lookup must succeed and the map
  // must be initialised, otherwise the result is null.
  return !name.empty() && GetMap(name, &map) && map && map->IsInit() ? map : nullptr;
}

}  // namespace

namespace {

// The map shown and its screen rectangle, with the painter clipped to the
// map area; null when no map is drawn.
CMapWrap* BeginOverlay(QPainter& p, const CVornView& view, int& left, int& top, int& right, int& bottom) {
  CMapWrap* map = ShownMap(view);
  if (!map || !view.GetMapScreenRect(left, top, right, bottom)) return nullptr;
  // The painter's state is saved only on success. A caller restores it exactly when it got a map;
  // after null a restore would undo somebody else's save.
  p.save();
  p.setClipRect(QRect(0, view.AreaTop(), view.ClientWidth(), view.ClientHeight() - view.AreaTop()));
  return map;
}

}  // namespace

void DrawMosaicTiles(QPainter& p, CVornView& view) {
  if (!view.mosaicTiles.load()) return;
  int left, top, right, bottom;
  CMapWrap* map = BeginOverlay(p, view, left, top, right, bottom);
  if (!map) return;
  if (map->GetMosaicFlag() && map->GetMosaicTileSize() > 0) {
    const int t = map->GetMapType(), ts = map->GetMosaicTileSize();
    QColor colour(64, 64, 64);
    // This mode ORs the source with the inverted background, so the line stands out from what lies
    // below. With 64 as the source, a black pixel becomes 255 and a white one 64. The map types
    // below use a plain white or black line instead.
    p.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
    if (t == MAPTYPE_RGB || t == MAPTYPE_RGBA || t == 30 || t == MAPTYPE_WM) {
      colour = Qt::white;
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (t == MAPTYPE_AM) {
      colour = Qt::black;
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    p.setPen(QPen(colour, 1, Qt::DotLine));
    // Runs from 1 to one less than the tile count, so only borders between tiles get a line: three
    // tiles of 512 give lines at map rows 512 and 1024, not at the map's outer edges.
    for (int i = 1; i < map->GetMosaicTilesY(); ++i) {
      const int y = int(view.MapToScreenY(i * ts));
      // The clip covers the whole map area, so this test is what keeps lines off the background
      // beside a map smaller than the window.
      if (y >= top && y < bottom) p.drawLine(left, y, right, y);
    }
    for (int i = 1; i < map->GetMosaicTilesX(); ++i) {
      const int x = int(view.MapToScreenX(i * ts));
      if (x >= left && x < right) p.drawLine(x, top, x, bottom);
    }
  }
  p.restore();
}

void DrawScalebar(QPainter& p, CVornView& view) {
  if (!view.scaleBar.load()) return;
  int left, top, right, bottom;
  CMapWrap* map = BeginOverlay(p, view, left, top, right, bottom);
  if (!map) return;
  const SMapRect v = view.VisibleRect();
  // PlanScaleBar decides position, length, divisions and label from the map scale, the visible
  // width and the map's screen rectangle. The code below only draws the plan, and nothing if it is
  // not to be shown.
  const SScaleBar bar = PlanScaleBar(map->GetHorizScale(), v.Width(), view.GetZoom(), left, top, right, bottom);
  if (bar.shown) {
    QFont font("Arial Narrow");
    font.setPixelSize(15);
    p.setFont(font);
    // The bar is drawn twice, in black one pixel to the right and down and then in white over it,
    // so it can be read on light and dark maps.
    for (int pass = 0; pass < 2; ++pass) {
      const int o = pass == 0 ? 1 : 0;  // the black shadow first
      p.setPen(pass == 0 ? Qt::black : Qt::white);
      const int x0 = bar.x + o, r = bar.r + o, base = bar.d - 10 + o;
      p.drawLine(x0, base, r, base);
      for (int i = 0; i <= bar.divisions; ++i) {
        // Multiplying before dividing spreads the rounding and puts the last tick exactly on r: a
        // 100 pixel bar with 3 divisions has ticks at 0, 33, 66 and 100.
        const int x = x0 + (r - x0) * i / bar.divisions;
        // With longEvery 5 and 10 divisions, ticks 0, 5 and 10 are long. The remainder is taken
        // before divisions is compared with 1, so longEvery must not be zero even for an undivided
        // bar.
        const bool long_ = i % bar.longEvery == 0 || bar.divisions == 1;
        p.drawLine(x, long_ ? base - 5 : base - 3, x, long_ ? base + 5 : base + 3);
      }
      // The baseline works out at base + 4, which centres the 15 pixel label roughly on the bar, 8
      // pixels past its end.
      p.drawText(QPoint(r + 8, base - 8 + 15 - 3), QString::fromStdString(bar.label));
    }
  }
  p.restore();
}

void DrawZoomCrosses(QPainter& p, CVornView& view) {
  if (!view.ZoomCrossesShown()) return;
  int left, top, right, bottom;
  if (!BeginOverlay(p, view, left, top, right, bottom)) return;
  // XOR with white inverts the colours underneath, so the crosses need no colour of their own for
  // each map type.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QPen(Qt::white, 3));
  const SMapRect v = view.VisibleRect();
  auto sx = [&view](double mx) { return int(view.MapToScreenX(mx)); };
  auto sy = [&view](double my) { return int(view.MapToScreenY(my)); };
  // The visible rectangle includes x2 and y2, so their far edges lie at x2 + 1 and y2 + 1. The one
  // pixel steps bring the crosses back onto the last cell; the vertical one is added because map
  // rows grow upwards and screen rows downwards. If column 0 starts at screen x 0 and a cell is 4
  // pixels wide, x2 = 9 gives 40 - 1 = 39.
  const QPoint corners[] = {{sx(v.x1), sy(v.y1)},
                            {sx(v.x2 + 1) - 1, sy(v.y1)},
                            {sx(v.x1), sy(v.y2 + 1) + 1},
                            {sx(v.x2 + 1) - 1, sy(v.y2 + 1) + 1}};
  for (const QPoint& c : corners) {
    p.drawLine(c.x() - 10, c.y(), c.x() + 10, c.y());
    p.drawLine(c.x(), c.y() - 10, c.x(), c.y() + 10);
  }
  p.restore();
}

void DrawSelectAreaRect(QPainter& p, CVornView& view) {
  std::string selMap;
  const CVornView::SSelArea sel = view.GetSelArea(selMap);
  // The selection belongs to one named map, compared without regard to case, and is drawn only
  // while that map is shown. A negative x1 stands for no selection.
  if (selMap.empty() || !EqualNoCase(selMap, view.GetActiveMapName()) || sel.x1 < 0) return;
  int left, top, right, bottom;
  if (!BeginOverlay(p, view, left, top, right, bottom)) return;
  p.setPen(QPen(Qt::white, 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  // Map rows grow upwards, so the top of the screen rectangle comes from the highest row's far
  // edge, y2 + 1, and the bottom from y1.
  const int l = int(view.MapToScreenX(sel.x1)), t = int(view.MapToScreenY(sel.y2 + 1));
  p.drawRect(QRect(l, t, int(view.MapToScreenX(sel.x2 + 1)) - l, int(view.MapToScreenY(sel.y1)) - t));
  p.restore();
}

// Later overlays lie on top of earlier ones: tile lines, pixel corners, labels, scale bar, zoom
// crosses and last the selection.
void DrawViewOverlays(QPainter& p, CVornView& view) {
  int left, top, right, bottom;
  if (!ShownMap(view) || !view.GetMapScreenRect(left, top, right, bottom)) return;
  DrawMosaicTiles(p, view);
  p.save();
  p.setClipRect(QRect(0, view.AreaTop(), view.ClientWidth(), view.ClientHeight() - view.AreaTop()));
  auto sx = [&view](double mx) { return int(view.MapToScreenX(mx)); };
  auto sy = [&view](double my) { return int(view.MapToScreenY(my)); };
  // Design-map pixel corners.
  if (view.GetDisplayMode() == kDisplayDM && view.pixelEdges.load() && view.GetZoom() >= 3) {
    const SMapRect v = view.VisibleRect();
    p.setPen(Qt::white);
    // Only corners inside the map get a dot. On a map 4 wide and 3 high x runs from 1 to 3 and y +
    // 1 from 1 to 2, which makes 6 dots. The visible rectangle limits the loops further, so a
    // large map costs only what is on screen.
    for (int y = std::max(0, v.y1); y <= std::min(view.MapHeight() - 2, v.y2); ++y)
      for (int x = std::max(1, v.x1); x <= std::min(view.MapWidth() - 1, v.x2 + 1); ++x) {
        const int px = sx(x), py = sy(y + 1);
        if (px >= left && px < right && py >= top && py < bottom) p.drawPoint(px, py);
      }
  }
  // Design-map labels.
  std::vector<CVornView::SLabel> labels;
  // DesignMapLabels is asked last, so the labels are collected only when the display and the label
  // mode call for them.
  if (view.GetDisplayMode() == kDisplayDM && view.IsLabelMode() && view.DesignMapLabels(labels)) {
    QFont font("Arial Narrow");
    font.setPixelSize(view.LabelFontHeight());
    font.setWeight(QFont::Light);
    p.setFont(font);
    for (const CVornView::SLabel& l : labels) {
      const QString text = QString::fromStdString(l.text);
      // Qt measures text from its baseline, while l.y is the top of the line. Adding the ascent to
      // both box and text keeps them together: l.y 50 with an ascent of 11 puts the baseline at
      // 61.
      const QRect box = p.fontMetrics().boundingRect(text).translated(l.x, l.y + p.fontMetrics().ascent());
      if (l.opaque) p.fillRect(box, Q(l.back));
      p.setPen(Q(l.text_colour));
      p.drawText(QPoint(l.x, l.y + p.fontMetrics().ascent()), text);
    }
  }
  p.restore();
  DrawScalebar(p, view);
  DrawZoomCrosses(p, view);
  DrawSelectAreaRect(p, view);
}

void ODrawZoomDragRect(QPainter& p, QPoint from, QPoint to) {
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // A drag may run in any direction. Normalising swaps the corners when the end lies left of or
  // above the start, where the rectangle would otherwise have a negative size.
  p.fillRect(QRect(from, to).normalized(), Qt::white);
  p.restore();
}

void DrawRulderDragLine(QPainter& p, QPoint from, QPoint to) {
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QPen(Qt::white, 1, Qt::DotLine));
  p.drawLine(from, to);
  p.drawEllipse(from, 8, 8);
  p.drawEllipse(to, 8, 8);
  p.restore();
}

void DrawSelecDragRect(QPainter& p, QPoint from, QPoint to) {
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QPen(Qt::white, 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(from, to).normalized());
  p.restore();
}

bool PaintBufferToScr(QPainter& painter, CVornView& view) {
  // The map area; the overlays after this draw within it too.
  painter.setClipRect(QRect(0, view.AreaTop(), view.ClientWidth(), view.ClientHeight() - view.AreaTop()));
  CViewBuffer& buffer = view.Buffer();
  // Held until the picture is drawn, because the image below shares the buffer's memory and
  // another thread must not change or resize it meanwhile.
  std::lock_guard lock(buffer.Lock());
  const QImage image = WrapBuffer(buffer, view.ShowDrapeBuffer());
  if (image.isNull()) return false;
  const SBufferPlan& plan = buffer.Plan();
  // One buffer pixel stands for step map cells, so these are the first column and row past the
  // picture. With x1 = 100, 300 pixels and a step of 2, right is 700.
  const int right = plan.x1 + image.width() * plan.step, top = plan.y1 + image.height() * plan.step;
  const QRectF target(QPointF(view.MapToScreenX(plan.x1), view.MapToScreenY(top)),
                      QPointF(view.MapToScreenX(right), view.MapToScreenY(plan.y1)));
  // The painter turns the picture upside down: buffer row 0 at the bottom.
  painter.save();
  // Together the two calls turn y into top + bottom - y, a mirror image within the target itself.
  // For a target from 40 to 240, row 40 lands on 240 and the other way round. The translation has
  // to come before the scaling, since the painter applies the last call to the points first.
  painter.translate(0.0, target.top() + target.bottom());
  painter.scale(1.0, -1.0);
  painter.drawImage(target, image);
  painter.restore();
  // The flags change only after a successful draw and still under the lock. The early return for a
  // null image leaves them as they were.
  buffer.changed = false;
  buffer.painted = true;
  return true;
}

void DrawTabs(QPainter& p, CVornView& view, int w, const QPalette& pal) {
  CTabStrip& tabs = view.Tabs();
  CMapGroup* group = GetMapGroup();
  // A busy project makes each tab look busy, whatever the tab's own flag says.
  const bool projectBusy = group && group->IsBusy();
  p.save();
  p.fillRect(QRect(0, 0, w, CTabStrip::kHeight), Qt::white);
  QFont font("Arial");
  font.setPixelSize(14);
  font.setWeight(QFont::Light);
  p.setFont(font);
  const QColor orange(255, 190, 0);
  const QColor active = pal.color(QPalette::Active, QPalette::Highlight);
  const QColor inactive = pal.color(QPalette::Inactive, QPalette::Mid);
  const QColor face = pal.color(QPalette::Button);
  const QColor grey = pal.color(QPalette::Disabled, QPalette::WindowText);
  bool activeBusy = false;
  for (int i = 0; i < tabs.Count(); ++i) {
    const SMapTab& t = tabs.Tabs()[i];
    // Tab edges are stored without regard to scrolling; taking off the offset gives window
    // columns, which may lie outside the strip.
    const int l = t.left - tabs.ScrollOffset(), r = t.right - tabs.ScrollOffset();
    const bool busy = t.busy || projectBusy;
    const bool isActive = i == tabs.Active();
    if (isActive) activeBusy = busy;
    // Being busy outranks being active: a busy active tab gets the inactive background, and the
    // text of a busy tab is grey in either case.
    QColor bg = isActive ? (busy ? inactive : active) : face;
    QColor fg = busy ? grey : isActive ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText);
    p.fillRect(QRect(QPoint(l + 1, 2), QPoint(r - 1, 22)), bg);
    // The stripe takes the same columns as the background. With l = 10 and r = 90 that is 11 to
    // 89, so 79 wide.
    if (i == tabs.hover) p.fillRect(QRect(l + 1, 2, r - l - 1, 2), busy ? inactive : orange);
    p.setPen(grey);
    p.drawLine(l, 1, r, 1);
    p.drawLine(l, 2, l, 23);
    p.drawLine(r, 2, r, 23);
    p.setPen(fg);
    const QRect textRect(QPoint(l + 6, 1), QPoint(r - 6, 22));
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(QString::fromStdString(t.label), Qt::ElideRight, textRect.width()));
  }
  // The line under the strip follows the active tab's background, so the two look joined. With no
  // active tab it keeps the active colour.
  p.setPen(activeBusy ? inactive : active);
  p.drawLine(0, CTabStrip::kHeight - 2, w, CTabStrip::kHeight - 2);
  p.setPen(Qt::white);
  p.drawLine(0, CTabStrip::kHeight - 1, w, CTabStrip::kHeight - 1);
  if (tabs.ButtonsShown()) {
    // The scroll area is painted after the tabs, because it has to cover those that run on beneath
    // the buttons.
    p.fillRect(QRect(w - CTabStrip::kScrollArea, 0, CTabStrip::kScrollArea, CTabStrip::kHeight - 2), Qt::white);
    p.setPen(grey);
    p.drawLine(w - CTabStrip::kScrollArea, 2, w - CTabStrip::kScrollArea, 22);
    QFont mono("Courier New");
    mono.setPixelSize(16);
    p.setFont(mono);
    struct SButton {
      int x, hit;
      bool enabled;
      const char* text;
    } buttons[] = {{w - 21, CTabStrip::kHitRight, tabs.CanScrollRight(), ">>"},
                   {w - 42, CTabStrip::kHitLeft, tabs.CanScrollLeft(), "<<"}};
    for (const SButton& b : buttons) {
      const QRect box(b.x, 4, CTabStrip::kButton, CTabStrip::kButton);
      p.fillRect(box, face);
      p.setPen(pal.color(QPalette::Light));
      p.drawLine(box.topLeft(), box.topRight());
      p.drawLine(box.topLeft(), box.bottomLeft());
      p.setPen(pal.color(QPalette::Shadow));
      p.drawLine(box.bottomLeft(), box.bottomRight());
      p.drawLine(box.topRight(), box.bottomRight());
      // hover holds a hit code from TabHitTest, either a tab index or one of the button codes, so
      // the same field serves the tabs above and the buttons here.
      if (tabs.hover == b.hit) {
        p.setPen(orange);
        p.drawRect(box);
      }
      p.setPen(b.enabled ? pal.color(QPalette::ButtonText) : grey);
      p.drawText(box, Qt::AlignCenter, b.text);
    }
  }
  p.restore();
}

// grab() makes the widget paint itself, so the picture has the overlays as well as the map. Only
// the map's screen rectangle is taken; without a window or a map on screen the image is null,
// which callers have to test.
QImage CaptureMapRect(QWidget* wnd, CVornView& view) {
  int l, t, r, b;
  if (!wnd || !view.GetMapScreenRect(l, t, r, b)) return {};
  return wnd->grab(QRect(l, t, r - l, b - t)).toImage().convertToFormat(QImage::Format_RGB32);
}

CPaintToolWnd* CVornViewWnd::PaintTools(int mode) const {
  for (CPaintToolWnd* tool : m_paint)
    if (tool->Core().Mode() == mode) return tool;
  return nullptr;
}

void DrawBrushRadius(QPainter& p, CVornView& view) {
  // A negative centre column means there is no outline to draw. It is also left out while the map
  // is being rendered.
  if (!view.MouseTool().ShowsBrushOutline() || view.BrushCentreX() < 0 || view.IsRendering()) return;
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::NoBrush);
  const int r = view.BrushScreenRadius();
  const QPoint c(view.BrushCentreX(), view.BrushCentreY());
  if (view.BrushIsSquare())
    p.drawRect(QRect(c - QPoint(r, r), c + QPoint(r, r)));
  else
    p.drawEllipse(c, r, r);
  p.restore();
}

// Works as a switch: a call while the brush is shown hides it, and the next one brings it up again
// if the display allows it.
void CVornViewWnd::OnBrushCommand(int id) {
  CVornView& v = *m_view;
  struct SBrushCmd {
    int id, mode;
    const char* handler;
  };
  // The ids must equal the numbers of the command records, because RegisterViewWndCommands passes
  // row.first on to this method. An id that is not in the table ends the call without any effect.
  static const SBrushCmd cmds[] = {
      {32840, kMouseBrushDM, "OnToolsPaintDM"},      {282, kMouseBrushAM, "OnToolsPaintAM"},
      {33080, kMouseBrushTX, "OnToolsPaintTX"},      {284, kMouseBrushByte, "OnToolsPaintBYTE"},
      {287, kMouseBrushRgb, "OnToolsPaintRgb"},      {301, kMouseBrushRgba, "OnToolsPaintRgba"},
      {33091, kMouseBrushIndex, "OnToolsPaintIndex"}};
  const SBrushCmd* c = nullptr;
  for (const SBrushCmd& b : cmds)
    if (b.id == id) c = &b;
  if (!c) return;
  try {
    WriteLogStr(std::string(c->handler) + " (CVornView)");
    // The tool is used without a null test, so each mode in the table needs a brush tool in the
    // view.
    CBrushTool& brush = *v.BrushTool(c->mode);
    // The design-map brush has a built-in window without the project.
    if (!GetMapGroup() && c->mode != kMouseBrushDM) return;
    if (brush.IsShown()) {
      brush.Hide();
      // The mode falls back to info only if it is still this brush's. If another tool has been
      // chosen meanwhile, hiding the window leaves that tool in use.
      if (v.GetMouseMode() == c->mode) v.SetMouseMode(kMouseInfo);
      return;
    }
    const int d = v.GetDisplayMode();
    // A brush with a map of its own can start from any display: the map is posted to the mailbox
    // and comes with a later tick. The others work on the map shown, so they are refused if it
    // does not fit or if the index names they need are missing.
    if (brush.OwnMap()) {
      // The brush brings its map into view.
      if (brush.GuidePage()) CHostUiCall().Shell().ShowWthru(brush.GuidePage());
      if (!brush.FitsDisplay(d)) v.Mailbox().PostShowMap(brush.OwnMap(), true, false);
    } else if (!brush.FitsDisplay(d) || (brush.NeedsIndexNames() && v.IndexNames().empty())) {
      return;
    }
    brush.Show();
    v.SetMouseMode(c->mode);
  } catch (...) {
    ShowNotification(std::string("CVornView::") + c->handler + " exception", MB_ICONERROR);
    throw;
  }
}

// Made on the first call and kept, so later calls return the same window. Code that only wants to
// know whether it is visible asks FloodToolsShown() and does not create it.
CFloodTools_dlg* CVornViewWnd::FloodTools() {
  if (!m_flood) m_flood = new CFloodTools_dlg(m_view, this);
  return m_flood;
}

QCursor CVornViewWnd::CursorForMode(int mode) {
  const EToolCursor shape = MouseModeCursor(mode);
  if (shape == EToolCursor::kArrow) return QCursor(Qt::ArrowCursor);
  // Own pictures for the tools: a cross with a mark of the tool.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(0, 0, 0, 10);
  p.drawLine(0, 0, 10, 0);
  p.drawLine(0, 0, 14, 14);
  // The arrow has already returned above; its label is here only to make the switch complete.
  switch (shape) {
    case EToolCursor::kZoom:
      p.drawEllipse(QPoint(20, 20), 7, 7), p.drawLine(17, 20, 23, 20), p.drawLine(20, 17, 20, 23);
      break;
    case EToolCursor::kRuler: p.drawLine(12, 24, 30, 24), p.drawLine(12, 21, 12, 27), p.drawLine(30, 21, 30, 27); break;
    case EToolCursor::kSelect: p.setPen(QPen(Qt::black, 1, Qt::DotLine)), p.drawRect(14, 14, 14, 12); break;
    case EToolCursor::kFlood: p.setBrush(QColor(0, 90, 255)), p.drawEllipse(QPoint(22, 22), 6, 8); break;
    case EToolCursor::kDeleteWater: p.drawLine(15, 15, 28, 28), p.drawLine(28, 15, 15, 28); break;
    case EToolCursor::kArrow:
    case EToolCursor::kBrush: p.drawEllipse(QPoint(21, 21), 8, 8); break;
  }
  // The painter must let go of the pixmap before the cursor is made from it. The hot spot is the
  // top left pixel, where the three lines meet.
  p.end();
  return QCursor(pm, 0, 0);
}

void CVornViewWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  CVornView& view = *m_view;
  const QPoint at = e->position().toPoint();
  SMouseDrag& drag = view.Drag();
  // Set before the strip is looked at, so a press on a tab counts as a drag and grabs the mouse
  // too; the release handler ends both.
  drag.active = true;
  grabMouse();
  if (view.Tabs().Shown() && at.y() < view.AreaTop()) {
    const int hit = view.TabHitTest(at.x(), at.y());
    // Held over a scroll button, the timer scrolls on.
    view.Tabs().captured = true;
    view.Tabs().hover = hit;
    if (hit == CTabStrip::kHitRight || hit == CTabStrip::kHitLeft) {
      WriteLogStr(hit == CTabStrip::kHitRight
                      ? "CVornView::OnLButtonDown report: - setting tab redraw flag for pan right"
                      : "CVornView::OnLButtonDown report: - setting tab redraw flag for pan left");
      // The first 20 pixels are scrolled at once. Further scrolling comes from OnTick through
      // ScrollHeld while the button stays down.
      view.Tabs().ScrollBy(hit == CTabStrip::kHitRight ? 20 : -20, width());
      update();
    }
    return;
  }
  // Start and end are equal at first, so a click without movement is a drag of zero length.
  drag.x1 = drag.x2 = at.x();
  drag.y1 = drag.y2 = at.y();
  view.MouseTool().Press(*this, at.x(), at.y());
}

void CVornViewWnd::mouseMoveEvent(QMouseEvent* e) {
  CVornView& view = *m_view;
  const QPoint at = e->position().toPoint();
  SMouseDrag& drag = view.Drag();
  if (drag.active && !(e->buttons() & Qt::LeftButton)) {
    // The release went to a box that took the mouse during the drag: the
    // drag ends here, with nothing measured or selected.
    drag.active = false;
    releaseMouse();
    try {
      // Only EndDrag is called here, not Release: the gesture is broken off and does not take
      // effect.
      view.MouseTool().EndDrag(*this);
    } catch (...) {
    }
    update();
  }
  const int hit = view.TabHitTest(at.x(), at.y());
  // The strip is repainted only when another tab or button comes under the cursor, not for each
  // mouse move.
  if (hit != view.Tabs().hover) {
    view.Tabs().hover = hit;
    update();
  }
  view.MouseTool().Move(*this, at.x(), at.y());
  std::string xy, value;
  FormatStatusMouseMove(view, at.x(), at.y(), drag.active, drag.x1, drag.y1, xy, value);
  Status(kPaneMouseValue, value);
  Status(kPaneMouseXY, xy);
}

std::string CVornViewWnd::RulerMessage() const { return RulerDragMessage(*m_view); }

void CVornViewWnd::OnLButtonUpMode(QPoint at) {
  CVornView& view = *m_view;
  CMapWrap *dm = nullptr, *hf = nullptr, *wm = nullptr;
  // The release is ignored unless a project and its DM, HF and WM maps can be found. The pointers
  // serve only this test.
  if (!GetMapGroup() || !GetMap("DM", &dm) || !GetMap("HF", &hf) || !GetMap("WM", &wm)) return;
  if (view.Tabs().Shown() && at.y() < view.AreaTop()) {
    // Hits on the scroll buttons or on empty strip fail the index test, and the active tab is
    // skipped. Any other tab is shown by way of the mailbox, so the switch happens on a later
    // tick.
    const int hit = view.TabHitTest(at.x(), at.y());
    if (hit >= 0 && hit < view.Tabs().Count() && hit != view.Tabs().Active())
      view.Mailbox().PostShowMap(view.Tabs().Tabs()[hit].name, true, false);
    return;
  }
  view.MouseTool().Release(*this, at.x(), at.y());
}

void CVornViewWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) return OnRButtonUp(e->position().toPoint());
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  // Every release ends the drag and frees the mouse, before the gesture is
  // handled: a box it opens (the ruler's measurement, a water body's
  // deletion) must get the clicks on its buttons.
  SMouseDrag& drag = m_view->Drag();
  // Remembered before it is cleared, because it decides below whether the release counts. Qt sends
  // the second press of a double click as a double click event, which does not set drag.active, so
  // the release after it arrives here with dragged false.
  const bool dragged = drag.active;
  drag.active = false;
  m_view->Tabs().captured = false;
  releaseMouse();
  try {
    m_view->MouseTool().EndDrag(*this);
    // A release without a drag is passed on only if the tab strip is shown.
    if (dragged || m_view->Tabs().Shown()) OnLButtonUpMode(e->position().toPoint());
  } catch (...) {
    ReportError("CVornView::OnLButtonUp exception");
  }
  update();
}

void CVornViewWnd::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(e);
  try {
    OnDoubleClickInfo(e->position().toPoint());
  } catch (...) {
    ReportError("CVornView::OnLBnDblClick exception");
  }
}

void CVornViewWnd::OnDoubleClickInfo(QPoint at) {
  CVornView& view = *m_view;
  // Double clicks need a project and an active map; without them the tool is not asked.
  if (!GetMapGroup() || view.GetActiveMapName().empty()) return;
  view.MouseTool().DoubleClick(*this, at.x(), at.y());
}

bool CVornViewWnd::EditDesignMapPixel(int x, int y) { return vorn::EditDesignMapPixel(this, *m_view, x, y); }

// Qt counts the wheel in eighths of a degree, so an ordinary notch of 15 degrees arrives as 120 or
// -120.
void CVornViewWnd::wheelEvent(QWheelEvent* e) { m_view->MouseTool().Wheel(*this, e->angleDelta().y()); }

// One click does one thing, and the first case that applies ends the handling: the tab's menu, the
// selection, the previous view, the return to info mode, the context menu. Several clicks in a row
// thus step back to the plain view before a menu opens there.
void CVornViewWnd::OnRButtonUp(QPoint at) {
  CVornView& view = *m_view;
  try {
    CTabStrip& tabs = view.Tabs();
    if (tabs.Shown() && at.y() < view.AreaTop()) {
      const int hit = view.TabHitTest(at.x(), at.y());
      if (hit < 0 || hit >= tabs.Count() || !m_menuRunner) return;
      QMenu menu(this);
      // The tab menu's own captions; the key texts are the commands'.
      auto item = [&menu](const char* command, const char* caption) {
        // A command missing from the catalogue gets no menu entry. The command number is stored as
        // the action's data, which RunViewMenu reads to find the icon and to run the choice.
        if (const SCommandRow* record = FindCommandRecord(command))
          menu.addAction(QString::fromStdString(GetMenuCaption(command, caption)))->setData(record->first);
      };
      if (hit == tabs.Active()) {
        item("file.export_active_layer", "Export layer...");
        std::string selMap;
        const CVornView::SSelArea sel = view.GetSelArea(selMap);
        // A selection is offered for export only if it lies on the map of the clicked tab.
        if (sel.x1 != -1 && selMap == tabs.Tabs()[hit].name) item("file.export_selection", "Export selected area...");
        item("file.save_active_layer", "Save layer");
        item("file.reload_active_layer", "Reload layer");
        item("file.close_active_layer", "Close layer");
        menu.addSeparator();
        item("tools.edit_active", "Edit layer");
        menu.addSeparator();
        item("view.refresh", "Refresh");
      } else {
        // An entry carries only a command number, so the clicked tab is stored in the strip before
        // the menu runs.
        tabs.rightClicked = hit;
        item("view.show_tab_map", "Show map layer");
      }
      m_menuRunner(&menu);
      return;
    }
    // In select mode the first right click clears a selection on the shown map and keeps the mode;
    // the next one finds none and returns to info mode.
    if (view.GetMouseMode() == kMouseSelect) {
      std::string selMap;
      if (view.GetSelAreaMapName(selMap) && EqualNoCase(selMap, view.GetActiveMapName())) {
        view.ClearSelArea();
        view.RedrawMap(false);
      } else {
        view.SetMouseMode(kMouseInfo);
      }
      update();
      return;
    }
    if (view.MapDisplayIsOK() && !view.IsBaseZoom() && view.MapRedrawAllowed()) {
      view.RestorePreviousView();
      view.RedrawMap(false);
      update();
      return;
    }
    if (view.GetMouseMode() != kMouseInfo) {
      view.SetMouseMode(kMouseInfo);
      return;
    }
    if (m_menuRunner) {
      QMenu menu(this);
      // The menu is handed over empty. The property tells RunViewMenu to fill it from the main
      // window's menus.
      menu.setProperty("vornViewContext", true);
      m_menuRunner(&menu);
    }
  } catch (...) {
    ReportError("CVornView::OnRButtonUp general exception");
  }
}

namespace {

// A brush command's enabling and check mark.
void UpdateBrushCommand(CVornView& v, int mode, CCmdUI& ui) {
  CMapGroup* group = GetMapGroup();
  if (!group) return;
  CBrushTool& brush = *v.BrushTool(mode);
  const bool idle = !group->IsBusy();
  auto usable = [](CMapWrap* m) { return m && m->IsInit() && !m->GetBusyFlag(); };
  CMapWrap* map = nullptr;
  // A brush with its own map depends on that map's state, whatever is on screen. The others depend
  // on the shown map and on whether they fit its display. If the map in question cannot be found,
  // the command's state is left untouched.
  if (brush.OwnMap()) {
    if (!GetMap(brush.OwnMap(), &map) || !map) return;
    ui.Enable(idle && usable(map));
  } else {
    const std::string active = v.GetActiveMapName();
    if (active.empty() || !GetMap(active, &map) || !map) return;
    const bool fits = brush.FitsDisplay(v.GetDisplayMode()) && (!brush.NeedsIndexNames() || !v.IndexNames().empty());
    ui.Enable(fits && idle && usable(map));
  }
  // Checked only while mode and window agree: a brush window left open under another mouse mode
  // shows no mark.
  ui.SetCheck(v.GetMouseMode() == mode && v.BrushShown(mode) ? 1 : 0);
}

}  // namespace

void CVornViewWnd::OnUpdateToolsPaintDM(CCmdUI& ui) { UpdateBrushCommand(*m_view, kMouseBrushDM, ui); }

void RegisterViewWndCommands(CCommandRouter& router, CVornViewWnd* wnd) {
  QPointer<CVornViewWnd> guard(wnd);
  // The router is captured by reference and has to exist for as long as the window, whose
  // destructor removes this runner again.
  wnd->View()->SetCommandRunner([&router](int id) { return router.Execute(id); });
  // Each row is the record of view/ViewCommands.cpp with the window's handler.
  auto add = [&](const char* name, std::function<void(CVornViewWnd&)> run) {
    SCommandRow row = DeclaredCommand(name);
    const std::string handler = row.handlerName;
    // The handlers are stored in the router, so they capture copies. A false result means that the
    // window is gone; a handler that ran reports true even if it found nothing to do.
    row.run = [guard, run](int) {
      if (!guard) return false;
      run(*guard);
      return true;
    };
    // Cutting off the leading "On" turns "OnToolsPaintDM" into "OnUpdateToolsPaintDM". A handler
    // name shorter than two characters would make substr throw.
    row.updateName = "OnUpdate" + handler.substr(2);
    row.update = [guard](CCmdUI& ui) {
      if (!guard) {
        ui.Enable(false);
        return;
      }
      CViewBuffer& b = guard->View()->Buffer();
      std::lock_guard lock(b.Lock());
      ui.Enable(b.Width() > 0 && b.Height() > 0);
    };
    router.Register(ECmdOwner::kView, std::move(row));
  };
  add("view.export_screen", [](CVornViewWnd& w) {
    // Any pending repaint is done at once and the picture is taken before the file dialog opens.
    // Timers go on while the dialog runs, but changes to the map then no longer reach the saved
    // picture.
    w.repaint();
    const QImage shot = CaptureMapRect(&w, *w.View());
    if (shot.isNull()) return;
    const QString path = QFileDialog::getSaveFileName(&w, "Screen capture", QString(),
                                                      "bitmap image (*.bmp);;JPEG image (*.jpg);;PNG image (*.png)");
    if (path.isEmpty()) return;
    SaveCaptureToFile(shot, path.toStdString());
    w.update();
  });
  // The water flood tool.
  {
    SCommandRow row = DeclaredCommand("tools.flood_wm");
    row.logEntry = false;
    row.run = [guard](int) {
      if (!guard) return false;
      WriteLogStr("OnToolsFloodWM (CVornView)");
      CVornView& v = *guard->View();
      CMapWrap* wm = nullptr;
      if (!GetMapGroup() || !GetMap("WM", &wm) || !wm) return true;
      // Like the brushes, the command is a switch: a second call hides the window and leaves flood
      // mode if it is still on.
      if (guard->FloodToolsShown()) {
        guard->FloodTools()->HideTool();
        if (v.GetMouseMode() == kMouseFlood) v.SetMouseMode(kMouseInfo);
        return true;
      }
      const int d = v.GetDisplayMode();
      // Flooding is shown with hfInWm on and the other two flags off. If WM is ready but not
      // displayed, the flags are set and WM is posted; if it is displayed with other flags, they
      // are set and it is redrawn. If WM is not initialised, HF is posted unless already on
      // screen. In the remaining cases the display stays as it is.
      const bool flagsSet = v.hfInWm.load() && !v.waterTable.load() && !v.salinity.load();
      if (wm->IsInit() && d != kDisplayWM) {
        v.hfInWm = true, v.waterTable = false, v.salinity = false;
        v.Mailbox().PostShowMap("WM", d != kDisplayHF, false);
        v.RedrawMap(true);
      } else if (d == kDisplayWM && !flagsSet) {
        v.hfInWm = true, v.waterTable = false, v.salinity = false;
        v.RedrawMap(true);
      } else if (!wm->IsInit() && d != kDisplayHF) {
        v.Mailbox().PostShowMap("HF", true, false);
      }
      guard->FloodTools()->ShowTool();
      v.SetMouseMode(kMouseFlood);
      CHostUiCall().Shell().ShowWthru(11);
      return true;
    };
    row.updateName = "OnUpdateToolsFloodWM";
    row.update = [guard](CCmdUI& ui) {
      CMapGroup* group = GetMapGroup();
      CMapWrap *hf = nullptr, *wm = nullptr;
      if (!guard || !group || !GetMap("WM", &wm) || !wm) return;
      const bool hfOk = GetMap("HF", &hf) && hf && hf->IsInit() && !hf->GetBusyFlag();
      // WM need not be initialised, only not busy, because the tool can start from HF alone; HF
      // itself has to be ready.
      ui.Enable(!group->IsBusy() && group->IsProjectInit() && hfOk && !wm->GetBusyFlag());
      ui.SetCheck(guard->FloodToolsShown() && guard->View()->GetMouseMode() == kMouseFlood ? 1 : 0);
    };
    router.Register(ECmdOwner::kView, std::move(row));
  }
  // The brushes.
  struct SBrushRow {
    const char* name;
    int mode;
  };
  static const SBrushRow brushRows[] = {
      {"tools.paint_dm", kMouseBrushDM},     {"tools.paint_am", kMouseBrushAM},   {"tools.paint_tx", kMouseBrushTX},
      {"tools.paint_byte", kMouseBrushByte}, {"tools.paint_rgb", kMouseBrushRgb}, {"tools.paint_rgba", kMouseBrushRgba},
      {"tools.paint_index", kMouseBrushIndex}};
  for (const SBrushRow& b : brushRows) {
    SCommandRow row = DeclaredCommand(b.name);
    row.logEntry = false;
    // The number is copied into the handler here, because the row is moved into the router further
    // down.
    row.run = [guard, id = row.first](int) {
      if (!guard) return false;
      guard->OnBrushCommand(id);
      guard->update();
      return true;
    };
    row.updateName = "OnUpdate" + row.handlerName.substr(2);
    if (b.mode == kMouseBrushDM)
      row.update = [guard](CCmdUI& ui) {
        if (guard) guard->OnUpdateToolsPaintDM(ui);
      };
    else
      row.update = [guard, mode = b.mode](CCmdUI& ui) {
        if (guard) UpdateBrushCommand(*guard->View(), mode, ui);
      };
    router.Register(ECmdOwner::kView, std::move(row));
  }
  // Set view area and select area: the map coordinates dialog.
  auto coordsRow = [&](const char* name, bool select) {
    SCommandRow row = DeclaredCommand(name);
    row.run = [guard, select](int) {
      if (!guard) return false;
      CVornView& v = *guard->View();
      CMapWrap* map = nullptr;
      const std::string active = v.GetActiveMapName();
      if (active.empty() || !GetMap(active, &map) || !map || !map->IsInit()) return true;
      CMapCoords_dlg dlg(guard);
      dlg.m_caption = select ? "Select map area" : "Set view area";
      if (!select) dlg.m_helpPage = "https://vorn.example.org/guide/zooming.html";
      // Corners are inclusive, so the whole of a 400 by 300 map is 0, 0 to 399, 299. A selection
      // already made on this map replaces that default; the view command starts from what is
      // visible.
      SMapRect r = select ? SMapRect{0, 0, map->GetWidth() - 1, map->GetHeight() - 1} : v.VisibleRect();
      std::string selMap;
      const CVornView::SSelArea sel = v.GetSelArea(selMap);
      if (select && EqualNoCase(selMap, active) && sel.x1 >= 0) r = {sel.x1, sel.y1, sel.x2, sel.y2};
      dlg.m_coords.x1 = r.x1, dlg.m_coords.y1 = r.y1, dlg.m_coords.x2 = r.x2, dlg.m_coords.y2 = r.y2;
      dlg.SetMapSize(map->GetWidth(), map->GetHeight());
      // Only an accepted dialog returns 1. On cancel neither the selection nor the view changes,
      // and the command still counts as handled.
      if (dlg.exec() != 1) return true;
      const SMapCoords& c = dlg.m_coords;
      if (select) {
        v.SetSelArea(c.x1, c.y1, c.x2, c.y2);
        // Switching to select mode also lets a right click clear the new selection.
        v.SetMouseMode(kMouseSelect);
      } else {
        v.SetViewArea({c.x1, c.y1, c.x2, c.y2});
      }
      v.RedrawMap(false);
      guard->update();
      return true;
    };
    row.updateName = "OnUpdate" + row.handlerName.substr(2);
    row.update = [guard](CCmdUI& ui) { ui.Enable(guard && guard->View()->MapDisplayIsOK()); };
    router.Register(ECmdOwner::kView, std::move(row));
  };
  coordsRow("view.set_view_area", false);
  coordsRow("edit.select_area", true);
  add("view.copy_screen", [](CVornViewWnd& w) {
    const QImage shot = CaptureMapRect(&w, *w.View());
    // A null picture is not copied, so the clipboard keeps what it held.
    if (!shot.isNull()) QGuiApplication::clipboard()->setImage(shot);
  });
}

// Copies the picture into a temporary RGB map and leaves the writing to the map code. In a picture
// 100 high, map row 0 takes picture row 99. Returns false for an empty picture, a map that cannot
// be set up or a failed save.
bool SaveCaptureToFile(const QImage& shot, const std::string& path) {
  CMapWrap map;
  const int w = shot.width(), h = shot.height();
  if (w < 1 || h < 1 || !map.InitMap(w, h, MAPTYPE_RGB, 1.0f, false)) return false;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      // Map row 0 is the picture's bottom row.
      const QRgb c = shot.pixel(j, h - 1 - i);
      const uint8_t rgb[3] = {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))};
      map.SetPixel(j, i, rgb);
    }
  return SaveMapToFile(path.c_str(), &map, false);
}

// Serves two kinds of menu: the empty context menu, filled here from the main window's menus, and
// menus whose entries already carry command numbers.
void RunViewMenu(QMenu* menu, CMainFrame* frame) {
  if (!menu || !frame) return;
  if (menu->property("vornViewContext").toBool()) {
    // The main menu's Operations, View, Edit and Tools, and File's Export.
    const std::pair<int, const char*> parts[] = {{3, nullptr}, {2, nullptr}, {1, nullptr}, {5, "Mouse tools"}};
    for (const auto& [pos, title] : parts)
      if (QMenu* m = frame->GetTopMenu(pos)) {
        // addMenu does not take ownership, so the main window's own menus appear here and survive
        // when this one is destroyed.
        QAction* a = menu->addMenu(m);
        if (title) a->setText(title);
      }
    if (QMenu* file = frame->GetTopMenu(0)) {
      const QList<QAction*> actions = file->actions();
      // Export is found by its place, the tenth entry of File. It is left out if File is shorter
      // or that entry has no submenu.
      if (actions.size() > 9 && actions[9]->menu()) menu->addMenu(actions[9]->menu())->setText("Export");
    }
    // The states are brought up to date just before the menu opens. Its entries are the main
    // window's own actions, so the result of exec is not needed.
    frame->UpdateMenuItems(menu);
    menu->exec(QCursor::pos());
    return;
  }
  // Each command carries the bitmap the main window's menus show for it.
  for (QAction* a : menu->actions()) {
    // Entries without data, such as separators, have no command number and are passed over.
    const QAction* own = a->data().isValid() ? frame->GetAction(a->data().toInt()) : nullptr;
    if (!own || !own->isIconVisibleInMenu() || own->icon().isNull()) continue;
    a->setIcon(own->icon());
    a->setIconVisibleInMenu(true);
  }
  QAction* chosen = menu->exec(QCursor::pos());
  // exec returns null when the menu is dismissed, and then no command runs.
  if (chosen && chosen->data().isValid()) frame->RunCommand(chosen->data().toInt());
}

}  // namespace vorn
