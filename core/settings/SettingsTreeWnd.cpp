// Window settings of the tree: per window class and screen resolution, with
// the 96-DPI value as the source of the others.
#include <mutex>
#include <string>
#include <vector>

#include "core/Report.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/WindowSettings.h"
#include "core/settings/SettingsTree.h"

namespace vorn {

// Finds the setting, or creates it from the caller's value, and ends by reading the item back into
// value, so a freshly scaled setting reaches the caller by the same route as a stored one. A
// missing item without create is a silent false.
bool CSettingsTree::GetWndSetting(int wndClass, int dpi, const char* name, VarTypeID type, void* value, bool create,
                                  bool interpolate) {
  std::string path;
  if (!MakeWndSettingPath(wndClass, dpi, name, path)) {
    ReportError("CVornApp::GetWndSetting error:\r\n - invalid window class");
    return false;
  }
  std::vector<const char*> errs;
  {
    // This block bounds the lock: messages gather in errs as pointers to literals and are reported
    // after the guard is gone, because the tree's lock must not be held while reporting.
    std::lock_guard guard(m_lock);
    CVar* var = AppVarList.Find(path);
    if (!var) {
      if (!create) return false;
      var = GetOrCreateTreeItem(AppVarList, path.c_str(), type);
      if (!var || !value || !var->SetValue(value)) {
        // var may be null here; the entry in errs is what keeps the type check further down from
        // dereferencing it.
        errs.push_back("CVornApp::GetWndSetting error:\r\n - can neither get nor create var");
      } else if (interpolate && dpi > 0 && dpi != 96) {
        // Scaled once from the 96-DPI setting. On failure the new item keeps
        // the caller's default, unscaled, and so does the caller's value.
        std::string path96;
        // For dpi 144 the 96-DPI value is copied over the caller's default and then scaled in
        // place. Later calls find the item and skip this branch, so it is not scaled twice.
        MakeWndSettingPath(wndClass, 96, name, path96);
        CVar* var96 = AppVarList.Find(path96);
        // A 96-DPI item of another type yields two messages, this one and (4); a missing one
        // yields just (4).
        if (var96 && var96->GetType() != type) errs.push_back("CVornApp::GetWndSetting error:\r\n - incorrect type");
        if (!var96 || var96->GetType() != type || !var96->GetDataPtr()) {
          errs.push_back("CVornApp::GetWndSetting error:\r\n - cannot interpolate from 96DPI (4)");
        } else if (!VARFAC_CopyValues(type, var96->GetDataPtr(), var->GetDataPtr()) ||
                   !ScaleWndSettingForDPI(type, var->GetDataPtr(), dpi)) {
          // The copy may have succeeded before the scaling failed, so the default has to be
          // written again.
          var->SetValue(value);
          errs.push_back("CVornApp::GetWndSetting error:\r\n - cannot interpolate from 96DPI (5)");
        }
      }
    }
    if (errs.empty()) {
      if (var->GetType() != type)
        errs.push_back("CVornApp::GetWndSetting error:\r\n - incorrect type");
      else if (!value || !var->GetValue(value))
        errs.push_back("CVornApp::GetWndSetting error:\r\n - cannot get value");
    }
  }
  for (const char* e : errs) ReportError(e);
  return errs.empty();
}

bool CSettingsTree::SetWndSetting(int wndClass, int dpi, const char* name, VarTypeID type, const void* value) {
  std::string path;
  if (!MakeWndSettingPath(wndClass, dpi, name, path)) {
    ReportError("CVornApp::SetWndSetting error:\r\n - invalid window class");
    return false;
  }
  return SetValueAt(path.c_str(), type, value, "CVornApp::SetWndSetting error:\r\n - can neither get nor create var",
                    "CVornApp::SetWndSetting error:\r\n - error setting value");
}

}  // namespace vorn
