/*
 * Keeps the list of known plug-ins, loads and unloads them, and holds the table of host functions
 * they look up. Two lists in the settings tree carry the state: DllInfo has a lasting entry per
 * plug-in with its file name and flags, DllHandles has a variable per CExtDLL. Init fills the
 * function table first and then loads each enabled plug-in through LoadDLL. Tree access is done in
 * short CTreeScope blocks, which are left before plug-in code is run by a load, a shutdown or a
 * release. At exit ShutdownDlls lets the plug-ins finish and ReleaseDlls then closes them.
 */
#include "extensions/ExtManager.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "calc/derived/AlphaMaps.h"
#include "calc/derived/AttributeCodes.h"
#include "calc/derived/LightMap.h"
#include "calc/derived/MaskGen.h"
#include "calc/derived/MaskMaps.h"
#include "calc/derived/NormalsMap.h"
#include "calc/derived/TextureMap.h"
#include "calc/heightfield/HFFeatureFunctions.h"
#include "calc/heightfield/HFFunctions.h"
#include "calc/heightfield/HFToolCalcs.h"
#include "calc/steps/GenSteps.h"
#include "calc/water/WaterCalc.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ExtDLL.h"
#include "extensions/hostapi/HostApi.h"
#include "extensions/hostapi/HostApiCalcAM.h"
#include "extensions/local/LocalFunctions.h"
#include "extensions/registry/Registry.h"
#include "maps/MapOps.h"
#include "project/LandTypeScript.h"
#include "project/calcthread/TileRunner.h"

namespace vorn {

namespace {

std::atomic<CExtManager*> g_manager{nullptr};
// Named constants because SetItemValueA takes the address of the value.
constexpr bool kFalse = false;
constexpr bool kTrue = true;

constexpr const char* kDllInfoPath = "Extensions.DllInfo";
constexpr const char* kDllHandlesPath = "Extensions.DllHandles";
constexpr const char* kCoreTablePath = "Extensions.Functions.Core";
// The project's calculation callback lists, one list per event.
constexpr const char* kCallbackListsPath = "Fennmark.mem.temp.calcman.callbacks";

// A scope over the settings tree's lock and its root (null without a tree).
class CTreeScope {
 public:
  // Without a tree the lock stays empty and Root() returns null, so users of Root() must test it.
  // The mutex is recursive: a thread that already holds it may open another scope.
  CTreeScope() : m_tree(GetSettingsTree()) {
    if (m_tree) m_lock = std::unique_lock<std::recursive_mutex>(m_tree->GetLock());
  }
  // Use the result only while the scope lives, as the lock is given back with it.
  CVarList* Root() const { return m_tree ? &m_tree->AppVarList : nullptr; }
  CSettingsTree* Tree() const { return m_tree; }

