#pragma once
// The host API family script (HostApiScript.cpp): script.Execute runs a
// script text with RunScript (extensions/ScriptRun.h) with no file name and
// no working folder, on the caller's thread; hRval (or, when null, the
// script function's own result variable) receives the script's value. An
// exception that leaves the script ends at the entry, reported.
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_SCRIPT_HANDLERS(H) H(script_Execute)

}  // namespace vorn
