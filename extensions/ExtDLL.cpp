#include "extensions/ExtDLL.h"

#include <mutex>

#include "core/Report.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"

namespace vorn {

CExtDLL::CExtDLL() = default;
CExtDLL::~CExtDLL() = default;

bool GetDllHandleByName(const char* name, CExtDLL** ppDll) {
  if (!name || !*name || !ppDll) {
    ReportError("CExtManager::GetDllHandle error:\r\n - invalid module name");
    return false;
  }
  CExtDLL* dll = nullptr;
  bool haveList = false;
  if (CSettingsTree* tree = GetSettingsTree()) {
    CSettingsTree::CLock lock(*tree);
    if (CVarList* handles = tree->AppVarList.FindData<CVarList>("Extensions.DllHandles")) {
      haveList = true;
      const int i = handles->FindItemA(name);
      if (i >= 0 && handles->At(i)->IsType(VarID_ExtDLL)) dll = static_cast<CExtDLL*>(handles->At(i)->GetDataPtr());
    }
  }
  if (!haveList) {
    ReportError("CExtManager::GetDllHandle error:\r\n - cannot get DLL list");
    return false;
  }
  if (!dll) {
    ReportError("CExtManager::GetDllHandle error:\r\n - Cannot create DLL handle");
    return false;
  }
  *ppDll = dll;
  return true;
}

bool RegisterExtDllVarType() {
  VarTypeHooks hooks = VarTypeHooksFor<CExtDLL>();
  return VARFAC_RegisterType(VarID_ExtDLL, "ExtDLL", hooks);
}

bool RegisterExtensionTypes() {
  static std::once_flag once;
  static bool result = false;
  std::call_once(once, [] { result = RegisterExtDllVarType(); });
  return result;
}

}  // namespace vorn
