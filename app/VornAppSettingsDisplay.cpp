// Localised strings, window settings per DPI and the standard fonts of
// CVornApp. Everything here works on the settings tree under its lock and
// reports after giving the lock up.
#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

#include "app/VornApp.h"
#include "core/ComboSelector.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarFactory.h"

namespace vorn {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

// ---- Localised strings ----

bool CVornApp::GetLanguage(std::string& language) {
  // Besides returning the language, this repairs the selector: an empty selection gets a default
  // and the options are rebuilt from the languages found under "Strings". Every call does so,
  // which keeps the choices in step with the loaded strings.
  const char* err = nullptr;
  {
    Guard guard(m_settings.GetLock());
    CVar* var = GetOrCreateTreeItem(AppVarList, "Local.Language", VarID_combosel);
    CComboSelector* sel = var ? var->As<CComboSelector>() : nullptr;
    if (!var) {
      err = "CVornApp::GetString error:\r\n - can neither get nor create local language setting";
    } else if (!sel) {
      err = "CVornApp::GetString error:\r\n - can not retrieve local language data";
    } else {
      if (sel->Selection.empty()) sel->Selection = "en-au";
      std::string options = sel->Selection;
      // The selection leads and is left out of the loop whatever its case, so it is not listed
      // twice: with "en-au" selected and lists "EN-AU" and "de", the options become "en-au|de".
      if (CVarList* strings = AppVarList.FindData<CVarList>("Strings"))
        for (CVar* lang : *strings)
          if (!EqualNoCase(lang->GetName(), sel->Selection)) options += "|" + lang->GetName();
      sel->Options = options;
      language = sel->Selection;
    }
  }
  if (err) vorn::ReportError(err);
  return !err;
}

namespace {
// "Strings.<language>.<id>" in the current language; false with the
// caller's message when there is no language.
bool StringPath(CVornApp& app, const char* caller, const char* id, std::string& path) {
  std::string language;
  // GetLanguage has already reported its own reason; this second message adds which caller was
  // stopped. It also takes and drops the lock itself, before the caller locks for the lookup.
  if (!app.GetLanguage(language)) {
    ReportErrorF("%s error:\r\n - local language not defined", caller);
    return false;
  }
  path = StrFormat("Strings.%s.%s", language.c_str(), id);
  return true;
}
}  // namespace

// With create set, text works both ways: an existing string overwrites it, while for a missing one
// its content on entry is stored as the default and stays as the result.
bool CVornApp::GetString(const char* id, std::string& text, bool create) {
  std::string path;
  if (!id || !StringPath(*this, "CVornApp::GetString", id, path)) return false;
  bool failed = false;
  {
    Guard guard(m_settings.GetLock());
    CVar* var = AppVarList.Find(path);
    if (const std::string* s = var ? var->As<std::string>() : nullptr) {
      text = *s;
      return true;
    }
    // A missing string is no error unless the caller wanted it created, so nothing is reported.
    if (!create) return false;
    // An item that exists under this path but is not a string also gets here; the helper then
    // returns null and the call fails without replacing it.
    CVar* item = GetOrCreateTreeItem(AppVarList, path.c_str(), VarID_string);
    failed = !item || !item->SetValue(&text);
  }
  if (failed) vorn::ReportError("CVornApp::GetString error:\r\n - can neither get nor create string");
  return !failed;
}

bool CVornApp::SetString(const char* id, const char* text) {
  std::string path;
  if (!id || !StringPath(*this, "CVornApp::SetString", id, path)) return false;
  // Null removes the string, whereas an empty text is stored as an empty string.
  if (!text) {
    m_settings.DeleteAppVar(path.c_str());  // a missing item is no error
    return true;
  }
  const std::string value(text);
  const char* err = "CVornApp::SetString error:\r\n - cannot set string";
  return m_settings.SetValueAt(path.c_str(), VarID_string, &value, err, err);
}

// ---- Window settings ----

bool CVornApp::GetWndSetting(int wndClass, int dpi, const char* name, VarTypeID type, void* value, bool create,
                             bool interpolate) {
  return m_settings.GetWndSetting(wndClass, dpi, name, type, value, create, interpolate);
}

bool CVornApp::SetWndSetting(int wndClass, int dpi, const char* name, VarTypeID type, const void* value) {
  return m_settings.SetWndSetting(wndClass, dpi, name, type, value);
}

// ---- Standard fonts ----

namespace {
// Type 305 holds a CStdFont owned by the tree ("Display.FontHandles.%s").
void RegisterFontType() {
  // GetStdFont calls this on each request, yet the type must be registered just once and before
  // the first font item is created; call_once holds for threads arriving together too.
  static std::once_flag once;
  std::call_once(once, [] {
    VarTypeHooks hooks;
    hooks.create = []() -> void* { return new CStdFont(SStdFontDesc{}, false); };
    hooks.destroy = [](void* p) { delete static_cast<CStdFont*>(p); };
    VARFAC_RegisterType(VarID_font, "font", hooks);
  });
}

}  // namespace

// Null without a report means that the system font is to be used. Otherwise the font stays owned
// by the settings tree, and the caller must not delete it.
const CStdFont* CVornApp::GetStdFont(const char* name) {
  RegisterFontType();
  std::string fontName = name && *name ? name : "StdFont";
  std::string listPath = StrFormat("Display.Windows.Common.Fonts.%s", fontName.c_str());
  std::string handlePath = StrFormat("Display.FontHandles.%s", fontName.c_str());
  SStdFontDesc desc;
  bool useSystem = true;
  bool haveList = false;
  {
    Guard guard(m_settings.GetLock());
    CVar* listVar = GetOrCreateTreeItem(AppVarList, listPath.c_str(), VarID_varlist);
    if (CVarList* list = listVar ? listVar->As<CVarList>() : nullptr) {
      haveList = true;
      // Each setting is read, or created holding its default when missing.
      auto setting = [list](const char* item, VarTypeID type, void* v) {
        // Must be asked before GetOrCreateTreeItem, which would create the item and hide that it
        // was missing. If the item has another type, the helper gives null and the default in v
        // stands.
        bool missing = !list->Find(item);
        if (CVar* var = GetOrCreateTreeItem(*list, item, type)) missing ? var->SetValue(v) : var->GetValue(v);
      };
      // VarID_int items are read and written through a bare pointer as int32_t, so the sizes pass
      // through locals of exactly that type and are copied back afterwards.
      int32_t height = desc.height, width = desc.width, weight = desc.weight;
      setting("UseSystemFont", VarID_bool, &useSystem);
      setting("FontFamily", VarID_string, &desc.family);
      setting("Height", VarID_int, &height);
      setting("Width", VarID_int, &width);
      setting("Italic", VarID_bool, &desc.italic);
      setting("Weight", VarID_int, &weight);
      desc.height = height;
      desc.width = width;
      desc.weight = weight;
      // Left until all six settings have been visited, so that they exist in the tree even while
      // the system font is in use.
      if (useSystem) return nullptr;
      // A font already in the tree is returned as it is; the settings just read only shape a font
      // that has yet to be made.
      if (CVar* handle = AppVarList.Find(handlePath)) return handle->As<CStdFont>();
    }
  }
  if (!haveList) {
    vorn::ReportError("CVornApp::GetStdFont error:\r\n - can neither get nor create font settings");
    return nullptr;
  }
  // The native font is made outside the lock (the GUI's display metrics may need their own
  // thread); a font made meanwhile by another thread wins.
  auto font = std::make_unique<CStdFont>(desc);
  const CStdFont* result = nullptr;
  {
    Guard guard(m_settings.GetLock());
    // When another thread's font is found here, the local one is destroyed on return by its
    // unique_ptr.
    if (CVar* handle = AppVarList.Find(handlePath)) return handle->As<CStdFont>();
    CVar* var = GetOrCreateTreeItem(AppVarList, handlePath.c_str(), VarID_font);
    // Ownership passes to the tree only once SetDataPtr succeeds. Releasing earlier would leak the
    // font on failure, and not releasing afterwards would delete it twice.
    if (var && var->SetDataPtr(font.get(), true, true)) result = font.release();
  }
  if (!result) vorn::ReportError("CVornApp::GetStdFont error:\r\n - can neither get nor create font instance");
  return result;
}

}  // namespace vorn
