#pragma once
// The heightfields that need no design map. CWizardPane_Fractal (208): a
// square fractal heightfield of 2^lmax pixels a side, altitudes,
// persistence, scale and wrapping. CWizardPane_Perlin (209): a Perlin-noise
// heightfield of the size the heightfield size pane chose. Both commits
// start a new project and queue the heightfield's generation (job 2)
// unless a calculation-queue pane runs it.
#include <string>

#include "wizard/WizardPane.h"

namespace vorn {

class CWizardPane_Fractal : public CWizardPaneStd {
 public:
  CWizardPane_Fractal();
  bool OnNext() override;
  void Commit() override;
  bool SavePreset(const std::string& name) override;
  bool LoadPreset(const std::string& name) override;
  // "Size: %d x %d (%.0f %s)".
  std::string GetSizeText() const;
  static constexpr int kMinLmax = 7;
  static constexpr int kMaxLmax = 11;

  int m_lmax = 10;
  float m_minAlt = -100.f;
  float m_maxAlt = 100.f;
  float m_persistence = 0.55f;
  float m_horizScale = 10.f;
  bool m_wrap = false;
};

class CWizardPane_Perlin : public CWizardPaneStd {
 public:
  CWizardPane_Perlin();
  void ShowPane(CWizardDlg* wizard) override;
  void UpdateData(bool save) override;
  void Commit() override;
  bool SavePreset(const std::string& name) override;
  bool LoadPreset(const std::string& name) override;

  // The limits the heightfield's size puts on the feature scale and the
  // octaves; lowers the octaves and raises the scale to fit. True when a
  // value changed.
  bool ApplyLimits();
  // Feature-scale slider range (hundredths) and octave maximum.
  int GetMinScaleSlider() const;
  int GetMaxOctaves() const;

  float m_meanAlt = 0.f;
  float m_altRange = 500.f;
  float m_persistence = 0.42f;
  float m_featureScale = 0.2f;
  int m_octaves = 6;
  // The heightfield's size, from "AutoCalc" (512 until the size pane ran).
  int m_hfWidth = 512;
  int m_hfHeight = 512;
};

}  // namespace vorn
