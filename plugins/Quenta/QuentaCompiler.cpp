/*
 * Turns the lines of a script into a tree of code blocks whose arguments are already bound to host
 * variables. CompileScript feeds lines to CompileLine, which hands if and do constructs to their
 * own functions and other lines to CompileStatement; line-level functions return how many lines
 * they used, with 0 for failure. Arguments go through CompileArg, which calls back into
 * CompileStatement for nested commands. Names are resolved while compiling, so a declaration has
 * to be compiled before the statements that use it. The nesting depth, the escape function and the
 * literals' variables are kept on the script object that the blocks share.
 */
#include "plugins/Quenta/QuentaCompiler.h"

#include <cctype>

#include "plugins/Quenta/QuentaCodeBlock.h"
#include "plugins/Quenta/QuentaParser.h"
#include "plugins/api/PluginTypes.h"

namespace vorn::quenta {

namespace {

// Counts one level of nested commands, if and do while it lives; refuses
// the level beyond the limit with a script error.
class CDepthGuard {
 public:
  // The count goes up before the test and stays up when refused, so the destructor's decrement
  // balances in both cases. Level kMaxNesting is still accepted; the next one is reported.
  CDepthGuard(CqScript& script, int line) : m_script(script), m_ok(++script.compileDepth <= kMaxNesting) {
    if (!m_ok) script.ReportError(kNestingTooDeep, line);
  }
  ~CDepthGuard() { --m_script.compileDepth; }
  // A copy would lower the depth a second time when it is destroyed.
  CDepthGuard(const CDepthGuard&) = delete;
  CDepthGuard& operator=(const CDepthGuard&) = delete;
  explicit operator bool() const { return m_ok; }

