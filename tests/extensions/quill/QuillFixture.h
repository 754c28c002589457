#pragma once
// A project host with the operation-script engine initialised on it, the
// window stub of the project tests extended by what the built-ins ask of
// the view and the variable editor, and helpers that build programs the
// way menu commands and the wizard do.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "extensions/quill/QuillEngine.h"
#include "project/ProjectFixture.h"

namespace vorn {

class CQuillUiStub : public CViewStub {
 public:
  void RedrawMap(bool redrawBuffer) override {
    if (viewOn.load() && redrawBuffer) ++redrawMaps;
  }
  bool OnToolsEditActive(const std::string& name) override {
    if (!viewOn.load()) return false;
    std::lock_guard lock(m_editLock);
    m_edited.push_back(name);
    return true;
  }
  // The editor: edit (when set) changes the variable; answers confirm.
  bool VarUI_EditVar(CVar* var, const char* title, CVarList*) override {
    ++editorCalls;
    editorTitle = title ? title : "(none)";
    if (edit) edit(*var);
    return confirm;
  }
  // The worker's first question: gate (when set) holds it there.
  bool HasView() const override {
    if (gate) gate();
    return CViewStub::HasView();
  }
  std::vector<std::string> Edited() const {
    std::lock_guard lock(m_editLock);
    return m_edited;
  }
  std::atomic<int> redrawMaps{0};
  std::atomic<int> editorCalls{0};
  std::string editorTitle;
  std::function<void(CVar&)> edit;
  bool confirm = true;
  std::function<void()> gate;

 private:
  mutable std::mutex m_editLock;
  std::vector<std::string> m_edited;
};

// Its members are public, so that the case tables' functions can build.
class QuillTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    SetHostUi(&ui);
    ASSERT_TRUE(engine.Init());
    rec.Clear();
  }

 public:
  using ProjectTest::fx;
  using ProjectTest::group;
  using ProjectTest::rec;

  // Deletes and creates program name with its block "main", as builders do.
  CQuillBlock* NewProgram(const char* name = "P") {
    CQuillBlock* main = nullptr;
    EXPECT_TRUE(engine.DeleteProgram(name));
    EXPECT_TRUE(engine.CreateProgram(name, &program));
    if (program) {
      EXPECT_TRUE(program->GetOrCreateBlock("main", &main));
    }
    return main;
  }
  CQuillBlock* Block(const char* name) {
    CQuillBlock* block = nullptr;
    EXPECT_TRUE(program && program->GetOrCreateBlock(name, &block));
    return block;
  }
  // Appends a call of fn to block.
  CQuillFunc* Call(CQuillBlock* block, const char* fn) {
    CQuillFunc* call = nullptr;
    EXPECT_TRUE(block && block->AddFuncCall(fn, &call)) << fn;
    return call;
  }
  // Sets a parameter's value by name.
  template <class T>
  static void Set(CQuillFunc* call, const char* param, const T& value) {
    ASSERT_NE(call, nullptr);
    ASSERT_TRUE(call->GetArgs().SetValueA(param, value)) << param;
  }
  static void SetType(CQuillFunc* call, const char* param, VarTypeID type) {
    ASSERT_NE(call, nullptr);
    ASSERT_TRUE(call->GetArgs().SetItemValueA(param, VarID_VarTypeID, &type)) << param;
  }
  // Replaces the argument at index by a value of another type (keeping
  // the parameter's name); returns the new item.
  template <class T>
  static CVar* Replace(CQuillFunc* call, int index, const T& value) {
    CVarList& args = call->GetArgs();
    const std::string name = args.At(index)->GetName();
    args.DeleteItemI(index);
    auto var = std::make_unique<CVar>();
    EXPECT_TRUE(var->Create(VarTypeOf<T>::value, name.empty() ? nullptr : name.c_str()));
    EXPECT_TRUE(var->Set(value));
    CVar* raw = var.get();
    EXPECT_TRUE(args.AddAt(index, var.release()));
    return raw;
  }
  // Replaces the argument at index by a nested call of fn, named like the
  // parameter, as a builder nests calls.
  CQuillFunc* Nest(CQuillFunc* call, int index, const char* fn) {
    CVarList& args = call->GetArgs();
    const std::string name = args.At(index) ? args.At(index)->GetName() : std::string();
    if (args.At(index)) args.DeleteItemI(index);
    auto var = std::make_unique<CVar>();
    EXPECT_TRUE(var->Create(VarID_QuillFunc, name.empty() ? nullptr : name.c_str()));
    CQuillFunc* nested = var->As<CQuillFunc>();
    EXPECT_TRUE(args.AddAt(index, var.release()));
    EXPECT_TRUE(nested->InitByName(fn, program)) << fn;
    return nested;
  }
  // A variable of the block (or globals) with a value.
  template <class T>
  static void Var(CVarList* list, const char* name, const T& value) {
    ASSERT_TRUE(list->SetValueA(name, value));
  }

  // Whether the recorded errors hold these texts in this order.
  bool ErrorsInOrder(const std::vector<std::string>& texts) const {
    const std::vector<std::string> errors = rec.Errors();
    auto it = errors.begin();
    for (const std::string& text : texts) {
      it = std::find(it, errors.end(), text);
      if (it == errors.end()) return false;
      ++it;
    }
    return true;
  }
  bool HasErrorText(const std::string& text) const {
    const std::vector<std::string> errors = rec.Errors();
    return std::find(errors.begin(), errors.end(), text) != errors.end();
  }

  // One case of a table: run builds and runs, and gives its result; the
  // errors must be reported in this order (strict: none at all when none
  // are listed).
  struct SCase {
    const char* title;
    std::function<bool(QuillTest&)> run;
    bool result;
    std::vector<std::string> errors;
    std::function<void(QuillTest&)> check = nullptr;
  };
  void RunCases(const std::vector<SCase>& cases, bool strict) {
    for (const SCase& c : cases) {
      SCOPED_TRACE(c.title);
      rec.Clear();
      EXPECT_EQ(c.run(*this), c.result);
      EXPECT_TRUE(ErrorsInOrder(c.errors)) << ::testing::PrintToString(rec.Errors());
      if (strict && c.errors.empty()) {
        EXPECT_TRUE(rec.Errors().empty()) << ::testing::PrintToString(rec.Errors());
      }
      if (c.check) c.check(*this);
    }
  }

  CQuillUiStub ui;
  CQuillEngine engine;
  CQuillProgram* program = nullptr;
};

}  // namespace vorn
