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

class CWizardPane_Fractal : public CWizardPaneFields<CWizardPane_Fractal> {
 public:
  static constexpr const char* kClassName = "CWizardPane_Fractal";
  CWizardPane_Fractal();
  static FieldTable<CWizardPane_Fractal> Fields();
  bool OnNext() override;
  void Commit() override;
  // "Size: %d x %d (%.0f %s)".
  std::string GetSizeText() const;
  static constexpr int kMinLmax = 7;
  static constexpr int kMaxLmax = 11;
  // The size's exponent (a side is 2^lmax pixels).
  int Lmax() const { return m_lmax; }
  void SetLmax(int lmax) { m_lmax = lmax; }

 private:
  // The rows of Fields(); the window reaches them through the table.
  int32_t m_lmax = 0;
  float m_minAlt = 0.f;
  float m_maxAlt = 0.f;
  float m_persistence = 0.f;
  float m_horizScale = 0.f;
  bool m_wrap = false;
};

class CWizardPane_Perlin : public CWizardPaneFields<CWizardPane_Perlin> {
 public:
  static constexpr const char* kClassName = "CWizardPane_Perlin";
  CWizardPane_Perlin();
  static FieldTable<CWizardPane_Perlin> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  void UpdateData(bool save) override;
  void Commit() override;

  // The limits the heightfield's size puts on the feature scale and the
  // octaves; lowers the octaves and raises the scale to fit. True when a
  // value changed.
  bool ApplyLimits();
  // Feature-scale slider range (hundredths) and octave maximum.
  int GetMinScaleSlider() const;
  int GetMaxOctaves() const;
  // The two values the sliders step.
  float FeatureScale() const { return m_featureScale; }
  void SetFeatureScale(float scale) { m_featureScale = scale; }
  int Octaves() const { return m_octaves; }
  void SetOctaves(int octaves) { m_octaves = octaves; }

  // The heightfield's size, from "AutoCalc" (512 until the size pane ran).
  int m_hfWidth = 512;
  int m_hfHeight = 512;

 private:
  // The rows of Fields(); the window reaches them through the table.
  float m_meanAlt = 0.f;
  float m_altRange = 0.f;
  float m_persistence = 0.f;
  float m_featureScale = 0.f;
  int32_t m_octaves = 0;
};

}  // namespace vorn
