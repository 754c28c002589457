// Every pane type's written form, pinned: the items its commit leaves in
// the wizard program (path, type id, in order), the statements, and the
// preset it saves with its default values (the bytes of the preset file).
// A change to how a pane declares its fields must leave these as they are.
#include <gtest/gtest.h>

#include <sstream>

#include "core/Xml.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/core/GoldenText.h"
#include "wizard/WizardTestUtil.h"

namespace vorn {
namespace {

const int kGoldenPanes[] = {kPaneOpen,       kPaneImport,     kPaneImportImageHF, kPaneImportDM, kPaneAlgorithms,
                            kPaneDesign,     kPaneDesignParams, kPaneFractal,     kPanePerlin,   kPaneWaterFlood,
                            kPaneWaterTable, kPaneLightMap,   kPaneLightMap2,     kPaneLMWater,  kPaneTexture,
                            kPaneAlpha1,     kPaneAlpha2,     kPaneExport,        kPaneMosaic,   kPaneAutomation,
                            kPaneAM,         kPaneNormals,    kPaneHeightfield};

void DumpItems(const CVarList& list, const std::string& prefix, std::ostringstream& out) {
  for (int i = 0; i < list.GetCount(); ++i) {
    const CVar* var = list.At(i);
    if (!var) continue;
    const std::string path = prefix + var->GetName();
    out << "  item " << path << " " << var->GetType() << "\n";
    if (var->IsType(VarID_varlist))
      if (const CVarList* sub = var->As<CVarList>()) DumpItems(*sub, path + ".", out);
  }
}

class WizardPaneGoldenTest : public WizardTest {
 protected:
  // One pane type alone in a wizard: its default preset, then its commit.
  static std::string Written(int type) {
    std::ostringstream out;
    out << "pane " << type << "\n";
    const auto preset = [&out](CWizardPane& pane) {
      if (!pane.m_hasPresets) return;
      CVarList* presets = nullptr;
      std::string bytes;
      const bool saved = pane.SavePreset("Golden") && pane.GetPresetList(&presets);
      const int index = saved ? presets->FindItemA("Golden") : -1;
      if (index < 0 || !Vornxml_WriteString(presets->At(index), bytes)) bytes = "  not saved";
      out << "  preset " << pane.m_presetKey << "\n" << bytes << "\n  end preset\n";
      pane.DeletePreset("Golden");
    };
    const auto program = [&out](CQuillBlock& main) {
      DumpItems(main, "", out);
      for (const std::string& name : StatementNames(&main)) out << "  call " << name << "\n";
    };
    if (!RunPaneAlone(type, "GoldenWizard", preset, program)) out << "  no pane\n";
    return out.str();
  }
};

TEST_F(WizardPaneGoldenTest, EveryPaneWritesWhatItWroteBefore) {
  ReadyMap("HF", MAPTYPE_HF);
  ReadyMap("DM", MAPTYPE_DM);
  ReadyMap("WM", MAPTYPE_WM);
  ReadyMap("AM", MAPTYPE_AM);
  std::string actual;
  for (int type : kGoldenPanes) actual += Written(type);
  ExpectTextAsGolden(actual, VORN_TEST_DATA "/wizard/pane-goldens.txt", VORN_BINARY_DIR "/pane-goldens.actual.txt");
}

}  // namespace
}  // namespace vorn
