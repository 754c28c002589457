// The host API entries of the plug-in loader.
#include "extensions/hostapi/HostApiLoader.h"

#include <string>

#include "core/Report.h"
#include "extensions/ExtManager.h"
#include "extensions/hostapi/HostApiArgs.h"

namespace vorn {

QevProc ExtFunc_app_GetFuncHandle(QevHVar hID, const char* FuncName) {
  const CVar* id = HVar(hID);
  // The plug-in must identify itself before the lookup, even for a function that exists, because
  // the message for a miss names it.
  if (!id) {
    ReportError("ExtFunc_GetFuncHandle error:\r\n - invalid hID");
    return nullptr;
  }
  if (QevProc entry = CExtManager::GetFuncHandle(FuncName)) return entry;
  ReportErrorF("ExtFunc_GetFuncHandle error:\r\n - Plugin '%s' requestied function '%s', which was not found",
               id->GetName().c_str(), FuncName ? FuncName : "");
  return nullptr;
}

QevHVar ExtFunc_qevfunc_LoadFunc(QevHVar hID, const char* ExportName, int32_t ReturnTypeID, QevHVar hPrototype) {
  CVar* id = HVar(hID);
  if (!id || !id->IsType(VarID_ExtDLL)) return nullptr;
  // With a plug-in "Foo" and the export "Run" the registered name is "Foo.Run". This is the form
  // in which menu.InsertItem looks a function up.
  const std::string fullName = id->GetName() + "." + (ExportName ? ExportName : "");
  return CExtManager::LoadQevFuncEx(id, fullName.c_str(), ExportName, ReturnTypeID, HVar(hPrototype));
}

QevHVar ExtFunc_qevfunc_LoadFuncEx(QevHVar hID, const char* FullName, const char* ExportName, int32_t ReturnTypeID,
                                   QevHVar hPrototype) {
  CVar* id = HVar(hID);
  if (!id || !id->IsType(VarID_ExtDLL)) return nullptr;
  // FullName is passed on as given, without the plug-in's name in front; a menu item finds the
  // function only if FullName has the form "<plug-in>.<function>".
  return CExtManager::LoadQevFuncEx(id, FullName, ExportName, ReturnTypeID, HVar(hPrototype));
}

}  // namespace vorn
