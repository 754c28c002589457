/*
 * Builds the main window from menu rows and resource tables, then keeps its actions in step with
 * the command router. RegisterFrameCommands fills the router before the menus, tool bar and keys
 * are made, and ActionFor gives all three the same QAction for an id, so one UpdateAction changes
 * it everywhere. A trigger goes through RunCommand to the router; states come back through
 * UpdateAction. Menu openings and the idle timer share m_updating, so neither starts inside the
 * other. The placeholder client's timer drives OnViewTick, which applies a pending title and then
 * runs the hooks.
 */
#include "app/ui/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <algorithm>
#include <set>

#include "app/commands/ProjectCommands.h"
#include "app/commands/CalcCommands.h"
#include "app/commands/CommandCatalogue.h"
#include "app/commands/HelpCommands.h"
#include "app/commands/MapLayerCommands.h"
#include "app/ui/ScriptManager_dlg.h"
#include "app/ui/PluginCommandsUi.h"
#include "core/Report.h"
#include "core/StrFormat.h"

namespace vorn {

namespace {

QString CmdIconPath(int id) { return QStringLiteral(":/icons/cmd_%1.png").arg(id); }

// The sub-menus whose items carry bitmaps, with the number a missing one's
// report carries.
struct SBitmapSubMenu {
  int menu;
  int pos;
  int report;
};
constexpr SBitmapSubMenu kBitmapSubMenus[] = {
    {kMenuFile, kFileSavePos, 1},
    {kMenuFile, kFileExportPos, 2},
    {kMenuLayers, kLayersRotatePos, 3},
    {kMenuLayers, kLayersMirrorPos, 4},
};

int ActionId(const QAction* action) { return action->data().isValid() ? action->data().toInt() : 0; }

// Searches depth first and returns the first match; an action that opens a sub-menu is entered,
// never matched itself.
QAction* FindInMenu(QMenu* menu, int id) {
  for (QAction* a : menu->actions()) {
    if (a->menu()) {
      if (QAction* found = FindInMenu(a->menu(), id)) return found;
    } else if (ActionId(a) == id) {
      return a;
    }
  }
  return nullptr;
}

// The client until the map view takes its place: runs the frame's share of
// the view's 50 ms timer.
class CPlaceholderClient : public QWidget {
 public:
  explicit CPlaceholderClient(CMainFrame* frame) : QWidget(frame) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
    m_tick.setInterval(CMainFrame::kViewTickMs);
    connect(&m_tick, &QTimer::timeout, frame, &CMainFrame::OnViewTick);
    m_tick.start();
  }

 private:
  QTimer m_tick;
};

}  // namespace

QIcon CMainFrame::AppIcon() { return QIcon(QStringLiteral(":/icons/app_128.png")); }

CMainFrame::CMainFrame(QWidget* parent) : CMainFrame(GetMainMenuRows(), parent) {}

CMainFrame::CMainFrame(std::span<const SMenuRow> menuRows, QWidget* parent) : QMainWindow(parent) {
  m_projectSource = []() { return GetAppFrameProject(); };
  Qt::WindowFlags flags = windowFlags();
  if (PreCreateWindow(flags) && flags != windowFlags()) setWindowFlags(flags);
  Build(menuRows);
  resize(1024, 768);
  SetPendingTitle("Untitled - Vorn");
  // Applied at once rather than left to the first tick, so that the window has its title before it
  // is shown.
  ApplyPendingTitle();
}

CMainFrame::~CMainFrame() { m_idleTimer.stop(); }

bool CMainFrame::PreCreateWindow(Qt::WindowFlags&) { return true; }

