#pragma once
// The main window: the menus, the tool bar and the accelerator keys built
// from the frame's resource tables (app/commands/FrameResources.h), one
// QAction per command id shared by every menu and button that carries it;
// the status bar with the view's three panes; closing with its questions,
// minimising with the progress window, and the title handed over from any
// thread.
//
// Commands reach their handlers through the command router
// (app/commands/CommandRouter.h): families register rows for their owner,
// the frame knows no handler but the framework's own (tool bar, status
// bar, exit). Enabling rules run when a menu opens, for that menu's items,
// and on a 250 ms idle timer for the tool bar's buttons and every command
// with a key (a disabled action ignores its key).
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/commands/CommandRouter.h"
#include "app/commands/ExtensionMenus.h"
#include "app/commands/FrameResources.h"
#include "app/commands/FrameState.h"
#include "app/commands/NumberedMenus.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace vorn {

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kIdleUpdateMs = 250;
  static constexpr int kViewTickMs = 50;

  explicit CMainFrame(QWidget* parent = nullptr);
  // A frame built from other menu rows (a resource without a sub-menu).
  explicit CMainFrame(std::span<const SMenuRow> menuRows, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // The program's icon (icon 128), also the window's.
  static QIcon AppIcon();
  // Before the frame is built: the window flags it is made with, left as
  // Qt's defaults for a main window.
  bool PreCreateWindow(Qt::WindowFlags& flags);

  CCommandRouter& GetRouter() { return m_router; }
  // Runs the id's handler as its menu item does; false when none ran or it
  // did not complete.
  bool RunCommand(int id);
  // The id's action, null when no menu, button or key carries it.
  QAction* GetAction(int id) const;
  // A top-level pop-up by position, null past the end.
  QMenu* GetTopMenu(int pos) const;
  QToolBar* GetToolBar() const { return m_toolBar; }
  // One run of the idle rules (what the timer does).
  void RunIdleUpdate();
  // Runs the rules of a menu's items and its sub-menus' (what its opening does).
  void UpdateMenuItems(QMenu* menu);

  // Status bar panes 101, 102, 103; callable from any thread (carried to
  // the GUI thread).
  void SetStatusPaneText(int id, const std::string& text);
  QString GetStatusPaneText(int id) const;

  // The title from any thread; applied on the GUI thread by the next tick.
  void SetPendingTitle(const std::string& title);
  void ApplyPendingTitle();
  // The frame's share of the view's 50 ms timer.
  void OnViewTick();
  // Runs on every view tick after the frame's own share (windows that
  // follow the tick, such as the event log).
  void AddTickHook(std::function<void()> hook) { m_tickHooks.push_back(std::move(hook)); }
  // The caption and state of "Check for updates..." by the unread messages.
  void UpdateCheckForUpdatesItem();

  bool IsMinimised() const { return m_minimise.IsMinimised(); }
  // The quit signal's close: no questions, nothing saved.
  void CloseWithoutQuestions();
  // Where the frame finds the project (default: the application's).
  void SetProjectSource(std::function<IFrameProject*()> source) { m_projectSource = std::move(source); }

  // The numbered climates, materials and scripts, rebuilt from their lists
  // (app/ui/NumberedMenusUi.cpp), each in its exception guard; the climate
  // manager calls the first.
  void OnUpdateClimateMenu();
  void OnUpdateMaterialMenu();
  void OnUpdateScriptMenu();
  void RebuildNumberedMenu(ENumberedMenu menu);
  // The menu a numbered list goes into, null when the menu bar lacks it.
  QMenu* GetNumberedMenu(ENumberedMenu menu) const;
  // The plug-ins' items (app/ui/PluginCommandsUi.cpp): the Extensions
  // pop-up emptied after its first item, then the menu trees appended once
  // the plug-ins are loaded; AddMenuList appends one tree's items to a menu.
  void UpdateExtensionMenu();
  void AddMenuList(QMenu* menu, const std::vector<SExtMenuNode>& nodes);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Build(std::span<const SMenuRow> menuRows);
  void BuildMenus(std::span<const SMenuRow> rows);
  void BuildToolBar();
  void BuildStatusBar();
  void BuildAccelerators();
  void AttachMenuBitmaps();
  void RegisterFrameCommands();
  QAction* ActionFor(int id, const char* caption);
  void UpdateAction(int id);
  void UpdateMenuTree(QMenu* menu);
  IFrameProject* Project() const;

  CCommandRouter m_router;
  std::map<int, QAction*> m_actions;
  std::vector<QMenu*> m_topMenus;
  QToolBar* m_toolBar = nullptr;
  std::map<int, QLabel*> m_panes;
  QTimer m_idleTimer;
  std::vector<int> m_idleIds;
  bool m_updating = false;
  CFrameMinimise m_minimise;
  CPendingTitle m_title;
  std::function<IFrameProject*()> m_projectSource;
  bool m_closeWithoutQuestions = false;
  std::vector<std::function<void()>> m_tickHooks;
};

}  // namespace vorn
