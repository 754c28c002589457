#include "app/VornApp.h"

#include "calc/derived/MaskGen.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>

#include "core/FileUtils.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/hostui/HostUi.h"
#include "core/progress/CalcContext.h"
#include "extensions/ExtDLL.h"
#include "extensions/ScriptRun.h"
#include "extensions/registry/QevFunc.h"
#include "maps/MapWrap.h"
#include "platform/Folders.h"
#include "platform/MsgBox.h"
#include "platform/Time.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {
std::atomic<CVornApp*> g_app{nullptr};

std::string TrimSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Hardware lines of the start-up log: processors, memory, system.
void LogHardwareReport() {
  WriteLogStr("Hardware report follows:");
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model;
  int index = -1;
  auto flush = [&](const std::string& mhz) {
    if (index >= 0 && index < 8 && !model.empty())
      WriteLogStr(StrFormat("CPU%d: %s", index, model.c_str()) + (mhz.empty() ? "" : " (" + mhz + " MHz)"));
  };
  std::string mhz;
  while (std::getline(cpuinfo, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
    std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    if (key == "processor") {
      flush(mhz);
      index = std::atoi(value.c_str());
      model.clear();
      mhz.clear();
    } else if (key == "model name") {
      model = value;
    } else if (key == "cpu MHz") {
      mhz = StrFormat("%d", static_cast<int>(std::atof(value.c_str())));
    }
  }
  flush(mhz);
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0)
    WriteLogStr(StrFormat("RAM: %dMb (phys)", static_cast<int>((static_cast<int64_t>(pages) * pageSize) >> 20)));
  utsname name{};
  if (uname(&name) == 0) WriteLogStr(StrFormat("Operating system: %s %s %s", name.sysname, name.release, name.machine));
}

}  // namespace

CVornApp* GetVornApp() { return g_app.load(); }

CVornApp::CVornApp(const SVornAppFolders& folders)
    : AppVarList(m_settings.AppVarList),
      m_log(TrimSlash(
          folders.logDir.empty()
              ? GetLogFolder(TrimSlash(folders.userDir.empty() ? GetUserFolder(GetVersionStr4()) : folders.userDir))
              : folders.logDir)),
      m_session(folders.tempRoot.empty() ? GetTempRootFolder() : folders.tempRoot),
      m_settings(TrimSlash(folders.programDir.empty() ? GetProgramFolder() : folders.programDir),
                 TrimSlash(folders.userDir.empty() ? GetUserFolder(GetVersionStr4()) : folders.userDir)) {
  RegisterMapVarTypes();
  RegisterExtensionTypes();
  InstallScriptFolderScanner(m_settings);
  g_app.store(this);
  SetReportSink(this);
  SetSession(&m_session);
  SetSettingsTree(&m_settings);
  m_extManager.SetHooks({[this] { return SaveExtensionsIni(false); }, [this] { return SaveFormatsIni(); }});
}

CVornApp::~CVornApp() {
  if (m_initialised) ExitInstance();
  // The project goes before the services it reports and looks up through.
  FreeProjectObject();
  if (m_resources && GetResourceLibrary() == m_resources.get()) SetResourceLibrary(nullptr);
  m_resources.reset();
  if (GetSettingsTree() == &m_settings) SetSettingsTree(nullptr);
  if (GetSession() == &m_session) SetSession(nullptr);
  if (GetReportSink() == this) SetReportSink(nullptr);
  CVornApp* self = this;
  g_app.compare_exchange_strong(self, nullptr);
}

bool CVornApp::InitInstance(bool withSettings) {
  m_session.SetStartTick(GetTickCount());
  m_session.SetShuttingDown(false);
  const std::string& userDir = GetUserDir();
  const std::string& logDir = GetLogDir();
  if (!CreateDir(userDir)) {
    Notify(StrFormat("Cannot create working directory '%s'.\r\n\r\nVorn will now exit.", userDir.c_str()).c_str(),
           MB_OK | MB_ICONERROR);
    return false;
  }
  if (!CreateDir(logDir)) {
    Notify(StrFormat("Cannot create log directory '%s'.\r\n\r\nVorn will now exit.", logDir.c_str()).c_str(),
           MB_OK | MB_ICONERROR);
    return false;
  }
  if (!InitLogFile()) return false;
  WriteLogStr("Initialising application");
  WriteLogStr(StrFormat("Version: %s", GetVersionStr().c_str()));
  WriteLogStr(StrFormat("Execution dir is '%s'", GetProgramDir().c_str()));
  WriteLogStr(StrFormat("Userland dir is '%s'", userDir.c_str()));
  LogHardwareReport();
  // The paths file may move the temporary root, so it comes first.
  if (withSettings) LoadPathsIni();
  // A folder that cannot be made shows up when it is first used.
  const std::string tempRoot = GetTempRoot();
  CreateDir(tempRoot);
  WriteLogStr(StrFormat("Temporary dir is '%s'", tempRoot.c_str()));
  GetSID();
  WriteLogStr("Seeding random number generator");
  SeedRand(static_cast<uint32_t>(std::time(nullptr)));
  m_quill.Init();
  if (withSettings) {
    RegisterMapVarTypes();
    if (!InitProjectObject()) return false;
    InitResources();
    LoadSettings();
    m_settingsLoaded = true;
    // The plug-ins come after the settings: their list is extensions.ini.xml.
    m_extManager.Init();
    m_extensionsStarted = true;
  }
  m_initialised = true;
  return true;
}

void CVornApp::ForceShutdown() {
  WriteLogStr("CVornApp::ForceShutdown");
  CHostUiCall().Shell().ForceShutdown();
}

bool CVornApp::InitResources() {
  if (m_resources) return true;
  m_resources = std::make_unique<CResourceLibrary>(m_settings);
  SetResourceLibrary(m_resources.get());
  // The mask files of the Masks folder are read with the settings.
  InstallMaskGen(m_resources.get());
  return true;
}

void CVornApp::ExitInstance() {
  m_session.SetShuttingDown(true);
  if (!m_initialised) return;
  m_initialised = false;
  // Nothing may run inside a plug-in when it shuts down: the running job is
  // aborted and the threaded calls finish first.
  if (CMapGroup* group = m_mapGroup.load()) {
    if (group->IsBusy()) group->AbortCalc();
    group->WaitForWorker(-1);
  }
  WaitForThreadedCalls();
  if (m_extensionsStarted) {
    WriteLogStr("CVornApp::ExitInstance - calling DLL shutdown");
    m_extManager.ShutdownDlls();
  }
  if (CMapGroup* group = m_mapGroup.load()) {
    WriteLogStr("CVornApp::ExitInstance - releasing project");
    group->FreeGroup(true);
  }
  if (m_extensionsStarted) {
    WriteLogStr("CVornApp::ExitInstance - calling DLL release");
    m_extManager.ReleaseDlls();
    m_extensionsStarted = false;
  }
  if (m_settingsLoaded) {
    SaveSettings();
    m_settingsLoaded = false;
  }
  if (m_mapGroup.load()) {
    WriteLogStr("CVornApp::ExitInstance - deleting map group");
    FreeProjectObject();
  }
  if (m_deleteTempOnExit) m_session.DeleteSessionFolder();
  ReleaseSID();
  WriteLogStr("Vorn session ended");
}

}  // namespace vorn
