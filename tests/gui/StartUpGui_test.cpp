// The window program's About box and restart, offscreen.
#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QTest>

#include <string>
#include <vector>

#include "app/ui/AboutDlg.h"
#include "app/ui/GuiHostUi.h"
#include "core/Utils.h"
#include "dialogs/ui/SmallControls.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

TEST(AboutDlg, InfoTextLinkAndAMissingLicence) {
  CReportRecorder rec;
  CAboutDlg dlg("/nonexistent/vorn");
  dlg.show();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "About Vorn");
  EXPECT_EQ(dlg.InfoEdit()->toPlainText().toStdString(), "Vorn\n\nVersion: " + GetVersionStr() + "\nBuild date: 12-Jul-2010");
  CShellLinkCtrl* link = dlg.LicenseLink();
  EXPECT_EQ(link->GetText(), "View license text");
  EXPECT_EQ(link->GetTarget(), "/nonexistent/vorn/Vorn_EULA.rtf");
  int px = 0, py = 0;
  DLUToPixels(&dlg, 7, 6, px, py);
  EXPECT_EQ(link->pos(), QPoint(px, dlg.height() - link->height() - py));
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(rec.HasError("OpenShellTarget error:\r\n - cannot find file '/nonexistent/vorn/Vorn_EULA.rtf'"));
  EXPECT_TRUE(dlg.isVisible());
}

// A launcher that records what it would start.
class CLauncherStub : public CGuiHostUi {
 public:
  bool StartDetached(const std::string& program, const std::vector<std::string>& args) override {
    started.push_back(program);
    arguments = args;
    return true;
  }
  std::vector<std::string> started;
  std::vector<std::string> arguments;
};

TEST(Restart, TheFileIsOneArgument) {
  for (const std::string file : {std::string("a \"b\".proj"), std::string()}) {
    CAppFixture fx;
    CLauncherStub launcher;
    SetHostUi(&launcher);
    // As "application.Restart" and the plug-in installation ask for it.
    CHostUiCall().Shell().ForceRestart(file);
    fx.App().ExitInstance();
    SetHostUi(nullptr);
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_NE(launcher.started[0].find("test_gui"), std::string::npos);
    EXPECT_EQ(launcher.arguments, file.empty() ? std::vector<std::string>{} : std::vector<std::string>{file});
    const std::string log = fx.ReadLog();
    EXPECT_NE(log.find("Preparing to force restart"), std::string::npos);
    EXPECT_LT(log.find("Shutdown complete"), log.find("Restarting Vorn...."));
  }
}

}  // namespace
}  // namespace vorn
