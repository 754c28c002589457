/*
 * Checks how a message box is answered when no window is shown, and where its text goes. A table
 * first pins the default answer of each style, with no shared state involved. The fixture then
 * collects log lines in a static string, and one test puts a hook in front of the box. Logger and
 * hook are global settings, so TearDown removes both before the next test runs.
 */
#include "platform/MsgBox.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

TEST(MsgBox, DefaultAnswerOfEveryStyle) {
  const struct {
    uint32_t style;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // past the last button: the first
      {0x0E, IDOK},                       // unknown button set: OK
  };
  for (const auto& c : cases) EXPECT_EQ(GetDefaultAnswer(c.style), c.answer) << std::hex << c.style;
}

// The platform knows no log: the test takes the log lines a box writes.
class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The string is static and outlives each test object, so it has to be emptied here.
    s_log.clear();
    SetMessageBoxLogger([](const char* line) { s_log += std::string(line) + "\n"; });
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    SetMessageBoxLogger(nullptr);
  }
  static std::string ReadLog() { return s_log; }
  static inline std::string s_log;
  // Static, so that its address can be given as the hook. IDIGNORE is the default answer of none
  // of the boxes it receives here, so seeing it proves that the hook answered.
  static int Recorder(const char* text, const char* caption, uint32_t style) {
    s_seen = std::string(caption) + "|" + text + "|" + std::to_string(style);
    return IDIGNORE;
  }
  static inline std::string s_seen;
};

TEST_F(MsgBoxTest, WithoutHookLogsAndGivesDefault) {
  EXPECT_EQ(ShowMessageBox("Proceed?", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_NE(ReadLog().find("MessageBox: 'Proceed?'"), std::string::npos);
}

TEST_F(MsgBoxTest, NoLogVariantWritesStandardError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowMessageBoxNoLog("disk gone", "Vorn", MB_OK | MB_ICONERROR), IDOK);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("disk gone"), std::string::npos);
  EXPECT_EQ(ReadLog().find("disk gone"), std::string::npos);
}

TEST_F(MsgBoxTest, HookTakesTheBoxAndThePlugInSymbolToo) {
  SetMessageBoxHook(&Recorder);
  EXPECT_EQ(ShowMessageBox("t", "cap", MB_ABORTRETRYIGNORE), IDIGNORE);
  EXPECT_EQ(s_seen, "cap|t|2");
  EXPECT_EQ(VornMessageBox("p", "plug", MB_OK), IDIGNORE);
  EXPECT_EQ(s_seen, "plug|p|0");
  // Null text arrives at the hook as an empty string and a null caption as "Vorn".
  EXPECT_EQ(ShowMessageBox(nullptr, nullptr, MB_OK), IDIGNORE);
  EXPECT_EQ(s_seen, "Vorn||0");
}

}  // namespace vorn
