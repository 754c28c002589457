#pragma once
// The walk-throughs' driver of the real program: a timer on the GUI thread
// runs steps in order, each waiting (polling, with a time limit) for what a
// user would wait for, then acting through a queued call, so that the modal
// dialogs it opens run their own loops while the timer keeps ticking. Boxes
// that say something went wrong and the event log coming up fail the path.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/CalcCommands.h"
#include "app/commands/FrameResources.h"
#include "app/commands/PluginCommands.h"
#include "app/commands/ProjectCommands.h"
#include "app/ui/CalcProgressDlg3.h"
#include "app/ui/LogView.h"
#include "dialogs/ui/SmallControls.h"
#include "app/ui/MainFrame.h"
#include "app/ui/VornGuiApp.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "view/VornView.h"
#include "view/ui/VornViewWnd.h"
#include "wizard/ui/WizardDlgWnd.h"
#include "wizard/ui/WizardPaneDlgs.h"
#include "wizard/ui/WizardStartDlgs.h"

namespace vorn::terrain {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline void Say(const std::string& text) {
  // Seconds since the first line, to find the slow steps in a run's output.
  static const Clock::time_point start = Clock::now();
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("[first terrain %6.1f s] %s\n", s, text.c_str());
  std::fflush(stdout);
}

// The file chooser on screen, if one is: looked up among the shown windows
// rather than as the active modal widget, which can name another window
// while the chooser waits for its answer.
inline QFileDialog* ShownFileDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* chooser = qobject_cast<QFileDialog*>(w); chooser && chooser->isVisible()) return chooser;
  return nullptr;
}

// The screenshot script's pictures of the path, into the folder it names
// (tools/screenshots.sh); none without it.
inline void Shot(QWidget* w, const std::string& name) {
  const char* dir = std::getenv("VORN_FIRST_TERRAIN_SHOTS");
  if (!dir || !*dir || !w) return;
  const std::string path = (fs::path(dir) / (name + ".png")).string();
  if (w->grab().save(QString::fromStdString(path)))
    Say("screenshot " + path);
  else
    Say("screenshot " + path + " NOT saved");
}

inline CCalcProgress_dlg3* CalcProgressWindow();

// One step of the path: wait until ready() (at most limitS seconds), then act.
struct SStep {
  std::string name;
  double limitS;
  std::function<bool()> ready;
  std::function<void()> act;
};

// Runs steps in order on a 20 ms timer. A step past its limit, a box that
// says something went wrong, or the event log coming up with error reports,
// at any time, fails the run and closes the program.
class CPathDriver {
 public:
  explicit CPathDriver(CMainFrame& frame) : m_frame(frame) {
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
  }
  void Add(SStep step) { m_steps.push_back(std::move(step)); }
  void Start() {
    m_stepStart = Clock::now();
    m_timer.start();
  }
  bool Failed() const { return m_failed; }
  bool Finished() const { return m_index >= m_steps.size(); }
  std::vector<std::string> errorBoxes;
  // The questions answered Yes, in order.
  std::vector<std::string> questions;
  // The starts of warning boxes the path answers Yes to.
  std::vector<std::string> yesTo;

