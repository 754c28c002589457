// The settings files of CVornApp: the folders, the three-folder lookup, the
// loaders and savers in the order of the settings sequence, the first-run
// copy of the default resources and the recent-file list.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "app/VornApp.h"
#include "core/FileSelector.h"
#include "core/FileUtils.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/Xml.h"
#include "core/hostui/HostUi.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr const char* kResourcesDefault = "Resources (default)";

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  fs::path pa = fs::weakly_canonical(a, ec1), pb = fs::weakly_canonical(b, ec2);
  if (ec1 || ec2) return a == b;
  return pa.lexically_normal() == pb.lexically_normal();
}

std::string Join(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A copy of the branch at the path, taken under the lock so that it can be
// written without holding it. Null when the branch is missing or cannot be
// copied.
std::unique_ptr<CVar> SnapshotLocked(CVarList& tree, const char* path) {
  CVar* var = tree.Find(path);
  if (!var) return nullptr;
  auto copy = std::make_unique<CVar>();
  if (!var->CopyTo(copy.get())) return nullptr;
  return copy;
}

enum class EWrite { Missing, Failed, Written };

// Writes the branch at the path of the tree to a file: a copy is written
// outside the lock; a branch that cannot be copied (it holds an object
// without copy) is written as it stands, under the lock, and the writer
// names what it cannot store.
EWrite WriteBranch(CVornApp& app, const char* branch, const std::string& file) {
  std::unique_ptr<CVar> copy;
  {
    std::lock_guard<std::recursive_mutex> guard(app.Settings().GetLock());
    CVar* live = app.AppVarList.Find(branch);
    if (!live) return EWrite::Missing;
    copy = std::make_unique<CVar>();
    if (!live->CopyTo(copy.get())) return Vornxml_WriteFile(file, live) ? EWrite::Written : EWrite::Failed;
  }
  return Vornxml_WriteFile(file, copy.get()) ? EWrite::Written : EWrite::Failed;
}

// The first item of a list just read from a file, when it is a list of that
// name: the file's root element.
CVarList* RootList(CVarList& read, const char* name) { return read.FindData<CVarList>(name); }

}  // namespace

// ---- Reading and writing one file ----

namespace {
// The folder a saver writes into: the settings folder, never the shipped
// defaults (a settings folder pointed there saves into the user's own).
std::string SaveDir(CVornApp& app, const std::string& iniDir) {
  return SameFolder(iniDir, app.Settings().GetDefaultSettingsDir()) ? app.Settings().GetUserSettingsDir() : iniDir;
}
}  // namespace

