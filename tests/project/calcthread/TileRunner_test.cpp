/*
 * Drives threadman_RunTiles over hand-built tile lists, and GetTileProgRefs over records whose
 * counter addresses are good, stale or swapped. The fixture packs a function handle and a TileList
 * into one argument list; the runner then calls TileFn, which notes each tile it is given. The
 * outcome shows in the call order, the state flag kept in each record, and the recorded messages.
 * The call log and the tile to fail are globals, so SetUp has to reset them before each test.
 */
#include "project/calcthread/TileRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/StrFormat.h"
#include "extensions/registry/QevFunc.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// What the tile function saw, in call order.
std::vector<int32_t> g_tilesRun;
// Compared with area.x1 of each tile; -1 fails none, as the tests number their tiles from 0 up.
int32_t g_failTile = -1;

// The tile is logged before its counters are checked. A test that finds g_tilesRun empty therefore
// proves that the runner refused the record itself, without calling this function.
bool TileFn(CVar* rval, CVar* args) {
  CVarList* record = args ? args->As<CVarList>() : nullptr;
  int32_t x1 = -1;
  if (!record || !record->GetValueA("area.x1", x1)) return false;
  g_tilesRun.push_back(x1);
  STileProgRefs refs;
  if (!GetTileProgRefs(*record, &refs, "calc.test.GenTile")) return false;
  // A record without counters passes the check above as well, hence the null test before counting.
  if (refs.progCount) ++*refs.progCount;
  return x1 != g_failTile;
}

// The argument list holds addresses of the counters, and members die in reverse order of
// declaration, so args must stay declared after counters.
class TileRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_tilesRun.clear();
    g_failTile = -1;
    ASSERT_TRUE(func.Create(&TileFn, "GenTile", VarID_bool, nullptr));
    args.Create(VarID_varlist, "ArgList");
    args.As<CVarList>()->AddData(VarID_QevFunc, "hTileFn", &func);
    args.As<CVarList>()->Create(VarID_varlist, "TileList");
    rval.Create(VarID_bool, "rval");
  }
  CVarList& Tiles() { return *args.As<CVarList>()->FindData<CVarList>("TileList"); }
  // x1 serves as the tile's identity in g_tilesRun. The state is a plain int, so a test can also
  // store a value the runner does not know.
  CVarList* AddTile(int32_t x1, int32_t state = kTilePending, bool withCounters = true) {
    CVarList* rec = nullptr;
    EXPECT_TRUE(Tiles().CreateData(VarID_varlist, "", &rec));
    rec->SetValueA<int32_t>("area.x1", x1);
    rec->SetValueA<int32_t>("TileStateFlag", state);
    if (withCounters) counters.WriteToRecord(*rec);
    return rec;
  }
  int32_t State(int i) { return Tiles().At(i)->As<CVarList>()->ValueOr<int32_t>("TileStateFlag", -99); }
  bool Run() { return threadman_RunTiles(&rval, &args); }
  // An rval that holds no bool counts as false instead of being dereferenced.
  bool Result() { return rval.As<bool>() && *rval.As<bool>(); }

  CReportRecorder rec;
  CQevFunc func;
  CTileRunCounters counters;
  CVar args, rval;
};

TEST_F(TileRunnerTest, EmptyListIsDoneAtOnce) {
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Result());
  EXPECT_TRUE(rec.HasLog("threadman_RunTiles: all done"));
  EXPECT_TRUE(g_tilesRun.empty());
}

