/*
 * Splits a script's text into lines and a line into command tokens, keeping literals and <...>
 * groups whole. ParseScriptLines cuts the comments and fills script.lines; ParseCommand takes one
 * line and appends its pieces to tokens. Both walk the bytes once and track an open string, an
 * open character and a brace depth, and both report and return false when a check on that state
 * fails. Escapes are recognised but not translated, so quotes and backslashes stay in the result.
 */
#include "plugins/Quenta/QuentaParser.h"

#include "plugins/Quenta/QuentaScript.h"

namespace vorn::quenta {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool ParseScriptLines(std::string_view text, CqScript& script) {
  script.lines.clear();
  bool inString = false, inChar = false, escape = false, lineOpen = false;
  int depth = 0;
  std::string line;

  // Stores the line and checks what it left open; false ends the split.
  auto endLine = [&]() {
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    // Empty and comment-only lines are stored too, so outside literals the index follows the line
    // feeds of the source.
    script.lines.emplace_back(line, start);
    line.clear();
    lineOpen = false;
    const int index = script.GetLineCount() - 1;
    const char* error = inString    ? "newline in literal string"
                        : inChar    ? "newline in literal character"
                        : depth > 0 ? "missing '>' brace before line end"
                        : depth < 0 ? "too many '>' braces"
                                    : nullptr;
    if (!error) return true;
    script.ReportError(error, index);
    return false;
  };

  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString || inChar) {
      lineOpen = true;
      line += c;
      if (c == '\\') {
        // Toggling pairs the backslashes up: after two of them a quote closes the literal, after
        // one it does not.
        escape = !escape;
      } else {
        if (!escape && c == (inString ? '"' : '\'')) inString = inChar = false;
        escape = false;
      }
      continue;
    }
    if (c == '\n') {
      if (!endLine()) return false;
      continue;
    }
    lineOpen = true;
    if (c == '\r') continue;
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      if (!endLine()) return false;
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
      ++i;  // the line feed after the comment ends nothing further
      continue;
    }
    // Braces inside literals never get here. The depth is 0 at the start of a line, since endLine
    // refuses anything else.
    if (c == '<') ++depth;
    if (c == '>') --depth;
    if (c == '"') inString = true, escape = false;
    if (c == '\'') inChar = true, escape = false;
    line += c;
  }
  // Stores a last line that has no line feed; a text ending in one gains no extra line.
  if (lineOpen && !endLine()) return false;
  if (script.lines.empty()) {
    g_ExtAPI.ReportError("Quenta::ParseScriptLines error:\r\n - script has no lines");
    return false;
  }
  return true;
}

bool ParseCommand(std::string_view line, std::vector<std::string>& tokens) {
  bool inString = false, inChar = false;
  int depth = 0;
  std::string token;

  auto endToken = [&]() {
    // Runs of blanks add no empty tokens, but an empty literal counts, as its quotes are in the
    // token.
    if (token.empty()) return true;
    if (inString) {
      g_ExtAPI.ReportError("Quenta::ParseCommand error:\r\n - missing \" before line end");
      return false;
    }
    if (depth != 0) {
      g_ExtAPI.ReportError(Format("Quenta::ParseCommand error:\r\n - missing < or > brace in argument %d '%s'",
                                  int(tokens.size()), token.c_str())
                               .c_str());
      return false;
    }
    tokens.push_back(std::move(token));
    token.clear();
    return true;
  };

  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // The line set x<a b> "c d" gives three tokens: set, x<a b> and "c d" with its quotes.
    if (IsBlank(c) && !inString && !inChar && depth == 0) {
      if (!endToken()) return false;
      continue;
    }
    token += c;
    if (c == '"' && !inChar) {
      inString = !inString;
      // A closing quote ends the token even without a blank after it, except inside braces: "a"b
      // gives "a" and b.
      if (!inString && depth == 0 && !endToken()) return false;
    } else if (c == '\'' && !inString) {
      inChar = !inChar;
      if (!inChar && depth == 0 && !endToken()) return false;
    } else if ((c == '<' || c == '>') && !inString && !inChar) {
      depth += c == '<' ? 1 : -1;
    } else if (c == '\\' && (inString || inChar) && i + 1 < line.size() &&
               (line[i + 1] == '\\' || line[i + 1] == (inString ? '"' : '\''))) {
      // Taking the escaped byte along here keeps an escaped quote from closing the literal in the
      // next step.
      token += line[++i];
    }
  }
  return endToken();
}

}  // namespace vorn::quenta
