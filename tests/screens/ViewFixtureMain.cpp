// The program on a small fixture project, for the screenshots: once the
// window shows, a project is made with one heightfield, a slope rising from
// the bottom edge to the top with a peak near the lower left corner, and
// the view is asked to show it, as a finished generation does.
#include <cmath>

#include "app/ui/MainFrame.h"
#include "app/ui/VornGuiApp.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

int main(int argc, char** argv) {
  vorn::SVornRunOptions options;
  options.onShown = [](vorn::CMainFrame&) {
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
  };
  return vorn::RunVornGui(argc, argv, options);
}
