/*
 * Offers five ways to start a project and builds the rest of the wizard from the choice.
 * SetAlgorithm removes the later panes and adds the new sequence, while ShowPane applies the
 * stored choice, or the first entry if there is none. m_selected and m_appended together tell
 * whether the later panes already match the choice, so that coming back to this page does not
 * rebuild them.
 */
#include "wizard/WizardPane_Algorithms.h"

#include "core/Report.h"
#include "core/hostui/HostUi.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace {

constexpr const char* kHelpBase = "https://vorn.example.org/help/wizard/";

}  // namespace

CWizardPane_Algorithms::CWizardPane_Algorithms() : CWizardPaneStd(kPaneAlgorithms) {
  m_title = "Select project type";
  m_settingsKey = "Algorithms";
  m_paneCx = 210;
  m_paneCy = 140;
  m_helpLink = std::string(kHelpBase) + "new-map.html";
}

// The position in this list is the index that SetAlgorithm switches on, so entries and cases must
// be reordered together.
const std::vector<std::pair<std::string, std::string>>& CWizardPane_Algorithms::GetAlgorithms() {
  static const std::vector<std::pair<std::string, std::string>> algorithms = {
      {"Designable map (recommended)",
       "Start with an automatically-generated design map,\r\nthen generate the heightmap, texture, etc."},
      {"Blank designable map", "Start by editing a blank design map,\r\nthen generate the heightmap, texture, etc."},
      {"Perlin heightmap", "Generate a heightmap using a Perlin algorithm."},
      {"Fractal heightmap", "Generate a heightmap using a fractal algorithm."},
      {"Blank heightmap", "Start by editing a completely flat heightmap."},
  };
  return algorithms;
}

std::string CWizardPane_Algorithms::GetInfoText(int index) {
  const auto& algorithms = GetAlgorithms();
  if (index < 0 || index >= static_cast<int>(algorithms.size())) return "Please select an algorithm.";
  return algorithms[index].second;
}

void CWizardPane_Algorithms::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  int32_t cyInfo = 40;
  // A missing or non-positive setting leaves m_cyInfo as it was.
  if (wizard && wizard->GetWndSettingDPI("Panes.Algorithms.cyInfo", VarID_int, &cyInfo, true) && cyInfo > 0)
    m_cyInfo = cyInfo;
  ShowPaneDlg(wizard);
  // The index is saved before m_selected is reset. If SetAlgorithm(3) ran without a wizard, index
  // is 3 and m_selected becomes -1, so the call below sees a change and adds the fractal panes.
  // Without the reset, 3 would equal 3 and nothing would be added.
  const int index = m_selected >= 0 ? m_selected : 0;
  // A type chosen before the pane had a wizard has no panes yet.
  if (!m_appended) m_selected = -1;
  SetAlgorithm(index);
  CHostUiCall().Shell().ShowWthru(1);
}

void CWizardPane_Algorithms::SetAlgorithm(int index) {
  if (index < 0 || index >= static_cast<int>(GetAlgorithms().size())) {
    ReportError("CWizardPane_Algorithms::SetAlgorithm big whoopsie:\r\n - invalid var index");
    return;
  }
  CWizardDlg* wizard = m_wizard;
  // Choosing the current type again leaves the later panes, and what was entered in them, alone.
  if (index != m_selected && wizard) {
    wizard->KillSubsequentPanes();
    m_selected = index;
    m_appended = true;
    // Hands back null when no pane was added, which is why the results are tested below. The
    // static_casts need AddPane to return the class that kPaneTypes lists for the type, such as
    // CWizardPane_HF for kPaneHeightfield.
    auto add = [&](int type, const char* help) {
      CWizardPane* pane = wizard->AddPane(type);
      if (pane && help) pane->m_helpLink = std::string(kHelpBase) + help;
      return pane;
    };
    switch (index) {
      case 0: {
        auto* hf = static_cast<CWizardPane_HF*>(add(kPaneHeightfield, "designable-map-size.html"));
        if (hf) hf->m_settingsOnly = true;
        add(kPaneDesign, "designable-map-design.html");
        add(kPaneDesignParams, "designable-map-params.html");
        add(kPaneAutomation, "designable-map-queue.html");
        break;
      }
      case 1: {
        auto* hf = static_cast<CWizardPane_HF*>(add(kPaneHeightfield, "blank-design-map-size.html"));
        if (hf) hf->m_settingsOnly = true;
        auto* design = static_cast<CWizardPane_Design*>(add(kPaneDesign, "blank-design-map.html"));
        if (design) design->m_blankDM = true;
        break;
      }
      case 2: {
        auto* hf = static_cast<CWizardPane_HF*>(add(kPaneHeightfield, "perlin-size.html"));
        if (hf) hf->m_wrapAllowed = false;
        add(kPanePerlin, "perlin.html");
        add(kPaneAutomation, "perlin-queue.html");
        break;
      }
      case 3:
        add(kPaneFractal, "fractal.html");
        add(kPaneAutomation, "fractal-queue.html");
        break;
      // Only index 4, the blank heightmap, gets here, since the range check above has refused all
      // others.
      default: {
        auto* hf = static_cast<CWizardPane_HF*>(add(kPaneHeightfield, "blank-heightmap.html"));
        if (hf) hf->m_blankHF = true;
        break;
      }
    }
  } else if (!wizard) {
    // Only the choice is stored; m_appended stays as it is, so ShowPane can add the panes later.
    m_selected = index;
  }
  if (wizard) wizard->EnableNext(true);
}

}  // namespace vorn
