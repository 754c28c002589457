// The window services without windows, and the installed GUI's in their place.
#include "core/hostui/HostUi.h"
#include "support/core/BrowserStub.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/VarList.h"
#include "core/progress/ProgressDlg.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

// The outputs are filled with markers before the calls. A refused call must return false and also
// leave them as they were, because a caller may have put its own default there.
TEST(HostUi, WithoutAGuiEveryServiceAnswersAsAProgramWithoutWindows) {
  CHostUiCall ui;
  EXPECT_FALSE(ui.View().HasView());
  EXPECT_FALSE(ui.Shell().HasDocument());
  EXPECT_FALSE(ui.View().ShowMap("HF", true, false));
  EXPECT_FALSE(ui.View().RedrawBufferThreadProc());
  std::string chosen = "unchanged";
  EXPECT_FALSE(ui.Dialogs().ChooseSaveAsPath("Save project as...", "Vorn project files (*.proj)|*.proj|", chosen));
  EXPECT_FALSE(ui.Dialogs().ChooseFile(true, "", "/x", "All files (*.*)|*.*|", "", chosen));
  EXPECT_FALSE(ui.Dialogs().ChooseFolder("/x", chosen));
  EXPECT_EQ(chosen, "unchanged");
  CCalcProgress_dlg dlg;
  // A null view is a valid answer: the progress model then runs without a window and still counts
  // as shown.
  EXPECT_EQ(ui.Shell().CreateProgressDlgView(dlg), nullptr);
  std::string map = "unchanged";
  // The four sevens add up to 28, so the sum below shows a coordinate that was overwritten by a
  // refused call.
  int x1 = 7, x2 = 7, y1 = 7, y2 = 7;
  EXPECT_FALSE(ui.View().GetActiveMapName(map));
  EXPECT_FALSE(ui.View().GetSelArea(map, x1, x2, y1, y2));
  EXPECT_FALSE(ui.View().SetSelArea2("HF", 1, 2, 3, 4));
  EXPECT_EQ(map, "unchanged");
  EXPECT_EQ(x1 + x2 + y1 + y2, 28);
  EXPECT_FALSE(ui.Shell().OpenUrl("https://example.org/"));
}

// Only http and https links reach the browser: anything else could be taken
// for a program or a file by the desktop.
TEST(HostUi, OnlyWebLinksAreOpened) {
  CBrowserStub browser;
  SetHostUi(&browser);
  // The scheme is compared without regard to case, and "x" alone is enough of a host.
  for (const char* link : {"http://example.org/a?b=c", "HTTPS://example.org/", "hTTp://x"})
    EXPECT_TRUE(OpenWebLink(link)) << link;
  for (const char* link : {"", "http://", "https:/x", "ftp://example.org/", "/usr/bin/xterm", "file:///etc/passwd",
                           "javascript:alert(1)", "http://a b", "http://a\nb", " http://a"})
    EXPECT_FALSE(OpenWebLink(link)) << link;
  // The stub lives on this test's stack, so it has to be removed before it goes out of scope.
  SetHostUi(nullptr);
  // Accepted links arrive unchanged and in call order; the scheme is not rewritten to lower case.
  EXPECT_EQ(browser.opened, std::vector<std::string>({"http://example.org/a?b=c", "HTTPS://example.org/", "hTTp://x"}));
}

