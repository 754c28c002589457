// The run-time controls over their Qt windows: the shared table played with
// QTest on the offscreen platform, and what only real windows show.
#include "dialogs/ui/CommonCtrlWnd.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <thread>

#include "app/ui/GuiHostUi.h"
#include "support/core/CommonCtrlCases.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// GetWnd hands out an untyped pointer and the cast keeps null as null, so a null result here means
// that the control has no window.
QWidget* Wnd(CCommonCtrl& ctrl) { return static_cast<QWidget*>(ctrl.GetWnd()); }

// Plays the shared cases with real mouse and key events, and answers their questions from the
// widgets rather than from the control's stored state, so a case can catch the two drifting apart.
class CQtDriver : public ICommonCtrlDriver {
 public:
  explicit CQtDriver(QWidget* host) : m_host(host) {}
  void Place(CCommonCtrl& ctrl) override { ctrl.SetParentWnd(m_host); }
  void Click(CCommonCtrl& ctrl) override {
    QWidget* w = Wnd(ctrl);
    ASSERT_NE(w, nullptr);
    // The point is near the left edge because a check box answers clicks on its box and label, not
    // on the empty space to their right. On a control 200 wide and 20 high it is (8, 10), while
    // the centre could miss.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
  }
  void Type(CCommonCtrl& ctrl, const std::string& text) override {
    ASSERT_NE(Wnd(ctrl), nullptr);
    QTest::keyClicks(Wnd(ctrl), QString::fromStdString(text));
  }
  void Pick(CCommonCtrl& ctrl, int index) override {
    ASSERT_NE(Wnd(ctrl), nullptr);
    // Home first gives a known start whatever was selected before, then each Down moves one item:
    // index 2 is Home, Down, Down. Keys are used because setting the index in code would not count
    // as a choice by the user.
    QTest::keyClick(Wnd(ctrl), Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(Wnd(ctrl), Qt::Key_Down);
  }
  Rect32 WndRect(CCommonCtrl& ctrl) override {
    const QRect r = Wnd(ctrl) ? Wnd(ctrl)->geometry() : QRect();
    // Right and bottom are one past the last pixel, unlike QRect::right() and bottom(). A widget
    // at (50, 60) of 70 by 20 gives {50, 60, 120, 80}, and no window gives four zeros.
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
  }
  bool WndChecked(CCommonCtrl& ctrl) override {
    auto* c = qobject_cast<QCheckBox*>(Wnd(ctrl));
    return c && c->isChecked();
  }
  bool WndEnabled(CCommonCtrl& ctrl) override { return Wnd(ctrl) && Wnd(ctrl)->isEnabled(); }
  int WndCurSel(CCommonCtrl& ctrl) override {
    auto* c = qobject_cast<QComboBox*>(Wnd(ctrl));
    // -2 means that there is no combo box at all, which keeps it apart from Qt's own -1 for a box
    // with nothing selected.
    return c ? c->currentIndex() : -2;
  }
  int WndCount(CCommonCtrl& ctrl) override {
    auto* c = qobject_cast<QComboBox*>(Wnd(ctrl));
    return c ? c->count() : -2;
  }
  std::string WndText(CCommonCtrl& ctrl) override {
    QWidget* w = Wnd(ctrl);
    // Each cast yields null for another kind of widget and for a null pointer, so a control
    // without a window falls through to the last line. Push buttons and check boxes share the
    // QAbstractButton case.
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
    if (auto* d = qobject_cast<QDialog*>(w)) return d->windowTitle().toStdString();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    return "<no window>";
  }

 private:
  // Not owned: the fixture's host has to outlive each use of the driver.
  QWidget* m_host;
};

class CommonCtrlWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHostUi(&gui);
    host = std::make_unique<QWidget>();
    host->resize(640, 400);
    // A child widget counts as visible only while its parent is shown, so the tests that check
    // isVisible need the host on screen.
    host->show();
  }
  void TearDown() override {
    host.reset();
    // No event loop runs between tests, and deferred deletions wait until they are sent
    // explicitly. They are sent while gui is still the host UI, so windows left over from one test
    // do not reach the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetHostUi(nullptr);
  }
  CGuiHostUi gui;
  std::unique_ptr<QWidget> host;
};

