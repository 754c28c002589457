// The resource side of the application object: the climate, material and
// vegetation indexes with the scan of the resource folders, the masks, the
// display schemes and schemes.ini, and the hooks that put them into the
// settings sequence.
#include <filesystem>
#include <memory>
#include <mutex>

#include "app/VornApp.h"
#include "app/VornAppSettings.h"
#include "core/FileUtils.h"
#include "core/FindFiles.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "project/Climate.h"
#include "project/ClimateFile.h"
#include "project/Material.h"
#include "project/ResourceApp.h"
#include "project/ResourceTypes.h"
#include "project/ResourceUtil.h"
#include "project/SchemeFile.h"
#include "project/VegType.h"

namespace vorn {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// One row per resource index: the texts and the reader of each resource.
struct SIndexSpec {
  // The texts in this table differ in kind: prefix is joined in front of a message, the ones with
  // "%s" take one path, and logLine, listMissing, listEmpty and nothingLoaded are used as they
  // stand.
  const char* logLine;
  const char* iniFile;
  // Name of the list inside the index file; treeList below names the list in the settings tree.
  // SaveIndex writes under the same name that LoadIndex looks up.
  const char* listName;
  const char* treeList;
  const char* prefix;
  // Folder below the resources path: relative index entries are joined to it, and the scan starts
  // there and keeps files ending in ext.
  const char* folder;
  const char* ext;
  // Must match the class that the three functions below cast to; they take a void pointer and
  // cannot check it.
  VarTypeID type;
  const char* unreadable;
  const char* listMissing;
  const char* listEmpty;
  const char* fileMissing;
  const char* readerFailed;
  const char* foundByScan;
  const char* nothingLoaded;
  // Chooses between ReportError and a plain log line when neither the index nor the scan gave a
  // resource.
  bool nothingLoadedIsError;
  const char* notFound;
  bool notFoundScans;  // log and go on with the scan instead of stopping
  bool (*read)(void* value, const std::string& path);
  // Gives a reference that can be written: LoadIndex stores the path through it, while ListHolds
  // and SaveIndex read it.
  std::string& (*filePath)(void* value);
  const std::string& (*name)(void* value);
};

// A missing climate index is an error that stops the load before the scan, as notFoundScans is
// false.
const SIndexSpec kClimateIndex = {
    "Loading climate list", "climates.ini.xml", "ClimateList", "Climates",
    "CVornApp::LoadClimateIni error:\r\n - ", "Climates", "cli.xml", VarID_Climate,
    "error reading climate index at '%s'.", "error retrieving ClimateList from file",
    "No climates were found in climates.ini.xml!", "Climate file not found at '%s'",
    "LoadCLI failed for '%s'",
    "CVornApp::LoadClimateIni report:\r\n - Found new climate at '%s'; loading",
    "CVornApp::LoadClimateIni error:\r\n - No climates were loaded!", true,
    "CVornApp::LoadClimatesIni error:\r\n - file not found at '%s'\r\n\r\nPlease correct your "
    "'Vorn->Resources' path entry in the 'Settings->File paths...'\r\nmenu option, and then "
    "re-start Vorn. (This is serious - you can't ignore it.)",
    false,
    [](void* v, const std::string& p) { return LoadCLI_XML(p, static_cast<CClimate*>(v), true); },
    [](void* v) -> std::string& { return static_cast<CClimate*>(v)->m_FileName; },
    [](void* v) -> const std::string& { return static_cast<CClimate*>(v)->m_Name; }};

// Materials share the "Climates" folder with the climates; the ending "mat.xml" tells the scan
// which files are theirs.
const SIndexSpec kMaterialIndex = {
    "Loading material list", "materials.ini.xml", "MaterialList", "Materials",
    "CVornApp::LoadMaterialIni error:\r\n - ", "Climates", "mat.xml", VarID_Material,
    "error reading material index at '%s'.", "error retrieving MaterialList from file",
    "No materials were found in materials.ini.xml!", "Material file not found at '%s'",
    "LoadMaterialFile failed for '%s'",
    "CVornApp::LoadMaterialIni report:\r\n - Found new material at '%s'; loading",
    "\r\nNo materials were loaded!\r\n", true,
    "CVornApp::LoadMaterialIni error:\r\n - file not found at '%s'.", false,
    [](void* v, const std::string& p) { return static_cast<CMaterial*>(v)->LoadMaterialFile(p); },
    [](void* v) -> std::string& { return static_cast<CMaterial*>(v)->m_FileName; },
    [](void* v) -> const std::string& { return static_cast<CMaterial*>(v)->m_Name; }};

// The lenient row: a missing index is logged and the folder scan still runs, and an empty result
// is logged instead of reported.
const SIndexSpec kVegetationIndex = {
    "Loading vegetation list", "vegetation.ini.xml", "VegetationList", "Vegetation",
    "CVornApp::LoadVegetationIni error:\r\n - ", "Vegetation", "veg.xml", VarID_VegType,
    "error reading vegetation index at '%s'.", "error retrieving VegetationList from file",
    "No VegTypes were found in vegetation.ini.xml!", "Vegetation file not found at '%s'",
    "LoadVegetationFile failed for '%s'",
    "CVornApp::LoadVegetationIni report:\r\n - Found new VegType at '%s'; loading",
    "\r\nNo vegetation was loaded!\r\n", false,
    "CVornApp::LoadVegetationIni error:\r\n - file not found at '%s'.", true,
    [](void* v, const std::string& p) { return static_cast<CVegType*>(v)->LoadVegetationFile(p); },
    [](void* v) -> std::string& { return static_cast<CVegType*>(v)->m_FileName; },
    [](void* v) -> const std::string& { return static_cast<CVegType*>(v)->m_TypeName; }};

// A new value of the resource's type in a variable of its own.
std::unique_ptr<CVar> NewResource(const SIndexSpec& spec, void** data) {
  auto var = std::make_unique<CVar>();
  // The data belongs to the variable, so the pointer handed back is good only while that variable
  // lives.
  if (!var->Create(spec.type, "") || !var->GetData(data) || !*data) return nullptr;
  return var;
}

// Appends a loaded resource to its list in the tree; false when the list is
// gone (it never is after LoadSettings made it).
bool AppendResource(CVornApp& app, const SIndexSpec& spec, std::unique_ptr<CVar> var) {
  // The variable comes in by value, so on a failed lookup or Add the loaded resource is freed on
  // return.
  Guard guard(app.GetSettingsLock());
  CVarList* list = app.AppVarList.FindData<CVarList>(spec.treeList);
  if (!list || !list->Add(var.get())) return false;
  // The list owns the variable once Add has succeeded; without the release it would be deleted
  // twice.
  var.release();
  return true;
}

// Whether a value already in the list has this file path (case ignored),
// or this name (case ignored, when byName).
bool ListHolds(CVornApp& app, const SIndexSpec& spec, const std::string& text, bool byName) {
  // The answer holds only for the moment of the call, since the lock is released on return;
  // LoadIndex takes it again to append.
  Guard guard(app.GetSettingsLock());
  const CVarList* list = app.AppVarList.FindData<CVarList>(spec.treeList);
  if (!list) return false;
  for (CVar* item : *list) {
    void* data = nullptr;
    // Items of another type are passed over, because spec.name and spec.filePath cast without a
    // check.
    if (!item->GetTypedData(spec.type, &data) || !data) continue;
    const std::string& field = byName ? spec.name(data) : spec.filePath(data);
    if (ResEqualNoCase(field, text)) return true;
  }
  return false;
}

// Loads one kind of resource in two passes: first the files listed in the index, then files the
// folder scan finds that are not yet in the tree. A bad single file is skipped, while a bad index
// ends the load. The settings lock is taken only inside ListHolds and AppendResource, not while
// files are read. True means at least one resource was added, not that each listed one was.
bool LoadIndex(CVornApp& app, const SIndexSpec& spec) {
  WriteLogStr(spec.logLine);
  const std::string prefix = spec.prefix;
  std::string iniDir;
  if (!app.GetPathSetting("Vorn.IniDir", iniDir)) {
    ReportError(prefix + "cannot get IniDir");
    return false;
  }
  // A setting that exists but is empty means the user's settings folder.
  if (iniDir.empty()) iniDir = app.GetUserSettingsDir();
  const bool vegetation = spec.type == VarID_VegType;
  std::string resources;
  // Vegetation needs the resources path this early because its load may go on without an index,
  // skipping the block below where the other kinds fetch it.
  if (vegetation && !app.GetPathSetting("Vorn.Resources", resources)) {
    ReportError(prefix + "cannot retrieve resources path from AppVarList");
    return false;
  }
  int counted = 0;
  std::string indexPath;
  bool scanOnly = false;
  // indexPath is used in the messages even when the search fails.
  if (!app.FindSettingsFile(iniDir, spec.iniFile, indexPath)) {
    if (!spec.notFoundScans) {
      ReportErrorF(spec.notFound, indexPath.c_str());
      return false;
    }
    WriteLogStrF(spec.notFound, indexPath.c_str());
    // From here only the scan can supply resources.
    scanOnly = true;
  }
  std::string folder;
  if (!scanOnly) {
    WriteFileToLog(indexPath.c_str());
    CVarList file;
    if (!Vornxml_ReadFile(indexPath, &file)) {
      ReportError(prefix + StrFormat(spec.unreadable, indexPath.c_str()));
      return false;
    }
    const CVarList* index = file.FindData<CVarList>(spec.listName);
    if (!index) {
      ReportError(prefix + spec.listMissing);
      return false;
    }
    // An index that is present but empty ends the load before the scan, for vegetation too; only a
    // missing index can lead to a scan alone.
    if (index->IsEmpty()) {
      ShowNotification(spec.listEmpty, MB_ICONWARNING);
      return false;
    }
    if (!vegetation && !app.GetPathSetting("Vorn.Resources", resources)) {
      ReportError(prefix + "cannot retrieve resources path from AppVarList");
      return false;
    }
    folder = ResJoin(resources, spec.folder);
    for (CVar* item : *index) {
      const std::string* entry = item->As<std::string>();
      if (!entry) continue;
      const std::string e = ResToSlashes(*entry);
      // An absolute entry is used as it is; a relative one such as "x.cli.xml" is taken below the
      // resource folder.
      const std::string path = IsAbsolutePath(e) ? e : ResJoin(folder, e);
      // Only climates have this refused old format: "x.cli" is reported and skipped, and the
      // remaining entries still load.
      if (spec.type == VarID_Climate && ResEqualNoCase(GetExt(path), "cli")) {
        ReportErrorF(
            "CVornApp::LoadClimateIni error:\r\n - Canot load climate '%s' because old-style "
            "'.cli' climates are no longer supported.",
            path.c_str());
        continue;
      }
      void* data = nullptr;
      std::unique_ptr<CVar> var = NewResource(spec, &data);
      if (!var) continue;
      // Set before the read, so the value already carries its path when the reader runs; ListHolds
      // later compares this path to spot files the scan finds again.
      spec.filePath(data) = path;
      // Tested apart from the read so that a missing file and an unreadable one get different
      // messages.
      if (!FileExists(path)) {
        ReportError(prefix + StrFormat(spec.fileMissing, path.c_str()));
        continue;
      }
      if (!spec.read(data, path)) {
        ReportError(prefix + StrFormat(spec.readerFailed, path.c_str()));
        continue;
      }
      if (AppendResource(app, spec, std::move(var))) ++counted;
    }
  }
  // Worked out again because the scan-only way never reached the assignment above.
  folder = ResJoin(resources, spec.folder);
  bool autoScan = true;
  // When the setting is missing, the default true is written to the tree, so it is there to be
  // seen and changed.
  if (!app.GetAppValueT("Local.File.AutoScanForResources", autoScan))
    app.SetAppValueT("Local.File.AutoScanForResources", autoScan);
  if (autoScan) {
    CVarList found;
    RecursiveFindByExt(folder.c_str(), spec.ext, &found);
    for (CVar* item : found) {
      const std::string* path = item->As<std::string>();
      // Leaves out files the index pass has loaded, before the cost of reading them.
      if (!path || ListHolds(app, spec, *path, false)) continue;
      void* data = nullptr;
      std::unique_ptr<CVar> var = NewResource(spec, &data);
      if (!var) continue;
      // A file the scan cannot read is skipped; the loader adds no message.
      if (!spec.read(data, *path)) continue;
      // Set after the read, so the stored path is the scanned one whatever the reader put there.
      spec.filePath(data) = *path;
      // The name is known only after reading. A second file with a name already in the list, say a
      // copy in a subfolder, is dropped without a message, so the first one loaded wins.
      if (ListHolds(app, spec, spec.name(data), true)) continue;
      WriteLogStrF(spec.foundByScan, path->c_str());
      if (AppendResource(app, spec, std::move(var))) ++counted;
    }
  }
  // Counts both passes: an index whose files all failed is no error here if the scan added one.
  if (counted == 0) {
    if (spec.nothingLoadedIsError) ReportError(spec.nothingLoaded);
    else WriteLogStr(spec.nothingLoaded);
  }
  return counted > 0;
}

// Where the savers write: the settings folder, never the shipped defaults.
std::string SaveFolder(CVornApp& app, const std::string& iniDir) {
  std::error_code ec;
  // With the error code given, a folder that does not exist makes this false instead of throwing,
  // and iniDir is returned unchanged.
  if (std::filesystem::equivalent(iniDir, app.GetDefaultSettingsDir(), ec))
    return app.GetUserSettingsDir();
  return iniDir;
}

// Collects the file paths of the resources in the tree and writes them as a list of strings. The
// block ends before the file is written, so the lock is not held during disk work.
bool SaveIndex(CVornApp& app, const SIndexSpec& spec, const char* caller, const char* logLine,
               const char* listWord) {
  WriteLogStr(logLine);
  CVar index;
  index.Create(VarID_varlist, spec.listName);
  {
    Guard guard(app.GetSettingsLock());
    const CVarList* list = app.AppVarList.FindData<CVarList>(spec.treeList);
    if (!list) {
      ReportErrorF("%s error:\r\n - %s is not initialised", caller, listWord);
      return false;
    }
    std::string resources;
    if (!app.GetPathSetting("Vorn.Resources", resources)) {
      ReportErrorF("%s error:\r\n - cannot retrieve resources path from AppVarList", caller);
      return false;
    }
    // The same folder that LoadIndex joins to relative entries, since both rows saved through here
    // have "Climates" as their folder.
    const std::string folder = ResJoin(resources, "Climates");
    for (CVar* item : *list) {
      void* data = nullptr;
      if (!item->GetTypedData(spec.type, &data) || !data) continue;
      index.As<CVarList>()->AddValueT<std::string>(nullptr,
                                                   StripDefaultPath(spec.filePath(data), folder));
    }
  }
  std::string iniDir;
  if (!app.GetIniDir(iniDir, caller)) return false;
  // If iniDir is the shipped defaults folder, SaveFolder turns the write to the user's folder.
  return Vornxml_WriteFile(ResJoin(SaveFolder(app, iniDir), spec.iniFile), &index);
}

}  // namespace

