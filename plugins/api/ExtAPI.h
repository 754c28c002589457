#pragma once
// CExtAPI: a plug-in's table of the host API. The host hands a plug-in only
// the lookup callback and its ID handle (ExtInitPlugin); InitAPI binds the
// 147 names the library uses (QevHostApi.h, client column) into one pointer
// each, and from then on plug-in code calls the host through the wrappers:
// CExtAPI::var_Create for "var.Create", and so on, each with the entry's
// arguments after hID.
//
// A wrapper is one null test and the call, inline. An unbound name costs
// one report per call, "CExtAPI::<wrapper> error - function not found", and
// the entry's failure value (false, 0, null; 0.0 for map_GetHorizScale, -1
// for menu_InsertItem2). Reports go to the host's "app.ReportError"; while
// that is unbound, into a message box captioned "Fennmark error".
//
// Each plug-in holds one table, g_ExtAPI, constant-initialised to zero at
// load. Threads: InitAPI writes the table on the host's UI thread before
// any other call into the plug-in; afterwards it is only read, from any
// thread, without a lock.
#include "plugins/api/QevHostApi.h"

namespace vorn {

#define QEV_CLIENT_IF_BOUND_0(...)
#define QEV_CLIENT_IF_BOUND_1(...) __VA_ARGS__
#define QEV_CLIENT_IF_BOUND_2(...) __VA_ARGS__
#define QEV_CLIENT_IF_WRAPPED_0(...)
#define QEV_CLIENT_IF_WRAPPED_1(...) __VA_ARGS__
#define QEV_CLIENT_IF_WRAPPED_2(...)
#define QEV_CLIENT_CALL_ARGS(...) (m_hID __VA_OPT__(, ) __VA_ARGS__)

class CExtAPI {
 public:
  constexpr CExtAPI() = default;
  CExtAPI(const CExtAPI&) = delete;
  CExtAPI& operator=(const CExtAPI&) = delete;

  // Checks both handles ("Invalid callback handle", "Invalid ID handle" in
  // a box captioned "Fennmark initialisation"; false, table unchanged),
  // stores them and binds every name afresh. A name the host lacks is
  // reported and stays null; binding never fails for it.
  bool InitAPI(QevLookupProc lookup, QevHVar hID);
  // One lookup through the stored callback; reports a missing name.
  QevProc GetFuncHandle(const char* name);
  void ReportError(const char* text);
  void WriteToLog(const char* text);

  QevHVar GetIDHandle() const { return m_hID; }
  // Whether a dotted name of the host API is bound in this table.
  bool IsBound(const char* dottedName) const;
  int CountBound() const;

  // ---- One wrapper per bound name ----
#define QEV_CLIENT_WRAPPER(id, name, client, ret, fail, params, args) \
  QEV_CLIENT_IF_WRAPPED_##client(ret id params {                      \
    if (m_##id) [[likely]]                                            \
      return m_##id QEV_CLIENT_CALL_ARGS args;                        \
    ReportUnbound("CExtAPI::" #id " error - function not found");     \
    return fail;                                                      \
  })
  QEV_HOST_API(QEV_CLIENT_WRAPPER)
#undef QEV_CLIENT_WRAPPER

  // Deletes the variable; when the host agrees, the caller's handle becomes
  // null. A refusal leaves it as it was.
  bool var_Delete(QevHVar* phVar);
  // Sets the options, then the selection.
  bool combosel_SetOptions(QevHVar hCS, const char* options, const char* selection);
  // The plug-in's own menu item; true unless the host answered -1.
  bool menu_AddItem(const char* funcName, const char* menuPath);

  // ---- Host functions of the registry, called by name ----
  // The project map of a name code ("HF", "DM" ...), or null. The handle
  // belongs to the project: attach it, never own it. Each call has a result
  // variable of its own, so callers on two threads never read each other's
  // map.
  QevHVar project_GetMap(const char* mapName);
  // The function's result variable, referring to the project's settings.
  QevHVar project_GetSettingsList();
  // The project file's path (the host's text), or null.
  const char* project_GetProjectFilename();

 private:
  [[gnu::cold]] void ReportUnbound(const char* text);

  QevHVar m_hID = nullptr;
  QevLookupProc m_lookup = nullptr;
#define QEV_CLIENT_POINTER(id, name, client, ...) QEV_CLIENT_IF_BOUND_##client(QevApiProc_##id m_##id = nullptr;)
  QEV_HOST_API(QEV_CLIENT_POINTER)
#undef QEV_CLIENT_POINTER
};

// The plug-in's one table.
extern constinit CExtAPI g_ExtAPI;

}  // namespace vorn

// The plug-in's version, from vorn_add_plugin; needs no binding, so the host
// may ask before ExtInitPlugin.
extern "C" QEV_EXPORT const char* ExtGetApiVersion(void);
