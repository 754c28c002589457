// The variable editor's windows, offscreen: the tree editor driven by Qt
// Test, the prompts of VarUI_EditVar, and a worker's call carried to the GUI
// thread.
#include <gtest/gtest.h>
#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/ui/GuiHostUi.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "dialogs/ui/SmallDialogs.h"
#include "dialogs/ui/VarEditorUi.h"
#include "dialogs/ui/VarListTree_dlg.h"
#include "extensions/hostapi/HostApi.h"
#include "gui/ModalAnswer.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Reads the top level only, so a sub-list shows up as one label and its children are not visited.
// The labels come in tree order, which lets a test compare order and text in one check.
QStringList TopLabels(const QTreeWidget* tree) {
  QStringList labels;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) labels << tree->topLevelItem(i)->text(0);
  return labels;
}

// Matches by prefix because the rest of a label changes with the dialog's flags and the value:
// "Width" finds both "Width (int) = 5" and "Width = 5". The first match wins, and null comes back
// when none fits.
QTreeWidgetItem* TopItem(const QTreeWidget* tree, const QString& prefix) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->text(0).startsWith(prefix)) return tree->topLevelItem(i);
  return nullptr;
}

// As a user's: the first click presses the item, the second comes as a
// double click (Qt Test sends only the latter for a double click).
void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* item) {
  // The rectangle is in viewport coordinates, so the clicks below go to the viewport and not to
  // the tree widget itself.
  const QPoint at = tree->visualItemRect(item).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// Turns a whole variable, children included, into text, so that two states can be compared in one
// go. The check inside is an EXPECT because a fatal ASSERT cannot be used in a function that
// returns a value.
std::string XmlOf(const CVar& var) {
  std::string xml;
  EXPECT_TRUE(Vornxml_WriteString(&var, xml));
  return xml;
}

// A settings-like branch: "Width", an unnamed int, "Shown" and a sub-list.
class VarListTreeDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_branch.Create(VarID_varlist, "Local"));
    CVarList* list = List();
    list->SetValueA("Width", int32_t(5));
    // SetValueA finds its item by name, so the nameless one is created directly and filled through
    // the returned pointer.
    CVar* unnamed = nullptr;
    ASSERT_TRUE(list->Create(VarID_int, nullptr, &unnamed));
    ASSERT_TRUE(unnamed->Set(int32_t(5)));
    list->SetValueA("Shown", true);
    // The dotted name makes a sub-list "Paths" holding "Home"; at top level the tree then shows
    // four items.
    list->SetValueA("Paths.Home", std::string("/home/me"));
  }
  // The pointer belongs to m_branch and is valid only as long as the fixture's variable lives.
  CVarList* List() { return m_branch.As<CVarList>(); }
  CVar m_branch;
};

TEST_F(VarListTreeDlg, LabelsFollowTheFlags) {
  for (bool types : {true, false}) {
    CVarListTree_dlg dlg;
    dlg.m_showTypes = types;
    ASSERT_TRUE(dlg.AttachList(List()));
    QStringList labels;
    bool lines = false;
    QSize minimum;
    // The answer is set up before exec(), which blocks until the dialog closes. It therefore has
    // to end by pressing a button, and it copies what it saw into locals for the checks
    // afterwards.
    AnswerModal<CVarListTree_dlg>([&](CVarListTree_dlg& d) {
      labels = TopLabels(d.Tree());
      lines = d.Tree()->rootIsDecorated();
      minimum = d.minimumSize();
      d.CancelButton()->click();
    });
    // The dialog's own results are 1 for OK and 2 for Cancel, not Qt's usual 1 and 0.
    EXPECT_EQ(dlg.exec(), 2);
    // Turning types off drops "(int)" from "Width" but not from the unnamed item, which would
    // otherwise have nothing in front of its value.
    if (types)
      EXPECT_EQ(labels, QStringList({"Width (int) = 5", "(int) = 5", "Shown (bool) = true", "Paths (varlist)"}));
    else
      EXPECT_EQ(labels, QStringList({"Width = 5", "(int) = 5", "Shown = true", "Paths"}));
    EXPECT_TRUE(lines);
    EXPECT_EQ(minimum, QSize(400, 250));
  }
}

