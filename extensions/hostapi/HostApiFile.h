#pragma once
// The host API family file (HostApiFile.cpp): path pieces and a file test.
// The path entries write into a string variable (type 11) and give false
// only when that handle is not one; extensions are taken from the first dot
// of the file name ("a.clim.xml" has the extension "clim.xml").
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_FILE_HANDLERS(H) \
  H(file_GetExt)                      \
  H(file_GetFilenameNoExt) H(file_GetDir) H(file_GetFilenameNoDir) H(file_FileExists)

}  // namespace vorn
