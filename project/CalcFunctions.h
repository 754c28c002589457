#pragma once
// The calculation manager's side of the registry: its registered functions
// and where the completion and abort callback lists live.
namespace vorn {

// Registers "threadman.RunTiles" (the extensions layer registers the
// calcman and project families) and the project's own job steps.
// Idempotent per registry.
bool RegisterProjectFunctions();

// The callback lists the project runs, one per name: "OnComplete" when a
// job ends, "OnAbort" when one is aborted (others are kept, never run).
// Unnamed hvar items, each the handle of a registered function (type 510);
// "calcman.AddCallback" appends to them.
inline constexpr const char* kCalcCallbackListFmt = "Fennmark.mem.temp.calcman.callbacks.%s";

}  // namespace vorn
