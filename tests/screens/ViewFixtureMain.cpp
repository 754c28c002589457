// The program on a small fixture project, for the screenshots: once the
// window shows, a project is made with one heightfield, a slope rising from
// the bottom edge to the top with a peak near the lower left corner, and
// the view is asked to show it, as a finished generation does.
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/settings/SettingsTree.h"

#include "app/commands/PluginCommands.h"
#include "app/ui/MainFrame.h"
#include "app/ui/VornGuiApp.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

int main(int argc, char** argv) {
  vorn::SVornRunOptions options;
  options.onShown = [](vorn::CMainFrame& frame) {
    using namespace vorn;
    CMapGroup* group = GetMapGroup();
    CMapWrap* hf = nullptr;
    if (!group || !group->InitGroup() || !GetOrCreateMap("HF", &hf) || !hf) return;
    const int w = 256, h = 192;
    if (!hf->InitMap(w, h, MAPTYPE_HF, 10.0f, false)) return;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double dx = x - 48.0, dy = y - 40.0;
        const float alt = float(y * 4.0 + 900.0 * std::exp(-(dx * dx + dy * dy) / 600.0));
        hf->SetPixel(x, y, &alt);
      }
    hf->SetMapFlag(MAPFLAG_IsReady, true);
    CHostUiCall().View().ShowMap("HF", true, false);
    // VORN_VIEW_FIXTURE=Tools: more layers for the tabs, a selection, the
    // scale bar and a drape of bands; =Flood: the flood tool's window;
    // =Vistrel: the 3D window over the project.
    const char* extra = std::getenv("VORN_VIEW_FIXTURE");
    if (!extra) return;
    CMapWrap* wm = nullptr;
    if (GetOrCreateMap("WM", &wm) && wm && wm->InitMap(w, h, MAPTYPE_WM, 10.0f, false))
      wm->SetMapFlag(MAPFLAG_IsReady, true);
    CMapWrap* tx = nullptr;
    if (GetOrCreateMap("TX", &tx) && tx && tx->InitMap(w, h, MAPTYPE_RGB, 10.0f, false)) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const bool band = (x / 32 + y / 32) % 2 == 0;
          const uint8_t rgb[3] = {uint8_t(band ? 255 : 40), uint8_t(band ? 255 : 160), uint8_t(band ? 255 : 60)};
          tx->SetPixel(x, y, rgb);
        }
      tx->SetMapFlag(MAPFLAG_IsReady, true);
    }
    if (std::string(extra) == "Tools") {
      if (CSettingsTree* tree = GetSettingsTree()) {
        CSettingsTree::CLock lock(*tree);
        tree->SetAppValueT("Local.UI.View.Flags.ShowScalebar", true);
      }
      CHostUiCall call;
      call.View().LocalSettingsLoaded();
      // After the map is shown: showing the new project's first map resets
      // the selection.
      QTimer::singleShot(1500, &frame, [] { CHostUiCall().View().SetSelArea2("HF", 150, 100, 220, 160); });
      IViewHost::SImageDrape drape;
      drape.name = "TX";
      drape.transparency = 0.5f;
      drape.bgndKeyOn = true;
      call.View().LoadImageDrape(drape);
    } else if (std::string(extra) == "Flood") {
      QTimer::singleShot(1000, &frame, [&frame] { frame.RunCommand(32847); });
    } else if (std::string(extra) == "Vistrel") {
      // The 3D view's tool bar button, over a selection it shows as a box.
      QTimer::singleShot(1000, &frame, [&frame] {
        CHostUiCall().View().SetSelArea2("HF", 150, 40, 200, 90);
        frame.RunCommand(ID_TOOLBAR_3DVIEW);
      });
      // Then nearly level, so that the sky box shows above the ground.
      QTimer::singleShot(2500, &frame, [] {
        const double elev = -0.12;
        CallForwarded("Vistrel.Camera.SetElev", {{"elev", VarID_double, &elev}});
      });
    }
  };
  return vorn::RunVornGui(argc, argv, options);
}
