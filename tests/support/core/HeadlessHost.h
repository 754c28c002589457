#pragma once
// CHeadlessHost: the services of the application object that the layers
// below app/ need, for one test: a settings tree, a session with its
// temporary folder, the log file and event log as the report sink, and the
// headless window services. Every folder lies in a private folder under the
// test program's HOME, removed at the end.
//
//   #include "support/core/HeadlessHost.h"
//   TEST_F(HostTest, Something) { WriteLogStr("x"); EXPECT_NE(ReadLog().find("x"), npos); }
//
// or, without the gtest fixture:  CHeadlessHost host;  host.Settings() ...
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/hostui/HostUi.h"
#include "core/log/AppLog.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"

namespace vorn {

class CHeadlessHost {
 public:
  // init: create the folders and the log file. The program folder is the
  // test program's (the build's bin/, where the defaults folders are
  // copied) unless one is given; the rest lie under "$HOME/host<N>/".
  explicit CHeadlessHost(bool init = true, const std::string& programDir = "");
  ~CHeadlessHost();
  CHeadlessHost(const CHeadlessHost&) = delete;
  CHeadlessHost& operator=(const CHeadlessHost&) = delete;

  CSettingsTree& Settings() { return *m_settings; }
  CSession& Session() { return *m_session; }
  CAppLog& Log() { return *m_log; }
  CEventLogSink& GetEventLog() { return m_log->GetEventLog(); }
  // The private folder that holds the user, log and temporary folders.
  const std::string& Root() const { return m_root; }
  // The whole of log.txt as stored.
  std::string ReadLog() const;

 private:
  std::string m_root;
  std::unique_ptr<CAppLog> m_log;
  std::unique_ptr<CSession> m_session;
  std::unique_ptr<CSettingsTree> m_settings;
  CHeadlessUi m_ui;
  CReportSink* m_previousSink = nullptr;
};

// The folder of the test program (the build's bin/, where the shipped
// defaults folders are copied).
std::string TestProgramFolder();

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { m_host = std::make_unique<CHeadlessHost>(); }
  void TearDown() override { m_host.reset(); }
  CHeadlessHost& Host() { return *m_host; }
  std::string ReadLog() const { return m_host->ReadLog(); }

  std::unique_ptr<CHeadlessHost> m_host;
};

}  // namespace vorn
