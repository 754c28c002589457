#pragma once
// CWizardPane_Open (201): the file to open, typed, picked from the recent
// projects ("MRU") or browsed. Its commit writes the statements that load
// the file, by the file's extension (the text after the first dot of its
// name, so "terrain.hf2.gz" gives "hf2.gz").
#include <string>
#include <utility>
#include <vector>

#include "wizard/WizardPane.h"

namespace vorn {

class CWizardPane_Open : public CWizardPaneStd {
 public:
  CWizardPane_Open();
  void ShowPane(CWizardDlg* wizard) override;
  // The file name is always current in the pane: nothing to pull.
  void HidePane() override { HidePaneDlg(false); }
  void Commit() override;

  // Stores the name and enables the wizard's Next button.
  void SetFileName(const std::string& name);
  const std::string& GetFileName() const { return m_fileName; }

  // The recent projects of the settings list "MRU": name and path, most
  // recent first.
  static std::vector<std::pair<std::string, std::string>> GetRecentProjects();
  // "..." : the open-file dialog; true and SetFileName on OK.
  bool Browse();
  static const char* const kFileFilter;

 private:
  std::string m_fileName;
};

}  // namespace vorn