bool CVornApp::LoadClimateIni() { return LoadIndex(*this, kClimateIndex); }
bool CVornApp::LoadMaterialIni() { return LoadIndex(*this, kMaterialIndex); }
bool CVornApp::LoadVegetationIni() { return LoadIndex(*this, kVegetationIndex); }

bool CVornApp::SaveClimateIni() {
  return SaveIndex(*this, kClimateIndex, "CVornApp::SaveClimateIni", "Saving climate list",
                   "climate list");
}
bool CVornApp::SaveMaterialIni() {
  return SaveIndex(*this, kMaterialIndex, "CVornApp::SaveMaterialIni", "Saving material list",
                   "material list");
}

// Empties the "Masks" list, then fills it from the files found. The lock is dropped for the search
// and the reading and taken again for each mask added.
bool CVornApp::LoadMasks() {
  vorn::WriteLogStr("Loading mask resources");
  std::string resources;
  if (!GetPathSetting("Vorn.Resources", resources)) {
    vorn::ReportError("CVornApp::LoadMasks error:\r\n - cannot retrieve resources path from AppVarList");
    return false;
  }
  {
    Guard guard(GetSettingsLock());
    CVarList* masks = nullptr;
    if (!AppVarList.GetOrCreateData(VarID_varlist, "Masks", &masks) || !masks) {
      vorn::ReportError("CVornApp::LoadMasks error:\r\n - cannot create mask list in app");
      return false;
    }
    // Done before the search, so a repeated load replaces the masks instead of doubling them, and
    // a load that finds none leaves the list empty.
    masks->DeleteAll();
  }
  CVarList found;
  RecursiveFindByExt(ResJoin(resources, "Masks").c_str(), "mask.xml", &found);
  int read = 0;
  // Mask files are read by the mask generator (type 344) once it is
  // registered; until then they are found and none is loaded.
  if (VARFAC_IsRegistered(VarID_MaskGen)) {
    for (CVar* item : found) {
      const std::string* path = item->As<std::string>();
      // Null until SetMaskFileLoader was called; each file is then passed over and the result is
      // false.
      auto load = GetMaskFileLoader();
      if (!path || !load) continue;
      auto var = std::make_unique<CVar>();
      void* data = nullptr;
      if (!var->Create(VarID_MaskGen, "") || !var->GetData(&data) || !load(data, *path)) continue;
      Guard guard(GetSettingsLock());
      // Looked up afresh under the lock, as the pointer from the first block may be stale once
      // that lock was released.
      CVarList* masks = AppVarList.FindData<CVarList>("Masks");
      if (masks && masks->Add(var.get())) {
        var.release();
        ++read;
      }
    }
  }
  if (read == 0) vorn::WriteLogStr("\r\nNo masks were loaded!\r\n");
  return read > 0;
}

