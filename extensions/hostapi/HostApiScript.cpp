// The host API family script.
#include "extensions/hostapi/HostApiScript.h"

#include "extensions/ScriptRun.h"
#include "extensions/hostapi/HostApiArgs.h"

namespace vorn {

// hRval is turned into a variable inside the lambda, so the guard covers that step as well as the
// run.
bool ExtFunc_script_Execute(QevHVar hID, const char* Language, const char* Script, QevHVar hRval) {
  return GuardedCall("ExtFunc_script_Execute",
                     [&] { return RunScript(Language, Script, HVar(hRval), nullptr, nullptr); });
}

}  // namespace vorn