TEST_F(VarListTreeDlg, DoubleClickFlipsABoolWhenValuesShowElseOpensThePrompt) {
  {
    CVarListTree_dlg dlg;
    ASSERT_TRUE(dlg.AttachList(List()));
    QString after;
    AnswerModal<CVarListTree_dlg>([&](CVarListTree_dlg& d) {
      QTreeWidgetItem* item = TopItem(d.Tree(), "Shown");
      DoubleClick(d.Tree(), item);
      after = item->text(0);
      d.OkButton()->click();
    });
    EXPECT_EQ(dlg.exec(), 1);
    EXPECT_EQ(after, QString("Shown (bool) = false"));
    // The fallback is the opposite of the expected value, so a missing item fails the check as
    // well as a wrong one.
    EXPECT_FALSE(List()->ValueOr<bool>("Shown", true));
  }
  {
    CVarListTree_dlg dlg;
    // With values hidden a flip could not be seen in the label, so the double click asks for the
    // value instead.
    dlg.m_showValues = false;
    ASSERT_TRUE(dlg.AttachList(List()));
    QString promptTitle;
    bool promptText = false;
    AnswerModal<CVarListTree_dlg>([&](CVarListTree_dlg& d) {
      // The prompt opens inside the double click and blocks it, so its answer has to be waiting
      // before the click is sent.
      AnswerModal<CTextEdit_dlg>([&](CTextEdit_dlg& p) {
        promptTitle = p.windowTitle();
        // The first block committed false to the shared list, hence "0" here; typing "1" brings it
        // back to true.
        promptText = p.LineEdit()->text() == "0";
        p.LineEdit()->setText("1");
        p.OkButton()->click();
      });
      DoubleClick(d.Tree(), TopItem(d.Tree(), "Shown"));
      d.OkButton()->click();
    });
    EXPECT_EQ(dlg.exec(), 1);
    EXPECT_EQ(promptTitle, QString("Enter boolean value (0 or 1)"));
    EXPECT_TRUE(promptText);
    EXPECT_TRUE(List()->ValueOr<bool>("Shown", false));
  }
}

TEST_F(VarListTreeDlg, DeleteAsksAndOkRemovesTheItemFromTheList) {
  CReportCapture rep;  // answers OK, the question's default
  CVarListTree_dlg dlg;
  ASSERT_TRUE(dlg.AttachList(List()));
  QStringList labels;
  AnswerModal<CVarListTree_dlg>([&](CVarListTree_dlg& d) {
    // The Delete key acts on the current item, so that is set first.
    d.Tree()->setCurrentItem(TopItem(d.Tree(), "Width"));
    QTest::keyClick(d.Tree(), Qt::Key_Delete);
    labels = TopLabels(d.Tree());
    d.OkButton()->click();
  });
  EXPECT_EQ(dlg.exec(), 1);
  EXPECT_EQ(rep.Queries(), Msgs{"Delete 'Width'?"});
  EXPECT_EQ(labels, QStringList({"(int) = 5", "Shown (bool) = true", "Paths (varlist)"}));
  EXPECT_FALSE(List()->ItemExistsA("Width"));
  EXPECT_EQ(List()->GetCount(), 3);
  // Committing must leave the list inside its variable: a list swapped out or detached by OK would
  // have another owner.
  EXPECT_EQ(List()->GetOwner(), &m_branch);
}

TEST_F(VarListTreeDlg, CancelAfterEditsLeavesTheListAsItWas) {
  // The snapshot covers the whole branch, so a change to any item, its order or the sub-list would
  // show, not just the two edits made below.
  const std::string before = XmlOf(m_branch);
  CReportCapture rep;
  CVarListTree_dlg dlg;
  ASSERT_TRUE(dlg.AttachList(List()));
  AnswerModal<CVarListTree_dlg>([&](CVarListTree_dlg& d) {
    DoubleClick(d.Tree(), TopItem(d.Tree(), "Shown"));
    d.Tree()->setCurrentItem(TopItem(d.Tree(), "Width"));
    QTest::keyClick(d.Tree(), Qt::Key_Delete);
    d.CancelButton()->click();
  });
  EXPECT_EQ(dlg.exec(), 2);
  EXPECT_EQ(XmlOf(m_branch), before);
}

