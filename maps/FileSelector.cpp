/*
 * Keeps a file or folder choice and changes it through dialogs installed from outside. Browse
 * takes the current hook, starts the dialog at a place built from the stored members, and on
 * success puts the answer into FileName or Path. GetFullPath joins a relative FileName to the
 * default folder again.
 */
#include "maps/FileSelector.h"

#include <atomic>
#include <filesystem>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/Utils.h"

namespace vorn {

namespace {

// Atomic, so one thread can install hooks while another browses.
std::atomic<FileDialogFn> g_fileDialog{nullptr};
std::atomic<DirDialogFn> g_dirDialog{nullptr};

// "/data//" becomes "/data", but "/" stays, since an empty string would no longer name the root.
std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

void SetFileSelectorDialogs(FileDialogFn fileDlg, DirDialogFn dirDlg) {
  g_fileDialog.store(fileDlg);
  g_dirDialog.store(dirDlg);
}

bool CFileSelector::CopyTo(CFileSelector* target) const {
  if (!target) return false;
  target->FileName = FileName;
  target->FilterStr = FilterStr;
  target->DefaultDir = DefaultDir;
  target->DefaultExt = DefaultExt;
  target->IsOpenDlg = IsOpenDlg;
  return true;
}

std::string CFileSelector::GetInitialPath() const {
  if (DefaultDir.empty()) return FileName;
  const std::string dir = WithoutTrailingSlash(DefaultDir);
  if (!FileName.empty()) return IsAbsolutePath(FileName) ? FileName : dir + "/" + FileName;
  return DefaultExt.empty() ? dir + "/*" : dir + "/*." + DefaultExt;
}

std::string CFileSelector::GetFullPath() const {
  if (DefaultDir.empty() || FileName.empty() || IsAbsolutePath(FileName)) return FileName;
  return WithoutTrailingSlash(DefaultDir) + "/" + FileName;
}

bool CFileSelector::Browse(const char* title) {
  // Loaded once, so the null test and the call use the same pointer.
  FileDialogFn dialog = g_fileDialog.load();
  std::string chosen;
  const bool ok = dialog && dialog(IsOpenDlg, title ? title : "", GetInitialPath(), FilterStr, DefaultExt, chosen);
  // A cancelled or absent dialog can still give true, when the user agrees to clear the name that
  // was set.
  if (!ok) {
    if (FileName.empty()) return false;
    if (QueryUser("Clear filename?", MB_YESNO | MB_ICONQUESTION, IDYES) != IDYES) return false;
    FileName.clear();
    return true;
  }
  if (!DefaultDir.empty()) {
    std::string rel;
    FileName = GetRelativePath(chosen, DefaultDir, rel)
                   ? rel
                   : std::filesystem::path(chosen).filename().string();
  } else {
    FileName = chosen;
  }
  return true;
}

bool CDirSelector::GetPath(std::string* out) const {
  if (!out) return false;
  *out = Path;
  return true;
}

bool CDirSelector::Browse() {
  DirDialogFn dialog = g_dirDialog.load();
  if (!dialog) return false;
  std::string start = Path;
  if (start.empty()) {
    std::error_code ec;
    // With the error_code form, a failure gives an empty start and not an exception.
    start = std::filesystem::current_path(ec).string();
  }
  std::string chosen;
  if (!dialog(start, chosen)) return false;
  Path = chosen;
  return true;
}

}  // namespace vorn
