/*
 * Keeps climates, materials, vegetation types and masks as lists in the settings tree, fills them
 * from disk and hands out pointers into them. CreateLists has to succeed first, since the
 * accessors see no list before that; the index loads then run one common routine over a table row
 * per kind. The lists are reached under the tree's recursive lock, while resource files are read
 * and written outside it. Pointers handed out belong to the lists and die with their items. The
 * Res functions offer part of this through one installed library.
 */
#include "project/resources/ResourceLibrary.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include "core/FileUtils.h"
#include "core/FindFiles.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "core/settings/SettingsTree.h"
#include "project/ClimateList.h"
#include "project/resources/Climate.h"
#include "project/resources/ClimateFile.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceTypes.h"
#include "project/resources/ResourceUtil.h"
#include "project/resources/SchemeFile.h"
#include "project/resources/VegType.h"

namespace vorn {

namespace {
// Not owned: SetResourceLibrary just stores the pointer, so it has to be cleared or replaced
// before the library is destroyed.
std::atomic<CResourceLibrary*> g_library{nullptr};

// The name inside a resource value; null for another type.
const std::string* ResourceName(VarTypeID type, const void* value) {
  if (!value) return nullptr;
  // Vegetation types keep their name in m_TypeName, the other two in m_Name. The result points
  // into the value, so it is good while the value lives and its name is not changed.
  switch (type) {
    case VarID_Climate: return &static_cast<const CClimate*>(value)->m_Name;
    case VarID_Material: return &static_cast<const CMaterial*>(value)->m_Name;
    case VarID_VegType: return &static_cast<const CVegType*>(value)->m_TypeName;
    default: return nullptr;
  }
}
}  // namespace

void SetResourceLibrary(CResourceLibrary* library) { g_library.store(library); }
CResourceLibrary* GetResourceLibrary() { return g_library.load(); }

// The types are registered at once because CreateResource refuses a type that the variable factory
// does not know.
CResourceLibrary::CResourceLibrary(CSettingsTree& tree) : m_tree(tree) { RegisterResourceTypes(); }

// An existing entry is taken over if it is a list; one of another type is an error and is not
// replaced. The flag is raised after all three lists are there, so after a failure
// ResourceListLocked keeps giving null and the call can be repeated.
bool CResourceLibrary::CreateLists() {
  if (m_resourceListsCreated.load()) return true;
  static const struct {
    const char* root;
    const char* what;
  } kLists[] = {{"Climates", "climate list"}, {"Materials", "material list"}, {"Vegetation", "vegetation list"}};
  for (const auto& l : kLists) {
    bool ok;
    {
      // Covers one list at a time and is free again before an error is reported.
      std::lock_guard<std::recursive_mutex> guard(m_tree.GetLock());
      void* data = nullptr;
      CVar* existing = m_tree.AppVarList.Find(l.root);
      ok = existing ? existing->IsType(VarID_varlist) : m_tree.AppVarList.GetOrCreateData(VarID_varlist, l.root, &data);
    }
    if (!ok) {
      ReportErrorF("CVornApp::LoadSettings error:\r\n - cannot create %s", l.what);
      return false;
    }
  }
  m_resourceListsCreated.store(true);
  return true;
}

bool CResourceLibrary::DeleteMaterial(const CMaterial* material) {
  if (!material) return false;
  std::lock_guard<std::recursive_mutex> guard(m_tree.GetLock());
  for (int i = 0; i < GetMaterialCount(); ++i) {
    CMaterial* m = nullptr;
    // The argument is compared and not dereferenced, so a pointer that is no longer in the list
    // simply gives false.
    if (GetMaterial(i, &m) && m == material) return DeleteMaterial(i);
  }
  return false;
}

// An empty setting counts as missing, so that no folder is built from an empty root; the two
// folder methods then return an empty string.
bool CResourceLibrary::GetResourcesPath(std::string& out) {
  return m_tree.GetPathSetting("Vorn.Resources", out) && !out.empty();
}

std::string CResourceLibrary::GetClimatesFolder() {
  std::string res;
  return GetResourcesPath(res) ? ResJoin(res, "Climates") : std::string();
}

std::string CResourceLibrary::GetVegetationFolder() {
  std::string res;
  return GetResourcesPath(res) ? ResJoin(res, "Vegetation") : std::string();
}

// ---- The short forms over the installed library ----

bool ResGetResourcesPath(std::string& out) {
  // Read once into a local, so that the test and the call see the same library. With none
  // installed, the short forms answer with false, null or an empty string.
  CResourceLibrary* lib = GetResourceLibrary();
  return lib && lib->GetResourcesPath(out);
}

std::string ResGetClimatesFolder() {
  CResourceLibrary* lib = GetResourceLibrary();
  return lib ? lib->GetClimatesFolder() : std::string();
}

std::string ResGetVegetationFolder() {
  CResourceLibrary* lib = GetResourceLibrary();
  return lib ? lib->GetVegetationFolder() : std::string();
}

// The name must match in case too. The result stays the list's property.
CMaterial* ResFindMaterial(const std::string& name) {
  CResourceLibrary* lib = GetResourceLibrary();
  CMaterial* material = nullptr;
  return lib && lib->GetMaterialByName(name.c_str(), &material) ? material : nullptr;
}

CMaterial* ResCreateMaterial() {
  CResourceLibrary* lib = GetResourceLibrary();
  CMaterial* material = nullptr;
  return lib && lib->CreateMaterial(&material) ? material : nullptr;
}

bool ResDeleteMaterial(const CMaterial* material) {
  CResourceLibrary* lib = GetResourceLibrary();
  return lib && lib->DeleteMaterial(material);
}

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// One row per resource index: the texts and the reader of each resource.
struct SIndexSpec {
  // The rows below fill these members by position, so a new member or a changed order has to be
  // carried through all three. Two swapped texts would still compile.
  const char* logLine;
  const char* iniFile;
  // The list's name inside the index file; treeList is its name in the settings tree.
  const char* listName;
  const char* treeList;
  const char* prefix;
  // Lies below the resources folder. Relative index entries are joined to it, and the scan
  // searches it for files with ext.
  const char* folder;
  const char* ext;
  VarTypeID type;
  // This text, fileMissing and readerFailed take the path as their %s and are printed behind
  // prefix, as is listMissing. The texts notFound, foundByScan and nothingLoaded are complete
  // messages and go out without it.
  const char* unreadable;
  const char* listMissing;
  const char* listEmpty;
  const char* fileMissing;
  const char* readerFailed;
  const char* foundByScan;
  const char* nothingLoaded;
  bool nothingLoadedIsError;
  const char* notFound;
  bool notFoundScans;  // log and go on with the scan instead of stopping
  // The three functions take the value as void*, which has to be of the row's type; their casts
  // check nothing.
  bool (*read)(void* value, const std::string& path);
  std::string& (*filePath)(void* value);
  const std::string& (*name)(void* value);
};

// Without its index file this load stops, since notFoundScans is false; the scan just adds to what
// the index brought in.
const SIndexSpec kClimateIndex = {
    "Loading climate list",
    "climates.ini.xml",
    "ClimateList",
    "Climates",
    "CVornApp::LoadClimateIni error:\r\n - ",
    "Climates",
    "cli.xml",
    VarID_Climate,
    "error reading climate index at '%s'.",
    "error retrieving ClimateList from file",
    "No climates were found in climates.ini.xml!",
    "Climate file not found at '%s'",
    "LoadCLI failed for '%s'",
    "CVornApp::LoadClimateIni report:\r\n - Found new climate at '%s'; loading",
    "CVornApp::LoadClimateIni error:\r\n - No climates were loaded!",
    true,
    "CVornApp::LoadClimatesIni error:\r\n - file not found at '%s'\r\n\r\nPlease correct your "
    "'Vorn->Resources' path entry in the 'Settings->File paths...'\r\nmenu option, and then "
    "re-start Vorn. (This is serious - you can't ignore it.)",
    false,
    [](void* v, const std::string& p) { return LoadCLI_XML(p, static_cast<CClimate*>(v), true); },
    [](void* v) -> std::string& { return static_cast<CClimate*>(v)->m_FileName; },
    [](void* v) -> const std::string& { return static_cast<CClimate*>(v)->m_Name; }};

// Material files share the Climates folder with the climates and are told apart by their
// extension.
const SIndexSpec kMaterialIndex = {
    "Loading material list",
    "materials.ini.xml",
    "MaterialList",
    "Materials",
    "CVornApp::LoadMaterialIni error:\r\n - ",
    "Climates",
    "mat.xml",
    VarID_Material,
    "error reading material index at '%s'.",
    "error retrieving MaterialList from file",
    "No materials were found in materials.ini.xml!",
    "Material file not found at '%s'",
    "LoadMaterialFile failed for '%s'",
    "CVornApp::LoadMaterialIni report:\r\n - Found new material at '%s'; loading",
    "\r\nNo materials were loaded!\r\n",
    true,
    "CVornApp::LoadMaterialIni error:\r\n - file not found at '%s'.",
    false,
    [](void* v, const std::string& p) { return static_cast<CMaterial*>(v)->LoadMaterialFile(p); },
    [](void* v) -> std::string& { return static_cast<CMaterial*>(v)->m_FileName; },
    [](void* v) -> const std::string& { return static_cast<CMaterial*>(v)->m_Name; }};

// The index is optional for this kind: if the file is missing, the message is logged and the scan
// alone fills the list. An empty result is likewise logged and not reported as an error.
const SIndexSpec kVegetationIndex = {
    "Loading vegetation list",
    "vegetation.ini.xml",
    "VegetationList",
    "Vegetation",
    "CVornApp::LoadVegetationIni error:\r\n - ",
    "Vegetation",
    "veg.xml",
    VarID_VegType,
    "error reading vegetation index at '%s'.",
    "error retrieving VegetationList from file",
    "No VegTypes were found in vegetation.ini.xml!",
    "Vegetation file not found at '%s'",
    "LoadVegetationFile failed for '%s'",
    "CVornApp::LoadVegetationIni report:\r\n - Found new VegType at '%s'; loading",
    "\r\nNo vegetation was loaded!\r\n",
    false,
    "CVornApp::LoadVegetationIni error:\r\n - file not found at '%s'.",
    true,
    [](void* v, const std::string& p) { return static_cast<CVegType*>(v)->LoadVegetationFile(p); },
    [](void* v) -> std::string& { return static_cast<CVegType*>(v)->m_FileName; },
    [](void* v) -> const std::string& { return static_cast<CVegType*>(v)->m_TypeName; }};

// A new value of the resource's type in a variable of its own.
std::unique_ptr<CVar> NewResource(const SIndexSpec& spec, void** data) {
  // *data points into the new variable, so it is valid as long as that variable lives. A failed
  // creation or a null value gives null and frees the variable.
  auto var = std::make_unique<CVar>();
  if (!var->Create(spec.type, "") || !var->GetData(data) || !*data) return nullptr;
  return var;
}

// Appends a loaded resource to its list in the tree; false when the list is
// gone (it never is after LoadSettings made it).
bool AppendResource(CSettingsTree& settings, const SIndexSpec& spec, std::unique_ptr<CVar> var) {
  Guard guard(settings.GetLock());
  CVarList* list = settings.AppVarList.FindData<CVarList>(spec.treeList);
  // The list takes the variable over if Add succeeds, so release has to come after it. On a
  // failure var still owns the resource and frees it on return.
  if (!list || !list->Add(var.get())) return false;
  var.release();
  return true;
}

// Whether a value already in the list has this file path (case ignored),
// or this name (case ignored, when byName).
bool ListHolds(CSettingsTree& settings, const SIndexSpec& spec, const std::string& text, bool byName) {
  Guard guard(settings.GetLock());
  const CVarList* list = settings.AppVarList.FindData<CVarList>(spec.treeList);
  if (!list) return false;
  for (CVar* item : *list) {
    void* data = nullptr;
    // Items of another type are passed over, because the row's functions would cast them
    // unchecked.
    if (!item->GetTypedData(spec.type, &data) || !data) continue;
    const std::string& field = byName ? spec.name(data) : spec.filePath(data);
    if (EqualNoCase(field, text)) return true;
  }
  return false;
}

// Reads the index first and then, if the setting allows, scans the folder for files it does not
// name. A listed file that is missing or unreadable is reported and costs just itself. True means
// that this call appended at least one resource. The lock is taken briefly in ListHolds and
// AppendResource, not while resource files are read.
bool LoadIndex(CSettingsTree& settings, const SIndexSpec& spec) {
  WriteLogStr(spec.logLine);
  const std::string prefix = spec.prefix;
  std::string iniDir;
  if (!settings.GetPathSetting("Vorn.IniDir", iniDir)) {
    ReportError(prefix + "cannot get IniDir");
    return false;
  }
  // An empty setting stands for the user's settings folder.
  if (iniDir.empty()) iniDir = settings.GetUserSettingsDir();
  const bool vegetation = spec.type == VarID_VegType;
  std::string resources;
  // Asked for up front because a missing vegetation index leads straight to the scan, which needs
  // this path. For the other kinds it is read after the index, so trouble with the index is
  // reported first.
  if (vegetation && !settings.GetPathSetting("Vorn.Resources", resources)) {
    ReportError(prefix + "cannot retrieve resources path from AppVarList");
    return false;
  }
  int counted = 0;
  std::string indexPath;
  bool scanOnly = false;
  if (!settings.FindSettingsFile(iniDir, spec.iniFile, indexPath)) {
    if (!spec.notFoundScans) {
      ReportErrorF(spec.notFound, indexPath.c_str());
      return false;
    }
    WriteLogStrF(spec.notFound, indexPath.c_str());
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
    // An index without entries ends the load here, so the scan does not run either.
    if (index->IsEmpty()) {
      ShowNotification(spec.listEmpty, MB_ICONWARNING);
      return false;
    }
    if (!vegetation && !settings.GetPathSetting("Vorn.Resources", resources)) {
      ReportError(prefix + "cannot retrieve resources path from AppVarList");
      return false;
    }
    folder = ResJoin(resources, spec.folder);
    for (CVar* item : *index) {
      const std::string* entry = item->As<std::string>();
      if (!entry) continue;
      const std::string e = ResToSlashes(*entry);
      // A relative entry such as 'alps/rock.mat.xml' is sought below the folder; an absolute one
      // is taken as it is.
      const std::string path = IsAbsolutePath(e) ? e : ResJoin(folder, e);
      // Caught before a variable is made, so that the old format gets its own message. The current
      // extension 'cli.xml' does not match.
      if (spec.type == VarID_Climate && EqualNoCase(GetExt(path), "cli")) {
        ReportErrorF(
            "CVornApp::LoadClimateIni error:\r\n - Canot load climate '%s' because old-style "
            "'.cli' climates are no longer supported.",
            path.c_str());
        continue;
      }
      void* data = nullptr;
      // Each entry has a variable of its own, so a continue below frees it together with whatever
      // the reader had already filled in.
      std::unique_ptr<CVar> var = NewResource(spec, &data);
      if (!var) continue;
      // Set before reading, so the value has a path even if its reader stores none.
      // LoadMaterialFile replaces it on success with the path relative to the climates folder.
      spec.filePath(data) = path;
      if (!FileExists(path)) {
        ReportError(prefix + StrFormat(spec.fileMissing, path.c_str()));
        continue;
      }
      if (!spec.read(data, path)) {
        ReportError(prefix + StrFormat(spec.readerFailed, path.c_str()));
        continue;
      }
      if (AppendResource(settings, spec, std::move(var))) ++counted;
    }
  }
  // Needed again because the branch above is not run when the index is missing; otherwise the
  // value is the same.
  folder = ResJoin(resources, spec.folder);
  bool autoScan = true;
  // A missing setting is written back with its default, true, so that it appears in the tree.
  if (!settings.GetAppValueT("Local.File.AutoScanForResources", autoScan))
    settings.SetAppValueT("Local.File.AutoScanForResources", autoScan);
  if (autoScan) {
    CVarList found;
    RecursiveFindByExt(folder.c_str(), spec.ext, &found);
    for (CVar* item : found) {
      const std::string* path = item->As<std::string>();
      // Skips files that are in the list already. A material from the index may hold a shortened
      // path and pass this test; the comparison by name below then stops it.
      if (!path || ListHolds(settings, spec, *path, false)) continue;
      void* data = nullptr;
      std::unique_ptr<CVar> var = NewResource(spec, &data);
      if (!var) continue;
      // A file the scan cannot read is skipped; the loader adds no message.
      if (!spec.read(data, *path)) continue;
      // Set after reading, because LoadMaterialFile stores a path of its own; a scanned resource
      // keeps the path the search found.
      spec.filePath(data) = *path;
      // The name is known after reading, so this test cannot come earlier. Whatever came first
      // keeps the name: an index entry before a scanned file, an earlier find before a later one.
      if (ListHolds(settings, spec, spec.name(data), true)) continue;
      WriteLogStrF(spec.foundByScan, path->c_str());
      if (AppendResource(settings, spec, std::move(var))) ++counted;
    }
  }
  // Counts what this call appended, not what the list holds.
  if (counted == 0) {
    if (spec.nothingLoadedIsError)
      ReportError(spec.nothingLoaded);
    else
      WriteLogStr(spec.nothingLoaded);
  }
  return counted > 0;
}

// Where the savers write: the settings folder, never the shipped defaults.
std::string SaveFolder(CSettingsTree& settings, const std::string& iniDir) {
  std::error_code ec;
  // Compares the folders on disk, so another spelling of the same path is recognised. With the
  // error code nothing is thrown for a folder that cannot be examined: the result is false and
  // iniDir is used.
  if (std::filesystem::equivalent(iniDir, settings.GetDefaultSettingsDir(), ec)) return settings.GetUserSettingsDir();
  return iniDir;
}

bool SaveIndex(CSettingsTree& settings, const SIndexSpec& spec, const char* caller, const char* logLine,
               const char* listWord) {
  WriteLogStr(logLine);
  CVar index;
  index.Create(VarID_varlist, spec.listName);
  {
    // The entries are copied into a list of their own under the lock and written after its
    // release, so a slow disk does not hold up other users of the tree.
    Guard guard(settings.GetLock());
    const CVarList* list = settings.AppVarList.FindData<CVarList>(spec.treeList);
    if (!list) {
      ReportErrorF("%s error:\r\n - %s is not initialised", caller, listWord);
      return false;
    }
    std::string resources;
    if (!settings.GetPathSetting("Vorn.Resources", resources)) {
      ReportErrorF("%s error:\r\n - cannot retrieve resources path from AppVarList", caller);
      return false;
    }
    // Both rows saved through here have this as their folder. Stripping it gives the relative
    // entries that LoadIndex joins to the folder again.
    const std::string folder = ResJoin(resources, "Climates");
    for (CVar* item : *list) {
      void* data = nullptr;
      if (!item->GetTypedData(spec.type, &data) || !data) continue;
      index.As<CVarList>()->AddValueT<std::string>(nullptr, StripDefaultPath(spec.filePath(data), folder));
    }
  }
  std::string iniDir;
  if (!settings.GetIniDir(iniDir, caller)) return false;
  return Vornxml_WriteFile(ResJoin(SaveFolder(settings, iniDir), spec.iniFile), &index);
}

}  // namespace

