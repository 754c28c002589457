#pragma once
// The host API family format (HostApiFormat.cpp): raster file formats that a
// plug-in provides, their descriptors (variables of type 100 holding a
// CFileConfig) and the format lookups.
//
// format.Create (ListName = a project map's long name such as
// "Heightfield", FullName, FileExt, Variant) files the descriptor at
// "Formats.Project maps.<ListName>.<key>" and format.CreateGeneric (MapType,
// ...) at "Formats.Generic maps.<type name>.<key>", the key being
// MakeFormatKey(FileExt, Variant). Either appends the text "Project
// maps.<ListName>.<key>" or "Generic maps.<type name>.<key>" to the
// plug-in's record, the string list "Formats" of its entry
// "Extensions.DllInfo.<plug-in name>", through which the extension manager
// removes the plug-in's formats when it unloads it. A key filed already
// gives null without a message. Both run under the settings tree's lock.
//
// The lookups (GetFormatByExt, GetActiveFormat, GetDefaultFormat,
// GetFormatList) take a project map's short or long name, or none, and a
// map type; they ignore hID.
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_FORMAT_HANDLERS(H)                                                                   \
  H(format_Create)                                                                                        \
  H(format_CreateGeneric)                                                                                 \
  H(format_SetFlags) H(format_SetFlags2) H(format_GetFlags) H(format_SetInfoStr) H(format_GetExt)         \
      H(format_GetOptionList) H(format_GetOptionValue) H(format_SetOptionValue) H(format_GetFormatByExt)  \
          H(format_GetActiveFormat) H(format_GetDefaultFormat) H(format_GetFormatList) H(format_IsMosaic) \
              H(format_IsNative)

// Where the extension manager keeps its plug-ins' entries, and the name of
// the format record in an entry.
inline constexpr const char* kDllInfoPath = "Extensions.DllInfo";
inline constexpr const char* kDllFormatsName = "Formats";

}  // namespace vorn
