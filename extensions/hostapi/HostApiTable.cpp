// The table of the host API: one row per entry of the list, with the
// handler of each entry that has one.
#include <array>
#include <cstring>
#include <type_traits>

#include "core/TypeIds.h"
#include "extensions/hostapi/HostApi.h"
#include "extensions/hostapi/HostApiCalcAM.h"
#include "extensions/hostapi/HostApiFile.h"
#include "extensions/hostapi/HostApiFormat.h"
#include "extensions/hostapi/HostApiFuncs.h"
#include "extensions/hostapi/HostApiLoader.h"
#include "extensions/hostapi/HostApiMap.h"
#include "extensions/hostapi/HostApiMenu.h"
#include "extensions/hostapi/HostApiProgBox.h"
#include "extensions/hostapi/HostApiProject.h"
#include "extensions/hostapi/HostApiScript.h"
#include "extensions/hostapi/HostApiSelectors.h"
#include "extensions/hostapi/HostApiTile.h"
#include "extensions/hostapi/HostApiVars.h"
#include "extensions/hostapi/HostApiView.h"

// The entries that have a handler: one list per group of handlers, each in
// its group's header. A group that brings handlers adds its list here.
#define VORN_HOSTAPI_HANDLERS(H)     \
  VORN_HOSTAPI_FUNCS_HANDLERS(H)     \
  VORN_HOSTAPI_LOADER_HANDLERS(H)    \
  VORN_HOSTAPI_VARS_HANDLERS(H)      \
  VORN_HOSTAPI_MAP_HANDLERS(H)       \
  VORN_HOSTAPI_TILE_HANDLERS(H)      \
  VORN_HOSTAPI_FORMAT_HANDLERS(H)    \
  VORN_HOSTAPI_PROGBOX_HANDLERS(H)   \
  VORN_HOSTAPI_SELECTORS_HANDLERS(H) \
  VORN_HOSTAPI_PROJECT_HANDLERS(H)   \
  VORN_HOSTAPI_VIEW_HANDLERS(H)      \
  VORN_HOSTAPI_CALCAM_HANDLERS(H)    \
  VORN_HOSTAPI_FILE_HANDLERS(H)      \
  VORN_HOSTAPI_MENU_HANDLERS(H)      \
  VORN_HOSTAPI_SCRIPT_HANDLERS(H)

namespace vorn {

namespace {

// Every handler has the prototype of its entry.
#define VORN_HOSTAPI_CHECK_PROTO(id, name, client, ret, fail, params, args)                    \
  static_assert(std::is_same_v<decltype(&ExtFunc_##id), QevApiProc_##id>, "ExtFunc_" #id       \
                                                                          ": not the entry's " \
                                                                          "prototype");
QEV_HOST_API(VORN_HOSTAPI_CHECK_PROTO)
#undef VORN_HOSTAPI_CHECK_PROTO

// The type ids plug-ins name are the host's.
#define VORN_SAME_TYPE_ID(qev, host) static_assert(int(QEV_TYPE_##qev) == int(VarID_##host), "QEV_TYPE_" #qev);
VORN_SAME_TYPE_ID(BOOL, bool)
VORN_SAME_TYPE_ID(INT, int)
VORN_SAME_TYPE_ID(INT64, int64)
VORN_SAME_TYPE_ID(FLOAT, float)
VORN_SAME_TYPE_ID(DOUBLE, double)
VORN_SAME_TYPE_ID(STRING, string)
VORN_SAME_TYPE_ID(COLOUR, colour)
VORN_SAME_TYPE_ID(BUFFER, buffer)
VORN_SAME_TYPE_ID(HVAR, hvar)
VORN_SAME_TYPE_ID(VARLIST, varlist)
VORN_SAME_TYPE_ID(MAP, map)
VORN_SAME_TYPE_ID(FORMAT, FileConfig)
VORN_SAME_TYPE_ID(FILESEL, filesel)
VORN_SAME_TYPE_ID(DIRSEL, dirsel)
VORN_SAME_TYPE_ID(COMBOSEL, combosel)
VORN_SAME_TYPE_ID(EXTDLL, ExtDLL)
VORN_SAME_TYPE_ID(FUNC, QevFunc)
VORN_SAME_TYPE_ID(PROGBOX, progbox)
#undef VORN_SAME_TYPE_ID

// Row numbers, in the list's order.
enum EHostApiRow : int {
#define VORN_HOSTAPI_ROW(id, ...) kRow_##id,
  QEV_HOST_API(VORN_HOSTAPI_ROW)
#undef VORN_HOSTAPI_ROW
      kRowCount
};
static_assert(int(kRowCount) == int(QEV_HOST_API_COUNT));

// No entry is listed twice among the handlers.
constexpr bool EachRowOnce() {
  constexpr int rows[] = {
#define VORN_HOSTAPI_LISTED(id) kRow_##id,
      VORN_HOSTAPI_HANDLERS(VORN_HOSTAPI_LISTED)
#undef VORN_HOSTAPI_LISTED
  };
  bool seen[kRowCount] = {};
  for (int row : rows) {
    if (seen[row]) return false;
    seen[row] = true;
  }
  return true;
}
static_assert(EachRowOnce(), "an entry is listed twice in VORN_HOSTAPI_HANDLERS");

const std::array<SHostApiEntry, QEV_HOST_API_COUNT>& Table() {
  static const std::array<SHostApiEntry, QEV_HOST_API_COUNT> table = [] {
    std::array<SHostApiEntry, QEV_HOST_API_COUNT> rows{};
#define VORN_HOSTAPI_NAME(id, dotted, ...) rows[kRow_##id].name = dotted;
    QEV_HOST_API(VORN_HOSTAPI_NAME)
#undef VORN_HOSTAPI_NAME
#define VORN_HOSTAPI_PROC(id) rows[kRow_##id].proc = reinterpret_cast<QevProc>(&ExtFunc_##id);
    VORN_HOSTAPI_HANDLERS(VORN_HOSTAPI_PROC)
#undef VORN_HOSTAPI_PROC
    return rows;
  }();
  return table;
}

}  // namespace

std::span<const SHostApiEntry> HostApiTable() { return Table(); }

QevProc HostApiFind(const char* dottedName) {
  if (!dottedName) return nullptr;
  for (const SHostApiEntry& row : Table())
    if (std::strcmp(row.name, dottedName) == 0) return row.proc;
  return nullptr;
}

int HostApiHandlerCount() {
  int count = 0;
  for (const SHostApiEntry& row : Table()) count += row.proc != nullptr;
  return count;
}

}  // namespace vorn
