// The derived-map wizards as the screenshot script shows them: the light-map
// wizard on its sun pane, and the alpha-map wizard on its layer pane over a
// small sample of materials.
#include <mutex>

#include "calc/derived/AlphaMaps.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "wizard/ui/WizardDerivedDlgs.h"
#include "wizard/ui/WizardDlgWnd.h"

namespace vorn {

namespace {

// Four materials in three layers over a 96 x 64 map of stripes and a disc.
void SampleAlphaLists() {
  // The sample needs an open map group. Without one the wizard still opens, just with nothing
  // prepared here.
  CMapGroup* group = GetMapGroup();
  if (!group) return;
  std::lock_guard<std::recursive_mutex> lock(group->GetGroupLock());
  CVarList* vars = group->GetGroupVarList();
  // An earlier sample is dropped first, so the lists below do not gather the four materials twice.
  vars->DeleteItemA("Alpha");
  const char* names[4] = {"Grass", "Rock", "Sand", "Snow"};
  const float cover[4] = {0.46f, 0.31f, 0.18f, 0.05f};
  // Grass and Rock share layer 0, Sand has layer 1 and Snow layer 2, and the four covers add up to
  // 1.
  const int layerOf[4] = {0, 0, 1, 2};
  CVarList *types = nullptr, *mtls = nullptr, *alphas = nullptr;
  vars->GetOrCreateDataEx(VarID_varlist, "Alpha.TypeList", &types);
  vars->GetOrCreateDataEx(VarID_varlist, "Alpha.MtlList", &mtls);
  vars->GetOrCreateDataEx(VarID_varlist, "Alpha.AlphaList", &alphas);
  CVarList* layers[3] = {};
  for (CVarList*& layer : layers) alphas->CreateData(VarID_varlist, "", &layer);
  for (int i = 0; i < 4; ++i) {
    CVarList* mtl = nullptr;
    mtls->CreateData(VarID_varlist, names[i], &mtl);
    mtl->SetValueA<float>("Coverage", cover[i]);
    mtl->SetValueA<int32_t>("AlphaID", layerOf[i]);
    mtl->SetValueA<std::string>("TexFile", "");
    layers[layerOf[i]]->Create(VarID_void, names[i]);
    CVarList* type = nullptr;
    // The type's name is its number, 256 for Grass up to 1024 for Snow. The pixel loop below
    // builds its codes from the same numbers.
    types->CreateData(VarID_varlist, std::to_string(256 * (i + 1)).c_str(), &type);
    type->SetValueA<std::string>("MtlName", names[i]);
    type->SetValueA<int32_t>("MtlIndex", i);
  }
  CMapWrap* mini = nullptr;
  vars->GetOrCreateDataEx(VarID_map, "Alpha.MiniAM", &mini);
  if (!mini || !mini->InitMap(96, 64, MAPTYPE_AM, 1.f, false)) return;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      // Slanted stripes 24 pixels wide, shifting one pixel every two rows. At x 50, y 20 this is
      // 60 / 24 = 2, so k is 3, Sand.
      int k = (x + y / 2) / 24 % 3 + 1;
      // Snow appears only in this disc, which reaches 11 pixels out from (60, 30), as 121 is below
      // 140 and 144 is not.
      if ((x - 60) * (x - 60) + (y - 30) * (y - 30) < 140) k = 4;
      const uint16_t code = Alpha_TypeKey(uint16_t(256 * k));
      mini->SetPixel(x, y, &code);
    }
}

}  // namespace

bool ShowDerivedWizardForScreenshot(const std::string& name, QWidget* parent) {
  if (name != "WizardLightMap" && name != "WizardAlphaLayers") return false;
  // Comes before the dialog below, whose constructor starts the wizard and so needs the pane
  // windows registered.
  InstallWizardWindows(parent);
  CWizardDlg wizard;
  wizard.m_animate = false;
  if (name == "WizardLightMap") {
    wizard.m_progName = "LightMapWizard";
    wizard.SetFirstPane(kPaneLightMap);
    wizard.AddPane(kPaneLightMap2);
  } else {
    SampleAlphaLists();
    wizard.m_progName = "AlphaMapWizard";
    wizard.SetFirstPane(kPaneAlpha1);
    wizard.AddPane(kPaneAlpha2);
  }
  // The first pane and the sample lists must be ready by now. True means the name was known,
  // whatever way the dialog ended.
  CWizardDlgWnd wnd(wizard, parent);
  wnd.exec();
  return true;
}

}  // namespace vorn
