#pragma once
// A project application for tests that show wizard panes in their windows:
// every pane type's window registered, no animation, and a host whose
// run-time controls (the calculation queue's check boxes) get Qt windows.
//
//   class MyTest : public WizardWndTest {};
//   TEST_F(MyTest, X) { CWizardDlg wizard; wizard.SetFirstPane(kPaneFractal); CWizardDlgWnd wnd(wizard, nullptr); ... }
#include <gtest/gtest.h>

#include <memory>

#include "core/hostui/HostUi.h"
#include "core/settings/SettingsTree.h"
#include "dialogs/ui/CommonCtrlWnd.h"
#include "support/app/ProjectAppFixture.h"
#include "wizard/ui/WizardPaneDlgs.h"

namespace vorn {

struct SCtrlUi : CHeadlessUi {
  std::unique_ptr<ICommonCtrlView> CreateCommonCtrlView(CCommonCtrl& ctrl) override {
    return CreateCommonCtrlWnd(ctrl);
  }
};

class WizardWndTest : public ProjectAppTest {
 protected:
  void SetUp() override {
    ProjectAppTest::SetUp();
    RegisterWizardPaneWindows();
    GetSettingsTree()->SetAppValueT("Local.UI.Wizards.Animation", false);
    SetHostUi(&ui);
  }
  void TearDown() override {
    SetHostUi(nullptr);
    ProjectAppTest::TearDown();
  }
  SCtrlUi ui;
};

}  // namespace vorn