 private:
  CqScript& m_script;
  bool m_ok;
};

// Returns false so that a bool function can report and leave in one statement; functions that
// return a line count add ", 0" to turn it into their failure value.
bool ScriptError(const CqCodeBlock& block, int line, const std::string& message) {
  block.Script().ReportError(message, line);
  return false;
}

// The index is not checked: callers keep it at least 0 and below the line count. The reference
// points into the script's own lines.
const std::string& LineText(const CqCodeBlock& block, int line) { return block.Script().lines[size_t(line)]; }

// Tokens of a script line; false after the tokenizer's report and ours.
bool TokenizeLine(const CqCodeBlock& block, int line, const char* scope, std::vector<std::string>& tokens) {
  // CompileIf reuses one vector for line after line, so tokens of the previous line must go first.
  tokens.clear();
  if (ParseCommand(LineText(block, line), tokens)) return true;
  return Fail(scope, Format("parse command failed on line %d", line));
}

// The first token of a line, or "" (a line the tokenizer refuses counts as
// an ordinary line here; compiling it reports why).
std::string FirstToken(const CqCodeBlock& block, int line) {
  std::vector<std::string> tokens;
  if (!ParseCommand(LineText(block, line), tokens) || tokens.empty()) return {};
  return tokens[0];
}

// A silent first-token scan: no report for a malformed line.
std::string PeekFirstToken(const CqCodeBlock& block, int line) {
  // Cuts at the first space or tab without tokenizing, so quotes and brackets further along the
  // line play no part. An empty line gives "".
  const std::string& text = LineText(block, line);
  size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
  return text.substr(0, end);
}

// Plain ASCII ranges, so the names a script may declare do not depend on the locale.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The escape translation of the library ("Quenta.stdlib.stresc"), by name.
bool Escape(CqScript& script, const std::string& text, std::string& out) {
  // Looked up once per script and then kept. It is stored only after the lookup succeeds, so a
  // failed one leaves the pointer null and the next literal tries again.
  if (!script.escapeFunc) {
    auto func = std::make_unique<CqFunc>();
    if (!func->GetFunc("Quenta.stdlib.stresc")) return Fail("CompileArgLiteral", "cannot get string escape function");
    script.escapeFunc = std::move(func);
  }
  CqFunc& func = *script.escapeFunc;
  QevHVar arg = func.GetArg(0);
  QevHVar result = nullptr;
  if (!arg || !g_ExtAPI.str_SetText(arg, text.c_str()) || !func.Execute(nullptr, &result) || !result)
    return Fail("CompileArgLiteral", "cannot escape string");
  // The text is copied out at once, because the same function object is executed again for the
  // next quoted literal.
  const char* escaped = g_ExtAPI.str_GetText(result);
  out = escaped ? escaped : "";
  return true;
}

// Declared ahead because the variant case and the general one call each other.
bool CompileArgLiteral(CqCodeBlock& block, int line, const std::string& token, QevHVar var, int32_t type);

// A variant parameter does not say which type a literal should have, so the type is chosen from
// the token's form. The variant's inner variable is then given that type and filled by
// CompileArgLiteral.
bool CompileArgVariantLiteral(CqCodeBlock& block, int line, const std::string& token, QevHVar var) {
  std::string lower = token;
  // The cast matters: tolower is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  int32_t type = 0;
  const char first = token.empty() ? '\0' : token[0];
  if (lower == "true" || lower == "false") {
    type = QEV_TYPE_BOOL;
  } else if (lower == "null") {
    type = QEV_TYPE_HVAR;
  } else if (first == '"') {
    type = QEV_TYPE_STRING;
  } else if (first == '\'') {
    type = QEV_TYPE_CHAR;
  } else if (!IsDigit(first) && first != '+' && first != '-' && first != '.') {
    // The id found here serves only to test that the token names a type. The literal's own type is
    // then QEV_TYPE_VARID, and CompileArgLiteral looks the name up again to store its id.
    type = PluginTypeIdOfName(token);
    if (!type) return ScriptError(block, line, Format("Unrecognised literal argument type ('%s').", token.c_str()));
    type = QEV_TYPE_VARID;
  } else {
    const bool hex = token.size() >= 2 && token[0] == '0' && token[1] == 'x';
    int points = 0;
    for (size_t i = 0; i < token.size(); ++i) {
      const char c = token[i];
      // Each later test replaces the verdict for its own character: a sign must come first, a
      // point may occur once, x belongs at index 1 after a leading 0, and f must be last. So
      // "-1.5f" passes, while "1-2" fails at the minus sign and "1.2.3" at the second point.
      bool ok = IsDigit(c);
      if (c == '+' || c == '-') ok = i == 0;
      if (c == '.') ok = !hex && points++ == 0;
      if (c == 'x') ok = hex && i == 1;
      if (c == 'f') ok = !hex && i + 1 == token.size();
      if (!ok) return ScriptError(block, line, Format("Invalid literal number ('%s').", token.c_str()));
    }
    // For example "12" becomes INT64, "1.5" DOUBLE, "1.5f" FLOAT and "0x10" UINT.
    type = hex ? QEV_TYPE_UINT : points ? (token.back() == 'f' ? QEV_TYPE_FLOAT : QEV_TYPE_DOUBLE) : QEV_TYPE_INT64;
  }
  QevHVar inner = g_ExtAPI.var_GetDataPtr(var);
  if (!inner) return Fail("CompileArgVariantLiteral", "cannot get variant data var");
  // The inner variable is rebuilt only when its present type differs from the one chosen.
  if (g_ExtAPI.var_GetTypeID(inner) != type && !g_ExtAPI.var_ReInit(inner, type))
    return Fail("CompileArgVariantLiteral",
                Format("Cannot re-intitalise variant as type %s/%d in CompileArgVariantLiteral ('%s')",
                       PluginTypeName(type), type, token.c_str()));
  // The recursion goes one level deep, since none of the types chosen above is QEV_TYPE_VARIANT.
  if (!CompileArgLiteral(block, line, token, inner, type))
    return Fail("CompileArgVariantLiteral", "Cannot get literal value from recursion to CompileArgLiteral");
  return true;
}

// A quoted literal's text between its quotes, escapes translated.
bool QuotedText(CqCodeBlock& block, int line, const std::string& token, char quote, const char* unclosed,
                std::string& out) {
  // The message speaks of a variable because CompileArg has already tried the token as a variable
  // name; without a quote it cannot be a literal of this type either.
  if (token.empty() || token[0] != quote)
    return ScriptError(block, line, Format("Variable '%s' not found.", token.c_str()));
  // The size test catches a lone quote character, which would otherwise count as both the opening
  // and the closing one.
  if (token.size() < 2 || token.back() != quote) return ScriptError(block, line, unclosed);
  return Escape(block.Script(), token.substr(1, token.size() - 2), out);
}

// Stores the value of a literal in var, which must already have the given type: CompileArg creates
// it so, and the variant case re-initialises it first. A false return means that an error was
// reported or a host call failed.
bool CompileArgLiteral(CqCodeBlock& block, int line, const std::string& token, QevHVar var, int32_t type) {
  switch (type) {
    case QEV_TYPE_VARIANT: return CompileArgVariantLiteral(block, line, token, var);
    case QEV_TYPE_BOOL: {
      if (token != "true" && token != "false") return ScriptError(block, line, "Invalid literal value for bool.");
      const uint8_t value = token == "true";
      return g_ExtAPI.var_SetValueEx(var, QEV_TYPE_BOOL, &value) || Fail("CompileArgLiteral", "cannot set var value");
    }
    case QEV_TYPE_CHAR: {
      char value = 0;
      if (token != "NULL") {
        std::string text;
        if (!QuotedText(block, line, token, '\'', "Cannot parse literal character.", text)) return false;
        // The length is tested after escape translation, so a sequence written with several
        // characters is accepted if it translates to one. Empty quotes are refused.
        if (text.size() != 1) return ScriptError(block, line, Format("Invalid literal character '%s'.", text.c_str()));
        value = text[0];
      }
      return g_ExtAPI.var_SetValueEx(var, QEV_TYPE_CHAR, &value) || Fail("CompileArgLiteral", "cannot set var value");
    }
    case QEV_TYPE_BYTE:
    case QEV_TYPE_SHORT:
    case QEV_TYPE_INT:
    case QEV_TYPE_INT64:
    case QEV_TYPE_FLOAT:
    case QEV_TYPE_DOUBLE:
    case QEV_TYPE_MAPID:
    case QEV_TYPE_SBYTE:
    case QEV_TYPE_USHORT:
    case QEV_TYPE_UINT:
      // Numeric text is handed to the host for conversion, and its refusal fails the literal. The
      // character checks in CompileArgVariantLiteral apply only to variant parameters.
      return g_ExtAPI.var_SetValueA(var, token.c_str()) || Fail("CompileArgLiteral", "cannot set var value");
    case QEV_TYPE_STRING: {
      std::string text;
      // The bare word NULL needs no quotes and leaves the text empty.
      if (token != "NULL" && !QuotedText(block, line, token, '"', "Cannot parse literal string.", text)) return false;
      return g_ExtAPI.str_SetText(var, text.c_str()) || Fail("CompileArgLiteral", "cannot copy string value");
    }
    case QEV_TYPE_VOIDPTR:
    case QEV_TYPE_HVAR: {
      // NULL is the one literal a pointer or handle accepts. A handle to a real variable is
      // written with '&', which CompileArg deals with before it gets to literals.
      if (token != "NULL")
        return ScriptError(block, line,
                           Format(type == QEV_TYPE_HVAR ? "Invalid literal value for hvar (\"%s\")."
                                                        : "Invalid literal value for voidptr (\"%s\").",
                                  token.c_str()));
      const QevHVar null = nullptr;
      return g_ExtAPI.var_SetValueEx(var, type, &null) || Fail("CompileArgLiteral", "cannot set var value");
    }
    case QEV_TYPE_VARID: {
      const int32_t id = PluginTypeIdOfName(token);
      // An id of 0 means that the name is not a type.
      if (!id) return ScriptError(block, line, Format("Unrecognised variable type '%s'.", token.c_str()));
      return g_ExtAPI.var_SetValueEx(var, QEV_TYPE_VARID, &id) || Fail("CompileArgLiteral", "cannot set var value");
    }
    default:
      return ScriptError(block, line,
                         Format("Argument '%s' is unknown symbol or unsupported literal type %s (code %d).",
                                token.c_str(), PluginTypeName(type), type));
  }
}

// Lists the same types as the switch in CompileArgLiteral, so that CompileArg can refuse others
// before it creates a variable. A type added to one must be added to the other.
bool IsLiteralType(int32_t type) {
  switch (type) {
    case QEV_TYPE_VARIANT:
    case QEV_TYPE_BOOL:
    case QEV_TYPE_CHAR:
    case QEV_TYPE_BYTE:
    case QEV_TYPE_SHORT:
    case QEV_TYPE_INT:
    case QEV_TYPE_INT64:
    case QEV_TYPE_FLOAT:
    case QEV_TYPE_DOUBLE:
    case QEV_TYPE_MAPID:
    case QEV_TYPE_SBYTE:
    case QEV_TYPE_USHORT:
    case QEV_TYPE_UINT:
    case QEV_TYPE_STRING:
    case QEV_TYPE_VOIDPTR:
    case QEV_TYPE_HVAR:
    case QEV_TYPE_VARID: return true;
    default: return false;
  }
}

// The function a command name calls, by the lookup order; null when none.
QevHVar LookupCommand(const std::string& name, bool& intrinsic) {
  // The first match wins, so an intrinsic hides a library or host function of the same name. The
  // empty prefix comes last and lets a script write a function's full name.
  static const char* const kPrefixes[] = {"Quenta.intrinsic.", "Quenta.stdlib.", "ExtAPI.", ""};
  for (const char* prefix : kPrefixes) {
    if (QevHVar h = g_ExtAPI.qevfunc_GetFunc((prefix + name).c_str())) {
      // Comparing pointers is enough here, because prefix is a copy of an element of this very
      // array.
      intrinsic = prefix == kPrefixes[0];
      return h;
    }
  }
  return nullptr;
}

// Compiles the lines of an if or elseif body from `from` into body, up to
// the next elseif, else or endif (its line in `stop`; the line count when
// the lines ran out).
bool CompileBody(CqCodeBlock& body, int from, int& stop) {
  const int count = body.Script().GetLineCount();
  int i = from;
  while (i < count) {
    if (LineText(body, i).empty()) {
      ++i;
      continue;
    }
    const std::string op = FirstToken(body, i);
    // The closing keyword is left for CompileIf to handle. It belongs to this level, since
    // CompileLine consumes a nested if together with its endif.
    if (op == "elseif" || op == "else" || op == "endif") {
      stop = i;
      return true;
    }
    const int used = CompileLine(body, i);
    if (!used) return FailLog("CompileIf", "call to CompileLine failed");
    i += used;
  }
  // Running out of lines is not a failure here; the caller sees stop equal to the count and
  // reports the missing endif at the line of the opening keyword.
  stop = count;
  return true;
}

}  // namespace

bool CompileScript(CqCodeBlock& main) {
  CqScript& script = main.Script();
  if (script.lines.empty()) return Fail("CompileScript", "script has no lines");
  // Advancing by the lines used steps over the inside of an if or do, which is already compiled
  // into its own blocks.
  for (int k = 0; k < script.GetLineCount();) {
    const int used = CompileLine(main, k);
    if (!used) {
      // Lines are counted from 0 inside the compiler and from 1 in this message.
      g_ExtAPI.ReportError(Format("Quenta compilation aborted on line %d following errors.", k + 1).c_str());
      return false;
    }
    k += used;
  }
  return true;
}

// Returns the number of lines consumed, or 0 on failure. Blank lines and lines without tokens
// therefore return 1, not 0.
int CompileLine(CqCodeBlock& block, int line) {
  if (LineText(block, line).empty()) return 1;
  std::vector<std::string> tokens;
  if (!TokenizeLine(block, line, "CompileLine", tokens)) return 0;
  if (tokens.empty()) return 1;
  const std::string& op = tokens[0];
  if (op == "if") {
    const int used = CompileIf(block, line);
    if (!used) FailLog("CompileLine", "call to CompileIf failed");
    return used;
  }
  // CompileBody stops at these keywords when they belong to an open if, so one that arrives here
  // has no partner.
  if (op == "elseif" || op == "else" || op == "endif")
    return ScriptError(block, line, Format("Cannot find matching 'if' statement for '%s'.", op.c_str())), 0;
  if (op == "do") {
    if (tokens.size() > 1) return ScriptError(block, line, "'do' does not take arguments."), 0;
    const int used = CompileDo(block, line);
    if (!used) FailLog("CompileLine", "call to CompileDo failed");
    return used;
  }
  // CompileDo handles the while that closes its loop, so this one is unmatched.
  if (op == "while") return ScriptError(block, line, "Cannot find matching 'do' statement for 'while'."), 0;
  // The raw text is passed on, not the tokens, because CompileStatement also serves nested
  // commands, which exist only as text inside a token.
  if (!CompileStatement(block, line, LineText(block, line)))
    return FailLog("CompileLine", "call to CompileStatement failed"), 0;
  return 1;
}

// Builds an if block with one child per clause. Each clause holds its body as child 0; the if and
// elseif clauses also hold their condition as argument 0.
int CompileIf(CqCodeBlock& block, int line) {
  std::vector<std::string> tokens;
  if (!TokenizeLine(block, line, "CompileIf", tokens)) return 0;
  if (tokens.size() != 2)
    return ScriptError(block, line, Format("'if' does not take %d arguments.", int(tokens.size()) - 1)), 0;
  // Lives until the function returns, so the whole chain up to endif counts as one level.
  CDepthGuard depth(block.Script(), line);
  if (!depth) return 0;
  CqCodeBlock* ifBlock = block.NewChild(QOP_IF, line, nullptr);
  if (!ifBlock) return Fail("CompileIf", "cannot create outer code block"), 0;
  CqCodeBlock* clause = ifBlock->NewChild(QOP_IFCLAUSE, line, nullptr);
  if (!clause) return Fail("CompileIf", "cannot create if code block"), 0;
  // The body is created before the condition is compiled, which keeps it at index 0; a nested
  // command in the condition then becomes child 1 of the clause.
  CqCodeBlock* body = clause->NewChild(QOP_BLOCK, line + 1, nullptr);
  if (!body) return Fail("CompileIf", "cannot create if inner code block"), 0;
  // Compiled against the clause, not the body, so variables declared in the body are out of its
  // scope.
  if (!CompileArg(*clause, line, tokens[1], QEV_TYPE_BOOL))
    return FailLog("CompileIf", "cannot compile 'if' argument"), 0;

  const int count = block.Script().GetLineCount();
  int stop = count;
  if (!CompileBody(*body, line + 1, stop)) return 0;
  if (stop >= count) return ScriptError(block, line, "Cannot find matching 'endif' for 'if' statement."), 0;
  bool elseMet = false;
  while (true) {
    // CompileBody hands back only a line number, so the closing line is tokenized again to get its
    // arguments.
    if (!TokenizeLine(block, stop, "CompileIf", tokens) || tokens.empty()) return 0;
    const std::string op = tokens[0];
    if (op == "endif") return stop - line + 1;
    // Remembers the clause's own line for messages, since CompileBody overwrites stop.
    const int at = stop;
    if (op == "elseif") {
      if (elseMet) return ScriptError(block, at, "'elseif' cannot follow 'else' in if/else chain."), 0;
      if (tokens.size() != 2)
        return ScriptError(block, at, Format("'elseif' does not take %d arguments.", int(tokens.size()) - 1)), 0;
      clause = ifBlock->NewChild(QOP_ELSEIFCLAUSE, at, nullptr);
      if (!clause) return Fail("CompileIf", "cannot create elseif code block"), 0;
      body = clause->NewChild(QOP_BLOCK, at + 1, nullptr);
      if (!body) return Fail("CompileIf", "cannot create elseif code block"), 0;
      if (!CompileArg(*clause, at, tokens[1], QEV_TYPE_BOOL))
        return FailLog("CompileIf", "cannot compile 'elseif' argument"), 0;
      if (!CompileBody(*body, at + 1, stop)) return 0;
      if (stop >= count) return ScriptError(block, at, "Cannot find matching 'endif' for 'elseif' statement."), 0;
    } else {  // else
      if (elseMet) return ScriptError(block, at, "'else' cannot follow another 'else' in if/else chain."), 0;
      if (tokens.size() != 1)
        return ScriptError(block, at, Format("'else' does not take %d arguments.", int(tokens.size()) - 1)), 0;
      clause = ifBlock->NewChild(QOP_ELSECLAUSE, at, nullptr);
      body = clause ? clause->NewChild(QOP_BLOCK, at + 1, nullptr) : nullptr;
      if (!body) return Fail("CompileIf", "cannot create else code block"), 0;
      if (at + 1 >= count || !CompileBody(*body, at + 1, stop) || stop >= count)
        return ScriptError(block, at, "Cannot find matching 'endif' for 'else' statement."), 0;
      // From here on only endif is acceptable; the next pass refuses another else or elseif.
      elseMet = true;
    }
  }
}

int CompileDo(CqCodeBlock& block, int line) {
  const int count = block.Script().GetLineCount();
  int whileLine = -1;
  for (int j = line + 1, depth = 0; j < count && whileLine < 0; ++j) {
    const std::string op = PeekFirstToken(block, j);
    if (op == "do") ++depth;
    if (op == "while" && depth-- == 0) whileLine = j;
  }
  if (whileLine < 0) return ScriptError(block, line, "Cannot find matching 'while' for 'do' statement."), 0;
  CDepthGuard depth(block.Script(), line);
  if (!depth) return 0;
  CqCodeBlock* loop = block.NewChild(QOP_DOWHILE, line, nullptr);
  if (!loop) return Fail("CompileDo", "cannot create do/while code block"), 0;
  CqCodeBlock* body = loop->NewChild(QOP_BLOCK, line + 1, nullptr);
  if (!body) return Fail("CompileDo", "cannot create inner block for do/while loop"), 0;
  for (int i = line + 1; i < whileLine;) {
    const int used = CompileLine(*body, i);
    if (!used) return Fail("CompileDo", "call to CompileLine failed"), 0;
    i += used;
    // A statement that consumed lines past the while would have swallowed the end of this loop.
    if (i > whileLine) return ScriptError(block, line, "Cannot find matching 'while' for 'do' statement."), 0;
  }
  std::vector<std::string> tokens;
  if (!TokenizeLine(block, whileLine, "CompileDo", tokens)) return 0;
  if (tokens.size() != 2)
    return ScriptError(block, whileLine, Format("'while' does not take %d arguments.", int(tokens.size()) - 1)), 0;
  // The condition belongs to the loop block, the parent of the body, so it cannot see variables
  // declared inside the body.
  if (!CompileArg(*loop, whileLine, tokens[1], QEV_TYPE_BOOL))
    return Fail("CompileDo", "cannot compile 'while' argument"), 0;
  return whileLine - line + 1;
}

// Compiles one command, either a script line or the inside of a nested command. Type names are
// tried before commands, so a first token that names a type always makes a declaration.
bool CompileStatement(CqCodeBlock& block, int line, const std::string& text) {
  std::vector<std::string> tokens;
  if (!ParseCommand(text, tokens)) return Fail("CompileStatement", Format("parse command failed on line %d", line));
  if (tokens.empty()) return Fail("CompileStatement", "empty statement string");
  const std::string op = tokens[0];
  tokens.erase(tokens.begin());
  if (const int32_t typeID = PluginTypeIdOfName(op)) {
    // Nested commands are compiled with a call, clause or loop block as their parent, so this test
    // keeps declarations out of them.
    if (block.OpCode() != QOP_BLOCK) return ScriptError(block, line, "Invalid location for variable declaration.");
    return CompileDecl(block, line, typeID, tokens) || FailLog("CompileStatement", "call to CompileDecl failed");
  }
  // CompileLine deals with these keywords itself, so they get here only from inside a nested
  // command.
  if (op == "if" || op == "elseif" || op == "else" || op == "endif")
    return ScriptError(block, line, "Invalid if/else/endif statement.");
  if (op == "do" || op == "while") return ScriptError(block, line, "Invalid do/while statement.");
  bool intrinsic = false;
  QevHVar func = LookupCommand(op, intrinsic);
  if (!func) return ScriptError(block, line, Format("Unrecognised command '%s'.", op.c_str()));
  CqCodeBlock* call = block.NewChild(intrinsic ? QOP_INTRINSIC : QOP_CALL, line, func);
  if (!call) return Fail("CompileStatement", "cannot create child code block");
  // An intrinsic's first prototype item is not written in the script. With three items, two
  // arguments are expected, and the first token takes the type of item 1.
  const int skip = intrinsic ? 1 : 0;
  const int expected = call->PrototypeCount() - skip;
  const int found = int(tokens.size());
  // The counts must agree exactly, which also keeps the index passed to PrototypeType below within
  // the prototype.
  if (expected != found)
    return ScriptError(block, line,
                       Format("%d argument(s) expected for command '%s'; %d found.", expected, op.c_str(), found));
  for (int i = 0; i < found; ++i)
    if (!CompileArg(*call, line, tokens[size_t(i)], call->PrototypeType(i + skip)))
      return FailLog("CompileStatement", "call to CompileArg failed");
  return true;
}

bool CompileDecl(CqCodeBlock& block, int line, int32_t typeID, const std::vector<std::string>& names) {
  if (names.empty()) return ScriptError(block, line, "Variable name expected after type in declaration.");
  for (const std::string& name : names) {
    // Every part between dots needs a letter before its first digit or its end; underscores are
    // allowed but do not count as letters. "a1.b_2" passes, "a.1b" fails because the dot clears
    // hasLetter, and "a." fails because no letter follows the dot.
    bool hasLetter = false, valid = true;
    for (char c : name) {
      if (IsLetter(c)) {
        hasLetter = true;
      } else if (c == '.') {
        valid = valid && hasLetter;
        hasLetter = false;
      } else if (IsDigit(c)) {
        valid = valid && hasLetter;
      } else if (c != '_') {
        return ScriptError(block, line,
                           Format("Variable name '%s' is invalid; character '%c' is illegal.", name.c_str(), c));
      }
    }
    if (!valid || !hasLetter) return ScriptError(block, line, Format("Variable name '%s' is invalid.", name.c_str()));
    // Only this block's own Stack is searched, so an inner block may reuse an outer name and hide
    // it. As variables are created one by one, this also catches a name repeated within one
    // declaration.
    if (block.FindInStack(name))
      return ScriptError(block, line, Format("Variable '%s' is already defined.", name.c_str()));
    QevHVar stack = block.GetStack();
    if (!stack || !g_ExtAPI.list_CreateItem(stack, typeID, name.c_str()))
      return Fail("CompileDecl", "cannot create variable");
  }
  return true;
}

// Decides by the first character, then by variable lookup, and treats what is left as a literal.
// The parameter type is used for literals only; a variable of another type is not refused here.
bool CompileArg(CqCodeBlock& block, int line, const std::string& token, int32_t paramType) {
  CqScript& script = block.Script();
  if (token.empty()) return Fail("CompileArg", "cannot get arg str");
  if (token[0] == '<') {
    CDepthGuard depth(script, line);
    if (!depth) return false;
    // Drops the enclosing brackets: "<add a b>" is compiled as "add a b".
    const std::string inner = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string();
    if (!CompileStatement(block, line, inner))
      return FailLog("CompileArg", "call to CompileStatement failed for opcall");
    // CompileStatement appended one child to this block, and deeper commands went beneath that
    // child, so the last index is the nested call.
    block.AddChildArg(block.GetChildCount() - 1);
    return true;
  }
  if (token[0] == '&') {
    QevHVar target = block.FindVar(token.substr(1));
    if (!target) return ScriptError(block, line, Format("Cannot reference undefiend symbol '%s'.", token.c_str() + 1));
    // The variable is found now and its handle stored in a temporary, so at run time the reference
    // is an ordinary literal of type hvar.
    QevHVar holder = script.NewTemp(QEV_TYPE_HVAR);
    if (!holder) return Fail("CompileArg", "cannot create hvar container");
    if (!g_ExtAPI.var_SetValueEx(holder, QEV_TYPE_HVAR, &target))
      return Fail("CompileArg", "cannot set hvar container value");
    block.AddArg(QARG_LITERAL, holder);
    return true;
  }
  if (token[0] == '*') {
    QevHVar pointer = block.FindVar(token.substr(1));
    if (!pointer)
      return ScriptError(block, line, Format("Cannot dereference undefined symbol '%s'.", token.c_str() + 1));
    // Only the pointer variable is bound here, not what it points to.
    block.AddArg(QARG_DEREF, pointer);
    return true;
  }
  // Variables come before literals, so a variable named "true" would hide the literal of that
  // name.
  if (QevHVar var = block.FindVar(token)) {
    block.AddArg(QARG_VAR, var);
    return true;
  }
  // Without a parameter type a literal cannot be converted, though nested commands, references and
  // variables have already been accepted above.
  if (paramType == 0)
    return ScriptError(block, line, Format("Cannot get data type for literal argument '%s'.", token.c_str()));
  if (!IsLiteralType(paramType))
    return ScriptError(block, line,
                       Format("Argument '%s' is unknown symbol or unsupported literal type %s (code %d).",
                              token.c_str(), PluginTypeName(paramType), paramType));
  // The text is converted once, here; the argument keeps just the handle of the resulting
  // variable.
  QevHVar literal = script.NewTemp(paramType);
  if (!literal) return Fail("CompileArg", "cannot create arg var");
  if (!CompileArgLiteral(block, line, token, literal, paramType))
    return FailLog("CompileArg", "call to CompileArgLiteral failed");
  block.AddArg(QARG_LITERAL, literal);
  return true;
}

}  // namespace vorn::quenta
