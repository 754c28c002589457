#include "core/ComboSelector.h"

namespace vorn {

bool CComboSelector::CopyTo(CComboSelector*) const { return false; }
bool CComboSelector::SetOptions(const CVarList*) { return false; }
bool CComboSelector::EditUI() { return false; }
void CComboSelector::GetRows(std::vector<std::string>& rows, int& chosen) const {
  rows.clear();
  chosen = -1;
}
void SetComboSelectorDialog(ComboSelectorDialogFn) {}

}  // namespace vorn
