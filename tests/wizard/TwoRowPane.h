#pragma once
// A pane declared by its field table alone (one bool row, one float row
// with limits), pane type 9012: the base gives it its defaults, presets,
// project settings, the settings half of its commit and, in the GUI, its
// window; it writes nothing per field.
#include <gtest/gtest.h>

#include "core/VarFactory.h"
#include "wizard/WizardCalls.h"
#include "wizard/WizardPane.h"

namespace vorn {

constexpr int kTwoRowPaneType = 9012;

class CTwoRowPane : public CWizardPaneFields<CTwoRowPane> {
 public:
  static constexpr const char* kClassName = "CTwoRowPane";
  CTwoRowPane() : CWizardPaneFields(kTwoRowPaneType) {
    m_presetKey = "Test.TwoRow";
    m_hasPresets = true;
    InitFields();
  }
  static FieldTable<CTwoRowPane> Fields() {
    // Preset and settings keys of different stems, as real panes have.
    static const SField<CTwoRowPane> kRows[] = {
        {.member = &CTwoRowPane::m_flag, .def = true, .label = "Flag", .presetKey = "Flag",
         .settingsKey = "Two.FlagSetting"},
        {.member = &CTwoRowPane::m_level, .def = 2.5f, .label = "Level", .lo = 0.f, .hi = 10.f,
         .presetKey = "Level", .settingsKey = "Two.Row.Level"},
    };
    return kRows;
  }
  void Commit() override {
    CQuillBlock* main = nullptr;
    CVarList* settings = GetMainBlock(&main) ? GetOrCreateList(main, "Settings") : nullptr;
    if (settings) PutSettings(*settings);
  }

  bool m_flag = false;
  float m_level = 0.f;
};

// The pane type with the variable factory (idempotent), so that a wizard
// can make the pane.
inline void RegisterTwoRowPaneType() {
  if (VARFAC_IsRegistered(kTwoRowPaneType)) return;
  VarTypeHooks hooks;
  hooks.create = []() -> void* { return static_cast<CWizardPane*>(new CTwoRowPane()); };
  hooks.destroy = [](void* p) { delete static_cast<CWizardPane*>(p); };
  ASSERT_TRUE(VARFAC_RegisterType(kTwoRowPaneType, "TestTwoRowPane", hooks));
}

}  // namespace vorn
