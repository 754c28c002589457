#pragma once
// What the library functions share: reading the argument list by position,
// writing the result, the failure text "Quenta::<name> error:\r\n - <reason>"
// and, for intrinsics, the script state behind hScript.
#include <cstdint>
#include <string>

#include "plugins/Quenta/QuentaScript.h"
#include "plugins/Quenta/QuentaTypes.h"
#include "plugins/api/PluginGuard.h"

namespace vorn::quenta {

class CLibCall {
 public:
  CLibCall(const char* name, QevHVar hRval, QevHVar hArgs) : m_name(name), m_rval(hRval), m_args(hArgs) {}

  const char* Name() const { return m_name; }
  QevHVar Rval() const { return m_rval; }
  QevHVar Item(int index) const { return m_args ? g_ExtAPI.list_GetItemI(m_args, index) : nullptr; }
  bool Get(int index, int32_t type, void* out) const {
    QevHVar item = Item(index);
    return item && g_ExtAPI.var_GetValueEx(item, type, out);
  }
  bool GetText(int index, std::string& out) const;
  bool SetRval(int32_t type, const void* value) const { return m_rval && g_ExtAPI.var_SetValueEx(m_rval, type, value); }
  bool SetRvalText(const std::string& text) const { return m_rval && g_ExtAPI.str_SetText(m_rval, text.c_str()); }
  bool Fail(const std::string& reason) const { return quenta::Fail(m_name, reason); }
  // The script state of an intrinsic (item 0), or null after a report.
  CqScript* Script() const;

 private:
  const char* m_name;
  QevHVar m_rval;
  QevHVar m_args;
};

// Runs a library export, turning an exception into a failure.
template <class Fn>
bool Guarded(const char* name, Fn&& body) {
  return GuardedCall(body, [name] { return quenta::Fail(name, "exception thrown"); });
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
