/*
 * Reads and changes the application's settings, a tree of typed variables addressed by dotted
 * paths, and derives the settings folders. Methods touch AppVarList under m_lock, note an error
 * while they hold it and report it after release, because reporting takes other locks and may wait
 * for the log file. Value writes go through GetOrCreateTreeItem, which refuses a variable of
 * another type. GetPathSetting supplies GetIniDir, whose folder can then be given to
 * FindSettingsFile. The installed tree is not owned here and must outlive its use through
 * GetSettingsTree.
 */
#include "core/settings/SettingsTree.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "core/FileSelector.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/session/Session.h"

namespace vorn {

namespace {
std::atomic<CSettingsTree*> g_tree{nullptr};

std::string Join(const std::string& dir, const char* name) {
  // An empty folder leaves the bare name, a relative path; "/a" and "/a/" both give "/a/name".
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}
}  // namespace

void SetSettingsTree(CSettingsTree* tree) { g_tree.store(tree); }
CSettingsTree* GetSettingsTree() { return g_tree.load(); }

bool WithSettingsTree(const std::function<void(CVarList& tree)>& fn) {
  CSettingsTree* tree = GetSettingsTree();
  // False means that no tree is installed and fn was not run.
  if (!tree) return false;
  tree->With(fn);
  return true;
}

namespace {
std::atomic<uint64_t> g_treeSerial{0};
}

// Serials start at 1 and differ between trees, even if a new tree lands at the address of a
// destroyed one.
CSettingsTree::CSettingsTree(std::string programDir, std::string userDir)
    : m_serial(++g_treeSerial), m_programDir(std::move(programDir)), m_userDir(std::move(userDir)) {}

void CSettingsTree::With(const std::function<void(CVarList& tree)>& fn) {
  std::lock_guard guard(m_lock);
  // fn runs with the lock held. The lock is recursive, so fn may call this tree's other methods on
  // the same thread, but it must not keep the reference for later.
  fn(AppVarList);
}

CVarList* CSettingsTree::GetList(const char* path, bool create) {
  // The lock covers only the lookup. The returned pointer is good only while the list stays in the
  // tree.
  std::lock_guard guard(m_lock);
  CVarList* out = nullptr;
  if (create)
    AppVarList.GetOrCreateDataEx(VarID_varlist, path, &out);
  else
    out = AppVarList.FindData<CVarList>(path);
  return out;
}

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::string NormalisePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

// Finds the variable at a dotted path or creates it, never replacing one of another type. For
// "UIDs.Map" it looks up "UIDs", requires a list, then looks up "Map" in it. The caller must hold
// the tree's lock, since the walk and the creation have to see the same tree.
CVar* GetOrCreateTreeItem(CVarList& tree, const char* path, VarTypeID type, bool* typeMismatch) {
  if (typeMismatch) *typeMismatch = false;
  if (!path || !*path) return nullptr;
  const std::string p(path);
  // Refuses empty names: ".a", "a." and "a..b" all give null.
  if (p.front() == '.' || p.back() == '.' || p.find("..") != std::string::npos) return nullptr;
  // Walk as far as the path exists; every name before the last must be a list.
  const CVarList* list = &tree;
  size_t start = 0;
  while (true) {
    size_t dot = p.find('.', start);
    std::string name = p.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    int index = list->FindItemA(name.c_str());
    // Nothing can exist below a missing name, so the rest of the path is free to be created.
    if (index < 0) break;
    CVar* var = list->At(index);
    if (dot == std::string::npos) {
      if (var && var->GetType() == type) return var;
      // Set only when the last name exists with another type. A non-list in the middle of the path
      // also gives null but leaves the mark false.
      if (typeMismatch) *typeMismatch = true;
      return nullptr;
    }
    list = var ? var->As<CVarList>() : nullptr;
    if (!list) return nullptr;
    start = dot + 1;
  }
  CVar* var = nullptr;
  return tree.GetOrCreateEx(type, path, &var) ? var : nullptr;
}

bool CSettingsTree::SetAppValue(const char* path, VarTypeID type, const void* value) {
  if (!path) {
    vorn::ReportError("CVornApp::SetAppValue error:\r\n - NULL name argument");
    return false;
  }
  if (!*path) {
    vorn::ReportError("CVornApp::SetAppValue error:\r\n - zero-length name argument");
    return false;
  }
  return SetValueAt(path, type, value, "CVornApp::SetAppValue error:\r\n - can neither get nor create setting variable",
                    "CVornApp::SetAppValue error:\r\n - data type cannot be copied");
}

bool CSettingsTree::SetValueAt(const char* path, VarTypeID type, const void* value, const char* errCreate,
                               const char* errSet) {
  const char* err = nullptr;
  {
    Guard guard(m_lock);
    CVar* var = GetOrCreateTreeItem(AppVarList, path, type);
    // The variable is found or made before the value is checked, so a new one stays in the tree
    // even when setting it fails.
    if (!var)
      err = errCreate;
    else if (!value || !var->SetValue(value))
      err = errSet;
  }
  if (err) vorn::ReportError(err);
  return !err;
}

bool CSettingsTree::GetAppValue(const char* path, VarTypeID type, void* value) {
  std::string err;
  {
    Guard guard(m_lock);
    CVar* var = AppVarList.Find(path);
    // A missing setting is an ordinary answer: nothing is reported and value is left untouched, so
    // a caller can keep its default.
    if (!var) return false;
    if (var->GetType() != type)
      err = StrFormat("CVornApp::GetAppValue error:\r\n - incorrect data type ('%s' instead of '%s')",
                      VARFAC_TypeName(type).c_str(), VARFAC_TypeName(var->GetType()).c_str());
    else if (!var->GetDataPtr() && type != VarID_void)
      err = "CVornApp::GetAppValue error:\r\n - data access error";
    else if (!value || !var->GetValue(value))
      err = "CVornApp::GetAppValue error:\r\n - cannot get value";
  }
  if (!err.empty()) vorn::ReportError(err);
  return err.empty();
}

bool CSettingsTree::GetAppVar(const char* path, CVar** var) {
  Guard guard(m_lock);
  CVar* found = AppVarList.Find(path);
  // Overwritten with null when nothing is found; passing a null var turns the call into a plain
  // existence test.
  if (var) *var = found;
  return found != nullptr;
}

bool CSettingsTree::AppVarExists(const char* path) {
  Guard guard(m_lock);
  return AppVarList.Find(path) != nullptr;
}

bool CSettingsTree::DeleteAppVar(const char* path) {
  Guard guard(m_lock);
  if (!AppVarList.Find(path)) return false;
  return AppVarList.DeleteItemA(path);
}

bool CSettingsTree::DeleteBatchList() { return DeleteAppVar("BatchList"); }

// Gives the next number of a counter kept in the tree under the name. The first call for "Map"
// finds no "UIDs.Map", returns 0 and stores 1; the second returns 1 and stores 2. Without a name
// the session's counter is used, or 0 when no session is installed.
int CSettingsTree::GetNamedUID(const char* name) {
  if (!name || !*name) {
    CSession* session = GetSession();
    return session ? session->GetNextUID() : 0;
  }
  std::string path = StrFormat("UIDs.%s", name);
  int32_t value = 0;
  bool stored = false;
  {
    // Reading and storing under one hold of the lock keeps two threads from getting the same
    // number.
    Guard guard(m_lock);
    if (CVar* var = AppVarList.Find(path)) {
      // A variable of another type leaves value at 0; the call below then refuses it, and the
      // failure is reported.
      if (const int32_t* p = var->As<int32_t>()) value = *p;
    }
    if (CVar* var = GetOrCreateTreeItem(AppVarList, path.c_str(), VarID_int)) {
      int32_t next = value + 1;
      stored = var->SetValue(&next);
    }
  }
  if (!stored) vorn::ReportError("CVornApp::SetAppValue error:\r\n - can neither get nor create setting variable");
  return value;
}

// Reads a path setting that may be stored as a string, a file selector or a directory selector.
// The text is copied under the lock, since the pointers lead into the tree, and path is changed
// only on success.
bool CSettingsTree::GetPathSetting(const char* name, std::string& path, VarTypeID* type) {
  if (!name || !*name) {
    vorn::ReportError("CVornApp::GetPathSetting error:\r\n - PathName argument is null");
    return false;
  }
  std::string itemPath = StrFormat("Paths.%s", name);
  std::string err;
  std::string text;
  bool missing = false;
  {
    Guard guard(m_lock);
    CVar* var = AppVarList.Find(itemPath);
    if (!var) {
      missing = true;
    } else if (!var->GetDataPtr()) {
      err = StrFormat("CVornApp::GetPathSetting error:\r\n - GetData failed for path '%s'", name);
    } else {
      // Filled in before the type is checked, so a caller may receive it even when the call fails.
      if (type) *type = var->GetType();
      if (const std::string* s = var->As<std::string>())
        text = *s;
      else if (const CFileSelector* fs = var->As<CFileSelector>())
        text = fs->FileName;
      else if (const CDirSelector* ds = var->As<CDirSelector>())
        text = ds->Path;
      else
        err = StrFormat("CVornApp::GetPathSetting error:\r\n - Path '%s' is incorrect type (ID = %d)", name,
                        var->GetType());
    }
  }
  if (missing) {
    // A missing path gets only a log line, not an error report; callers such as GetIniDir decide
    // whether it is an error.
    vorn::WriteLogStrF("CVornApp::GetPathSetting warning:\r\n - Path '%s' not found in AppVarList", name);
    return false;
  }
  if (!err.empty()) {
    vorn::ReportError(err);
    return false;
  }
  // Backslashes become forward slashes, so "maps\new" is returned as "maps/new".
  path = NormalisePath(text);
  return true;
}

// ---- Folders ----

std::string CSettingsTree::GetUserSettingsDir() const { return Join(m_userDir, "Settings"); }

std::string CSettingsTree::GetSharedSettingsDir() const {
  std::filesystem::path user(m_userDir);
  // A trailing slash leaves an empty last part, which would make the next parent_path drop only
  // the slash. With this step both "/u/Vorn/7" and "/u/Vorn/7/" give "/u/Vorn/All
  // versions/Settings".
  if (!user.has_filename()) user = user.parent_path();
  return (user.parent_path() / "All versions" / "Settings").string();
}

std::string CSettingsTree::GetDefaultSettingsDir() const { return Join(m_programDir, "Settings (default)"); }

bool CSettingsTree::GetIniDir(std::string& dir, const char* caller) {
  std::string path;
  if (!GetPathSetting("Vorn.IniDir", path)) {
    ReportErrorF("%s error:\r\n - cannot get IniDir", caller);
    return false;
  }
  // An empty setting stands for the user's folder, while a missing one is an error and leaves dir
  // unchanged.
  dir = path.empty() ? GetUserSettingsDir() : path;
  return true;
}

bool CSettingsTree::FindSettingsFile(const std::string& iniDir, const char* fileName, std::string& path) {
  // The order is the precedence: the given folder, the user's, then the defaults, and the first
  // match wins. After a failure path still holds the last candidate tried, so check the result
  // before using it.
  const std::string folders[] = {iniDir, GetUserSettingsDir(), GetDefaultSettingsDir()};
  for (const std::string& folder : folders) {
    path = Join(folder, fileName);
    if (FileExists(path)) return true;
  }
  return false;
}

// ---- The script list's folder scan ----

void CSettingsTree::SetScriptFolderScanner(ScriptFolderScanner scan) {
  std::lock_guard guard(m_scanLock);
  m_scan = std::move(scan);
}

void CSettingsTree::ScanScriptFolder(const std::string& folder, CVarList& files) {
  ScriptFolderScanner scan;
  {
    std::lock_guard guard(m_scanLock);
    // The scanner is copied and called after the lock is released, so a long scan does not block
    // SetScriptFolderScanner. With no scanner set, files is left as it was.
    scan = m_scan;
  }
  if (scan) scan(folder, files);
}

}  // namespace vorn
