// The host API family file.
#include "extensions/hostapi/HostApiFile.h"

#include <string>

#include "core/FileUtils.h"
#include "extensions/hostapi/HostApiArgs.h"

namespace vorn {

namespace {
// Stores piece(PathName) into the string variable hStr.
bool PathPiece(QevHVar hStr, const char* pathName, std::string (*piece)(const std::string&)) {
  // The handle is checked first, so a wrong one leaves nothing written. A null path counts as
  // empty text and still succeeds. piece returns a new string before the assignment, so pathName
  // may point into the same variable.
  std::string* out = HData<std::string>(hStr);
  if (!out) return false;
  *out = piece(pathName ? pathName : "");
  return true;
}
}  // namespace

bool ExtFunc_file_GetExt(QevHVar hID, QevHVar hStr, const char* PathName) { return PathPiece(hStr, PathName, GetExt); }

bool ExtFunc_file_GetFilenameNoExt(QevHVar hID, QevHVar hStr, const char* PathName) {
  return PathPiece(hStr, PathName, StripExt);
}

bool ExtFunc_file_GetDir(QevHVar hID, QevHVar hStr, const char* PathName) { return PathPiece(hStr, PathName, GetDir); }

bool ExtFunc_file_GetFilenameNoDir(QevHVar hID, QevHVar hStr, const char* PathName) {
  return PathPiece(hStr, PathName, StripDir);
}

// A null name answers false here, because FileExists would have to build a string from it.
bool ExtFunc_file_FileExists(QevHVar hID, const char* FileName) { return FileName && FileExists(FileName); }

}  // namespace vorn
