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

class CWizardPane_Design : public CWizardPaneFields<CWizardPane_Design> {
 public:
  static constexpr const char* kClassName = "CWizardPane_Design";
  CWizardPane_Design();
  static FieldTable<CWizardPane_Design> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  bool OnNext() override;
  void Commit() override;

  static bool IsValidRatio(int ratio) { return ratio == 16 || ratio == 32 || ratio == 64 || ratio == 128; }
  // The combo's item for a ratio and back.
  static int ComboIndexOfRatio(int ratio);
  static int RatioOfComboIndex(int index);
  // "%d x %d pixels": the design map's size.
  std::string GetSizeText() const;
  // A side rounded to a multiple of the ratio (an exact half rounds down).
  static int RoundToRatio(int side, int ratio);

  // Heightfield pixels per design-map pixel.
  int Ratio() const { return m_ratio; }
  void SetRatio(int ratio) { m_ratio = ratio; }

  int m_hfWidth = 512;
  int m_hfHeight = 512;
  bool m_noCommit = false;  // resize only: the command reads the values itself
  bool m_blankDM = false;   // "BlankDM" and a blank design map instead of "PeakDM"

 private:
  // The row of Fields().
  int32_t m_ratio = 64;
  // A ratio read from a preset or the project that is not 16, 32, 64 or
  // 128 is refused with where's error form: the ratio before stays.
  void CheckRatio(int before, const char* where);
  void OnPresetLoading() override { m_ratioBefore = m_ratio; }
  void OnPresetLoaded() override { CheckRatio(m_ratioBefore, "LoadPreset"); }
  int m_ratioBefore = 64;
  bool m_firstShowing = true;
};

class CWizardPane_Design2 : public CWizardPaneFields<CWizardPane_Design2> {
 public:
  static constexpr const char* kClassName = "CWizardPane_Design2";
  CWizardPane_Design2();
  static FieldTable<CWizardPane_Design2> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  void UpdateData(bool save) override;
  void Commit() override;

  // The noise sliders: strength S and shape B, both 0 .. 100.
  void SetNoise(int strength, int shape);
  void GetNoise(int& strength, int& shape) const;
  // The climate's index in the application's list by name, -1 when none.
  static int FindClimate(const std::string& name);
  static int GetClimateCount();
  static std::string GetClimateName(int index);
  // The default climate's index in the application's list (its combo
  // lists names by index, set by hand).
  int Climate() const { return m_climate; }
  void SetClimate(int index) { m_climate = index; }

  // Parameters only: the first three are kept at 0 and not written.
  bool m_derivedMode = false;

 private:
  // The rows of Fields(); the window reaches them through the table.
  int32_t m_seaLand = 75;
  int32_t m_flatSteep = 50;
  int32_t m_featureScale = 50;
  int32_t m_fracRough = 50;
  int32_t m_peakRough = 50;
  int32_t m_cliffs = 50;
  int32_t m_erosion = 5;
  int32_t m_lakes = 25;
  // The default climate's index in the application's list; the preset
  // and the settings keep its name.
  int m_climate = 0;

  void OnPresetRead(const CVarList& preset) override;
  bool OnPresetSaved(CVarList& preset) override;
};

using CWizardPane_DesignParams = CWizardPane_Design2;

}  // namespace vorn