 private:
  CSettingsTree* m_tree;
  std::unique_lock<std::recursive_mutex> m_lock;
};

// One of the manager's lists, made when missing; a null output is refused
// silently.
bool GetOrCreateList(const char* path, CVarList** ppList, const char* error) {
  // Takes no CTreeScope itself; callers open one before they walk or change the list. The error
  // text is the caller's, so the report names the method that failed.
  if (!ppList) return false;
  CSettingsTree* tree = GetSettingsTree();
  *ppList = tree ? tree->GetList(path, true) : nullptr;
  if (!*ppList) {
    ReportError(error);
    return false;
  }
  return true;
}

// A missing item and one of another type both give def. The default matters for "EnableFlag":
// LoadAllDlls passes false and skips an entry without the flag, while LoadDLL passes true and
// accepts it.
bool ReadBool(const CVarList& entry, const char* name, bool def) {
  bool value = def;
  if (const CVar* var = entry.Find(name); var && var->IsType(VarID_bool)) var->Get(value);
  return value;
}

}  // namespace

// "/plugins/dunes.qev" gives "dunes". Folder and extension are lost, so two files that differ only
// in these get the same name, and AddDll refuses the second.
std::string PluginNameOfFile(const std::string& path) { return StripExt(StripDir(path)); }

CExtManager* GetExtManager() { return g_manager.load(); }

CExtManager::CExtManager() {
  // The ExtDLL type must be registered before LoadDLL can create a handle variable of it.
  RegisterExtensionTypes();
  g_manager.store(this);
}

CExtManager::~CExtManager() {
  // Clears the global pointer only if it still names this object; a manager created later stays in
  // place. The local copy is needed because compare_exchange_strong writes the found value into
  // its first argument.
  CExtManager* self = this;
  g_manager.compare_exchange_strong(self, nullptr);
}

// Without a hook there is nothing to write, and that counts as success.
bool CExtManager::SaveExtensionsIni() { return m_hooks.saveExtensionsIni ? m_hooks.saveExtensionsIni() : true; }
bool CExtManager::SaveFormatsIni() { return m_hooks.saveFormatsIni ? m_hooks.saveFormatsIni() : true; }

// ---- Start-up ------------------------------------------------------------------

void CExtManager::Init() {
  WriteLogStrF("Initialising extension manager with Fennmark v%s", kHostApiVersion);
  // Must precede LoadAllDlls: CExtDLL::InitPlugin fetches "app.GetFuncHandle" from this table and
  // fails the load when it is absent.
  RegisterCoreFunctions();
  LoadAllDlls();
}

namespace {
uint32_t AttributeColour(int32_t code) {
  uint32_t colour = 0;
  // The range is tested before the cast, which would otherwise wrap: 65536 would become code 0 and
  // return that code's colour. Codes out of range and failed lookups give kNoLandTypeColour.
  return (code >= 0 && code <= 0xFFFF && calc_AM_GetPixelColour(uint16_t(code), &colour)) ? colour : kNoLandTypeColour;
}
int32_t AttributeCode(uint32_t colour) {
  // Splits the colour from the lowest byte up: 0x00332211 is passed as 0x11, 0x22, 0x33. The casts
  // drop the higher bits, so the top byte has no effect.
  return calc_AM_GetIDfromColour(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16));
}
}  // namespace

void CExtManager::RegisterCoreFunctions() {
  // The host API: every entry of the list that has a handler, in the list's
  // order ("app.GetFuncHandle" first).
  for (const SHostApiEntry& row : HostApiTable())
    if (row.proc) AddFuncHandle(row.name, row.proc);

  // The local functions, family by family in the order of registration.
  // Each call registers its rows and reports its own failures; a family
  // whose functions are not in the program yet has no call.
  RegisterMapOpFunctions("calc.map.");
  RegisterMapOpFunctions("calc.DM.");
  // calc.HF: the calculations in the list's order (ClipMap ... ThermalPass,
  // Inflate, InflateMosaic, Perlin ... FractalR, the overlays and the
  // feature passes), then the map conversions.
  RegisterHeightfieldCalcFunctions("calc.HF.Perlin");
  RegisterHFFeatureFunctions("calc.HF.CombineMaps");
  RegisterHeightfieldCalcFunctions();
  RegisterHFFeatureFunctions();
  RegisterMapOpFunctions("calc.HF.");
  RegisterMapOpFunctions("calc.ByteMap.");
  RegisterHFToolFunctions();  // the 3D view's area tools
  // calc.AM, calc.VM, calc.MaskGen, classes.maskgen, calc.TN, calc.LM, calc.TX.
  RegisterAMCalcFunctions();
  SetAttributeColours({&AttributeColour, &AttributeCode});  // the host API's calc.AM entries
  RegisterMaskMapFunctions("calc.VM.");
  RegisterMaskMapFunctions("calc.MaskGen.");
  RegisterMaskGenFunctions("classes.maskgen.");
  RegisterTNCalcFunctions();
  RegisterLMCalcFunctions();
  RegisterTXCalcFunctions();
  RegisterLandTypeFunctions();    // the three classes.landtype functions by ID
  RegisterTileRunnerFunctions();  // threadman
  // Alpha maps: the steps of jobs 701 and 702.
  RegisterAlphaCalcSteps();
  // Generation steps: jobs 1, 2, 4 to 7 and 401.
  RegisterGenStepFunctions();
  // Water: the steps of jobs 3 and 301 to 304.
  RegisterWaterFunctions();
  // qevfunc, application, settings, project, view, calcman, file, system,
  // classes.format, classes.climate, "classes.landtype.GetName", climate,
  // overlay, then "file.SaveDlg" and "file.OpenDlg".
  RegisterLocalFunctions();
}

