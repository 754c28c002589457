/*
 * Defines a unit's built-ins row by row, emptying the shared scratch prototype after each row so
 * that no parameter carries over to the next.
 */
#include "extensions/quill/QuillUnits.h"

#include "extensions/quill/QuillEngine.h"

namespace vorn {

bool RegisterQuillTable(std::initializer_list<SQuillFuncDef> table) {
  CVarList proto;
  for (const SQuillFuncDef& def : table) {
    bool made = true;
    for (const auto& [type, name] : def.args) made = made && proto.Create(type, name);
    // A row whose parameters could not all be created is left undefined, not defined with fewer.
    if (made) CQuillEngine::CreateFunc(def.name, def.entry, def.returnType, &proto);
    proto.DeleteAll();
  }
  return true;
}

}  // namespace vorn