bool CResourceLibrary::LoadClimateIni() { return LoadIndex(m_tree, kClimateIndex); }
bool CResourceLibrary::LoadMaterialIni() { return LoadIndex(m_tree, kMaterialIndex); }
bool CResourceLibrary::LoadVegetationIni() { return LoadIndex(m_tree, kVegetationIndex); }

bool CResourceLibrary::SaveClimateIni() {
  return SaveIndex(m_tree, kClimateIndex, "CVornApp::SaveClimateIni", "Saving climate list", "climate list");
}
bool CResourceLibrary::SaveMaterialIni() {
  return SaveIndex(m_tree, kMaterialIndex, "CVornApp::SaveMaterialIni", "Saving material list", "material list");
}

// Has no index file: the list is emptied and then filled from the Masks folder, so a repeated call
// does not double the masks. Pointers to earlier masks are dead afterwards, even if nothing new is
// read.
bool CResourceLibrary::LoadMasks() {
  vorn::WriteLogStr("Loading mask resources");
  std::string resources;
  if (!m_tree.GetPathSetting("Vorn.Resources", resources)) {
    vorn::ReportError("CVornApp::LoadMasks error:\r\n - cannot retrieve resources path from AppVarList");
    return false;
  }
  {
    Guard guard(m_tree.GetLock());
    CVarList* masks = nullptr;
    if (!m_tree.AppVarList.GetOrCreateData(VarID_varlist, "Masks", &masks) || !masks) {
      vorn::ReportError("CVornApp::LoadMasks error:\r\n - cannot create mask list in app");
      return false;
    }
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
      MaskFileLoader load = GetMaskFileLoader();
      // Without a loader the files are passed over, and the run ends with nothing loaded.
      if (!path || !load) continue;
      auto var = std::make_unique<CVar>();
      void* data = nullptr;
      if (!var->Create(VarID_MaskGen, "") || !var->GetData(&data) || !load(data, *path)) continue;
      Guard guard(m_tree.GetLock());
      // The lock was free during the search and the reading, so the list is looked up anew instead
      // of keeping the pointer from above.
      CVarList* masks = m_tree.AppVarList.FindData<CVarList>("Masks");
      if (masks && masks->Add(var.get())) {
        // The list owns the mask from here on; had Add failed, var would free it.
        var.release();
        ++read;
      }
    }
  }
  if (read == 0) vorn::WriteLogStr("\r\nNo masks were loaded!\r\n");
  return read > 0;
}

