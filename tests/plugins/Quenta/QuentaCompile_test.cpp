// Malformed scripts: the script error of the offending line, then the
// compiler's aborted-compilation report naming the top-level line.
#include <gtest/gtest.h>

#include "QuentaFixture.h"

namespace vorn::test {
namespace {

using QuentaCompileTest = QuentaTest;

TEST_F(QuentaCompileTest, MalformedScriptsReportTheLine) {
  struct SCase {
    std::string script;
    std::string error;  // the script error
    int abortedLine;    // the top-level line of the aborted compilation
  };
  const SCase cases[] = {
      {"int", ScriptError("Variable name expected after type in declaration.", 1, "int"), 1},
      {"int a a", ScriptError("Variable 'a' is already defined.", 1, "int a a"), 1},
      {"int 1a", ScriptError("Variable name '1a' is invalid.", 1, "int 1a"), 1},
      {"int _1", ScriptError("Variable name '_1' is invalid.", 1, "int _1"), 1},
      {"int a..b", ScriptError("Variable name 'a..b' is invalid.", 1, "int a..b"), 1},
      {"int a-b", ScriptError("Variable name 'a-b' is invalid; character '-' is illegal.", 1, "int a-b"), 1},
      {"GetLineNo 1", ScriptError("0 argument(s) expected for command 'GetLineNo'; 1 found.", 1, "GetLineNo 1"), 1},
      {"add 1 2 3", ScriptError("2 argument(s) expected for command 'add'; 3 found.", 1, "add 1 2 3"), 1},
      {"int a\nif true\nelse\nelseif false\nendif",
       ScriptError("'elseif' cannot follow 'else' in if/else chain.", 4, "elseif false"), 2},
      {"if true\nelse\nelse\nendif", ScriptError("'else' cannot follow another 'else' in if/else chain.", 3, "else"),
       1},
      {"if true\nint x", ScriptError("Cannot find matching 'endif' for 'if' statement.", 1, "if true"), 1},
      {"if true\nelseif false", ScriptError("Cannot find matching 'endif' for 'elseif' statement.", 2, "elseif false"),
       1},
      {"if true\nelse", ScriptError("Cannot find matching 'endif' for 'else' statement.", 2, "else"), 1},
      {"if true false\nendif", ScriptError("'if' does not take 2 arguments.", 1, "if true false"), 1},
      {"do x\nwhile false", ScriptError("'do' does not take arguments.", 1, "do x"), 1},
      {"do\nincr x", ScriptError("Cannot find matching 'while' for 'do' statement.", 1, "do"), 1},
      {"do\nwhile", ScriptError("'while' does not take 0 arguments.", 2, "while"), 1},
      {"while true", ScriptError("Cannot find matching 'do' statement for 'while'.", 1, "while true"), 1},
      {"endif", ScriptError("Cannot find matching 'if' statement for 'endif'.", 1, "endif"), 1},
      {"add <int x> 1", ScriptError("Invalid location for variable declaration.", 1, "add <int x> 1"), 1},
      {"add <if true> 1", ScriptError("Invalid if/else/endif statement.", 1, "add <if true> 1"), 1},
      {"add <do> 1", ScriptError("Invalid do/while statement.", 1, "add <do> 1"), 1},
      {"foo 1", ScriptError("Unrecognised command 'foo'.", 1, "foo 1"), 1},
      {"int a\nadd <foo> 1", ScriptError("Unrecognised command 'foo'.", 2, "add <foo> 1"), 2},
      {"add <add 1> 1", ScriptError("2 argument(s) expected for command 'add'; 1 found.", 1, "add <add 1> 1"), 1},
      {"incr &nothing", ScriptError("Cannot reference undefiend symbol 'nothing'.", 1, "incr &nothing"), 1},
      {"incr *nothing", ScriptError("Cannot dereference undefined symbol 'nothing'.", 1, "incr *nothing"), 1},
      {"not 1", ScriptError("Invalid literal value for bool.", 1, "not 1"), 1},
      {"stresc abc", ScriptError("Variable 'abc' not found.", 1, "stresc abc"), 1},
      {"GetMap 5", ScriptError("Variable '5' not found.", 1, "GetMap 5"), 1},
      {"delete 5", ScriptError("Invalid literal value for hvar (\"5\").", 1, "delete 5"), 1},
      {"new flob", ScriptError("Unrecognised variable type 'flob'.", 1, "new flob"), 1},
      {"set 1 2",
       ScriptError("Argument '1' is unknown symbol or unsupported literal type varref (code 26).", 1, "set 1 2"), 1},
      {"add 0x1A 1", ScriptError("Invalid literal number ('0x1A').", 1, "add 0x1A 1"), 1},
      {"add 1-2 1", ScriptError("Invalid literal number ('1-2').", 1, "add 1-2 1"), 1},
      {"add 1.2.3 1", ScriptError("Invalid literal number ('1.2.3').", 1, "add 1.2.3 1"), 1},
      {"add TRUE 1", ScriptError("Invalid literal value for bool.", 1, "add TRUE 1"), 1},
      {"add null 1", ScriptError("Invalid literal value for hvar (\"null\").", 1, "add null 1"), 1},
      {"add flob 1", ScriptError("Unrecognised literal argument type ('flob').", 1, "add flob 1"), 1},
  };
  for (const SCase& c : cases) {
    // Both are shared by the rows: old messages would spoil front() and back(), and an old result
    // would spoil the closing check that the result was not created.
    rep.Clear();
    result.Reset();
    EXPECT_FALSE(Run(c.script)) << c.script;
    // This has to stop the test, because front() and back() need at least one message.
    ASSERT_FALSE(Errors().empty()) << c.script;
    // The script error comes first and the abort report last; messages in between are not checked,
    // so a row may produce more than these two.
    EXPECT_EQ(Errors().front(), c.error) << c.script;
    if (c.abortedLine > 0) {
      EXPECT_EQ(Errors().back(),
                "Quenta compilation aborted on line " + std::to_string(c.abortedLine) + " following errors.")
          << c.script;
    }
    EXPECT_FALSE(result.IsCreated()) << c.script;  // nothing ran
  }
}

TEST_F(QuentaCompileTest, KeywordPrefixesNeitherOpenNorCloseALoop) {
  // 'double' starts with "do" and 'whilecount' with "while", yet both are plain statements of the
  // body. If either were taken for a keyword, the search for the matching 'while' would go wrong.
  // The loop raises n to 1, 2 and 3; then "islt n 3" is false and 3 is returned.
  EXPECT_TRUE(Run("int n\ndo\ndouble dx\nint whilecount\nincr n\nwhile <islt n 3>\nreturn n"));
  EXPECT_EQ(ResultText(), "3");
  EXPECT_TRUE(Run("if false\nendif trailing words\nreturn 1")) << AllErrors();
  EXPECT_EQ(ResultText(), "1");
}

TEST_F(QuentaCompileTest, DeclarationsKeepTheirScope) {
  // An inner declaration hides the outer one; the outer is seen again after.
  EXPECT_TRUE(Run("int a\nset a 1\nif true\nint a\nset a 5\nendif\nreturn a")) << AllErrors();
  // The inner "set a 5" changed the variable of the if block, so the outer one still holds 1.
  EXPECT_EQ(ResultText(), "1");
  // The while condition does not see the body's variables.
  rep.Clear();
  // With 'again' out of scope, the word is no longer a variable and is tried as a literal for the
  // bool argument. That is why the error speaks of a literal value and not of a missing variable.
  EXPECT_FALSE(Run("do\nbool again\nwhile again"));
  EXPECT_EQ(Errors().front(), ScriptError("Invalid literal value for bool.", 3, "while again"));
  // A dotted declaration makes the list and its member.
  EXPECT_TRUE(Run("int pos.x\nset pos.x 4\nreturn pos.x")) << AllErrors();
  // The whole path "pos.x" is used to set and to read the member; the script never declares 'pos'
  // by itself.
  EXPECT_EQ(ResultText(), "4");
}

TEST_F(QuentaCompileTest, TestCompileReportsButDoesNotRun) {
  // The call itself succeeds even though the script does not compile. The verdict is the bool
  // result, and the errors are reported just as a real run would report them.
  EXPECT_TRUE(Call("Quenta.TestCompile", {"int a\nfoo"}));
  EXPECT_EQ(ResultType(), VarID_bool);
  EXPECT_EQ(ResultText(), "false");
  EXPECT_EQ(Errors(), Msgs({ScriptError("Unrecognised command 'foo'.", 2, "foo"),
                            "Quenta compilation aborted on line 2 following errors."}));
  rep.Clear();
  // Running this script would raise an assertion box, so an empty box list proves that it was
  // compiled and went no further.
  EXPECT_TRUE(Call("Quenta.TestCompile", {"int a\nassert false \"x\""}));
  EXPECT_EQ(ResultText(), "true");
  EXPECT_TRUE(Boxes().empty());  // compiled, not run
  EXPECT_TRUE(Errors().empty()) << AllErrors();
}

}  // namespace
}  // namespace vorn::test
