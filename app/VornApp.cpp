/*
 * Brings the application object up and takes it down again. The constructor settles the folders
 * and publishes the object, its log sink, session and settings tree through process-wide pointers;
 * the destructor withdraws them. InitInstance runs guarded steps that stop at the first failure,
 * then loads the settings and hands over to InitPart2 for the plug-ins, menus and view.
 * ExitInstance takes this down in order of dependency, using flags set during start-up to skip
 * what was never reached. A forced restart is only recorded while the program runs and is carried
 * out at the end of ExitInstance.
 */
#include "app/VornApp.h"
#include "app/AppWindows.h"

#include "calc/derived/MaskGen.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>
#include <fstream>

#include "core/FileUtils.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/commonctrl/CommonCtrl.h"
#include "core/hostui/HostUi.h"
#include "core/progress/CalcContext.h"
#include "extensions/ExtDLL.h"
#include "extensions/ScriptRun.h"
#include "extensions/registry/QevFunc.h"
#include "maps/MapWrap.h"
#include "maps/SubMap.h"
#include "platform/Folders.h"
#include "platform/MsgBox.h"
#include "platform/Time.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {
// Set by the constructor and cleared by the destructor, so GetVornApp returns null outside the
// object's lifetime.
std::atomic<CVornApp*> g_app{nullptr};

// Drops all trailing slashes but keeps a lone root: "/a//" becomes "/a", while "/" stays as it is.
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
  // Writes the processor collected so far. An index of -1 makes the call before the first
  // processor do nothing, and the limit of 8 keeps the log short on large machines.
  auto flush = [&](const std::string& mhz) {
    if (index >= 0 && index < 8 && !model.empty())
      WriteLogStr(StrFormat("CPU%d: %s", index, model.c_str()) + (mhz.empty() ? "" : " (" + mhz + " MHz)"));
  };
  std::string mhz;
  while (std::getline(cpuinfo, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The key is padded before the colon, so "model name\t: X" has to be cut back to "model name"
    // before it is compared.
    std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
    // Skips the colon and the blank after it. A line ending at the colon gives an empty value;
    // without the size test substr would throw.
    std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    if (key == "processor") {
      // A new "processor" line is the sign that the previous block is complete, so that block is
      // written before its fields are reset.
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
  // No further "processor" line follows the last block, so it is written here.
  flush(mhz);
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 on failure, and then the line is left out. The product is formed in 64 bits:
  // 4194304 pages of 4096 bytes shifted by 20 give 16384 Mb.
  if (pages > 0 && pageSize > 0)
    WriteLogStr(StrFormat("RAM: %dMb (phys)", static_cast<int>((static_cast<int64_t>(pages) * pageSize) >> 20)));
  utsname name{};
  if (uname(&name) == 0) WriteLogStr(StrFormat("Operating system: %s %s %s", name.sysname, name.release, name.machine));
}

}  // namespace

CVornApp* GetVornApp() { return g_app.load(); }

// Each empty folder falls back to its default. An empty log folder is derived from the user
// folder, which may itself be given or default.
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
  RegisterCommonCtrlVarTypes();
  InstallScriptFolderScanner(m_settings);
  g_app.store(this);
  SetReportSink(this);
  SetSession(&m_session);
  SetSettingsTree(&m_settings);
  // The hooks capture this object, so the extension manager can have its lists saved without
  // knowing the application class.
  m_extManager.SetHooks({[this] { return SaveExtensionsIni(false); }, [this] { return SaveFormatsIni(); }});
}

// Also covers an object whose InitInstance never ran or failed half way. ExitInstance clears
// m_initialised, so an earlier explicit call is not repeated here.
CVornApp::~CVornApp() {
  if (m_initialised) ExitInstance();
  // The project goes before the services it reports and looks up through.
  FreeProjectObject();
  // Each shared pointer is cleared only while it still refers to this object's member, so one that
  // has since been set to something else is left alone.
  if (m_resources && GetResourceLibrary() == m_resources.get()) SetResourceLibrary(nullptr);
  m_resources.reset();
  if (GetSettingsTree() == &m_settings) SetSettingsTree(nullptr);
  if (GetSession() == &m_session) SetSession(nullptr);
  if (GetReportSink() == this) SetReportSink(nullptr);
  // compare_exchange_strong needs a variable for the expected value and overwrites it on a
  // mismatch, hence the local copy.
  CVornApp* self = this;
  g_app.compare_exchange_strong(self, nullptr);
}