// The lock covers both finding "Display" and filling it, since MakeDefaultSchemes works directly
// on the tree's list.
bool CVornApp::InitDefaultSchemes() {
  vorn::WriteLogStr("Initialising default schemes");
  Guard guard(GetSettingsLock());
  CVarList* display = nullptr;
  if (!AppVarList.GetOrCreateData(VarID_varlist, "Display", &display) || !display) {
    vorn::ReportError("CVornApp::InitDefaultSchemes error:\r\n - cannot get 'Display' list from app");
    return false;
  }
  return MakeDefaultSchemes(*display);
}

bool CVornApp::LoadSchemesIni() {
  vorn::WriteLogStr("Loading schemes list");
  // Runs before the file is looked for, so a missing or unreadable schemes.ini still leaves the
  // default schemes in the tree, although the result is false.
  InitDefaultSchemes();
  std::string iniDir;
  if (!GetIniDir(iniDir, "CVornApp::LoadSchemesIni")) return false;
  std::string path;
  if (!FindSettingsFile(iniDir, "schemes.ini", path)) {
    ReportErrorF("CVornApp::LoadSchemesIni error:\r\n - file not found at '%s'", path.c_str());
    return false;
  }
  std::string text;
  if (!ResReadFile(path, text)) {
    ReportErrorF("CVornApp::LoadSchemesIni error:\r\n - failed to open '%s'", path.c_str());
    return false;
  }
  // Taken only after the file is in memory, so other threads do not wait for the disk.
  Guard guard(GetSettingsLock());
  CVarList* dm = AppVarList.FindData<CVarList>("Display.Schemes.DM");
  if (!dm) {
    vorn::ReportError("CVornApp::LoadSchemesIni error\r\n - Cannot retrieve DM schemes from app var list");
    return false;
  }
  ParseSchemesIni(text, *dm);
  return true;
}

