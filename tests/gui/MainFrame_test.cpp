/*
 * Drives the main frame through its public calls and Qt events and checks menus, tool bar, keys,
 * command routing, update rules, closing, minimising and titles. A fixture sends message boxes to
 * a script of answers and reports to a recording sink, so no test waits for a user. Commands are
 * registered with the frame's router; an idle run or a menu's aboutToShow applies their update
 * rules to the actions, and a trigger, a key or RunCommand then runs the handler. The fixture's
 * hooks must be in place before a frame is built, because building one can already report errors.
 */
#include "app/ui/MainFrame.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Report.h"
#include "platform/MsgBox.h"
#include "project/calcthread/ProgressModel.h"
#include "support/app/FrameProjectStub.h"

namespace vorn {
namespace {

using Msgs = std::vector<std::string>;

// Scripted message boxes: each answer in turn, then the default button's.
struct SBoxScript {
  std::deque<int> answers;
  Msgs shown;
};
// The hook is a plain function with no context argument, so it finds the running test's script
// here. It is null outside SetUp and TearDown.
SBoxScript* g_boxes = nullptr;

// The text is recorded before an answer is picked, so unscripted boxes show up too. With answers
// {IDYES, IDNO} the first box gets IDYES, the second IDNO and a third the default of its style.
int ScriptedBox(const char* text, const char*, uint32_t style) {
  g_boxes->shown.emplace_back(text);
  if (g_boxes->answers.empty()) return GetDefaultAnswer(style);
  int a = g_boxes->answers.front();
  g_boxes->answers.pop_front();
  return a;
}

// The application's part for the reports: notices and questions become
// message boxes, log and error lines are kept.
class CBoxSink : public CReportSink {
 public:
  void WriteLogStr(const char* text) override {
    // Reports can come from several threads. The tests read the lists without this lock, so they
    // must do so when no other thread is reporting.
    std::lock_guard lock(m_lock);
    logs.emplace_back(text);
  }
  void ReportError(const char* text) override {
    std::lock_guard lock(m_lock);
    errors.emplace_back(text);
  }
  // Ends in ScriptedBox through the fixture's hook. No lock is held here, so a report made while
  // the box is up can still be written.
  void Notify(const char* text, unsigned style) override { ShowMessageBox(text, style); }
  int Query(const char* text, unsigned style, int) override { return ShowMessageBox(text, style); }
  void WriteFileToLog(const char*) override {}
  Msgs logs, errors;

 private:
  std::mutex m_lock;
};

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script pointer is set before the hook that dereferences it; TearDown undoes the steps in
    // reverse order.
    g_boxes = &boxes;
    SetMessageBoxHook(&ScriptedBox);
    SetReportSink(&sink);
  }
  void TearDown() override {
    SetReportSink(nullptr);
    SetMessageBoxHook(nullptr);
    g_boxes = nullptr;
  }
  // Shows the frame and makes it the active window, for keys.
  static void ShowActive(CMainFrame& frame) {
    frame.show();
    QApplication::setActiveWindow(&frame);
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
    // window that may not get its keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  }

  SBoxScript boxes;
  CBoxSink sink;
};

// Leaves out separators but keeps entries that open a submenu, so an index into the result differs
// from a position in the menu.
std::vector<QAction*> Items(QMenu* menu) {
  std::vector<QAction*> out;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) out.push_back(a);
  return out;
}

// An action without data gives 0.
int IdOf(const QAction* a) { return a->data().toInt(); }

TEST_F(MainFrameTest, OpensTitledWithTheStatusPanes) {
  CMainFrame frame;
  frame.show();
  EXPECT_EQ(frame.windowTitle(), QString("Untitled - Vorn"));
  EXPECT_FALSE(frame.windowIcon().isNull());
  auto* ready = frame.statusBar()->findChild<QLabel*>();
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->text(), QString("Ready"));
  EXPECT_EQ(frame.GetStatusPaneText(103), QString("[insert mouse mode here]"));
  EXPECT_EQ(frame.GetStatusPaneText(101), QString("[insert mouse coords here]"));
  EXPECT_EQ(frame.GetStatusPaneText(102), QString("[insert mouse value here]"));
  // Made with Qt's own flags of a main window.
  const QMainWindow plain;
  EXPECT_EQ(frame.windowFlags(), plain.windowFlags());
  Qt::WindowFlags flags = plain.windowFlags();
  EXPECT_TRUE(frame.PreCreateWindow(flags));
  EXPECT_EQ(flags, plain.windowFlags());
  // The view writes its panes from its own threads too.
  std::thread([&frame]() { frame.SetStatusPaneText(101, "12, 34"); }).join();
  // The write may reach the pane only once the event loop runs, so this retries instead of
  // comparing at once.
  QTRY_COMPARE(frame.GetStatusPaneText(101), QString("12, 34"));
  EXPECT_TRUE(sink.errors.empty());
  EXPECT_TRUE(frame.close());
}

