// Registration of the map layer (60) and file format (100) variable types
// with the variable factory, with the format's copy and XML member form,
// and of the map-type names that values of type 61 show.
#include <mutex>
#include <string>

#include "core/VarFactory.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace vorn {

namespace {

// Members of a FileConfig element, in writing order.
bool FileConfigToXml(const void* data, CVarList& members) {
  const auto* fc = static_cast<const CFileConfig*>(data);
  bool ok = members.AddValueT<std::string>("FullName", fc->FullName) &&
            members.AddValueT<std::string>("FileExt", fc->FileExt) &&
            members.AddValueT<std::string>("InfoStr", fc->InfoStr) && members.AddValueT<bool>("Default", fc->Default) &&
            members.AddValueT<int32_t>("Flags", fc->Flags);
  if (ok && fc->IsPluginFormat)
    ok =
        members.AddValueT<bool>("IsPluginFormat", true) && members.AddValueT<std::string>("PluginName", fc->PluginName);
  // A copy: attaching the format's own list would rebind its owner to the
  // temporary member variable.
  CVarList* options = nullptr;
  if (ok && fc->GetOptionList(&options) && options->GetCount() > 0) ok = members.AddCopy(&fc->Options);
  return ok;
}

// A missing member keeps the descriptor's default.
bool FileConfigFromXml(const CVarList& members, void* data) {
  auto* fc = static_cast<CFileConfig*>(data);
  members.GetValueA("FullName", fc->FullName);
  members.GetValueA("FileExt", fc->FileExt);
  members.GetValueA("InfoStr", fc->InfoStr);
  members.GetValueA("PluginName", fc->PluginName);
  members.GetValueA("Default", fc->Default);
  members.GetValueA("IsPluginFormat", fc->IsPluginFormat);
  members.GetValueA("Flags", fc->Flags);
  CVarList* mine = nullptr;
  if (const CVarList* options = members.FindData<CVarList>("Options"))
    if (fc->GetOptionList(&mine)) return mine->CopyList(options);
  return true;
}

bool RegisterAll() {
  VarTypeHooks map = VarTypeHooksFor<CMapWrap>();
  VarTypeHooks format = VarTypeHooksWithCopyTo<CFileConfig>();
  format.toXmlMembers = FileConfigToXml;
  format.fromXmlMembers = FileConfigFromXml;
  format.xmlRawStrings = true;
  const bool okMap = VARFAC_RegisterType(VarID_map, "map", map);
  const bool okFormat = VARFAC_RegisterType(VarID_FileConfig, "FileConfig", format);
  SMapTypeNames names;
  names.nameOf = [](int mapType, std::string& name) { return GetMapTypeName(mapType, name); };
  names.idOf = [](const std::string& name) { return GetMapTypeID(name); };
  VARFAC_SetMapTypeNames(names);
  return okMap && okFormat;
}

}  // namespace

bool RegisterMapVarTypes() {
  static std::once_flag once;
  static bool result = false;
  std::call_once(once, [] { result = RegisterAll(); });
  return result;
}

namespace {
// Registered as soon as the map code is part of the program, so that a
// settings file holding formats can be read before any map exists. (The
// factory's registry is a function-local static, safe to use this early.)
const bool g_mapTypesRegistered = RegisterMapVarTypes();
}  // namespace

}  // namespace vorn