void CMainFrame::Build(std::span<const SMenuRow> menuRows) {
  // Icon 128 is the program's icon as well; the window shares that one.
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(AppIcon());
  setWindowIcon(QApplication::windowIcon());
  // The rows come first because RunIdleUpdate below already asks the router for the state of each
  // collected id.
  RegisterFrameCommands();
  BuildMenus(menuRows);
  BuildToolBar();
  BuildStatusBar();
  BuildAccelerators();
  AttachMenuBitmaps();
  setCentralWidget(new CPlaceholderClient(this));

  // The idle rules: the tool bar's buttons and every command with a key.
  std::set<int> ids;
  // The set merges the two sources: an id with both a button and a key is updated once a round. Id
  // 0 is a separator.
  for (int id : GetToolBarIds())
    if (id) ids.insert(id);
  for (const SAccelRow& row : GetAcceleratorRows()) ids.insert(row.id);
  m_idleIds.assign(ids.begin(), ids.end());
  m_idleTimer.setInterval(kIdleUpdateMs);
  connect(&m_idleTimer, &QTimer::timeout, this, &CMainFrame::RunIdleUpdate);
  m_idleTimer.start();
  RunIdleUpdate();
}

void CMainFrame::RegisterFrameCommands() {
  // The framework's own commands: they write no entry line.
  auto barRow = [this](const char* name, auto bar) {
    SCommandRow row = DeclaredCommand(name);
    row.handlerName = "OnBarCheck";
    row.run = [bar](int) {
      QWidget* w = bar();
      w->setVisible(!w->isVisible());
      return true;
    };
    row.updateName = "OnUpdateControlBarMenu";
    row.update = [bar](CCmdUI& ui) { ui.SetCheck(bar()->isVisible()); };
    row.logEntry = false;
    m_router.Register(ECmdOwner::kFrame, std::move(row));
  };
  // The lambda reads m_toolBar when the command runs; at this point BuildToolBar has not made the
  // bar yet.
  barRow("view.toolbar", [this]() -> QWidget* { return m_toolBar; });
  barRow("view.status_bar", [this]() -> QWidget* { return statusBar(); });
  SCommandRow exitRow = DeclaredCommand("app.exit");
  exitRow.handlerName = "OnAppExit";
  exitRow.run = [this](int) {
    close();
    return true;
  };
  exitRow.logEntry = false;
  m_router.Register(ECmdOwner::kFrame, std::move(exitRow));
  RegisterProjectCommands(m_router);
  RegisterCalcCommands(m_router);
  RegisterHelpCommands(m_router, [this] { UpdateCheckForUpdatesItem(); });
  RegisterAppCommands(m_router);
  RegisterMapLayerCommands(m_router);
  RegisterResourceCommands(m_router, ResourceCmdGuiHooks(this));
  RegisterPluginFrameCommands(*this);
  // The commands added at run time come with their handlers.
  for (auto& [owner, row] : AddedCommandRecords()) m_router.Register(owner, std::move(row));
}

// The first call for an id makes its action and settles its text; later calls get the same one and
// their caption is ignored. BuildMenus runs before the tool bar and the keys, so a menu caption
// wins over the tip.
QAction* CMainFrame::ActionFor(int id, const char* caption) {
  auto it = m_actions.find(id);
  if (it != m_actions.end()) return it->second;
  auto* action = new QAction(this);
  action->setData(id);
  const std::string prompt = GetCommandPrompt(id);
  if (!prompt.empty()) action->setStatusTip(QString::fromStdString(prompt));
  const std::string tip = GetCommandTip(id);
  if (!tip.empty()) action->setToolTip(QString::fromStdString(tip));
  // A button or key without a menu item is named by its tip.
  if (caption)
    action->setText(QString::fromUtf8(caption));
  else
    action->setText(tip.empty() ? QString::number(id) : QString::fromStdString(tip));
  // Menus show only the menu bitmaps; tool bar images stay on the bar.
  action->setIconVisibleInMenu(false);
  connect(action, &QAction::triggered, this, [this, id]() { RunCommand(id); });
  m_actions.emplace(id, action);
  return action;
}