bool CVornApp::SaveSchemesIni() {
  vorn::WriteLogStr("Saving schemes list");
  std::string text;
  {
    Guard guard(GetSettingsLock());
    const CVarList* dm = AppVarList.FindData<CVarList>("Display.Schemes.DM");
    if (!dm) {
      vorn::ReportError("CVornApp::SaveSchemesIni error\r\n - Cannot retrieve app schemes list");
      return false;
    }
    // The text is a snapshot made under the lock; later changes to the schemes do not reach this
    // save.
    text = FormatSchemesIni(*dm);
  }
  std::string iniDir;
  if (!GetIniDir(iniDir, "CVornApp::SaveSchemesIni")) return false;
  std::string crlf;
  // Room for one added byte per eight: 800 bytes reserve 900, enough for 100 line ends. With more
  // lines the string simply grows.
  crlf.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    // Turns "a\nb" into "a\r\nb". The text must hold bare line feeds, as an existing "\r\n" would
    // become "\r\r\n".
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  if (!ResWriteFileAtomic(ResJoin(SaveFolder(*this, iniDir), "schemes.ini"), crlf)) {
    vorn::ReportError("CVornApp::SaveSchemesIni error:\r\n - cannot open file for writing");
    return false;
  }
  return true;
}

// ---- what the resource classes reach through (project/ResourceApp.h) ----

