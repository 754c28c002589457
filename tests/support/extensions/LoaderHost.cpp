/*
 * Runs the real extension manager against entries that tests place in the settings tree. Install
 * writes an entry under Extensions.DllInfo, the manager loads from it, and Entry, Flag and
 * IsLoaded read the state back under the tree's lock. The save hooks only count.
 */
#include "support/extensions/LoaderHost.h"

#include <fstream>

#include "core/FileUtils.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ExtDLL.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"

namespace vorn {

CLoaderHost::CLoaderHost() {
  // Each hook raises its counter and then returns true, so the manager sees a successful save.
  m_manager.SetHooks({[this] { return ++m_extSaves, true; }, [this] { return ++m_formatSaves, true; }});
  // The host API table, as start-up fills it before any plug-in loads.
  m_manager.RegisterCoreFunctions();
}

// The destructor body runs before members and base are destroyed, so the plug-ins are released
// while the host still exists.
CLoaderHost::~CLoaderHost() { m_manager.ReleaseDlls(); }

std::string CLoaderHost::FixturePath(const std::string& name) {
#ifdef VORN_LOADER_FIXTURE_DIR
  return std::string(VORN_LOADER_FIXTURE_DIR) + "/" + name + ".qev";
#else
  return name + ".qev";
#endif
}

void CLoaderHost::Install(const std::string& name, const std::string& file, bool silent) {
  CSettingsTree::CLock lock(Settings());
  CVarList* info = Settings().GetList("Extensions.DllInfo", true);
  CVarList* entry = nullptr;
  // An entry of the same name is reused, so installing twice updates it.
  if (!info || !info->GetOrCreateData(VarID_varlist, name.c_str(), &entry) || !entry) return;
  const std::string path = file.empty() ? FixturePath(name) : file;
  const bool yes = true;
  entry->SetItemValueA("FileName", VarID_string, &path);
  entry->SetItemValueA("EnableFlag", VarID_bool, &yes);
  // Without silent the item is not touched: a SilentError set by an earlier Install stays.
  if (silent) entry->SetItemValueA("SilentError", VarID_bool, &yes);
}

CVarList* CLoaderHost::Entry(const std::string& name) {
  CSettingsTree::CLock lock(Settings());
  CVarList* info = Settings().GetList("Extensions.DllInfo", false);
  const int i = info ? info->FindItemA(name) : -1;
  return i >= 0 ? info->At(i)->As<CVarList>() : nullptr;
}

int CLoaderHost::Flag(const std::string& name, const char* item) {
  CVarList* entry = Entry(name);
  CSettingsTree::CLock lock(Settings());
  const CVar* var = entry ? entry->Find(item) : nullptr;
  bool value = false;
  // -1 also covers a missing entry and an item that cannot be read as a bool, so it differs from a
  // stored false, which gives 0.
  if (!var || !var->Get(value)) return -1;
  return value ? 1 : 0;
}

bool CLoaderHost::IsLoaded(const std::string& name) {
  CSettingsTree::CLock lock(Settings());
  CVarList* handles = Settings().GetList("Extensions.DllHandles", false);
  const int i = handles ? handles->FindItemA(name) : -1;
  const CExtDLL* dll = i >= 0 ? handles->At(i)->As<CExtDLL>() : nullptr;
  // A handle variable alone is not enough; the library behind it must be loaded too.
  return dll && dll->IsLoaded();
}

bool CLoaderHost::AddProjectMaps(std::initializer_list<const char*> names) {
  CVarList* maps = nullptr;
  if (!InitProjectObject() || !GetMapList(&maps)) return false;
  for (const char* name : names) {
    CVar* var = nullptr;
    // A map that already exists is kept, so names may repeat between calls.
    if (GetMapVar(name, &var)) continue;
    CSettingsTree::CLock lock(Settings());
    if (!maps->Create(VarID_map, name, &var) || !var->As<CMapWrap>()) return false;
    var->As<CMapWrap>()->SetMapName(name);
  }
  return true;
}

void WriteFixtureExtensionsIni(const std::string& dir, const std::vector<std::string>& names) {
  // The folder must exist first, because ofstream does not create it.
  CreateDir(dir);
  std::ofstream out(dir + "/extensions.ini.xml");
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<varlist name=\"DllInfo\">\n";
  for (const std::string& name : names)
    out << "\t<varlist name=\"" << name << "\">\n\t\t<string name=\"FileName\">" << CLoaderHost::FixturePath(name)
        << "</string>\n\t\t<bool name=\"EnableFlag\">true</bool>\n\t</varlist>\n";
  out << "</varlist>\n";
}

}  // namespace vorn
