/*
 * Registers the diagnostic windows' rows and decides whether the two plug-in windows may open. The
 * handlers and rules reach the windows through the pointer taken at registration and ask their
 * state at each call, keeping none of their own. A RAM chart or throttle command that finds its
 * window closed passes KestrowGate first, which works through install, entry, enable and load
 * checks and stops at the first that fails.
 */
#include "app/commands/DiagCommands.h"

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "extensions/ExtManager.h"

namespace vorn {

namespace {

struct SGateTexts {
  const char* handler;
  const char* install;
  const char* info;
  const char* enable;
  const char* loadFailed;
};
constexpr SGateTexts kRamChartTexts{
    "CMainFrame::OnOptionsRamchart",
    "To use the RAM chart window, you must install the 'Kestrow_NT' plugin.",
    "CMainFrame::OnOptionsRamchart error:\r\n - cannot get Kestrow_NT plugin info.",
    "To use the RAM chart window, you must enable the 'Kestrow_NT' plugin.\r\n\r\nShall we load the plugin now?",
    "Error: could not load 'Kestrow_NT' plugin for RAM chart."};
constexpr SGateTexts kThrottleTexts{
    "CMainFrame::OnOptionsThrottleCpu",
    "To use the CPU throttle window, you must install the 'Kestrow_NT' plugin.",
    "CMainFrame::OnOptionsThrottleCpu error:\r\n - cannot get Kestrow_NT plugin info.",
    "To use the CPU throttle window, you must enable the 'Kestrow_NT' plugin.\r\n\r\nShall we load the plugin now?",
    "Error: could not load 'Kestrow_NT' plugin for CPU throttle."};

// False as well while there is no application object.
bool AppInitialised() {
  CVornApp* app = GetVornApp();
  return app && app->IsInitialised();
}

}  // namespace

bool KestrowGate(EKestrowUser user) {
  const SGateTexts& t = user == EKestrowUser::kRamChart ? kRamChartTexts : kThrottleTexts;
  CExtManager* ext = GetExtManager();
  // Having no extension manager counts as the plug-in not being installed.
  if (!ext || !ext->DllExists(kKestrowPlugin)) {
    ShowNotification(t.install, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  CVarList* entry = nullptr;
  if (!ext->GetDllInfo(kKestrowPlugin, &entry) || !entry) {
    ReportError(t.info);
    return false;
  }
  // Stays false when the entry has no EnableFlag, so a missing flag leads to the question just
  // like one that is off.
  bool enabled = false;
  {
    // An empty lock, filled only if there is a settings tree. The block releases it before the
    // question below, so the tree is not locked while the user decides.
    std::unique_lock<std::recursive_mutex> lock;
    if (CSettingsTree* tree = GetSettingsTree()) lock = std::unique_lock(tree->GetLock());
    if (const bool* flag = entry->FindData<bool>("EnableFlag")) enabled = *flag;
  }
  if (!enabled) {
    // Cancel is the default button, and any answer but OK leaves the flag unchanged.
    if (QueryUser(t.enable, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, IDCANCEL) != IDOK) return false;
    {
      std::unique_lock<std::recursive_mutex> lock;
      if (CSettingsTree* tree = GetSettingsTree()) lock = std::unique_lock(tree->GetLock());
      const bool on = true;
      entry->SetItemValueA("EnableFlag", VarID_bool, &on);
    }
    if (!ext->LoadDLL(kKestrowPlugin)) {
      ShowNotification(t.loadFailed, MB_OK | MB_ICONERROR);
      return false;
    }
  }
  return true;
}

void RegisterDiagCommands(CCommandRouter& router, IDiagWindows& w) {
  // The rows copy this pointer, so the windows object must outlive every router that holds them,
  // copies included.
  IDiagWindows* windows = &w;
  router.Register(ECmdOwner::kFrame, ID_UTILITIES_EVENT_LOG, "utilities.event_log", {"&Event log"},
                  "OnUtilitiesEventlog", AlwaysCompletes([windows](int) {
                    // Tested here too because Execute does not consult the rule.
                    if (!windows->HasLogView()) return;
                    if (windows->IsLogShown())
                      windows->HideLog();
                    else
                      windows->ShowLog();
                  }),
                  "OnUpdateUtilitiesEventlog", [windows](CCmdUI& ui) {
                    ui.Enable(windows->HasLogView());
                    ui.SetCheck(windows->HasLogView() && windows->IsLogShown());
                  });
  // This rule sets only the check mark. Because a rule exists, the router does not derive the
  // enabling from the handler, so that part stays unset.
  router.Register(ECmdOwner::kFrame, ID_OPTIONS_EXPLORE_ALL, "settings.explore_all", {"Explore all..."},
                  "OnOptionsExploreall", AlwaysCompletes([windows](int) { windows->ShowExplorer(); }),
                  "OnUpdateOptionsExploreall", [windows](CCmdUI& ui) { ui.SetCheck(windows->IsExplorerShown()); });
  // The RAM chart and the CPU throttle: close when shown, else through the gate.
  auto gated = [&router, windows](int id, const char* name, SCmdTexts texts, const char* handler, const char* rule,
                                  EKestrowUser user, bool (IDiagWindows::*shown)() const, void (IDiagWindows::*show)(),
                                  void (IDiagWindows::*close)()) {
    // A window that is shown closes without the gate, so the plug-in is asked for only on opening.
    // The inner lambdas copy what they use; the router reference is needed only during
    // registration.
    router.Register(ECmdOwner::kFrame, id, name, texts, handler, AlwaysCompletes([=](int) {
                      if ((windows->*shown)())
                        (windows->*close)();
                      else if (KestrowGate(user))
                        (windows->*show)();
                    }),
                    rule, [=](CCmdUI& ui) {
                      ui.Enable(AppInitialised());
                      ui.SetCheck((windows->*shown)());
                    });
  };
  gated(ID_OPTIONS_RAMCHART, "utilities.ram_chart", {"&RAM chart"}, "OnOptionsRamchart", "OnUpdateOptionsRamchart",
        EKestrowUser::kRamChart, &IDiagWindows::IsRamChartShown, &IDiagWindows::ShowRamChart,
        &IDiagWindows::HideRamChart);
  gated(ID_OPTIONS_THROTTLE_CPU, "utilities.throttle_cpu", {"Throttle &CPU..."}, "OnOptionsThrottleCpu",
        "OnUpdateOptionsThrottleCpu", EKestrowUser::kThrottle, &IDiagWindows::IsThrottleShown,
        &IDiagWindows::ShowThrottle, &IDiagWindows::CloseThrottle);
}

}  // namespace vorn
