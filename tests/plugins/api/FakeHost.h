#pragma once
// A fake host for the client library: a lookup callback over a table that
// knows every name of the host API (a stub answering the entry's failure
// value) until a test removes it, with working entries over a tiny variable
// model for what the library's classes and helpers use, and registered
// functions the test defines. Counts live variables and the plug-in's
// temporaries, so that tests can see what the library creates and deletes.
//
// One host at a time: the entries are plain C functions and reach the host
// through a static pointer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugins/api/ExtAPI.h"

namespace vorn::test {

struct FakeVar {
  explicit FakeVar(int32_t type, std::string name = {});
  ~FakeVar();
  FakeVar(const FakeVar&) = delete;
  FakeVar& operator=(const FakeVar&) = delete;

  int32_t type;
  std::string name;
  FakeVar* parent = nullptr;
  std::string text;                             // string; combo options
  std::string selection;                        // combo selection
  std::vector<std::unique_ptr<FakeVar>> items;  // list
  alignas(8) unsigned char value[16] = {};      // plain values
  int32_t width = 0, height = 0;                // map
  float scale = 0;
  std::vector<unsigned char> block;  // buffer
  int32_t nItems = 0, itemSize = 0;
  int32_t itemType = 0;  // buffer items' type id (0: sized only)
  // Function: return type, prototype, its own result, the body, and the
  // result variable of its last call.
  int32_t returnType = 0;
  std::vector<std::pair<int32_t, std::string>> prototype;
  std::unique_ptr<FakeVar> ownResult;
  std::function<bool(FakeVar* rval, FakeVar* args)> body;
  FakeVar* lastRval = nullptr;

  FakeVar* Item(const std::string& itemName) const;
  FakeVar* Append(std::unique_ptr<FakeVar> item);
  // Plain values of the types the tests use.
  template <class T>
  T Get() const {
    T v;
    std::memcpy(&v, value, sizeof v);
    return v;
  }

  static int Live();
};

inline FakeVar* V(QevHVar h) { return static_cast<FakeVar*>(h); }

// A function the plug-in registered ("qevfunc.LoadFuncEx").
struct RegisteredFunc {
  std::string fullName, exportName;
  int32_t returnType;
  std::vector<std::pair<int32_t, std::string>> prototype;
};

// A menu item the plug-in inserted ("menu.InsertItemEx").
struct InsertedMenuItem {
  std::string funcName, menuText;
  bool runInThread;
};

struct BoxRecord {
  std::string text, caption;
  uint32_t style;
};

class CFakeHost {
 public:
  CFakeHost();
  ~CFakeHost();
  CFakeHost(const CFakeHost&) = delete;
  CFakeHost& operator=(const CFakeHost&) = delete;

  static QevProc Lookup(QevHVar hID, const char* name);
  QevHVar ID() { return &m_id; }
  // The host lacks this dotted name from now on.
  void Remove(const char* dottedName);

  FakeVar& Shared() { return m_shared; }
  // Items of the plug-in's temporary list (what var.CreateTemp appended).
  size_t TempCount() const { return m_temp.items.size(); }
  // A map "Fennmark.mem.shared.project.maps.<name>".
  FakeVar* AddProjectMap(const char* name, int32_t width, int32_t height);
  FakeVar* AddFunction(const char* fullName, int32_t returnType, std::vector<std::pair<int32_t, std::string>> prototype,
                       std::function<bool(FakeVar* rval, FakeVar* args)> body);
  FakeVar* Function(const char* fullName);

  std::vector<std::string> reports;  // app.ReportError
  std::vector<std::string> log;      // app.WriteToLog
  int stubCalls = 0;                 // calls of entries without a fake
  int menuItems = 0;                 // menu.InsertItem2 ids handed out
  std::vector<RegisteredFunc> registered;        // qevfunc.LoadFuncEx
  std::vector<std::string> refuseRegistration;   // names LoadFuncEx refuses
  std::vector<InsertedMenuItem> insertedItems;  // menu.InsertItemEx

  static CFakeHost& Current();
  FakeVar& Temp() { return m_temp; }

 private:
  std::map<std::string, QevProc> m_entries;
  std::map<std::string, std::unique_ptr<FakeVar>> m_functions;
  FakeVar m_id{QEV_TYPE_EXTDLL, "TestPlugin"};
  FakeVar m_shared{QEV_TYPE_VARLIST, "shared"};
  FakeVar m_temp{QEV_TYPE_VARLIST, "TestPlugin"};
};

// Binds g_ExtAPI to a fresh fake host and records the boxes the library
// shows (no program box exists in the test process).
class ClientTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void RecordBox(const char* text, const char* caption, uint32_t style);

  CFakeHost host;
  static inline std::vector<BoxRecord> s_boxes;
};

}  // namespace vorn::test
