/*
 * Runs the heightfield import wizard with the given file name already entered in its import pane,
 * and installs that function as the wizard used when opening files.
 */
#include "app/commands/ImportHFWizard.h"

#include "app/OpenFile.h"
#include "app/commands/CmdConventions.h"
#include "wizard/WizardDlg.h"

namespace vorn {

bool RunImportHFWizard(const std::string& path) {
  return RunWizard("ImportHF_Wizard", kPaneImport, {}, true, [&](CWizardDlg& wizard) {
    CWizardPane* pane = nullptr;
    if (wizard.GetPaneByType(kPaneImport, &pane) && pane) static_cast<CWizardPane_Import*>(pane)->SetFilename(path);
  });
}

void InstallImportHFWizard() { SetImportHFWizard(&RunImportHFWizard); }

}  // namespace vorn