TEST_F(CommonCtrlWndTest, SharedCasesOverTheQtWindows) {
  CQtDriver driver(host.get());
  RunCommonCtrlCases(driver);
}

TEST_F(CommonCtrlWndTest, EachKindGetsItsWidgetInItsParent) {
  // The class is compared by name through inherits(), which also accepts a class derived from the
  // one listed.
  const struct {
    VarTypeID type;
    const char* widgetClass;
  } cases[] = {
      {VarID_ComUI_Button, "QPushButton"}, {VarID_ComUI_Check, "QCheckBox"}, {VarID_ComUI_Combo, "QComboBox"},
      {VarID_ComUI_Edit, "QLineEdit"},     {VarID_ComUI_Static, "QLabel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widgetClass);
    CVar var;
    ASSERT_TRUE(var.Create(c.type, "Ctrl"));
    CCommonCtrl* ctrl = CommonCtrlOf(&var);
    ctrl->SetParentWnd(host.get());
    ASSERT_TRUE(ctrl->ShowUI());
    QWidget* w = Wnd(*ctrl);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(c.widgetClass));
    EXPECT_EQ(w->parentWidget(), host.get());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->font(), host->font());
    EXPECT_TRUE(ctrl->HideUI());
    // Hiding gives the window up rather than making it invisible: the control's pointer is null at
    // once, even if the widget itself is deleted later.
    EXPECT_EQ(ctrl->GetWnd(), nullptr);
  }
  CCommonCtrl_Combo combo;
  combo.SetParentWnd(host.get());
  combo.ShowUI();
  EXPECT_FALSE(qobject_cast<QComboBox*>(Wnd(combo))->isEditable());
}

TEST_F(CommonCtrlWndTest, TheDialogTakesCaptionAndDialogUnitsFromItsTemplateThenPixelsFromItsPosition) {
  CCommonCtrl_Dlg dlg;
  dlg.SetText("Run-time controls");
  dlg.SetPos(-1, -1, 0, 0);
  ASSERT_TRUE(dlg.ShowUI());
  auto* d = qobject_cast<QDialog*>(Wnd(dlg));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle().toStdString(), "Run-time controls");
  // Not modal, so ShowUI returns with the dialog still up and the test can go on.
  EXPECT_FALSE(d->isModal());
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(dlg.HideUI());

  CCommonCtrl_Dlg sized;
  sized.SetPos(-1, -1, 200, 100);
  ASSERT_TRUE(sized.ShowUI());
  // Given a size, the dialog takes it as pixels: 200 by 100 comes out as exactly that, with no
  // scaling by the font.
  EXPECT_EQ(Wnd(sized)->size(), QSize(200, 100));
}

TEST_F(CommonCtrlWndTest, EscapeIsIgnoredOnlyWhileTheDialogHasAParentWindow) {
  CCommonCtrl_Dlg placed;
  placed.SetParentWnd(host.get());
  ASSERT_TRUE(placed.ShowUI());
  QTest::keyClick(Wnd(placed), Qt::Key_Escape);
  EXPECT_TRUE(Wnd(placed)->isVisible());

  CCommonCtrl_Dlg free;
  ASSERT_TRUE(free.ShowUI());
  QTest::keyClick(Wnd(free), Qt::Key_Escape);
  // Escape hides the Qt window but leaves it in the control's hands: Wnd still returns it here,
  // and the HideUI that follows still succeeds.
  EXPECT_FALSE(Wnd(free)->isVisible());
  EXPECT_TRUE(free.HideUI());
}

TEST_F(CommonCtrlWndTest, AParentThatIsNoLiveWidgetIsRefusedNotFollowed) {
  CReportCapture rep;
  CCommonCtrl_Button button;
  // A non-null address with no widget behind it. The show has to turn it down without reading
  // through it, as a null check alone would let it pass.
  button.SetParentWnd(reinterpret_cast<void*>(uintptr_t(0x5A5A5A50)));
  EXPECT_FALSE(button.ShowUI());
  EXPECT_EQ(rep.Errors(), Msgs({"CCommonCtrl_Button::ShowUI error:\r\n - call to create failed"}));
  EXPECT_FALSE(button.IsShown());
  button.SetParentWnd(host.get());
  // A failed show leaves nothing behind that blocks the next one: with a live parent the same
  // button comes up.
  EXPECT_TRUE(button.ShowUI());
}

