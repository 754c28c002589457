#pragma once
// CComboSelector: the value of type 302 ("combosel"), a choice among fixed
// options joined by '|'. The pick dialog belongs to the GUI, which installs
// it with SetComboSelectorDialog; without one EditUI answers false.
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

// Shows the single-choice pick dialog: title, rows, the row marked chosen
// (-1 none); returns true and the picked row on OK with a row chosen.
using ComboSelectorDialogFn = bool (*)(const std::string& title, const std::vector<std::string>& rows, int chosen,
                                       int& picked);
void SetComboSelectorDialog(ComboSelectorDialogFn fn);

}  // namespace vorn