bool CResourceLibrary::InitDefaultSchemes() {
  vorn::WriteLogStr("Initialising default schemes");
  // Held until the defaults are in place, so that no other holder of the lock meets them half
  // made.
  Guard guard(m_tree.GetLock());
  CVarList* display = nullptr;
  if (!m_tree.AppVarList.GetOrCreateData(VarID_varlist, "Display", &display) || !display) {
    vorn::ReportError("CVornApp::InitDefaultSchemes error:\r\n - cannot get 'Display' list from app");
    return false;
  }
  return MakeDefaultSchemes(*display);
}

bool CResourceLibrary::LoadSchemesIni() {
  vorn::WriteLogStr("Loading schemes list");
  // Runs before the file is sought, so the defaults are there even if the file is missing or
  // unreadable. The result is not tested; the lookup of the DM list below decides whether parsing
  // can go on.
  InitDefaultSchemes();
  std::string iniDir;
  if (!m_tree.GetIniDir(iniDir, "CVornApp::LoadSchemesIni")) return false;
  std::string path;
  if (!m_tree.FindSettingsFile(iniDir, "schemes.ini", path)) {
    ReportErrorF("CVornApp::LoadSchemesIni error:\r\n - file not found at '%s'", path.c_str());
    return false;
  }
  std::string text;
  if (!ResReadFile(path, text)) {
    ReportErrorF("CVornApp::LoadSchemesIni error:\r\n - failed to open '%s'", path.c_str());
    return false;
  }
  // Taken after the file has been read, and held through the parsing because dm points into the
  // tree.
  Guard guard(m_tree.GetLock());
  CVarList* dm = m_tree.AppVarList.FindData<CVarList>("Display.Schemes.DM");
  if (!dm) {
    vorn::ReportError("CVornApp::LoadSchemesIni error\r\n - Cannot retrieve DM schemes from app var list");
    return false;
  }
  ParseSchemesIni(text, *dm);
  return true;
}

