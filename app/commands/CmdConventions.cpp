/*
 * Wraps the steps that map-changing commands share: a question before generated data is replaced,
 * an undo point, a modal wizard with its script program, and a row picker that remembers its size.
 * Wizard and script engine are tied together by name alone: the engine executes or deletes the
 * program called like the wizard once the dialog has closed. Nothing is kept here between calls;
 * sizes live in the application's window settings.
 */
#include "app/commands/CmdConventions.h"
#include "app/commands/CommandDialogs.h"

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/WindowSettings.h"
#include "core/hostui/HostUi.h"
#include "extensions/quill/QuillEngine.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/calcthread/CalcBridges.h"
#include "wizard/WizardDlg.h"

namespace vorn {

bool IsMapGenerated(const char* mapName) {
  return GetMapFlag(mapName, MAPFLAG_IsReady) && !GetMapFlag(mapName, MAPFLAG_IsInvalid);
}

bool AskOverwrite(const char* mapName, const std::string& text) {
  if (!IsMapGenerated(mapName)) return true;
  return QueryUser(text, MB_OKCANCEL | MB_ICONQUESTION, IDOK) == IDOK;
}

void BackupForUndo(const std::string& maps, const std::string& record, unsigned flags, const std::string& script) {
  if (!Vornundo_GetAutoBackupFlag()) return;
  (void)Vornundo_BackupMaps(maps, record, flags, script);
}

bool RunWizard(const std::string& name, int firstPane, const std::vector<int>& furtherPanes, bool deleteAfter,
               const std::function<void(CWizardDlg&)>& prepare) {
  // The empty sixth argument selects the longer overload, where an empty hook counts as consent to
  // run.
  return RunWizard(name, firstPane, furtherPanes, deleteAfter, prepare, {});
}

bool RunWizard(const std::string& name, int firstPane, const std::vector<int>& furtherPanes, bool deleteAfter,
               const std::function<void(CWizardDlg&)>& prepare, const std::function<bool(CWizardDlg&)>& beforeRun) {
  CWizardDlg wizard;
  wizard.m_progName = name;
  wizard.SetFirstPane(firstPane);
  for (int pane : furtherPanes) wizard.AddPane(pane);
  if (prepare) prepare(wizard);
  if (wizard.DoModal() != IDOK) return false;
  CQuillEngine* engine = GetQuillEngine();
  // Tested before beforeRun is called, so no undo point is taken for a program that could not run.
  if (!engine) {
    ReportError("RunWizard error:\r\n - no script engine");
    return false;
  }
  if (beforeRun && !beforeRun(wizard)) {
    // A half-built program must not run with the next wizard of that name.
    if (deleteAfter) engine->DeleteProgram(name.c_str());
    return false;
  }
  return engine->ExecuteProgram(name.c_str(), deleteAfter);
}

bool PickRowsSized(const std::string& title, const std::vector<std::string>& rows, const SRowPick& how,
                   std::vector<bool>& selected, const char* sizeKey) {
  constexpr int kDialogClass = 2;
  CHostUiCall ui;
  CVornApp* app = GetVornApp();
  // Read once, so that loading and storing use the same DPI key even if the main window's DPI
  // changes while the picker is open.
  const int dpi = GetWndDPI(ui.Shell().GetMainHWND());
  const std::string cxKey = std::string(sizeKey) + ".cx", cyKey = std::string(sizeKey) + ".cy";
  // Stays -1 when there is no application to ask for a stored size.
  int cx = -1, cy = -1;
  if (app) {
    app->GetWndSetting(kDialogClass, dpi, cxKey.c_str(), VarID_int, &cx, true, true);
    app->GetWndSetting(kDialogClass, dpi, cyKey.c_str(), VarID_int, &cy, true, true);
  }
  const bool ok = CCommandDialogsCall()->SelectRows(title, rows, how, selected, cx, cy);
  if (app) {
    app->SetWndSetting(kDialogClass, dpi, cxKey.c_str(), VarID_int, &cx);
    app->SetWndSetting(kDialogClass, dpi, cyKey.c_str(), VarID_int, &cy);
  }
  return ok;
}

}  // namespace vorn
