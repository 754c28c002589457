#pragma once
// CWizardPane_Algorithms (205): the first page of the new-map wizard. The
// user picks one of five ways to start a project; the pane replaces every
// later pane with the panes that way needs. It writes nothing itself.
#include <string>
#include <utility>
#include <vector>

#include "wizard/WizardPane.h"

namespace vorn {

class CWizardPane_Algorithms : public CWizardPaneStd {
 public:
  CWizardPane_Algorithms();
  void ShowPane(CWizardDlg* wizard) override;
  // The selection lives in the pane: nothing to pull.
  void HidePane() override { HidePaneDlg(false); }
  void UpdateData(bool) override {}
  void Commit() override {}

  // Switches the project type: another type replaces the later panes.
  void SetAlgorithm(int index);
  int GetSelected() const { return m_selected; }
  // Caption and description of each type, in list order.
  static const std::vector<std::pair<std::string, std::string>>& GetAlgorithms();
  // The description under the list for a selection (-1: none).
  static std::string GetInfoText(int index);
  // The description box's height in dialog units ("Panes.Algorithms.cyInfo"
  // of the wizard, read when the pane is shown; default 40).
  int GetInfoHeightDlu() const { return m_cyInfo; }

 private:
  int m_selected = -1;
  int m_cyInfo = 40;
  bool m_appended = false;  // the later panes follow m_selected
};

}  // namespace vorn