void CExtManager::LoadAllDlls() {
  CVarList* info = nullptr;
  if (!GetDllInfoList(&info)) return;
  WriteLogStr("Loading all extension libraries...");
  // Names are copied in a first pass so that the second can load without holding the lock and
  // without iterating over a list that a plug-in might change meanwhile.
  std::vector<std::string> names;
  std::string crashed;
  {
    CTreeScope tree;
    for (CVar* item : *info) {
      CVarList* entry = item->As<CVarList>();
      if (!entry) continue;
      names.push_back(item->GetName());
      // LoadDLL sets this flag before it touches a library and deletes it once the attempt has
      // returned. Finding it here means that an earlier attempt never came back.
      if (ReadBool(*entry, "CrashFlag", false)) {
        if (!crashed.empty()) crashed += ",\r\n";
        crashed += item->GetName();
        // Disabling it here makes the second pass skip it. The changes go to the entry's own
        // items, not to the list being walked.
        entry->SetItemValueA("EnableFlag", VarID_bool, &kFalse);
        entry->DeleteItemA("CrashFlag");
      }
    }
  }
  int loaded = 0;
  for (const std::string& name : names) {
    WriteLogStrF("\nPreparing to load '%s'", name.c_str());
    bool enabled = false;
    {
      CTreeScope tree;
      // Looked up afresh by name, since the plug-ins loaded before this one have run code in
      // between. An entry that has gone counts as disabled.
      const int i = info->FindItemA(name);
      const CVarList* entry = i >= 0 ? info->At(i)->As<CVarList>() : nullptr;
      enabled = entry && ReadBool(*entry, "EnableFlag", false);
    }
    if (!enabled) {
      WriteLogStr(">> Aborted, DLL is disabled");
      continue;
    }
    if (LoadDLL(name.c_str())) ++loaded;
  }
  if (loaded >= 1)
    WriteLogStrF("%d libraries loaded OK", loaded);
  else
    WriteLogStr("No extensions loaded");
  if (!crashed.empty())
    ReportErrorF(
        "The following plugins have failed to initialise correctly, and have been disabled:\r\n\r\n%s\r\n\r\n"
        "To re-enable these plugins, use the Extension Manager at\r\n'Extensions->Extension manager...' in the "
        "menu.",
        crashed.c_str());
  SaveFormatsIni();
}

// ---- Loading -------------------------------------------------------------------

