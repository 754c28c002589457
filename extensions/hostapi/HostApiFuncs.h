#pragma once
// The host API entries of reports and registered functions (HostApiFuncs.cpp):
// "app.ReportError", "app.WriteToLog", and "qevfunc.GetFunc",
// "GetReturnTypeID", "GetArgListPrototype", "Execute", "Execute2",
// "ExecuteThreaded". Registering a plug-in's exports ("qevfunc.LoadFunc",
// "LoadFuncEx") and the lookup callback ("app.GetFuncHandle") are the plug-in
// loader's (HostApiLoader.h).
//
// Result variables: Execute, and Execute2 without a variable of the
// caller's, write the function's own result variable, which the next such
// call of the function overwrites, from whatever thread. ExecuteThreaded
// gives its call a result variable of its own (the result is dropped), so
// a threaded call never overwrites what a direct caller is reading.
//
// An exception that leaves a call (the user chose to stop after a plug-in's
// function threw) ends at the entry: it is reported and the entry fails, as
// nothing may cross back into the calling plug-in (GuardedCall,
// HostApiArgs.h).
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_FUNCS_HANDLERS(H)                                                                                \
  H(app_ReportError)                                                                                                  \
  H(app_WriteToLog)                                                                                                   \
  H(qevfunc_GetFunc) H(qevfunc_GetReturnTypeID) H(qevfunc_GetArgListPrototype) H(qevfunc_Execute) H(qevfunc_Execute2) \
      H(qevfunc_ExecuteThreaded)

}  // namespace vorn