TEST_F(TileRunnerTest, EveryTileRunsOnceInTwoPasses) {
  AddTile(0);
  AddTile(1);
  AddTile(2);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(Result());
  EXPECT_EQ(g_tilesRun, (std::vector<int32_t>{0, 1, 2}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(State(i), kTileDone);
  EXPECT_EQ(rec.CountLogs("threadman_RunTiles: running tile"), 3);
  EXPECT_EQ(rec.CountLogs("threadman_RunTiles loop report:\r\n - threadcnt = 0, tilecnt = 3, tilemax = 2"), 1);
  // TileFn adds to this counter through the address in the record, so 3 shows that the address led
  // back to the fixture's counters.
  EXPECT_EQ(counters.progCount.load(), 3);
  // A second run over the same list runs nothing again.
  g_tilesRun.clear();
  EXPECT_TRUE(Run());
  EXPECT_TRUE(g_tilesRun.empty());
}

TEST_F(TileRunnerTest, DoneTileIsNotRunAgain) {
  AddTile(0, kTileDone);
  AddTile(1);
  EXPECT_TRUE(Run());
  EXPECT_EQ(g_tilesRun, std::vector<int32_t>{1});
}

TEST_F(TileRunnerTest, FailingTileStopsTheRun) {
  AddTile(0);
  AddTile(1);
  AddTile(2);
  g_failTile = 1;
  EXPECT_FALSE(Run());
  EXPECT_FALSE(Result());
  // Tile 1 is in the list because TileFn logs it before returning false; tile 2 is never reached
  // and stays pending.
  EXPECT_EQ(g_tilesRun, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(State(1), kTileFailed);
  EXPECT_EQ(State(2), kTilePending);
  EXPECT_TRUE(rec.HasError("threadman_RunTiles error:\r\n - call to inline tile function failed (non-threaded case)"));
  EXPECT_TRUE(rec.HasError("threadman_RunTiles error:\r\n - calculation aborted following errors"));
}

TEST_F(TileRunnerTest, FailedTileAtTheStartRunsNothingAfterIt) {
  AddTile(0, kTileFailed);
  AddTile(1);
  EXPECT_FALSE(Run());
  EXPECT_TRUE(g_tilesRun.empty());
}

// An unknown state does not stop the run as a failed tile does: with two such tiles the list is 0,
// 10, 11, 1, and both pending ones still run. The message names the first by its index in the
// list, 1, not by its x1 of 10.
TEST_F(TileRunnerTest, UnknownStatesEndAsFailureNotAllDone) {
  for (int unknownCount : {1, 2}) {
    Tiles().DeleteAll();
    g_tilesRun.clear();
    rec.Clear();
    AddTile(0);
    for (int i = 0; i < unknownCount; ++i) AddTile(10 + i, 7);
    AddTile(1);
    EXPECT_FALSE(Run()) << unknownCount;
    EXPECT_FALSE(Result());
    EXPECT_FALSE(rec.HasLog("threadman_RunTiles: all done")) << unknownCount;
    EXPECT_TRUE(rec.HasError(StrFormat(
        "threadman_RunTiles error:\r\n - %d tile(s) in an unknown state never ran (first: tile 1)", unknownCount)))
        << unknownCount;
    EXPECT_EQ(g_tilesRun, (std::vector<int32_t>{0, 1}));
  }
}

TEST_F(TileRunnerTest, RecordWithAForeignAddressIsRefused) {
  CVarList* tile = AddTile(0);
  int64_t notHandedOut = 0;
  // GetDataA yields the place where the record stores the pointer, so a write through slot changes
  // the record itself.
  void** slot = nullptr;
  ASSERT_TRUE(tile->GetDataA("prog.pProgCnt64", VarID_voidptr, &slot));
  *slot = &notHandedOut;
  EXPECT_FALSE(Run());
  EXPECT_TRUE(g_tilesRun.empty());
  EXPECT_EQ(State(0), kTileFailed);
  EXPECT_TRUE(
      rec.HasError("threadman_RunTiles error:\r\n - tile record item 'prog.pProgCnt64' holds an address no running "
                   "tile job handed out"));
}

TEST_F(TileRunnerTest, AddressOfAnEndedRunIsRefused) {
  CVarList* tile = AddTile(0, kTilePending, false);
  {
    // These counters end with the inner block while the record keeps their address, which must
    // then no longer be accepted.
    CTileRunCounters ended;
    ended.WriteToRecord(*tile);
  }
  EXPECT_FALSE(GetTileProgRefs(*tile, nullptr, "calc.LM.GenTile"));
  EXPECT_TRUE(rec.HasError("calc.LM.GenTile error:\r\n - tile record item"));
  // An address of a live run but of another item is refused too.
  counters.WriteToRecord(*tile);
  void** slot = nullptr;
  ASSERT_TRUE(tile->GetDataA("prog.pProgCnt64", VarID_voidptr, &slot));
  *slot = &counters.sleepCount;
  EXPECT_FALSE(GetTileProgRefs(*tile, nullptr, "calc.LM.GenTile"));
}

TEST_F(TileRunnerTest, TileWithoutCountersStillRuns) {
  AddTile(0, kTilePending, false);
  EXPECT_TRUE(Run());
  EXPECT_EQ(g_tilesRun, std::vector<int32_t>{0});
}

TEST_F(TileRunnerTest, ArgumentChecks) {
  CVar wrong;
  wrong.Create(VarID_int, "rval");
  EXPECT_FALSE(threadman_RunTiles(nullptr, &args));
  EXPECT_FALSE(threadman_RunTiles(&wrong, &args));
  EXPECT_FALSE(threadman_RunTiles(&rval, nullptr));
  // This list lacks the TileList too, yet only the missing function is reported, so the function
  // is looked up first.
  CVar noFn;
  noFn.Create(VarID_varlist, "ArgList");
  EXPECT_FALSE(threadman_RunTiles(&rval, &noFn));
  // Comparing the whole list also proves that each call stops at its first error.
  EXPECT_EQ(rec.Errors(), Msgs({"threadman_RunTiles error:\r\n - invalid handle to rval",
                                "threadman_RunTiles error:\r\n - rval is incorrect type",
                                "threadman_RunTiles error:\r\n - invalid handle to arglist",
                                "threadman_RunTiles error:\r\n - cannot get tile function"}));
}

}  // namespace
}  // namespace vorn
