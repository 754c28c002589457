#pragma once
// The compiler: script lines into the tree of code blocks, top down and
// line by line. Command names are bound to registered functions and
// variable names to variables when a statement compiles; each argument
// token becomes an argument record (a nested command, &reference,
// *dereference, variable or literal converted to the parameter's type).
// It stops at the first error; script errors go through
// CqScript::ReportError with the offending line.
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::quenta {

class CqCodeBlock;

bool CompileScript(CqCodeBlock& main);
// Lines consumed (at least 1), or 0 on error.
int CompileLine(CqCodeBlock& block, int line);
int CompileIf(CqCodeBlock& block, int line);
int CompileDo(CqCodeBlock& block, int line);
bool CompileStatement(CqCodeBlock& block, int line, const std::string& text);
bool CompileDecl(CqCodeBlock& block, int line, int32_t typeID, const std::vector<std::string>& names);
bool CompileArg(CqCodeBlock& block, int line, const std::string& token, int32_t paramType);

}  // namespace vorn::quenta
