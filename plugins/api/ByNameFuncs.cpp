/*
 * Calls host functions by their dotted names and turns the outcome into a plain result plus, on
 * many failures, one reported text. The free helpers share a path: a CqFunc looks the function up,
 * which also fills its argument list, then the arguments are set, the call runs and the answer is
 * read. The lookup must come first, because there are no arguments to set before it. The CExtAPI
 * members work on raw handles of their own table instead, with temporaries that delete themselves.
 */
#include "plugins/api/ByNameFuncs.h"

#include <string>

namespace vorn {

namespace {

// A temporary host variable made through one table, deleted on every way
// out.
class CTempVar {
 public:
  // The host may refuse the variable; Get is then null, and callers test it before use.
  CTempVar(CExtAPI& api, int32_t typeID) : m_api(api), m_h(api.var_CreateTemp(typeID)) {}
  ~CTempVar() {
    if (m_h) m_api.var_Delete(&m_h);
  }
  // A copy would hold the same handle and delete the variable a second time.
  CTempVar(const CTempVar&) = delete;
  CTempVar& operator=(const CTempVar&) = delete;
  QevHVar Get() const { return m_h; }

 private:
  CExtAPI& m_api;
  QevHVar m_h;
};

// The result is false in every case, so a caller can report and leave in one statement. Scope
// "qXML_Save" with reason "cannot set arg" reads "qXML_Save error:\r\n - cannot set arg".
bool Fail(const std::string& scope, const char* reason) {
  g_ExtAPI.ReportError((scope + " error:\r\n - " + reason).c_str());
  return false;
}

// The registry function behind a helper, looked up into func.
bool GetFunction(CqFunc& func, const char* fullName, const std::string& scope) {
  // GetFunc also fails when the prototype cannot be copied or the result variable cannot be made,
  // so this text covers those cases too.
  return func.GetFunc(fullName) || Fail(scope, "cannot get function");
}

bool SetTextArg(CqFunc& func, int32_t index, const char* text) {
  QevHVar arg = func.GetArg(index);
  return arg && g_ExtAPI.str_SetText(arg, text);
}

// The two window-setting helpers share all but the function's last two
// arguments and the read-back.
bool CallWndSetting(const std::string& scope, const char* fullName, int32_t dpi, const char* settingName,
                    int32_t typeID, void* value, const bool* flags) {
  CqFunc func;
  if (!GetFunction(func, fullName, scope)) return false;
  if (!func.SetArg(0, QEV_TYPE_INT, &dpi) || !SetTextArg(func, 1, settingName)) return Fail(scope, "cannot set arg");
  // The setting travels in a variable of its own, passed by handle, so that the host can write
  // into it. It must outlive both the call and the read-back below.
  CqVar valueVar;
  if (!valueVar.Create(typeID)) return Fail(scope, "cannot create value var");
  if (!valueVar.SetValueEx(typeID, value)) return Fail(scope, "cannot set value var");
  QevHVar hValue = valueVar.GetHandle();
  // The argument's value is the handle itself, hence the address of hValue and not the handle.
  if (!func.SetArg(2, QEV_TYPE_HVAR, &hValue)) return Fail(scope, "cannot set arg");
  // Only the reading call has arguments 3 and 4; a null flags pointer marks the writing call,
  // which ends at argument 2.
  if (flags && (!func.SetArg(3, QEV_TYPE_BOOL, &flags[0]) || !func.SetArg(4, QEV_TYPE_BOOL, &flags[1])))
    return Fail(scope, "cannot set arg");
  if (!func.Execute(nullptr)) return Fail(scope, "function call failed");
  // The caller's value is written here and nowhere earlier, so a failure before this step leaves
  // its default intact.
  if (flags && !valueVar.GetValueEx(typeID, value)) return Fail(scope, "cannot get value var");
  return true;
}

bool CallXml(const std::string& scope, const char* fullName, const char* fileName, QevHVar hList) {
  CqFunc func;
  if (!GetFunction(func, fullName, scope)) return false;
  if (!SetTextArg(func, 0, fileName) || !func.SetArg(1, QEV_TYPE_HVAR, &hList)) return Fail(scope, "cannot set arg");
  QevHVar result = func.Execute(nullptr);
  if (!result) return Fail(scope, "function call failed");
  bool done = false;
  // The answer lies in a variable that func owns, so it is read before func goes out of scope.
  if (!g_ExtAPI.var_GetValueEx(result, QEV_TYPE_BOOL, &done)) return Fail(scope, "cannot get value var");
  return done;
}

}  // namespace

// ---- CExtAPI members ----

QevHVar CExtAPI::project_GetMap(const char* mapName) {
  QevHVar hFunc = qevfunc_GetFunc("project.GetMapH");
  if (!hFunc) {
    ReportError("CExtAPI::project_GetMap error - function not found");
    return nullptr;
  }
  CTempVar args(*this, QEV_TYPE_VARLIST);
  if (!args.Get()) {
    ReportError("CExtAPI::project_GetMap error:\r\n - cannot create arg list");
    return nullptr;
  }
  QevHVar item = list_CreateItem(args.Get(), QEV_TYPE_STRING, "MapName");
  if (!item || !str_SetText(item, mapName)) {
    ReportError("CExtAPI::project_GetMap error:\r\n - cannot set MapName value");
    return nullptr;
  }
  // A result variable of this call alone: the function's own one is shared
  // by every caller on every thread.
  CTempVar result(*this, QEV_TYPE_HVAR);
  if (!result.Get()) {
    ReportError("CExtAPI::project_GetMap error:\r\n - cannot create result variable");
    return nullptr;
  }
  // The call gets a copy of the handle, so result still deletes its own variable whatever happens
  // to slot.
  QevHVar slot = result.Get();
  QevHVar hMap = nullptr;
  // The variable holds a map handle as its value; that handle is copied out before the temporary
  // is deleted. A failure at this step gives null without a report.
  if (!qevfunc_Execute2(hFunc, args.Get(), &slot) || !var_GetValueEx(slot, QEV_TYPE_HVAR, &hMap)) return nullptr;
  return hMap;
}

namespace {
// Calls a registry function without arguments into its own result variable.
QevHVar CallOwnResult(CExtAPI& api, const char* fullName, const char* scope) {
  QevHVar hFunc = api.qevfunc_GetFunc(fullName);
  if (!hFunc) {
    api.ReportError((std::string(scope) + " error - function not found").c_str());
    return nullptr;
  }
  // The null slot supplies no variable of the caller's; the handle that comes back is the host's,
  // and callers must not delete it.
  QevHVar slot = nullptr;
  if (!api.qevfunc_Execute2(hFunc, nullptr, &slot) || !slot) {
    api.ReportError((std::string(scope) + " error - qevfunc failed").c_str());
    return nullptr;
  }
  return slot;
}
}  // namespace

QevHVar CExtAPI::project_GetSettingsList() {
  return CallOwnResult(*this, "project.GetSettingsList", "CExtAPI::project_GetSettingsList");
}

const char* CExtAPI::project_GetProjectFilename() {
  QevHVar result = CallOwnResult(*this, "project.GetProjectPath", "CExtAPI::project_GetProjectFilename");
  return result ? str_GetText(result) : nullptr;
}

// ---- Free helpers ----

bool qapp_GetPath(const char* pathName, CqStr& path) {
  const std::string scope = "qapp_GetPath";
  CqFunc func;
  if (!GetFunction(func, "application.GetPath", scope)) return false;
  if (!SetTextArg(func, 0, pathName)) return Fail(scope, "cannot set path name string");
  QevHVar result = func.Execute(nullptr);
  if (!result) return Fail(scope, "call to application.GetPath failed");
  // The result variable ends with func, so the text is copied into the caller's string first.
  if (!path.CopyValue(result)) return Fail(scope, "cannot copy rval");
  // By now the caller's string has been overwritten, so this failure does not preserve its former
  // text.
  if (path.GetLength() == 0) return Fail(scope, "application.GetPath function returned no string");
  return true;
}

bool qapp_SetWndSetting(int32_t dpi, const char* settingName, int32_t typeID, const void* value) {
  // The value is only read: without flags nothing is written back.
  return CallWndSetting("qapp_SetWndSetting", "settings.SetWndSetting", dpi, settingName, typeID,
                        const_cast<void*>(value), nullptr);
}

bool qapp_GetWndSetting(int32_t dpi, const char* settingName, int32_t typeID, void* value, bool create, bool interp96) {
  // The order matters: element 0 becomes argument 3 and element 1 becomes argument 4.
  const bool flags[2] = {create, interp96};
  return CallWndSetting("qapp_GetWndSetting", "settings.GetWndSetting", dpi, settingName, typeID, value, flags);
}

bool qXML_Save(const char* fileName, QevHVar hList) { return CallXml("qXML_Save", "file.xml.Save", fileName, hList); }

bool qXML_Load(const char* fileName, QevHVar hList) { return CallXml("qXML_Load", "file.xml.Load", fileName, hList); }

}  // namespace vorn