namespace {

// Sets a user's settings file that failed to load aside, so that no save can
// write over it. The newest copy is "<file>.bad"; older ones move up to
// ".bad.1", ".bad.2" and so on. The shipped defaults are never touched.
void SetAside(CVornApp& app, const std::string& path) {
  if (SameFolder(fs::path(path).parent_path().string(), app.Settings().GetDefaultSettingsDir())) return;
  const std::string bad = path + ".bad";
  auto older = [&bad](int n) { return bad + "." + std::to_string(n); };
  std::error_code ec;
  if (fs::exists(bad, ec)) {
    int top = 1;
    while (fs::exists(older(top), ec)) ++top;
    for (int n = top; n > 1 && !ec; --n) fs::rename(older(n - 1), older(n), ec);
    if (!ec) fs::rename(bad, older(1), ec);
  }
  if (!ec) fs::rename(path, bad, ec);
  if (ec)
    WriteLogStrF("CVornApp settings warning:\r\n - could not set aside unreadable file '%s' (%s)", path.c_str(),
                 ec.message().c_str());
  else
    WriteLogStrF("CVornApp settings warning:\r\n - unreadable settings file '%s' kept as '%s'", path.c_str(),
                 bad.c_str());
}

enum class ERead { Loaded, NotFound, Failed };

// What a settings file must hold: its root list, and the message that
// names a file without it (null: the loader's "could not load").
struct SShape {
  const char* root = nullptr;
  const char* message = nullptr;
};

// Reads a settings file from the first of the folders that holds it into
// `read` (a fresh list). A file that fails, or reads but lacks its root
// list, is reported, set aside when it lies in a user's folder, and the
// next folder is tried.
ERead ReadFirstOf(CVornApp& app, const char* caller, const std::vector<std::string>& folders, const char* fileName,
                  const char* msgName, bool logContents, CVarList& read, std::string& lastPath, SShape shape) {
  bool failed = false;
  for (const std::string& folder : folders) {
    lastPath = Join(folder, fileName);
    if (!FileExists(lastPath)) continue;
    if (logContents) app.WriteFileToLog(lastPath.c_str());
    read.DeleteAll();
    if (Vornxml_ReadFile(lastPath, &read)) {
      if (!shape.root || read.FindData<CVarList>(shape.root)) return ERead::Loaded;
      // Valid XML of another shape: the save would write over it.
      if (shape.message)
        ReportError(shape.message);
      else
        ReportErrorF("%s error:\r\n - could not load %s", caller, msgName);
    } else {
      ReportErrorF("%s error:\r\n - could not load %s", caller, msgName);
    }
    read.DeleteAll();
    failed = true;
    SetAside(app, lastPath);
  }
  return failed ? ERead::Failed : ERead::NotFound;
}

// The three-folder lookup and read of a settings file; a settings folder
// that cannot be had is reported under the caller's name.
ERead ReadSettingsFile(CVornApp& app, const char* caller, const char* fileName, const char* msgName, bool logContents,
                       CVarList& read, std::string& lastPath, SShape shape) {
  std::string dir;
  if (!app.Settings().GetIniDir(dir, caller)) return ERead::Failed;
  return ReadFirstOf(app, caller, {dir, app.Settings().GetUserSettingsDir(), app.Settings().GetDefaultSettingsDir()},
                     fileName, msgName, logContents, read, lastPath, shape);
}

}  // namespace

// ---- Paths ----

bool CVornApp::LoadPathsIni() {
  vorn::WriteLogStr("Loading path list");
  CVarList read;
  std::string path;
  ERead r = ReadFirstOf(*this, "CVornApp::LoadPathsIni",
                        {m_settings.GetUserSettingsDir(), m_settings.GetDefaultSettingsDir()}, "paths.ini.xml",
                        "paths.ini.xml", true, read, path, {"Paths"});
  if (r == ERead::Loaded) {
    bool merged;
    {
      Guard guard(m_settings.GetLock());
      merged = AppVarList.CopyListEx(&read);
    }
    if (!merged) vorn::ReportError("CVornApp::LoadPathsIni error:\r\n - could not copy paths.ini.xml data to app");
  }

  // The resources folder, with the first-run copy of the shipped resources.
  if (!AppVarExists("Paths.Vorn.Resources")) {
    CDirSelector res;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      vorn::ReportError("CVornApp::LoadPathsIni error:\r\n - Could not retrieve 'HOME' environmental variable from OS");
    } else {
      res.Path = StrFormat("%s/Vorn/Resources/%s", home, GetVersionStr4().c_str());
    }
    SetAppValue("Paths.Vorn.Resources", VarID_dirsel, &res);
    if (!res.Path.empty() && !IsDirectory(Join(res.Path, "Climates"))) {
      std::string source = Join(m_settings.GetProgramDir(), kResourcesDefault);
      CreateDir(res.Path);
      WriteLogStrF("CVornApp::LoadPathsIni notification:\r\n - Copying resources from '%s' to '%s'",
                   (source + "/*").c_str(), res.Path.c_str());
      std::error_code ec;
      if (!IsDirectory(source))
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
      else
        fs::copy(source, res.Path, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
      if (ec)
        ReportErrorF("CVornApp::LoadPathsIni error:\r\n - Error copying resources folder (code %d, 0x%X)", ec.value(),
                     unsigned(ec.value()));
    }
  }

  // The other path settings, each created with its default when missing.
  auto dirDefault = [this](const char* item, const std::string& folder) {
    if (AppVarExists(item)) return;
    CDirSelector ds;
    ds.Path = folder;
    SetAppValue(item, VarID_dirsel, &ds);
  };
  auto textDefault = [this](const char* item, const char* text) {
    if (AppVarExists(item)) return;
    std::string s(text);
    SetAppValue(item, VarID_string, &s);
  };
  dirDefault("Paths.Vorn.IniDir", m_settings.GetUserSettingsDir());
  dirDefault("Paths.Vorn.ExtDir", Join(m_settings.GetProgramDir(), "Extensions"));
  if (!AppVarExists("Paths.Vorn.User-guide.Local")) {
    CFileSelector guide;
    guide.FileName = Join(m_settings.GetProgramDir(), "Docs/start.html");
    guide.DefaultExt = "html";
    guide.IsOpenDlg = true;
    guide.FilterStr = "Hyper-text markup files (*.html, *.htm)|*.xhtml;*.html;*.htm|All files (*.*)|*.*|";
    guide.DefaultDir.clear();
    SetAppValue("Paths.Vorn.User-guide.Local", VarID_filesel, &guide);
  }
  textDefault("Paths.Vorn.User-guide.Web", "https://vorn.example.org/guide/");
  textDefault("Paths.Vorn.Website.Home", "https://vorn.example.org/");
  textDefault("Paths.Vorn.Website.Forums", "https://vorn.example.org/forums/");
  textDefault("Paths.Vorn.Website.ScriptHelp", "https://vorn.example.org/guide/scripts/");

  // The temporary root follows the setting; its default is the root the
  // application started with.
  dirDefault("Paths.Vorn.TempDir", m_session.GetTempRoot());
  std::string temp;
  if (GetPathSetting("Vorn.TempDir", temp) && !temp.empty() && temp != m_session.GetTempRoot())
    m_session.SetTempRoot(temp);
  return r != ERead::Failed;
}

