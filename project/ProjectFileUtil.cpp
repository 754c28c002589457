#include "project/ProjectFileUtil.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/FileUtils.h"
#include "maps/MapWrap.h"

namespace vorn {

int EffectiveMapType(const CMapWrap* map) {
  if (!map) return 0;
  return map->GetMapType() != 0 ? map->GetMapType() : map->GetNominalMapType();
}

bool WriteFileReplacing(const std::string& path, const void* bytes, size_t count) {
  if (path.empty()) return false;
  std::string temp = path + ".tmp~" + std::to_string(::getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = count == 0 || std::fwrite(bytes, 1, count, f) == count;
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

std::string ToSlashPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool IsPlainMapName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace vorn
