// Strata.qev: binding the host, GDAL's set-up and the format table.
#include "StrataPlugin.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include <cpl_error.h>
#include <gdal.h>

#include "GdalCodecs.h"

namespace strata {

namespace {

using vorn::g_ExtAPI;

// GDAL's messages outside a codec call (each call pushes a handler of its
// own) go to the host's log; the handler they replaced comes back at
// shutdown, as GDAL outlives the plug-in in the process.
void CPL_STDCALL RouteGdalMessage(CPLErr cls, CPLErrorNum, const char* msg) {
  if (cls < CE_Warning || !msg) return;
  const std::string text =
      std::string(cls >= CE_Failure ? "Strata GDAL error:\r\n - " : "Strata GDAL warning:\r\n - ") + msg;
  g_ExtAPI.WriteToLog(text.c_str());
}

std::mutex g_stateLock;  // guards the two below (UI thread only, but cheap)
bool g_bound = false;
CPLErrorHandler g_previousHandler = nullptr;

// GDAL stays loaded once Strata has used it: its driver manager is never
// destroyed, and a later load of Strata finds it as it was.
void PinGdal() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&GDALAllRegister), &info) || !info.dli_fname) return;
  // The reference is kept on purpose: RTLD_NODELETE keeps the library.
  dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

bool AddMissingOptions(QevHVar hFormat, const SFormatRow& row) {
  if (!row.hasPrecision) return true;
  float value = 0;
  if (g_ExtAPI.format_GetOptionValue(hFormat, kPrecisionOption, QEV_TYPE_FLOAT, &value)) return true;
  const float precision = SCodecOptions{}.precision;
  return g_ExtAPI.format_SetOptionValue(hFormat, kPrecisionOption, QEV_TYPE_FLOAT, &precision);
}

}  // namespace

SCodecOptions OptionsOf(QevHVar hFormat) {
  SCodecOptions opt;
  float precision = 0;
  if (hFormat && g_ExtAPI.format_GetOptionValue(hFormat, kPrecisionOption, QEV_TYPE_FLOAT, &precision) &&
      precision > 0.0f)
    opt.precision = precision;
  return opt;
}

bool RegisterFormats() {
  bool ok = true;
  for (const SFormatRow& row : FormatTable()) {
    QevHVar hFormat = row.listName ? g_ExtAPI.format_Create(row.listName, row.fullName, row.ext, row.variant)
                                   : g_ExtAPI.format_CreateGeneric(row.genericType, row.fullName, row.ext, row.variant);
    // An existing key gives null: the descriptor of an earlier start.
    if (!hFormat) hFormat = g_ExtAPI.format_GetFormatByExt(row.listName, row.listName ? 0 : row.genericType, row.ext);
    if (!hFormat) {
      const std::string msg = std::string("Strata::RegisterFormats error:\r\n - cannot register format '") + row.ext +
                              "' for '" + (row.listName ? row.listName : "generic map") + "'";
      g_ExtAPI.ReportError(msg.c_str());
      ok = false;
      continue;
    }
    ok = g_ExtAPI.format_SetFlags2(hFormat, int32_t(row.flags)) && ok;
    ok = g_ExtAPI.format_SetInfoStr(hFormat, row.info) && ok;
    ok = AddMissingOptions(hFormat, row) && ok;
  }
  return ok;
}

}  // namespace strata

extern "C" QEV_EXPORT bool ExtInitPlugin(QevLookupProc lookup, QevHVar hID) {
  try {
    if (!vorn::g_ExtAPI.InitAPI(lookup, hID)) return false;
    strata::InitGdal();
    strata::PinGdal();
    {
      std::lock_guard lock(strata::g_stateLock);
      if (!strata::g_bound) {
        strata::g_previousHandler = CPLSetErrorHandler(&strata::RouteGdalMessage);
        strata::g_bound = true;
      }
    }
    return strata::RegisterFormats();
  } catch (...) {
    return false;
  }
}

// May run more than once: only the first call after an initialisation
// gives GDAL its handler back.
extern "C" QEV_EXPORT void ExtShutdown(void) {
  std::lock_guard lock(strata::g_stateLock);
  if (!strata::g_bound) return;
  CPLSetErrorHandler(strata::g_previousHandler);
  strata::g_previousHandler = nullptr;
  strata::g_bound = false;
}
