/*
 * Replaces whole files through a temporary beside the target, clears away leftover temporaries,
 * and settles map types, path separators and map names. WriteFileReplacing flushes, syncs and
 * closes before it renames, and a failure removes the temporary. TidyProjectFolder finishes an
 * interrupted save before it removes temporaries.
 */
#include "project/ProjectFileUtil.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/FileSwitch.h"
#include "core/FileUtils.h"
#include "maps/MapWrap.h"

namespace vorn {

int EffectiveMapType(const CMapWrap* map) {
  if (!map) return 0;
  return map->GetMapType() != 0 ? map->GetMapType() : map->GetNominalMapType();
}

bool WriteFileReplacing(const std::string& path, const void* bytes, size_t count) {
  if (path.empty()) return false;
  // The process id keeps two processes that write the same path out of each other's temporary;
  // staying in the same folder lets the rename replace the target.
  std::string temp = path + ".tmp~" + std::to_string(::getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = count == 0 || std::fwrite(bytes, 1, count, f) == count;
  ok = (std::fflush(f) == 0) && ok;
  // On the disk before it replaces the old file, and the rename with it.
  ok = ok && ::fsync(::fileno(f)) == 0;
  // The close stands before "&& ok", so the handle is closed even after a failed write.
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  if (ok) SyncFolder(GetDir(path));
  return ok;
}

bool TidyProjectFolder(const std::string& projectFile, const std::vector<std::string>& mapFiles) {
  if (!FinishFileSwitch(FileSwitchJournalFor(projectFile))) return false;
  const std::string folder = GetDir(projectFile);
  const std::string prefix = StripExt(StripDir(projectFile));
  std::set<std::string> folders{folder};
  for (const std::string& file : mapFiles)
    if (IsPathBeneath(file, folder, false)) folders.insert(GetDir(file));
  for (const std::string& f : folders) RemoveStaleTemporaries(f, prefix);
  return true;
}

std::string ToSlashPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool IsPlainMapName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace vorn