namespace {
std::atomic<int> g_startUpFaultStep{0};

// Called inside the try block of a guarded step, so the forced exception takes the same path as a
// real one. The steps start at 4, so the initial 0 matches none.
void StartUpFault(int step) {
  if (g_startUpFaultStep.load() == step) throw std::runtime_error("start-up fault");
}
}  // namespace

void SetStartUpFaultStep(int step) { g_startUpFaultStep.store(step); }

// The unit is chosen before rounding: 1536 bytes give 1.5 and print as "2 kB", and 1048575 bytes
// still print as "1024 kB".
std::string FormatLeak(double bytes) {
  const float b = static_cast<float>(bytes);
  if (b < 1024.0f) return StrFormat("%.0f %s", double(b), "B");
  if (b < 1048576.0f) return StrFormat("%.0f %s", double(b / 1024.0f), "kB");
  if (b < 1073741824.0f) return StrFormat("%.0f %s", double(b / 1048576.0f), "MB");
  return StrFormat("%.0f %s", double(b / 1073741824.0f), "GB");
}

// Without withSettings the paths file, project, resources, settings, channels and plug-ins are all
// skipped. False means a step failed; the result of InitPart2 is not passed on.
bool CVornApp::InitInstance(bool withSettings) {
  m_session.SetStartTick(GetTickCount());
  m_session.SetShuttingDown(false);
  // From here on shutdown has work to do, even after a failed start-up.
  m_initialised = true;
  CAppWindowsCall()->CreateLogWindow();
  // A guarded section: an exception shows the section's text and ends the
  // start-up.
  auto guarded = [this](int step, const char* point, auto&& body) -> bool {
    // A body that returns false has to show its own message if one is wanted; only an exception is
    // reported here. The step number serves StartUpFault, the point text goes to the user.
    try {
      StartUpFault(step);
      return body();
    } catch (...) {
      Notify(StrFormat("CVornApp::InitInstance exception point %s", point).c_str(), MB_OK | MB_ICONERROR);
      return false;
    }
  };
  const std::string& userDir = m_settings.GetUserDir();
  const std::string& logDir = m_log.GetLogDir();
  // Step 4: the program folder was decided with the object.
  if (!guarded(4, "1", [] { return true; })) return false;
  if (!guarded(5, "1.2", [&] {
        // Both folders come before step 8 because the log file is opened only there; until then a
        // failure is shown in a message box.
        if (CreateDir(userDir)) return true;
        Notify(StrFormat("Cannot create working directory '%s'.\r\n\r\nVorn will now exit.", userDir.c_str()).c_str(),
               MB_OK | MB_ICONERROR);
        return false;
      }))
    return false;
  if (!guarded(6, "1.2a", [&] {
        if (CreateDir(logDir)) return true;
        Notify(StrFormat("Cannot create log directory '%s'.\r\n\r\nVorn will now exit.", logDir.c_str()).c_str(),
               MB_OK | MB_ICONERROR);
        return false;
      }))
    return false;
  if (!guarded(7, "1.3/2", [] { return true; })) return false;
  if (!guarded(8, "2.1", [&] {
        if (!InitLogFile()) return false;
        WriteLogStr("Initialising application");
        WriteLogStr(StrFormat("Version: %s", GetVersionStr().c_str()));
        WriteLogStr(StrFormat("Execution dir is '%s'", m_settings.GetProgramDir().c_str()));
        WriteLogStr(StrFormat("Userland dir is '%s'", userDir.c_str()));
        return true;
      }))
    return false;
  LogHardwareReport();
  // The paths file may move the temporary root, so it comes first.
  if (!guarded(11, "1.3", [&] {
        if (withSettings) LoadPathsIni();
        return true;
      }))
    return false;
  if (!guarded(12, "1.4", [&] {
        // A folder that cannot be made shows up when it is first used.
        const std::string tempRoot = m_session.GetTempRoot();
        CreateDir(tempRoot);
        // ExitInstance deletes the session folder only when this is set, so a start-up that ended
        // earlier leaves the temporary folder untouched.
        m_tempRootDecided = true;
        WriteLogStr(StrFormat("Temporary dir is '%s'", tempRoot.c_str()));
        return true;
      }))
    return false;
  // The result is ignored on purpose of the "|| true": the step fails only on an exception. Step
  // 16 treats m_quill.Init the same way.
  if (!guarded(13, "3.1", [&] { return GetSID() >= 0 || true; })) return false;
  WriteLogStr("Creating document and view");
  if (!guarded(14, "3.3", [] { return CAppWindowsCall()->CreateDocumentAndView(); })) return false;
  WriteLogStr("Seeding random number generator");
  SeedRand(static_cast<uint32_t>(std::time(nullptr)));
  if (!guarded(16, "3.5", [&] { return m_quill.Init() || true; })) return false;
  if (!guarded(17, "4.1", [] {
        CAppWindowsCall()->CreateDiagnosticWindows();
        return true;
      }))
    return false;
  if (!guarded(18, "4.2", [&] {
        if (!withSettings) return true;
        RegisterMapVarTypes();
        if (!InitProjectObject()) return false;
        InitResources();
        return true;
      }))
    return false;
  if (!guarded(19, "4.3", [] { return CAppWindowsCall()->ProcessCommandLine(); })) return false;
  if (!guarded(20, "4.4", [] {
        CAppWindowsCall()->ShowMainFrame();
        return true;
      }))
    return false;
  {
    CHostUiCall ui;
    if (CAppWindowsCall()->HasMainWindow()) {
      WriteLogStr(StrFormat("Windows DPI is %d", GetWndDPI(ui.Shell().GetMainHWND())));
      SStdFontDesc font;
      if (ui.Metrics().GetSystemFont(font))
        WriteLogStr(StrFormat("System font is '%s' h%d w%d wt%d", font.family.c_str(), font.height, font.width,
                              font.weight));
    }
  }
  if (withSettings) {
    LoadSettings();
    // ExitInstance saves only with this set, so a start-up that stopped before loading does not
    // write out settings it never read.
    m_settingsLoaded = true;
  }
  // Runs after LoadSettings because it adds only the channels that are missing from the loaded
  // list.
  if (withSettings) m_updateManager.InitChannels();
  CAppWindowsCall()->InitUpdateManager();
  // The plug-ins come after the settings: their list is extensions.ini.xml.
  if (withSettings) InitPart2();
  return true;
}