 private:
  void Tick() {
    if (WatchBoxes()) return;
    // Past the last step the boxes are still watched: the close may ask.
    if (m_index >= m_steps.size()) return;
    SStep& step = m_steps[m_index];
    if (step.ready && !step.ready()) {
      const double waited = std::chrono::duration<double>(Clock::now() - m_stepStart).count();
      if (waited > m_nextReport) {
        m_nextReport += 10;
        std::string shown;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible()) shown += std::string(w->metaObject()->className()) + " '" + w->windowTitle().toStdString() + "' ";
        Say("waiting " + std::to_string(int(waited)) + " s for '" + step.name + "'; shown: " + shown);
      }
      if (waited > step.limitS) Fail("step '" + step.name + "' did not come within " + std::to_string(int(step.limitS)) + " s");
      return;
    }
    Say("step: " + step.name);
    ++m_index;
    m_nextReport = 10;
    m_stepStart = Clock::now();
    if (step.act) QMetaObject::invokeMethod(qApp, step.act, Qt::QueuedConnection);
  }
  // Error and warning boxes fail the path, and so do information boxes
  // other than the save's acknowledgement (a job that could not start says
  // so in one); questions are answered Yes. The event log pops itself up
  // when an error is reported: its text fails the path.
  bool WatchBoxes() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* log = qobject_cast<CLogViewWnd*>(w);
      if (!log || !log->isVisible()) continue;
      const std::string text = log->m_edit->toPlainText().toStdString();
      errorBoxes.push_back(text);
      Fail("the event log came up with error reports:\n" + text);
      return true;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      const std::string text = box->text().toStdString();
      if (box->icon() == QMessageBox::Information && text.rfind("Project saved as", 0) == 0) {
        Say("information box: " + text);
        if (QAbstractButton* b = box->buttons().value(0)) QTest::mouseClick(b, Qt::LeftButton);
        return true;
      }
      // A question a newcomer answers Yes to (the texture's light-map
      // overlay without a light map: switch it off), and the warnings with
      // a Yes that the path expects (yesTo).
      bool expected = box->icon() == QMessageBox::Question;
      for (const std::string& start : yesTo) expected = expected || text.rfind(start, 0) == 0;
      if (expected) {
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        if (!yes) yes = box->button(QMessageBox::Ok);
        if (yes) {
          Say("question answered Yes: " + text);
          questions.push_back(text);
          QTest::mouseClick(yes, Qt::LeftButton);
          return true;
        }
      }
      errorBoxes.push_back(text);
      Fail("a box came up: \"" + text + "\"");
      return true;
    }
    return false;
  }
  void Fail(const std::string& why) {
    if (m_failed) return;
    m_failed = true;
    m_timer.stop();
    ADD_FAILURE() << why;
    Say("FAILED: " + why);
    QTimer::singleShot(0, qApp, [this] { LeaveAfterFailure(0); });
  }
  // Leave as a user would: a running calculation cancelled from its progress
  // window (pressed twice: it asks to be sure) and waited for (boxes
  // meanwhile closed), then every modal dialog
  // refused and the window closed without questions.
  void LeaveAfterFailure(int tries) {
    CMapGroup* group = GetMapGroup();
    if (group && (group->IsBusy() || group->IsWorkerAlive()) && tries < 600) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->reject();
      if (CCalcProgress_dlg3* progress = CalcProgressWindow())
        for (QPushButton* b : progress->findChildren<QPushButton*>())
          if ((b->text() == QStringLiteral("Cancel") || b->text() == QStringLiteral("Really?")) && b->isVisible() &&
              b->isEnabled())
            QTest::mouseClick(b, Qt::LeftButton);
      QTimer::singleShot(100, qApp, [this, tries] { LeaveAfterFailure(tries + 1); });
      return;
    }
    {
      for (int i = 0; i < 20; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        else modal->close();
        QCoreApplication::processEvents();
      }
      m_frame.CloseWithoutQuestions();
      m_frame.close();
    }
  }

  CMainFrame& m_frame;
  QTimer m_timer;
  std::vector<SStep> m_steps;
  size_t m_index = 0;
  Clock::time_point m_stepStart;
  bool m_failed = false;
  double m_nextReport = 10;
};

template <class T>
T* VisibleChild(QWidget* root) {
  if (!root) return nullptr;
  for (T* c : root->findChildren<T*>())
    if (c->isVisible()) return c;
  return nullptr;
}

inline CWizardDlgWnd* OpenWizard() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<CWizardDlgWnd*>(w); d && d->isVisible()) return d;
  return nullptr;
}

inline bool MapReady(const char* name) {
  CMapWrap* map = nullptr;
  return GetMap(name, &map) && map && map->IsInit() && map->GetMapFlag(MAPFLAG_IsReady);
}

inline std::vector<float> HeightfieldPixels(int& w, int& h) {
  std::vector<float> px;
  CMapWrap* hf = nullptr;
  if (!GetMap("HF", &hf) || !hf || !hf->IsInit()) return px;
  w = hf->GetWidth();
  h = hf->GetHeight();
  px.assign(size_t(w) * h, 0.0f);
  hf->ForEachSpan<const float>(hf->GetRect(), [&](int x, int y, const float* p, int n) {
    std::copy(p, p + n, px.begin() + (size_t(y) * w + x));
  });
  return px;
}

