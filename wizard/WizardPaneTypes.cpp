// The pane types: one row per type id, the class that the variable factory
// makes for it. A pane type whose pane is not built yet gets a blank pane.
#include <mutex>

#include "core/VarFactory.h"
#include "wizard/WizardDlg.h"
#include "wizard/WizardPane_Alpha.h"
#include "wizard/WizardPane_Derived.h"
#include "wizard/WizardPane_Water.h"

namespace vorn {

namespace {

// The pointer is cast to CWizardPane* before it becomes void*, because DestroyPane and
// CreateWizardPane cast the void* straight back to CWizardPane*. Storing a T* instead would break
// that round trip for a class whose base does not sit at the same address.
template <class T>
void* MakePane() {
  return static_cast<CWizardPane*>(new T());
}
template <int Type>
void* MakeBlankPane() {
  return static_cast<CWizardPane*>(new CWizardPaneStd(Type));
}
// Expects the pointer exactly as MakePane returned it, and deletes the pane through its base
// class.
void DestroyPane(void* data) { delete static_cast<CWizardPane*>(data); }

struct SPaneTypeRow {
  int type;
  void* (*create)();
};

// Pane issues replace their type's blank row with their class.
const SPaneTypeRow kPaneTypes[] = {
    {kPaneOpen, &MakePane<CWizardPane_Open>},
    {kPaneImport, &MakePane<CWizardPane_Import>},
    {kPaneImportImageHF, &MakePane<CWizardPane_ImportImageHF>},
    {kPaneImportDM, &MakePane<CWizardPane_ImportDM>},
    {kPaneAlgorithms, &MakePane<CWizardPane_Algorithms>},
    {kPaneDesign, &MakePane<CWizardPane_Design>},
    {kPaneDesignParams, &MakePane<CWizardPane_Design2>},
    {kPaneFractal, &MakePane<CWizardPane_Fractal>},
    {kPanePerlin, &MakePane<CWizardPane_Perlin>},
    {kPaneWaterFlood, &MakePane<CWizardPane_WaterFlood>},
    {kPaneWaterTable, &MakePane<CWizardPane_WaterTable>},
    {kPaneLightMap, &MakePane<CWizardPane_LightMap>},
    {kPaneLightMap2, &MakePane<CWizardPane_LightMap2>},
    {kPaneLMWater, &MakePane<CWizardPane_LM_Water>},
    {kPaneTexture, &MakePane<CWizardPane_Texture>},
    {kPaneAlpha1, &MakePane<CWizardPane_TX_Alpha>},
    {kPaneAlpha2, &MakePane<CWizardPane_TX_Alpha2>},
    {kPaneExport, &MakePane<CWizardPane_Export>},
    {kPaneMosaic, &MakePane<CWizardPane_Mosaic>},
    {kPaneAutomation, &MakePane<CWizardPane_Automation>},
    {kPaneAM, &MakePane<CWizardPane_AM>},
    {kPaneNormals, &MakePane<CWizardPane_Normals>},
    {kPaneHeightfield, &MakePane<CWizardPane_HF>},
};

}  // namespace

// The table is registered on the first call only. Callers that arrive during that call wait for
// it, and later ones get the stored result.
bool RegisterWizardPaneTypes() {
  static std::once_flag once;
  static bool ok = true;
  std::call_once(once, [] {
    for (const SPaneTypeRow& row : kPaneTypes) {
      VarTypeHooks hooks;
      hooks.create = row.create;
      hooks.destroy = &DestroyPane;
      // The registration stands left of && so that it runs for each row even after an earlier one
      // failed; swapped, the first failure would skip the rest.
      ok = VARFAC_RegisterType(row.type, nullptr, hooks) && ok;
    }
  });
  return ok;
}

// Reads the table directly and so works without RegisterWizardPaneTypes. An unknown type gives
// null; otherwise the caller owns the new pane.
std::unique_ptr<CWizardPane> CreateWizardPane(int type) {
  for (const SPaneTypeRow& row : kPaneTypes)
    if (row.type == type) return std::unique_ptr<CWizardPane>(static_cast<CWizardPane*>(row.create()));
  return nullptr;
}

}  // namespace vorn