bool CResourceLibrary::SaveSchemesIni() {
  vorn::WriteLogStr("Saving schemes list");
  std::string text;
  {
    Guard guard(m_tree.GetLock());
    const CVarList* dm = m_tree.AppVarList.FindData<CVarList>("Display.Schemes.DM");
    if (!dm) {
      vorn::ReportError("CVornApp::SaveSchemesIni error\r\n - Cannot retrieve app schemes list");
      return false;
    }
    // Turned into text under the lock, so that the write below can run without it.
    text = FormatSchemesIni(*dm);
  }
  std::string iniDir;
  if (!m_tree.GetIniDir(iniDir, "CVornApp::SaveSchemesIni")) return false;
  std::string crlf;
  // Leaves room for one extra byte in eight; a text with shorter lines just makes the string grow.
  crlf.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    // Puts a carriage return before each line feed, so two lines of one letter, 4 bytes with their
    // line feeds, become 6. The text has to come with bare line feeds, as an existing carriage
    // return would be doubled.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  if (!ResWriteFileAtomic(ResJoin(SaveFolder(m_tree, iniDir), "schemes.ini"), crlf)) {
    vorn::ReportError("CVornApp::SaveSchemesIni error:\r\n - cannot open file for writing");
    return false;
  }
  return true;
}

