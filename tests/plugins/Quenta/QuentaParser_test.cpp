// The line splitter and the tokenizer.
#include <gtest/gtest.h>

#include "QuentaFixture.h"
#include "plugins/Quenta/QuentaParser.h"
#include "plugins/Quenta/QuentaScript.h"

namespace vorn::test {
namespace {

using quenta::CqScript;
using Lines = std::vector<std::string>;

using QuentaParserTest = QuentaTest;

// Feeds whole script texts to ParseScriptLines and single lines to ParseCommand, and compares the
// pieces with tables of expected strings. Lines keep their quotes and braces, so the tokenizer
// gets them as the script wrote them. The accepting tests also want an empty error list, the
// refusing ones the exact messages.
TEST_F(QuentaParserTest, SplitsLines) {
  struct SCase {
    const char* name;
    std::string text;
    Lines lines;
  };
  // Leading blanks go, trailing ones stay: "echo 1 // c" leaves "echo 1 ". A line holding only a
  // comment still gives an empty entry, so the entries after it keep their line numbers.
  const SCase cases[] = {
      {"CR LF", "a\r\nb", {"a", "b"}},
      {"empty line kept", "a\n\nb", {"a", "", "b"}},
      {"trailing LF adds nothing", "a\n", {"a"}},
      {"lone LF", "\n", {""}},
      {"comment only", "// note\nx", {"", "x"}},
      {"blank only", "  \t\nx", {"", "x"}},
      {"comment after statement", "echo 1 // c\nx", {"echo 1 ", "x"}},
      {"comment at end", "abc//x", {"abc"}},
      {"slashes in a literal", "echo \"a//b\"", {"echo \"a//b\""}},
      {"single slash kept", "div 4 / 2", {"div 4 / 2"}},
      {"leading blanks only", "  \tadd 1  2 ", {"add 1  2 "}},
      {"LF inside a literal", "echo \"a\nb\"\nc", {"echo \"a\nb\"", "c"}},
      {"escaped quote", "echo \"a\\\"b\"\nc", {"echo \"a\\\"b\"", "c"}},
      {"brackets in a literal", "echo \">\"", {"echo \">\""}},
      {"char literal", "x '\"' <y>", {"x '\"' <y>"}},
  };
  for (const SCase& c : cases) {
    CqScript script;
    EXPECT_TRUE(quenta::ParseScriptLines(c.text, script)) << c.name;
    EXPECT_EQ(script.lines, c.lines) << c.name;
  }
  // Errors pile up over the cases, so this one check covers the whole table.
  EXPECT_TRUE(Errors().empty()) << AllErrors();
}

TEST_F(QuentaParserTest, MalformedLinesAreScriptErrors) {
  struct SCase {
    std::string text;
    std::string error;
  };
  // A quote is refused when it is still open at the end of the text, but a brace at the end of its
  // own line, as the "\nb" after "<mul 2 3 4" shows. Empty text fails, while a lone LF counts as
  // one empty line.
  const SCase cases[] = {
      {"a\necho \"abc", ScriptError("newline in literal string", 2, "echo \"abc")},
      {"x 'a", ScriptError("newline in literal character", 1, "x 'a")},
      {"add <mul 2 3 4\nb", ScriptError("missing '>' brace before line end", 1, "add <mul 2 3 4")},
      {"a\nadd 2> 3", ScriptError("too many '>' braces", 2, "add 2> 3")},
      {"", "Quenta::ParseScriptLines error:\r\n - script has no lines"},
  };
  for (const SCase& c : cases) {
    rep.Clear();
    CqScript script;
    EXPECT_FALSE(quenta::ParseScriptLines(c.text, script)) << c.text;
    EXPECT_EQ(Errors(), Msgs({c.error})) << c.text;
  }
}

TEST_F(QuentaParserTest, SplitsTokens) {
  struct SCase {
    const char* line;
    Lines tokens;
  };
  // A closing quote ends a token without a blank ("a"b gives two), a closing brace does not: <g <h
  // 1 "a b">>x stays whole. An open character literal passes here, though the line splitter
  // refuses it.
  const SCase cases[] = {
      {"add <mul 2 3> 4", {"add", "<mul 2 3>", "4"}},
      {"echo \"a \\\"b\\\" c\"", {"echo", "\"a \\\"b\\\" c\""}},
      {"echo \"a\"b", {"echo", "\"a\"", "b"}},
      {"x   \t y", {"x", "y"}},
      {"", {}},
      {"f <g <h 1 \"a b\">>x 2", {"f", "<g <h 1 \"a b\">>x", "2"}},
      {"c 'a' '\\''", {"c", "'a'", "'\\''"}},
      {"s \"a\\\\\" b", {"s", "\"a\\\\\"", "b"}},
      {"q '\"' \"'\"", {"q", "'\"'", "\"'\""}},
      {"open 'a", {"open", "'a"}},
  };
  for (const SCase& c : cases) {
    Lines tokens;
    EXPECT_TRUE(quenta::ParseCommand(c.line, tokens)) << c.line;
    EXPECT_EQ(tokens, c.tokens) << c.line;
  }
  EXPECT_TRUE(Errors().empty()) << AllErrors();
}

TEST_F(QuentaParserTest, OpenTokensAreRefused) {
  Lines tokens, more;
  EXPECT_FALSE(quenta::ParseCommand("echo \"abc", tokens));
  EXPECT_FALSE(quenta::ParseCommand("add <mul 2", more));
  // Both messages are expected in the order of the calls, one for each refused line.
  EXPECT_EQ(Errors(), Msgs({"Quenta::ParseCommand error:\r\n - missing \" before line end",
                            "Quenta::ParseCommand error:\r\n - missing < or > brace in argument 1 '<mul 2'"}));
}

}  // namespace
}  // namespace vorn::test
