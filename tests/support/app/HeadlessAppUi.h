#pragma once
// Every role of the windows in one object, with the answers of a program
// without windows, for a test that stands in for the GUI: the window
// services (CHeadlessUi), the material editor, the application's window
// steps and the dialogs of the shell's commands. A stand-in overrides what
// it needs of any role; InstallAppUi installs all of them (null puts the
// headless answers back).
//
//   struct CStub : CHeadlessAppUi { bool ClimateManager() override { ... } };
//   CStub ui;  InstallAppUi(&ui);  ...  InstallAppUi(nullptr);
#include "app/AppWindows.h"
#include "app/commands/CommandDialogs.h"
#include "core/hostui/HostUi.h"
#include "project/resources/Material.h"

namespace vorn {

class CHeadlessAppUi : public CHeadlessUi, public IMaterialEditor, public IAppWindows, public ICommandDialogs {};

inline void InstallAppUi(CHeadlessAppUi* ui) {
  SetHostUi(ui);
  SetMaterialEditor(ui);
  SetAppWindows(ui);
  SetCommandDialogs(ui);
}

}  // namespace vorn
