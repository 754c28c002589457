// The bridges to the undo store and the performance monitor: without the
// plug-ins (as always here), with fakes registered under their names, and
// while the application shuts down.
#include "project/calcthread/CalcBridges.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extensions/registry/Registry.h"
#include "platform/MsgBox.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// What the fakes were asked: calls by name, and the last argument list.
struct SFakeLog {
  // Grows with every fake call until a test clears it, so its order shows which plug-in functions
  // a bridge asked for and in what sequence.
  std::vector<std::string> calls;
  std::vector<std::string> argText;  // "name=value" of the last call's list
  int records = 0;
  // Kept apart from succeed: a fake can run properly and still say no, which the bridges report
  // differently from a call that failed.
  bool answer = true;   // the bool result given
  bool succeed = true;  // the call's own flag
  // Assigning a fresh object also puts answer and succeed back to true and records to 0, not only
  // the lists.
  void Clear() { *this = SFakeLog{}; }
} g_fake;

// The name is appended but the argument text is replaced, so argText describes the latest call
// alone. A null argument, or one that is not a list, leaves it empty.
void NoteCall(const char* name, CVar* args) {
  g_fake.calls.push_back(name);
  g_fake.argText.clear();
  if (const CVarList* list = args ? args->As<CVarList>() : nullptr)
    for (const CVar* item : *list) g_fake.argText.push_back(item->GetName() + "=" + item->ToText());
}

// Each name gives a separate function, so a plain function pointer can be registered and the call
// still records which entry it was. The recorded name is the template argument, not the name used
// at registration.
template <const char* Name>
bool FakeBool(CVar* rval, CVar* args) {
  NoteCall(Name, args);
  // The answer is written only into a bool result; the return value carries the separate success
  // flag.
  if (rval && rval->IsType(VarID_bool)) rval->Set(g_fake.answer);
  return g_fake.succeed;
}

// Follows neither answer nor succeed: it yields records as an int, and its return value is that of
// the Set.
bool FakeCount(CVar* rval, CVar* args) {
  NoteCall("ExtGetRecordCount", args);
  return rval->Set<int32_t>(g_fake.records);
}

// Named arrays are needed because a string literal cannot be a template argument.
constexpr char kUndo[] = "ExtUndo";
constexpr char kInit[] = "ExtInitEditRecord";
constexpr char kBackup[] = "ExtBackupMapList2";
constexpr char kArea[] = "ExtBackupMapArea";
constexpr char kClear[] = "ExtClearRecords";

class CalcBridgesTest : public ::testing::Test {
 protected:
  // g_fake is global and outlives each test object, so it is reset here before a test sets its own
  // answers.
  void SetUp() override {
    g_fake.Clear();
    NewRun();
  }
  void TearDown() override {
    // The recorder goes first, the reverse of the order in which NewRun creates the two.
    recorder.reset();
    host.reset();
  }
  // A fresh host (settings tree, session), the recorder installed after it.
  void NewRun() {
    // Both old objects are destroyed before new ones are made. Assigning the result of make_unique
    // directly would construct the new host while the old one still existed.
    recorder.reset();
    host.reset();
    host = std::make_unique<CHeadlessHost>();
    recorder = std::make_unique<CReportRecorder>();
  }
  // Registers entry under the full dotted name that the bridge looks up. A failed ASSERT leaves
  // only this helper, and the test itself goes on.
  static void Fake(const char* name, QevFuncProc entry, VarTypeID type) {
    ASSERT_TRUE(CQevRegistry::LoadQevFuncLocal(entry, name, type, nullptr)) << name;
  }
  std::unique_ptr<CHeadlessHost> host;
  std::unique_ptr<CReportRecorder> recorder;
  CReportRecorder& Rec() { return *recorder; }
};

// Each undo bridge, called with plain arguments, and the text it reports
// when its function is missing (null: silent).
struct SBridge {
  // Also the prefix of the text expected during shutdown, so it must equal the bridge's own name
  // exactly.
  const char* name;
  std::function<void()> call;
  const char* missing;
};