// A menu item's state as its menu shows it: the menu's opening runs the
// rules of its items first.
inline bool MenuItemEnabled(CMainFrame& frame, int id) {
  QAction* a = frame.GetAction(id);
  if (!a) return false;
  for (QObject* o : a->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o)) frame.UpdateMenuItems(menu);
  return a->isEnabled();
}

// A menu item as the menu's click sends it: refused when the item is
// disabled, as the menu shows it greyed.
inline void TriggerMenuItem(CMainFrame& frame, int id) {
  QAction* a = frame.GetAction(id);
  ASSERT_NE(a, nullptr) << id;
  ASSERT_TRUE(MenuItemEnabled(frame, id)) << a->text().toStdString() << " is greyed";
  a->trigger();
}

// A click on a button from the event loop, not from the step: an OK may
// open a modal box of its own, whose loop must not sit inside a tick.
inline void ClickLater(QPushButton* button) {
  QMetaObject::invokeMethod(
      qApp, [b = QPointer<QPushButton>(button)] {
        if (b) QTest::mouseClick(b, Qt::LeftButton);
      },
      Qt::QueuedConnection);
}

// The first steps of a new project: File > New project once the main
// window is shown, then the project type of that caption clicked on the
// wizard's first pane.
inline void AddNewProjectOfType(CPathDriver& d, CMainFrame& frame, const QString& caption) {
  d.Add({"the main window is shown", 60, [&frame] { return frame.isVisible(); },
         [&frame] { TriggerMenuItem(frame, ID_FILE_NEWMAP); }});
  d.Add({"the wizard's algorithm pane; pick \"" + caption.toStdString() + "\"", 60,
         [] { return VisibleChild<CWizardPaneDlg_Algorithms>(OpenWizard()) != nullptr; },
         [caption] {
           QListWidget* list = VisibleChild<CWizardPaneDlg_Algorithms>(OpenWizard())->List();
           const auto items = list->findItems(caption, Qt::MatchExactly);
           ASSERT_EQ(items.size(), 1);
           QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
           EXPECT_EQ(list->currentItem(), items.first());
         }});
}

// A wizard clicked through on its defaults (the heightfield held to 1024
// at most, the steps named in queue ticked on the calculation queue pane):
// Next until it closes on its OK. The first and the last pane are shot.
inline void AddWizardRun(CPathDriver& d, const std::string& what, std::vector<QString> queue = {},
                  std::string shotName = {}) {
  auto lastPane = std::make_shared<QWidget*>(nullptr);
  auto lastClick = std::make_shared<Clock::time_point>();
  auto panes = std::make_shared<int>(0);
  auto opened = std::make_shared<bool>(false);
  d.Add({what + " runs through its panes and closes", 120,
         [lastPane, lastClick, panes, opened, queue, shotName] {
           CWizardDlgWnd* wizard = OpenWizard();
           if (!wizard) return *opened;
           *opened = true;
           QWidget* pane = VisibleChild<CWizardPaneDlg>(wizard);
           // A user waits for the window to end its change of size.
           if (!pane || !wizard->NextButton()->isEnabled() || wizard->AnimTimer().isActive()) return false;
           const bool again = std::chrono::duration<double>(Clock::now() - *lastClick).count() > 1.0;
           if (pane == *lastPane && !again) return false;
           if (auto* hf = qobject_cast<CWizardPaneDlg_HF*>(pane); hf && pane != *lastPane) {
             for (QLineEdit* e : {hf->WidthEdit(), hf->findChildren<QLineEdit*>().value(1)}) {
               if (!e || e->text().toInt() <= 1024) continue;
               Say("size " + e->text().toStdString() + " set to 1024");
               e->selectAll();
               QTest::keyClicks(e, QStringLiteral("1024"));
             }
           }
           if (qobject_cast<CWizardPaneDlg_Automation*>(pane) && pane != *lastPane) {
             // In display order: each tick opens the steps that need it.
             for (const QString& caption : queue) {
               QCheckBox* tick = nullptr;
               for (QCheckBox* c : pane->findChildren<QCheckBox*>())
                 if (c->text() == caption) tick = c;
               if (!tick || !tick->isEnabled()) {
                 ADD_FAILURE() << "the queue has no open \"" << caption.toStdString() << "\"";
                 continue;
               }
               if (!tick->isChecked()) QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(6, tick->height() / 2));
               EXPECT_TRUE(tick->isChecked()) << caption.toStdString();
               Say("queue: " + caption.toStdString() + (tick->isChecked() ? " ticked" : " NOT ticked"));
             }
           }
           if (pane != *lastPane) {
             ++*panes;
             const std::string next = wizard->NextButton()->text().toStdString();
             Say("pane " + std::to_string(*panes) + ": " + pane->metaObject()->className() + ", " + next);
             if (!shotName.empty() && *panes == 1) Shot(wizard, shotName + "-first-pane");
             if (!shotName.empty() && next.rfind("Next", 0) != 0) Shot(wizard, shotName + "-last-pane");
           }
           *lastPane = pane;
           *lastClick = Clock::now();
           ClickLater(wizard->NextButton());
           return false;
         },
         nullptr});
}

