#include "extensions/registry/QevFunc.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "platform/Thread.h"

namespace vorn {

const char* const kHostPluginName = "Vorn-CORE";

namespace {

// Style of the exception questions: Yes/No with the stop icon.
constexpr unsigned kExceptionQueryStyle = MB_YESNO | MB_ICONSTOP;

void LogExceptionIgnored() {
  WriteLogStr("*********************************************");
  WriteLogStr("*         Exception ignored by user         *");
  WriteLogStr("*********************************************");
}

// Workers of threaded calls, so that shutdown and tests can wait for them.
// g_poolLock guards everything here; it is never held while a call runs.
std::mutex g_poolLock;
std::condition_variable g_poolCv;
std::list<std::thread> g_threads;
std::vector<std::thread::id> g_finished;
int g_running = 0;

void JoinFinishedLocked(std::vector<std::thread>& out) {
  for (auto it = g_threads.begin(); it != g_threads.end();) {
    if (std::find(g_finished.begin(), g_finished.end(), it->get_id()) != g_finished.end()) {
      g_finished.erase(std::find(g_finished.begin(), g_finished.end(), it->get_id()));
      out.push_back(std::move(*it));
      it = g_threads.erase(it);
    } else {
      ++it;
    }
  }
}

struct ThreadedCall {
  CQevFunc* func = nullptr;
  CVar* args = nullptr;
  CVar* rval = nullptr;
  bool deleteArgs = false;
  // The result of a call made without a result variable is dropped: it goes
  // here rather than into the function's own variable, which a caller on
  // another thread may be reading.
  CVar ownRval;
};

void DeleteArgList(CVar* args) {
  CVar* parent = nullptr;
  if (!args->GetParent(&parent)) {
    delete args;
    return;
  }
  if (!parent->IsType(VarID_varlist)) {
    WriteLogStr("QevFunc::QevfuncThreadProc warning: arg list parent is not a list. Memory leak possible!");
    return;
  }
  CVarList* list = parent->As<CVarList>();
  if (!list) {
    WriteLogStr("QevFunc::QevfuncThreadProc warning: cannot get arg list parent. Memory leak possible!");
    return;
  }
  int index = list->FindVar(args);
  if (index < 0) {
    WriteLogStr("QevFunc::QevfuncThreadProc warning: cannot delete arg list in parent. Memory leak possible!");
    return;
  }
  list->DeleteItemI(index);
}

unsigned QevfuncThreadProc(ThreadedCall* rec) {
  if (!rec || !rec->func) {
    delete rec;
    return static_cast<unsigned>(-1);
  }
  try {
    rec->func->CallFunction(rec->args, rec->rval ? rec->rval : &rec->ownRval);
    if (rec->deleteArgs && rec->args) DeleteArgList(rec->args);
  } catch (...) {
    std::string text = StrFormat(
        "The function '%s' in the plugin '%s' has failed with an exception in a threaded call. "
        "You may be able to continue with your session, but some data may have been "
        "corrupted.\r\n\r\nWould you like to continue? (Yes = continue, No = exit)",
        rec->func->GetFuncName().c_str(), rec->func->GetPluginName().c_str());
    if (QueryUser(text, kExceptionQueryStyle, IDYES) != IDYES) {
      delete rec;
      throw;  // "No = exit": the exception ends the program
    }
    LogExceptionIgnored();
  }
  delete rec;
  return 0;
}

}  // namespace

CQevFunc::CQevFunc() = default;
CQevFunc::~CQevFunc() = default;

bool CQevFunc::Create(QevFuncProc entry, const char* funcName, VarTypeID returnType, const CVarList* proto) {
  const char* name = funcName ? funcName : "";
  if (!entry) {
    ReportErrorF("CQevFunc::Create error:\r\n - Invalid function pointer for '%s'", name);
    m_entry = nullptr;
    m_funcName = name;  // so that a later call can say which function is missing
    return false;
  }
  if (m_rval.IsCreated()) m_rval.Reset();
  if (!m_rval.Create(returnType, "rval")) {
    ReportErrorF("CQevFunc::Create error:\r\n - Failed to create return value wrapper for function '%s'", name);
    return false;
  }
  m_proto.DeleteAll();
  if (proto) {
    for (int i = 0; i < proto->GetCount(); ++i) {
      CVar* item = proto->At(i);
      if (!item) {
        ReportErrorF("CQevFunc::Create error:\r\n - Failed to retrieve arg %d in function '%s'", i, name);
        return false;
      }
      if (!m_proto.Create(item->GetType(), item->GetName().c_str())) {
        ReportErrorF("CQevFunc::Create error:\r\n - Failed to create arg %d ('%s') in prototype for function '%s'", i,
                     item->GetName().c_str(), name);
        return false;
      }
    }
  }
  m_entry = entry;
  m_funcName = name;
  m_returnType = returnType;
  m_ownerDll = nullptr;
  m_pluginName.clear();
  return true;
}

bool CQevFunc::SetPluginName(const char* name) {
  m_pluginName = name ? name : "";
  return true;
}

bool CQevFunc::CallFunction(CVar* hArgs, CVar* hRval) {
  CVar* rval = hRval ? hRval : &m_rval;
  if (!m_entry) {
    ReportErrorF(
        "CQevFunc::CallFunction error:\r\n - The function '%s' in the plugin '%s' has not been loaded correctly.",
        m_funcName.c_str(), m_pluginName.c_str());
    return false;
  }
  if (rval->GetType() != m_returnType) {
    // The variable may sit in a list; keep that link across the re-creation.
    CVar* parent = rval->GetParentVar();
    rval->Reset();
    bool made = rval->Create(m_returnType, "rval");
    rval->SetParent(parent);
    if (!made) {
      ReportErrorF(
          "CQevFunc::CallFunction error:\r\n - Failed to create return value wrapper (type = '%s', ID = %d) "
          "for function '%s' in the plugin '%s'.",
          VARFAC_TypeName(m_returnType).c_str(), m_returnType, m_funcName.c_str(), m_pluginName.c_str());
      return false;
    }
  }
  bool ok = false;
  try {
    ok = m_entry(rval, hArgs);
  } catch (...) {
    std::string text = StrFormat(
        "The function '%s' in the plugin '%s' has failed with an exception. You may be able to continue "
        "with your session, but some data may have been corrupted.\r\n\r\nWould you like to continue? "
        "(Yes = continue, No = exit)",
        m_funcName.c_str(), m_pluginName.c_str());
    if (QueryUser(text, kExceptionQueryStyle, IDYES) != IDYES) throw;
    LogExceptionIgnored();
    return false;
  }
  if (!ok) {
    WriteLogStr(StrFormat("CQevFunc::CallFunction error:\r\n - The function '%s' in the plugin '%s' returned an error.",
                          m_funcName.c_str(), m_pluginName.c_str()));
    return false;
  }
  return true;
}

bool CQevFunc::CallFunctionThreaded(CVar* hArgs, CVar* hRval, bool deleteArgs, int priority) {
  auto* rec = new ThreadedCall{this, hArgs, hRval, deleteArgs, {}};
  std::vector<std::thread> done;
  bool started = false;
  {
    // The thread object enters the pool under the lock it ends with, so a
    // waiter never misses it.
    std::lock_guard lock(g_poolLock);
    JoinFinishedLocked(done);
    try {
      g_threads.emplace_back([rec, priority] {
        SetCurrentThreadPriority(priority);
        QevfuncThreadProc(rec);
        std::lock_guard inner(g_poolLock);
        g_finished.push_back(std::this_thread::get_id());
        --g_running;
        g_poolCv.notify_all();
      });
      ++g_running;
      started = true;
    } catch (const std::system_error&) {}
  }
  for (auto& t : done) t.join();
  // No thread to be had: run the call here rather than lose it.
  if (!started) QevfuncThreadProc(rec);
  return true;
}

int WaitForThreadedCalls() {
  std::list<std::thread> all;
  {
    std::unique_lock lock(g_poolLock);
    g_poolCv.wait(lock, [] { return g_running == 0; });
    all.swap(g_threads);
    g_finished.clear();
  }
  int n = 0;
  for (auto& t : all) {
    t.join();
    ++n;
  }
  return n;
}

int GetRunningThreadedCalls() {
  std::lock_guard lock(g_poolLock);
  return g_running;
}

void RegisterQevFuncTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    VARFAC_RegisterType(VarID_QevFunc, "QevFunc", VarTypeHooksFor<CQevFunc>());
    VARFAC_RegisterType(VarID_ExtMenuOption, "ExtMenuOption", VarTypeHooksFor<ExtMenuOption>());
  });
}

}  // namespace vorn