TEST_F(VarListTreeDlg, WithoutAListItSaysSoAndCancels) {
  CReportCapture rep;
  CVarListTree_dlg dlg;
  // No answer is prepared, since the dialog has to end by itself; if it stayed open, exec() would
  // not return.
  EXPECT_EQ(dlg.exec(), 2);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(rep.Notes(), Msgs{"CVarListTree_dlg::OnInitDialog error:\r\n - no list attached!"});
}

TEST_F(VarListTreeDlg, TheDialogHostOpensItWithTheCallersTitle) {
  CGuiHostUi gui;
  SetHostUi(&gui);
  QString title;
  AnswerModal<CVarListTree_dlg>([&](CVarListTree_dlg& d) {
    title = d.windowTitle();
    DoubleClick(d.Tree(), TopItem(d.Tree(), "Shown"));
    d.OkButton()->click();
  });
  SVarListTreeOptions options;
  EXPECT_TRUE(CHostUiCall().Dialogs().EditVarListTree(List(), "Filter settings", options));
  EXPECT_EQ(title, QString("Filter settings"));
  EXPECT_FALSE(List()->ValueOr<bool>("Shown", true));

  // The list now holds false. The second run flips it to true in the dialog and presses OK, yet
  // the caller still gets true back while the list keeps false.
  options.noCommit = true;
  AnswerModal<CVarListTree_dlg>([&](CVarListTree_dlg& d) {
    DoubleClick(d.Tree(), TopItem(d.Tree(), "Shown"));
    d.OkButton()->click();
  });
  EXPECT_TRUE(CHostUiCall().Dialogs().EditVarListTree(List(), "Filter settings", options));
  EXPECT_FALSE(List()->ValueOr<bool>("Shown", true)) << "no commit: OK leaves the list";
  // The host is a local object, so the global pointer to it is cleared before it goes out of
  // scope.
  SetHostUi(nullptr);
}

// The layout values come from the dialog window settings, made with their
// defaults when missing; a settings key keeps the window's size.
TEST_F(VarListTreeDlg, LayoutAndSizeLiveInTheWindowSettings) {
  CAppFixture fx;
  auto setting = [&](const char* name) {
    // Starts at -1, a value that none of the checks below expects.
    int v = -1;
    fx.App().GetWndSetting(2, 96, name, VarID_int, &v, false, false);
    return v;
  };
  {
    // Constructing the dialog is enough to write the defaults; it is never run here.
    CVarListTree_dlg dlg;
    EXPECT_EQ(dlg.m_metrics.buttonW, 75);
    EXPECT_EQ(setting("StdDlg.Buttons.cx"), 75);
    EXPECT_EQ(setting("StdDlg.Buttons.cy"), 22);
    EXPECT_EQ(setting("StdDlg.Margin"), 10);
    EXPECT_EQ(setting("StdDlg.Spacing"), 8);
  }
  const int margin = 14, cx = 520, cy = 300;
  fx.App().SetWndSetting(2, 96, "StdDlg.Margin", VarID_int, &margin);
  fx.App().SetWndSetting(2, 96, "VarTree.Wnd.cx", VarID_int, &cx);
  fx.App().SetWndSetting(2, 96, "VarTree.Wnd.cy", VarID_int, &cy);
  QSize opened;
  QRect tree;
  AnswerModal<CVarListTree_dlg>([&](CVarListTree_dlg& d) {
    opened = d.size();
    tree = d.Tree()->geometry();
    // The new size must be stored even though the dialog is then cancelled: Cancel drops edits to
    // the list, not the window's size.
    d.resize(610, 330);
    d.CancelButton()->click();
  });
  SVarListTreeOptions options;
  options.settingsKey = "VarTree.Wnd";
  EXPECT_FALSE(RunVarListTree(nullptr, List(), "Paths", options));
  EXPECT_EQ(opened, QSize(520, 300));
  // Margin 14 on both sides, spacing 8 and a button column of 75 leave 521 - 28 - 8 - 75 = 410 for
  // the width, and 300 - 28 + 1 = 273 for the height.
  EXPECT_EQ(tree, QRect(14, 14, 521 - 2 * 14 - 8 - 75, 300 - 2 * 14 + 1));
  EXPECT_EQ(setting("VarTree.Wnd.cx"), 610);
  EXPECT_EQ(setting("VarTree.Wnd.cy"), 330);
}