bool CExtManager::LoadDLL(const char* name) {
  // Loads one plug-in that already has a DllInfo entry, and runs in four stages: check and mark
  // the entry under the lock, create the handle variable, load with the lock released, then settle
  // the flags and clean up after a failure.
  CVarList* entry = nullptr;
  if (!GetDllInfo(name, &entry)) {
    ReportError("CExtManager::LoadDLL error:\r\n - cannot get DLL info");
    return false;
  }
  CVarList* handles = nullptr;
  if (!GetDllHandleList(&handles)) {
    ReportError("CExtManager::LoadDLL error:\r\n - Could neither get nor retrieve DLL handle list");
    return false;
  }
  std::string fileName;
  bool silent = false;
  {
    CTreeScope tree;
    // Loaded already: nothing to do, and the flags stay as they are (a
    // loading mark now would disable it as crashed at the next start).
    if (const int i = handles->FindItemA(name); i >= 0) {
      // A handle variable whose library is not open is left over from something earlier; it is
      // deleted so that a new one of the same name can be created below.
      CExtDLL* loaded = handles->At(i)->As<CExtDLL>();
      if (loaded && loaded->IsLoaded()) return true;
      handles->DeleteItemI(i);
    }
    const std::string* file = entry->FindData<std::string>("FileName");
    if (!file) {
      ReportError("CExtManager::LoadDLL error:\r\n - Cannot retrieve DLL filename string");
      return false;
    }
    fileName = *file;
    if (!ReadBool(*entry, "EnableFlag", true)) {
      ReportError("CExtManager::LoadDLL error:\r\n - Dll is disabled");
      return false;
    }
    // The crash guard: marked as loading, and saved, before the library is
    // touched.
    entry->SetItemValueA("EnableFlag", VarID_bool, &kFalse);
    entry->SetItemValueA("CrashFlag", VarID_bool, &kTrue);
    silent = ReadBool(*entry, "SilentError", false);
  }
  SaveExtensionsIni();
  // With the folder "/opt/vorn/Extensions" a stored "dunes.qev" becomes
  // "/opt/vorn/Extensions/dunes.qev". AddDll builds its test path the same way, so the two must
  // stay alike.
  if (!IsAbsolutePath(fileName)) fileName = GetExtDir() + "/" + fileName;

  CVar* var = nullptr;
  CExtDLL* dll = nullptr;
  {
    CTreeScope tree;
    // The variable has to exist before the library is opened, because the plug-in receives it as
    // its hID during initialisation.
    if (!handles->Create(VarID_ExtDLL, name, &var) || !var) {
      ReportError("CExtManager::LoadDLL error:\r\n - Cannot create DLL var");
      return false;
    }
    dll = var->As<CExtDLL>();
    if (!dll) {
      ReportError("CExtManager::LoadDLL error:\r\n - Cannot get DLL handle");
      return false;
    }
    if (!dll->SetVarHandle(var)) {
      ReportError("CExtManager::LoadDLL error:\r\n - Cannot set DLL var handle");
      return false;
    }
  }
  // Formats already listed for this plug-in may come from earlier runs. The snapshot lets a failed
  // load remove only what it added itself.
  const std::vector<std::string> formatsBefore = GetFormatPaths(name);
  // Called with no scope open, since it runs the plug-in's initialisation, which can take long and
  // can call back into the host.
  const bool ok = dll->LoadDLL(fileName.c_str(), silent);
  {
    CTreeScope tree;
    // Only success switches the plug-in back on. After a failure the false written by the crash
    // guard stays, so the plug-in remains disabled until someone enables it again.
    if (ok) entry->SetItemValueA("EnableFlag", VarID_bool, &kTrue);
    // Removed on either outcome: the call has returned, so the process did not die in it.
    entry->DeleteItemA("CrashFlag");
  }
  if (!ok) {
    // Nothing of the failed attempt stays: the formats it made go, and the
    // handle variable (whose library is closed) is dropped.
    std::vector<std::string> added;
    // With A and B listed before the load and A, B and C after it, only C is collected and
    // deleted.
    for (const std::string& path : GetFormatPaths(name))
      if (std::find(formatsBefore.begin(), formatsBefore.end(), path) == formatsBefore.end()) added.push_back(path);
    if (DeleteFormats(name, added, true) > 0) SaveFormatsIni();
    DropHandleVar(var);
  }
  // Replaces the loading mark saved earlier. Without this second save even a good load would look
  // like a crash at the next start.
  SaveExtensionsIni();
  return ok;
}

bool CExtManager::AddDll(const char* path) {
  // Only records the plug-in in DllInfo as enabled; the library is not opened until LoadDLL or
  // LoadAllDlls gets to it.
  if (!path || !*path) {
    ReportError("CExtManager::AddDll error:\r\n - invalid file name");
    return false;
  }
  const std::string file = path;
  const std::string name = PluginNameOfFile(file);
  // Relative only when the file lies inside the folder: the folder's text
  // followed by a separator, compared as the file system does (with case).
  const std::string extDir = GetExtDir();
  std::string stored = file;
  // With the folder "/opt/Extensions", the file "/opt/Extensions/dunes.qev" is stored as
  // "dunes.qev". "/opt/Extensions2/dunes.qev" shares the leading text but has "2" where the
  // separator should be, so it keeps its full path. The length test comes first: it guarantees
  // that the separator's position exists and that a name follows it.
  if (!extDir.empty() && file.size() > extDir.size() + 1 && file.compare(0, extDir.size(), extDir) == 0 &&
      file[extDir.size()] == '/')
    stored = file.substr(extDir.size() + 1);
  CVarList* info = nullptr;
  if (!GetDllInfoList(&info)) {
    ReportError("CExtManager::AddDll error:\r\n - Cannot get DLL list");
    return false;
  }
  {
    CTreeScope tree;
    if (info->FindItemA(name) >= 0) {
      ReportError("CExtManager::AddDll error:\r\n - DLL of this name already exists (in DLL name list)");
      return false;
    }
  }
  // Tests the path that LoadDLL will open later. A relative argument is therefore looked for in
  // the extension folder, not in the current directory.
  const std::string tested = IsAbsolutePath(stored) ? stored : extDir + "/" + stored;
  if (!FileExists(tested)) {
    ReportErrorF("CExtManager::AddDll error:\r\n - Cannot find DLL at '%s'", tested.c_str());
    return false;
  }
  {
    CTreeScope tree;
    CVarList* entry = nullptr;
    if (!info->CreateData(VarID_varlist, name.c_str(), &entry) || !entry) {
      ReportError("CExtManager::AddDll error:\r\n - Cannot create DLL  entry in DLL list");
      return false;
    }
    entry->SetItemValueA("FileName", VarID_string, &stored);
    entry->SetItemValueA("EnableFlag", VarID_bool, &kTrue);
    entry->SetItemValueA("GlobalFlag", VarID_bool, &kFalse);
  }
  SaveExtensionsIni();
  return true;
}

