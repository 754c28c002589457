#pragma once
// Quenta bound to the real host inside the test process: an application,
// the plug-in handle "Quenta", the client library bound through it, every
// row of Quenta's table registered in the host's registry (as the plug-in
// loader will register the exports), and fakes of the host functions a run
// needs by name: "application.GetPath", "calcman.IsBusy" and
// "project.GetMapH".
//
//   TEST_F(QuentaTest, X) { EXPECT_TRUE(Run("int a\nset a 5\nreturn a")); EXPECT_EQ(ResultText(), "5"); }
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Var.h"
#include "core/VarList.h"
#include "plugins/api/ExtAPI.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn::test {

// What the host's fakes answer.
struct SQuentaHostFakes {
  std::string resources;         // application.GetPath "Vorn.Resources"
  std::atomic<bool> busy{true};  // calcman.IsBusy
  std::atomic<int> busyCalls{0};
  CVar* map = nullptr;  // project.GetMapH "HF"
};
SQuentaHostFakes& Fakes();

// Binds g_ExtAPI to this application's host API and registers Quenta's
// table and the fakes; false when a registration failed.
bool BindQuenta(CInProcessPlugin& plugin);

// A message box the program was asked to show.
struct SShownBox {
  std::string text, caption;
  uint32_t style;
};

class QuentaTest : public ::testing::Test {
 public:
  // The message boxes a run showed, through the program's box (the test
  // program exports it as the program does) and a hook of the platform's.
  static std::vector<SShownBox>& Boxes();
  // The hook's answer; -1 (the default) gives the default button's.
  static std::atomic<int>& BoxAnswer();

  void SetUp() override;
  void TearDown() override;

  // Runs the text as "Quenta.RunScript2" does, into result.
  bool Run(const std::string& text, CVarList* options = nullptr);
  // The result's type and its text form.
  VarTypeID ResultType() const { return result.GetType(); }
  std::string ResultText() const { return result.ToText(); }
  // Calls a registered function by name with string arguments (named
  // after the prototype), into result.
  bool Call(const char* fullName, std::vector<std::string> args);
  // A folder of this test's own, and a file written into it.
  std::string Folder() const;
  std::string WriteFile(const std::string& name, const std::string& text) const;

  const Msgs& Errors() const { return rep.Errors(); }
  const Msgs& Logs() const { return rep.Logs(); }
  std::string AllErrors() const { return rep.AllErrors(); }

  CHeadlessHost app;
  CInProcessPlugin plugin{"Quenta"};
  CReportCapture rep;
  CVar result;
};

// "Quenta error: <message>\r\n - Line <n>: '<text>'"
std::string ScriptError(const std::string& message, int line, const std::string& text);

}  // namespace vorn::test
