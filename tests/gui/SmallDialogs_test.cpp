// The shared small dialogs and the choosers of the window services,
// answered from a timer while their modal loops run offscreen.
#include "dialogs/ui/SmallDialogs.h"

#include <gtest/gtest.h>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/ui/GuiHostUi.h"
#include "core/ComboSelector.h"
#include "core/FileSelector.h"
#include "dialogs/ui/SmallControls.h"
#include "gui/ModalAnswer.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

TEST(MapCoordsDlg, OneCorrectionAndOneNoticePerOk) {
  // Takes the dialog's notes, so they can be compared afterwards.
  CReportRecorder rec;
  CMapCoords_dlg dlg;
  // The wrong way round on purpose: x1 = 5 exceeds x2 = 2.
  dlg.m_coords.x1 = 5;
  dlg.m_coords.x2 = 2;
  int presses = 0;
  std::string afterFirst;
  // Runs inside exec() below, so both key presses happen while the dialog is open. What it sees is
  // copied to locals, since the fields may change again with the second press.
  AnswerModal<CMapCoords_dlg>([&](CMapCoords_dlg& d) {
    QTest::keyClick(&d, Qt::Key_Return);  // OK: swapped, stays open
    ++presses;
    afterFirst = (d.Edit(0)->text() + "," + d.Edit(1)->text()).toStdString();
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(&d, Qt::Key_Return);  // OK again: accepted
    ++presses;
  });
  EXPECT_EQ(dlg.exec(), 1);
  // Shows that the answer ran to its end; without it the checks inside could be skipped unnoticed.
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(afterFirst, "2,5");
  // A single note for two presses: the second OK found 2 and 5 in order and had nothing to report.
  EXPECT_EQ(rec.Notes(), std::vector<std::string>({"Input error: x1 exceeds x2."}));
  EXPECT_EQ(dlg.m_coords.x1, 2);
  EXPECT_EQ(dlg.m_coords.x2, 5);
}

TEST(MapCoordsDlg, HelpLinkSevenAndSixDialogUnitsFromLeftAndBottom) {
  CMapCoords_dlg dlg;
  QPoint pos;
  int px = 0, py = 0;
  AnswerModal<CMapCoords_dlg>([&](CMapCoords_dlg& d) {
    // Converted here, with the dialog open, because the result depends on its font.
    DLUToPixels(&d, 7, 6, px, py);
    EXPECT_EQ(d.HelpLink()->GetText(), "On-line help");
    EXPECT_TRUE(d.HelpLink()->IsShown());
    pos = d.HelpLink()->pos();
    // py changes its meaning: first the distance from the bottom, from here on the expected top of
    // the link, the dialog's height less the link's height and that distance.
    py = d.height() - d.HelpLink()->height() - py;
    d.reject();
  });
  // These dialogs end with 2 on cancel, where Qt's own Rejected is 0, so compare with the number
  // and not with Qt's constant.
  EXPECT_EQ(dlg.exec(), 2);
  EXPECT_EQ(pos, QPoint(px, py));
}

TEST(SelectVarDlg, OkWithoutASelectionStaysOpenAndCancelKeepsTheSize) {
  CReportRecorder rec;
  CSelectVarDlg dlg;
  dlg.m_resizable = true;
  // AddItem returns the row of the new item, counted from 0. GetNextSelected uses the same
  // numbers.
  EXPECT_EQ(dlg.AddItem("alpha", false), 0);
  EXPECT_EQ(dlg.AddItem("beta", false), 1);
  AnswerModal<CSelectVarDlg>([&](CSelectVarDlg& d) {
    EXPECT_EQ(d.List()->count(), 2);
    EXPECT_FALSE(d.OkButton()->isEnabled());
    // The OK button is disabled without a selection, but Enter could still get here, so accept()
    // has to check for itself, give a note and stay open.
    d.accept();  // as Enter would
    EXPECT_TRUE(d.isVisible());
    d.resize(260, 240);
    d.reject();
  });
  EXPECT_EQ(dlg.exec(), 2);
  EXPECT_EQ(rec.Notes(), std::vector<std::string>({"No items selected!"}));
  // The size is written back on cancel too, so the caller can store it whatever the answer was.
  EXPECT_EQ(dlg.m_width, 260);
  EXPECT_EQ(dlg.m_height, 240);
  EXPECT_EQ(dlg.GetNextSelected(0), -1);
}

