#pragma once
// Small helpers of the derived-map panes: project settings read only when
// present, the wizard program's "AutoCalc" list and map states.
#include <string>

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

// The walk-through guide's page.
void ShowGuidePage(int page);

}  // namespace vorn
