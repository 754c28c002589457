#pragma once
// The heightfield import wizard of a file opened by name (command line,
// recent list): the wizard "ImportHF_Wizard" with the import pane (202)
// first, given the file; on OK its program runs and is deleted.
#include <string>

namespace vorn {

// True when the wizard finished and its program ran.
bool RunImportHFWizard(const std::string& path);
// Makes RunImportHFWizard the wizard that file opening runs (app/OpenFile.h).
void InstallImportHFWizard();

}  // namespace vorn
