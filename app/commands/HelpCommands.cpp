/*
 * Registers the Help menu and About commands with the router and holds their handlers. The
 * handlers fetch the application when they run, not when they are registered, and do nothing when
 * there is none. Addresses and the guide's path come from path settings and are opened through the
 * shell, with an error report when a setting is missing. The start-up check is called separately
 * and shows its alert only when the automatic check returns true.
 */
#include "app/commands/HelpCommands.h"

#include <string>

#include "app/AppWindows.h"
#include "app/VornApp.h"
#include "app/commands/CommandRouter.h"
#include "app/commands/FrameResources.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/hostui/HostUi.h"

namespace vorn {

namespace {

constexpr const char* kWthruEnabled = "Local.Wthru.Enabled";

void OnHelpWalkthrough(CVornApp& app) {
  bool enabled = false;
  {
    // Reading, flipping and writing the value happen under one lock, so no other holder of it can
    // change the value in between. The block ends before ShowWthru, so the guide opens without
    // this lock held.
    CSettingsTree::CLock lock(app.Settings());
    // A setting that cannot be read counts as off, so the first use of the command turns the guide
    // on.
    if (!app.Settings().GetAppValueT(kWthruEnabled, enabled)) enabled = false;
    enabled = !enabled;
    app.Settings().SetAppValueT(kWthruEnabled, enabled);
    if (enabled) {
      // Every page once more, without the first-run question.
      app.Settings().SetAppValueT("Local.Wthru.FirstShow", false);
      app.Settings().DeleteAppVar("Local.Wthru.PageFlags");
    }
  }
  if (enabled) CHostUiCall().Shell().ShowWthru(0);
}

void OnHelpUserguide(CVornApp& app) {
  std::string local;
  if (!app.GetPathSetting("Vorn.User-guide.Local", local)) {
    ReportError("CMainFrame::OnHelpTutorial error:\r\n - cannot find local userguuide path");
    return;
  }
  // The local file wins when it exists; an empty path or a missing file leads on to the web
  // address. A missing local setting is different: it has already ended the command with an error.
  if (!local.empty() && FileExists(local)) {
    OpenShellTarget(local);
    return;
  }
  std::string web;
  if (!app.GetPathSetting("Vorn.User-guide.Web", web)) {
    ReportError("CMainFrame::OnHelpTutorial error:\r\n - cannot find web userguide path");
    return;
  }
  OpenShellTarget(web);
}

// The caller passes the whole error text, so each command reports under its own wording.
void OpenSite(CVornApp& app, const char* setting, const char* missing) {
  std::string url;
  if (!app.GetPathSetting(setting, url)) {
    ReportError(missing);
    return;
  }
  OpenShellTarget(url);
}

}  // namespace

void RegisterHelpCommands(CCommandRouter& router, std::function<void()> refreshCheckItem) {
  // Adapts a function that takes the application to the router's handler form; the command id
  // passed in is not used.
  auto withApp = [](void (*fn)(CVornApp&)) {
    return AlwaysCompletes([fn](int) {
      if (CVornApp* app = GetVornApp()) fn(*app);
    });
  };
  router.Register(ECmdOwner::kFrame, ID_HELP_WALKTHROUGH, "help.walkthrough", {"&Walk-through guide"},
                  "OnHelpWalkthrough", withApp(&OnHelpWalkthrough), "OnUpdateHelpWalkthrough", [](CCmdUI& ui) {
                    CVornApp* app = GetVornApp();
                    // The default of false matches the handler's own fallback, so the check mark
                    // and the next toggle agree while the setting is absent.
                    ui.SetCheck(app && app->Settings().GetAppValueOr(kWthruEnabled, false));
                  });
  router.Register(ECmdOwner::kFrame, ID_HELP_USERGUIDE, "help.user_guide",
                  {"&Help (on-line)", "", "", {"Ctrl+H", "F1"}}, "OnHelpUserguide", withApp(&OnHelpUserguide));
  router.Register(ECmdOwner::kFrame, ID_HELP_VORNONLINE, "help.web_site", {"&Vorn website"}, "OnHelpVornOnLine",
                  withApp([](CVornApp& app) {
                    OpenSite(app, "Vorn.Website.Home", "CMainFrame::OnHelpVornOnline error:\r\n - cannot find web URL");
                  }));
  router.Register(ECmdOwner::kFrame, ID_HELP_VORNFORUMS, "help.forums", {"Support &forum", "", "", {"Ctrl+F", "F8"}},
                  "OnHelpVornForums", withApp([](CVornApp& app) {
                    OpenSite(app, "Vorn.Website.Forums",
                             "CMainFrame::OnHelpVornOnline error:\r\n - cannot find forums URL");
                  }));
  router.Register(ECmdOwner::kFrame, ID_HELP_CHECKFORUPDATES, "help.check_for_updates", {"Check for updates..."},
                  "OnHelpCheckforupdates", AlwaysCompletes([refreshCheckItem](int) {
                    if (CVornApp* app = GetVornApp()) {
                      // A negative result keeps the update manager window closed; zero and above
                      // open it.
                      if (app->GetUpdateManager().UpdateChannels(true) >= 0) CAppWindowsCall()->ShowUpdateManager();
                    }
                    // Runs after a failed check too, and without an application, so the menu item
                    // is brought up to date in each case.
                    if (refreshCheckItem) refreshCheckItem();
                  }),
                  "OnUpdateHelpCheckforupdates", [](CCmdUI& ui) {
                    CVornApp* app = GetVornApp();
                    ui.Enable(app && app->IsInitialised());
                    // The counts start at 0 so that the caption is still well defined without an
                    // application; only the unread count goes into it.
                    int total = 0, unread = 0, fresh = 0;
                    if (app) app->GetUpdateManager().CountMessages(total, unread, fresh);
                    ui.SetText(CheckForUpdatesCaption(unread));
                  });
}

void RegisterAppCommands(CCommandRouter& router) {
  // The application owns it: the frame, the document and the view have none.
  router.Register(ECmdOwner::kApp, ID_APP_ABOUT, "app.about",
                  {"&About Vorn...", "Show the program's version and copyright", "About"}, "OnAppAbout",
                  AlwaysCompletes([](int) {
                    if (CVornApp* app = GetVornApp()) app->OnAppAbout();
                  }));
}

void RunStartUpUpdateCheck() {
  CVornApp* app = GetVornApp();
  if (!app) return;
  if (app->GetUpdateManager().AutoCheckForUpdates()) app->GetUpdateManager().ShowAlert();
}

}  // namespace vorn