// The expectations inside the lambdas are the neutral results (0 or false), so the table fits only
// runs where no plug-in function answers: none registered, or the application shutting down.
const std::vector<SBridge>& Bridges() {
  static const std::vector<SBridge> bridges = {
      {"Vornundo_nRecords", [] { EXPECT_EQ(Vornundo_nRecords(), 0); }, nullptr},
      {"Vornundo_ClearRecords", [] { EXPECT_FALSE(Vornundo_ClearRecords()); }, nullptr},
      // Logged only (below).
      {"Vornundo_GetAutoBackupFlag", [] { EXPECT_FALSE(Vornundo_GetAutoBackupFlag()); }, nullptr},
      {"Vornundo_SetAutoBackupFlag", [] { Vornundo_SetAutoBackupFlag(true); },
       "Vornundo_SetAutoBackupFlag error:\r\n - cannot get backup/restore function"},
      {"Vornundo_GetRecordFlags", [] { EXPECT_EQ(Vornundo_GetRecordFlags(0), 0u); },
       "Vornundo_GetRecordFlags error:\r\n - cannot get backup/restore function"},
      {"Vornundo_Undo", [] { EXPECT_FALSE(Vornundo_Undo()); }, nullptr},
      {"Vornundo_Restore", [] { EXPECT_FALSE(Vornundo_Restore()); }, nullptr},
      {"Vornundo_InitEditRecord", [] { EXPECT_FALSE(Vornundo_InitEditRecord("Brush", "HF", 8, 0, "")); },
       "Vornundo_InitEditRecord error:\r\n - cannot get backup function"},
      {"Vornundo_AddMapAreaToEditRecord", [] { EXPECT_FALSE(Vornundo_AddMapAreaToEditRecord(1, 2, 3, 4)); },
       "Vornundo_AddMapAreaToEditRecord error:\r\n - cannot get backup function"},
      {"Vornundo_FinaliseEditRecord", [] { EXPECT_FALSE(Vornundo_FinaliseEditRecord()); },
       "Vornundo_FinaliseEditRecord error:\r\n - cannot get finalise function"},
      {"Vornundo_BackupMaps", [] { EXPECT_FALSE(Vornundo_BackupMaps("WM|WS", "Flood WM", 0, "view.ShowMap \"WM\"")); },
       "Vornundo_BackupMaps error:\r\n - cannot get backup/restore function"},
      {"Vornundo_BackupMapArea", [] { EXPECT_FALSE(Vornundo_BackupMapArea("HF", 0, 0, 8, 8, "Brush", 0, "")); },
       "Vornundo_BackupMapArea error:\r\n - cannot get backup/restore function"},
  };
  return bridges;
}

TEST_F(CalcBridgesTest, WithoutTheUndoPlugin) {
  // The recorder is cleared before each bridge, so the whole error list can be compared and an
  // extra error fails too. Undo and Restore have no error text here because they show a notice
  // instead.
  for (const SBridge& b : Bridges()) {
    Rec().Clear();
    b.call();
    if (b.missing)
      EXPECT_EQ(Rec().Errors(), std::vector<std::string>{b.missing}) << b.name;
    else
      EXPECT_TRUE(Rec().Errors().empty()) << b.name;
  }
}

// Undo and Restore say so on every press.
TEST_F(CalcBridgesTest, UndoNoticesOnEveryPress) {
  EXPECT_FALSE(Vornundo_Undo());
  EXPECT_FALSE(Vornundo_Undo());
  EXPECT_FALSE(Vornundo_Restore());
  EXPECT_EQ(Rec().Notes(), (std::vector<std::string>{"Undo failed: cannot get restore function.",
                                                     "Undo failed: cannot get restore function.",
                                                     "Restore failed: cannot get restore function."}));
  for (unsigned style : Rec().NoteStyles()) EXPECT_EQ(style, unsigned(MB_ICONERROR));
}

// Every map command asks for the flag: the missing plug-in (not delivered
// with the program) goes to the log file on each call, never to the event
// log, whose window would pop up over every job.
TEST_F(CalcBridgesTest, AutoBackupFlagMissingOnlyLogged) {
  const char* text = "Vornundo_GetAutoBackupFlag error:\r\n - cannot get backup/restore function";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Vornundo_GetAutoBackupFlag());
  EXPECT_EQ(Rec().CountErrors(text), 0);
  EXPECT_EQ(Rec().CountLogs(text), 3);
  // The new recorder starts empty, so the single log expected below comes from the one call made
  // on the fresh host.
  NewRun();
  EXPECT_FALSE(Vornundo_GetAutoBackupFlag());
  EXPECT_EQ(Rec().CountErrors(text), 0);
  EXPECT_EQ(Rec().CountLogs(text), 1);
}