// ---- Unloading -----------------------------------------------------------------

bool CExtManager::UnloadDll(const char* name) {
  if (!name || !*name) return false;
  CVar* var = nullptr;
  // Shared ownership keeps the record alive after the handle variable is gone. It is set only when
  // the library is open; otherwise the cut and the unbinding are skipped and just the formats and
  // the variable go.
  std::shared_ptr<CQevOwner> owner;
  {
    CTreeScope tree;
    CVarList* handles = tree.Root() ? tree.Root()->FindData<CVarList>(kDllHandlesPath) : nullptr;
    const int i = handles ? handles->FindItemA(name) : -1;
    if (i >= 0) var = handles->At(i);
    if (const CExtDLL* dll = var ? var->As<CExtDLL>() : nullptr; dll && dll->IsLoaded()) owner = dll->GetOwner();
  }
  // From here no call goes into the plug-in; refused while one is inside.
  if (owner && !owner->Cut()) {
    ReportErrorF(
        "CExtManager::UnloadDll error:\r\n - a function of the plugin '%s' is running; it cannot be "
        "unloaded now",
        name);
    return false;
  }
  const std::vector<std::string> formats = GetFormatPaths(name);
  // Passing false keeps the path strings in the plug-in's DllInfo entry; only the format items
  // themselves are removed from the tree.
  if (DeleteFormats(name, formats, false) > 0) SaveFormatsIni();
  if (owner) {
    // Functions are unbound and callbacks dropped while the library is still open; DropHandleVar
    // below is what closes it.
    CQevRegistry::UnbindPlugin(owner.get());
    DropCallbacks(owner.get());
  }
  if (var) DropHandleVar(var);
  return true;
}

bool CExtManager::RemoveDll(const char* name) {
  // UnloadDll also succeeds for a plug-in that has no handle variable, so an entry that was never
  // loaded can be removed too. A refused unload keeps the entry.
  if (!UnloadDll(name)) return false;
  CTreeScope tree;
  if (CVarList* info = tree.Root() ? tree.Root()->FindData<CVarList>(kDllInfoPath) : nullptr) {
    const int i = info->FindItemA(name);
    if (i >= 0) info->DeleteItemI(i);
  }
  return true;
}

std::vector<std::string> CExtManager::GetFormatPaths(const char* name) {
  // Returns copies, so callers can go through the paths and delete formats without holding the
  // lock. A missing tree, entry or "Formats" list gives an empty result, the same as a plug-in
  // without formats.
  std::vector<std::string> paths;
  CTreeScope tree;
  const CVarList* info = tree.Root() ? tree.Root()->FindData<CVarList>(kDllInfoPath) : nullptr;
  const int i = info && name ? info->FindItemA(name) : -1;
  const CVarList* entry = i >= 0 ? info->At(i)->As<CVarList>() : nullptr;
  const CVarList* formats = entry ? entry->FindData<CVarList>("Formats") : nullptr;
  if (!formats) return paths;
  for (const CVar* item : *formats)
    if (const std::string* text = item->As<std::string>()) paths.push_back(*text);
  return paths;
}