TEST(SelectVarDlg, DoubleClickActsAsOkInSingleSelection) {
  CSelectVarDlg dlg;
  dlg.AddItem("alpha", false);
  // Selected from the start, which is why OK is enabled at once, unlike in the test above.
  dlg.AddItem("beta", true);
  dlg.AddItem("gamma", false);
  AnswerModal<CSelectVarDlg>([&](CSelectVarDlg& d) {
    EXPECT_TRUE(d.OkButton()->isEnabled());
    QListWidgetItem* gamma = d.List()->item(2);
    // With single selection this moves the mark from "beta" to "gamma", so the search from 0
    // passes over row 1 and finds 2.
    d.List()->setCurrentItem(gamma);
    emit d.List()->itemDoubleClicked(gamma);
  });
  EXPECT_EQ(dlg.exec(), 1);
  EXPECT_EQ(dlg.GetNextSelected(0), 2);
  // Starting behind the last row is allowed and finds nothing.
  EXPECT_EQ(dlg.GetNextSelected(3), -1);
}

TEST(TextEditDlg, CancelStillCarriesTheEditedText) {
  CTextEdit_dlg dlg;
  dlg.m_text = "before";
  AnswerModal<CTextEdit_dlg>([&](CTextEdit_dlg& d) {
    d.LineEdit()->setText("after");
    QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
  });
  EXPECT_EQ(dlg.exec(), 2);
  // The text is taken over on Cancel as well. A caller must look at the result of exec() before
  // using m_text.
  EXPECT_EQ(dlg.m_text, "after");
  EXPECT_EQ(dlg.m_width, 280);
}

TEST(TextEditDlg, TheCloseBoxStoresTextAndSize) {
  CTextEdit_dlg dlg;
  // With several lines the text lives in TextEdit; the single-line dialog above uses LineEdit.
  dlg.m_multiLine = true;
  dlg.m_resizable = true;
  dlg.m_note = "a note";
  AnswerModal<CTextEdit_dlg>([&](CTextEdit_dlg& d) {
    EXPECT_TRUE(d.NoteEdit()->isVisible());
    d.TextEdit()->setPlainText("two\nlines");
    d.resize(400, 300);
    // Takes the path of the window's close box instead of a button. It must store the same fields
    // and end with 2, like Cancel.
    d.close();
  });
  EXPECT_EQ(dlg.exec(), 2);
  EXPECT_EQ(dlg.m_text, "two\nlines");
  EXPECT_EQ(dlg.m_width, 400);
  EXPECT_EQ(dlg.m_height, 300);
}

// The choosers of the window services, with the GUI's roles installed.
class Choosers : public ::testing::Test {
 protected:
  // The host is a member of the fixture, so it is installed for the length of one test and taken
  // out before it is destroyed.
  void SetUp() override { SetHostUi(&host); }
  void TearDown() override { SetHostUi(nullptr); }
  int WndSetting(const char* name) {
    // Stays -1 if the setting was never written, so a missing size can't be taken for a stored
    // one.
    int v = -1;
    fx.App().GetWndSetting(2, 96, name, VarID_int, &v, false, false);
    return v;
  }
  CAppFixture fx;
  CGuiHostUi host;
};

