// Pomerane.qev: the host binds the plug-in here and calls the eight recipes
// by their exports; everything else is the recipe library.
#include "plugins/Pomerane/PomeraneRecipes.h"
#include "plugins/api/PluginGuard.h"
#include "plugins/api/PluginMsgBox.h"

namespace {

bool Run(int index, QevHVar hRval, QevHVar hArgs) {
  return vorn::GuardedCall([&] { return vorn::pomerane::RunRecipe(vorn::pomerane::Recipes()[index], hRval, hArgs); },
                           [] { return false; });
}

}  // namespace

extern "C" QEV_EXPORT bool ExtInitPlugin(QevLookupProc lookup, QevHVar hID) {
  return vorn::GuardedCall(
      [&] {
        if (!vorn::g_ExtAPI.InitAPI(lookup, hID)) {
          vorn::ShowPluginMessageBox("Pomerane::InitPlugin error:\r\n - cannot load Vorn functions", "Pomerane",
                                     vorn::kQevBoxOk);
          return false;
        }
        vorn::pomerane::RegisterPomerane();
        return true;
      },
      [] { return false; });
}

// One export per recipe, in the order Recipes() lists them.
#define POMERANE_EXPORT(name, index) \
  extern "C" QEV_EXPORT bool name(QevHVar hRval, QevHVar hArgs) { return Run(index, hRval, hArgs); }
POMERANE_EXPORT(Pomerane16, 0)
POMERANE_EXPORT(Pomerane16M, 1)
POMERANE_EXPORT(Pomerane32, 2)
POMERANE_EXPORT(Pomerane32M, 3)
POMERANE_EXPORT(Pomerane64, 4)
POMERANE_EXPORT(Pomerane64M, 5)
POMERANE_EXPORT(Pomerane128, 6)
POMERANE_EXPORT(Pomerane128M, 7)
#undef POMERANE_EXPORT