int CExtManager::DeleteFormats(const char* name, const std::vector<std::string>& paths, bool dropStrings) {
  if (paths.empty()) return 0;
  CTreeScope tree;
  CVarList* root = tree.Root();
  if (!root) return 0;
  for (const std::string& path : paths) {
    // Paths are stored relative to the "Formats" branch: "Dunes.Raw" addresses the item
    // "Formats.Dunes.Raw". Ones that no longer exist are passed over.
    const std::string item = "Formats." + path;
    if (root->Find(item)) root->DeleteItemA(item);
  }
  if (dropStrings) {
    CVarList* info = root->FindData<CVarList>(kDllInfoPath);
    const int i = info ? info->FindItemA(name) : -1;
    CVarList* formats =
        i >= 0 && info->At(i)->As<CVarList>() ? info->At(i)->As<CVarList>()->FindData<CVarList>("Formats") : nullptr;
    // Runs from the end because deleting item k moves the later ones down; the indexes still to be
    // visited stay valid.
    for (int k = formats ? formats->GetCount() - 1 : -1; k >= 0; --k) {
      const std::string* text = formats->At(k)->As<std::string>();
      if (text && std::find(paths.begin(), paths.end(), *text) != paths.end()) formats->DeleteItemI(k);
    }
  }
  // Counts the paths asked for, not the items found: three paths of which one existed still give
  // 3. Callers only test for more than zero to decide whether to save.
  return static_cast<int>(paths.size());
}

void CExtManager::DropCallbacks(const CQevOwner* owner) {
  CTreeScope tree;
  CVarList* lists = tree.Root() ? tree.Root()->FindData<CVarList>(kCallbackListsPath) : nullptr;
  if (!lists) return;
  // Goes through each event's list and removes the entries whose function belongs to the given
  // owner. Both callers run UnbindPlugin first, so the match below depends on functions keeping
  // their owner after being unbound.
  for (CVar* listVar : *lists) {
    CVarList* list = listVar->As<CVarList>();
    for (int i = list ? list->GetCount() - 1 : -1; i >= 0; --i) {
      CVar* item = list->At(i);
      // A callback entry is a variable that holds a pointer to the function's variable. Type, data
      // pointer and target are tested in turn, and an entry that fails a test is left in the list.
      CVar* const* target = item->IsType(VarID_hvar) ? static_cast<CVar* const*>(item->GetDataPtr()) : nullptr;
      const CQevFunc* func = target && *target ? (*target)->As<CQevFunc>() : nullptr;
      if (func && func->GetOwner().get() == owner) list->DeleteItemI(i);
    }
  }
}

void CExtManager::DropHandleVar(CVar* var) {
  // Taken out under the lock, deleted outside it: closing the library runs
  // the plug-in's ExtShutdown.
  std::unique_ptr<CVar> doomed;
  {
    CTreeScope tree;
    CVarList* handles = tree.Root() ? tree.Root()->FindData<CVarList>(kDllHandlesPath) : nullptr;
    // Searched by pointer, not by name. A variable that is no longer in the list is not deleted,
    // which rules out freeing it twice.
    const int i = handles ? handles->FindVar(var) : -1;
    if (i >= 0 && handles->RemoveItemI(i)) doomed.reset(var);
  }
}

// ---- Exit ------------------------------------------------------------------------

bool CExtManager::ShutdownDlls() {
  WriteLogStr("CExtManager::ShutdownDlls");
  try {
    CVarList* handles = nullptr;
    if (!GetDllHandleList(&handles)) {
      ReportError("CExtManager::ShutdownDlls error:\r\n - Cannot get Dll list");
      return false;
    }
    // The pointers are gathered under the lock and used after it is released, so no plug-in's
    // shutdown code runs while the tree is locked.
    std::vector<CExtDLL*> dlls;
    {
      CTreeScope tree;
      for (CVar* var : *handles)
        if (CExtDLL* dll = var->As<CExtDLL>()) dlls.push_back(dll);
    }
    // Runs in reverse list order: for A, B, C the order is C, B, A. The libraries stay open and
    // the handles stay listed; ReleaseDlls does the closing.
    for (auto it = dlls.rbegin(); it != dlls.rend(); ++it) (*it)->Shutdown();
  } catch (...) {
    ReportError("CExtManager::ShutdownDlls exception, skipping");
    return false;
  }
  WriteLogStr("CExtManager::ShutdownDlls - done!");
  return true;
}