// open[d] is the menu that takes rows of depth d + 1. Example: a pop-up at depth 0 gives one
// entry, a sub-menu at depth 1 a second, and an item at depth 2 goes into open[1]; an item at
// depth 1 after it goes back to open[0]. A row deeper than the open menus allow is skipped.
void CMainFrame::BuildMenus(std::span<const SMenuRow> rows) {
  std::vector<QMenu*> open;  // the open menu of each depth
  for (const SMenuRow& row : rows) {
    QMenu* parent = row.depth > 0 && row.depth <= static_cast<int>(open.size()) ? open[row.depth - 1] : nullptr;
    if (row.depth > 0 && !parent) continue;
    if (row.id == 0 && row.caption) {
      QMenu* menu =
          parent ? parent->addMenu(QString::fromUtf8(row.caption)) : menuBar()->addMenu(QString::fromUtf8(row.caption));
      connect(menu, &QMenu::aboutToShow, this, [this, menu]() { UpdateMenuItems(menu); });
      if (!parent) m_topMenus.push_back(menu);
      // Drops the menus at this depth and deeper, so that the new one lands at index row.depth.
      open.resize(row.depth);
      open.push_back(menu);
    } else if (row.id == 0) {
      parent->addSeparator();
    } else {
      QAction* action = ActionFor(row.id, row.caption);
      parent->addAction(action);
      // Recent-file slots beyond the first appear once the list fills them.
      if (row.id > ID_FILE_MRU_FIRST && row.id <= ID_FILE_MRU_LAST) action->setVisible(false);
    }
  }
}

void CMainFrame::BuildToolBar() {
  m_toolBar = new QToolBar(tr("Standard"), this);
  m_toolBar->setObjectName(QStringLiteral("ToolBar128"));
  m_toolBar->setMovable(true);
  m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
  m_toolBar->setIconSize(QSize(24, 24));
  for (int id : GetToolBarIds()) {
    if (!id) {
      m_toolBar->addSeparator();
      continue;
    }
    QAction* action = ActionFor(id, nullptr);
    action->setIcon(QIcon(CmdIconPath(id)));
    m_toolBar->addAction(action);
  }
  addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  // Pane 0: the idle prompt; command prompts cover it while shown.
  bar->addWidget(new QLabel(tr("Ready"), bar), 1);
  const std::pair<int, const char*> panes[] = {{ID_INDICATOR_MOUSE_MODE, "[insert mouse mode here]"},
                                               {ID_INDICATOR_COORDS, "[insert mouse coords here]"},
                                               {ID_INDICATOR_VALUE, "[insert mouse value here]"}};
  for (const auto& [id, text] : panes) {
    auto* label = new QLabel(QString::fromUtf8(text), bar);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The initial text sets the pane's width.
    label->setMinimumWidth(label->sizeHint().width());
    bar->addPermanentWidget(label);
    m_panes.emplace(id, label);
  }
}

void CMainFrame::BuildAccelerators() {
  std::map<int, QList<QKeySequence>> keys;
  // setShortcuts replaces the whole list, so the keys are gathered by id first: two rows with one
  // id give one action with two keys.
  for (const SAccelRow& row : GetAcceleratorRows()) keys[row.id].append(QKeySequence(QString::fromUtf8(row.key)));
  for (auto& [id, list] : keys) {
    QAction* action = ActionFor(id, nullptr);
    action->setShortcuts(list);
    action->setShortcutContext(Qt::WindowShortcut);
    // Commands with a key but no item still need a place in the window.
    addAction(action);
  }
}

void CMainFrame::AttachMenuBitmaps() {
  // This loop only reports: a position past the end or an item without a sub-menu is an error,
  // while a top menu that is missing altogether is passed over.
  for (const SBitmapSubMenu& sub : kBitmapSubMenus) {
    QMenu* menu = GetTopMenu(sub.menu);
    const QList<QAction*> items = menu ? menu->actions() : QList<QAction*>();
    if (menu && (sub.pos >= items.size() || !items[sub.pos]->menu()))
      ReportErrorF("CMainFrame::OnCreate error:\r\n - cannot get submenu - %d", sub.report);
  }
  // The records that show their bitmap in menus, on each item of theirs.
  for (const SCommandRow* record : CommandCatalogue().Rows()) {
    if (!record->texts.menuBitmap) continue;
    // The first item found is enough, since BuildMenus puts the same QAction wherever the id
    // occurs.
    for (QMenu* menu : m_topMenus)
      if (QAction* action = FindInMenu(menu, record->first)) {
        action->setIcon(QIcon(CmdIconPath(record->first)));
        action->setIconVisibleInMenu(true);
        break;
      }
  }
}

