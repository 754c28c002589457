#pragma once
// A plug-in bound inside the test process: the handle variable the host
// gives a plug-in (type 500 "ExtDLL", named like the plug-in), and a lookup
// callback over the host API table, so that code written against the host
// API (the client library's g_ExtAPI, a plug-in's init) reaches the real
// handlers without loading a .qev:
//
//   CHeadlessHost app;                     // the settings tree the handlers use
//   CInProcessPlugin plugin("Quenta");
//   g_ExtAPI.InitAPI(CInProcessPlugin::Lookup, plugin.ID());
//
// The handle stands alone: a loaded plug-in's sits in Extensions.DllHandles,
// which the tests leave to the plug-in loader. Its temporaries go to
// "Fennmark.mem.temp.<name>" of the application living at the time.
#include <string>

#include "core/Var.h"
#include "core/VarList.h"
#include "plugins/api/QevApi.h"

namespace vorn {

class CInProcessPlugin {
 public:
  explicit CInProcessPlugin(const char* name = "TestPlugin");
  ~CInProcessPlugin() = default;
  CInProcessPlugin(const CInProcessPlugin&) = delete;
  CInProcessPlugin& operator=(const CInProcessPlugin&) = delete;

  // The plug-in's hID.
  QevHVar ID() { return &m_handle; }
  const std::string& Name() const { return m_handle.GetName(); }

  // The callback a plug-in gets in ExtInitPlugin, over HostApiFind: the
  // handler of a dotted name; null, silently, for a null hID, a name not in
  // the list or an entry without a handler yet (the client library reports
  // those it asked for).
  static QevProc Lookup(QevHVar hID, const char* name);

  // Items in the plug-in's temporary list; 0 before its first temporary.
  int TempCount() const;

 private:
  CVar m_handle;
};

}  // namespace vorn
