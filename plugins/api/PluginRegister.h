#pragma once
// One table of registered functions per plug-in: each row's full dotted
// name, export, return type and argument prototype, registered in order
// with "qevfunc.LoadFuncEx". The prototype list is emptied and refilled for
// every row, so no row inherits the arguments of the one before.
#include <cstdint>
#include <span>
#include <vector>

namespace vorn {

struct SPluginArg {
  int32_t type;
  const char* name;
};

struct SPluginFunc {
  const char* fullName;
  const char* exportName;
  int32_t returnType;
  std::vector<SPluginArg> args;
};

// Registers every row; a row the host refuses (it reports why) stops
// nothing. The number of rows the host took.
int RegisterPluginFunctions(std::span<const SPluginFunc> rows);

}  // namespace vorn
