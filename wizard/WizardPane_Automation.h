#pragma once
// CWizardPane_Automation (218), "Calculation queue": the generation steps
// the project runs in one go (design map, heightfield, water, attributes,
// normals, light map, texture), each a run-time check box. The pane keeps
// the choices consistent with their dependencies, adds and removes the
// panes that configure the chosen steps, and commits the whole chain as one
// calculation job (9).
//
// A check box's click reaches its pane through a table kept in C++ memory
// (check box to pane); no pane address is stored in a variable.
#include <string>

#include "core/VarList.h"
#include "wizard/WizardPane.h"

namespace vorn {

class CCommonCtrl;
class CCommonCtrl_Check;

class CWizardPane_Automation : public CWizardPaneStd {
 public:
  CWizardPane_Automation();
  ~CWizardPane_Automation() override;
  void ShowPane(CWizardDlg* wizard) override;
  void HidePane() override;
  void UpdateData(bool) override {}
  bool OnNext() override;
  void Commit() override;

  bool AddOption(const std::string& caption, bool checked, bool enabled, CCommonCtrl_Check** ppCtrl);
  bool GetOptionCtrl(int index, CCommonCtrl_Check** ppCtrl);
  bool GetOptionCtrlA(const std::string& caption, CCommonCtrl_Check** ppCtrl);
  int GetOptionCount() const { return m_options.GetCount(); }
  std::string GetOptionCaption(int index) const;
  void EnableNextCalc();
  void UpdateDependencies();
  void SyncPanes();
  // The "BN_CLICKED" callback of every option.
  static void ClickCallback(const char* event, CCommonCtrl* ctrl);

  // Layout of the check boxes, pixels.
  int m_marginLeft = 45;
  int m_marginTop = 10;
  int m_spacing = 5;
  int m_checkCx = 200;
  int m_checkCy = 22;

 private:
  void MarkFromProject();
  void MarkNewMap();
  void ShowChecks();
  void AskWalkThrough();
  // Whether every requirement of an option is met: checked (and enabled,
  // when enabledToo) or done.
  bool RequirementsMet(CCommonCtrl_Check* ctrl, bool enabledToo, const char* where, bool& ok);
  CVarList m_options;
};

}  // namespace vorn
