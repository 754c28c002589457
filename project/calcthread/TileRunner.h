#pragma once
// The tile runner "threadman.RunTiles": runs a tile function once for every
// pending tile record of a list, on the calling thread, keeping each tile's
// state in its record ("TileStateFlag": 0 pending, 2 done, -1 failed).
//
// A record carries the addresses of its run's shared counters as voidptr
// items ("prog.pProgCnt64", "prog.pProgMax64", "prog.pSleepCnt32",
// "prog.pSleepMax32"). Those addresses are only ever written through when
// they belong to a CTileRunCounters that is still alive: the writer owns one
// for the duration of its run and hands its addresses out with
// WriteToRecord; tile functions get them back, checked, from GetTileProgRefs.
#include <atomic>
#include <cstdint>

#include "core/Var.h"
#include "core/VarList.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn {

enum ETileState : int32_t { kTilePending = 0, kTileDone = 2, kTileFailed = -1 };

class CTileRunCounters {
 public:
  CTileRunCounters();
  ~CTileRunCounters();
  CTileRunCounters(const CTileRunCounters&) = delete;
  CTileRunCounters& operator=(const CTileRunCounters&) = delete;

  // Sets the four "prog." voidptr items of a tile record to this run.
  bool WriteToRecord(CVarList& record) const;

  std::atomic<int64_t> progCount{0};
  std::atomic<int64_t> progMax{0};
  std::atomic<int32_t> sleepCount{0};  // the throttle counter
  std::atomic<int32_t> sleepMax{1};    // the loop's block size
};

// The checked counters of a tile record; a member is null when the record
// does not carry that item (or carries a null address).
struct STileProgRefs {
  std::atomic<int64_t>* progCount = nullptr;
  std::atomic<int64_t>* progMax = nullptr;
  std::atomic<int32_t>* sleepCount = nullptr;
  std::atomic<int32_t>* sleepMax = nullptr;
};

// Reads the "prog." items of a record; an address that no live run handed
// out is refused with "<caller> error:\r\n - ..." and false.
bool GetTileProgRefs(const CVarList& record, STileProgRefs* out, const char* caller);

// The registered form: hRval a bool, hArgs a varlist with "hTileFn" (a
// QevFunc, or an hvar of one) and "TileList" (one varlist per tile).
bool threadman_RunTiles(CVar* hRval, CVar* hArgs);
// The same; pooled: a list of pending tiles of a live run goes to the shared
// worker pool (project/calcthread/WorkerPool.h), for tile functions that
// write only their own rectangle and read nothing another tile writes. Any
// other list runs as above. feed: the order and the number of workers the
// pooled tiles take (SPoolFeed), by their index in the list.
bool RunTiles(CVar* hRval, CVar* hArgs, bool pooled, const SPoolFeed& feed = {});
// Registers "threadman.RunTiles" (QevFunc hTileFn, varlist TileList -> bool);
// a name registered already is kept.
bool RegisterTileRunnerFunctions();

}  // namespace vorn