TEST_F(MainFrameTest, Menus) {
  CMainFrame frame;
  QStringList titles;
  // Each entry of the bar must own a menu, as its title is read without a check.
  for (QAction* a : frame.menuBar()->actions()) titles << a->menu()->title();
  EXPECT_EQ(titles, (QStringList{"&File", "Edit", "&View", "&Operations", "Layers", "Tools", "Extensions", "Scripts",
                                 "Resources", "Utilities", "Settings", "&Help"}));
  struct SPos {
    // The position counts separators, as it indexes the menu's raw action list; firstId is the
    // submenu's first entry that is not one. {0, 5, 32801} means that the sixth entry of the first
    // menu opens a submenu starting with 32801.
    int menu, pos, firstId;
  };
  for (const SPos& p : {SPos{0, 5, 32801}, SPos{0, 8, 33012}, SPos{0, 9, 32937}, SPos{4, 10, 33120}, SPos{4, 11, 33121},
                        SPos{8, 0, 32997}, SPos{8, 1, 295}}) {
    QMenu* sub = frame.GetTopMenu(p.menu)->actions().value(p.pos)->menu();
    ASSERT_NE(sub, nullptr) << p.menu << "/" << p.pos;
    EXPECT_EQ(IdOf(Items(sub).front()), p.firstId);
  }
  std::vector<QAction*> file = Items(frame.GetTopMenu(0));
  std::vector<int> tail;
  // Takes the last five entries. With fewer than five the unsigned start wraps to a huge number,
  // the loop is skipped and the comparison below fails on an empty list.
  for (size_t i = file.size() - 5; i < file.size(); ++i) tail.push_back(IdOf(file[i]));
  EXPECT_EQ(tail, (std::vector<int>{57616, 57617, 57618, 57619, 57665}));
  EXPECT_EQ(frame.GetAction(32839)->toolTip(), QString("Save project"));
  EXPECT_EQ(frame.GetAction(293)->toolTip(), QString("Backup a copy of the active map, or the selected area thereof"));
  EXPECT_EQ(frame.GetAction(32801)->text(), QString("&Save project\tCtrl+S"));
  // One action per id: the Export item of File and of Layers is one object.
  QMenu* fileExport = frame.GetTopMenu(0)->actions().value(9)->menu();
  EXPECT_EQ(Items(fileExport).front(), frame.GetAction(32937));
  EXPECT_NE(
      std::find(frame.GetTopMenu(4)->actions().begin(), frame.GetTopMenu(4)->actions().end(), frame.GetAction(32937)),
      frame.GetTopMenu(4)->actions().end());
  EXPECT_TRUE(frame.GetAction(32801)->isIconVisibleInMenu());
  EXPECT_FALSE(frame.GetAction(32801)->icon().isNull());
  EXPECT_TRUE(sink.errors.empty());
}

TEST_F(MainFrameTest, MissingSubMenuIsReportedAndOtherBitmapsStay) {
  // The resource without File > Export and its items.
  std::vector<SMenuRow> rows;
  bool skipping = false;
  for (const SMenuRow& row : GetMainMenuRows()) {
    // The caption is tested for null first, since a std::string cannot be built from a null
    // pointer.
    if (row.depth == 1 && row.id == 0 && row.caption && std::string(row.caption) == "&Export") {
      skipping = true;
      continue;
    }
    // Drops the rows right below Export until one of another depth comes. For depths 1 (Export),
    // 2, 2, 1 the first three rows go and the fourth is kept.
    if (skipping && row.depth == 2) continue;
    skipping = false;
    rows.push_back(row);
  }
  CMainFrame frame(rows);
  EXPECT_EQ(sink.errors, Msgs{"CMainFrame::OnCreate error:\r\n - cannot get submenu - 2"});
  // One submenu that cannot be found must not stop the bitmaps of the other menus from being set.
  for (int id : {32953, 57601, 32801, 33120, 33121, 33123, 33101}) {
    ASSERT_NE(frame.GetAction(id), nullptr);
    EXPECT_TRUE(frame.GetAction(id)->isIconVisibleInMenu()) << id;
    EXPECT_FALSE(frame.GetAction(id)->icon().isNull()) << id;
  }
}