TEST_F(Choosers, ComboPickShowsTheRowsAndStoresThePick) {
  CComboSelector sel;
  // The bars separate the rows: low is row 0, mid row 1 and high row 2. The selection is kept as
  // text, not as a number.
  sel.Options = "low|mid|high";
  sel.Selection = "mid";
  AnswerModal<CSelectVarDlg>([](CSelectVarDlg& d) {
    ASSERT_EQ(d.List()->count(), 3);
    EXPECT_EQ(d.List()->item(1)->text(), "mid");
    EXPECT_TRUE(d.List()->item(1)->isSelected());
    d.List()->setCurrentRow(2);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(sel.EditUI());
  EXPECT_EQ(sel.Selection, "high");
}

TEST_F(Choosers, ComboCancelKeepsTheSelectionAndWritesTheSize) {
  CComboSelector sel;
  sel.Options = "low|mid";
  sel.Selection = "low";
  AnswerModal<CSelectVarDlg>([](CSelectVarDlg& d) {
    d.resize(321, 234);
    // The row is changed before the cancel; otherwise an unchanged Selection would prove nothing.
    d.List()->setCurrentRow(1);
    d.reject();
  });
  EXPECT_FALSE(sel.EditUI());
  EXPECT_EQ(sel.Selection, "low");
  EXPECT_EQ(WndSetting("ComboSel.Wnd.cx"), 321);
  EXPECT_EQ(WndSetting("ComboSel.Wnd.cy"), 234);
}

// Accepts a file dialog once its selection names the wanted path: the
// dialog's file list fills on a worker of its own, and an accept before
// that finds no file and opens a message box of its own.
void AcceptWhenSelected(QFileDialog& d, const std::string& path) {
  const QString want = QString::fromStdString(path);
  d.selectFile(want);
  // Waits up to ten seconds and handles events meanwhile, without which the worker's results would
  // not arrive. A timeout is reported but doesn't stop the function, so the dialog is still asked
  // to close.
  EXPECT_TRUE(QTest::qWaitFor([&] { return d.selectedFiles() == QStringList{want}; }, 10000)) << path;
  // Called by name, because accept is a protected slot in QFileDialog.
  QMetaObject::invokeMethod(&d, "accept");
}

TEST_F(Choosers, FileBrowseStoresThePathRelativeToTheDefaultFolder) {
  const fs::path dir = fs::path(fx.Root()) / "files";
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "a.txt") << "x";
  CFileSelector f;
  // The chosen file lies below this folder, so FileName keeps the rest of the path alone:
  // files/sub/a.txt becomes sub/a.txt.
  f.DefaultDir = dir.string();
  f.FilterStr = "All files (*.*)|*.*|";
  AnswerModal<QFileDialog>([&](QFileDialog& d) {
    AcceptWhenSelected(d, (dir / "sub" / "a.txt").string());
  });
  EXPECT_TRUE(f.Browse("Pick"));
  EXPECT_EQ(f.FileName, "sub/a.txt");
}

TEST_F(Choosers, FolderBrowseGetsTheChosenFolder) {
  const fs::path dir = fs::path(fx.Root()) / "chosen";
  fs::create_directories(dir);
  CDirSelector d;
  // Starts in the parent of the wanted folder, so the final check can't pass by Path staying as it
  // was.
  d.Path = fx.Root();
  AnswerModal<QFileDialog>([&](QFileDialog& dlg) {
    EXPECT_EQ(dlg.fileMode(), QFileDialog::Directory);
    AcceptWhenSelected(dlg, dir.string());
  });
  EXPECT_TRUE(d.Browse());
  EXPECT_EQ(fs::path(d.Path), dir);
}

TEST_F(Choosers, SaveAsGetsTheChosenProjectPath) {
  const std::string path = fx.Root() + "/mine.proj";
  std::string title;
  AnswerModal<QFileDialog>([&](QFileDialog& d) {
    title = d.windowTitle().toStdString();
    // The question before overwriting must stay switched on. It doesn't appear here, as mine.proj
    // doesn't exist yet.
    EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
    AcceptWhenSelected(d, path);
  });
  std::string chosen;
  // Goes through the installed window services, like a call from the program; the title given here
  // has to reach the window itself.
  EXPECT_TRUE(CHostUiCall().Dialogs().ChooseSaveAsPath(CMapGroup::kSaveAsTitle, CMapGroup::kSaveAsFilter, chosen));
  EXPECT_EQ(title, "Save project as...");
  EXPECT_EQ(chosen, path);
}

}  // namespace
}  // namespace vorn