// ---- VarUI_EditVar's windows ----

TEST(VarEditorUi, StringsOpenMultiLineAt350By200) {
  CVar var;
  ASSERT_TRUE(var.Create(VarID_string, "Note"));
  ASSERT_TRUE(var.Set(std::string("old")));
  QSize size;
  bool multi = false;
  AnswerModal<CTextEdit_dlg>([&](CTextEdit_dlg& d) {
    size = d.size();
    // The prompt has both edits, and exactly the multi-line one must be showing.
    multi = d.TextEdit()->isVisible() && !d.LineEdit()->isVisible();
    d.TextEdit()->setPlainText("one\ntwo");
    d.OkButton()->click();
  });
  EXPECT_TRUE(EditVarWithGui(nullptr, &var, nullptr, nullptr));
  EXPECT_EQ(size, QSize(350, 200));
  EXPECT_TRUE(multi);
  EXPECT_EQ(var.ToText(), "one\ntwo");
}

TEST(VarEditorUi, TheColourDialogSeesAndGivesBgrWords) {
  CVar var;
  ASSERT_TRUE(var.Create(VarID_colour, "Sky"));
  // Three different channel values, so a swap of red and blue on the way in would show as 0x33,
  // 0x22, 0x11. The colour picked below tests the way out in the same manner.
  ASSERT_TRUE(var.Set(ColourRGB{0x11, 0x22, 0x33}));
  QColor shown;
  AnswerModal<QColorDialog>([&](QColorDialog& d) {
    shown = d.currentColor();
    d.setCurrentColor(QColor(0xA0, 0xB0, 0xC0));
    d.accept();
  });
  EXPECT_TRUE(EditVarWithGui(nullptr, &var, nullptr, nullptr));
  EXPECT_EQ(shown, QColor(0x11, 0x22, 0x33));
  ColourRGB c{};
  ASSERT_TRUE(var.Get(c));
  EXPECT_EQ(c.r, 0xA0);
  EXPECT_EQ(c.g, 0xB0);
  EXPECT_EQ(c.b, 0xC0);
}

// A plug-in's "var.EditUI" on a worker: the prompt runs on the GUI thread
// while the worker waits for its answer.
TEST(VarEditorUi, AWorkersEditIsCarriedToTheGuiThread) {
  CGuiHostUi gui;
  SetHostUi(&gui);
  CVar var;
  ASSERT_TRUE(var.Create(VarID_int, "Radius"));
  ASSERT_TRUE(var.Set(int32_t(5)));
  std::atomic<bool> onGuiThread{false};
  QString title;
  AnswerModal<CTextEdit_dlg>([&](CTextEdit_dlg& d) {
    // Checks both the thread running this answer and the thread the dialog belongs to.
    onGuiThread = QThread::currentThread() == qApp->thread() && d.thread() == qApp->thread();
    title = d.windowTitle();
    d.LineEdit()->setText("42");
    d.OkButton()->click();
  });
  // -1 means the worker has not returned yet; afterwards it is 1 for an accepted edit and 0 for a
  // refused one.
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = ExtFunc_var_EditUI(nullptr, &var, "Brush radius") ? 1 : 0; });
  // The main thread has to keep processing events here, because the worker's prompt runs on it.
  // Joining straight away would leave each thread waiting for the other.
  QElapsedTimer clock;
  clock.start();
  while (answer.load() == -1 && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // The worker uses the host, so it is joined before the host is taken away.
  worker.join();
  SetHostUi(nullptr);
  EXPECT_EQ(answer.load(), 1);
  EXPECT_TRUE(onGuiThread);
  // The caller's title wins over the variable's own name, "Radius".
  EXPECT_EQ(title, QString("Brush radius"));
  int32_t value = 0;
  ASSERT_TRUE(var.Get(value));
  EXPECT_EQ(value, 42);
}

}  // namespace
}  // namespace vorn
