/*
 * Edits a private copy of the script list, held in m_working, so that changes to the list can be
 * dropped or committed as a whole. Open fills the copy under the tree lock, the button handlers
 * change it, and Commit copies it back under the same kind of lock. The handlers act on the row in
 * m_selected, and because row 0 is the create/load entry they subtract one to reach the item.
 * Loading and scanning a chosen folder add through AddScript, while the built-in editor is
 * followed by a rescan of the Scripts folder into the copy.
 */
#include "app/commands/ScriptManagerModel.h"

#include <cstdio>
#include <mutex>

#include "app/commands/ResourceCommands.h"
#include "core/FileUtils.h"
#include "core/FindFiles.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ScriptRun.h"
#include "platform/MsgBox.h"

namespace vorn {

namespace {

// The title doubles as the key in the list: "sub/fit.qta" gives "fit", so files of the same name
// in different folders compete for one item.
std::string ScriptTitle(const std::string& path) { return StripExt(StripDir(path)); }

}  // namespace

void CScriptManagerModel::Open() {
  m_working.DeleteAll();
  m_selected = -1;
  // The lock is held to the end of the function, so it covers both the lookup of the list and the
  // copy made through that pointer.
  auto lock = LockTree();
  if (CVarList* list = GetScriptList(true)) m_working.CopyList(list);
}

std::vector<std::string> CScriptManagerModel::RowTexts() const {
  std::vector<std::string> rows{kNewScriptRow};
  for (int i = 0; i < m_working.GetCount(); ++i) {
    std::string name;
    m_working.GetItemNameI(i, name);
    rows.push_back(name);
  }
  return rows;
}

// Row ScriptCount() is valid because row 0 comes on top of the items: with 3 scripts, rows 0 to 3
// are accepted and 4 becomes -1.
void CScriptManagerModel::Select(int row) { m_selected = row >= 0 && row <= ScriptCount() ? row : -1; }

// With 3 scripts, row 1 can go down but not up and row 3 up but not down; row 0 and -1 allow no
// moving, editing or removing.
SScriptManagerButtons CScriptManagerModel::Buttons(bool usableEditor) const {
  const int s = m_selected, c = ScriptCount();
  SScriptManagerButtons b;
  b.up = s > 1;
  b.dn = s > 0 && s < c;
  b.edit = b.remove = s >= 1;
  b.createText = s == 0 && !usableEditor ? "Create" : "Load";
  return b;
}

bool CScriptManagerModel::AddScript(const std::string& name, const std::string& path) {
  const int at = m_working.FindItemA(name);
  if (at >= 0) return m_working.SetItemValueI(at, VarID_string, &path);
  return m_working.AddValue(VarID_string, name.c_str(), &path);
}

bool CScriptManagerModel::CreateOrLoad(bool usableEditor) {
  // The same test picks the text "Create" in Buttons. The two must change together, or the button
  // would do something other than what it says.
  if (m_selected == 0 && !usableEditor) {
    if (!Vornfns::EditScript(nullptr, false)) return false;
    return Vornfns::ScanScriptFolder(&m_working);
  }
  std::string folder, chosen;
  if (!GetScriptsFolder(folder)) return false;
  if (!CHostUiCall().Dialogs().ChooseFile(true, "", folder + "/", kScriptFileFilter, "qta", chosen) || chosen.empty())
    return false;
  return LoadFile(chosen);
}

bool CScriptManagerModel::LoadFile(const std::string& path) {
  const std::string name = ScriptTitle(path);
  return !name.empty() && AddScript(name, path);
}

bool CScriptManagerModel::EditSelected() {
  CVar* item = nullptr;
  if (m_selected < 1 || !m_working.GetItemI(m_selected - 1, &item) || !item) return false;
  const std::string* stored = item->As<std::string>();
  std::string folder;
  if (!stored || !GetScriptsFolder(folder)) return false;
  const std::string path = ScriptFullPath(*stored);
  std::string editor;
  // Starting the preferred editor leaves the working list as it was, so success returns false
  // here. If it cannot be started, the built-in editor is used instead.
  if (GetUsableScriptEditor(editor) && StartPreferredScriptEditor(editor, path)) return false;
  if (!Vornfns::EditScript(path.c_str(), true)) return false;
  return Vornfns::ScanScriptFolder(&m_working);
}

bool CScriptManagerModel::RemoveSelected() {
  CVar* item = nullptr;
  if (m_selected < 1 || !m_working.GetItemI(m_selected - 1, &item) || !item) return false;
  std::string folder;
  if (!GetScriptsFolder(folder)) {
    ReportError("CScriptManager_dlg::OnBnClickedQsDelButton error:\r\n - cannot get ResDir");
    return false;
  }
  // Name and path are copied out first because the item must not be touched once DeleteItemI has
  // run.
  const std::string name = item->GetName();
  const std::string* stored = item->As<std::string>();
  const std::string path = stored ? ScriptFullPath(*stored) : std::string();
  // Links followed: a link inside Scripts that points elsewhere is not ours to delete.
  const bool inScripts = !path.empty() && IsPathBeneath(path, folder, true);
  const std::string question = StrFormat(
      inScripts ? "Are you sure you want to delete '%s'?" : "Are you sure you want to remove '%s'?", name.c_str());
  if (QueryUser(question, MB_OKCANCEL | MB_ICONQUESTION, IDOK) != IDOK) return false;
  m_working.DeleteItemI(m_selected - 1);
  if (inScripts) std::remove(path.c_str());
  // Removing row 3 selects row 2; removing row 1 selects row 0, which exists even when the list is
  // empty.
  m_selected = m_selected - 1;
  return true;
}

bool CScriptManagerModel::MoveUp() {
  const int s = m_selected;
  if (s <= 1 || s > ScriptCount()) return false;
  CVar* item = nullptr;
  // The pointer is fetched before the removal because AddAt puts the same item back. For row 3,
  // item 2 is taken out and inserted at index 1, and row 2 becomes selected.
  if (!m_working.GetItemI(s - 1, &item) || !m_working.RemoveItemI(s - 1)) return false;
  m_working.AddAt(s - 2, item);
  m_selected = s - 1;
  return true;
}

bool CScriptManagerModel::MoveDown() {
  const int s = m_selected;
  if (s <= 0 || s >= ScriptCount()) return false;
  CVar* item = nullptr;
  if (!m_working.GetItemI(s - 1, &item) || !m_working.RemoveItemI(s - 1)) return false;
  // The index counts the list after the removal. For row 1, item 0 is taken out, its successor
  // slides to index 0, and inserting at 1 puts the item behind it.
  m_working.AddAt(s, item);
  m_selected = s + 1;
  return true;
}

bool CScriptManagerModel::ScanFolder() {
  std::string folder, chosen;
  if (!GetScriptsFolder(folder)) return false;
  // The browser starts at the Scripts folder; a fresh resources folder has
  // none yet, and a browser told to start at a missing folder starts at the
  // last folder it showed.
  if (!IsDirectory(folder)) CreateDir(folder);
  if (!CHostUiCall().Dialogs().ChooseFolder(folder, chosen) || chosen.empty()) return false;
  return ScanFolderInto(chosen);
}

bool CScriptManagerModel::ScanFolderInto(const std::string& scanned) {
  std::string folder;
  if (!GetScriptsFolder(folder)) return false;
  CVarList found;
  RecursiveFindByExt(scanned.c_str(), "qta", &found);
  RecursiveFindByExt(scanned.c_str(), "py", &found);
  if (found.IsEmpty()) {
    ShowNotification("No new scripts found", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  bool changed = false;
  for (const CVar* item : found) {
    const std::string* path = item->As<std::string>();
    if (!path) continue;
    // Titles accepted earlier in this loop are already in the working list, so a second file with
    // the same title is not offered.
    const std::string name = ScriptTitle(*path);
    // The scan never replaces a script the list names.
    if (name.empty() || m_working.FindItemA(name) >= 0) continue;
    const int answer = QueryUser(StrFormat("Found new script '%s'. Load?", name.c_str()),
                                 MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3, IDCANCEL);
    // Cancel ends the scan but keeps the scripts already loaded; No passes over this script alone.
    if (answer == IDCANCEL) break;
    if (answer != IDYES) continue;
    changed |= AddScript(name, StripDefaultPath(*path, folder));
  }
  return changed;
}

bool CScriptManagerModel::DoubleClick(bool usableEditor) {
  if (m_selected == 0) return CreateOrLoad(usableEditor);
  if (m_selected > 0) return EditSelected();
  return false;
}

bool CScriptManagerModel::Commit() {
  auto lock = LockTree();
  // The list is looked up again under the lock rather than remembered from Open, so no pointer
  // into the tree is held while the user edits.
  CVarList* list = GetScriptList(true);
  if (!list) {
    ReportError("CScriptManager_dlg::OnOK error:\r\n - can neither get nor create script file");
    return false;
  }
  return list->CopyList(&m_working);
}

}  // namespace vorn
