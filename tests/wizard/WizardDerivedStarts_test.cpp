// The derived-map panes start from their preset "Default", the project's
// maps and settings in an order of their own (other maps' tiles and ratios
// first, then the pane's own settings, an older key moved). Pinned: per
// project, what each pane then saves as a preset and what its commit
// writes, values and all.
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

// The order counts, since the golden text lists the panes of a project in this sequence.
const int kDerivedPanes[] = {kPaneAM, kPaneNormals, kPaneLightMap2, kPaneLMWater, kPaneTexture};

// One project setting; a missing type is a string.
struct SSetting {
  const char* key;
  VarTypeID type;
  // Holds the number for the bool, int, float and vector types: a bool is true for anything but 0,
  // and a vector becomes v, 2v, 3v, so 7 is stored as (7, 14, 21).
  double value;
  // Read for string settings alone, which must therefore give it; for the other types it stays
  // null.
  const char* text = nullptr;
};

struct SProject {
  const char* name;
  std::vector<SSetting> settings;
};

// A project's settings are put in before its panes run and taken out after them, so a key that a
// list leaves out is missing from that project.
const SProject kProjects[] = {
    {"bare", {}},
    {"other maps only",
     {{"DM.Climate", VarID_string, 0, "Arid"},
      {"HF.MosaicFlag", VarID_bool, 1},
      {"HF.MosaicSize", VarID_int, 256},
      {"AM.AM_in_HF", VarID_int, 2},
      {"AM.MosaicFlag", VarID_bool, 0},
      {"LM.LM_in_HF", VarID_int, 8},
      {"LM.WaterAbs", VarID_vector3f, 3}}},
    {"own settings",
     {{"DM.Climate", VarID_string, 0, "Arid"},
      {"AM.Climate", VarID_string, 0, "Polar"},
      {"HF.MosaicFlag", VarID_bool, 1},
      {"HF.MosaicSize", VarID_int, 256},
      {"AM.AM_in_HF", VarID_int, 4},
      {"AM.MosaicFlag", VarID_bool, 0},
      {"AM.MosaicSize", VarID_int, 1024},
      {"TN.BumpMapping", VarID_bool, 0},
      {"TN.TangentFlag", VarID_bool, 1},
      {"TN.TN_in_HF", VarID_int, 2},
      {"TN.MosaicFlag", VarID_bool, 1},
      {"TN.MosaicSize", VarID_int, 128},
      {"LM.UseWM", VarID_bool, 0},
      {"LM.LM_in_HF", VarID_int, 16},
      {"LM.ShadowFlag", VarID_bool, 0},
      {"LM.SpecularFlag", VarID_bool, 0},
      {"LM.RecalcShadowFlag", VarID_bool, 1},
      {"LM.MosaicFlag", VarID_bool, 0},
      {"LM.MosaicSize", VarID_int, 64},
      {"LM.BumpMapping", VarID_bool, 1},
      {"LM.AbsRGB", VarID_vector3f, 7},
      {"LM.WaterAbs", VarID_vector3f, 3},
      {"LM.DoFresnel", VarID_bool, 0},
      {"LM.DefaultTx", VarID_float, 0.25},
      {"TX.TX_in_HF", VarID_int, 1},
      {"TX.UseLM", VarID_bool, 0},
      {"TX.UseTX", VarID_bool, 0},
      {"TX.UseStrata", VarID_bool, 0},
      {"TX.MosaicFlag", VarID_bool, 0},
      {"TX.MosaicSize", VarID_int, 2048},
      {"TX.MaxRadAA", VarID_int, 0}}},
    // Settings of another type than the pane's are passed over.
    {"settings of other types",
     {{"AM.Climate", VarID_int, 3},
      {"AM.AM_in_HF", VarID_float, 4},
      {"TN.TN_in_HF", VarID_float, 4},
      {"TN.BumpMapping", VarID_int, 0},
      {"LM.LM_in_HF", VarID_float, 4},
      {"LM.AbsRGB", VarID_float, 1},
      {"LM.WaterAbs", VarID_vector3f, 5},
      {"LM.DefaultTx", VarID_int, 2},
      {"TX.MaxRadAA", VarID_float, 8},
      {"TX.MosaicSize", VarID_float, 8}}},
};

