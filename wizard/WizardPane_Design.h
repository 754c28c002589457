#pragma once
// The design-map panes. CWizardPane_Design (206) chooses how many
// heightfield pixels one design-map pixel stands for (16, 32, 64 or 128)
// and so the design map's size; its commit writes the design and inflation
// settings and queues the design map's generation, or a blank design map.
// CWizardPane_Design2 (207) sets the design parameters and the default
// climate; its commit writes settings only.
#include <string>

#include "wizard/WizardPane.h"

namespace vorn {

class CWizardPane_Design : public CWizardPaneStd {
 public:
  CWizardPane_Design();
  void ShowPane(CWizardDlg* wizard) override;
  bool OnNext() override;
  void Commit() override;
  bool SavePreset(const std::string& name) override;
  bool LoadPreset(const std::string& name) override;

  static bool IsValidRatio(int ratio) { return ratio == 16 || ratio == 32 || ratio == 64 || ratio == 128; }
  // The combo's item for a ratio and back.
  static int ComboIndexOfRatio(int ratio);
  static int RatioOfComboIndex(int index);
  // "%d x %d pixels": the design map's size.
  std::string GetSizeText() const;
  // A side rounded to a multiple of the ratio (an exact half rounds down).
  static int RoundToRatio(int side, int ratio);

  int m_hfWidth = 512;
  int m_hfHeight = 512;
  int m_ratio = 64;
  bool m_noCommit = false;  // resize only: the command reads the values itself
  bool m_blankDM = false;   // "BlankDM" and a blank design map instead of "PeakDM"

 private:
  // Takes a ratio read from a preset or the project; another value than
  // 16, 32, 64 or 128 is refused with where's error form.
  bool TakeRatio(int ratio, const char* where);
  bool m_firstShowing = true;
};

class CWizardPane_Design2 : public CWizardPaneStd {
 public:
  CWizardPane_Design2();
  void ShowPane(CWizardDlg* wizard) override;
  void UpdateData(bool save) override;
  void Commit() override;
  bool SavePreset(const std::string& name) override;
  bool LoadPreset(const std::string& name) override;

  // The noise sliders: strength S and shape B, both 0 .. 100.
  void SetNoise(int strength, int shape);
  void GetNoise(int& strength, int& shape) const;
  // The climate's index in the application's list by name, -1 when none.
  static int FindClimate(const std::string& name);
  static int GetClimateCount();
  static std::string GetClimateName(int index);

  int m_seaLand = 75;
  int m_flatSteep = 50;
  int m_featureScale = 50;
  int m_fracRough = 50;
  int m_peakRough = 50;
  int m_cliffs = 50;
  int m_erosion = 5;
  int m_lakes = 25;
  int m_climate = 0;
  // Parameters only: the first three are kept at 0 and not written.
  bool m_derivedMode = false;
};

using CWizardPane_DesignParams = CWizardPane_Design2;

}  // namespace vorn
