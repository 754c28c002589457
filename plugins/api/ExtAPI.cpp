/*
 * Fills the table of host function pointers by looking up each name once, and holds the calls that
 * need more than the generated wrappers do. InitAPI must run first, since GetFuncHandle works
 * through the callback and ID stored there. Failures meet in ReportError, which picks the host's
 * reporter or a message box. The QEV_HOST_API list is expanded again for binding, querying and
 * counting, so these stay in step with the members.
 */
#include "plugins/api/ExtAPI.h"

#include <cstring>

#include "plugins/api/PluginMsgBox.h"

namespace vorn {

constinit CExtAPI g_ExtAPI;

bool CExtAPI::InitAPI(QevLookupProc lookup, QevHVar hID) {
  if (!lookup) {
    ShowPluginMessageBox("Invalid callback handle", "Fennmark initialisation", kQevBoxOk | kQevBoxIconError);
    return false;
  }
  if (!hID) {
    ShowPluginMessageBox("Invalid ID handle", "Fennmark initialisation", kQevBoxOk | kQevBoxIconError);
    return false;
  }
  // Stored before the binding below, because GetFuncHandle reads both members.
  m_lookup = lookup;
  m_hID = hID;
  // "app.ReportError" comes first, so that every later report reaches the
  // host once it is bound.
#define QEV_CLIENT_BIND(id, name, client, ...) \
  QEV_CLIENT_IF_BOUND_##client(m_##id = reinterpret_cast<QevApiProc_##id>(GetFuncHandle(name));)
  QEV_HOST_API(QEV_CLIENT_BIND)
#undef QEV_CLIENT_BIND
  return true;
}

QevProc CExtAPI::GetFuncHandle(const char* name) {
  if (!m_lookup) {
    ReportError("CExtAPI::GetFuncHandle error - API not initialised");
    return nullptr;
  }
  QevProc proc = m_lookup(m_hID, name);
  if (!proc) ReportError("CExtAPI::GetFuncHandle error - Function not found");
  return proc;
}

// Works at any stage: before "app.ReportError" is bound, even a failed lookup of that very name
// ends in the box.
void CExtAPI::ReportError(const char* text) {
  if (m_app_ReportError) {
    m_app_ReportError(m_hID, text ? text : "");
    return;
  }
  ShowPluginMessageBox(text, "Fennmark error", kQevBoxOk | kQevBoxIconError);
}

void CExtAPI::ReportUnbound(const char* text) { ReportError(text); }

void CExtAPI::WriteToLog(const char* text) {
  if (!m_app_WriteToLog) {
    ReportUnbound("CExtAPI::WriteToLog error - function not found");
    return;
  }
  m_app_WriteToLog(m_hID, text ? text : "");
}

// Names with client column 0 expand to nothing, so they give false even if the host has them.
bool CExtAPI::IsBound(const char* dottedName) const {
  if (!dottedName) return false;
#define QEV_CLIENT_IS_BOUND(id, name, client, ...) \
  QEV_CLIENT_IF_BOUND_##client(if (std::strcmp(dottedName, name) == 0) return m_##id != nullptr;)
  QEV_HOST_API(QEV_CLIENT_IS_BOUND)
#undef QEV_CLIENT_IS_BOUND
  return false;
}

int CExtAPI::CountBound() const {
  int count = 0;
// The comparison adds 1 for a bound pointer and 0 for a null one.
#define QEV_CLIENT_COUNT(id, name, client, ...) QEV_CLIENT_IF_BOUND_##client(count += m_##id != nullptr;)
  QEV_HOST_API(QEV_CLIENT_COUNT)
#undef QEV_CLIENT_COUNT
  return count;
}

bool CExtAPI::var_Delete(QevHVar* phVar) {
  if (!m_var_Delete) {
    ReportUnbound("CExtAPI::var_Delete error - function not found");
    return false;
  }
  // A null phVar still reaches the host, as a null handle.
  const bool deleted = m_var_Delete(m_hID, phVar ? *phVar : nullptr);
  if (deleted && phVar) *phVar = nullptr;
  return deleted;
}

bool CExtAPI::combosel_SetOptions(QevHVar hCS, const char* options, const char* selection) {
  if (!combosel_SetOptions(hCS, options)) {
    ReportError("CExtAPI::combosel_SetOptions error - cannot set options");
    return false;
  }
  // On failure here the options already set are not rolled back.
  if (!combosel_SetCurSel(hCS, selection)) {
    ReportError("CExtAPI::combosel_SetOptions error - cannot set current selection");
    return false;
  }
  return true;
}

// An unbound menu_InsertItem2 also yields -1, hence false.
bool CExtAPI::menu_AddItem(const char* funcName, const char* menuPath) {
  return menu_InsertItem2(funcName, menuPath, 0, 0) != -1;
}

}  // namespace vorn
