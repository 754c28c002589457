/*
 * Runs a tile function over a list of tile records and keeps each tile's outcome in its own
 * record. RunTiles checks its arguments, then sends the list either to the shared worker pool or
 * to a loop on the calling thread that rescans the records until the done count settles. Each
 * record carries raw addresses of counters owned by a CTileRunCounters, which enters them in a
 * mutex-guarded map when built and removes them when destroyed. GetTileProgRefs looks addresses up
 * in that map before turning them into typed pointers, and both paths make that check before a
 * tile function is called.
 */
#include "project/calcthread/TileRunner.h"

#include <map>
#include <mutex>
#include <vector>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/progress/CalcContext.h"
#include "extensions/registry/QevFunc.h"
#include "extensions/registry/Registry.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn {

namespace {

enum class EProgField { kProgCount, kProgMax, kSleepCount, kSleepMax };

struct SProgItem {
  const char* name;
  EProgField field;
};
// Registration, removal, writing and reading all walk this one table, so an item added here also
// needs a case in FieldAddress and in the switch of GetTileProgRefs.
const SProgItem kProgItems[] = {
    {"prog.pProgCnt64", EProgField::kProgCount},
    {"prog.pProgMax64", EProgField::kProgMax},
    {"prog.pSleepCnt32", EProgField::kSleepCount},
    {"prog.pSleepMax32", EProgField::kSleepMax},
};

// Every address handed out by a live run, with the field it is. Guarded by
// g_liveLock.
std::mutex g_liveLock;
// The map is handed out by reference without locking, so a caller holds g_liveLock for as long as
// it uses the map or an iterator into it.
std::map<const void*, EProgField>& LiveAddresses() {
  static std::map<const void*, EProgField> live;
  return live;
}

const void* FieldAddress(const CTileRunCounters& c, EProgField field) {
  switch (field) {
    case EProgField::kProgCount: return &c.progCount;
    case EProgField::kProgMax: return &c.progMax;
    case EProgField::kSleepCount: return &c.sleepCount;
    case EProgField::kSleepMax: return &c.sleepMax;
  }
  return nullptr;
}

// The item may be the function itself or an hvar, whose data is a pointer to another variable; one
// such level is followed. A missing item or an empty hvar gives null, which RunTiles reports.
CQevFunc* TileFunction(CVarList& args) {
  CVar* var = args.Find("hTileFn");
  if (!var) return nullptr;
  if (var->IsType(VarID_hvar)) {
    auto* slot = static_cast<CVar**>(var->GetDataPtr());
    var = slot ? *slot : nullptr;
    if (!var) return nullptr;
  }
  return var->As<CQevFunc>();
}

}  // namespace

CTileRunCounters::CTileRunCounters() {
  std::lock_guard lock(g_liveLock);
  for (const SProgItem& item : kProgItems) LiveAddresses()[FieldAddress(*this, item.field)] = item.field;
}

// From here on, records still holding these addresses are refused. The lock covers the lookup but
// not later use of the pointers, so the object must outlive every tile function working with them.
CTileRunCounters::~CTileRunCounters() {
  std::lock_guard lock(g_liveLock);
  for (const SProgItem& item : kProgItems) LiveAddresses().erase(FieldAddress(*this, item.field));
}

// Stops at the first item that cannot be written; the items set before it stay in the record.
bool CTileRunCounters::WriteToRecord(CVarList& record) const {
  for (const SProgItem& item : kProgItems) {
    void* address = const_cast<void*>(FieldAddress(*this, item.field));
    void** slot = nullptr;
    if (!record.GetOrCreateDataEx(VarID_voidptr, item.name, &slot) || !slot) return false;
    *slot = address;
  }
  return true;
}

