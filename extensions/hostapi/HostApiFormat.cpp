// The host API family format: registering a plug-in's raster formats,
// reading and changing their descriptors, and the format lookups.
#include "extensions/hostapi/HostApiFormat.h"

#include <string>

#include "core/Report.h"
#include "core/VarList.h"
#include "extensions/hostapi/HostApiArgs.h"
#include "extensions/hostapi/HostTree.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"

namespace vorn {

namespace {

// Null for a handle that is not a format descriptor with a value; the entries below turn that into
// their failure value.
CFileConfig* Format(QevHVar hFormat) { return HData<CFileConfig>(hFormat); }

// Algorithm of format.Create and format.CreateGeneric: files a new
// descriptor at "Formats.<group>.<key>" and records "<group>.<key>" for the
// plug-in. group is "Project maps.<list>" or "Generic maps.<type name>".
QevHVar CreateFormat(const char* entry, QevHVar hID, const std::string& group, const char* fullName,
                     const char* fileExt, const char* variant) {
  const CVar* id = HVar(hID);
  if (!id) {
    ReportErrorF("%s error:\r\n - invalid hID", entry);
    return nullptr;
  }
  if (!id->IsType(VarID_ExtDLL)) {
    ReportErrorF("%s error:\r\n - invalid hID (3)", entry);
    return nullptr;
  }
  // The record leaves out the "Formats." prefix: the extension manager puts it back when it
  // deletes a plug-in's descriptors by these strings, so both must keep the same form.
  const std::string record = group + "." + MakeFormatKey(fileExt, variant);
  const std::string path = std::string("Formats.") + record;
  CHostTree tree;
  CVarList* root = tree.Root();
  // A key already taken gives null without a report, and before the plug-in's entry is touched.
  if (!root || root->Find(path)) return nullptr;  // one format per key
  if (!id->GetDataPtr()) {
    ReportErrorF("%s error:\r\n - cannot access DLL data", entry);
    return nullptr;
  }
  // The installed entry is found by the name of the handle variable, which therefore has to equal
  // the plug-in's name in the list.
  CVarList* info = root->FindData<CVarList>(std::string(kDllInfoPath) + "." + id->GetName());
  if (!info) {
    ReportErrorF("%s error:\r\n - cannot get DLL info list", entry);
    return nullptr;
  }
  CVarList* formats = nullptr;
  // The list is created with the plug-in's first format and reused afterwards.
  if (!info->GetOrCreateData(VarID_varlist, kDllFormatsName, &formats)) {
    ReportErrorF("%s error:\r\n - cannot get plugin formats list", entry);
    return nullptr;
  }
  // The string can already be there although the descriptor is not, because the manager can delete
  // descriptors and keep their strings. Adding it again would leave duplicates in the list.
  bool recorded = false;
  for (const CVar* item : *formats)
    if (const std::string* text = item->As<std::string>(); text && *text == record) recorded = true;
  // Recorded before the descriptor is created, so no descriptor made here lacks the string by
  // which the manager finds and deletes it.
  if (!recorded && !formats->AddValue(VarID_string, nullptr, &record)) {
    ReportErrorF("%s error:\r\n - cannot create plugin format entry", entry);
    return nullptr;
  }
  CVar* var = nullptr;
  if (!root->CreateEx(VarID_FileConfig, path.c_str(), &var)) {
    ReportErrorF("%s error:\r\n - cannot create format", entry);
    return nullptr;
  }
  CFileConfig* config = var->As<CFileConfig>();
  if (!config) {
    ReportErrorF("%s error:\r\n - cannot access format data", entry);
    return nullptr;
  }
  config->FileExt = fileExt ? fileExt : "";
  config->FullName = fullName ? fullName : "";
  // The plug-in is kept by name, not by pointer, so the descriptor holds no address inside a
  // library that may be unloaded.
  config->PluginName = id->GetName();
  config->IsPluginFormat = true;
  // The handle is the tree's own variable, not a copy; it ends when the descriptor is deleted.
  return var;
}

}  // namespace

// ---- Registration ------------------------------------------------------------------

QevHVar ExtFunc_format_Create(QevHVar hID, const char* ListName, const char* FullName, const char* FileExt,
                              const char* Variant) {
  return CreateFormat("ExtFunc_format_Create", hID, std::string("Project maps.") + (ListName ? ListName : ""), FullName,
                      FileExt, Variant);
}

QevHVar ExtFunc_format_CreateGeneric(QevHVar hID, int32_t MapType, const char* FullName, const char* FileExt,
                                     const char* Variant) {
  std::string typeName;
  // The type name becomes a part of the tree path, so an empty one is refused like an unknown
  // type.
  if (!GetMapTypeName(MapType, typeName) || typeName.empty()) {
    ReportErrorF("ExtFunc_format_CreateGeneric error:\r\n - invalid map type (%d)", MapType);
    return nullptr;
  }
  return CreateFormat("ExtFunc_format_CreateGeneric", hID, "Generic maps." + typeName, FullName, FileExt, Variant);
}

// ---- Descriptors -----------------------------------------------------------------------

bool ExtFunc_format_SetFlags(QevHVar hID, QevHVar hFormat, bool Native, bool Mosaic) {
  CFileConfig* config = Format(hFormat);
  if (!config) return false;
  // The three mosaic bits are set or cleared together. Native true with Mosaic false sets
  // FFF_NATIVE, clears all three and leaves the other bits as they were.
  constexpr int32_t kMosaicBits = FFF_MOSAIC | FFF_TILELOAD | FFF_TILESAVE;
  config->Flags = Native ? (config->Flags | FFF_NATIVE) : (config->Flags & ~FFF_NATIVE);
  config->Flags = Mosaic ? (config->Flags | kMosaicBits) : (config->Flags & ~kMosaicBits);
  return true;
}

bool ExtFunc_format_SetFlags2(QevHVar hID, QevHVar hFormat, int32_t Flags) {
  CFileConfig* config = Format(hFormat);
  if (!config) return false;
  // Replaces the whole value: bits set earlier through format.SetFlags are lost unless Flags
  // repeats them.
  config->Flags = Flags;
  return true;
}

int32_t ExtFunc_format_GetFlags(QevHVar hID, QevHVar hFormat) {
  const CFileConfig* config = Format(hFormat);
  // 0 also stands for a bad handle, so a caller cannot tell that from a format without flags.
  return config ? config->Flags : 0;
}

bool ExtFunc_format_IsNative(QevHVar hID, QevHVar hFormat) {
  const CFileConfig* config = Format(hFormat);
  return config && config->HasFlag(FFF_NATIVE);
}

bool ExtFunc_format_IsMosaic(QevHVar hID, QevHVar hFormat) {
  const CFileConfig* config = Format(hFormat);
  // Looks at FFF_MOSAIC alone; the tile load and save bits, which format.SetFlags2 can set
  // separately, do not count.
  return config && config->HasFlag(FFF_MOSAIC);
}

bool ExtFunc_format_SetInfoStr(QevHVar hID, QevHVar hFormat, const char* Info) {
  CFileConfig* config = Format(hFormat);
  if (!config) return false;
  config->InfoStr = Info ? Info : "";
  return true;
}

const char* ExtFunc_format_GetExt(QevHVar hID, QevHVar hFormat) {
  const CFileConfig* config = Format(hFormat);
  // Points into the descriptor's own string, so it is valid until FileExt changes or the
  // descriptor is deleted; a caller that needs it longer must copy it.
  return config ? config->FileExt.c_str() : nullptr;
}

QevHVar ExtFunc_format_GetOptionList(QevHVar hID, QevHVar hFormat) {
  CFileConfig* config = Format(hFormat);
  CVar* options = nullptr;
  // An option variable that exists but holds no data also gives null, so a handle returned here
  // has a value behind it.
  return config && config->GetOptionVar(&options) && options->GetDataPtr() ? options : nullptr;
}

bool ExtFunc_format_GetOptionValue(QevHVar hID, QevHVar hFormat, const char* Name, int32_t TypeID, void* Dest) {
  const CFileConfig* config = Format(hFormat);
  // Dest is untyped, so it must point to storage of the type TypeID names. Null is stopped here,
  // but Name is passed on unchecked.
  return config && Dest && config->GetOptionValue(Name, TypeID, Dest);
}

bool ExtFunc_format_SetOptionValue(QevHVar hID, QevHVar hFormat, const char* Name, int32_t TypeID, const void* Src) {
  CFileConfig* config = Format(hFormat);
  return config && Src && config->SetOptionValue(Name, TypeID, Src);
}

// ---- Lookups --------------------------------------------------------------------------------

QevHVar ExtFunc_format_GetFormatByExt(QevHVar hID, const char* ListName, int32_t MapType, const char* FileExt) {
  return GetFormatByExt(ListName, MapType, FileExt);
}

QevHVar ExtFunc_format_GetActiveFormat(QevHVar hID, const char* ListName, int32_t MapType) {
  return GetActiveFormat(ListName, MapType);
}

QevHVar ExtFunc_format_GetDefaultFormat(QevHVar hID, const char* ListName, int32_t MapType) {
  return GetDefaultFormat(ListName, MapType);
}

QevHVar ExtFunc_format_GetFormatList(QevHVar hID, const char* ListName, int32_t MapType) {
  CVar* list = nullptr;
  // The pointer is handed out only after a successful lookup; a failed one answers null whatever
  // list holds.
  return GetFormatListVar(ListName, MapType, &list) ? list : nullptr;
}

}  // namespace vorn
