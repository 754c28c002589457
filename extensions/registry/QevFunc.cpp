/*
 * Binds functions to host entries or plug-in exports and carries out their calls, directly or on
 * pooled worker threads. Create and LoadFromDLL both bind through CreateFor, which publishes the
 * entry last. A call passes through CallChecked when it must be counted into a plug-in or its
 * result variable rebuilt; Invoke then runs the entry and hands failures to AfterException or
 * AfterFailure. A threaded call gives a heap record to a worker, which makes the same CallFunction
 * call and then lists itself as finished, so that a later threaded call or WaitForThreadedCalls
 * can join it.
 */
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
#include "core/hostui/HostUi.h"
#include "platform/Thread.h"

namespace vorn {

const char* const kHostPluginName = "Vorn-CORE";

namespace {

// Style of the exception questions: Yes/No with the stop icon.
constexpr unsigned kExceptionQueryStyle = MB_YESNO | MB_ICONSTOP;

// Per thread, because the exception and the answer belong to the thread whose call failed.
// AfterException sets it just before rethrowing.
thread_local bool t_userChoseExit = false;
// Null until SetQevLibraryOf installs a resolver; until then QevLibraryOf finds no library and
// LoadFromDLL fails.
std::atomic<QevLibraryResolver> g_libraryOf{nullptr};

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
// Ids of workers that are done but not yet joined; their thread objects are still in g_threads.
std::vector<std::thread::id> g_finished;
int g_running = 0;

// Moves the finished workers into out and leaves the joining to the caller, after the lock is
// released. The caller must hold g_poolLock.
void JoinFinishedLocked(std::vector<std::thread>& out) {
  for (auto it = g_threads.begin(); it != g_threads.end();) {
    if (std::find(g_finished.begin(), g_finished.end(), it->get_id()) != g_finished.end()) {
      // The id goes together with its thread: the system may give a joined thread's id to a new
      // one, which a leftover entry would make look finished.
      g_finished.erase(std::find(g_finished.begin(), g_finished.end(), it->get_id()));
      out.push_back(std::move(*it));
      it = g_threads.erase(it);
    } else {
      ++it;
    }
  }
}

// Everything one threaded call needs, on the heap because it outlives CallFunctionThreaded.
// QevfuncThreadProc deletes it.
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

// A list without a parent is deleted directly. One that sits in a varlist is removed through that
// list, since a plain delete would leave the list holding a dangling pointer. With any other
// parent it stays in place and only a warning is logged.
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

// Takes ownership of rec and deletes it on each return path. It runs on a worker, or on the
// caller's own thread when no worker could be started.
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
    // Any answer other than Yes counts as the wish to exit.
    if (QueryUser(text, kExceptionQueryStyle, IDYES) != IDYES) {
      // "No = exit": the program closes in order; the exception ends here,
      // at the thread's boundary, instead of ending the process.
      t_userChoseExit = false;
      WriteLogStr("QevFunc::QevfuncThreadProc - exit requested by user");
      CHostUiCall().Shell().ForceShutdown();
      delete rec;
      return 0;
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
  return CreateFor(entry, funcName, returnType, proto, nullptr, std::string());
}

bool CQevFunc::CreateFor(QevFuncProc entry, const char* funcName, VarTypeID returnType, const CVarList* proto,
                         const std::shared_ptr<CQevOwner>& owner, const std::string& pluginName) {
  const char* name = funcName ? funcName : "";
  if (!entry) {
    ReportErrorF("CQevFunc::Create error:\r\n - Invalid function pointer for '%s'", name);
    SetEntry(nullptr);
    m_funcName = name;  // so that a later call can say which function is missing
    return false;
  }
  // A function that is bound again still has the result variable and prototype of its former
  // binding; both are replaced, not added to.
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
  m_funcName = name;
  // m_returnType must match the type m_rval was just created with, because CallFunction compares
  // the two to choose the inline path.
  m_returnType = returnType;
  // A rebinding keeps its owner and name: calls may be reading them.
  if (m_owner != owner) m_owner = owner;
  if (m_pluginName != pluginName) m_pluginName = pluginName;
  // Remembers which load supplied the entry, for IsCutFrom; a host function keeps 0.
  m_boundGeneration = owner ? owner->GetGeneration() : 0;
  // Last on purpose: SetEntry reads m_owner to decide whether the inline host path may be used,
  // and a call that sees the new entry must also find the name, type and prototype in place.
  SetEntry(entry);
  return true;
}

void SetQevLibraryOf(QevLibraryResolver resolver) { g_libraryOf.store(resolver); }

IQevLibrary* QevLibraryOf(CVar* dllVar) {
  // Loaded once, so the null test and the call use the same resolver even if another thread
  // installs a new one in between.
  const QevLibraryResolver libraryOf = g_libraryOf.load();
  return dllVar && dllVar->IsType(VarID_ExtDLL) && libraryOf ? libraryOf(dllVar) : nullptr;
}

bool CQevFunc::LoadFromDLL(CVar* dllVar, const char* exportName, VarTypeID returnType, const CVarList* proto) {
  const char* name = exportName ? exportName : "";
  IQevLibrary* library = QevLibraryOf(dllVar);
  if (!library) {
    ReportErrorF("CQevFunc::LoadFromDLL error:\r\n - Invalid DLL handle for function '%s'", name);
    return false;
  }
  const std::string& plugin = dllVar->GetName();
  QevFuncProc entry = library->LoadProc(name);
  if (!entry) {
    ReportErrorF("CQevFunc::LoadFromDLL error:\r\n - Failed to load function '%s' from plugin '%s'", name,
                 plugin.c_str());
    // Named, so that a call says which function of which plug-in is missing.
    SetEntry(nullptr);
    m_funcName = name;
    m_pluginName = plugin;
    // With the owner and generation kept, a later load may bind the missing export: recorded at
    // generation 1, it passes IsCutFrom once the plug-in is armed again at generation 2.
    m_owner = library->GetOwner();
    m_boundGeneration = m_owner ? m_owner->GetGeneration() : 0;
    return false;
  }
  if (!CreateFor(entry, name, returnType, proto, library->GetOwner(), plugin)) {
    ReportErrorF("CQevFunc::LoadFromDLL error:\r\n - Call to Create failed for function '%s' from plugin '%s'", name,
                 plugin.c_str());
    return false;
  }
  return true;
}

bool CQevFunc::IsCutFrom(const CQevOwner* owner) const {
  // The generation test keeps a second registration within one load a duplicate. A function bound
  // at generation 2 and then unbound is refused while the owner is still at 2 and accepted at 3.
  return owner && m_owner.get() == owner && !IsLoaded() && m_boundGeneration != owner->GetGeneration();
}

bool CQevFunc::SetPluginName(const char* name) {
  m_pluginName = name ? name : "";
  return true;
}

bool CQevFunc::CallChecked(CVar* hArgs, CVar* rval) {
  // A plug-in function counts itself into its plug-in for the whole call, so
  // the library cannot close under it.
  CQevOwner::CCall inside(m_owner.get());
  // The entry is read only after the call has been counted in. Read earlier, it could point into a
  // library that closes before the count is taken.
  const QevFuncProc entry = inside ? m_entry.load() : nullptr;
  if (!entry) {
    ReportErrorF(
        "CQevFunc::CallFunction error:\r\n - The function '%s' in the plugin '%s' has not been loaded correctly.",
        m_funcName.c_str(), m_pluginName.c_str());
    return false;
  }
  // A variable of another type is re-created, losing its old value: an int passed to a function
  // returning bool comes back as a bool named "rval".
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
  return Invoke(entry, hArgs, rval);
}

// Must run inside a catch block, since the bare throw passes on the exception being handled there;
// outside one it would end the process.
bool CQevFunc::AfterException() {
  std::string text = StrFormat(
      "The function '%s' in the plugin '%s' has failed with an exception. You may be able to continue "
      "with your session, but some data may have been corrupted.\r\n\r\nWould you like to continue? "
      "(Yes = continue, No = exit)",
      m_funcName.c_str(), m_pluginName.c_str());
  if (QueryUser(text, kExceptionQueryStyle, IDYES) != IDYES) {
    // Marked before the rethrow, so that the code at the thread's boundary can tell a chosen exit
    // from an ordinary exception.
    t_userChoseExit = true;
    throw;
  }
  LogExceptionIgnored();
  return false;
}

// The caller gets the same false as after an ignored exception, but here the user is not asked.
bool CQevFunc::AfterFailure() const {
  WriteLogStr(StrFormat("CQevFunc::CallFunction error:\r\n - The function '%s' in the plugin '%s' returned an error.",
                        m_funcName.c_str(), m_pluginName.c_str()));
  return false;
}

// The worker uses this function, hArgs and hRval by pointer, so all three must stay alive until
// the call has ended. True says that the call was handed over or run, not that it succeeded.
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
      // Counted after the start without a race: the worker needs g_poolLock to count itself out,
      // and this thread still holds it. If the start throws, nothing has been counted.
      ++g_running;
      started = true;
    } catch (const std::system_error&) {}
  }
  // These workers have already given up the lock, so joining them waits only for the last of their
  // thread exit.
  for (auto& t : done) t.join();
  // No thread to be had: run the call here rather than lose it.
  if (!started) QevfuncThreadProc(rec);
  return true;
}

bool TakeUserExitRequest() {
  const bool chose = t_userChoseExit;
  t_userChoseExit = false;
  return chose;
}

// Must not be called from a worker, whose own place in g_running would keep the wait from ending.
// The count returned includes workers that finished earlier but had not been joined yet.
int WaitForThreadedCalls() {
  std::list<std::thread> all;
  {
    std::unique_lock lock(g_poolLock);
    g_poolCv.wait(lock, [] { return g_running == 0; });
    all.swap(g_threads);
    // These ids belong to the threads just taken out; kept, they could match a later worker that
    // was given the same id.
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
  // The registry calls this each time it fetches its list; call_once makes repeats cheap and holds
  // concurrent first callers until both types are registered.
  std::call_once(once, [] {
    VARFAC_RegisterType(VarID_QevFunc, "QevFunc", VarTypeHooksFor<CQevFunc>());
    VARFAC_RegisterType(VarID_ExtMenuOption, "ExtMenuOption", VarTypeHooksFor<ExtMenuOption>());
  });
}

}  // namespace vorn