bool ResGetResourcesPath(std::string& out) {
  CVornApp* app = GetVornApp();
  // An empty setting counts as failure, so callers never build a path from an empty root.
  return app && app->GetPathSetting("Vorn.Resources", out) && !out.empty();
}

std::string ResGetClimatesFolder() {
  std::string res;
  // An empty string means there is no resources path; callers must test for it before joining a
  // file name.
  return ResGetResourcesPath(res) ? ResJoin(res, "Climates") : std::string();
}

std::string ResGetVegetationFolder() {
  std::string res;
  return ResGetResourcesPath(res) ? ResJoin(res, "Vegetation") : std::string();
}

CMaterial* ResFindMaterial(const std::string& name) {
  CVornApp* app = GetVornApp();
  CMaterial* material = nullptr;
  return app && app->GetMaterialByName(name.c_str(), &material) ? material : nullptr;
}

CMaterial* ResCreateMaterial() {
  CVornApp* app = GetVornApp();
  CMaterial* material = nullptr;
  return app && app->CreateMaterial(&material) ? material : nullptr;
}

// Finds the index of the material by comparing addresses, not names, as DeleteMaterial takes an
// index. False when the pointer is not in the list.
bool ResDeleteMaterial(const CMaterial* material) {
  CVornApp* app = GetVornApp();
  if (!app || !material) return false;
  // Held across the whole search and the delete, so the index cannot shift between them; the mutex
  // is recursive, so calls that lock again on this thread do not block.
  Guard guard(app->GetSettingsLock());
  for (int i = 0; i < app->GetMaterialCount(); ++i) {
    CMaterial* m = nullptr;
    if (app->GetMaterial(i, &m) && m == material) return app->DeleteMaterial(i);
  }
  return false;
}

