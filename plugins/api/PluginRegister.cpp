/*
 * Registers rows one by one through a single reused argument list, counting those for which
 * LoadFuncEx succeeds; a refused row does not end the loop.
 */
#include "plugins/api/PluginRegister.h"

#include "plugins/api/CqVar.h"

namespace vorn {

int RegisterPluginFunctions(std::span<const SPluginFunc> rows) {
  CqList proto;
  int registered = 0;
  for (const SPluginFunc& row : rows) {
    proto.DelAll();
    for (const SPluginArg& arg : row.args) proto.CreateItem(arg.type, arg.name);
    CqFunc func;
    if (func.LoadFuncEx(row.fullName, row.exportName, row.returnType, proto.GetHandle())) ++registered;
  }
  return registered;
}

}  // namespace vorn
