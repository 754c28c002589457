#pragma once
// What the variable-list tree editor (CVarListTree_dlg, dialogs/ui) decides
// without a window: the working copy of the attached list, the items of the
// tree and their labels, what a double click and the Delete key do, the
// write-back on OK, and the layout.
//
// Storage: the attached list stays with its owner; the model keeps only a
// pointer to it (it is never wrapped in a variable of the model's, which
// would take the list's owner link) and a deep copy, the working copy, which
// the tree shows and edits. Items made only for display (a call node's
// "rval" and "Args") are owned by the model too, and are not edited.
// Threads: the GUI thread only; the caller keeps the attached list alive
// while the model lives. The copy and the write-back hold the installed
// settings tree's lock (the list may be a branch of it); its errors are
// reported under that lock, which the tree's lock order allows (the log's
// lock comes after it).
#include <memory>
#include <string>
#include <vector>

#include "core/Var.h"
#include "dialogs/SmallDialogRules.h"

namespace vorn {

class CVarList;

// Label of a variable: its name, " (" type ")" when showTypes, or "(type)"
// when unnamed; then " = " and the value's text when showValues and the
// value has a non-empty text.
std::string VarTreeLabel(const CVar* var, bool showValues, bool showTypes);

// The Delete key's question: "Delete 'name'?", or "Delete type?" for an
// unnamed variable.
std::string VarTreeDeleteQuestion(const CVar* var);

// One tree item: the variable it shows and its children.
struct SVarTreeItem {
  CVar* var = nullptr;
  std::string label;
  bool expanded = false;
  // Made for display only (a call node's "rval" and "Args", and what lies
  // below them): a double click and Delete do nothing.
  bool displayOnly = false;
  std::vector<SVarTreeItem> children;
};

enum class EVarTreeClick { kNothing, kToggle, kEdit };

class CVarListTreeModel {
 public:
  bool m_showValues = true;
  bool m_showTypes = true;
  bool m_expandLists = true;

  CVarListTreeModel();
  ~CVarListTreeModel();
  CVarListTreeModel(const CVarListTreeModel&) = delete;
  CVarListTreeModel& operator=(const CVarListTreeModel&) = delete;

  // Keeps the list and makes the working copy; false, with
  // "CVarListTree_dlg::AttachList error:\r\n - cannot create master wrapper
  // variable" (no list) or "... - cannot create working wrapper variable".
  bool AttachList(CVarList* list);
  bool IsAttached() const { return m_master != nullptr; }
  CVarList* Master() const { return m_master; }
  CVarList* Working() const;

  // The top-level items, in the working list's order (display-only items
  // made by an earlier build are freed).
  std::vector<SVarTreeItem> Build();
  // Whether the tree gets lines at the root: a top-level list, call node
  // or token.
  bool HasRootLines() const;
  std::string Label(const CVar* var) const { return VarTreeLabel(var, m_showValues, m_showTypes); }

  // What a double click on an item's variable does: nothing for none or a
  // list, flip a bool when values are shown, else open the editor.
  EVarTreeClick DoubleClickAction(const CVar* var) const;
  // Flips a bool in place; false for anything else.
  static bool ToggleBool(CVar* var);
  // Clears a deleted item's variable in the working copy (CVar::Reset).
  static void ClearDeleted(CVar* var) { var->Reset(); }

  // OK: drops the cleared items from the working copy and from the same
  // places of the attached list, then updates the attached list by
  // position (CVarList::UpdateList). False when the update failed (it
  // reported why).
  bool Commit();

 private:
  void AddItem(CVar* var, std::vector<SVarTreeItem>& out, bool displayOnly);

  CVarList* m_master = nullptr;
  std::unique_ptr<CVar> m_working;
  std::vector<std::unique_ptr<CVar>> m_displayOnly;
};

// ---- Layout; W is the client width plus one, H the client height ----
struct SVarTreeMetrics {
  int buttonW = 75, buttonH = 22, margin = 10, spacing = 8;
};
struct SVarTreeLayout {
  SDlgRect ok, cancel, tree;
};
SVarTreeLayout LayoutVarListTree(int W, int H, const SVarTreeMetrics& m);

}  // namespace vorn
