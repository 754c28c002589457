#pragma once
// The Help menu's commands: the walk-through guide on and off (33023), the
// user guide (32964), the web site (32965), the support forum (33028) and
// the update check (309), whose caption counts the unread messages. Every
// address and document opens through OpenShellTarget. The start-up update
// check of the view's timer is here too.
#include <functional>

namespace vorn {

class CCommandRouter;

enum : int {
  ID_HELP_CHECKFORUPDATES = 309,
  ID_HELP_USERGUIDE = 32964,
  ID_HELP_VORNONLINE = 32965,
  ID_HELP_WALKTHROUGH = 33023,
  ID_HELP_VORNFORUMS = 33028,
};

// Registers the frame's rows of the Help menu; refreshCheckItem (may be
// empty) re-runs item 309's rule after the update check.
void RegisterHelpCommands(CCommandRouter& router, std::function<void()> refreshCheckItem = {});

// The application's rows: "&About Vorn..." (57664) runs CVornApp::OnAppAbout.
void RegisterAppCommands(CCommandRouter& router);

// The start-up update check, once, a second after the view was first
// shown: the automatic check and, when it found news, the alert.
void RunStartUpUpdateCheck();

}  // namespace vorn
