/*
 * Builds statements of the wizard program as call objects in a block. A call is appended first,
 * then its arguments are filled by index or replaced by nested calls. The pointers handed back
 * refer to objects the block's tree holds, so callers do not delete them; a null or a failure code
 * tells them that a step did not succeed.
 */
#include "wizard/WizardCalls.h"

#include <memory>

#include "core/TypeIds.h"

namespace vorn {

CQuillFunc* AppendCall(CQuillBlock* main, const char* func) {
  CQuillFunc* call = nullptr;
  if (!main || !main->AddFuncCall(func, &call)) return nullptr;
  return call;
}

CQuillFunc* NestCall(CQuillFunc* call, int index, const char* func, const CQuillProgram* program) {
  if (!call) return nullptr;
  CVarList& args = call->GetArgs();
  CVar* old = args.At(index);
  if (!old) return nullptr;
  // A copy, because the delete further down takes old and its name with it.
  const std::string name = old->GetName();
  // The replacement is built completely before the old argument is removed, so a failing
  // InitByName leaves the call unchanged.
  auto var = std::make_unique<CVar>();
  if (!var->Create(VarID_QuillFunc, name.empty() ? nullptr : name.c_str())) return nullptr;
  CQuillFunc* nested = var->As<CQuillFunc>();
  if (!nested || !nested->InitByName(func, program)) return nullptr;
  args.DeleteItemI(index);
  if (!args.AddAt(index, var.get())) return nullptr;
  // The argument list holds the variable now; keeping it here as well would delete it twice.
  var.release();
  return nested;
}

bool AddGetVarItem(CVarList& list, const char* itemName, const char* varName, const CQuillProgram* program) {
  CVar* item = nullptr;
  if (!list.Create(VarID_QuillFunc, itemName, &item) || !item || !item->As<CQuillFunc>() ||
      !item->As<CQuillFunc>()->InitByName("Core.GetVar", program))
    return false;
  return SetCallArg<std::string>(item->As<CQuillFunc>(), 0, varName);
}

ECallFail AppendRegSettingsEx(CQuillBlock* main, const char* itemName, const char* varName) {
  CQuillFunc* reg = AppendCall(main, "Project.proj_RegSettingsEx");
  if (!reg) return ECallFail::Call;
  CVar* arg = reg->GetArgs().At(0);
  CVarList* list = arg ? arg->As<CVarList>() : nullptr;
  if (!list) return ECallFail::Args;
  // Items the new call already brings along would otherwise stay beside the one added below.
  list->DeleteAll();
  return AddGetVarItem(*list, itemName, varName, main->GetProgram()) ? ECallFail::None : ECallFail::Args;
}

CQuillFunc* AppendMapInit(CQuillBlock* main, const char* mapName, int nx, int ny, int mapType, float horizScale,
                          bool wrap) {
  CQuillFunc* init = AppendCall(main, "MemberFunc.map.Init");
  if (!init) return nullptr;
  CQuillFunc* getMap = NestCall(init, 0, "Project.proj_GetMap_TP", main->GetProgram());
  // The map name is argument 0 of the nested getter; the sizes, type, scale and wrap flag are
  // arguments 1 to 5 of Init itself.
  if (!getMap || !SetCallArg<std::string>(getMap, 0, mapName) || !SetCallArg<int32_t>(init, 1, nx) ||
      !SetCallArg<int32_t>(init, 2, ny) || !SetCallArg<int32_t>(init, 3, mapType) ||
      !SetCallArg<float>(init, 4, horizScale) || !SetCallArg<bool>(init, 5, wrap))
    return nullptr;
  return init;
}

CVarList* GetOrCreateList(CQuillBlock* main, const char* path) {
  CVar* var = nullptr;
  if (!main || !main->GetOrCreateEx(VarID_varlist, path, &var) || !var) return nullptr;
  return var->As<CVarList>();
}

CVarList* GetAutoCalc(CQuillBlock* main) { return GetOrCreateList(main, "AutoCalc"); }

}  // namespace vorn
