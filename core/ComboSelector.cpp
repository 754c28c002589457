/*
 * Keeps a choice as text: SetOptions joins list items with '|', GetRows splits them again for the
 * dialog, and EditUI stores the picked row's text, not its index, in Selection.
 */
#include "core/ComboSelector.h"

#include "core/VarList.h"
#include "core/hostui/HostUi.h"

namespace vorn {

bool CComboSelector::CopyTo(CComboSelector* target) const {
  if (!target) return false;
  target->Options = Options;
  target->Selection = Selection;
  target->Title = Title;
  return true;
}

// A null list still clears Options before returning false.
bool CComboSelector::SetOptions(const CVarList* list) {
  Options.clear();
  if (!list) return false;
  std::string joined;
  for (int i = 0; i < list->GetCount(); ++i) {
    std::string item;
    list->GetItemValueI(i, VarID_string, &item);  // a non-string adds the empty text
    if (i > 0) joined += '|';
    joined += item;
  }
  Options = joined;
  return true;
}

void CComboSelector::GetRows(std::vector<std::string>& rows, int& chosen) const {
  rows.clear();
  chosen = -1;
  size_t start = 0;
  for (;;) {
    size_t bar = Options.find('|', start);
    std::string piece = Options.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // Empty pieces get no row, so indices count kept rows: "A||B" with Selection "B" gives rows A,
    // B and chosen 1.
    if (!piece.empty()) {
      if (chosen < 0 && piece == Selection) chosen = static_cast<int>(rows.size());
      rows.push_back(piece);
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
}

bool CComboSelector::EditUI() {
  std::vector<std::string> rows;
  int chosen = -1;
  GetRows(rows, chosen);
  int picked = -1;
  // A refused dialog or an index outside rows leaves Selection unchanged.
  if (!CHostUiCall().Dialogs().ChooseComboRow(Title, rows, chosen, picked) || picked < 0 ||
      picked >= static_cast<int>(rows.size()))
    return false;
  Selection = rows[size_t(picked)];
  return true;
}

}  // namespace vorn
