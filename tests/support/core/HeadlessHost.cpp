/*
 * Sets up the global services over a private folder and takes them down again. The constructor
 * clears the folder, builds the objects and installs them before InitLogFile runs. The destructor
 * ends the session while the other services still exist, withdraws the global pointers, deletes
 * the objects and removes the folder last.
 */
#include "support/core/HeadlessHost.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/FileUtils.h"

namespace vorn {

namespace {
std::atomic<int> g_hostCount{0};
}  // namespace

std::string TestProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Falls back to the current folder if the link cannot be read.
  return ec ? std::filesystem::current_path().string() : exe.parent_path().string();
}

CHeadlessHost::CHeadlessHost(bool init, const std::string& programDir) {
  const char* home = std::getenv("HOME");
  // The counter keeps the hosts of one process apart; an empty HOME counts as unset.
  m_root = std::string(home && *home ? home : "/tmp") + "/host" + std::to_string(++g_hostCount);
  std::error_code ec;
  std::filesystem::remove_all(m_root, ec);
  m_log = std::make_unique<CAppLog>(m_root + "/user/logs");
  m_session = std::make_unique<CSession>(m_root + "/temp");
  m_settings = std::make_unique<CSettingsTree>(programDir.empty() ? TestProgramFolder() : programDir, m_root + "/user");
  m_previousSink = GetReportSink();
  SetReportSink(m_log.get());
  SetSession(m_session.get());
  SetSettingsTree(m_settings.get());
  SetHostUi(&m_ui);
  if (init) {
    EXPECT_TRUE(CreateDir(m_root + "/user/logs"));
    EXPECT_TRUE(m_log->InitLogFile());
    EXPECT_TRUE(CreateDir(m_root + "/temp"));
  }
}

CHeadlessHost::~CHeadlessHost() {
  m_session->SetShuttingDown(true);
  m_session->DeleteSessionFolder();
  m_session->ReleaseSID();
  SetHostUi(nullptr);
  // A service that something else has installed meanwhile is left in place.
  if (GetSettingsTree() == m_settings.get()) SetSettingsTree(nullptr);
  if (GetSession() == m_session.get()) SetSession(nullptr);
  if (GetReportSink() == m_log.get()) SetReportSink(m_previousSink);
  m_settings.reset();
  m_session.reset();
  m_log.reset();
  std::error_code ec;
  std::filesystem::remove_all(m_root, ec);
}

std::string CHeadlessHost::ReadLog() const {
  std::ifstream in(m_log->GetLogPath(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vorn