TEST_F(CalcBridgesTest, NothingToUndoWithoutRecords) {
  Fake("Cresswold.ExtGetRecordCount", &FakeCount, VarID_int);
  Fake("Cresswold.ExtUndo", &FakeBool<kUndo>, VarID_bool);
  // Restore shares the fake named ExtUndo; a restore that got through would still show up as an
  // extra entry in calls.
  Fake("Cresswold.ExtRestore", &FakeBool<kUndo>, VarID_bool);
  EXPECT_FALSE(Vornundo_Undo());
  EXPECT_FALSE(Vornundo_Restore());
  EXPECT_EQ(Rec().Notes(), (std::vector<std::string>{"Nothing to undo.", "Nothing to restore."}));
  for (unsigned style : Rec().NoteStyles()) EXPECT_EQ(style, unsigned(MB_ICONINFORMATION));
  // Both bridges ask for the record count first and stop at 0, so neither the undo nor the restore
  // entry is reached.
  EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"ExtGetRecordCount", "ExtGetRecordCount"}));

  g_fake.records = 2;
  g_fake.calls.clear();
  EXPECT_TRUE(Vornundo_Undo());
  // Compared before Vornundo_nRecords is called, as that would ask for the count again and
  // lengthen the list.
  EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"ExtGetRecordCount", "ExtUndo"}));
  EXPECT_EQ(Vornundo_nRecords(), 2);
}

TEST_F(CalcBridgesTest, EditRecordArguments) {
  Fake("Cresswold.ExtInitEditRecord", &FakeBool<kInit>, VarID_bool);
  // Only the negative resolution is replaced: -1 is sent as 64, while 16 and 0 pass through
  // unchanged, so 0 does not mean the default.
  for (const auto& [given, sent] : {std::pair{-1, "64"}, std::pair{16, "16"}, std::pair{0, "0"}}) {
    EXPECT_TRUE(Vornundo_InitEditRecord("Brush", "HF|AM", given, 3, "view.Refresh"));
    EXPECT_EQ(g_fake.argText,
              (std::vector<std::string>{"RecordName=Brush", "MapNames=HF|AM", std::string("EditMaskRes=") + sent,
                                        "Flags=3", "RestoreScript=view.Refresh"}))
        << given;
  }
  // The fake still answers true, but the failed call outweighs that answer and the bridge returns
  // false.
  g_fake.succeed = false;
  EXPECT_FALSE(Vornundo_InitEditRecord("Brush", "HF", 8, 0, ""));
  EXPECT_TRUE(Rec().HasError("Vornundo_InitEditRecord error:\r\n - call to backup function failed (badly)"));
}

// A backup that ran and said no is told from one that failed.
TEST_F(CalcBridgesTest, BackupOutcomes) {
  Fake("Cresswold.ExtBackupMapList2", &FakeBool<kBackup>, VarID_bool);
  Fake("Cresswold.ExtBackupMapArea", &FakeBool<kArea>, VarID_bool);
  EXPECT_TRUE(Vornundo_BackupMaps("WM|WS", "Flood WM", 0, "view.ShowMap \"WM\""));
  // The comparison depends on order as well as values: here the map names come before the record
  // name, the other way round from the edit record's list.
  EXPECT_EQ(g_fake.argText, (std::vector<std::string>{"MapNames=WM|WS", "RecordName=Flood WM", "Flags=0",
                                                      "RestoreScript=view.ShowMap \"WM\""}));
  EXPECT_TRUE(Vornundo_BackupMapArea("HF", 1, 2, 30, 40, "Brush", 5, ""));
  EXPECT_EQ(g_fake.argText, (std::vector<std::string>{"MapName=HF", "x1=1", "y1=2", "cx=30", "cy=40",
                                                      "RecordName=Brush", "Flags=5", "RestoreScript="}));
  EXPECT_TRUE(Rec().Errors().empty());

  // The call itself still succeeds, which gives the "gracefully" errors, one for each bridge in
  // the order called.
  g_fake.answer = false;
  EXPECT_FALSE(Vornundo_BackupMaps("DM", "Gen DM from HF", 0, ""));
  EXPECT_FALSE(Vornundo_BackupMapArea("HF", 1, 2, 30, 40, "Brush", 5, ""));
  EXPECT_EQ(Rec().Errors(), (std::vector<std::string>{
                                "Vornundo_BackupMaps error:\r\n - backup/restore fucntion call failed (gracefully)",
                                "Vornundo_BackupMapArea error:\r\n - backup/restore fucntion call failed "
                                "(gracefully)"}));
  Rec().Clear();
  // Now answer and succeed are both false; the failed call is what gets reported, as "badly", with
  // no second error for the negative answer.
  g_fake.succeed = false;
  EXPECT_FALSE(Vornundo_BackupMaps("DM", "Gen DM from HF", 0, ""));
  EXPECT_EQ(Rec().Errors(),
            std::vector<std::string>{"Vornundo_BackupMaps error:\r\n - backup/restore function call failed (badly)"});
}

