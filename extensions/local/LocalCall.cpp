/*
 * Runs the checks that local functions share. Results are tested for presence, type and storage
 * before a value goes in, and arguments are read from the list that ArgList finds in the argument
 * variable. A failed check goes through Fail, whose false lets callers chain checks with && and
 * ||; reads by name and the service lookups fail silently.
 */
#include "extensions/local/LocalCall.h"

#include "core/Report.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "project/MapGroup.h"

namespace vorn {

bool CLocalCall::Fail(const std::string& reason) const {
  ReportErrorF("%s error:\r\n - %s", m_name, reason.c_str());
  return false;
}

bool CLocalCall::HasRval() const { return m_rval || Fail("invalid rval handle"); }

bool CLocalCall::TestRval(VarTypeID type) const {
  return HasRval() && (m_rval->IsType(type) || Fail("rval is incorrect type"));
}

void* CLocalCall::RvalStorage(VarTypeID type) const {
  if (!HasRval()) return nullptr;
  if (!m_rval->IsType(type) || !m_rval->GetDataPtr()) {
    Fail("cannot retrieve rval data");
    return nullptr;
  }
  return m_rval->GetDataPtr();
}

bool CLocalCall::SetRval(VarTypeID type, const void* value, const char* reason) const {
  return (m_rval && m_rval->IsType(type) && m_rval->GetDataPtr() && m_rval->SetValue(value)) || Fail(reason);
}

bool CLocalCall::StartRval(VarTypeID type, const void* value, const char* reason) const {
  return HasRval() && SetRval(type, value, reason);
}

bool CLocalCall::StartRvalHandle(const char* reason) const {
  // The value to store is itself a pointer, so the address of this null is passed; passing null
  // directly would hand SetValue no value to read.
  const CVar* none = nullptr;
  return HasRval() && SetRval(VarID_hvar, &none, reason);
}

bool CLocalCall::StartRvalPtr(const char* reason) const {
  const void* none = nullptr;
  return HasRval() && SetRval(VarID_voidptr, &none, reason);
}

bool CLocalCall::SetRvalRef(CVarList* list, const char* reason) const {
  if (!m_rval || !list || !m_rval->IsType(VarID_varlist)) return Fail(reason);
  return m_rval->SetDataPtr(list, true, false) || Fail(reason);
}

bool CLocalCall::ArgList(const char* nullReason, const char* notListReason) {
  if (!m_args) return Fail(nullReason);
  m_list = m_args->As<CVarList>();
  return m_list || Fail(notListReason);
}

// Gives false, without a message, until ArgList has set m_list, and for an index past the end:
// with two arguments, index 2 fails. The callers add the wording.
bool CLocalCall::ReadArg(int index, VarTypeID type, void* out) const {
  const CVar* arg = m_list && index < m_list->GetCount() ? m_list->At(index) : nullptr;
  return arg && arg->IsType(type) && arg->GetDataPtr() && arg->GetValue(out);
}

bool CLocalCall::ArgOfR(int index, VarTypeID type, void* out, const char* reason) const {
  return ReadArg(index, type, out) || Fail(reason);
}

bool CLocalCall::ArgOf(int index, VarTypeID type, void* out, const char* name) const {
  return ReadArg(index, type, out) || Fail(std::string("cannot get ") + name + " arg");
}

// Writes to out only when name, type and storage all fit, so the default that Named put there
// survives otherwise.
void CLocalCall::NamedOf(const char* name, VarTypeID type, void* out) const {
  const int index = m_list ? m_list->FindItemA(name) : -1;
  const CVar* arg = index >= 0 ? m_list->At(index) : nullptr;
  if (arg && arg->IsType(type) && arg->GetDataPtr()) arg->GetValue(out);
}

CMapGroup* LocalProject() { return GetMapGroup(); }

bool LocalShuttingDown() {
  const CSession* session = GetSession();
  return session && session->IsShuttingDown();
}

CVar* LocalTreeVar(const char* path) {
  CVar* var = nullptr;
  WithSettingsTree([&](CVarList& tree) { var = tree.Find(path); });
  return var;
}

}  // namespace vorn