bool CVornApp::SavePathsIni() {
  vorn::WriteLogStr("Saving path list");
  EWrite w = WriteBranch(*this, "Paths", Join(m_settings.GetUserSettingsDir(), "paths.ini.xml"));
  if (w == EWrite::Missing) vorn::ReportError("CVornApp::SavePathsIni error:\r\n - cannot get 'paths' from AppVarList");
  return w == EWrite::Written;
}

// ---- The whole sequence ----

bool CVornApp::LoadSettings() {
  vorn::WriteLogStr("Loading settings");
  if (m_resources && !m_resources->CreateLists()) return false;
  LoadLocalIni();
  LoadExtensionsIni();
  LoadFormatsIni();
  LoadWindowsIni();
  LoadMaterialIni();
  LoadClimateIni();
  LoadVegetationIni();
  LoadStringsIni();
  LoadSchemesIni();
  LoadMruIni();
  LoadPresetsIni();
  LoadScriptsIni();
  LoadOverlaysIni();
  LoadMasks();
  return true;
}

bool CVornApp::SaveSettings() {
  vorn::WriteLogStr("Saving settings");
  try {
    SavePathsIni();
    SaveSchemesIni();
    SaveMruIni();
    SavePresetsIni();
    SaveWindowsIni();
    SaveLocalIni();
    SaveStringsIni();
    SaveOverlaysIni();
  } catch (...) {
    vorn::ReportError("CVornApp::SaveSettings exception");
    return false;
  }
  return true;
}

// ---- local.ini.xml ----

