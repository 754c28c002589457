/*
 * Builds a CVornApp whose user, log and temp folders lie under a numbered folder in HOME, and
 * removes both in the destructor.
 */
#include "support/app/AppFixture.h"

#include "support/core/HeadlessHost.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorn {

namespace {
std::atomic<int> g_fixtureCount{0};
}  // namespace

CAppFixture::CAppFixture(bool init) {
  const char* home = std::getenv("HOME");
  m_root = std::string(home && *home ? home : "/tmp") + "/app" + std::to_string(++g_fixtureCount);
  std::error_code ec;
  // The count starts again at 1 in each process, so a kept HOME may still hold an app1 from an
  // earlier run.
  std::filesystem::remove_all(m_root, ec);
  m_folders.programDir = TestProgramFolder();
  m_folders.userDir = m_root + "/user";
  m_folders.logDir = m_root + "/user/logs";
  m_folders.tempRoot = m_root + "/temp";
  m_app = std::make_unique<CVornApp>(m_folders);
  if (init) {
    EXPECT_TRUE(m_app->InitInstance());
  }
}

CAppFixture::~CAppFixture() {
  // The application ends before the folders it was given are removed; after an early Reset this
  // call returns at once.
  Reset();
  std::error_code ec;
  std::filesystem::remove_all(m_root, ec);
}

void CAppFixture::Reset() {
  if (!m_app) return;
  m_app->ExitInstance();
  m_app.reset();
}

std::string CAppFixture::ReadLog() const {
  std::ifstream in(m_folders.logDir + "/log.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vorn