// ---- Resource lists ----

CVarList* CResourceLibrary::ResourceListLocked(const char* root) {
  // The caller must hold the tree's lock, and keep it for as long as it uses the list. Before
  // CreateLists has finished the result is null, which callers turn into 0, -1 or false.
  if (!m_resourceListsCreated.load()) return nullptr;
  return m_tree.AppVarList.FindData<CVarList>(root);
}

int CResourceLibrary::FindResourceLocked(const char* root, VarTypeID type, const char* name, bool ignoreCase) {
  // An empty name finds nothing, even if an item's own name is empty.
  if (!name || !*name) return -1;
  CVarList* list = ResourceListLocked(root);
  if (!list) return -1;
  for (int i = 0; i < list->GetCount(); ++i) {
    void* data = nullptr;
    // Items of another type are skipped but still counted, so the result is an index into the
    // whole list: with a foreign item at 0 and the match right behind it, it is 1.
    if (!list->GetDataI(i, type, &data)) continue;
    const std::string* itemName = ResourceName(type, data);
    // The first match wins, so a later item of the same name cannot be reached by name.
    if (itemName && (ignoreCase ? EqualNoCase(*itemName, name) : *itemName == name)) return i;
  }
  return -1;
}

namespace {
// The three resource lists by their root names.
constexpr const char* kClimates = "Climates";
constexpr const char* kMaterials = "Materials";
constexpr const char* kVegetation = "Vegetation";
}  // namespace

