#include "app/VornApp.h"

#include <cstdio>
#include <filesystem>

namespace vorn {

namespace {
std::atomic<CVornApp*> g_app{nullptr};
}

CVornApp* GetVornApp() { return g_app.load(); }

CVornApp::CVornApp(const SVornAppFolders& folders)
    : m_programDir(folders.programDir),
      m_userDir(folders.userDir),
      m_logDir(folders.logDir),
      m_tempRoot(folders.tempRoot) {
  g_app.store(this);
  SetReportSink(this);
}

CVornApp::~CVornApp() {
  if (m_initialised) ExitInstance();
  if (GetReportSink() == this) SetReportSink(nullptr);
  CVornApp* self = this;
  g_app.compare_exchange_strong(self, nullptr);
}

bool CVornApp::InitInstance() {
  std::error_code ec;
  std::filesystem::create_directories(m_userDir, ec);
  std::filesystem::create_directories(m_logDir, ec);
  std::filesystem::create_directories(m_tempRoot, ec);
  m_initialised = InitLogFile();
  return m_initialised;
}

void CVornApp::ExitInstance() {
  m_shuttingDown.store(true);
  m_initialised = false;
}

std::string CVornApp::GetLogPath() const { return m_logDir + "/log.txt"; }

bool CVornApp::GetTempDir(std::string& out, bool session) {
  out = session ? m_tempRoot + "/" + std::to_string(GetSID()) : m_tempRoot;
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  return !ec;
}

std::string CVornApp::GetTempDir(bool session) {
  std::string out;
  GetTempDir(out, session);
  return out;
}

void CVornApp::SetTempRoot(const std::string& root) { m_tempRoot = root; }

bool CVornApp::InitLogFile() {
  FILE* f = std::fopen(GetLogPath().c_str(), "w");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void CVornApp::WriteLogLine(const std::string& line) {
  std::lock_guard<std::recursive_mutex> guard(m_logLock);
  if (FILE* f = std::fopen(GetLogPath().c_str(), "a")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
}

void CVornApp::WriteLogStr(const char* text) {
  if (!text || !*text) return;
  std::string line;
  for (const char* p = text; *p; ++p)
    if (*p != '\r') line += *p;
  WriteLogLine(line + "\n");
}

void CVornApp::ReportError(const char* text) {
  if (!text || !*text) return;
  WriteLogStr((std::string("\n") + text + "\n").c_str());
  m_eventLog.AddText(std::string(text) + "\r\n\r\n");
}

void CVornApp::Notify(const char* text, unsigned style) {}

int CVornApp::Query(const char* text, unsigned style, int defaultAnswer) { return defaultAnswer; }

void CVornApp::WriteFileToLog(const char* path) {}

int CVornApp::GetSID() {
  if (m_sid < 0) m_sid = 1;
  return m_sid;
}

void CVornApp::ReleaseSID() {}

}  // namespace vorn