// Runs once. The flag is set before any work, so a second call returns true at once, even if the
// first one failed for lack of a view.
bool CVornApp::InitPart2() {
  if (m_part2Ran) return true;
  m_part2Ran = true;
  m_extManager.Init();
  // Guards both ShutdownDlls and ReleaseDlls in ExitInstance; it is set only after Init has
  // returned.
  m_extensionsStarted = true;
  m_appInitialised.store(true);
  CHostUiCall ui;
  CAppWindowsCall windows;
  WriteLogStr("Updating climate menu");
  windows->UpdateMenu("climate");
  WriteLogStr("Updating material menu");
  windows->UpdateMenu("material");
  WriteLogStr("Updating extensions menu");
  windows->UpdateMenu("extensions");
  WriteLogStr("Updating script menu");
  windows->UpdateMenu("script");
  // Scripts and tests run without windows: nothing to show.
  if (!windows->HasMainWindow()) return true;
  if (!ui.View().HasView()) {
    Notify("CVornApp::InitPart2 error:\r\n - cannot get view handle", MB_OK | MB_ICONERROR);
    return false;
  }
  WriteLogStr("Updating view");
  ui.View().RedrawMap(false);
  WriteLogStr("Initialisation complete\n");
  WriteLogStr("Processing command line");
  // Left until the plug-ins, menus and view are ready. A run without a main window has returned
  // above and does not get here.
  ProcessDeferredCmdLine();
  ui.Shell().ShowWthru(0);
  return true;
}

void CVornApp::SetDeleteTempDirOnExit(bool on) { m_settings.SetAppValueT("Local.File.DeleteTempDirOnExit", on); }

// The file name is stored before the flag is raised, so whoever sees the flag also finds the name.
// The exchange limits the log to one line over repeated calls, and a later plain shutdown does not
// withdraw a restart already requested.
void CVornApp::PrepareForcedClose(bool restart, const std::string& fileName) {
  if (restart) {
    std::lock_guard lock(m_restartLock);
    m_restartFile = fileName;
    m_restartRequested.store(true);
  }
  if (!m_closePrepared.exchange(true))
    WriteLogStr(restart ? "Preparing to force restart" : "Preparing to force shutdown");
}

void CVornApp::ForceShutdown() {
  PrepareForcedClose(false, {});
  CHostUiCall().Shell().ForceShutdown();
}

void CVornApp::ForceRestart(const std::string& fileName) {
  PrepareForcedClose(true, fileName);
  CHostUiCall().Shell().ForceRestart(fileName);
}

