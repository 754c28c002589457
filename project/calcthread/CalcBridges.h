#pragma once
// The program's calls into two plug-ins outside the delivered set, reached
// by their registered names: the undo and backup store ("Cresswold.*") and
// the performance monitor ("Kestrow.*"). Each bridge packs its arguments
// into a list named "args", calls the function through the registry with a
// result variable of its own and unpacks the result. When the plug-in is
// missing (always, here) the callers carry on: 0, false or -1.
//
// Undo bridges look their function up at every call and refuse to call
// while the application shuts down (the session's flag): then they only
// log "<bridge> error:\r\n - call aborted; application is shutting down".
// Performance bridges keep the function once found, for the run (the
// installed settings tree); a missing one is looked up again next time.
//
// Threads: the callers' (UI thread, and where the project is freed or
// initialised for Vornundo_ClearRecords); the cached handles sit behind a
// leaf lock.
#include <cstdint>
#include <string>

namespace vorn {

// ---- Undo and backup records ("Cresswold.*") ----
// The number of records; 0, silently, when anything fails.
int Vornundo_nRecords();
// Clears the records; false, silently, when the function is missing.
bool Vornundo_ClearRecords();
// Whether maps are backed up before an operation. A missing plug-in is
// reported once per run; later calls write the same text to the log only,
// since every map command asks.
bool Vornundo_GetAutoBackupFlag();
void Vornundo_SetAutoBackupFlag(bool autoBackup);
// The flags of a record; 0 when anything fails.
uint32_t Vornundo_GetRecordFlags(int index);
// Undo and Restore show their notices (missing plug-in, nothing recorded)
// on every press; the plug-in is not called without records.
bool Vornundo_Undo();
bool Vornundo_Restore();
// Edit records of the brush tools: open, extend, close. EditMaskRes -1 is
// sent as 64.
bool Vornundo_InitEditRecord(const std::string& recordName, const std::string& mapNames, int editMaskRes,
                             uint32_t flags, const std::string& restoreScript);
bool Vornundo_AddMapAreaToEditRecord(int x1, int y1, int x2, int y2);
bool Vornundo_FinaliseEditRecord();
// Backups before a map operation: whole maps ("DM", "WM|WS" ...) or an area
// of cx by cy pixels at (x1, y1). True when backed up.
bool Vornundo_BackupMaps(const std::string& mapNames, const std::string& recordName, uint32_t flags,
                         const std::string& restoreScript);
bool Vornundo_BackupMapArea(const std::string& mapName, int x1, int y1, int cx, int cy, const std::string& recordName,
                            uint32_t flags, const std::string& restoreScript);

// ---- Performance readings ("Kestrow.*"); -1 on any failure ----
// The processor load in percent. The throttle asks every 50 ms: a missing
// function is reported once per run.
int perfmon_GetCurCPU();
// Bytes: available virtual memory, committed memory, the process's working
// set, installed physical memory. A missing function is reported at each call.
int64_t perfmon_GetAvailVirtual();
int64_t perfmon_GetCommitTotal();
int64_t perfmon_GetWorkingSetSize();
int64_t perfmon_GetTotalPhys();

}  // namespace vorn
