#pragma once
// The memory explorer's items without a window: what AddVarToList inserts
// for one variable (label, the variable it carries, children), and the
// label after a double-click edit. app/ui/MemoryViewDlg.h turns the items
// into tree rows.
//
// Threads: GUI thread; the settings tree is read under its lock by the
// caller (a refresh while a calculation runs shows that moment's values).
#include <string>
#include <vector>

namespace vorn {

class CVar;

struct SMemItem {
  std::string label;
  CVar* var = nullptr;  // the variable the row describes, when it has one
  std::vector<SMemItem> children;
};

// The items for var, appended to out (none for a missing variable, one of
// type 0 or one whose type has no name, which is reported). Failures are
// reported as "CMemoryViewDlg::AddVarToList error:\r\n - ..." and the rest
// is built.
void AddVarToList(CVar* var, std::vector<SMemItem>& out);

// Whether any item (at any depth) carries var.
bool MemItemsHold(const std::vector<SMemItem>& items, const CVar* var);
// AddVarToList without its reports: for checking what the tree holds now.
void AddVarToListQuietly(CVar* var, std::vector<SMemItem>& out);

// The label after an edit: the name (or "(type)" when unnamed), then
// " = value" unless the type is 0 or 1 or the value has no text. False when
// the type has no name ("CMemoryViewDlg::OnNMDblclkMemoryTree error:\r\n -
// cannot get type string").
bool MemItemLabelAfterEdit(const CVar* var, std::string& label);

}  // namespace vorn