bool CExtManager::ReleaseDlls() {
  WriteLogStr("CExtManager::ReleaseDlls");
  try {
    CVarList* handles = nullptr;
    if (!GetDllHandleList(&handles)) {
      ReportError("CExtManager::ReleaseDlls error:\r\n - Cannot get Dll list");
      return false;
    }
    // Takes one variable at a time from the end and reads the count anew on each pass, so a list
    // changed by a plug-in's shutdown does no harm to the loop.
    for (;;) {
      std::unique_ptr<CVar> last;
      {
        CTreeScope tree;
        const int n = handles->GetCount();
        if (n == 0) break;
        CVar* var = handles->At(n - 1);
        if (handles->RemoveItemI(n - 1)) last.reset(var);
      }
      // A failed removal leaves the list as long as it was, and without this exit the loop would
      // never end.
      if (!last) break;
      // Must happen before the end of this pass, where last is destroyed and CExtDLL's destructor
      // closes the library. Unlike UnloadDll, the formats are left in the tree.
      if (CExtDLL* dll = last->As<CExtDLL>(); dll && dll->GetOwner()) {
        CQevRegistry::UnbindPlugin(dll->GetOwner().get());
        DropCallbacks(dll->GetOwner().get());
      }
    }
  } catch (...) {
    ReportError("CExtManager::ReleaseDlls exception, skipping");
    return false;
  }
  WriteLogStr("CExtManager::ReleaseDlls - done!");
  return true;
}

// ---- Lookups -------------------------------------------------------------------

bool CExtManager::DllExists(const char* name) {
  if (!name || !*name) {
    ReportError("CExtManager::DllExists error:\r\n - invalid file name");
    return false;
  }
  CVarList* info = nullptr;
  if (!GetDllInfoList(&info)) {
    ReportError("CExtManager::DllExists error:\r\n - cannot get DLL list");
    return false;
  }
  CTreeScope tree;
  // Asks whether the plug-in is known, not whether it is loaded: a disabled entry counts as well.
  return info->FindItemA(name) >= 0;
}

bool CExtManager::GetDllInfoList(CVarList** ppList) {
  return GetOrCreateList(kDllInfoPath, ppList,
                         "CExtManager::GetDllInfoList error:\r\n - Could nether get nor create DLL entry list");
}

bool CExtManager::GetDllHandleList(CVarList** ppList) {
  return GetOrCreateList(kDllHandlesPath, ppList,
                         "CExtManager::GetDllHandleList error:\r\n - Could nether get nor create DLL handle list");
}

bool CExtManager::GetDllInfo(const char* name, CVarList** ppList) {
  if (!ppList) {
    ReportError("CExtManager::GetDllInfo error:\r\n - invalid handle argument");
    return false;
  }
  CVarList* info = nullptr;
  if (!GetDllInfoList(&info)) {
    ReportError("CExtManager::GetDllInfo error:\r\n - cannot get DLL list");
    return false;
  }
  CTreeScope tree;
  // A null or empty name is treated like an unknown one. In both cases *ppList is set to null
  // before the error is reported.
  const int i = name && *name ? info->FindItemA(name) : -1;
  *ppList = i >= 0 ? info->At(i)->As<CVarList>() : nullptr;
  if (!*ppList) {
    ReportError("CExtManager::GetDllInfo error:\r\n - DLL not found");
    return false;
  }
  return true;
}

bool CExtManager::GetDllHandle(const char* name, CExtDLL** ppDll) {
  if (!name || !*name || !ppDll) {
    ReportError("CExtManager::GetDllHandle error:\r\n - invalid module name");
    return false;
  }
  CExtDLL* dll = nullptr;
  // Tells a missing list from a missing plug-in so that each gets its own message after the lock
  // is released. The list is only looked for here, never created, and *ppDll is written on success
  // alone.
  bool haveList = false;
  {
    CTreeScope tree;
    if (CVarList* handles = tree.Root() ? tree.Root()->FindData<CVarList>(kDllHandlesPath) : nullptr) {
      haveList = true;
      const int i = handles->FindItemA(name);
      if (i >= 0) dll = handles->At(i)->As<CExtDLL>();
    }
  }
  if (!haveList) {
    ReportError("CExtManager::GetDllHandle error:\r\n - cannot get DLL list");
    return false;
  }
  if (!dll) {
    ReportError("CExtManager::GetDllHandle error:\r\n - Cannot create DLL handle");
    return false;
  }
  *ppDll = dll;
  return true;
}

