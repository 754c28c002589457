#include "core/VarFactory.h"

namespace vorn {

VarTypeID VARFAC_VarTypeInt(const char*, bool) { return 0; }
bool VARFAC_GetTypeStr(VarTypeID, std::string& out, bool) {
  out.clear();
  return false;
}
std::string VARFAC_TypeName(VarTypeID) { return {}; }
int VARFAC_GetDataSize(VarTypeID) { return -1; }
bool VARFAC_IsKnownType(VarTypeID) { return false; }
bool VARFAC_CreateData(VarTypeID, void**) { return false; }
bool VARFAC_DeleteData(VarTypeID, void*) { return false; }
bool VARFAC_CompareData(VarTypeID, const void*, const void*) { return false; }
bool VARFAC_CopyValues(VarTypeID, const void*, void*) { return false; }
bool VARFAC_FormatDataStr(const CVar*, std::string& out, bool) {
  out.clear();
  return false;
}
bool VARFAC_StrToData(CVar*, const char*) { return false; }
bool VARFAC_CastVar(const CVar*, CVar*) { return false; }
bool VARFAC_RegisterType(VarTypeID, const char*, const VarTypeHooks&, const char* const*, int) {
  return false;
}
bool VARFAC_UnregisterType(VarTypeID) { return false; }
bool VARFAC_IsRegistered(VarTypeID) { return false; }
const VarTypeHooks* VARFAC_GetHooks(VarTypeID) { return nullptr; }
bool VARFAC_HasXmlForm(VarTypeID) { return false; }

}  // namespace vorn