// ---- start-up ----

namespace {
// A plain pointer without a lock: set it before LoadMasks may run on another thread.
MaskFileLoader g_maskLoader = nullptr;
}

void SetMaskFileLoader(MaskFileLoader loader) { g_maskLoader = loader; }
MaskFileLoader GetMaskFileLoader() { return g_maskLoader; }

// The free function, not the member of the same name. The hooks are set even when registering the
// types fails; the result tells only of the types.
bool InitResources() {
  bool ok = RegisterResourceTypes();
  SSettingsHooks& hooks = GetSettingsHooks();
  // The load and save hooks drop the bool result, so a failed step does not stop the settings
  // sequence; the methods log or report for themselves.
  hooks.LoadMaterialIni = [](CVornApp& app) { app.LoadMaterialIni(); };
  hooks.LoadClimateIni = [](CVornApp& app) { app.LoadClimateIni(); };
  hooks.LoadVegetationIni = [](CVornApp& app) { app.LoadVegetationIni(); };
  hooks.LoadSchemesIni = [](CVornApp& app) { app.LoadSchemesIni(); };
  hooks.LoadMasks = [](CVornApp& app) { app.LoadMasks(); };
  hooks.SaveSchemesIni = [](CVornApp& app) { app.SaveSchemesIni(); };
  // The type alone decides the cast, so value must really be of that type. Null or another type
  // gives false and leaves name untouched.
  hooks.GetResourceName = [](VarTypeID type, const void* value, std::string& name) {
    if (!value) return false;
    switch (type) {
      case VarID_Climate: name = static_cast<const CClimate*>(value)->m_Name; return true;
      case VarID_Material: name = static_cast<const CMaterial*>(value)->m_Name; return true;
      case VarID_VegType: name = static_cast<const CVegType*>(value)->m_TypeName; return true;
      default: return false;
    }
  };
  return ok;
}

}  // namespace vorn