std::string CExtManager::GetExtDir() {
  CSettingsTree* tree = GetSettingsTree();
  // Returned without a trailing separator, except for a bare "/": "/opt/ext//" is cut to
  // "/opt/ext". LoadDLL and AddDll append "/" themselves, and AddDll's prefix test expects the
  // separator right after this text.
  if (!tree) return "Extensions";
  std::string dir;
  if (tree->AppVarExists("Paths.Vorn.ExtDir") && tree->GetPathSetting("Vorn.ExtDir", dir) && !dir.empty()) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  }
  return tree->GetProgramDir() + "/Extensions";
}

// ---- The host API table ----------------------------------------------------------

bool CExtManager::AddFuncHandle(const char* name, QevProc entry) {
  if (!name || !*name) {
    ReportError("CExtManager::AddFuncHandle error:\r\n - invalid function name");
    return false;
  }
  if (!entry) {
    ReportError("CExtManager::AddFuncHandle error:\r\n - invalid function handle");
    return false;
  }
  // The name "app.GetFuncHandle" is stored at "Extensions.Functions.Core.app.GetFuncHandle".
  // GetFuncHandle builds its path in the same way, so both have to change together.
  const std::string path = StrFormat("%s.%s", kCoreTablePath, name);
  CTreeScope tree;
  if (!tree.Root()) {
    ReportError("CExtManager::AddFuncHandle error:\r\n - error calling SetValue");
    return false;
  }
  // The first registration wins; a second one under the same name is reported and changes nothing.
  if (tree.Root()->Find(path)) {
    ReportError("CExtManager::AddFuncHandle error:\r\n - function of this name already exists");
    return false;
  }
  CVar* var = nullptr;
  if (!tree.Root()->CreateEx(VarID_FARPROC, path.c_str(), &var) || !var || !var->SetValue(&entry)) {
    ReportError("CExtManager::AddFuncHandle error:\r\n - error calling SetValue");
    return false;
  }
  return true;
}

QevProc CExtManager::GetFuncHandle(const char* name) {
  if (!name || !*name) {
    ReportError("CExtManager::GetFuncHandle error:\r\n - invalid function name");
    return nullptr;
  }
  QevProc entry = nullptr;
  {
    CTreeScope tree;
    const CVar* var = tree.Root() ? tree.Root()->Find(StrFormat("%s.%s", kCoreTablePath, name)) : nullptr;
    // The type is tested before the value is copied, because GetValue writes through a bare
    // pointer into a QevProc. An item of another type is reported as not found.
    if (var && var->IsType(VarID_FARPROC)) var->GetValue(&entry);
  }
  if (!entry) ReportError("CExtManager::GetFuncHandle error:\r\n - function not found");
  return entry;
}

// ---- The function registry -------------------------------------------------------

bool CExtManager::GetQevFuncList(CVarList** ppList) { return CQevRegistry::GetQevFuncList(ppList); }
bool CExtManager::QevFuncExists(const char* fullName) { return CQevRegistry::QevFuncExists(fullName); }
CVar* CExtManager::GetQevFuncVar(const char* fullName) { return CQevRegistry::GetQevFuncVar(fullName); }
bool CExtManager::GetQevFunc(const char* fullName, CQevFunc** ppFunc) {
  return CQevRegistry::GetQevFunc(fullName, ppFunc);
}
CVar* CExtManager::LoadQevFuncLocal(QevFuncProc entry, const char* fullName, VarTypeID returnType, const CVar* proto) {
  return CQevRegistry::LoadQevFuncLocal(entry, fullName, returnType, proto);
}
CVar* CExtManager::LoadQevFuncEx(CVar* hID, const char* fullName, const char* exportName, VarTypeID returnType,
                                 const CVar* proto) {
  return CQevRegistry::LoadQevFuncEx(hID, fullName, exportName, returnType, proto);
}

}  // namespace vorn
