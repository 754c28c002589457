#pragma once
// What every menu command that changes maps does the same way: the question
// before a generated map is overwritten, the undo point, the wizard run and
// its program. The entry log is the router's (LogCommandEntry), the start of
// a job CMapGroup::RunThreadCalc.
#include <functional>
#include <string>
#include <vector>

namespace vorn {

class CWizardDlg;
struct SRowPick;

// A map counts as generated while it is ready and not invalid.
bool IsMapGenerated(const char* mapName);

// Asks text (OK/Cancel, question icon, OK when nobody can answer) when the
// map is generated; true when the command may go on: the map is not
// generated, or the answer was OK.
bool AskOverwrite(const char* mapName, const std::string& text);

// An undo point of the maps ('|'-separated) under a record name, with its
// flags and the host script the undo store runs after a restore; taken only
// while automatic backups are on, and its result ignored.
void BackupForUndo(const std::string& maps, const std::string& record, unsigned flags, const std::string& script);

// Runs the wizard of that name with its panes: the first, then the others in
// order; prepare (may be empty) sees the wizard before it shows. On IDOK the
// program the panes filled runs (deleted after it ran unless deleteAfter is
// false). True when the wizard finished and its program ran.
bool RunWizard(const std::string& name, int firstPane, const std::vector<int>& furtherPanes, bool deleteAfter = true,
               const std::function<void(CWizardDlg&)>& prepare = {});
// The same, with beforeRun called after IDOK and before the program runs
// (backups, calls appended to the program); when it answers false the
// program is not run (and deleted when deleteAfter is set).
bool RunWizard(const std::string& name, int firstPane, const std::vector<int>& furtherPanes, bool deleteAfter,
               const std::function<void(CWizardDlg&)>& prepare, const std::function<bool(CWizardDlg&)>& beforeRun);

// The list picker (ICommandDialogs::SelectRows) sized from and back to the
// dialog window settings "<sizeKey>.cx" and "<sizeKey>.cy" at the main
// window's DPI, whatever the answer. True on OK.
bool PickRowsSized(const std::string& title, const std::vector<std::string>& rows, const SRowPick& how,
                   std::vector<bool>& selected, const char* sizeKey);

}  // namespace vorn
