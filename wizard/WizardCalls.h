#pragma once
// Small builders the new-terrain and import panes share to write their
// statements into block "main" of the wizard program.
#include <string>

#include "core/VarList.h"
#include "extensions/quill/QuillTypes.h"

namespace vorn {

// Appends a call; null when it cannot be appended.
CQuillFunc* AppendCall(CQuillBlock* main, const char* func);
// Sets argument index of a call to a value; false when there is no such
// argument or the value does not fit.
template <class T>
bool SetCallArg(CQuillFunc* call, int index, const T& value) {
  CVar* arg = call ? call->GetArgs().At(index) : nullptr;
  return arg && arg->Set<T>(value);
}
template <class T>
bool SetCallArgA(CQuillFunc* call, const char* name, const T& value) {
  CVar* arg = call ? call->GetArgs().Find(name) : nullptr;
  return arg && arg->Set<T>(value);
}
// Replaces argument index by a nested call of func (its name kept) and
// gives the nested call.
CQuillFunc* NestCall(CQuillFunc* call, int index, const char* func, const CQuillProgram* program);
// A new item of list: a call "Core.GetVar" of varName, named itemName
// (null: unnamed).
bool AddGetVarItem(CVarList& list, const char* itemName, const char* varName, const CQuillProgram* program);
// "Project.proj_RegSettingsEx" whose list holds one "Core.GetVar" of
// varName. Error texts: call (the call cannot be appended), args (no list
// argument or nested call).
enum class ECallFail { None, Call, Args };
ECallFail AppendRegSettingsEx(CQuillBlock* main, const char* itemName, const char* varName);
// "MemberFunc.map.Init" of the project map mapName.
CQuillFunc* AppendMapInit(CQuillBlock* main, const char* mapName, int nx, int ny, int mapType, float horizScale,
                          bool wrap);
// The list "AutoCalc" of block main, got or created.
CVarList* GetAutoCalc(CQuillBlock* main);
// The list at path in block main, got or created.
CVarList* GetOrCreateList(CQuillBlock* main, const char* path);

}  // namespace vorn