TEST_F(MainFrameTest, ToolBar) {
  CMainFrame frame;
  QToolBar* bar = frame.GetToolBar();
  EXPECT_TRUE(bar->isMovable());
  std::vector<int> ids;
  for (QAction* a : bar->actions()) {
    // Separators count as 0, the form in which GetToolBarIds lists them.
    ids.push_back(a->isSeparator() ? 0 : IdOf(a));
    if (!a->isSeparator()) EXPECT_FALSE(a->icon().isNull()) << IdOf(a);
  }
  EXPECT_EQ(ids, std::vector<int>(GetToolBarIds().begin(), GetToolBarIds().end()));
  // A child of a hidden window is never visible to Qt, so the frame is shown before the bar's
  // visibility is checked.
  frame.show();
  QAction* toggle = frame.GetAction(59392);
  frame.UpdateMenuItems(frame.GetTopMenu(2));
  EXPECT_TRUE(toggle->isChecked());
  toggle->trigger();
  EXPECT_FALSE(bar->isVisible());
  // The check mark follows the bar only when the rules run, so they are run again after the
  // toggle.
  frame.UpdateMenuItems(frame.GetTopMenu(2));
  EXPECT_FALSE(toggle->isChecked());
  frame.GetAction(59393)->trigger();
  EXPECT_FALSE(frame.statusBar()->isVisible());
}

TEST_F(MainFrameTest, AcceleratorsReachTheirCommands) {
  CMainFrame frame;
  std::vector<int> ran;
  for (const SAccelRow& row : GetAcceleratorRows())
    frame.GetRouter().Register(
        ECmdOwner::kFrame, row.id, "test.key", "OnKey",
        [&ran](int id) {
          ran.push_back(id);
          return true;
        },
        "OnUpdateKey", [](CCmdUI& ui) { ui.Enable(true); });
  // Qt ignores the shortcut of a disabled action, so the rules that enable these actions must run
  // before the first key.
  frame.RunIdleUpdate();
  ShowActive(frame);
  for (const SAccelRow& row : GetAcceleratorRows()) {
    // Emptied for each key, so that a key reaching no command, two commands or the wrong one fails
    // the comparison.
    ran.clear();
    const QKeyCombination key = QKeySequence(QString::fromUtf8(row.key))[0];
    QTest::keyClick(&frame, key.key(), key.keyboardModifiers());
    EXPECT_EQ(ran, std::vector<int>{row.id}) << row.key;
  }
  // The grave accent is the typed character.
  ran.clear();
  QTest::keyClick(&frame, '`');
  EXPECT_EQ(ran, std::vector<int>{33071});
  frame.CloseWithoutQuestions();
}

TEST_F(MainFrameTest, KeyFollowsItsRuleWithoutAMenuOpening) {
  CMainFrame frame;
  int saves = 0;
  bool enabled = false;
  frame.GetRouter().Register(
      ECmdOwner::kFrame, 32801, "file.save_project", "OnFileSave",
      [&saves](int) {
        ++saves;
        return true;
      },
      "OnUpdateFileSaveGroup", [&enabled](CCmdUI& ui) { ui.Enable(enabled); });
  ShowActive(frame);
  // Runs the rule as opening the menu would, but without a popup that would take the keys.
  emit frame.GetTopMenu(0)->aboutToShow();
  EXPECT_FALSE(frame.GetAction(32801)->isEnabled());
  QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 0);
  // The rule holds this flag by reference. No menu signal follows, so the action can only be
  // enabled by an idle run.
  enabled = true;
  QTRY_VERIFY_WITH_TIMEOUT(frame.GetAction(32801)->isEnabled(), 5000);  // the idle timer's next run
  QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 1);
  frame.CloseWithoutQuestions();
}

TEST_F(MainFrameTest, Routing) {
  CMainFrame frame;
  std::vector<std::string> ran;
  // Makes a handler that notes its owner and the id it was given. The name is copied because the
  // handler outlives this call, while the list is shared by all handlers.
  auto rec = [&ran](std::string who) {
    return [&ran, who](int id) {
      ran.push_back(who + ":" + std::to_string(id));
      return true;
    };
  };
  CCommandRouter& router = frame.GetRouter();
  router.Register(ECmdOwner::kFrame, 32925, "view.refresh", "OnRefresh", rec("frame"));
  // The same id is registered for the frame and the view; the view's handler must win and the
  // frame's must not run as well.
  router.Register(ECmdOwner::kView, 32925, "view.refresh", "OnRefresh", rec("view"));
  router.Register(ECmdOwner::kApp, 57664, "app.about", "OnAppAbout", rec("app"));
  router.Register(ECmdOwner::kFrame, SCommandRow{1000, 1999, "ext.item", "OnExtFunc", rec("range")});
  frame.RunIdleUpdate();  // Refresh has a key: its state follows the idle rules
  frame.GetAction(32925)->trigger();
  frame.GetAction(57664)->trigger();
  // An id inside the range 1000 to 1999 reaches the range's handler, which is given 1007 itself
  // and not the start of the range.
  EXPECT_TRUE(frame.RunCommand(1007));
  EXPECT_EQ(ran, (std::vector<std::string>{"view:32925", "app:57664", "range:1007"}));
}