// A snapshot: the lock is free again when the caller gets the number, so a loop over the indices
// needs the tree's lock around it if the list may change.
int CResourceLibrary::ResourceCount(const char* root) {
  Guard guard(m_tree.GetLock());
  CVarList* list = ResourceListLocked(root);
  return list ? list->GetCount() : 0;
}

// Appends an unnamed new value that the list owns. The value argument may be null if the caller
// just wants the item made; on false it is not written.
bool CResourceLibrary::CreateResource(const char* root, VarTypeID type, void** value) {
  Guard guard(m_tree.GetLock());
  CVarList* list = ResourceListLocked(root);
  void* data = nullptr;
  // An unregistered type is refused here, before the list would report it.
  if (!list || !VARFAC_IsKnownType(type) || !list->CreateData(type, nullptr, &data)) return false;
  if (value) *value = data;
  return true;
}

// Pointers handed out for the item are dead afterwards, which is why DeleteClimate and
// DeleteMaterial have the project let go of it first.
bool CResourceLibrary::DeleteResource(const char* root, int index) {
  Guard guard(m_tree.GetLock());
  CVarList* list = ResourceListLocked(root);
  return list && list->DeleteItemI(index);
}

// On false *value is not written. The pointer outlasts the lock but not the item, so the caller
// has to see to it that the item is not deleted meanwhile.
bool CResourceLibrary::GetResource(const char* root, VarTypeID type, int index, void** value) {
  Guard guard(m_tree.GetLock());
  CVarList* list = ResourceListLocked(root);
  void* data = nullptr;
  if (!list || !list->GetDataI(index, type, &data)) return false;
  if (value) *value = data;
  return true;
}

