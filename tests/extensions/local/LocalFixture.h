#pragma once
// The local functions on a headless host: the project object start-up makes
// (with the functions it registers), the 109 local functions, and a window
// stub that records what the functions ask of the application and the map
// view. Argument lists and result variables are built with CArgs and
// MakeRval; Entry calls a function's entry as a caller that bypasses the
// registry would (the result variable as it is), Call goes through the
// registry (the result made of the return type first).
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "extensions/ExtManager.h"
#include "extensions/local/LocalFunctions.h"
#include "extensions/registry/Registry.h"
#include "support/core/ReportRecorder.h"
#include "support/project/ProjectHost.h"

namespace vorn {

// The application's windows as the local functions see them: a map view and
// a document (both on unless turned off), dialogs answered from the test.
class CLocalUiStub : public CHeadlessUi {
 public:
  bool HasView() const override { return viewOn; }
  bool HasDocument() const override { return docOn; }
  void SetPathName(const std::string&, bool) override {}
  void SetTitle(const std::string&) override {}
  bool ChooseSaveAsPath(const std::string&, const std::string&, std::string& chosen) override {
    Record("ChooseSaveAsPath");
    chosen = saveAsAnswer;
    return !chosen.empty();
  }
  bool ChooseFile(bool open, const std::string&, const std::string& initial, const std::string& filter,
                  const std::string& defExt, std::string& chosen) override {
    Record(StrFormat("ChooseFile(%d,%s,%s,%s)", open ? 1 : 0, initial.c_str(), filter.c_str(), defExt.c_str()));
    chosen = fileAnswer;
    return !chosen.empty();
  }
  void* GetMainHWND() override { return &mainWnd; }
  void* GetStdFontHandle(const std::string& name) override {
    Record("GetStdFontHandle(" + name + ")");
    return &font;
  }
  void EnableDraw(bool on) override { Record(StrFormat("EnableDraw(%d)", on ? 1 : 0)); }
  void RedrawMap(bool reRender) override { Record(StrFormat("RedrawMap(%d)", reRender ? 1 : 0)); }
  void RefreshMap(const std::string& name) override { Record("RefreshMap(" + name + ")"); }
  int GetMouseMode() override { return 7; }
  bool SetMouseMode(int mode) override {
    Record(StrFormat("SetMouseMode(%d)", mode));
    return true;
  }
  int GetBrushRadius() override { return radius; }
  void SetBrushRadius(int r) override { radius = r; }
  bool OnToolsEditActive(const std::string& name) override {
    Record("OnToolsEditActive(" + name + ")");
    return name == "HF";
  }
  bool SetSchemeDM(const std::string& name) override { return name == "Default"; }
  bool SetChildWnd(void* wnd, uint32_t flags) override {
    Record(StrFormat("SetChildWnd(%d)", flags));
    return wnd != nullptr;
  }
  void* GetHWND() override { return &viewWnd; }
  bool LoadImageDrape(const SImageDrape& d) override {
    drape = d;
    Record("LoadImageDrape(" + d.name + ")");
    return true;
  }
  void ClearImageDrape(bool repaint) override { Record(StrFormat("ClearImageDrape(%d)", repaint ? 1 : 0)); }
  bool IsImageDrapeShown() override { return true; }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(m_lock);
    return m_calls;
  }

  bool viewOn = true;
  bool docOn = true;
  std::string fileAnswer;    // ChooseFile: empty = cancelled
  std::string saveAsAnswer;  // ChooseSaveAsPath: empty = cancelled
  int radius = 3;
  int mainWnd = 0, viewWnd = 0, font = 0;
  SImageDrape drape;

 private:
  void Record(const std::string& call) {
    std::lock_guard lock(m_lock);
    m_calls.push_back(call);
  }
  mutable std::mutex m_lock;
  std::vector<std::string> m_calls;
};

// An argument list ("ArgList") built item by item.
class CArgs {
 public:
  CArgs() { m_var.Create(VarID_varlist, "ArgList"); }
  template <class T>
  CArgs& Add(const char* name, const T& value) {
    List().AddValue(VarTypeOf<T>::value, name, &value);
    return *this;
  }
  CArgs& Str(const char* name, const std::string& value) { return Add(name, value); }
  CArgs& Handle(const char* name, const CVar* var) {
    List().AddValue(VarID_hvar, name, &var);
    return *this;
  }
  CArgs& Ptr(const char* name, const void* ptr) {
    List().AddValue(VarID_voidptr, name, &ptr);
    return *this;
  }
  CVar* Var() { return &m_var; }
  CVarList& List() { return *m_var.As<CVarList>(); }

 private:
  CVar m_var;
};

inline std::unique_ptr<CVar> MakeRval(VarTypeID type) {
  auto var = std::make_unique<CVar>();
  var->Create(type, "rval");
  return var;
}

// The value of an hvar or voidptr variable.
inline void* HandleOf(const CVar& var) {
  void* p = nullptr;
  if (var.IsType(VarID_hvar) || var.IsType(VarID_voidptr)) var.GetValue(&p);
  return p;
}

class LocalFnTest : public ::testing::Test {
 protected:
  CExtManager manager;
  void SetUp() override {
    ASSERT_TRUE(host.InitProjectObject());
    // As start-up: the host API, the calculation families, then the local
    // functions.
    manager.RegisterCoreFunctions();
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    SetHostUi(&ui);
    rec.Clear();
  }
  void TearDown() override {
    SetHostUi(nullptr);
    host.FreeProjectObject();
  }

  // The function's entry with this result variable, as it is.
  static bool Entry(const char* name, CVar* rval, CVar* args) {
    CQevFunc* func = nullptr;
    EXPECT_TRUE(CQevRegistry::GetQevFunc(name, &func)) << name;
    return func && func->GetEntry()(rval, args);
  }
  static bool Entry(const char* name, CVar* rval, CArgs& args) { return Entry(name, rval, args.Var()); }
  // Through the registry: the result made of the return type first.
  static bool Call(const char* name, CVar* rval, CVar* args) { return CQevRegistry::CallByName(name, args, rval); }
  static bool Call(const char* name, CVar* rval, CArgs& args) { return Call(name, rval, args.Var()); }
  // A string result of a call with one string argument.
  static std::string Text(const char* name, const char* argName, const std::string& arg) {
    CArgs args;
    args.Str(argName, arg);
    auto rval = MakeRval(VarID_string);
    EXPECT_TRUE(Call(name, rval.get(), args)) << name;
    const std::string* s = rval->As<std::string>();
    return s ? *s : "<none>";
  }
  static bool Flag(const CVar& rval) {
    const bool* b = rval.As<bool>();
    return b && *b;
  }
  // "<message name> error:\r\n - <reason>"
  static std::string Msg(const std::string& name, const std::string& reason) {
    return name + " error:\r\n - " + reason;
  }

  CProjectHost host;
  CReportRecorder rec;
  CLocalUiStub ui;
  CMapGroup* group = nullptr;
};

}  // namespace vorn