bool CVornApp::LoadLocalIni() {
  vorn::WriteLogStr("Loading local settings");
  CVarList read;
  std::string path;
  ERead r = ReadFirstOf(
      *this, "CVornApp::LoadLocalIni", {m_settings.GetSharedSettingsDir()}, "local.ini.xml", "local.ini.xml", true,
      read, path, {"Local", "CVornApp::LoadLocalIni error:\r\n - could not load 'Local' list from local.ini.xml"});
  if (r != ERead::Loaded) return r == ERead::NotFound;
  const char* err = nullptr;
  {
    Guard guard(m_settings.GetLock());
    CVarList* fileLocal = RootList(read, "Local");
    CVarList* local = nullptr;
    CVar* existing = AppVarList.Find("Local");
    if (!fileLocal)
      err = "CVornApp::LoadLocalIni error:\r\n - could not load 'Local' list from local.ini.xml";
    else if (existing ? !(local = existing->As<CVarList>())
                      : !AppVarList.GetOrCreateData(VarID_varlist, "Local", &local))
      err = "CVornApp::LoadLocalIni error:\r\n - could neither get nor create local app settings";
    else if (!local->CopyList(fileLocal))
      err = "CVornApp::LoadLocalIni error:\r\n - could not copy local.ini.xml data to app";
  }
  if (err) {
    vorn::ReportError(err);
    return false;
  }
  CHostUiCall().View().LocalSettingsLoaded();
  return true;
}

// ---- Savers of whole branches ----

namespace {
struct SBranchFile {
  const char* caller;
  const char* log;
  const char* branch;
  const char* file;
};
}  // namespace

// Writes one branch into the settings folder; a missing branch is no error.
static bool SaveBranch(CVornApp& app, const SBranchFile& spec, bool reportWriteFailure) {
  vorn::WriteLogStr(spec.log);
  if (!app.AppVarExists(spec.branch)) return true;
  std::string dir;
  if (!app.Settings().GetIniDir(dir, spec.caller)) return false;
  EWrite w = WriteBranch(app, spec.branch, Join(SaveDir(app, dir), spec.file));
  if (w == EWrite::Failed && reportWriteFailure)
    ReportErrorF("%s error\r\n - Call to Vornxml_WriteFile failed", spec.caller);
  return w != EWrite::Failed;
}

bool CVornApp::SaveLocalIni() {
  vorn::WriteLogStr("Saving local settings");
  return WriteBranch(*this, "Local", Join(m_settings.GetSharedSettingsDir(), "local.ini.xml")) != EWrite::Failed;
}

bool CVornApp::SaveStringsIni() {
  return SaveBranch(*this, {"CVornApp::SaveStringsIni", "Saving string list", "Strings", "strings.ini.xml"}, false);
}
bool CVornApp::SaveOverlaysIni() {
  return SaveBranch(*this, {"CVornApp::SaveOverlaysIni", "Saving overlay list", "Overlays", "overlays.ini.xml"}, false);
}
bool CVornApp::SavePresetsIni() {
  return SaveBranch(*this, {"CVornApp::SavePresetsIni", "Saving presets list", "Presets", "presets.ini.xml"}, false);
}
bool CVornApp::SaveWindowsIni() {
  return SaveBranch(*this, {"CVornApp::SaveWindowsIni", "Saving window settings", "Display.Windows", "windows.ini.xml"},
                    false);
}
bool CVornApp::SaveMruIni() {
  return SaveBranch(*this, {"CVornApp::SaveMruIni", "Saving MRU list", "MRU", "MRU.ini.xml"}, false);
}
bool CVornApp::SaveFormatsIni() {
  if (!AppVarExists("Formats")) {
    vorn::WriteLogStr("Saving formats list");
    vorn::ReportError("CVornApp::SaveFormatsIni error\n - Could not get 'Formats' var from app");
    return false;
  }
  return SaveBranch(*this, {"CVornApp::SaveFormatsIni", "Saving formats list", "Formats", "formats.ini.xml"}, true);
}

// ---- Loaders that merge a file into the tree ----

namespace {
struct SMergeFile {
  const char* caller;
  const char* log;
  const char* file;
  const char* msgName;  // the file's name in the messages
  const char* target;   // list the file is merged into; null: the root
  const char* root;     // the file's root list
  bool logContents;
  bool reportNotFound;
};
}  // namespace

