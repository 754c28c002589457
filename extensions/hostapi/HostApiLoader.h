#pragma once
// The host API entries of the plug-in loader (HostApiLoader.cpp): the
// lookup callback "app.GetFuncHandle" that every plug-in receives in
// ExtInitPlugin, and "qevfunc.LoadFunc" / "qevfunc.LoadFuncEx", through
// which a plug-in registers its exports in the function registry
// (CExtManager::LoadQevFuncEx).
//
// Threads: the callback reads the host API table, which start-up filled
// and nothing changes afterwards; registrations take the registry's lock.
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_LOADER_HANDLERS(H) H(app_GetFuncHandle) H(qevfunc_LoadFunc) H(qevfunc_LoadFuncEx)

}  // namespace vorn
