// The window services without windows, and the installed GUI's in their place.
#include "core/ui/HostUi.h"
#include "support/core/BrowserStub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/progress/ProgressDlg.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

TEST(HostUi, WithoutAGuiEveryServiceAnswersAsAProgramWithoutWindows) {
  CHostUiCall ui;
  EXPECT_FALSE(ui->HasView());
  EXPECT_FALSE(ui->HasDocument());
  EXPECT_FALSE(ui->ShowMap("HF", true, false));
  EXPECT_FALSE(ui->RedrawBufferThreadProc());
  std::string chosen = "unchanged";
  EXPECT_FALSE(ui->ChooseSaveAsPath("Save project as...", "Vorn project files (*.proj)|*.proj|", chosen));
  EXPECT_FALSE(ui->ChooseFile(true, "", "/x", "All files (*.*)|*.*|", "", chosen));
  EXPECT_FALSE(ui->ChooseFolder("/x", chosen));
  EXPECT_EQ(chosen, "unchanged");
  CCalcProgress_dlg dlg;
  EXPECT_EQ(ui->CreateProgressDlgView(dlg), nullptr);
  std::string map = "unchanged";
  int x1 = 7, x2 = 7, y1 = 7, y2 = 7;
  EXPECT_FALSE(ui->GetActiveMapName(map));
  EXPECT_FALSE(ui->GetSelArea(map, x1, x2, y1, y2));
  EXPECT_FALSE(ui->SetSelArea2("HF", 1, 2, 3, 4));
  EXPECT_EQ(map, "unchanged");
  EXPECT_EQ(x1 + x2 + y1 + y2, 28);
  EXPECT_FALSE(ui->OpenUrl("https://example.org/"));
}

// Only http and https links reach the browser: anything else could be taken
// for a program or a file by the desktop.
TEST(HostUi, OnlyWebLinksAreOpened) {
  CBrowserStub browser;
  SetHostUi(&browser);
  for (const char* link : {"http://example.org/a?b=c", "HTTPS://example.org/", "hTTp://x"})
    EXPECT_TRUE(OpenWebLink(link)) << link;
  for (const char* link : {"", "http://", "https:/x", "ftp://example.org/", "/usr/bin/xterm", "file:///etc/passwd",
                           "javascript:alert(1)", "http://a b", "http://a\nb", " http://a"})
    EXPECT_FALSE(OpenWebLink(link)) << link;
  SetHostUi(nullptr);
  EXPECT_EQ(browser.opened, std::vector<std::string>({"http://example.org/a?b=c", "HTTPS://example.org/", "hTTp://x"}));
}

// The application's and the view's services of the registered functions:
// null handles, nothing drawn, the three requests to the main window logged.
TEST(HostUi, WithoutAGuiApplicationAndViewServices) {
  CReportRecorder rec;
  CHostUiCall ui;
  EXPECT_EQ(ui->GetMainHWND(), nullptr);
  EXPECT_EQ(ui->GetAppIcon(), nullptr);
  EXPECT_EQ(ui->GetStdFontHandle("StdFont"), nullptr);
  EXPECT_EQ(ui->GetHWND(), nullptr);
  EXPECT_TRUE(ui->OnAppAbout());
  EXPECT_TRUE(ui->ForceShutdown());
  EXPECT_TRUE(ui->ForceRestart("/x/a.proj"));
  EXPECT_EQ(rec.Logs().size(), 3u);
  EXPECT_TRUE(rec.HasLog("'/x/a.proj'"));
  EXPECT_FALSE(ui->SetMouseMode(3));
  EXPECT_FALSE(ui->OnToolsEditActive("HF"));
  EXPECT_FALSE(ui->SetSchemeDM("Default"));
  EXPECT_FALSE(ui->SetChildWnd(&rec, 0));
  EXPECT_FALSE(ui->LoadImageDrape({}));
  EXPECT_FALSE(ui->IsImageDrapeShown());
}

class CViewOnly : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
};

TEST(HostUi, TheInstalledObjectAnswersUntilItIsRemoved) {
  CViewOnly gui;
  SetHostUi(&gui);
  EXPECT_TRUE(CHostUiCall()->HasView());
  EXPECT_FALSE(CHostUiCall()->HasDocument()) << "what it does not override keeps the headless answer";
  SetHostUi(nullptr);
  EXPECT_FALSE(CHostUiCall()->HasView());
}

}  // namespace
}  // namespace vorn
