#pragma once
// The drawn side of the simple progress window (core/progress/ProgressDlg.h):
// a frameless box over the main window with a bar and, with option 4, a
// Cancel button, laid out in dialog units (dialogs/ProgressWndRules.h).
//
// Widgets change only on the GUI thread. A view asked for on a worker makes
// its widget through the GUI's event queue; a window shown or counted by a
// worker is followed by the widget's own poll timer. While a window with
// Cancel is shown it is application-modal: the caller's loop runs the
// window's events (PumpMessages), and only its button takes input, so no
// menu command or key can run inside the operation it reports on.
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <mutex>

#include "core/progress/ProgressDlg.h"

class QProgressBar;
class QPushButton;

namespace vorn {

class CProgressDlgWnd;

// Shared by the view (any thread) and its widget (GUI thread): the model
// while it lives, and the widget once made (a top-level window that only the
// view deletes). The lock is a leaf.
struct SProgressDlgLink {
  std::mutex lock;
  CCalcProgress_dlg* dlg = nullptr;
  CProgressDlgWnd* wnd = nullptr;
  QPointer<QWidget> centreOn;  // read on the GUI thread only
};

class CProgressDlgWnd : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPollMs = 100;
  explicit CProgressDlgWnd(std::shared_ptr<SProgressDlgLink> link);

  // Lays out for the options, centres over the parent, shows (modal with
  // Cancel) without taking the focus.
  void ShowFor(int options);
  void HideBox();
  void SetBarPos(int percent);
  void SetCaption(const QString& caption);
  QProgressBar* Bar() const { return m_bar; }
  QPushButton* CancelButton() const { return m_cancel; }
  // One run of the poll: follows the model's shown state, bar and caption.
  void Poll();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnCancel();

  std::shared_ptr<SProgressDlgLink> m_link;
  QProgressBar* m_bar;
  QPushButton* m_cancel;
  QTimer m_poll;
  int m_options = 0;
};

class CProgressDlgView : public IProgressDlgView {
 public:
  CProgressDlgView(CCalcProgress_dlg& dlg, QWidget* parent);
  ~CProgressDlgView() override;

  bool IsViewThread() const override;
  void ShowView(int options) override;
  void HideView() override;
  void SetCaption(const std::string& caption) override;
  void SetBarPos(int percent) override;
  // With dispatch: the GUI's pending events (the window being modal, only
  // its own take input); without: the bar is repainted at once.
  void PumpMessages(bool dispatch) override;

  // The widget (GUI thread), made when missing.
  CProgressDlgWnd* Window();

 private:
  std::shared_ptr<SProgressDlgLink> m_link;
};

}  // namespace vorn
