#pragma once
// The calculation manager's side of the registry: its registered functions
// and where the completion and abort callback lists live.
namespace vorn {

// Registers the project's own job steps (the extension manager registers
// the project's functions by name at start-up). Idempotent.
bool RegisterProjectFunctions();

// The callback lists the project runs, one per name: "OnComplete" when a
// job ends, "OnAbort" when one is aborted (others are kept, never run).
// Unnamed hvar items, each the handle of a registered function (type 510);
// "calcman.AddCallback" appends to them.
inline constexpr const char* kCalcCallbackListFmt = "Fennmark.mem.temp.calcman.callbacks.%s";

}  // namespace vorn