// Common pattern of the XML loaders: lookup, read, merge. ERead tells the
// caller what happened; the messages are given here.
static ERead LoadAndMerge(CVornApp& app, const SMergeFile& spec, CVarList& read) {
  vorn::WriteLogStr(spec.log);
  std::string path;
  ERead r = ReadSettingsFile(app, spec.caller, spec.file, spec.msgName, spec.logContents, read, path, {spec.root});
  if (r == ERead::NotFound && spec.reportNotFound)
    ReportErrorF("%s error:\r\n - file not found at '%s'", spec.caller, path.c_str());
  if (r != ERead::Loaded) return r;
  const char* err = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(app.Settings().GetLock());
    CVarList* target = &app.AppVarList;
    if (spec.target) {
      CVar* existing = app.AppVarList.Find(spec.target);
      target = nullptr;
      if (existing)
        target = existing->As<CVarList>();
      else
        app.AppVarList.GetOrCreateDataEx(VarID_varlist, spec.target, &target);
      if (!target) err = "get";
    }
    if (!err && !target->CopyListEx(&read)) err = "copy";
  }
  if (err && std::string(err) == "get") {
    ReportErrorF("%s error:\r\n - could neither get nor create 'display' list in app", spec.caller);
    return ERead::Failed;
  }
  if (err) {
    ReportErrorF("%s error:\r\n - could not copy %s data to app", spec.caller, spec.msgName);
    return ERead::Failed;
  }
  return ERead::Loaded;
}

bool CVornApp::LoadStringsIni() {
  CVarList read;
  return LoadAndMerge(*this,
                      {"CVornApp::LoadStringsIni", "Loading string list", "strings.ini.xml", "strings.ini.xml", nullptr,
                       "Strings", false, true},
                      read) == ERead::Loaded;
}

bool CVornApp::LoadOverlaysIni() {
  CVarList read;
  return LoadAndMerge(*this,
                      {"CVornApp::LoadOverlaysIni", "Loading overlay list", "overlays.ini.xml", "overlays.ini.xml",
                       nullptr, "Overlays", true, true},
                      read) == ERead::Loaded;
}

bool CVornApp::LoadWindowsIni() {
  CVarList read;
  // The merge message names the file by its older name.
  return LoadAndMerge(*this,
                      {"CVornApp::LoadWindowsIni", "Loading window settings", "windows.ini.xml", "Wizards.ini.xml",
                       "Display", "Windows", true, true},
                      read) == ERead::Loaded;
}

bool CVornApp::LoadFormatsIni() {
  CVarList read;
  ERead r = LoadAndMerge(*this,
                         {"CVornApp::LoadFormatsIni", "Loading formats list", "formats.ini.xml", "Formats.ini.xml",
                          nullptr, "Formats", true, false},
                         read);
  if (r == ERead::Loaded) return true;
  // No usable file: the default skeleton, saved at once.
  static const char* const kMaps[] = {"Design map",     "Heightfield",     "Water map", "Salinity map",
                                      "Attributes map", "Terrain normals", "Light map", "Texture map"};
  bool all = true;
  {
    Guard guard(m_settings.GetLock());
    for (const char* map : kMaps) {
      std::string path = StrFormat("Formats.Project maps.%s", map);
      CVar* existing = AppVarList.Find(path);
      CVarList* list = nullptr;
      if (existing ? !existing->IsType(VarID_varlist)
                   : !AppVarList.GetOrCreateDataEx(VarID_varlist, path.c_str(), &list)) {
        all = false;
        break;
      }
    }
  }
  if (all) SaveFormatsIni();
  return false;
}