// The result is gathered in a local and copied out only at the end, so a refusal leaves *out
// untouched. A null out makes this a pure check.
bool GetTileProgRefs(const CVarList& record, STileProgRefs* out, const char* caller) {
  STileProgRefs refs;
  std::lock_guard lock(g_liveLock);
  for (const SProgItem& item : kProgItems) {
    CVar* var = record.Find(item.name);
    if (!var) continue;
    void* const* slot = var->IsType(VarID_voidptr) ? static_cast<void* const*>(var->GetDataPtr()) : nullptr;
    void* address = slot ? *slot : nullptr;
    // This test must precede the skip of null addresses: an item of another type also has a null
    // address here and would otherwise pass as absent.
    if (!var->IsType(VarID_voidptr)) {
      ReportErrorF("%s error:\r\n - tile record item '%s' is not an address", caller, item.name);
      return false;
    }
    if (!address) continue;
    // The address is only compared as a key; nothing is read through it until it has matched.
    auto it = LiveAddresses().find(address);
    // The field must match too: the live address of progCount stored under "prog.pSleepCnt32"
    // would otherwise be used as a 32-bit atomic although it is a 64-bit one.
    if (it == LiveAddresses().end() || it->second != item.field) {
      ReportErrorF("%s error:\r\n - tile record item '%s' holds an address no running tile job handed out", caller,
                   item.name);
      return false;
    }
    switch (item.field) {
      case EProgField::kProgCount: refs.progCount = static_cast<std::atomic<int64_t>*>(address); break;
      case EProgField::kProgMax: refs.progMax = static_cast<std::atomic<int64_t>*>(address); break;
      case EProgField::kSleepCount: refs.sleepCount = static_cast<std::atomic<int32_t>*>(address); break;
      case EProgField::kSleepMax: refs.sleepMax = static_cast<std::atomic<int32_t>*>(address); break;
    }
  }
  if (out) *out = refs;
  return true;
}

namespace {

// The pending records of a list whose every record is pending and carries
// a live run's counters, in list order; false (nothing reported) for any
// other list, which the one-thread loop then takes with its own messages.
bool PendingRecords(CVarList& tiles, std::vector<CVar*>& out) {
  const int n = tiles.GetCount();
  for (int i = 0; i < n; ++i) {
    CVar* rec = tiles.At(i);
    CVarList* info = rec ? rec->As<CVarList>() : nullptr;
    const int32_t* state = info ? info->FindData<int32_t>("TileStateFlag") : nullptr;
    if (!state || *state != kTilePending) return false;
    // The one-thread loop repeats this check and reports the refusal then, so the message is held
    // back here.
    CReportGather quiet;
    if (!GetTileProgRefs(*info, nullptr, "threadman_RunTiles")) return false;
    out.push_back(rec);
  }
  return true;
}

// The tiles on the shared worker pool: each tile writes its own rectangle,
// so the maps come out as the one-thread loop leaves them.
bool RunTilesPooled(CVar* hRval, CQevFunc* tileFn, const std::vector<CVar*>& records, const SPoolFeed& feed) {
  SPoolPass pass;
  pass.count = int(records.size());
  pass.feed = feed;
  pass.ctx = GetCalcContext();
  const EPoolEnd end = CWorkerPool::Shared().Run(pass, [&](CPoolItem& item) {
    CVar* rec = records[size_t(item.Index())];
    // PendingRecords has already found the list and the flag in every record, hence no null tests.
    int32_t* state = rec->As<CVarList>()->FindData<int32_t>("TileStateFlag");
    WriteLogStrF("threadman_RunTiles: running tile %d inline", item.Index());
    // Each item has its own result variable, since several workers may be in this function at
    // once.
    CVar tileRval;
    if (tileFn->CallFunction(rec, &tileRval)) {
      *state = kTileDone;
      return true;
    }
    ReportError("threadman_RunTiles error:\r\n - call to inline tile function failed (non-threaded case)");
    *state = kTileFailed;
    // False stops the pass; tiles not yet handed out keep kTilePending.
    return false;
  });
  if (end != EPoolEnd::kDone) {
    ReportError("threadman_RunTiles error:\r\n - calculation aborted following errors");
    return false;
  }
  WriteLogStrF("threadman_RunTiles loop report:\r\n - threadcnt = %d, tilecnt = %d, tilemax = %d",
               CWorkerPool::Shared().Size(), pass.count, pass.count - 1);
  WriteLogStr("threadman_RunTiles: all done");
  hRval->Set(true);
  return true;
}

}  // namespace

bool threadman_RunTiles(CVar* hRval, CVar* hArgs) { return RunTiles(hRval, hArgs, false); }

