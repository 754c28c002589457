#pragma once
// The calculation progress window: a tool window over the main frame that
// shows what the project's progress model (project/calcthread/ProgressModel.h)
// decides: caption, stage list, grid picture, bar, time left and the
// two-step Cancel. The project calls it as its ICalcProgressWnd from any
// thread; those calls only change the model and ask the GUI thread to
// redraw. Its own timer ("Progress.TimerInterval") ticks the model and draws
// its state. Installed on the project with CMapGroup::SetProgressWnd once
// the frame exists, removed before it goes.
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include "dialogs/ProgressWndRules.h"
#include "project/calcthread/ProgressModel.h"

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace vorn {

class CCalcProgress_dlg3 : public QDialog, public ICalcProgressWnd {
  Q_OBJECT
 public:
  // model: the project's (GetProgressModel); grid: where the grid map is
  // taken from; frame: the main window it centres on and hides with.
  CCalcProgress_dlg3(CCalcProgressModel& model, IProgressGridSource* grid, QWidget* frame);
  ~CCalcProgress_dlg3() override;

  // ICalcProgressWnd (any thread)
  void SetShowProgBar(bool on) override { m_model.SetShowProgBar(on), Post(); }
  void SetEstimateTime(bool on) override { m_model.SetEstimateTime(on), Post(); }
  void SetMode(int mode) override { m_model.SetMode(mode), Post(); }
  void SetPaletteMode(int paletteMode) override { m_model.SetPaletteMode(paletteMode), Post(); }
  void SetTitle(const std::string& title) override { m_model.SetTitle(title), Post(); }
  void Reset() override { m_model.Reset(), Post(); }
  void ShowWanted() override;
  void RequestHide() override { m_model.RequestHide(), Post(); }
  bool IsShown() const override { return m_model.IsShown(); }
  bool IsWanted() const override { return m_model.IsWanted(); }
  void Hide() override;
  void ShowNoActivate() override;

  // GUI thread: one timer tick (Tick, then draw), and drawing the state.
  void OnTimer();
  void Sync();
  int GetTimerInterval() const { return m_interval; }
  // What is drawn (tests, screenshots).
  QListWidget* StageList() const { return m_list; }
  QProgressBar* Bar() const { return m_bar; }
  QLineEdit* TimeEdit() const { return m_edit; }
  QPushButton* CancelButton() const { return m_cancel; }
  const QImage& GridImage() const { return m_gridImage; }
  QRect GridTarget() const { return m_gridTarget; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Post();
  // The minimising frame asks on the GUI thread and sees the result at once.
  void SyncHereOrPost();
  void OnCancel();
  void ShowFirst();
  void LayoutControls();
  void DrawGrid();
  bool FrameMinimised() const;

  CCalcProgressModel& m_model;
  IProgressGridSource* m_grid;
  QPointer<QWidget> m_frame;
  QListWidget* m_list;
  QProgressBar* m_bar;
  QLineEdit* m_edit;
  QPushButton* m_cancel;
  QTimer m_timer;
  int m_interval = 100;
  bool m_centred = false;
  CCalcProgressModel::SState m_drawn;  // what the widgets show
  bool m_laidOut = false;
  QImage m_gridImage;
  SGridLayout m_gridLayout;
  QRect m_gridTarget;
  QRect m_gridBorder;
};

}  // namespace vorn
