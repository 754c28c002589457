#pragma once
// The calculation manager's side of the registry: its registered functions
// and the completion and abort callback lists.
#include "core/Var.h"

namespace vorn {

// Registers the project's own job steps (the extension manager registers
// the project's functions by name at start-up). Idempotent.
bool RegisterProjectFunctions();

// Appends an hvar item referring to a type-510 variable to the list
// "Fennmark.mem.temp.calcman.callbacks.<name>" (created when needed); the
// callbacks stay registered for every later job. name is "OnComplete" or
// "OnAbort" (others are kept but never run).
bool AddCalcCallback(const char* name, CVar* funcVar);

}  // namespace vorn
