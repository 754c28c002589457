/*
 * Walks a folder tree depth first and appends the path of each file with a matching extension to
 * the caller's list. Each level opens its folder, calls itself for sub-folders and adds their
 * counts to its own.
 */
#include "core/FindFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/VarList.h"
#include "core/VarText.h"

namespace vorn {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

int RecursiveFindByExt(const char* folder, const char* ext, CVarList* list) {
  if (!folder || !ext || !list) return 0;
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
  // A folder that cannot be opened counts as 0, and the walk goes on beside it.
  if (!d) return 0;
  int count = 0;
  while (dirent* e = readdir(d.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir == "/" ? "/" + name : dir + "/" + name;
    // lstat: a link to a folder is not followed, so a loop of links cannot
    // make the walk endless.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      count += RecursiveFindByExt(path.c_str(), ext, list);
      continue;
    }
    // "a.tar.gz" matches "tar.gz", not "gz".
    if (!vartext::EqualNoCase(GetExt(name), ext)) continue;
    CVar* var = nullptr;
    if (!list->Create(VarID_string, nullptr, &var)) {
      ReportError("RecursiveFindByExt error:\r\n - cannot create string value");
      // Ends this folder only; the level above adds the count and continues with its next entry.
      return count;
    }
    if (!var->SetValue(&path)) {
      ReportError("RecursiveFindByExt error:\r\n - cannot set string value");
      return count;
    }
    ++count;
  }
  return count;
}

}  // namespace vorn