bool CVornApp::LoadMruIni() {
  CVarList read;
  LoadAndMerge(*this,
               {"CVornApp::LoadMruIni", "Loading MRU list", "MRU.ini.xml", "MRU.ini.xml", nullptr, "MRU", true, false},
               read);
  int32_t maxMru = 10;
  if (!AppVarExists("Local.File.MaxMRU"))
    SetAppValue("Local.File.MaxMRU", VarID_int, &maxMru);
  else
    GetAppValue("Local.File.MaxMRU", VarID_int, &maxMru);
  // The existence test runs outside the lock on a copy of the paths; the
  // list is then pruned by item, so that concurrent additions survive.
  std::vector<std::pair<CVar*, std::string>> entries;
  {
    Guard guard(m_settings.GetLock());
    CVarList* mru = AppVarList.FindData<CVarList>("MRU");
    if (!mru) return true;
    for (CVar* v : *mru)
      if (const std::string* s = v->As<std::string>()) entries.emplace_back(v, *s);
  }
  std::vector<CVar*> gone;
  for (const auto& e : entries)
    if (!FileExists(e.second)) gone.push_back(e.first);
  {
    Guard guard(m_settings.GetLock());
    CVarList* mru = AppVarList.FindData<CVarList>("MRU");
    if (!mru) return true;
    for (CVar* v : gone) {
      int index = mru->FindVar(v);
      if (index >= 0) mru->DeleteItemI(index);
    }
    if (maxMru > 0)
      while (mru->GetCount() > maxMru) mru->DeleteItemI(mru->GetCount() - 1);
  }
  return true;
}

bool CVornApp::LoadPresetsIni() {
  vorn::WriteLogStr("Loading presets list");
  CVarList read;
  std::string path;
  ERead r = ReadSettingsFile(*this, "CVornApp::LoadPresetsIni", "presets.ini.xml", "presets.ini.xml", true, read, path,
                             {"Presets"});
  if (r != ERead::Loaded) return r == ERead::NotFound;
  const char* err = nullptr;
  {
    Guard guard(m_settings.GetLock());
    CVarList* filePresets = RootList(read, "Presets");
    if (!filePresets) return true;
    bool current = read.Find("Presets.Wizards") != nullptr;
    const char* target = current ? "Presets" : "Presets.Wizards";
    CVar* existing = AppVarList.Find(target);
    CVarList* list = nullptr;
    if (existing ? !(list = existing->As<CVarList>()) : !AppVarList.GetOrCreateDataEx(VarID_varlist, target, &list))
      list = nullptr;
    if (!list || !list->CopyList(filePresets))
      err = current ? "CVornApp::LoadPresetsIni error:\r\n - could not copy presets.ini.xml data to app (new method)"
                    : "CVornApp::LoadPresetsIni error:\r\n - could not copy presets.ini.xml data to app (old method)";
  }
  if (err) vorn::ReportError(err);
  return !err;
}

// ---- extensions.ini.xml ----

bool CVornApp::LoadExtensionsIni() {
  vorn::WriteLogStr("Loading extensions settings");
  CVarList read;
  std::string path;
  ERead r = ReadSettingsFile(
      *this, "CVornApp::LoadExtensionsIni", "extensions.ini.xml", "extensions.ini.xml", true, read, path,
      {"DllInfo", "CVornApp::LoadExtenionsIni error:\r\n - could not retrieve DLL list from extensions.ini.xml"});
  if (r == ERead::NotFound)
    ReportErrorF("CVornApp::LoadExtensionsIni error:\r\n - file not found at '%s'", path.c_str());
  if (r != ERead::Loaded) return false;
  CVarList* dll = RootList(read, "DllInfo");
  if (!dll) {
    vorn::ReportError("CVornApp::LoadExtenionsIni error:\r\n - could not retrieve DLL list from extensions.ini.xml");
    return false;
  }
  if (!SetAppValue("Extensions.DllInfo", VarID_varlist, dll)) {
    vorn::ReportError("CVornApp::LoadExtenionsIni error:\r\n - could not copy extensions.ini.xml data to app");
    return false;
  }
  return true;
}

