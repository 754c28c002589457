#pragma once
// The built-in units of the operation-script engine. Each unit is one
// table, one row per built-in in the order of definition: its qualified
// name, its entry, its return type and its parameters (which are also its
// prototype; a parameter's default is the empty value of its type). The
// six registration routines run in CQuillEngine::Init's order; a new
// built-in of a unit is one more row in its table.
//
// An entry reads its arguments by position or by parameter name (both
// work: conformance keeps the prototype's names and order); a value of
// another type counts as unreadable. Every failure reports the built-in's
// one message and returns false, which ends the statement and its block.
// A bridge to the project or the view stores the operation's outcome in
// its result and succeeds, so that the program goes on.
//
// Threads: a built-in runs on the thread that runs its block (the UI
// thread, or the calculation thread for a block queued with
// Project.proj_RunThreadOp) and takes no lock of its own.
#include <initializer_list>
#include <utility>

#include "extensions/quill/QuillTypes.h"

namespace vorn {

// A parameter: type and name (null: nameless).
using QuillArg = std::pair<VarTypeID, const char*>;

struct SQuillFuncDef {
  const char* name;  // qualified: unit, a dot, the function's name
  QuillFuncProc entry;
  VarTypeID returnType;
  std::initializer_list<QuillArg> args;
};

// Defines every row through CQuillEngine::CreateFunc, building each
// prototype in one scratch list. True whatever the single definitions give
// (a failed one has reported).
bool RegisterQuillTable(std::initializer_list<SQuillFuncDef> table);

// The units, in the order CQuillEngine::Init calls them.
bool qfunc_core_Register();  // Core
bool qfunc_proj_Register();  // Project
bool qfunc_view_Register();  // View
bool qfunc_map_Register();   // MemberFunc.map
bool qfunc_calc_Register();  // Calc
bool qfunc_var_Register();   // Var

}  // namespace vorn
