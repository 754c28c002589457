#pragma once
// The host API's handlers and their table. Every entry of the list in
// plugins/api/QevHostApi.h has a handler ExtFunc_<id> with the entry's
// typed prototype (hID first), declared here by expanding the list. The
// families implement them in their own files (HostApiVars.cpp ...); an
// entry whose family has not come yet has a declaration only, and a null
// row in the table.
//
// The table is built once, on first use, and only read afterwards: any
// thread may look names up. The extension manager files its rows into the
// settings tree's host API table, through which the lookup callback
// ("app.GetFuncHandle") answers plug-ins; tests bind straight from here
// (tests/support/InProcessPlugin.h).
//
// A group of handlers lists its ids in its header (VORN_HOSTAPI_VARS_HANDLERS
// in HostApiVars.h ...) and HostApiTable.cpp names the lists; a new group
// adds its list there and touches no other row.
#include <span>

#include "plugins/api/QevHostApi.h"

namespace vorn {

#define VORN_HOSTAPI_DECLARE(id, name, client, ret, fail, params, args) ret ExtFunc_##id QEV_HOST_PARAMS params;
QEV_HOST_API(VORN_HOSTAPI_DECLARE)
#undef VORN_HOSTAPI_DECLARE

// One row of the table: the dotted name and its handler (null: none yet).
struct SHostApiEntry {
  const char* name = nullptr;
  QevProc proc = nullptr;
};

// All QEV_HOST_API_COUNT rows, in the list's order ("app.GetFuncHandle"
// first).
std::span<const SHostApiEntry> HostApiTable();
// The handler of a dotted name (exact, case-sensitive); null for a name not
// in the list or an entry without a handler. Silent: the callback reports.
QevProc HostApiFind(const char* dottedName);
// How many rows have a handler.
int HostApiHandlerCount();

}  // namespace vorn
