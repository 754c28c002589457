/*
 * Turns a remembered file or folder choice into the path a chooser opens at, runs the chooser and
 * stores the answer back in the value. The file side keeps a choice relative to DefaultDir when
 * GetRelativePath can express it so, and GetFullPath joins the two again.
 */
#include "core/FileSelector.h"

#include <filesystem>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/Utils.h"
#include "core/hostui/HostUi.h"

namespace vorn {

namespace {

// Stops at one character so that the root "/" never shrinks to an empty string; "/maps//" becomes
// "/maps".
std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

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
  std::string chosen;
  const bool ok = CHostUiCall().Dialogs().ChooseFile(IsOpenDlg, title ? title : "", GetInitialPath(), FilterStr,
                                                     DefaultExt, chosen);
  if (!ok) {
    if (FileName.empty()) return false;
    // Cancelling can still change the value: a confirmed clear returns true, like a new choice.
    if (QueryUser("Clear filename?", MB_YESNO | MB_ICONQUESTION, IDYES) != IDYES) return false;
    FileName.clear();
    return true;
  }
  if (!DefaultDir.empty()) {
    std::string rel;
    FileName = GetRelativePath(chosen, DefaultDir, rel) ? rel : std::filesystem::path(chosen).filename().string();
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
  std::string start = Path;
  if (start.empty()) {
    // The error_code form doesn't throw; on failure start stays empty.
    std::error_code ec;
    start = std::filesystem::current_path(ec).string();
  }
  std::string chosen;
  if (!CHostUiCall().Dialogs().ChooseFolder(start, chosen)) return false;
  Path = chosen;
  return true;
}

}  // namespace vorn