// While shutting down every undo bridge only logs, and no plug-in is called.
TEST_F(CalcBridgesTest, ShuttingDownOnlyLogs) {
  // One entry for each bridge in the table, all registered, so the silence checked below cannot
  // come from a missing function. The shared fake and its bool type do not matter, since none may
  // be called.
  for (const char* name :
       {"Cresswold.ExtGetRecordCount", "Cresswold.ExtClearRecords", "Cresswold.ExtGetAutoBackupFlag",
        "Cresswold.ExtSetAutoBackupFlag", "Cresswold.ExtGetRecordFlags", "Cresswold.ExtUndo", "Cresswold.ExtRestore",
        "Cresswold.ExtInitEditRecord", "Cresswold.ExtAddMapAreaToEditRecord", "Cresswold.ExtFinaliseEditRecord",
        "Cresswold.ExtBackupMapList2", "Cresswold.ExtBackupMapArea"})
    Fake(name, &FakeBool<kClear>, VarID_bool);
  host->Session().SetShuttingDown(true);
  for (const SBridge& b : Bridges()) {
    Rec().Clear();
    b.call();
    // Exactly one log line is allowed, made of the bridge's name and the common text; this also
    // covers bridges that otherwise report nothing when the plug-in is missing.
    EXPECT_EQ(Rec().Logs(), std::vector<std::string>{std::string(b.name) +
                                                     " error:\r\n - call aborted; application is shutting down"})
        << b.name;
    EXPECT_TRUE(Rec().Errors().empty()) << b.name;
    EXPECT_TRUE(Rec().Notes().empty()) << b.name;
  }
  // The calls are not cleared inside the loop, so one check covers all the bridges.
  EXPECT_TRUE(g_fake.calls.empty());
}

// 16 GiB is 17179869184, beyond 32 bits; the cast comes before the shift so that the shift is done
// in 64 bits.
bool FakePhys(CVar* rval, CVar*) { return rval->Set<int64_t>(int64_t(16) << 30); }
bool FakeWrongType(CVar* rval, CVar*) { return rval->Set<int32_t>(5); }

// Without the monitor every reading is -1, the memory ones reported at each
// call; a reading of another type is refused.
TEST_F(CalcBridgesTest, PerformanceReadings) {
  EXPECT_EQ(perfmon_GetTotalPhys(), -1);
  EXPECT_EQ(perfmon_GetTotalPhys(), -1);
  EXPECT_EQ(Rec().CountErrors("perfmon_GetTotalPhys error:\r\n - cannot get function handle"), 2);
  EXPECT_EQ(perfmon_GetCurCPU(), -1);
  EXPECT_EQ(perfmon_GetCurCPU(), -1);
  // Two calls but one error: the processor reading reports its missing function once, unlike the
  // memory readings.
  EXPECT_EQ(Rec().CountErrors("perfmon_GetCurCPU error:\r\n - cannot get function handle"), 1);
  for (auto reading : {&perfmon_GetAvailVirtual, &perfmon_GetCommitTotal, &perfmon_GetWorkingSetSize})
    EXPECT_EQ(reading(), -1);
  // Two from GetTotalPhys, one from GetCurCPU and one from each of the three readings in the loop:
  // 2 + 1 + 3 = 6.
  EXPECT_EQ(Rec().Errors().size(), 6u);

  // Found once the plug-in registered it.
  Fake("Kestrow.GetTotalPhys", &FakePhys, VarID_int64);
  // The two failed calls above do not stick: the function is looked up again and found after
  // registration.
  EXPECT_EQ(perfmon_GetTotalPhys(), int64_t(16) << 30);
  EXPECT_EQ(perfmon_GetTotalPhys(), int64_t(16) << 30);
  Fake("Kestrow.GetCommitTotal", &FakeWrongType, VarID_int);
  Rec().Clear();
  // The function is found and succeeds this time, but its int32 value 5 is not accepted as a
  // 64-bit reading, so the result is -1 with an error different from the one for a missing handle.
  EXPECT_EQ(perfmon_GetCommitTotal(), -1);
  EXPECT_EQ(Rec().Errors(), std::vector<std::string>{"perfmon_GetCommitTotal error:\r\n - cannot get rval"});
}

}  // namespace
}  // namespace vorn
