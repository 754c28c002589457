#pragma once
// The host's variable editors answered by a script: each call takes the
// next answer (none left: cancelled) and the titles and the options a combo
// offered are recorded.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/ComboSelector.h"
#include "core/Var.h"
#include "core/hostui/HostUi.h"

namespace vorn::test {

// Answers each editor call with the next scripted answer (false when none
// is left) and records the titles and what a combo offered.
class CScriptedEditor : public CHeadlessUi {
 public:
  using Answer = std::function<bool(CVar*)>;
  bool VarUI_EditVar(CVar* var, const char* title, CVarList*) override {
    titles.emplace_back(title);
    if (CComboSelector* combo = var->As<CComboSelector>()) offered.push_back(combo->Options);
    if (answers.empty()) return false;
    Answer next = std::move(answers.front());
    answers.pop_front();
    return next(var);
  }
  void Pick(const std::string& row) {
    answers.push_back([row](CVar* var) {
      var->As<CComboSelector>()->Selection = row;
      return true;
    });
  }
  void Type(const std::string& text) {
    answers.push_back([text](CVar* var) {
      *var->As<std::string>() = text;
      return true;
    });
  }
  std::deque<Answer> answers;
  std::vector<std::string> titles, offered;
};

}  // namespace vorn::test
