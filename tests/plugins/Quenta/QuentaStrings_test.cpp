// The string members on byte strings, and the two dialogs: the program's
// message box and the host's value editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuentaFixture.h"
#include "platform/MsgBox.h"

namespace vorn::test {
namespace {

using QuentaStringsTest = QuentaTest;

// Calls the string members directly by their registered names, with arguments given as text, and
// then runs some of them from scripts, where nested commands and typed literals come in. The
// dialog tests put a scripted answer in place of the message box, then take the hook away to see
// what a run without a screen gives. Each dialog's outcome comes back to the script as its result
// value.
TEST_F(QuentaStringsTest, MembersByTable) {
  // A start beyond the last match, or outside the string, gives -1, and an empty needle is found
  // at the start itself. Replacing does not look again at what it put in: "aa" with a to aa ends
  // at "aaaa". In strsub a count of 0 means up to the end, a negative start counts as 0 with the
  // count kept, and the row with two 2147483647 would overflow an int if start and count were
  // simply added.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string value;
  } cases[] = {
      {"strfind", {"abcab", "ab", "1"}, "3"},
      {"strfind", {"abcab", "ab", "0"}, "0"},
      {"strfind", {"abcab", "ab", "5"}, "-1"},
      {"strfind", {"abcab", "ab", "6"}, "-1"},
      {"strfind", {"abcab", "ab", "-1"}, "-1"},
      {"strfind", {"abcab", "", "2"}, "2"},
      {"strfind", {"abcab", "x", "0"}, "-1"},
      {"strreplace", {"aaaa", "aa", "a"}, "aa"},
      {"strreplace", {"aa", "a", "aa"}, "aaaa"},
      {"strreplace", {"abc", "", "x"}, "abc"},
      {"strreplace", {"a.b.c", ".", ""}, "abc"},
      {"strsub", {"abcdef", "2", "0"}, "cdef"},
      {"strsub", {"abcdef", "2", "2"}, "cd"},
      {"strsub", {"abcdef", "10", "2"}, ""},
      {"strsub", {"abcdef", "-3", "2"}, "ab"},
      {"strsub", {"abcdef", "4", "10"}, "ef"},
      {"strsub", {"abcdef", "2147483647", "2147483647"}, ""},
      {"strleft", {"abc", "5"}, "abc"},
      {"strleft", {"abc", "2"}, "ab"},
      {"strleft", {"abc", "-1"}, ""},
      {"strright", {"abc", "-1"}, ""},
      {"strright", {"abc", "2"}, "bc"},
      {"strright", {"abc", "5"}, "abc"},
      {"strcmp", {"a", "b"}, "-1"},
      {"strcmp", {"b", "a"}, "1"},
      {"strcmp", {"A", "a"}, "-1"},
      {"strcmp", {"ab", "ab"}, "0"},
      {"strcmp", {"ab", "abc"}, "-1"},
      {"strcmp", {"\xc3\xa9", "z"}, "1"},  // bytes compare unsigned
      {"strlen", {"h\xc3\xa9"}, "3"},      // bytes, not characters
      {"strlen", {""}, "0"},
      {"strupper", {"abc \xc3\xa9z"}, "ABC \xc3\xa9Z"},  // ASCII letters only
      {"strlower", {"ABC \xc3\x89Z"}, "abc \xc3\x89z"},
      {"strcat", {"ab", "cd"}, "abcd"},
      {"strcat", {"", ""}, ""},
  };
  for (const auto& c : cases) {
    rep.Clear();
    result.Reset();
    // The table holds the short names; the registry knows the members under this prefix.
    const std::string name = std::string("Quenta.stdlib.") + c.name;
    EXPECT_TRUE(Call(name.c_str(), c.args)) << c.name << " " << c.args[0] << "\n" << AllErrors();
    EXPECT_EQ(ResultText(), c.value) << c.name << " " << c.args[0] << " " << c.args[1];
    EXPECT_TRUE(Errors().empty()) << AllErrors();
  }
}

TEST_F(QuentaStringsTest, AScriptJoinsAndCuts) {
  // Offset 5 skips the four letters and the blank of the joined string, and count 0 takes the
  // rest.
  EXPECT_TRUE(Run("string s\nset s <strcat \"Vorn\" \" terrain\">\nreturn <strupper <strsub s 5 0>>")) << AllErrors();
  EXPECT_EQ(ResultType(), VarID_string);
  EXPECT_EQ(ResultText(), "TERRAIN");
  // The commas stand at 1 and 3. A search from 2 passes over the first, and the result 3 counts
  // from the start of the string, not from the start of the search.
  EXPECT_TRUE(Run("strfind \"a,b,c\" \",\" 2")) << AllErrors();
  EXPECT_EQ(ResultType(), VarID_int);
  EXPECT_EQ(ResultText(), "3");
}

TEST_F(QuentaStringsTest, MessageBoxAnswersWithTheButtonPressed) {
  for (int answer : {IDYES, IDNO}) {
    // The recorded boxes must go before each round, or the check for exactly one box fails on the
    // second.
    Boxes().clear();
    BoxAnswer() = answer;
    EXPECT_TRUE(Run("MessageBox \"Proceed?\" 4")) << AllErrors();
    EXPECT_EQ(ResultType(), VarID_uint);
    EXPECT_EQ(ResultText(), std::to_string(answer));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Proceed?");
    EXPECT_EQ(Boxes()[0].caption, "Quenta");
    EXPECT_EQ(Boxes()[0].style, uint32_t(MB_YESNO));
  }
  // The style word reaches the box unchanged.
  Boxes().clear();
  BoxAnswer() = IDCANCEL;
  // 291 is 3 + 32 + 256: the three buttons, the question icon and the second button as default.
  EXPECT_TRUE(Run("MessageBox \"x\" 291")) << AllErrors();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].style, uint32_t(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_EQ(ResultText(), "2");
}

TEST_F(QuentaStringsTest, HeadlessMessageBoxGivesTheDefaultButton) {
  // Without the hook the call takes the program's own headless path, which answers with the
  // default button of the style: Yes for plain MB_YESNO, No once MB_DEFBUTTON2 is added.
  SetMessageBoxHook(nullptr);
  const struct {
    uint32_t style;
    int answer;
  } cases[] = {{MB_YESNO, IDYES}, {MB_YESNO | MB_DEFBUTTON2, IDNO}, {MB_OK, IDOK}};
  for (const auto& c : cases) {
    EXPECT_TRUE(Run("MessageBox \"Proceed?\" " + std::to_string(c.style))) << AllErrors();
    EXPECT_EQ(ResultText(), std::to_string(c.answer)) << c.style;
  }
}

TEST_F(QuentaStringsTest, EditUI) {
  EXPECT_FALSE(Run("EditUI NULL \"Value\""));
  EXPECT_EQ(Errors().front(), "Quenta::EditUI error:\r\n - invalid var handle");
  // Headless, the editor counts as cancelled.
  rep.Clear();
  // A cancelled edit is an answer, not a failure: the run succeeds, returns false and reports
  // nothing. A null handle makes the run itself fail.
  EXPECT_TRUE(Run("int a\nreturn <EditUI &a \"Value\">")) << AllErrors();
  EXPECT_EQ(ResultType(), VarID_bool);
  EXPECT_EQ(ResultText(), "false");
  EXPECT_TRUE(Errors().empty()) << AllErrors();
}

}  // namespace
}  // namespace vorn::test
