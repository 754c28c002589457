#include "core/Var.h"

#include "core/VarFactory.h"
#include "core/VarList.h"

namespace vorn {

CVar::CVar() = default;
CVar::~CVar() { Reset(); }
bool CVar::Create(VarTypeID, const char*, void*) { return false; }
bool CVar::CreateAndGetData(VarTypeID, const char*, void**) { return false; }
bool CVar::ReInit(VarTypeID) { return false; }
void CVar::Reset() {}
bool CVar::Rename(const char* name) {
  m_name = name ? name : "";
  return true;
}
bool CVar::GetData(void** pp) const {
  if (!pp) return false;
  *pp = m_data;
  return m_data != nullptr;
}
bool CVar::GetTypedData(VarTypeID type, void** pp) const { return m_type == type && GetData(pp); }
bool CVar::GetParent(CVar** pp) const {
  if (pp) *pp = m_parent;
  return m_parent != nullptr;
}
int CVar::GetIndex() const { return -1; }
const std::string& CVar::GetFullName(std::string& out) const { return out = m_name; }
std::string CVar::GetFullName() const { return m_name; }
bool CVar::SetDataPtr(void* data, bool, bool owns) {
  m_data = data;
  m_owns = owns;
  return true;
}
void CVar::DetachData() {
  m_data = nullptr;
  m_owns = false;
}
void CVar::FreeData() {}
bool CVar::GetValue(void*) const { return false; }
bool CVar::SetValue(const void*) { return false; }
bool CVar::GetValue2(VarTypeID, void*) const { return false; }
bool CVar::SetValue2(VarTypeID, const void*) { return false; }
bool CVar::IsSameAs(const CVar*) const { return false; }
bool CVar::CopyTo(CVar*) const { return false; }
bool CVar::CopyTo(CVar**) const { return false; }
bool CVar::ToText(std::string& out, bool decorated) const { return VARFAC_FormatDataStr(this, out, decorated); }
std::string CVar::ToText(bool decorated) const {
  std::string s;
  ToText(s, decorated);
  return s;
}
bool CVar::FromText(const char* text) { return VARFAC_StrToData(this, text); }

}  // namespace vorn