void CVornApp::OnAppAbout() { CHostUiCall().Shell().OnAppAbout(); }

// Repeated calls keep the existing library, so pointers handed out through SetResourceLibrary and
// InstallMaskGen stay valid.
bool CVornApp::InitResources() {
  if (m_resources) return true;
  m_resources = std::make_unique<CResourceLibrary>(m_settings);
  SetResourceLibrary(m_resources.get());
  // The mask files of the Masks folder are read with the settings.
  InstallMaskGen(m_resources.get());
  return true;
}

// May be called more than once: after the first run only the shutting-down flag and the guide's
// shutdown are repeated. The order below matters, since later steps remove what earlier ones still
// use.
void CVornApp::ExitInstance() {
  m_session.SetShuttingDown(true);
  // The guide's threads use the settings tree and the log: they end first,
  // their open prompts closed without storing anything.
  m_wthru.Shutdown();
  if (!m_initialised) return;
  m_initialised = false;
  WriteLogStr("Application shutdown");
  // Nothing may run inside a plug-in when it shuts down: the running job is
  // aborted and the threaded calls finish first.
  if (CMapGroup* group = m_mapGroup.load()) {
    if (group->IsBusy()) group->AbortCalc();
    group->WaitForWorker(-1);
  }
  WaitForThreadedCalls();
  WriteLogStr("CVornApp::ExitInstance - calling DLL shutdown");
  if (m_extensionsStarted) m_extManager.ShutdownDlls();
  // The project's contents are released between ShutdownDlls and ReleaseDlls, while the plug-ins
  // have stopped but are not yet released.
  if (CMapGroup* group = m_mapGroup.load()) {
    WriteLogStr("CVornApp::ExitInstance - releasing project");
    group->FreeGroup(true);
  }
  WriteLogStr("CVornApp::ExitInstance - calling DLL release");
  if (m_extensionsStarted) {
    m_extManager.ReleaseDlls();
    m_extensionsStarted = false;
  }
  bool deleteTemp = true;
  // When the setting is missing, the value is stored now, ahead of SaveSettings, so that it is
  // part of what gets saved.
  if (!m_settings.GetAppValueT("Local.File.DeleteTempDirOnExit", deleteTemp))
    m_settings.SetAppValueT("Local.File.DeleteTempDirOnExit", deleteTemp);
  if (IsInitialised() && m_settingsLoaded) {
    WriteLogStr("CVornApp::ExitInstance - saving settings");
    SaveSettings();
  }
  m_settingsLoaded = false;
  WriteLogStr("CVornApp::ExitInstance - deleting map group");
  FreeProjectObject();
  WriteLogStr("CVornApp::ExitInstance - deleting window handles");
  CAppWindowsCall()->DeleteWindowObjects();
  WriteLogStr("CVornApp::ExitInstance - deleting app var list");
  WriteLogStr("CVornApp::ExitInstance - releasing global handles");
  if (deleteTemp && m_tempRootDecided) {
    WriteLogStr("CVornApp::ExitInstance - deleting temporary directory");
    m_session.DeleteSessionFolder();
  }
  WriteLogStr("CVornApp::ExitInstance - releasing SID");
  ReleaseSID();
  // Checked after the project is gone, so whatever MAP_RAM still counts was not released by its
  // owner.
  if (const int64_t leaked = MAP_RAM.load(); leaked > 0)
    WriteLogStr(StrFormat("CVornApp::ExitInstance warning:\r\n - One or more maps have failed to release a total of %s",
                          FormatLeak(double(leaked)).c_str()));
  WriteLogStr("Shutdown complete");
  // The new process is started last, after the settings are saved and the session folder is dealt
  // with, so the two runs do not overlap in that work.
  if (m_restartRequested.load()) {
    WriteLogStr("Restarting Vorn....");
    std::string file;
    {
      std::lock_guard lock(m_restartLock);
      file = m_restartFile;
    }
    // The program and its argument list, never a command line for a shell:
    // the file stays one argument whatever it holds.
    char self[4096] = {};
    // readlink adds no terminating zero, so the returned length sets the end of the string. If it
    // fails, the path is built from the program folder.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string program = n > 0 ? std::string(self, size_t(n)) : m_settings.GetProgramDir() + "/vorn";
    std::vector<std::string> args;
    // Without a file the list stays empty, so the new process does not receive an empty argument.
    if (!file.empty()) args.push_back(file);
    CAppWindowsCall()->StartDetached(program, args);
  }
  m_appInitialised.store(false);
}

}  // namespace vorn