// The application's and the view's services of the registered functions:
// null handles, nothing drawn, the three requests to the main window logged.
TEST(HostUi, WithoutAGuiApplicationAndViewServices) {
  CReportRecorder rec;
  CHostUiCall ui;
  EXPECT_EQ(ui.Shell().GetMainHWND(), nullptr);
  EXPECT_EQ(ui.Shell().GetAppIcon(), nullptr);
  EXPECT_EQ(ui.Metrics().GetStdFontHandle("StdFont"), nullptr);
  EXPECT_EQ(ui.View().GetHWND(), nullptr);
  // Requests to the main window answer true although no window exists, while the view's requests
  // further down answer false.
  EXPECT_TRUE(ui.Shell().OnAppAbout());
  EXPECT_TRUE(ui.Shell().ForceShutdown());
  EXPECT_TRUE(ui.Shell().ForceRestart("/x/a.proj"));
  // Exactly three entries: the null handle queries above them log nothing.
  EXPECT_EQ(rec.Logs().size(), 3u);
  EXPECT_TRUE(rec.HasLog("'/x/a.proj'"));
  EXPECT_FALSE(ui.View().SetMouseMode(3));
  EXPECT_FALSE(ui.View().OnToolsEditActive("HF"));
  EXPECT_FALSE(ui.View().SetSchemeDM("Default"));
  // The recorder's address only serves as a non-null pointer; the headless view refuses it all the
  // same.
  EXPECT_FALSE(ui.View().SetChildWnd(&rec, 0));
  EXPECT_FALSE(ui.View().LoadImageDrape({}));
  EXPECT_FALSE(ui.View().IsImageDrapeShown());
}

// The dialogs and the display metrics without windows: every dialog
// cancelled, outputs untouched; a 96 DPI screen, no measured font.
TEST(HostUi, WithoutAGuiDialogsAreCancelledAndTheScreenIs96Dpi) {
  CHostUiCall ui;
  // 7 is no row of the two offered, so a write of row 0 or 1 would show.
  int picked = 7;
  EXPECT_FALSE(ui.Dialogs().ChooseComboRow("Select option", {"a", "b"}, 0, picked));
  EXPECT_EQ(picked, 7);
  CVarList list;
  EXPECT_FALSE(ui.Dialogs().EditVarListTree(&list, "Settings", {}));
  EXPECT_FALSE(ui.Dialogs().VarUI_EditVar(nullptr, nullptr, nullptr));
  EXPECT_EQ(ui.Metrics().GetWndDPI(nullptr), 96);
  float avg = 1.5f;
  int height = 3;
  // The result has to be checked before the two values are used, since on false they still hold
  // what the caller put in.
  EXPECT_FALSE(ui.Metrics().GetFontMetrics(nullptr, avg, height));
  EXPECT_EQ(avg, 1.5f);
  EXPECT_EQ(height, 3);
}

// Overrides a single answer, so that the test can tell an installed object from the headless
// default it inherits.
class CViewOnly : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
};

TEST(HostUi, TheInstalledObjectAnswersUntilItIsRemoved) {
  CViewOnly gui;
  SetHostUi(&gui);
  // The temporary CHostUiCall ends with the statement, so no call is still open when the object is
  // removed below.
  EXPECT_TRUE(CHostUiCall().View().HasView());
  EXPECT_FALSE(CHostUiCall().Shell().HasDocument()) << "what it does not override keeps the headless answer";
  SetHostUi(nullptr);
  EXPECT_FALSE(CHostUiCall().View().HasView());
}

// A GUI made of one object per role: the one call installs each of them,
// and a role it leaves out keeps the headless answers.
class CGuiView : public IViewHost {
 public:
  bool HasView() const override { return true; }
};
class CGuiShell : public IShellHost {
 public:
  bool HasDocument() const override { return true; }
};
class CGuiDialogs : public IDialogHost {
 public:
  // Answers as if the user had picked a folder: the output is written and the result is true, the
  // opposite of the headless dialog.
  bool ChooseFolder(const std::string&, std::string& chosen) override {
    chosen = "/picked";
    return true;
  }
};
// Holds the role objects itself, so they live as long as the pointers it hands out. Metrics is not
// overridden, which makes it the role left out.
class CGuiRoles : public IHostUi {
 public:
  IViewHost* View() override { return &view; }
  IDialogHost* Dialogs() override { return &dialogs; }
  IShellHost* Shell() override { return &shell; }
  CGuiView view;
  CGuiDialogs dialogs;
  CGuiShell shell;
};

