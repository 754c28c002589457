// The project object: construction, settings, initialise and free, climates,
// project path, document name and recent files.
#include "project/MapGroup.h"

#include <strings.h>

#include <mutex>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "project/calcthread/CalcBridges.h"

namespace vorn {

void RegisterMapGroupType() {
  // The once flag lets callers on different threads race here: one registers the hooks, and the
  // others return only after that registration has finished.
  static std::once_flag once;
  std::call_once(once, [] { VARFAC_RegisterType(VarID_MapGroup, "MapGroup", VarTypeHooksFor<CMapGroup>()); });
}

CMapGroup::CMapGroup() : m_progressModel(this) {
  // m_settings is a typed view of the value held by m_settingsVar, not a second list. The
  // accessors below test it for null before use.
  m_settingsVar.Create(VarID_varlist, "Settings");
  m_settings = m_settingsVar.As<CVarList>();
  m_progressWnd.store(&m_progressModel);
}

CMapGroup::~CMapGroup() {
  // The job code can clear before the thread itself has ended, so the abort depends on IsBusy but
  // the wait does not.
  if (IsBusy()) AbortCalc();
  // Nothing the worker uses may go before it has ended.
  WaitForWorker(-1);
  FreeGroup(true);
  DelGroupSetting(nullptr);
  // The model was given this project as its progress source in the constructor, so the link is cut
  // before the members go.
  m_progressModel.SetSource(nullptr);
}

bool CMapGroup::SetCurTileSizeDM(int32_t size) {
  if (size <= 0) return false;
  m_tileSizeDM.store(size);
  return true;
}

bool CMapGroup::SetCurHorizScaleHF(float scale) {
  // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, while a test for
  // scale <= 0 would let it through.
  if (!(scale > 0.0f)) return false;
  m_horizScaleHF.store(scale);
  return true;
}

// ---- Settings ----

bool CMapGroup::SetGroupSetting(const char* name, VarTypeID type, const void* value) {
  if (!name) {
    ReportError("CMapGroup::SetGroupSetting error:\r\n - NULL name argument");
    return false;
  }
  if (!*name) {
    ReportError("CMapGroup::SetGroupSetting error:\r\n - zzero-length name argument");
    return false;
  }
  std::lock_guard lock(m_groupLock);
  CVar* var = nullptr;
  if (!m_settings || !m_settings->GetOrCreateEx(type, name, &var) || !var) {
    ReportError("CMapGroup::SetGroupSetting error:\r\n - can neither get nor create setting variable");
    return false;
  }
  // value is an untyped pointer, so it must point to data of the kind type names. SetSetting<T>
  // ensures this by deriving the type from T.
  if (!var->SetValue(value)) {
    ReportError("CMapGroup::SetGroupSetting error:\r\n - data type cannot be copied");
    return false;
  }
  return true;
}

bool CMapGroup::GetGroupSetting(const char* name, VarTypeID type, void* out) const {
  if (!name) {
    ReportError("CMapGroup::GetGroupSetting error:\r\n - NULL name argument");
    return false;
  }
  if (!*name) {
    ReportError("CMapGroup::GetGroupSetting error:\r\n - zero-length name argument");
    return false;
  }
  std::lock_guard lock(m_groupLock);
  CVar* var = m_settings ? m_settings->Find(name) : nullptr;
  // A missing setting fails without a report, so callers may probe for optional settings. The
  // other failures here are reported.
  if (!var) return false;
  // The type must match exactly, with no conversion: a setting stored as a float cannot be read as
  // an int32_t.
  if (var->GetType() != type) {
    ReportErrorF("CMapGroup::GetGroupSetting error:\r\n - incorrect data type ('%s' instead of '%s')",
                 VARFAC_TypeName(type).c_str(), VARFAC_TypeName(var->GetType()).c_str());
    return false;
  }
  // A void setting carries no data. For it, true means only that the setting exists with that
  // type, and out is left untouched.
  if (type != VarID_void && !var->GetDataPtr()) {
    ReportError("CMapGroup::GetGroupSetting error:\r\n - data access error");
    return false;
  }
  if (type != VarID_void && !var->GetValue(out)) {
    ReportError("CMapGroup::GetGroupSetting error:\r\n - cannot get value");
    return false;
  }
  return true;
}

void CMapGroup::DelGroupSetting(const char* name) {
  std::lock_guard lock(m_groupLock);
  if (!m_settings) return;
  if (!name) {
    m_settings->DeleteAll();
    return;
  }
  if (m_settings->ItemExistsA(name)) m_settings->DeleteItemA(name);
}

bool CMapGroup::GroupSettingExists(const char* name) const {
  if (!name || !*name) return false;
  std::lock_guard lock(m_groupLock);
  return m_settings && m_settings->ItemExistsA(name);
}

VarTypeID CMapGroup::GetSettingType(const char* name) const {
  if (!name) {
    ReportError("CMapGroup::GetSettingType error:\r\n - NULL name argument");
    return 0;
  }
  if (!*name) {
    ReportError("CMapGroup::GetSettingType error:\r\n - zero-length name argument");
    return 0;
  }
  std::lock_guard lock(m_groupLock);
  CVar* var = m_settings ? m_settings->Find(name) : nullptr;
  // 0 stands for a missing setting as well as for a bad name, but only the bad name is reported.
  return var ? var->GetType() : 0;
}

// ---- Initialise and free ----

bool CMapGroup::InitGroup() {
  WriteLogStr("Initialising project");
  if (IsProjectInit()) {
    ShowNotification("CMapGroup::InitGroup warning\r\nProject is not empty", MB_ICONEXCLAMATION);
    // Freeing does not clear the settings list, which is why the settings are deleted separately
    // below.
    FreeGroup(true);
  }
  SetViewResetPending(true);
  SetWrapFlag(false);
  DelGroupSetting(nullptr);
  SetUntitled();
  // The default palettes must be set after DelGroupSetting(nullptr), which would otherwise wipe
  // them.
  SetSetting<std::string>("MapViewOptions.HF.IndexedPalette", "Monochrome");
  SetSetting<std::string>("MapViewOptions.WS.IndexedPalette", "Thermal");
  SetSetting<std::string>("MapViewOptions.SH.IndexedPalette", "InverseBoolean");
  Vornundo_ClearRecords();
  // Set last, so that another thread that sees the project as initialised also finds the default
  // settings in place.
  m_initialised.store(true);
  return true;
}

bool CMapGroup::FreeGroup(bool abortIfBusy) {
  WriteLogStr("Freeing project");
  // With abortIfBusy false, nothing here stops or waits for a job, so the caller must know that
  // none is using the maps.
  if (abortIfBusy && IsBusy()) {
    ReportError("CMapGroup::FreeGroup warning!\r\n - Calculation thread still active");
    AbortCalc();
  }
  // The maps go next: an aborted worker runs until its next progress report
  // and must have ended before then.
  if (abortIfBusy) WaitForWorker(-1);
  FreeGroupMaps();
  {
    std::lock_guard lock(m_groupLock);
    // This also drops the "ProjectPath" entry and any queued job arguments. SetUntitled below
    // creates the path entry again, empty.
    m_groupList.DeleteAll();
  }
  if (GetClimateCount() > 0) ClearClimates();
  SetUntitled();
  SetWrapFlag(false);
  m_initialised.store(false);
  Vornundo_ClearRecords();
  return true;
}

// ---- Climates ----

int CMapGroup::GetClimateCount() const {
  std::lock_guard lock(m_groupLock);
  return m_climates.GetCount();
}

void CMapGroup::ClearClimates() {
  std::lock_guard lock(m_groupLock);
  m_climates.DeleteAll();
}

// ---- Project path, document, recent files ----

std::string CMapGroup::GetProjectPath() const {
  std::lock_guard lock(m_groupLock);
  // Even this const getter may add an empty "ProjectPath" entry, which is why m_groupList is
  // mutable. The path is returned as a copy, so it stays valid after the lock is released.
  std::string* path = nullptr;
  if (!m_groupList.GetOrCreateData(VarID_string, "ProjectPath", &path) || !path) {
    ReportError("CMapGroup::GetProjectPath error:\r\n - can neither get nor create project path");
    return {};
  }
  return *path;
}

std::string CMapGroup::GetProjectPathNoExt() const { return StripExt(GetProjectPath()); }

bool CMapGroup::SetProjectPath(const char* path) {
  WriteLogStrF("Setting project path to '%s'", path ? path : "");
  {
    std::lock_guard lock(m_groupLock);
    std::string* stored = nullptr;
    if (!m_groupList.GetOrCreateData(VarID_string, "ProjectPath", &stored) || !stored) {
      ReportError("CMapGroup::SetProjectPath error:\r\n - can neither get nor create project path");
      return false;
    }
    // The old path goes before the new one is checked, so a refused path leaves the project
    // without one. "Island.txt" fails the extension test and GetProjectPath then returns an empty
    // string; "Island.proj" and "Island.PROJ" both pass.
    stored->clear();
    // Clearing the path is a success and ends here, before the recent-file step, which would
    // report an empty path as an error.
    if (!path) return true;
    if (!*path) {
      ReportError("CMapGroup::SetProjectPath error:\r\n - zero-length file name");
      return false;
    }
    std::string ext = GetExt(path);
    if (strcasecmp(ext.c_str(), "PROJ") != 0 && strcasecmp(ext.c_str(), "MGF") != 0) {
      ReportError("CMapGroup::SetProjectPath error:\r\n - invalid file extension");
      return false;
    }
    *stored = path;
  }
  // m_groupLock is already released here, so it is not held while the settings tree is in use. If
  // this step fails the result is false, but the new path stays stored.
  if (!AddProjectToMRU()) {
    ReportError("CMapGroup::SetProjectPath error:\r\n - AddProjectToMRU failed");
    return false;
  }
  return true;
}

bool CMapGroup::UpdateDocName() {
  // Working on a copy means m_groupLock is not held during the window calls below.
  std::string path = GetProjectPath();
  if (path.empty()) {
    ReportError("CMapGroup::UpdateDocName error:\r\n - invalid doc name");
    return false;
  }
  CHostUiCall ui;
  ui.Shell().SetPathName(path, true);
  ui.Shell().SetTitle(StripDir(path));
  return true;
}

bool CMapGroup::AddProjectToMRU() {
  WriteLogStr("Adding project to MRU");
  std::string path = GetProjectPath();
  if (path.empty()) {
    ReportError("CMapGroup::AddProjectToMRU error:\r\n - Project path is invalid");
    return false;
  }
  // The entry is named by the bare file name: "/maps/Island.proj" gives the key "Island", with the
  // full path as its value.
  std::string key = StripExt(StripDir(path));
  const char* failure = nullptr;
  // The callback only notes a failure in the captured variable; reporting waits until
  // WithSettingsTree has returned.
  bool haveTree = WithSettingsTree([&](CVarList& tree) {
    CVarList* mru = nullptr;
    if (!tree.GetOrCreateData(VarID_varlist, "MRU", &mru) || !mru) {
      failure = "CMapGroup::AddProjectToMRU error:\r\n - can neither get nore create MRU list";
      return;
    }
    // Leaves without setting failure; the empty key gets its own message after the callback.
    if (key.empty()) return;
    std::string* entry = nullptr;
    if (!mru->GetOrCreateData(VarID_string, key.c_str(), &entry) || !entry) {
      failure = "CMapGroup::AddProjectToMRU error:\r\n - can neither get nor create string entry";
      return;
    }
    *entry = path;
    // Position 0 is the front of the list. A project already listed reuses its entry and moves up
    // instead of appearing twice.
    if (!mru->SortTo(key.c_str(), 0))
      failure = "CMapGroup::AddProjectToMRU error:\r\n - SortTo returned false in MRU list";
  });
  if (!haveTree) failure = "CMapGroup::AddProjectToMRU error:\r\n - can neither get nore create MRU list";
  if (!failure && key.empty()) {
    ReportErrorF("CMapGroup::AddProjectToMRU error:\r\n - Cannot get pathless name for '%s'", path.c_str());
    return false;
  }
  if (failure) {
    ReportError(failure);
    return false;
  }
  return true;
}

void CMapGroup::SetUntitled() {
  // Only the stored path is cleared; the recent-file list is not touched.
  SetProjectPath(nullptr);
  CHostUiCall ui;
  ui.Shell().ResetToNew();
  ui.Shell().SetTitle("Untitled");
}

// ---- Throttle ----

void CMapGroup::SetThrottle(int32_t delay, int32_t period) {
  m_throttleDelay.store(delay);
  m_throttlePeriod.store(period);
}

bool CMapGroup::ThrottleWork(int32_t blockSize, int32_t* counter) const {
  // The qualifier is needed: inside the class the plain name finds this two-argument member and
  // hides the free function.
  return vorn::ThrottleWork(m_throttleDelay.load(), m_throttlePeriod.load(), blockSize, counter);
}

// ---- Accessors of the application's project ----

namespace {
// A plain pointer that owns nothing: whoever installs a project must remove it here before
// destroying it.
std::atomic<CMapGroup*> g_mapGroup{nullptr};
std::mutex g_mruLock;  // guards g_mruSaver (a leaf)
MruSaver g_mruSaver;
}  // namespace

void SetMapGroup(CMapGroup* group) { g_mapGroup.store(group); }

bool GetMapGroup(CMapGroup** ppGroup) {
  if (!ppGroup) return false;
  *ppGroup = g_mapGroup.load();
  return *ppGroup != nullptr;
}

void SetMruSaver(MruSaver save) {
  std::lock_guard lock(g_mruLock);
  g_mruSaver = std::move(save);
}

bool SaveMru() {
  MruSaver save;
  {
    std::lock_guard lock(g_mruLock);
    // The saver is copied under the lock and called after its release, so it may take other locks,
    // or install another saver, without deadlock.
    save = g_mruSaver;
  }
  // An empty std::function tests false, so with no saver installed the result is false and nothing
  // is called.
  return save && save();
}

CMapGroup* GetMapGroup() {
  CMapGroup* group = nullptr;
  GetMapGroup(&group);
  return group;
}

bool SetGroupSetting(const char* name, VarTypeID type, const void* value) {
  CMapGroup* group = GetMapGroup();
  // Without an installed project this returns false and reports nothing.
  return group && group->SetGroupSetting(name, type, value);
}

}  // namespace vorn