inline CCalcProgress_dlg3* CalcProgressWindow() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<CCalcProgress_dlg3*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// The view has nothing left to do for a finished job: the job's "show the
// map" request taken, and the display it starts for it (a job of its own,
// which shows the progress window again) prepared. Read after the worker
// is seen gone: it posts the request before it ends. The view's timer runs
// on this thread, so nothing starts between these reads.
inline bool ViewSettled(CMainFrame& frame) {
  CVornViewWnd* wnd = frame.findChild<CVornViewWnd*>();
  if (!wnd) return true;
  CVornView& view = *wnd->View();
  return !view.Mailbox().HasRequests() && !view.RedrawDue() && !view.IsRendering();
}

// The calculations' end: no progress window, the group idle, the view's
// display for the result prepared, every map ready, the last job's outcome
// good. The progress window is shot once it has been up a while.
inline void AddCalcEnd(CPathDriver& d, CMainFrame& frame, const std::string& what, std::vector<std::string> maps,
                std::string shotName = {}) {
  auto shownSince = std::make_shared<Clock::time_point>();
  auto shot = std::make_shared<bool>(shotName.empty());
  d.Add({what + " (progress window gone)", 400,
         [&frame, shownSince, shot, shotName] {
           if (CCalcProgress_dlg3* progress = CalcProgressWindow()) {
             if (*shownSince == Clock::time_point{}) *shownSince = Clock::now();
             if (!*shot && std::chrono::duration<double>(Clock::now() - *shownSince).count() > 2.0) {
               *shot = true;
               Shot(progress, shotName);
             }
             return false;
           }
           CMapGroup* group = GetMapGroup();
           return group && !group->IsBusy() && !group->IsWorkerAlive() && ViewSettled(frame);
         },
         [maps] {
           CMapGroup* group = GetMapGroup();
           ASSERT_NE(group, nullptr);
           EXPECT_TRUE(group->GetLastJobOutcome().ok) << "the last job failed (" << group->GetLastJobOutcome().calcId
                                                      << ")";
           for (const std::string& map : maps) EXPECT_TRUE(MapReady(map.c_str())) << map << " is not ready";
         }});
}

// The view's pixels below the tab strip: more than one colour.
inline bool ViewHasRelief(CVornViewWnd* wnd, std::string& why) {
  const QImage image = wnd->grab().toImage();
  if (image.height() <= CTabStrip::kHeight + 2) {
    why = "the view is too small";
    return false;
  }
  const QImage body = image.copy(0, CTabStrip::kHeight, image.width(), image.height() - CTabStrip::kHeight);
  const QRgb first = body.pixel(0, 0);
  for (int y = 0; y < body.height(); ++y)
    for (int x = 0; x < body.width(); ++x)
      if (body.pixel(x, y) != first) return true;
  why = "the view shows one flat colour";
  return false;
}