class WizardDerivedStartsTest : public WizardTest {
 protected:
  // Stores the value under the type that the entry names, not the one a pane expects: AM.AM_in_HF
  // given as a float 4 reaches the project as a float, which is what the last project is about.
  void Set(const SSetting& s) {
    switch (s.type) {
      case VarID_bool:
        ASSERT_TRUE(group->SetSetting<bool>(s.key, s.value != 0));
        break;
      case VarID_int:
        ASSERT_TRUE(group->SetSetting<int32_t>(s.key, int32_t(s.value)));
        break;
      case VarID_float:
        ASSERT_TRUE(group->SetSetting<float>(s.key, float(s.value)));
        break;
      case VarID_vector3f: {
        const float v = float(s.value);
        ASSERT_TRUE(group->SetSetting<Vector3f>(s.key, Vector3f{v, v * 2, v * 3}));
        break;
      }
      default:
        ASSERT_TRUE(group->SetSetting<std::string>(s.key, s.text));
    }
  }
  static void Bytes(const CVar* var, std::ostringstream& out) {
    std::string bytes;
    // A missing list, or one that cannot be written, leaves "none" in the text, so that its
    // absence is compared as well.
    if (var && Vornxml_WriteString(var, bytes))
      out << bytes;
    else
      out << "  none\n";
  }
  // One pane alone in a wizard: the preset it saves, what its commit
  // writes, and the project settings after.
  std::string Written(int type) {
    std::ostringstream out;
    out << "pane " << type << "\n";
    // The preset only makes the pane's starting values visible: it is saved, printed and deleted
    // at once, so that later runs do not find it.
    const auto preset = [&out](CWizardPane& pane) {
      CVarList* presets = nullptr;
      if (pane.SavePreset("Starts") && pane.GetPresetList(&presets)) {
        out << "  preset\n";
        Bytes(presets->Find("Starts"), out);
      }
      pane.DeletePreset("Starts");
    };
    // Both lists are printed for each pane, so a pane that writes only one of them shows "none"
    // for the other.
    const auto program = [&out](CQuillBlock& main) {
      for (const char* list : {"Settings", "LM"}) {
        out << "  " << list << "\n";
        Bytes(main.Find(list), out);
      }
    };
    // When the pane cannot be run, the text gathered so far is kept and closed with "no pane",
    // which then shows up in the comparison.
    if (!RunPaneAlone(type, "StartsWizard", preset, program)) return out.str() + "  no pane\n";
    out << "  project\n";
    // Building a pane can move LM.WaterAbs to LM.AbsRGB in the project itself, so the state of the
    // two keys after the commit is part of the result.
    for (const char* key : {"LM.AbsRGB", "LM.WaterAbs"}) {
      Vector3f v{};
      out << "  " << key << " " << (group->GetSetting(key, v) ? "" : "missing ") << v.x << " " << v.y << " " << v.z
          << "\n";
    }
    return out.str();
  }
};

TEST_F(WizardDerivedStartsTest, EachPaneStartsFromTheProjectAsItDidBefore) {
  ReadyMap("HF", MAPTYPE_HF);
  ReadyMap("DM", MAPTYPE_DM);
  ReadyMap("LM", MAPTYPE_RGB);
  std::string actual;
  for (const SProject& project : kProjects) {
    for (const SSetting& s : project.settings) Set(s);
    actual += std::string("project ") + project.name + "\n";
    for (int type : kDerivedPanes) actual += Written(type);
    // Deleted by name because of that move: the project "other maps only" sets LM.WaterAbs alone,
    // and an LM.AbsRGB made from it would otherwise pass into the next project.
    for (const char* key : {"LM.AbsRGB", "LM.WaterAbs"}) group->DelGroupSetting(key);
    for (const SSetting& s : project.settings) group->DelGroupSetting(s.key);
  }
  ExpectTextAsGolden(actual, VORN_TEST_DATA "/wizard/derived-pane-starts.txt", VORN_BINARY_DIR "/derived-pane-starts.actual.txt");
}

}  // namespace
}  // namespace vorn