QAction* CMainFrame::GetAction(int id) const {
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

QMenu* CMainFrame::GetTopMenu(int pos) const {
  return pos >= 0 && pos < static_cast<int>(m_topMenus.size()) ? m_topMenus[pos] : nullptr;
}

bool CMainFrame::RunCommand(int id) { return m_router.Execute(id); }

// An answer that the rule leaves unset keeps the action's present state, so a rule that sets only
// the check mark does not touch the enabling.
void CMainFrame::UpdateAction(int id) {
  QAction* action = GetAction(id);
  if (!action) return;
  CCmdUI ui(id);
  m_router.Update(ui);
  if (ui.Enabled()) action->setEnabled(*ui.Enabled());
  if (ui.Checked()) {
    // setChecked has no effect on an action that is not checkable. A checkable action also flips
    // its own mark when triggered, and this update puts it back to the rule's answer.
    action->setCheckable(true);
    action->setChecked(*ui.Checked());
  }
  if (ui.Text()) action->setText(QString::fromStdString(*ui.Text()));
}

void CMainFrame::UpdateMenuItems(QMenu* menu) {
  // A rule may open a box, whose event loop can deliver another menu opening while this round
  // runs; the flag makes the inner call return at once.
  if (m_updating) return;
  m_updating = true;
  UpdateMenuTree(menu);
  m_updating = false;
}

void CMainFrame::UpdateMenuTree(QMenu* menu) {
  // Sub-menus too: a highlighted item shows its state before its menu opens.
  for (QAction* action : menu->actions()) {
    if (action->menu())
      UpdateMenuTree(action->menu());
    else if (!action->isSeparator() && ActionId(action))
      UpdateAction(ActionId(action));
  }
}

void CMainFrame::RunIdleUpdate() {
  // A rule that fails shows a box; while any modal window is open the
  // timer waits, so that its boxes cannot stack.
  if (m_updating || QApplication::activeModalWidget()) return;
  m_updating = true;
  for (int id : m_idleIds) UpdateAction(id);
  m_updating = false;
}

void CMainFrame::SetStatusPaneText(int id, const std::string& text) {
  // Called on the frame's own thread this runs at once, from another it is queued. The text is
  // converted first and held by the lambda, so the caller's string may go; naming the frame as
  // context drops a queued call if the frame is destroyed.
  QMetaObject::invokeMethod(this, [this, id, t = QString::fromStdString(text)]() {
    auto it = m_panes.find(id);
    if (it != m_panes.end()) it->second->setText(t);
  });
}

// Reads the label directly, so unlike the setter it belongs on the GUI thread; an unknown id gives
// an empty string.
QString CMainFrame::GetStatusPaneText(int id) const {
  auto it = m_panes.find(id);
  return it == m_panes.end() ? QString() : it->second->text();
}

void CMainFrame::SetPendingTitle(const std::string& title) { m_title.Set(title); }

void CMainFrame::ApplyPendingTitle() {
  std::string title;
  if (m_title.Take(&title)) setWindowTitle(QString::fromStdString(title));
}

void CMainFrame::OnViewTick() {
  ApplyPendingTitle();
  // A hook must not call AddTickHook: growing the vector would invalidate this loop's iterators.
  for (const auto& hook : m_tickHooks) hook();
}

IFrameProject* CMainFrame::Project() const { return m_projectSource ? m_projectSource() : nullptr; }

void CMainFrame::CloseWithoutQuestions() {
  m_closeWithoutQuestions = true;
  close();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  bool mayClose = m_closeWithoutQuestions;
  // mayClose is still false here and only QueryCloseFrame's answer can raise it, so a question
  // that fails inside the guard leaves the frame open.
  if (!mayClose) RunGuarded("CMainFrame", "OnClose", [&]() { mayClose = QueryCloseFrame(Project(), m_router); });
  if (mayClose) {
    // No idle rule runs for a closed frame, where its box would appear without a main window.
    m_idleTimer.stop();
    event->accept();
  } else {
    event->ignore();
  }
}

void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ActivationChange)
    m_minimise.OnActivate(Project(), isMinimized());
}

void CMainFrame::UpdateCheckForUpdatesItem() { UpdateAction(ID_HELP_CHECKFORUPDATES); }

}  // namespace vorn
