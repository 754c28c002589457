#pragma once
// Small helpers of the derived-map panes: project settings read only when
// present, the wizard program's "AutoCalc" list, map states, and presets as
// a table of named fields.
#include <string>
#include <vector>

#include "core/VarList.h"
#include "wizard/WizardPane.h"

namespace vorn {

// Overwrites out with the project setting when it exists.
template <class T>
bool ReadProjSetting(const char* name, T& out);

// A project map exists, is ready (or initialised, with needReady false) and
// not marked invalid.
bool IsMapUsable(const char* name, bool needReady = true);
bool IsMapInit(const char* name);

bool WizardHasPane(const CWizardPane& pane, int type);
// The list "AutoCalc" of block "main" (null when missing; create: made).
CVarList* GetAutoCalc(const CWizardPane& pane, bool create);

// A field of a preset: name, type and where the value lives.
struct SPresetField {
  const char* name;
  VarTypeID type;
  void* value;
};
// "<cls>::SavePreset error:\r\n - ..." on failure; the preset is emptied first.
bool SavePresetFields(CWizardPane& pane, const char* cls, const std::string& name,
                      const std::vector<SPresetField>& fields);
// Reads the items present; false without the presets list or the preset.
bool LoadPresetFields(CWizardPane& pane, const std::string& name, const std::vector<SPresetField>& fields);

// The walk-through guide's page.
void ShowGuidePage(int page);

}  // namespace vorn
