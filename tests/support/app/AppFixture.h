#pragma once
// A headless CVornApp for one test, with every folder of its own inside the
// test program's private HOME; torn down (and its folders removed) at the end.
//
//   #include "support/app/AppFixture.h"
//   TEST_F(AppTest, Something) { App().WriteLogStr("x"); EXPECT_NE(ReadLog().find("x"), npos); }
//
// or, without the gtest fixture:  CAppFixture fx;  fx.App() ...
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/VornApp.h"

namespace vorn {

class CAppFixture {
 public:
  // init: run InitInstance (log file, temporary root ...). The program folder
  // is the folder of the test program (the build's bin/, where the defaults
  // folders are copied); the rest lie under "$HOME/app<N>/".
  explicit CAppFixture(bool init = true);
  ~CAppFixture();
  CAppFixture(const CAppFixture&) = delete;
  CAppFixture& operator=(const CAppFixture&) = delete;

  CVornApp& App() { return *m_app; }
  // The private folder that holds this fixture's user, log and temp folders.
  const std::string& Root() const { return m_root; }
  const SVornAppFolders& Folders() const { return m_folders; }
  // The whole of log.txt as stored.
  std::string ReadLog() const;
  // Ends the application object early (ExitInstance and destruction).
  void Reset();

 private:
  std::string m_root;
  SVornAppFolders m_folders;
  std::unique_ptr<CVornApp> m_app;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { m_fixture = std::make_unique<CAppFixture>(); }
  void TearDown() override { m_fixture.reset(); }
  CVornApp& App() { return m_fixture->App(); }
  CAppFixture& Fixture() { return *m_fixture; }
  std::string ReadLog() const { return m_fixture->ReadLog(); }

  std::unique_ptr<CAppFixture> m_fixture;
};

}  // namespace vorn