TEST(HostUi, OneCallInstallsEveryRoleAndAMissingRoleAnswersHeadless) {
  CGuiRoles gui;
  SetHostUi(&gui);
  {
    // The inner block ends this call object before SetHostUi(nullptr), because the removal waits
    // for calls in flight.
    CHostUiCall ui;
    // Comparing addresses shows that the caller gets the role object itself and not a wrapper
    // around it.
    EXPECT_EQ(&ui.View(), &gui.view);
    EXPECT_EQ(&ui.Dialogs(), &gui.dialogs);
    EXPECT_EQ(&ui.Shell(), &gui.shell);
    EXPECT_TRUE(ui.View().HasView());
    EXPECT_TRUE(ui.Shell().HasDocument());
    std::string chosen;
    EXPECT_TRUE(ui.Dialogs().ChooseFolder("/", chosen));
    EXPECT_EQ(chosen, "/picked");
    EXPECT_EQ(ui.Metrics().GetWndDPI(nullptr), 96) << "no metrics given: the headless screen";
    EXPECT_EQ(ui.Metrics().GetStdFontHandle("StdFont"), nullptr);
  }
  SetHostUi(nullptr);
  // A new call object is taken after the removal; it reaches the headless answers for the roles
  // the GUI had filled.
  CHostUiCall ui;
  EXPECT_FALSE(ui.View().HasView());
  EXPECT_FALSE(ui.Shell().HasDocument());
  std::string chosen = "unchanged";
  EXPECT_FALSE(ui.Dialogs().ChooseFolder("/", chosen));
  EXPECT_EQ(chosen, "unchanged");
}

// Targets come from messages, settings and plug-ins: only web links and
// existing documents open; a scheme, a program, a launcher or a folder
// could run code.
TEST(HostUi, OpenShellTargetOpensOnlyWebLinksAndDocuments) {
  namespace fs = std::filesystem;
  // The process id keeps test runs side by side out of each other's folder; remove_all clears what
  // an earlier run with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("vorn_shelltarget_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Writes a one-byte file and, on request, sets its execute bits; the path returned is the target
  // under test.
  auto make = [&](const char* name, bool exec) {
    const std::string path = (dir / name).string();
    std::ofstream(path) << "x";
    if (exec) chmod(path.c_str(), 0755);
    return path;
  };
  // The launcher has no execute bit, so its refusal must come from its kind and not from its mode.
  const std::string txt = make("notes.txt", false), prog = make("tool.sh", true), desk = make("run.desktop", false);
  // The missing file has a document's extension and is never created, so it passes the check of
  // its kind and fails on existence, with the other message.
  const std::string missing = (dir / "gone.rtf").string(), folder = dir.string();
  const char* kRefused = "is not a web address or a document";
  const struct {
    std::string target;
    bool ok;
    const char* error;  // null: none
  } cases[] = {
      {"https://example.org/x", true, nullptr}, {"file:///x.txt", false, kRefused},
      {"javascript:x", false, kRefused},        {prog, false, kRefused},
      {desk, false, kRefused},                  {folder, false, kRefused},
      {"", false, kRefused},                    {missing, false, "cannot find file"},
      {txt, true, nullptr},
  };
  CBrowserStub shell;
  SetHostUi(&shell);
  for (const auto& c : cases) {
    // A new recorder for each case keeps one target's error from counting for the next.
    CReportRecorder rec;
    EXPECT_EQ(OpenShellTarget(c.target), c.ok) << c.target;
    // The two errors place the target differently: "'x' is not a web address or a document" but
    // "cannot find file 'x'". Either form is accepted.
    if (c.error)
      EXPECT_TRUE(rec.HasError(std::string("OpenShellTarget error:\r\n - '") + c.target + "' " + c.error) ||
                  rec.HasError(std::string("OpenShellTarget error:\r\n - ") + c.error + " '" + c.target + "'"))
          << c.target;
    else
      EXPECT_TRUE(rec.Errors().empty()) << c.target;
  }
  SetHostUi(nullptr);
  // Links and documents leave by different calls of the shell, and no refused target reached
  // either of them.
  EXPECT_EQ(shell.opened, std::vector<std::string>({"https://example.org/x"}));
  EXPECT_EQ(shell.documents, std::vector<std::string>({txt}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vorn
