#pragma once
// CWizardPane_HF (221): the size of a new heightfield: width and height,
// mosaic tiling and tile size, horizontal scale, edge wrapping. Next
// records the size in "AutoCalc" for the later panes; the commit writes it
// into "Settings" and, in blank-heightfield mode, the statements that
// start a project with a flat heightfield.
#include <string>

#include "wizard/WizardPane.h"

namespace vorn {

class CWizardPane_HF : public CWizardPaneFields<CWizardPane_HF> {
 public:
  static constexpr const char* kClassName = "CWizardPane_HF";
  CWizardPane_HF();
  static FieldTable<CWizardPane_HF> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  void UpdateData(bool save) override;
  bool OnNext() override;
  void Commit() override;

  // ---- The window's rules ----
  int GetMinSize() const { return m_mosaic ? kMinMosaic : kMinFlat; }
  int GetMaxSize() const { return m_mosaic ? kMaxMosaic : kMaxFlat; }
  // Size sliders: 0 .. GetStepCount(); flat maps step by half octaves.
  int GetStepCount() const;
  int SizeOfStep(int step) const;
  int StepOfSize(int size) const;
  // Scale slider 0 .. 12: 0.1, 0.2, 0.5, 1 ... 1000 metres.
  static int ScaleSliderPos(float scale);
  static float ScaleOfSliderPos(int pos);
  // The tile size's arrows (negative delta: up), clamped to 64 .. 8192.
  void StepTileSize(int delta);
  std::string GetWorldSizeText() const;
  std::string GetMosaicText() const;  // empty for a flat map

  // The values the sliders step and the design pane sets; the window's
  // edits reach the rows through the table.
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  void SetSize(int width, int height) {
    m_width = width;
    m_height = height;
  }
  void SetWidth(int width) { m_width = width; }
  void SetHeight(int height) { m_height = height; }
  float HorizScale() const { return m_horizScale; }
  void SetHorizScale(float scale) { m_horizScale = scale; }
  bool Mosaic() const { return m_mosaic; }
  void SetMosaic(bool mosaic) { m_mosaic = mosaic; }
  int TileSize() const { return m_tileSize; }
  void SetTileSize(int size) { m_tileSize = size; }
  bool Wrap() const { return m_wrap; }
  void SetWrap(bool wrap) { m_wrap = wrap; }

  // Options set by the wizard's builder.
  bool m_blankHF = false;       // the commit starts a project with a flat heightfield
  bool m_settingsOnly = false;  // the commit writes only the settings
  bool m_wrapAllowed = true;    // off: the wrap flag stays false

  static constexpr int kMinFlat = 256;
  static constexpr int kMaxFlat = 2048;
  static constexpr int kMinMosaic = 256;
  static constexpr int kMaxMosaic = 131072;

 private:
  // The rows of Fields().
  int32_t m_width = 512;
  int32_t m_height = 512;
  float m_horizScale = 10.f;
  bool m_mosaic = false;
  int32_t m_tileSize = 512;
  bool m_wrap = false;
};

}  // namespace vorn