TEST_F(MainFrameTest, UpdateRules) {
  CMainFrame frame;
  QMenu* menu = frame.GetTopMenu(kMenuUtilities);
  QAction* item = frame.GetAction(32938);
  // The registered rule calls through this variable, so each step swaps in a new one. It must be
  // set before the rules run, since calling an empty std::function throws.
  std::function<void(CCmdUI&)> rule;
  frame.GetRouter().Register(
      ECmdOwner::kFrame, 32938, "util.ram_chart", "OnRamChart", [](int) { return true; }, "OnUpdateTest",
      [&rule](CCmdUI& ui) { rule(ui); });
  rule = [](CCmdUI& ui) { ui.Enable(false); };
  emit menu->aboutToShow();
  EXPECT_FALSE(item->isEnabled());
  rule = [](CCmdUI&) {};
  emit menu->aboutToShow();
  EXPECT_FALSE(item->isEnabled());  // as it was
  rule = [](CCmdUI& ui) {
    ui.Enable(true);
    ui.SetText("RAM &chart (busy)");
  };
  emit menu->aboutToShow();
  EXPECT_TRUE(item->isEnabled());
  EXPECT_EQ(item->text(), QString("RAM &chart (busy)"));
  // A rule that throws must have no partial effect: its Enable(false) is dropped, and the item
  // keeps the state and text of the last good run. The box names the rule by its registered name.
  rule = [](CCmdUI& ui) {
    ui.Enable(false);
    throw std::runtime_error("rule");
  };
  emit menu->aboutToShow();
  EXPECT_EQ(boxes.shown, Msgs{"CMainFrame::OnUpdateTest exception"});
  EXPECT_TRUE(item->isEnabled());
  EXPECT_EQ(item->text(), QString("RAM &chart (busy)"));
}

// A failing rule shows a box; while a modal window is open the idle timer
// waits, so that boxes cannot stack.
TEST_F(MainFrameTest, IdleRulesWaitWhileAModalWindowIsOpen) {
  CMainFrame frame;
  int runs = 0;
  frame.GetRouter().Register(
      ECmdOwner::kFrame, 32925, "view.refresh", "OnRefresh", [](int) { return true; }, "OnUpdateRefresh",
      [&runs](CCmdUI&) { ++runs; });
  frame.show();
  frame.RunIdleUpdate();
  EXPECT_EQ(runs, 1);
  QDialog box(&frame);
  box.setModal(true);
  box.show();
  // Without an active modal widget the unchanged count below would prove nothing.
  ASSERT_NE(QApplication::activeModalWidget(), nullptr);
  frame.RunIdleUpdate();
  EXPECT_EQ(runs, 1);
  box.hide();
  frame.RunIdleUpdate();
  EXPECT_EQ(runs, 2);
}

TEST_F(MainFrameTest, PromptInPaneZeroWhileHighlighted) {
  CMainFrame frame;
  frame.show();
  frame.GetAction(32801)->showStatusText(&frame);
  EXPECT_EQ(frame.statusBar()->currentMessage(), QString("Save all maps in the project"));
  // The prompt is a temporary message over the pane, so clearing it leaves the label with its own
  // text.
  frame.statusBar()->clearMessage();
  EXPECT_EQ(frame.statusBar()->findChild<QLabel*>()->text(), QString("Ready"));
}

