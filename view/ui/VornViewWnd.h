#pragma once
// The map view's window: the centre of the main frame. Hands its size to
// the view, paints the view's buffer (map row 0 at the bottom) or the text
// that stands instead of the map, and runs the view's 50 ms timer: the
// frame's share of it, then the redraw mailbox.
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "view/ViewCommands.h"
#include "view/VornView.h"

namespace vorn {

class CMapGroup;

// A view colour (0x00BBGGRR) as Qt's.
QRgb ToQRgb(ViewColour colour);
// The display buffer as an image, row 0 at the top (the highest map rows):
// the picture as it appears on screen.
QImage BufferToImage(const CViewBuffer& buffer);
// The text drawn instead of the map, empty when the map is drawn.
QString ViewMessageText(const CVornView& view, CMapGroup* group);

// The palette command's chooser: "Select palette" over the view window,
// sized by "PaletteSel.cx" / "PaletteSel.cy".
PaletteChooser ChoosePaletteDlg(QWidget* parent);

class CVornViewWnd : public QWidget {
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
  void InitStatusBar();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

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
};

}  // namespace vorn
