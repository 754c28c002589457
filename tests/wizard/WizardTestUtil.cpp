/*
 * Turns a script block's statements into dotted names that tests can compare as strings, by
 * looking up each call's definition pointer in a map built from the settings tree.
 */
#include "wizard/WizardTestUtil.h"

#include <map>

#include "core/settings/SettingsTree.h"

namespace vorn {

namespace {

// Definition -> qualified name, from the engine's definitions in the tree.
void CollectDefs(const CVarList& list, const std::string& prefix, std::map<const CQuillFunc*, std::string>& out) {
  for (int i = 0; i < list.GetCount(); ++i) {
    CVar* var = list.At(i);
    if (!var) continue;
    // The root list comes in with an empty prefix, so "proj_Open" inside "Project" becomes
    // "Project.proj_Open" with no leading dot.
    const std::string name = prefix.empty() ? var->GetName() : prefix + "." + var->GetName();
    if (var->IsType(VarID_varlist)) {
      if (const CVarList* sub = var->As<CVarList>()) CollectDefs(*sub, name, out);
    } else if (var->IsType(VarID_QuillFunc)) {
      out[var->As<CQuillFunc>()] = name;
    }
  }
}

}  // namespace

std::vector<std::string> StatementNames(const CQuillBlock* block) {
  std::vector<std::string> names;
  if (!block) return names;
  std::map<const CQuillFunc*, std::string> defs;
  WithSettingsTree([&](CVarList& tree) {
    if (const CVarList* list = tree.FindData<CVarList>("QuillScript.FuncDef")) CollectDefs(*list, "", defs);
  });
  for (int i = 0; i < block->GetStatements().GetCount(); ++i) {
    const CQuillFunc* call = block->GetStatements().At(i)->As<CQuillFunc>();
    // A statement that is no function call, or whose definition is not in the tree, yields "?", so
    // indices still match the block's.
    auto it = call ? defs.find(call->GetDefinition()) : defs.end();
    names.push_back(it == defs.end() ? "?" : it->second);
  }
  return names;
}

std::vector<std::string> ProgramStatements(const char* progName, const char* blockName) {
  CQuillProgram* program = nullptr;
  CQuillBlock* block = nullptr;
  // The order matters: program is dereferenced only once GetProgram has succeeded.
  if (!GetQuillEngine() || !GetQuillEngine()->GetProgram(progName, &program) ||
      !program->GetBlock(blockName, &block))
    return {};
  return StatementNames(block);
}

}  // namespace vorn