bool RunTiles(CVar* hRval, CVar* hArgs, bool pooled, const SPoolFeed& feed) {
  if (!hRval) {
    ReportError("threadman_RunTiles error:\r\n - invalid handle to rval");
    return false;
  }
  if (!hRval->IsType(VarID_bool)) {
    ReportError("threadman_RunTiles error:\r\n - rval is incorrect type");
    return false;
  }
  // Set before any other work, so every failure return below leaves the caller's result false.
  if (!hRval->Set(false)) {
    ReportError("threadman_RunTiles error:\r\n - cannot set rval");
    return false;
  }
  if (!hArgs) {
    ReportError("threadman_RunTiles error:\r\n - invalid handle to arglist");
    return false;
  }
  CVarList* args = hArgs->As<CVarList>();
  if (!args) {
    ReportError("threadman_RunTiles error:\r\n - cannot retrieve arg list");
    return false;
  }
  CQevFunc* tileFn = TileFunction(*args);
  if (!tileFn) {
    ReportError("threadman_RunTiles error:\r\n - cannot get tile function");
    return false;
  }
  CVarList* tiles = args->FindData<CVarList>("TileList");
  if (!tiles) {
    ReportError("threadman_RunTiles error:\r\n - cannot get tile list");
    return false;
  }

  std::vector<CVar*> records;
  // Testing pooled first means an unpooled run never creates the shared pool. If a later test
  // fails, records may be partly filled, and the loop ignores it.
  if (pooled && CWorkerPool::Shared().Size() > 1 && PendingRecords(*tiles, records) && records.size() > 1)
    return RunTilesPooled(hRval, tileFn, records, feed);

  const int n = tiles->GetCount();
  CVar tileRval;  // one result variable for every tile
  // No pass can count -1 tiles, so the first pass always logs and is never taken for a stalled
  // one.
  int prevDone = -1;
  for (;;) {
    int done = 0, ran = 0, unknown = 0, firstUnknown = -1;
    bool error = false;
    // The break statements inside the switch leave only the switch; testing error here is what
    // ends the scan.
    for (int i = 0; i < n && !error; ++i) {
      CVar* rec = tiles->At(i);
      if (!rec) {
        ReportError("threadman_RunTiles error:\r\n - cannot get tile info");
        error = true;
        break;
      }
      CVarList* info = rec->As<CVarList>();
      if (!info) {
        ReportError("threadman_RunTiles error:\r\n - cannot get info list for calc tile");
        error = true;
        break;
      }
      int32_t* state = info->FindData<int32_t>("TileStateFlag");
      if (!state) {
        ReportError("threadman_RunTiles error:\r\n - cannot get tile state flag");
        error = true;
        break;
      }
      switch (*state) {
        case kTileFailed: error = true; break;
        case kTileDone: ++done; break;
        case kTilePending:
          // The tile function writes through the record's counters: only
          // addresses of a live run may reach it.
          if (!GetTileProgRefs(*info, nullptr, "threadman_RunTiles")) {
            *state = kTileFailed;
            error = true;
            break;
          }
          WriteLogStrF("threadman_RunTiles: running tile %d inline", i);
          ++ran;
          // The record itself is the argument list. The state pointer is written after the call,
          // so the tile function must leave the TileStateFlag item in place.
          if (tileFn->CallFunction(rec, &tileRval)) {
            *state = kTileDone;
          } else {
            ReportError("threadman_RunTiles error:\r\n - call to inline tile function failed (non-threaded case)");
            *state = kTileFailed;
            error = true;
          }
          break;
        default:
          if (unknown++ == 0) firstUnknown = i;
          break;
      }
    }
    if (done != prevDone) {
      WriteLogStrF("threadman_RunTiles loop report:\r\n - threadcnt = %d, tilecnt = %d, tilemax = %d", 0, done, n - 1);
    }
    if (error) {
      ReportError("threadman_RunTiles error:\r\n - calculation aborted following errors");
      return false;
    }
    // A tile run in this pass is not in done yet. With three tiles, states 2, 2, 0 give done = 2
    // and finish now, while 0, 0, 0 give done = 0 and need a second pass. An empty list finishes
    // at once as a success.
    if (done >= n - 1 && unknown == 0) break;
    // Records in a state of no meaning never run: once a pass changes
    // nothing, the run ends as failed instead of waiting for them.
    if (ran == 0 && done == prevDone) {
      // States 7 and 0 get here on the third pass: the first runs tile 1, the second raises done
      // from 0 to 1, the third changes nothing.
      ReportErrorF("threadman_RunTiles error:\r\n - %d tile(s) in an unknown state never ran (first: tile %d)", unknown,
                   firstUnknown);
      return false;
    }
    prevDone = done;
  }
  WriteLogStr("threadman_RunTiles: all done");
  hRval->Set(true);
  return true;
}

// Calling this again does nothing and still returns true.
bool RegisterTileRunnerFunctions() {
  if (CQevRegistry::QevFuncExists("threadman.RunTiles")) return true;
  return RegisterQevFuncTable({
      {"threadman.RunTiles",
       &threadman_RunTiles,
       VarID_bool,
       {{VarID_QevFunc, "hTileFn"}, {VarID_varlist, "TileList"}}},
  });
}

}  // namespace vorn
