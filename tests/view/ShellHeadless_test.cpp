// The shell layer and everything below it run without a display and
// without Qt: the test program links vorn_shell only.
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/hostui/HostUi.h"

namespace vorn {
namespace {

std::vector<std::string> LoadedQtLibraries() {
  std::vector<std::string> found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("libQt") != std::string::npos) static_cast<std::vector<std::string>*>(out)->push_back(name);
        return 0;
      },
      &found);
  return found;
}

TEST(ShellHeadless, NoQtLibraryIsLoaded) { EXPECT_EQ(LoadedQtLibraries(), std::vector<std::string>{}); }

// With no display at all, the window services the shell works against give
// the answers of a program without windows, and a stand-in for one role
// leaves the others headless.
TEST(ShellHeadless, WithoutADisplayTheRolesAnswerHeadless) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  struct CView : IViewHost {
    int GetMouseMode() override { return 4; }
  };
  struct CViewOnly : IHostUi {
    IViewHost* View() override { return &view; }
    CView view;
  } gui;
  SetHostUi(&gui);
  {
    CHostUiCall ui;
    EXPECT_EQ(ui.View().GetMouseMode(), 4);
    EXPECT_FALSE(ui.View().HasView());
    EXPECT_EQ(ui.Shell().GetMainHWND(), nullptr);
    EXPECT_FALSE(ui.Shell().HasDocument());
    std::string chosen = "unchanged";
    EXPECT_FALSE(ui.Dialogs().ChooseFolder("/", chosen));
    EXPECT_EQ(chosen, "unchanged");
    EXPECT_EQ(ui.Metrics().GetWndDPI(nullptr), 96);
  }
  SetHostUi(nullptr);
  EXPECT_EQ(CHostUiCall().View().GetMouseMode(), 0);
}

}  // namespace
}  // namespace vorn
