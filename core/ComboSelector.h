#pragma once
// CComboSelector: the value of type 302 ("combosel"), a choice among fixed
// options joined by '|'. The pick dialog is the GUI's
// (IDialogHost::ChooseComboRow, core/hostui/HostUi.h); without a GUI EditUI
// answers false.
#include <string>
#include <vector>

namespace vorn {

class CVarList;

class CComboSelector {
 public:
  std::string Options;
  std::string Selection;
  std::string Title = "Select option";

  bool CopyTo(CComboSelector* target) const;
  bool SetOptions(const CVarList* list);
  bool EditUI();
  // The dialog rows: the non-empty pieces of Options in order; chosen is the
  // index of the row equal to Selection (case-sensitive), -1 when none.
  void GetRows(std::vector<std::string>& rows, int& chosen) const;
};

}  // namespace vorn
