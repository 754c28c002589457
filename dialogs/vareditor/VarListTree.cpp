/*
 * Holds a working copy of an attached list, describes it as a tree of items and writes it back on
 * request. AttachList makes the copy and has to succeed before Build yields items or Commit does
 * anything. The items point at variables inside the working copy, so edits, toggles and deletions
 * land there and not in the attached list. A deletion only clears its variable, which keeps both
 * lists in step by position until Commit prunes the two together and updates by place.
 */
#include "dialogs/vareditor/VarListTree.h"

#include <mutex>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "extensions/quill/QuillTypes.h"

namespace vorn {

namespace {

// Drops the cleared items of the working list w, and the items at the same
// places of the attached list m (null: none to mirror, the value is copied
// whole). Walks from the end so that the places below stay put.
void PruneCleared(CVarList& w, CVarList* m) {
  // With a, b, c and both b and c cleared, c goes at i = 2 and b at i = 1, while a keeps place 0
  // in both lists. Call nodes are not descended into, because their children are display-only and
  // cannot be deleted.
  for (int i = w.GetCount() - 1; i >= 0; --i) {
    CVar* v = w.At(i);
    CVar* inner = v->As<CVar>();
    // A variant whose only content was deleted goes with it.
    if (!v->IsCreated() || (inner && !inner->IsCreated())) {
      w.DeleteItemI(i);
      // The attached list may be shorter than the working one, hence the bound.
      if (m && i < m->GetCount()) m->DeleteItemI(i);
      continue;
    }
    CVar* mv = m ? m->At(i) : nullptr;
    if (CVarList* sub = v->As<CVarList>())
      PruneCleared(*sub, mv ? mv->As<CVarList>() : nullptr);
    else if (CVarList* innerList = inner ? inner->As<CVarList>() : nullptr)
      PruneCleared(*innerList, nullptr);
    else if (CQuillToken* token = v->As<CQuillToken>())
      PruneCleared(token->subTokens, nullptr);
  }
}

// The settings tree's lock when one is installed: the attached list may be
// a branch of it, which workers read meanwhile.
std::unique_lock<std::recursive_mutex> LockSettings() {
  // Without a settings tree the returned lock owns no mutex, and its destructor does nothing. The
  // caller must keep the result in a named variable, or the lock ends with the statement.
  CSettingsTree* tree = GetSettingsTree();
  return tree ? std::unique_lock<std::recursive_mutex>(tree->GetLock()) : std::unique_lock<std::recursive_mutex>();
}

}  // namespace

// An unnamed variable shows its type even when showTypes is false, since it would otherwise have
// no label. With types and values on, the label takes the form "name (type) = value".
std::string VarTreeLabel(const CVar* var, bool showValues, bool showTypes) {
  if (!var) return {};
  const std::string type = VARFAC_TypeName(var->GetType());
  std::string label;
  if (var->GetName().empty())
    label = "(" + type + ")";
  else
    label = showTypes ? var->GetName() + " (" + type + ")" : var->GetName();
  if (showValues && var->GetType() != VarID_none && var->GetType() != VarID_void && var->GetDataPtr()) {
    std::string value;
    if (VARFAC_FormatDataStr(var, value, false) && !value.empty()) label += " = " + value;
  }
  return label;
}

std::string VarTreeDeleteQuestion(const CVar* var) {
  if (!var) return {};
  if (var->GetName().empty()) return StrFormat("Delete %s?", VARFAC_TypeName(var->GetType()).c_str());
  return StrFormat("Delete '%s'?", var->GetName().c_str());
}

CVarListTreeModel::CVarListTreeModel() = default;
CVarListTreeModel::~CVarListTreeModel() = default;

bool CVarListTreeModel::AttachList(CVarList* list) {
  if (!list) {
    ReportError("CVarListTree_dlg::AttachList error:\r\n - cannot create master wrapper variable");
    return false;
  }
  // Built in a local first: the members change only once the copy has succeeded, so a failed
  // attach leaves an earlier one in force.
  auto working = std::make_unique<CVar>();
  CVarList* copy = nullptr;
  bool copied = working->CreateAndGetData(VarID_varlist, "Root", reinterpret_cast<void**>(&copy)) && copy;
  if (copied) {
    auto lock = LockSettings();
    copied = copy->CopyList(list);
  }
  if (!copied) {
    ReportError("CVarListTree_dlg::AttachList error:\r\n - cannot create working wrapper variable");
    return false;
  }
  m_master = list;
  m_working = std::move(working);
  m_displayOnly.clear();
  return true;
}

CVarList* CVarListTreeModel::Working() const { return m_working ? m_working->As<CVarList>() : nullptr; }

void CVarListTreeModel::AddItem(CVar* var, std::vector<SVarTreeItem>& out, bool displayOnly) {
  // Cleared variables get no item, so a deleted one stays away when the tree is built again.
  if (!var || !var->IsCreated()) return;
  SVarTreeItem item;
  item.var = var;
  item.label = Label(var);
  item.displayOnly = displayOnly;
  // A variable that holds another variable shows its content as a single child.
  if (CVar* inner = var->As<CVar>()) {
    AddItem(inner, item.children, displayOnly);
  } else if (CVarList* list = var->As<CVarList>()) {
    for (CVar* v : *list) AddItem(v, item.children, displayOnly);
    item.expanded = m_expandLists;
  } else if (CQuillFunc* fn = var->As<CQuillFunc>()) {
    // The result as a copy, the arguments under a list of their own that
    // does not take them over: both only to look at.
    auto rval = std::make_unique<CVar>();
    // The items keep a raw pointer to the copy. Moving the unique_ptr into m_displayOnly leaves
    // the CVar at the same address, so that pointer stays valid.
    if (static_cast<const CVar*>(fn)->CopyTo(rval.get()) && rval->Rename("rval")) {
      AddItem(rval.get(), item.children, true);
      m_displayOnly.push_back(std::move(rval));
    }
    auto args = std::make_unique<CVar>();
    if (args->Create(VarID_varlist, "Args")) {
      SVarTreeItem argsItem;
      argsItem.var = args.get();
      argsItem.label = Label(args.get());
      argsItem.displayOnly = true;
      argsItem.expanded = m_expandLists;
      // The argument items point at the call node's own variables, while the "Args" list itself
      // stays empty; the display-only mark is what keeps them from being edited.
      for (CVar* v : fn->GetArgs()) AddItem(v, argsItem.children, true);
      item.children.push_back(std::move(argsItem));
      m_displayOnly.push_back(std::move(args));
    }
  } else if (CQuillToken* token = var->As<CQuillToken>()) {
    for (CVar* v : token->subTokens) AddItem(v, item.children, displayOnly);
  }
  out.push_back(std::move(item));
}

std::vector<SVarTreeItem> CVarListTreeModel::Build() {
  // Frees the variables behind the "rval" and "Args" items, so items from an earlier Build must
  // not be used after this.
  m_displayOnly.clear();
  std::vector<SVarTreeItem> items;
  if (CVarList* list = Working())
    for (CVar* v : *list) AddItem(v, items, false);
  return items;
}

bool CVarListTreeModel::HasRootLines() const {
  if (CVarList* list = Working())
    for (const CVar* v : *list)
      if (v->IsType(VarID_varlist) || v->IsType(VarID_QuillFunc) || v->IsType(VarID_QuillToken)) return true;
  return false;
}

// With values hidden a flip would not show in the label, so a bool opens the editor instead. Only
// the variable is seen here; the item's displayOnly mark has to be tested by the caller.
EVarTreeClick CVarListTreeModel::DoubleClickAction(const CVar* var) const {
  if (!var || !var->IsCreated() || var->IsType(VarID_varlist)) return EVarTreeClick::kNothing;
  if (m_showValues && var->IsType(VarID_bool) && var->GetDataPtr()) return EVarTreeClick::kToggle;
  return EVarTreeClick::kEdit;
}

bool CVarListTreeModel::ToggleBool(CVar* var) {
  bool* value = var ? var->As<bool>() : nullptr;
  if (!value) return false;
  *value = !*value;
  return true;
}

bool CVarListTreeModel::Commit() {
  CVarList* working = Working();
  if (!m_master || !working) return false;
  // Held across both steps, so that other users of the lock never see the list pruned but not yet
  // updated. Pruning comes first because UpdateList pairs items by place: with b deleted from a,
  // b, c, both lists become a, c before they are paired.
  auto lock = LockSettings();
  PruneCleared(*working, m_master);
  return m_master->UpdateList(working);
}

// With the default metrics, W = 401 and H = 250, the buttons start at x = 401 - 10 - 75 = 316,
// Cancel at y = 10 + 22 + 8 = 40, and the tree is 298 wide and 231 high. It ends at 308, which
// leaves the spacing of 8 before the buttons.
SVarTreeLayout LayoutVarListTree(int W, int H, const SVarTreeMetrics& m) {
  SVarTreeLayout l;
  const int x = W - m.margin - m.buttonW;
  l.ok = {x, m.margin, m.buttonW, m.buttonH};
  l.cancel = {x, m.margin + m.buttonH + m.spacing, m.buttonW, m.buttonH};
  l.tree = {m.margin, m.margin, W - 2 * m.margin - m.spacing - m.buttonW, H - 2 * m.margin + 1};
  return l;
}

}  // namespace vorn
