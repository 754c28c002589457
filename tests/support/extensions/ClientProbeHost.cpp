/*
 * Prepares a project and the probe plug-in, then calls the probe's functions through the registry
 * by their dotted names. Arguments travel in a list variable and the answer comes back in a second
 * variable. Start has to succeed first, since Row and GetMap depend on the functions being
 * registered.
 */
#include "support/extensions/ClientProbeHost.h"

#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "extensions/hostapi/HostTree.h"
#include "extensions/registry/Registry.h"

namespace vorn {

namespace {

bool CallProbe(const char* fullName, CVar& args, CVar& rval) {
  CQevFunc* func = nullptr;
  // func is used only after a successful lookup; an unknown name gives false.
  return CQevRegistry::GetQevFunc(fullName, &func) && func->CallFunction(&args, &rval);
}

}  // namespace

bool CClientProbeHost::Start() {
  if (!AddProjectMaps({"HF", "TX"})) return false;
  std::string resources;
  // A resources path that is already set and not empty is kept.
  if (!Settings().GetPathSetting("Vorn.Resources", resources) || resources.empty())
    Settings().SetAppValueT("Paths.Vorn.Resources", Settings().GetUserDir() + "/Resources");
  Install("ClientProbe");
  return Manager().LoadDLL("ClientProbe");
}

std::string CClientProbeHost::Row(const std::string& row) {
  CVar args, rval;
  args.Create(VarID_varlist, "ArgList");
  args.As<CVarList>()->AddValueT<std::string>("Row", row);
  rval.Create(VarID_string, "rval");
  // These two fixed texts tell a failed call from an answer that is not a string.
  if (!CallProbe("ClientProbe.ProbeRow", args, rval)) return "call failed";
  const std::string* text = rval.As<std::string>();
  return text ? *text : "no text";
}

bool CClientProbeHost::GetMap(const std::string& mapName, int count, CVar& rval) {
  CVar args;
  args.Create(VarID_varlist, "ArgList");
  args.As<CVarList>()->AddValueT<std::string>("MapName", mapName);
  args.As<CVarList>()->AddValueT<int32_t>("Count", count);
  return CallProbe("ClientProbe.ProbeGetMap", args, rval);
}

int CClientProbeHost::Temporaries() {
  // Held until the count is read, because the list belongs to the shared tree.
  CSettingsTree::CLock lock(Settings());
  const CVarList* temp = Settings().GetList((std::string(kHostTempPath) + ".ClientProbe").c_str(), false);
  return temp ? temp->GetCount() : 0;
}

}  // namespace vorn
