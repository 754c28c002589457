#pragma once
// The application object without windows. It owns the folders, the log file
// and its lock, the session id and temporary folder, the event-log sink and
// the interactive flag; it reports for the whole program as the CReportSink.
// The Qt application and the main window sit beside it and reach it through
// GetVornApp(); nothing here knows of them.
//
// Blocks marked for other owners are filled only by those owners; their
// member functions live in their own .cpp files (app/VornAppSettings.cpp ...).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/EventLog.h"
#include "core/Report.h"
#include "platform/Thread.h"

// ---- settings includes (dev c) ----
// ---- end settings includes ----
// ---- resources includes (dev f) ----
// ---- end resources includes ----
// ---- project includes (dev e) ----
// ---- end project includes ----

namespace vorn {

class CVornView;

// Folders of one application object. An empty entry takes the platform
// default (platform/Folders.h); tests point all of them into a private HOME.
struct SVornAppFolders {
  std::string programDir;  // defaults folders ship here ("Settings (default)" ...)
  std::string userDir;     // per-user, per-version working folder
  std::string logDir;      // folder of log.txt
  std::string tempRoot;    // root of the temporary folders; sid.dat lives here
};

class CVornApp : public CReportSink {
 public:
  // Registers the object as the one application (GetVornApp) and as the
  // report sink. Only one may exist at a time.
  explicit CVornApp(const SVornAppFolders& folders = {});
  ~CVornApp() override;
  CVornApp(const CVornApp&) = delete;
  CVornApp& operator=(const CVornApp&) = delete;

  // Headless start-up: folders, log file, version lines, temporary folder,
  // session id, random seed. False when start-up must end (it has reported).
  bool InitInstance();
  // Shutdown: temporary folder of the session, session id. Safe to call
  // twice; the destructor calls it when InitInstance succeeded.
  void ExitInstance();
  bool IsShuttingDown() const { return m_shuttingDown.load(); }
  uint32_t GetStartTick() const { return m_startTick; }

  // Folders ('/' separated, no trailing '/').
  const std::string& GetProgramDir() const { return m_programDir; }
  const std::string& GetUserDir() const { return m_userDir; }
  const std::string& GetLogDir() const { return m_logDir; }
  std::string GetLogPath() const;
  // Root (session false) or the session's subfolder "<root>/<sid>" (true);
  // the folder is created with its parents. The text is given even when the
  // folder could not be created.
  bool GetTempDir(std::string& out, bool session);
  std::string GetTempDir(bool session);
  // The settings set the root from Paths.Vorn.TempDir before the session
  // id is allocated.
  void SetTempRoot(const std::string& root);
  const std::string& GetTempRoot() const { return m_tempRoot; }
  // Local.File.DeleteTempDirOnExit; default true.
  void SetDeleteTempDirOnExit(bool on) { m_deleteTempOnExit = on; }

  // 1: message boxes may be shown. A headless object starts at 0 (tests,
  // scripts); the program sets 1 once its GUI can show boxes.
  int GetInteractive() const { return m_interactive.load(); }
  void SetInteractive(int value) { m_interactive.store(value); }

  // Log file and reports (any thread).
  bool InitLogFile();
  void WriteLogStr(const char* text) override;
  void ReportError(const char* text) override;
  void Notify(const char* text, unsigned style) override;
  int Query(const char* text, unsigned style, int defaultAnswer) override;
  void WriteFileToLog(const char* path) override;
  void WriteLogStr(const std::string& text) { WriteLogStr(text.c_str()); }
  void ReportError(const std::string& text) { ReportError(text.c_str()); }

  // Session id: allocated on first call under an advisory lock on sid.dat.
  int GetSID();
  void ReleaseSID();
  int GetNextUID() { return m_nextUID.fetch_add(1); }

  // Errors kept for the event-log window (see app/EventLog.h).
  CEventLogSink& GetEventLog() { return m_eventLog; }

  // Map view; not owned, null when there is none.
  CVornView* GetMapView() const { return m_mapView.load(); }
  void SetMapView(CVornView* view) { m_mapView.store(view); }

 private:
  // Appends one line under the log lock, retrying 50 times 100 ms apart.
  bool WriteLogLine(const std::string& line);

  std::string m_programDir;
  std::string m_userDir;
  std::string m_logDir;
  std::string m_tempRoot;
  uint32_t m_startTick = 0;
  std::atomic<int> m_interactive{0};
  std::atomic<int> m_nextUID{0};
  std::atomic<bool> m_shuttingDown{false};
  bool m_initialised = false;
  bool m_deleteTempOnExit = true;
  std::atomic<CVornView*> m_mapView{nullptr};
  std::atomic<bool> m_logReady{false};  // log.txt created by InitLogFile
  // Lock order: m_sidLock before m_logLock (GetSID logs while holding it).
  // The event-log sink has its own lock and is never taken under m_logLock;
  // no message box is shown under m_logLock.
  CCritSec m_logLock;
  CCritSec m_sidLock;
  int m_sid = -1;
  CEventLogSink m_eventLog;

 public:
  // ---- settings tree and settings files (dev c) ----
  // ---- end settings ----

 public:
  // ---- resources (dev f) ----
  // ---- end resources ----

 public:
  // ---- project and registry (dev e) ----
  // ---- end project ----
};

// The one application object; null when none exists.
CVornApp* GetVornApp();

}  // namespace vorn