// Unlike GetResource, this also writes on failure, setting *list to null. The lock is free on
// return, so walking the list needs the caller's own.
bool CResourceLibrary::GetResourceList(const char* root, CVarList** list) {
  Guard guard(m_tree.GetLock());
  CVarList* found = ResourceListLocked(root);
  if (list) *list = found;
  return found != nullptr;
}

bool CResourceLibrary::GetResourceByName(const char* root, VarTypeID type, const char* name, void** value) {
  // Held across both steps, so that no deletion shifts the index between the search and the fetch.
  // GetResource locks again, which works because the mutex is recursive.
  Guard guard(m_tree.GetLock());
  int index = FindResourceLocked(root, type, name, false);
  return index >= 0 && GetResource(root, type, index, value);
}

int CResourceLibrary::GetClimateCount() { return ResourceCount(kClimates); }
int CResourceLibrary::GetMaterialCount() { return ResourceCount(kMaterials); }
int CResourceLibrary::GetVegTypeCount() { return ResourceCount(kVegetation); }
bool CResourceLibrary::CreateClimate(CClimate** c) {
  return CreateResource(kClimates, VarID_Climate, reinterpret_cast<void**>(c));
}
bool CResourceLibrary::CreateMaterial(CMaterial** m) {
  return CreateResource(kMaterials, VarID_Material, reinterpret_cast<void**>(m));
}
// The project's references and land-type bindings go first (the project's
// lock comes before the settings lock).
bool CResourceLibrary::DeleteClimate(int index) {
  CClimate* climate = nullptr;
  // Done while the climate still exists. An index without a climate skips this and leaves the
  // answer to DeleteResource.
  if (GetClimate(index, &climate)) ReleaseAppClimate(climate);
  return DeleteResource(kClimates, index);
}
bool CResourceLibrary::DeleteMaterial(int index) {
  CMaterial* material = nullptr;
  if (GetMaterial(index, &material)) ReleaseAppMaterial(material);
  return DeleteResource(kMaterials, index);
}
bool CResourceLibrary::GetClimate(int index, CClimate** c) {
  return GetResource(kClimates, VarID_Climate, index, reinterpret_cast<void**>(c));
}
bool CResourceLibrary::GetMaterial(int index, CMaterial** m) {
  return GetResource(kMaterials, VarID_Material, index, reinterpret_cast<void**>(m));
}
bool CResourceLibrary::GetVegType(int index, CVegType** v) {
  return GetResource(kVegetation, VarID_VegType, index, reinterpret_cast<void**>(v));
}
bool CResourceLibrary::GetClimateList(CVarList** list) { return GetResourceList(kClimates, list); }
bool CResourceLibrary::GetMaterialList(CVarList** list) { return GetResourceList(kMaterials, list); }
// Of the three searches by name, this is the one that can ignore case; those for materials and
// vegetation types compare exactly. The index holds until the list changes.
int CResourceLibrary::FindClimate(const char* name, bool ignoreCase) {
  Guard guard(m_tree.GetLock());
  return FindResourceLocked(kClimates, VarID_Climate, name, ignoreCase);
}
int CResourceLibrary::FindMaterial(const char* name) {
  Guard guard(m_tree.GetLock());
  return FindResourceLocked(kMaterials, VarID_Material, name, false);
}
int CResourceLibrary::FindVegType(const char* name) {
  Guard guard(m_tree.GetLock());
  return FindResourceLocked(kVegetation, VarID_VegType, name, false);
}
// Compares case exactly, so FindClimate with ignoreCase can find a climate that this call misses.
bool CResourceLibrary::GetClimateByName(const char* name, CClimate** c) {
  return GetResourceByName(kClimates, VarID_Climate, name, reinterpret_cast<void**>(c));
}
bool CResourceLibrary::GetMaterialByName(const char* name, CMaterial** m) {
  return GetResourceByName(kMaterials, VarID_Material, name, reinterpret_cast<void**>(m));
}
bool CResourceLibrary::GetVegTypeByName(const char* name, CVegType** v) {
  return GetResourceByName(kVegetation, VarID_VegType, name, reinterpret_cast<void**>(v));
}

}  // namespace vorn