TEST_F(CommonCtrlWndTest, AShowFromAWorkerThreadMakesNoWindow) {
  CReportCapture rep;
  CCommonCtrl_Check check;
  // Starts as true, so the false expected below can come only from the worker's ShowUI. The join
  // makes that write visible to this thread.
  bool shown = true;
  std::thread worker([&] { shown = check.ShowUI(); });
  worker.join();
  EXPECT_FALSE(shown);
  EXPECT_EQ(rep.Errors(), Msgs({"CCommonCtrl_Check::ShowUI error:\r\n - call to create failed"}));
  EXPECT_EQ(check.GetWnd(), nullptr);
}

TEST_F(CommonCtrlWndTest, AWorkerChangesOnlyTheStoredStateAndItsHideTakesTheWindowDownOnTheGuiThread) {
  CCommonCtrl_Edit edit;
  edit.SetParentWnd(host.get());
  ASSERT_TRUE(edit.ShowUI());
  // The QPointer turns null when the widget is destroyed, which lets the test tell a window still
  // waiting for deletion from one that is gone.
  QPointer<QWidget> w = Wnd(edit);
  std::string read;
  bool hidden = false;
  std::thread worker([&] {
    edit.SetText("from the worker");
    edit.SetPos(50, 60, 70, 20);
    read = edit.GetText();
    hidden = edit.HideUI();
  });
  worker.join();
  EXPECT_EQ(read, "from the worker");
  EXPECT_TRUE(hidden);
  // The worker's hide has already returned true, yet the widget still exists, because this thread
  // has run no events since. It also still shows the text and place it had before the worker's
  // SetText and SetPos.
  ASSERT_FALSE(w.isNull());
  EXPECT_EQ(qobject_cast<QLineEdit*>(w.data())->text().toStdString(), "Edit box");
  EXPECT_NE(w->pos(), QPoint(50, 60));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // processEvents delivers what the worker queued for this thread but does not carry out deferred
  // deletions. The second flush is needed for a deletion that is asked for during this call.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

TEST_F(CommonCtrlWndTest, ACallbackMayHideItsOwnControlDuringTheClick) {
  CCommonCtrl_Button button;
  button.SetParentWnd(host.get());
  // Qt is still inside the button's mouse handling when this runs, so the widget's deletion has to
  // wait until the click is over. The flush below then carries it out.
  button.AddCallback("BN_CLICKED", [](const char*, CCommonCtrl* ctrl) { ctrl->HideUI(); });
  ASSERT_TRUE(button.ShowUI());
  QPointer<QWidget> w = Wnd(button);
  QTest::mouseClick(w, Qt::LeftButton);
  EXPECT_FALSE(button.IsShown());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

TEST_F(CommonCtrlWndTest, LosingFocusFiresKillFocus) {
  CCommonCtrl_Edit edit;
  edit.SetParentWnd(host.get());
  edit.AddCallback("ON_EN_KILLFOCUS", CallbackEvent);
  ASSERT_TRUE(edit.ShowUI());
  // Cleared after the show, so that the log holds nothing but what the focus event causes.
  CommonCtrlCaseLog().clear();
  // The event is sent straight to the widget, so the test does not depend on the platform making a
  // window active.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(Wnd(edit), &out);
  EXPECT_EQ(CommonCtrlCaseLog(), "ON_EN_KILLFOCUS");
}

TEST_F(CommonCtrlWndTest, AWindowTakenDownWithItsParentLeavesTheStoredState) {
  CCommonCtrl_Edit edit;
  edit.SetParentWnd(host.get());
  // An empty text first, since a new edit starts with "Edit box" and the typed letters would
  // otherwise join it instead of giving exactly "kept".
  edit.SetText("");
  ASSERT_TRUE(edit.ShowUI());
  QTest::keyClicks(Wnd(edit), "kept");
  EXPECT_EQ(edit.GetText(), "kept");
  // Destroying the parent destroys the edit's widget behind the control's back. The control must
  // notice this, keep the typed text, and still accept HideUI.
  host.reset();
  EXPECT_EQ(edit.GetWnd(), nullptr);
  EXPECT_EQ(edit.GetText(), "kept");
  EXPECT_TRUE(edit.HideUI());
  EXPECT_FALSE(edit.IsShown());
}

}  // namespace
}  // namespace vorn