// The click on a map's tab: ready once the tab is in the strip, clear of
// the scroll buttons; until then the scroll button towards it is clicked.
inline bool ClickTab(CVornViewWnd* wnd, const std::string& name) {
  CVornView& view = *wnd->View();
  const CTabStrip& strip = view.Tabs();
  const int offset = strip.ScrollOffset();
  const int limit = wnd->width() - (strip.ButtonsShown() ? CTabStrip::kScrollArea : 0);
  for (const SMapTab& tab : strip.Tabs()) {
    if (tab.name != name || tab.busy) continue;
    const int left = tab.left - offset, right = tab.right - offset;
    if (left >= 0 && right < limit) {
      QTest::mouseClick(wnd, Qt::LeftButton, {}, QPoint((left + right) / 2, CTabStrip::kHeight / 2));
      return true;
    }
    // The buttons: ">>" 4 to 21 pixels from the right edge, "<<" 25 to 42.
    const int x = right >= limit ? wnd->width() - 12 : wnd->width() - 33;
    QTest::mouseClick(wnd, Qt::LeftButton, {}, QPoint(x, CTabStrip::kHeight / 2));
    return false;
  }
  return false;
}

// Steps that show a map by its tab and check the drawn view.
inline void AddShowMap(CPathDriver& driver, CMainFrame& frame, const std::string& name, const std::string& label,
                std::shared_ptr<bool> skip = std::make_shared<bool>(false), std::string shotName = {}) {
  auto clicked = std::make_shared<bool>(false);
  driver.Add({"click the tab of the " + label, 30,
              [&frame, name, clicked, skip] {
                if (*skip) return true;
                CVornViewWnd* wnd = frame.findChild<CVornViewWnd*>();
                return wnd && (*clicked = ClickTab(wnd, name));
              },
              nullptr});
  driver.Add({"the view shows the " + label, 60,
              [&frame, name, skip] {
                if (*skip) return true;
                CVornViewWnd* wnd = frame.findChild<CVornViewWnd*>();
                if (!wnd) return false;
                CVornView& view = *wnd->View();
                CMapGroup* group = GetMapGroup();
                // The strip marks the shown map's tab on the view's next tick.
                const int active = view.Tabs().Active();
                const bool marked = active >= 0 && active < view.Tabs().Count() && view.Tabs().Tabs()[active].name == name;
                return view.GetActiveMapName() == name && marked && view.Buffer().valid.load() && group &&
                       !group->IsBusy();
              },
              [&frame, label, skip, shotName] {
                if (*skip) return;
                CVornViewWnd* wnd = frame.findChild<CVornViewWnd*>();
                wnd->repaint();
                std::string why;
                EXPECT_TRUE(ViewHasRelief(wnd, why)) << label << ": " << why;
                if (!shotName.empty()) Shot(&frame, shotName);
              }});
}

// The program's command line for the runs of one process: one Qt
// application serves them all and keeps the argument count it was made
// with, so the line lives as long as the process. Open(file) names the
// project file of the next run, Open("") none; Qt reads the arguments anew
// at each run.
class CRunCommandLine {
 public:
  static CRunCommandLine& Get() {
    static CRunCommandLine line;
    return line;
  }
  void Open(const std::string& file) {
    m_file = file;
    m_argv[1] = m_file.empty() ? nullptr : m_file.data();
    m_argc = m_file.empty() ? 1 : 2;
  }
  int& Argc() { return m_argc; }
  char** Argv() { return m_argv; }

 private:
  char m_arg0[5] = "vorn";
  std::string m_file;
  char* m_argv[3] = {m_arg0, nullptr, nullptr};
  int m_argc = 1;
};

inline SVornRunOptions RunOptions(const fs::path& root) {
  SVornRunOptions options;
  options.folders.userDir = (root / "user").string();
  options.folders.logDir = (root / "user/logs").string();
  options.folders.tempRoot = (root / "temp").string();
  // Past the walk-through guide's first-run question, which its own thread
  // asks at a time of its choosing, answered No: no page of the guide stands
  // over the windows.
  CVar local;
  local.Create(VarID_varlist, "Local");
  local.As<CVarList>()->SetValueA("Wthru.FirstShow", false);
  local.As<CVarList>()->SetValueA("Wthru.Enabled", false);
  Vornxml_WriteFile((root / "All versions/Settings/local.ini.xml").string(), &local);
  return options;
}

}  // namespace vorn::terrain
