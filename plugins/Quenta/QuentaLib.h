#pragma once
// What the library functions share: reading the argument list by position,
// writing the result, the failure text "Quenta::<name> error:\r\n - <reason>"
// and, for intrinsics, the script state behind hScript.
#include <cstdint>
#include <string>

#include "plugins/Quenta/QuentaScript.h"
#include "plugins/api/PluginCall.h"
#include "plugins/api/PluginTypes.h"

namespace vorn::quenta {

class CLibCall : public CPluginCall {
 public:
  CLibCall(const char* name, QevHVar hRval, QevHVar hArgs) : CPluginCall("Quenta", name, hRval, hArgs) {}

  bool GetText(int index, std::string& out) const;
  bool SetRvalText(const std::string& text) const { return Rval() && g_ExtAPI.str_SetText(Rval(), text.c_str()); }
  // The script state of an intrinsic (item 0), or null after a report.
  CqScript* Script() const;
};

// Runs a library export, turning an exception into a failure.
template <class Fn>
bool Guarded(const char* name, Fn&& body) {
  return GuardedFunc("Quenta", name, "exception thrown", body);
}

// The run entry shared by the exports and the RunScriptFile intrinsic.
bool RunScript2(QevHVar hCallerRval, const char* text, QevHVar hOptions, bool onCalcThread = false);
bool RunScriptInDir(QevHVar hCallerRval, const std::string& text, const std::string* fileName,
                    const std::string* workingDir);
// The text of "application.GetPath" for "Vorn.Resources"; with a scope its
// failures are reported as that scope's, else they are silent.
bool GetResourcesPath(std::string& path, const char* scope);
// A whole file as text (NUL bytes skipped); false when it cannot be opened.
bool ReadScriptFile(const std::string& path, std::string& text);

// The help page's address, and the way ExtWikiPage opens it.
inline constexpr const char* kWikiPageUrl = "https://vorn.example.org/wiki/Quenta";
// Tests replace the launcher (null: the default, posix_spawnp of xdg-open).
void SetUrlLauncher(bool (*launcher)(const char* program, const char* url));

}  // namespace vorn::quenta
