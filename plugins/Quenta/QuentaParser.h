#pragma once
// The two scanners in front of the compiler. The line splitter cuts a whole
// script into lines (comments, carriage returns and leading blanks gone,
// quotes and angle brackets checked per line); the tokenizer splits one line
// into its command and argument tokens. Both keep quotes, backslashes and
// brackets inside the tokens: literals are decoded by the argument compiler.
// Text is bytes; blanks are space and tab.
#include <string>
#include <string_view>
#include <vector>

namespace vorn::quenta {

class CqScript;

// Fills script.lines; false (after a script error or a report) when a line
// is malformed or the text gave no line.
bool ParseScriptLines(std::string_view text, CqScript& script);
// Appends the tokens of one line; false after a report when a literal or a
// nested command is left open.
bool ParseCommand(std::string_view line, std::vector<std::string>& tokens);

}  // namespace vorn::quenta