bool CVornApp::SaveExtensionsIni(bool deleteWhenEmpty) {
  vorn::WriteLogStr("Saving extensions settings");
  try {
    CVar dllInfo;
    if (!dllInfo.Create(VarID_varlist, "DllInfo")) return false;
    CVarList* out = dllInfo.As<CVarList>();
    {
      Guard guard(m_settings.GetLock());
      CVarList* src = AppVarList.FindData<CVarList>("Extensions.DllInfo");
      if (!src) return true;
      for (CVar* v : *src)
        if (v->IsType(VarID_varlist)) out->AddCopy(v);
    }
    std::string dir;
    if (!m_settings.GetIniDir(dir, "CVornApp::SaveExtensionsIni")) return false;
    std::string path = Join(SaveDir(*this, dir), "extensions.ini.xml");
    if (out->GetCount() > 0) return Vornxml_WriteFile(path, &dllInfo);
    if (deleteWhenEmpty) {
      std::error_code ec;
      fs::remove(path, ec);
    }
    return true;
  } catch (...) {
    vorn::ReportError("CVornApp::SaveExtenionsIni exception");
    return false;
  }
}

// ---- scripts.ini.xml ----

bool CVornApp::LoadScriptsIni() {
  vorn::WriteLogStr("Loading script list");
  CVarList read;
  std::string path;
  ERead r = ReadSettingsFile(*this, "CVornApp::LoadScriptsIni", "scripts.ini.xml", "scripts.ini.xml", false, read, path,
                             {"files"});
  if (r != ERead::Loaded) return r == ERead::NotFound;
  std::string resDir;
  if (!GetPathSetting("Vorn.Resources", resDir)) {
    vorn::ReportError("CVornApp::LoadScriptsIni error:\r\n - cannot get ResDir");
    return false;
  }
  const std::string scriptsDir = Join(resDir, "Scripts");
  CVarList* files = RootList(read, "files");
  if (!files) return true;
  m_settings.ScanScriptFolder(scriptsDir, *files);
  for (int i = 0; i < files->GetCount();) {
    std::string* s = nullptr;
    if (!files->GetDataI(i, VarID_string, &s)) {
      ++i;
      continue;
    }
    std::string file = *s;
    std::replace(file.begin(), file.end(), '\\', '/');
    if (!IsAbsolutePath(file)) file = Join(scriptsDir, file.c_str());
    *s = file;
    if (!FileExists(file)) {
      WriteLogStrF("CVornApp::LoadScriptsIni error:\r\n - script '%s' not found; removing from list", file.c_str());
      files->DeleteItemI(i);
      continue;
    }
    ++i;
  }
  const char* err = nullptr;
  {
    Guard guard(m_settings.GetLock());
    CVar* existing = AppVarList.Find("Fennmark.mem.shared.scripts");
    CVarList* scripts = nullptr;
    if (existing ? !(scripts = existing->As<CVarList>())
                 : !AppVarList.GetOrCreateDataEx(VarID_varlist, "Fennmark.mem.shared.scripts", &scripts))
      err = "CVornApp::LoadScriptsIni error:\r\n - get or create user scripts list";
    else if (!scripts->CopyList(&read))
      err = "CVornApp::LoadScriptsIni error:\r\n - could not copy scripts.ini.xml data to app";
  }
  if (err) vorn::ReportError(err);
  return !err;
}

bool CVornApp::SaveScriptsIni() {
  vorn::WriteLogStr("Saving script list");
  std::unique_ptr<CVar> files;
  {
    Guard guard(m_settings.GetLock());
    files = SnapshotLocked(AppVarList, "Fennmark.mem.shared.scripts.files");
  }
  if (!files || !files->IsType(VarID_varlist)) return true;
  std::string resDir;
  if (!GetPathSetting("Vorn.Resources", resDir)) {
    vorn::ReportError("CVornApp::SaveScriptsIni error:\r\n - cannot get ResDir");
    return false;
  }
  const std::string scriptsDir = Join(resDir, "Scripts");
  for (CVar* v : *files->As<CVarList>()) {
    std::string* s = v->As<std::string>();
    if (!s) return false;
    *s = StripDefaultPath(*s, scriptsDir);
  }
  std::string dir;
  if (!m_settings.GetIniDir(dir, "CVornApp::SaveScriptsIni")) return false;
  return Vornxml_WriteFile(Join(SaveDir(*this, dir), "scripts.ini.xml"), files.get());
}

}  // namespace vorn