TEST_F(MainFrameTest, Closing) {
  const std::string busyQ = "A calculation is in progress. Are you really sure you want to quit now?";
  const std::string saveQ = "Save changes before exit?";
  struct SCase {
    const char* name;
    bool busy, modified;
    std::deque<int> answers;
    bool saveOk;
    bool signal;  // the quit signal's close
    // Closes means that the frame is hidden afterwards, and aborted that the running calculation
    // was told to stop.
    bool closes, aborted;
    int saves;
    Msgs shown;
  };
  // A refusal ends the close at once: No to the busy question brings no save question. In the
  // second case Yes aborts the calculation, then No skips the save and the frame closes. The
  // signal's close asks nothing, yet still aborts.
  const SCase cases[] = {
      {"busy, No", true, false, {IDNO}, true, false, false, false, 0, {busyQ}},
      {"busy, Yes, modified, No", true, true, {IDYES, IDNO}, true, false, true, true, 0, {busyQ, saveQ}},
      {"modified, Cancel", false, true, {IDCANCEL}, true, false, false, false, 0, {saveQ}},
      {"modified, Yes, the save fails", false, true, {IDYES}, false, false, false, false, 1, {saveQ}},
      {"modified, Yes, saved", false, true, {IDYES}, true, false, true, false, 1, {saveQ}},
      {"modified, No", false, true, {IDNO}, true, false, true, false, 0, {saveQ}},
      {"SIGTERM while modified", true, true, {}, true, true, true, false, 0, {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture lives through all the cases, so answers left over and texts shown by the last
    // one are dropped here.
    boxes = SBoxScript{c.answers, {}};
    // Declared before the frame and so destroyed after it, because the frame's project source
    // refers to it.
    CFrameProjectStub project;
    project.busy = c.busy;
    project.modified = c.modified;
    CMainFrame frame;
    frame.SetProjectSource([&project]() { return &project; });
    int saves = 0;
    frame.GetRouter().Register(ECmdOwner::kFrame, 32801, "file.save_project", "OnFileSave", [&](int) {
      ++saves;
      return c.saveOk;
    });
    frame.show();
    if (c.signal)
      frame.CloseWithoutQuestions();
    else
      frame.close();
    EXPECT_EQ(!frame.isVisible(), c.closes);
    EXPECT_EQ(project.aborted, c.aborted);
    // Aborting ends the busy state. In the SIGTERM case busy starts true and ends false; after No
    // to the busy question it stays true.
    EXPECT_EQ(project.busy, c.busy && !c.aborted);
    EXPECT_EQ(saves, c.saves);
    EXPECT_EQ(boxes.shown, c.shown);
    frame.SetProjectSource({});
  }
}

TEST_F(MainFrameTest, MinimiseHidesTheProgressWindow) {
  CBusyProgressSource source;
  // One pass restores the frame while the progress window is still wanted, the other after a hide
  // was requested during the minimised time.
  for (bool stillWanted : {true, false}) {
    SCOPED_TRACE(stillWanted);
    sink.logs.clear();
    CCalcProgressModel model(&source);
    model.ShowWanted();
    CFrameProjectStub project;
    project.progress = &model;
    CMainFrame frame;
    frame.SetProjectSource([&project]() { return &project; });
    frame.show();
    frame.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(frame.IsMinimised());
    EXPECT_FALSE(model.IsShown());
    // The window is already hidden here, so the request has to be remembered: restoring must not
    // bring the window back.
    if (!stillWanted) model.RequestHide();
    frame.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(frame.IsMinimised());
    EXPECT_EQ(model.IsShown(), stillWanted);
    // Others may log to the same sink, so only the frame's own lines are kept for the exact
    // comparison.
    std::erase_if(sink.logs, [](const std::string& s) { return s.find("(CMainFrame)") == std::string::npos; });
    EXPECT_EQ(sink.logs, (Msgs{"OnMinimise (CMainFrame)", "OnRestore (CMainFrame)"}));
    frame.SetProjectSource({});
  }
}

TEST_F(MainFrameTest, MinimiseWithoutProjectDoesNothing) {
  CMainFrame frame;
  frame.SetProjectSource([]() -> IFrameProject* { return nullptr; });
  frame.show();
  frame.setWindowState(Qt::WindowMinimized);
  frame.setWindowState(Qt::WindowNoState);
  EXPECT_FALSE(frame.IsMinimised());
  // The flag would be false after any restore; the empty log is what shows that minimising was
  // passed over too.
  EXPECT_TRUE(sink.logs.empty());
}

TEST_F(MainFrameTest, TitleFromAnotherThread) {
  CMainFrame frame;
  std::thread([&frame]() { frame.SetPendingTitle("x - Vorn"); }).join();
  EXPECT_EQ(frame.windowTitle(), QString("Untitled - Vorn"));  // not before a tick
  // The other thread only leaves the title pending; the tick, run on the window's own thread,
  // applies it.
  frame.OnViewTick();
  EXPECT_EQ(frame.windowTitle(), QString("x - Vorn"));
  // The main thread is blocked in join, so both titles are set before a timer can run, and the
  // later one must end up in the window.
  std::thread([&frame]() {
    frame.SetPendingTitle("first - Vorn");
    frame.SetPendingTitle("second - Vorn");
  }).join();
  // The placeholder client's 50 ms timer applies it.
  QTRY_COMPARE(frame.windowTitle(), QString("second - Vorn"));
}

}  // namespace
}  // namespace vorn
