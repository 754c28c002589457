#pragma once
// CLogView, the event log: a modeless "Event log" window over the text that
// the error reports append (dialogs/LogViewRules.h). The object attaches to
// the application's event-log sink when constructed (start-up, before any
// window exists), so that reports from before come first, and detaches
// before it goes. Its window is made on the first showing; the close box and
// "Close" only hide it. The frame's view tick runs UpdateFromTimer.
//
// Threads: AddText from any thread (the store only); everything else on the
// GUI thread.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "dialogs/LogViewRules.h"

class QPushButton;

namespace vorn {

class CEventLogSink;
class CReadOnlyEdit;
class CLogViewWnd;

class CLogView {
 public:
  // sink: null for a log that only takes AddText (tests).
  CLogView(CEventLogSink* sink, QWidget* parent);
  ~CLogView();
  CLogView(const CLogView&) = delete;
  CLogView& operator=(const CLogView&) = delete;

  void AddText(const std::string& text) { m_store.AddText(text); }
  // The main window, once it exists (the log is made before it).
  void SetParentWnd(QWidget* parent);
  void CreateWnd();
  void ShowWnd();
  void HideWnd();
  bool IsShown() const { return m_shown; }
  // The frame's 50 ms tick: pops up (with a beep) and refreshes the text.
  void UpdateFromTimer();
  void OnClearLog();
  void OnCopyText();
  void SetButtons(const SLogViewButtons& buttons);
  void LayoutControls();

  CLogViewWnd* Window() const { return m_wnd.data(); }
  CReadOnlyEdit* Edit() const;
  CLogViewStore& Store() { return m_store; }

 private:
  void SetEditText(const std::string& text);

  CLogViewStore m_store;
  CEventLogSink* m_sink;
  QPointer<QWidget> m_parent;
  QPointer<CLogViewWnd> m_wnd;
  SLogViewButtons m_buttons;
  bool m_shown = false;
  std::string m_shownText;  // what the edit holds
};

class CLogViewWnd : public QDialog {
  Q_OBJECT
 public:
  CLogViewWnd(CLogView& owner, QWidget* parent);
  CReadOnlyEdit* m_edit;
  QPushButton* m_close;
  QPushButton* m_clear;
  QPushButton* m_copy;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CLogView& m_owner;
};

}  // namespace vorn
