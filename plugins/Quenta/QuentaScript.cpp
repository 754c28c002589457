/*
 * Sets up and tears down the state of one run and reports its errors. The constructor enters its
 * own address in a process-wide set and creates a root list in the host, from which the return
 * value, the temporaries and the list for `new` hang. IsLive only looks an address up in that set
 * and does not dereference it, so the handle of an ended run can be tested. RunContext is separate
 * for each thread and needs no lock.
 */
#include "plugins/Quenta/QuentaScript.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "plugins/api/PluginTypes.h"

namespace vorn::quenta {

namespace {

std::mutex g_liveLock;
std::unordered_set<const void*>& LiveScripts() {
  static std::unordered_set<const void*> live;
  return live;
}

}  // namespace

CqScript::CqScript() {
  {
    std::lock_guard lock(g_liveLock);
    LiveScripts().insert(this);
  }
  // On refusal the return value stays null and IsValid gives false; the address is in the live set
  // all the same until the destructor removes it.
  if (!m_root.Create(QEV_TYPE_VARLIST)) return;
  m_rval = NewTemp(QEV_TYPE_BOOL);
  m_newList = NewTemp(QEV_TYPE_VARLIST);
}

CqScript::~CqScript() {
  std::lock_guard lock(g_liveLock);
  LiveScripts().erase(this);
}

bool CqScript::IsLive(const void* address) {
  if (!address) return false;
  std::lock_guard lock(g_liveLock);
  return LiveScripts().count(address) != 0;
}

void CqScript::ReportError(const std::string& message, int line) const {
  if (line < 0) line = curLine;
  const char* text = (line >= 0 && line < GetLineCount()) ? lines[size_t(line)].c_str() : "";
  g_ExtAPI.ReportError(Format("Quenta error: %s\r\n - Line %d: '%s'", message.c_str(), line + 1, text).c_str());
}

QevHVar CqScript::NewTemp(int32_t typeID) {
  return m_root.GetHandle() ? g_ExtAPI.list_CreateItem(m_root.GetHandle(), typeID, nullptr) : nullptr;
}

QevHVar CqScript::NewVariable(int32_t typeID) {
  QevHVar h = m_newList ? g_ExtAPI.list_CreateItem(m_newList, typeID, nullptr) : nullptr;
  if (h) m_made.insert(h);
  return h;
}

CqScript::EDelete CqScript::DeleteVariable(QevHVar h) {
  // A deleted handle stays in m_made, so without this test a second `delete` would pass as a first
  // one.
  if (m_deleted.count(h)) return EDelete::kAlreadyDeleted;
  if (!m_made.count(h)) return EDelete::kNotOurs;
  m_deleted.insert(h);
  return EDelete::kDeleted;
}

const std::vector<int32_t>* CqScript::PrototypeTypes(QevHVar hFunc) {
  if (auto it = m_protoTypes.find(hFunc); it != m_protoTypes.end()) return &it->second;
  CqList proto;
  if (!proto.GetHandle() || !g_ExtAPI.qevfunc_GetArgListPrototype(hFunc, proto.GetHandle())) return nullptr;
  std::vector<int32_t> types;
  for (int32_t i = 0, n = proto.nItems(); i < n; ++i) types.push_back(g_ExtAPI.var_GetTypeID(proto.GetItemI(i)));
  // An unordered_map keeps its elements in place when it grows, so pointers returned earlier stay
  // valid.
  return &m_protoTypes.emplace(hFunc, std::move(types)).first->second;
}

SRunContext& RunContext() {
  thread_local SRunContext context;
  return context;
}

bool CalcStillBusy() {
  CqFunc isBusy;
  if (!isBusy.GetFunc("calcman.IsBusy")) return true;
  QevHVar result = isBusy.Execute(nullptr);
  bool busy = true;
  if (result) g_ExtAPI.var_GetValueEx(result, QEV_TYPE_BOOL, &busy);
  return busy;
}

bool Fail(const char* scope, const std::string& reason) {
  g_ExtAPI.ReportError(("Quenta::" + std::string(scope) + " error:\r\n - " + reason).c_str());
  return false;
}

bool FailLog(const char* scope, const std::string& reason) {
  g_ExtAPI.WriteToLog(("Quenta::" + std::string(scope) + " error:\r\n - " + reason).c_str());
  return false;
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

}  // namespace vorn::quenta
