#pragma once
// What the script manager (CScriptManager_dlg) decides without a window: a
// working copy of the script list, row 0 "<< new script >>" and row n the
// working list's item n-1, the buttons' states and what each button does.
// Only Commit writes the copy back to "Fennmark.mem.shared.scripts.files";
// a file deleted by Remove stays deleted.
//
// Remove deletes a script's file only when the file lies inside the Scripts
// folder with symbolic links followed (a stored path relative to Scripts
// lies there); any other script is only taken off the list.
//
// Threads: the GUI thread.
#include <string>
#include <vector>

#include "core/VarList.h"

namespace vorn {

inline constexpr const char* kNewScriptRow = "<< new script >>";
inline constexpr const char* kScriptFileFilter =
    "Quenta files (*.qta)|*.qta|Python files (*.py)|*.py|All files (*.*)|*.*|";

struct SScriptManagerButtons {
  bool up = false, dn = false, edit = false, remove = false;
  std::string createText;  // button 1216: "Create" or "Load"
  bool operator==(const SScriptManagerButtons&) const = default;
};

class CScriptManagerModel {
 public:
  // Copies the script list (got or created; an empty copy when it cannot be had).
  void Open();

  CVarList& Working() { return m_working; }
  int ScriptCount() const { return m_working.GetCount(); }
  std::vector<std::string> RowTexts() const;
  int Selected() const { return m_selected; }
  // -1: none; other rows past the end are taken as none.
  void Select(int row);
  // usableEditor: a preferred script editor is set and exists.
  SScriptManagerButtons Buttons(bool usableEditor) const;

  // Button 1216: a new script through the built-in editor (row 0 without a
  // usable editor), else Load. True when the list changed.
  bool CreateOrLoad(bool usableEditor);
  // Load: a chosen script file replaces or adds the item named by its title.
  bool LoadFile(const std::string& path);
  // Edit: the preferred editor, else the built-in one and a rescan.
  bool EditSelected();
  // Remove: asks, then takes the item off (and deletes its file when it
  // lies in the Scripts folder); the row above is selected.
  bool RemoveSelected();
  bool MoveUp();
  bool MoveDown();
  // Scan folder: a folder chosen from the Scripts folder, its new scripts
  // offered one by one. True when the list changed.
  bool ScanFolder();
  // Offers the scripts below folder that the list does not name yet.
  bool ScanFolderInto(const std::string& folder);
  // Double click: row 0 acts as button 1216, a script row as Edit.
  bool DoubleClick(bool usableEditor);
  // OK: the working copy replaces the script list.
  bool Commit();

 private:
  bool AddScript(const std::string& name, const std::string& path);
  CVarList m_working;
  int m_selected = -1;
};

}  // namespace vorn
