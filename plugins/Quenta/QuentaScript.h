#pragma once
// CqScript: the state of one Quenta run (or one test compilation), created
// when the run starts and destroyed at its end, and the error reporter that
// turns a message and a line into the user's script error.
//
// Everything a run makes in the host lives in one host temporary list of
// the plug-in ("Fennmark.mem.temp.Quenta"): declared variables, literals,
// argument prototypes, block results and the variables `new` makes. Called
// functions see them as ordinary host variables; deleting that one list at
// the end of the run frees them all at once.
//
// Threads: a run belongs to the thread that started it. The set of live
// script states is shared (intrinsics check their handle against it) and
// guarded by its own lock; the nesting depth and the calculation-thread
// context are per thread.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plugins/Quenta/QuentaStreams.h"
#include "plugins/api/CqVar.h"
#include "plugins/api/PluginText.h"

namespace vorn::quenta {

class CqCodeBlock;

// Runs nested on one thread, and compile depth, stop here.
inline constexpr int kMaxNesting = 32;
inline constexpr const char* kNestingTooDeep = "Nesting too deep (more than 32 levels).";

class CqScript {
 public:
  CqScript();
  ~CqScript();
  CqScript(const CqScript&) = delete;
  CqScript& operator=(const CqScript&) = delete;

  // False when the host refused the run's temporary list.
  bool IsValid() const { return m_root.GetHandle() && m_rval; }

  // "Quenta error: %s\r\n - Line %d: '%s'"; line -1: the current line.
  void ReportError(const std::string& message, int line = -1) const;
  int GetLineCount() const { return static_cast<int>(lines.size()); }

  // A new unnamed host variable of the type in the run's list; null when
  // the host refuses.
  QevHVar NewTemp(int32_t typeID);
  // `new`: a variable in the new-variable list, remembered as made here.
  QevHVar NewVariable(int32_t typeID);
  // `delete`: only what `new` made in this run, and only once; the
  // variable itself is freed with the run.
  enum class EDelete { kDeleted, kNotOurs, kAlreadyDeleted };
  EDelete DeleteVariable(QevHVar h);
  bool IsDeleted(QevHVar h) const { return !m_deleted.empty() && m_deleted.count(h) != 0; }

  QevHVar GetReturnValue() const { return m_rval; }

  // Whether the address is a script state alive now (any thread).
  static bool IsLive(const void* address);

  bool abortFlag = false;
  bool returnFlag = false;
  // Set when a calculation-thread run learnt that its job was aborted.
  bool cancelled = false;
  std::vector<std::string> lines;
  std::string workingDir;
  std::string fileName;
  QevHVar externVars = nullptr;
  int curLine = 0;
  // Nested commands, if and do constructs being compiled.
  int compileDepth = 0;
  // The string escape function, looked up on the first literal that needs it.
  std::unique_ptr<CqFunc> escapeFunc;
  // The prototype's types of each function the script calls, read once.
  const std::vector<int32_t>* PrototypeTypes(QevHVar hFunc);

 private:
  CqVar m_root;
  QevHVar m_rval = nullptr;
  QevHVar m_newList = nullptr;
  std::unordered_set<QevHVar> m_made, m_deleted;
  std::unordered_map<QevHVar, std::vector<int32_t>> m_protoTypes;
};

// What a thread's runs share: how deep they nest, whether they were
// entered on the calculation thread (job 2002), so that their loops ask
// whether the job is still wanted, and the streams of the outermost run.
struct SRunContext {
  int depth = 0;
  bool pollCalc = false;
  bool cancelled = false;
  // Do/while passes since the outermost such run began, over all its loops.
  unsigned loopPasses = 0;
  CqScript* current = nullptr;
  CqStreamTable streams;
};
SRunContext& RunContext();

// True when the calculation the thread runs for is still going ("calcman.IsBusy");
// a host without that function counts as busy.
bool CalcStillBusy();

// Reports "Quenta::<scope> error:\r\n - <reason>" (app.ReportError) or logs it.
bool Fail(const char* scope, const std::string& reason);
bool FailLog(const char* scope, const std::string& reason);
// True only for a leading '/'.
bool IsAbsolutePath(const std::string& path);

}  // namespace vorn::quenta
