/*
 * Lets the program call undo and performance functions that plug-ins register by name, and turns
 * each failure into a plain return value. An undo call is described by a constant SUndoBridge and
 * runs through CallUndo, which builds the result variable and the "args" list, makes the call and
 * reads the result back. Performance readings go through ReadPerf, which keeps found functions in
 * g_state, shared under g_stateLock and cleared when the settings tree's serial changes. Callers
 * therefore see 0, false or -1 when a plug-in is absent, the same as when its call fails.
 */
#include "project/calcthread/CalcBridges.h"

#include <initializer_list>
#include <mutex>

#include "core/Report.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/session/Session.h"
#include "core/settings/SettingsTree.h"
#include "extensions/registry/Registry.h"

namespace vorn {

namespace {

// ---- What a run keeps: the performance functions once found, and the
// reports made only once. Reset when another settings tree is installed.
constexpr int kReadingCount = 5;

struct SRunState {
  // Serial of the settings tree the other fields belong to; WithRunState compares it on every
  // access.
  uint64_t serial = 0;
  // Indexed like kReadings; null until the function has been found, so a missing one is looked up
  // again at the next reading.
  CQevFunc* readings[kReadingCount] = {};
  bool readingMissingReported[kReadingCount] = {};
};

std::mutex g_stateLock;  // a leaf: nothing is called while it is held
SRunState g_state;

// Runs fn on the state of the installed tree's run; false without a tree.
template <class Fn>
bool WithRunState(Fn&& fn) {
  // Without a tree fn never runs, so callers must set their variables to usable defaults
  // beforehand.
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return false;
  std::lock_guard lock(g_stateLock);
  // For example, with serial 3 stored and a tree of serial 4 installed, the functions found and
  // the reports made under 3 are dropped before fn sees the state.
  if (g_state.serial != tree->GetSerial()) {
    g_state = SRunState{};
    g_state.serial = tree->GetSerial();
  }
  fn(g_state);
  return true;
}

// A registered function; null, silently, when it is not registered.
CQevFunc* FindFunc(const char* fullName) {
  if (!GetSettingsTree()) return nullptr;
  CQevFunc* func = nullptr;
  return CQevRegistry::GetQevFunc(fullName, &func) ? func : nullptr;
}

// ---- Undo bridges ----

// One argument of the "args" list.
struct SArg {
  const char* name;
  VarTypeID type;
  // Points at a value of exactly the type named by type: int32_t for VarID_int, uint32_t for
  // VarID_uint, bool for VarID_bool, std::string for VarID_string. It is untyped, so the compiler
  // catches no mismatch, and the value must live until CallUndo returns.
  const void* value;
};

// A bridge: its registered function, its result and its messages (whole
// texts, since some of them carry another bridge's name; null: silent).
struct SUndoBridge {
  // The constants below use designated initialisers, which must follow the order of these fields;
  // a new field needs a default so that bridges not naming it keep their behaviour.
  const char* name;
  const char* func;
  VarTypeID rvalType = VarID_none;  // none: no result variable, the call's flag counts
  const char* rvalName = "";        // "rval" or nameless
  const char* noFunc = nullptr;
  const char* noRval = nullptr;
  const char* noArgs = nullptr;
  const char* setArgFmt = nullptr;  // an item cannot be set ("%s": its name); null: noArgs
  const char* callFailed = nullptr;
  const char* noValue = nullptr;
  // When null, a false result still counts as a successful call, and the wrapper has to test the
  // value itself.
  const char* returnedFalse = nullptr;  // a bool result that says no
  bool noFuncLogOnly = false;
};

// True means the call must be dropped. With no session there is nothing to ask, and the call goes
// on.
bool ShuttingDown(const char* bridge) {
  CSession* session = GetSession();
  if (!session || !session->IsShuttingDown()) return false;
  WriteLogStrF("%s error:\r\n - call aborted; application is shutting down", bridge);
  return true;
}

void Say(const char* text) {
  if (text) ReportError(text);
}

// The missing function's report. The undo plug-in is not delivered with the
// program, and every map command asks for its flag: its absence goes to the
// log file only, so the event log does not pop up over every job.
void SayNoFunc(const SUndoBridge& b) {
  if (!b.noFunc) return;
  b.noFuncLogOnly ? WriteLogStr(b.noFunc) : ReportError(b.noFunc);
}

// Calls the bridge's function: true when the call succeeded and its result
// (when it has one) was read into out.
bool CallUndo(const SUndoBridge& b, std::initializer_list<SArg> args, void* out) {
  // Tested before the lookup, so that during shutdown a missing function is not reported and no
  // plug-in code is entered.
  if (ShuttingDown(b.name)) return false;
  CQevFunc* func = FindFunc(b.func);
  if (!func) {
    SayNoFunc(b);
    return false;
  }
  CVar rval;
  // The result variable is created with the expected type before the call, so the function has
  // somewhere to write; a bridge without a result passes null instead.
  if (b.rvalType != VarID_none && !rval.Create(b.rvalType, b.rvalName)) {
    Say(b.noRval);
    return false;
  }
  CVar argVar;
  CVarList* list = nullptr;
  // A bridge without arguments passes a null list, not an empty one.
  if (args.size() > 0) {
    if (!argVar.Create(VarID_varlist, "args") || !(list = argVar.As<CVarList>())) {
      Say(b.noArgs);
      return false;
    }
    for (const SArg& a : args) {
      if (!list->AddValue(a.type, a.name, a.value)) {
        // Only a bridge with its own format names the failing item; the others fall back to the
        // text for a list that could not be created.
        if (b.setArgFmt)
          ReportErrorF(b.setArgFmt, a.name);
        else
          Say(b.noArgs);
        return false;
      }
    }
  }
  if (!func->CallFunction(list ? &argVar : nullptr, b.rvalType != VarID_none ? &rval : nullptr)) {
    Say(b.callFailed);
    return false;
  }
  if (b.rvalType == VarID_none) return true;
  // The type is tested again after the call, because out points at storage for rvalType only and
  // another type must not be written there.
  if (!rval.IsType(b.rvalType) || !rval.GetValue(out)) {
    Say(b.noValue);
    return false;
  }
  // Here a bool that says no turns into a failed call. For a bridge without this text the function
  // returns true and leaves false in out.
  if (b.rvalType == VarID_bool && b.returnedFalse && !*static_cast<bool*>(out)) {
    Say(b.returnedFalse);
    return false;
  }
  return true;
}

// Joins adjacent string literals, so both arguments must be literals: bridge "A" with reason "b"
// gives "A error:\r\n - b".
#define VORN_UNDO_ERR(bridge, reason) bridge " error:\r\n - " reason

// No message texts, so every failure in CallUndo past the shutdown check is silent and
// Vornundo_nRecords just answers 0.
const SUndoBridge kRecordCount{
    .name = "Vornundo_nRecords", .func = "Cresswold.ExtGetRecordCount", .rvalType = VarID_int, .rvalName = "rval"};
const SUndoBridge kClearRecords{.name = "Vornundo_ClearRecords", .func = "Cresswold.ExtClearRecords"};
const SUndoBridge kGetAutoBackup{
    .name = "Vornundo_GetAutoBackupFlag",
    .func = "Cresswold.ExtGetAutoBackupFlag",
    .rvalType = VarID_bool,
    .rvalName = "rval",
    .noFunc = VORN_UNDO_ERR("Vornundo_GetAutoBackupFlag", "cannot get backup/restore function"),
    .callFailed = VORN_UNDO_ERR("Vornundo_GetAutoBackupFlag", "function call failed"),
    .noValue = VORN_UNDO_ERR("Vornundo_GetAutoBackupFlag", "cannot get rval value"),
    .noFuncLogOnly = true};
// Two of its texts carry the getter's name.
const SUndoBridge kSetAutoBackup{
    .name = "Vornundo_SetAutoBackupFlag",
    .func = "Cresswold.ExtSetAutoBackupFlag",
    .noFunc = VORN_UNDO_ERR("Vornundo_SetAutoBackupFlag", "cannot get backup/restore function"),
    .noArgs = VORN_UNDO_ERR("Vornundo_GetAutoBackupFlag", "cannot create arg list"),
    .setArgFmt = VORN_UNDO_ERR("Vornundo_GetAutoBackupFlag", "cannot set arg list"),
    .callFailed = VORN_UNDO_ERR("Vornundo_SetAutoBackupFlag", "function call failed")};
// There is no setArgFmt, so an index that cannot be added is reported with the noArgs text.
const SUndoBridge kRecordFlags{.name = "Vornundo_GetRecordFlags",
                               .func = "Cresswold.ExtGetRecordFlags",
                               .rvalType = VarID_uint,
                               .rvalName = "rval",
                               .noFunc = VORN_UNDO_ERR("Vornundo_GetRecordFlags", "cannot get backup/restore function"),
                               .noArgs = VORN_UNDO_ERR("Vornundo_GetRecordFlags", "cannot create arg list"),
                               .callFailed = VORN_UNDO_ERR("Vornundo_GetRecordFlags", "function call failed"),
                               .noValue = VORN_UNDO_ERR("Vornundo_GetRecordFlags", "cannot get rval value")};
const SUndoBridge kUndo{.name = "Vornundo_Undo", .func = "Cresswold.ExtUndo"};
const SUndoBridge kRestore{.name = "Vornundo_Restore", .func = "Cresswold.ExtRestore"};

// The edit records of the brush tools.
#define VORN_EDIT_RECORD_BRIDGE(bridge, fn)                                                                            \
  SUndoBridge {                                                                                                        \
    .name = bridge, .func = fn, .rvalType = VarID_bool, .noFunc = VORN_UNDO_ERR(bridge, "cannot get backup function"), \
    .noArgs = VORN_UNDO_ERR(bridge, "cannot create arg list"),                                                         \
    .callFailed = VORN_UNDO_ERR(bridge, "call to backup function failed (badly)"),                                     \
    .noValue = VORN_UNDO_ERR(bridge, "cannot get rval")                                                                \
  }
const SUndoBridge kInitEdit = VORN_EDIT_RECORD_BRIDGE("Vornundo_InitEditRecord", "Cresswold.ExtInitEditRecord");
const SUndoBridge kAddEditArea =
    VORN_EDIT_RECORD_BRIDGE("Vornundo_AddMapAreaToEditRecord", "Cresswold.ExtAddMapAreaToEditRecord");
// Takes no arguments, hence no noArgs text. A false result is passed on without a report.
const SUndoBridge kFinaliseEdit{
    .name = "Vornundo_FinaliseEditRecord",
    .func = "Cresswold.ExtFinaliseEditRecord",
    .rvalType = VarID_bool,
    .noFunc = VORN_UNDO_ERR("Vornundo_FinaliseEditRecord", "cannot get finalise function"),
    .callFailed = VORN_UNDO_ERR("Vornundo_FinaliseEditRecord", "call to finalise function failed (badly)"),
    .noValue = VORN_UNDO_ERR("Vornundo_FinaliseEditRecord", "cannot get rval")};

// Backups before a map operation; a call that ran and said no is told from
// one that failed.
#define VORN_BACKUP_BRIDGE(bridge, fn)                                                         \
  SUndoBridge {                                                                                \
    .name = bridge, .func = fn, .rvalType = VarID_bool,                                        \
    .noFunc = VORN_UNDO_ERR(bridge, "cannot get backup/restore function"),                     \
    .noRval = VORN_UNDO_ERR(bridge, "cannot create rval var"),                                 \
    .noArgs = VORN_UNDO_ERR(bridge, "cannot create arg list"),                                 \
    .setArgFmt = VORN_UNDO_ERR(bridge, "cannot set '%s' argument"),                            \
    .callFailed = VORN_UNDO_ERR(bridge, "backup/restore function call failed (badly)"),        \
    .noValue = VORN_UNDO_ERR(bridge, "cannot get rval"),                                       \
    .returnedFalse = VORN_UNDO_ERR(bridge, "backup/restore fucntion call failed (gracefully)") \
  }
// The returnedFalse text makes CallUndo itself fail on a false result, so the backup wrappers need
// not test ok again, while the edit record wrappers must.
const SUndoBridge kBackupMaps = VORN_BACKUP_BRIDGE("Vornundo_BackupMaps", "Cresswold.ExtBackupMapList2");
const SUndoBridge kBackupArea = VORN_BACKUP_BRIDGE("Vornundo_BackupMapArea", "Cresswold.ExtBackupMapArea");

// Undo and Restore: notices on every press, no call without records.
bool UndoOrRestore(const SUndoBridge& b, const char* missing, const char* nothing) {
  if (ShuttingDown(b.name)) return false;
  // Has to come before the count: Vornundo_nRecords also gives 0 when its plug-in function is
  // missing, and the user would be told there is nothing to undo instead of that the function is
  // absent.
  if (!FindFunc(b.func)) {
    ShowNotification(missing, MB_ICONERROR);
    return false;
  }
  if (Vornundo_nRecords() == 0) {
    ShowNotification(nothing, MB_ICONINFORMATION);
    return false;
  }
  // These bridges have no result variable, so true means only that the call went through.
  return CallUndo(b, {}, nullptr);
}

// ---- Performance bridges ----

struct SReading {
  const char* name;
  const char* func;
  VarTypeID type;
  bool reportMissingOnce;
};
// The order is fixed: the position is the index used by the perfmon_ functions at the end and by
// the arrays in SRunState. A new row also needs a larger kReadingCount.
constexpr SReading kReadings[kReadingCount] = {
    {"perfmon_GetCurCPU", "Kestrow.GetCurCPU", VarID_int, true},
    {"perfmon_GetAvailVirtual", "Kestrow.GetAvailVirtual", VarID_int64, false},
    {"perfmon_GetCommitTotal", "Kestrow.GetCommitTotal", VarID_int64, false},
    {"perfmon_GetWorkingSetSize", "Kestrow.GetWorkingSetSize", VarID_int64, false},
    {"perfmon_GetTotalPhys", "Kestrow.GetTotalPhys", VarID_int64, false},
};

int64_t ReadPerf(int which) {
  const SReading& r = kReadings[which];
  CQevFunc* func = nullptr;
  WithRunState([&](SRunState& s) { func = s.readings[which]; });
  // The lookup runs between two short holds of g_stateLock, not inside one. Two threads may both
  // search and store, which costs only a second lookup.
  if (!func && (func = FindFunc(r.func))) WithRunState([&](SRunState& s) { s.readings[which] = func; });
  if (!func) {
    // Stays true when there is no settings tree, since the lambda is then skipped; the once-only
    // rule holds per tree and only for rows that ask for it.
    bool say = true;
    if (r.reportMissingOnce) {
      WithRunState([&](SRunState& s) {
        say = !s.readingMissingReported[which];
        // Set whether or not it was set before, so the first miss under a tree reports and later
        // ones return -1 quietly.
        s.readingMissingReported[which] = true;
      });
    }
    if (say) ReportErrorF("%s error:\r\n - cannot get function handle", r.name);
    return -1;
  }
  CVar rval;
  if (!rval.Create(r.type, "")) {
    ReportErrorF("%s error:\r\n - cannot create rval", r.name);
    return -1;
  }
  if (!func->CallFunction(nullptr, &rval)) {
    ReportErrorF("%s error:\r\n - function failed", r.name);
    return -1;
  }
  // The plug-in may have left a result of another type.
  if (r.type == VarID_int) {
    // Read into a variable of the exact width, then widened by the return; a 32-bit result must
    // not be read through an int64_t pointer.
    int32_t value = 0;
    if (rval.IsType(VarID_int) && rval.GetValue(&value)) return value;
  } else {
    int64_t value = 0;
    if (rval.IsType(VarID_int64) && rval.GetValue(&value)) return value;
  }
  ReportErrorF("%s error:\r\n - cannot get rval", r.name);
  // The same -1 stands for every failure above, so callers can tell that a reading failed but not
  // why.
  return -1;
}

}  // namespace

int Vornundo_nRecords() {
  int32_t count = 0;
  return CallUndo(kRecordCount, {}, &count) ? count : 0;
}

bool Vornundo_ClearRecords() { return CallUndo(kClearRecords, {}, nullptr); }

bool Vornundo_GetAutoBackupFlag() {
  bool flag = false;
  // A failed call and a flag that is off both give false. The flag is read only after the call has
  // succeeded.
  return CallUndo(kGetAutoBackup, {}, &flag) && flag;
}

void Vornundo_SetAutoBackupFlag(bool autoBackup) {
  // The outcome is dropped; a failure shows only in the reports of the bridge.
  CallUndo(kSetAutoBackup, {{"AutoBackupFlag", VarID_bool, &autoBackup}}, nullptr);
}

uint32_t Vornundo_GetRecordFlags(int index) {
  // Copied so that the argument list can point at a value of exactly 32 bits.
  const int32_t i = index;
  uint32_t flags = 0;
  return CallUndo(kRecordFlags, {{"index", VarID_int, &i}}, &flags) ? flags : 0;
}

bool Vornundo_Undo() { return UndoOrRestore(kUndo, "Undo failed: cannot get restore function.", "Nothing to undo."); }

bool Vornundo_Restore() {
  return UndoOrRestore(kRestore, "Restore failed: cannot get restore function.", "Nothing to restore.");
}

bool Vornundo_InitEditRecord(const std::string& recordName, const std::string& mapNames, int editMaskRes,
                             uint32_t flags, const std::string& restoreScript) {
  // -1 is replaced by 64; any other value, 0 included, is passed on unchanged.
  const int32_t res = editMaskRes == -1 ? 64 : editMaskRes;
  bool ok = false;
  return CallUndo(kInitEdit,
                  {{"RecordName", VarID_string, &recordName},
                   {"MapNames", VarID_string, &mapNames},
                   {"EditMaskRes", VarID_int, &res},
                   {"Flags", VarID_uint, &flags},
                   {"RestoreScript", VarID_string, &restoreScript}},
                  &ok) &&
         ok;
}

bool Vornundo_AddMapAreaToEditRecord(int x1, int y1, int x2, int y2) {
  // Sent as x1, y1, x2 and y2 without ordering or range checks, whereas Vornundo_BackupMapArea
  // sends cx and cy as its last two numbers.
  const int32_t v[4] = {x1, y1, x2, y2};
  bool ok = false;
  return CallUndo(
             kAddEditArea,
             {{"x1", VarID_int, &v[0]}, {"y1", VarID_int, &v[1]}, {"x2", VarID_int, &v[2]}, {"y2", VarID_int, &v[3]}},
             &ok) &&
         ok;
}

bool Vornundo_FinaliseEditRecord() {
  bool ok = false;
  return CallUndo(kFinaliseEdit, {}, &ok) && ok;
}

bool Vornundo_BackupMaps(const std::string& mapNames, const std::string& recordName, uint32_t flags,
                         const std::string& restoreScript) {
  bool ok = false;
  // ok only gives CallUndo a place for the result; a false answer is already reported and returned
  // as failure there.
  return CallUndo(kBackupMaps,
                  {{"MapNames", VarID_string, &mapNames},
                   {"RecordName", VarID_string, &recordName},
                   {"Flags", VarID_uint, &flags},
                   {"RestoreScript", VarID_string, &restoreScript}},
                  &ok);
}

bool Vornundo_BackupMapArea(const std::string& mapName, int x1, int y1, int cx, int cy, const std::string& recordName,
                            uint32_t flags, const std::string& restoreScript) {
  const int32_t v[4] = {x1, y1, cx, cy};
  bool ok = false;
  return CallUndo(kBackupArea,
                  {{"MapName", VarID_string, &mapName},
                   {"x1", VarID_int, &v[0]},
                   {"y1", VarID_int, &v[1]},
                   {"cx", VarID_int, &v[2]},
                   {"cy", VarID_int, &v[3]},
                   {"RecordName", VarID_string, &recordName},
                   {"Flags", VarID_uint, &flags},
                   {"RestoreScript", VarID_string, &restoreScript}},
                  &ok);
}

// The cast loses nothing, because row 0 is a VarID_int reading and the failure value is -1.
int perfmon_GetCurCPU() { return static_cast<int>(ReadPerf(0)); }
int64_t perfmon_GetAvailVirtual() { return ReadPerf(1); }
int64_t perfmon_GetCommitTotal() { return ReadPerf(2); }
int64_t perfmon_GetWorkingSetSize() { return ReadPerf(3); }
int64_t perfmon_GetTotalPhys() { return ReadPerf(4); }

}  // namespace vorn
