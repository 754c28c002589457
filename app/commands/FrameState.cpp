/*
 * Carries the frame's decisions on closing, minimising and retitling. GetAppFrameProject puts the
 * current map group behind IFrameProject, and QueryCloseFrame and CFrameMinimise work through that
 * interface, taking null to mean that there is no project. Closing runs in a fixed order: stop the
 * calculation, hide the 3D view, then offer to save. CPendingTitle stands apart and shares nothing
 * with the others.
 */
#include "app/commands/FrameState.h"

#include "app/VornApp.h"
#include "app/commands/FrameResources.h"
#include "core/Report.h"
#include "extensions/registry/Registry.h"
#include "project/MapGroup.h"
#include "project/calcthread/ProgressModel.h"

namespace vorn {

namespace {

class CAppFrameProject : public IFrameProject {
 public:
  void Set(CMapGroup* group) { m_group = group; }
  bool IsBusy() const override { return m_group->IsBusy(); }
  void AbortCalc() override { m_group->AbortCalc(); }
  bool IsModified() override { return m_group->IsModified(); }
  ICalcProgressWnd* GetProgressWnd() const override { return m_group->GetProgressWnd(); }

 private:
  CMapGroup* m_group = nullptr;
};

CMapGroup* AppProject() {
  CVornApp* app = GetVornApp();
  return app ? app->GetMapGroupObject() : nullptr;
}

}  // namespace

IFrameProject* GetAppFrameProject() {
  // The GUI thread alone asks; the adapter follows the current project.
  static CAppFrameProject s_adapter;
  CMapGroup* group = AppProject();
  if (!group) return nullptr;
  // Set runs before the adapter is handed out, so its methods, which do not test m_group, find a
  // group there.
  s_adapter.Set(group);
  return &s_adapter;
}

bool QueryCloseFrame(IFrameProject* project, CCommandRouter& router) {
  LogCommandEntry("OnClose");
  if (!project) return true;
  if (project->IsBusy()) {
    // No is the default button, so a bare Enter keeps the program running.
    if (QueryUser(kQuitWhileBusyText, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, IDNO) != IDYES) return false;
    project->AbortCalc();
  }
  // The 3D view holds the maps it shows busy, and a busy map is not saved:
  // it closes before the question, so that Yes saves them.
  if (CQevRegistry::QevFuncExists(kHide3dViewFunc)) {
    CVar shown;
    shown.Create(VarID_bool, "rval");
    CQevRegistry::CallByName(kHide3dViewFunc, nullptr, &shown);
  }
  if (project->IsModified()) {
    const int answer = QueryUser(kSaveBeforeExitText, MB_YESNOCANCEL | MB_ICONQUESTION, IDYES);
    // Answering No passes both tests and closes with the changes unsaved.
    if (answer == IDCANCEL) return false;
    if (answer == IDYES && !router.Execute(ID_FILE_SAVE_PROJECT)) return false;
  }
  return true;
}

void CFrameMinimise::OnActivate(IFrameProject* project, bool minimised) {
  RunGuarded("CMainFrame", "OnActivate", [&]() {
    if (!project) return;
    ICalcProgressWnd* progress = project->GetProgressWnd();
    if (minimised) {
      // A repeated minimise notice ends here, so the log entry and the hiding happen once until
      // the next restore.
      if (m_minimised) return;
      WriteLogStr("OnMinimise (CMainFrame)");
      m_minimised = true;
      if (progress && progress->IsShown()) progress->Hide();
    } else if (m_minimised) {
      m_minimised = false;
      WriteLogStr("OnRestore (CMainFrame)");
      if (progress && !progress->IsShown() && progress->IsWanted()) progress->ShowNoActivate();
    }
  });
}

void CPendingTitle::Set(const std::string& title) {
  std::lock_guard lock(m_lock);
  m_title = title;
  m_pending = true;
}

bool CPendingTitle::Take(std::string* title) {
  std::lock_guard lock(m_lock);
  if (!m_pending) return false;
  m_pending = false;
  *title = std::move(m_title);
  // A moved-from string has an unspecified value, so it is emptied explicitly.
  m_title.clear();
  return true;
}

}  // namespace vorn
