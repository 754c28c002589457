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
  void Map(const char* name, int type) {
    CMapWrap* map = nullptr;
    ASSERT_TRUE(GetOrCreateMap(name, &map));
    ASSERT_TRUE(map->InitMap(16, 16, type, 10.f, false));
    map->SetMapFlag(MAPFLAG_IsReady, true);
  }

  // One pane type alone in a wizard: its default preset, then its commit.
  std::string Written(int type) {
    std::ostringstream out;
    out << "pane " << type << "\n";
    CWizardDlg wizard;
    wizard.m_progName = "GoldenWizard";
    wizard.m_animate = false;
    wizard.SetFirstPane(type);
    wizard.Start(nullptr);
    CWizardPane* pane = wizard.GetPane(0);
    if (!pane) return out.str() + "  no pane\n";
    if (pane->m_hasPresets) {
      CVarList* presets = nullptr;
      std::string bytes;
      const bool saved = pane->SavePreset("Golden") && pane->GetPresetList(&presets);
      const int index = saved ? presets->FindItemA("Golden") : -1;
      if (index < 0 || !Vornxml_WriteString(presets->At(index), bytes)) bytes = "  not saved";
      out << "  preset " << pane->m_presetKey << "\n" << bytes << "\n  end preset\n";
      pane->DeletePreset("Golden");
    }
    wizard.CommitAndQuit();
    CQuillProgram* program = nullptr;
    CQuillBlock* main = nullptr;
    if (GetQuillEngine()->GetProgram("GoldenWizard", &program) && program->GetBlock("main", &main)) {
      DumpItems(*main, "", out);
      for (const std::string& name : StatementNames(main)) out << "  call " << name << "\n";
    }
    GetQuillEngine()->DeleteProgram("GoldenWizard");
    return out.str();
  }
};

TEST_F(WizardPaneGoldenTest, EveryPaneWritesWhatItWroteBefore) {
  Map("HF", MAPTYPE_HF);
  Map("DM", MAPTYPE_DM);
  Map("WM", MAPTYPE_WM);
  Map("AM", MAPTYPE_AM);
  std::string actual;
  for (int type : kGoldenPanes) actual += Written(type);
  ExpectTextAsGolden(actual, VORN_TEST_DATA "/wizard/pane-goldens.txt", VORN_BINARY_DIR "/pane-goldens.actual.txt");
}

}  // namespace
}  // namespace vorn
