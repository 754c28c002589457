#pragma once
// The alpha-map panes: the layer pane (214) shows every material of the
// attributes map with its coverage and alpha layer, moves materials between
// layers and previews a material's texture or where it lies; the output
// pane (215) sets how the alpha images are written and queues job 702.
//
// The layer pane works on the lists that job 701 makes in the project's
// group state list ("Alpha.TypeList", "Alpha.MtlList", "Alpha.AlphaList",
// "Alpha.MiniAM"). When they are missing it starts the job and waits for it
// to end (Poll), then requires all four.
#include <cstdint>
#include <string>
#include <vector>

#include "core/TypeIds.h"
#include "wizard/WizardPane.h"

namespace vorn {

class CMapWrap;

// An RGB preview, row 0 first (the map's first row, shown at the bottom).
struct SPreviewBuffer {
  int width = 0, height = 0;
  std::vector<ColourRGB> pixels;
  bool IsInit() const { return width > 0 && height > 0; }
  void Init(int w, int h) {
    width = w;
    height = h;
    pixels.assign(size_t(w) * h, ColourRGB{0, 0, 0});
  }
  void Free() { Init(0, 0); }
  ColourRGB& At(int x, int y) { return pixels[size_t(y) * width + x]; }
};

struct SAlphaRow {
  std::string material, coverage, alphaId;
};

class CWizardPane_TX_Alpha : public CWizardPaneStd {
 public:
  CWizardPane_TX_Alpha();
  void ShowPane(CWizardDlg* wizard) override;

  enum class EState { Idle, Waiting, Ready, Failed };
  // While waiting for job 701: true once it ended (filled or failed).
  bool Poll();
  EState GetState() const { return m_state; }

  // ---- Rules over the three lists (no widgets) ----
  static std::string CoverageText(float coverage);
  // The smallest factor from 1 that brings both sides to maxSide or less.
  static int ReductionFactor(int width, int height, int maxSide = 192);
  // The rows in layer order; false (error reported) on the first failure.
  static bool PrepareTexList(const CVarList& alphas, const CVarList& mtls, std::vector<SAlphaRow>& rows);
  // The combo's items for the layers ("1".."N", "new/end" while there are
  // fewer layers than materials).
  static std::vector<std::string> ComboItems(int layers, int materials);
  // Moves the material of a row to a layer (== layer count: a new last
  // layer); renumbers "AlphaID", the materials' order and "MtlIndex". The
  // moved material's new row, or -1 (nothing changed or failed).
  static int MoveMaterial(CVarList& types, CVarList& mtls, CVarList& alphas, int row, int layer);
  // The coverage preview of a row over a reduced attributes map; pixel
  // colour of an attributes code (0x00BBGGRR; false: none).
  static bool DrawBuffer_Alpha(const CVarList& types, const CVarList& mtls, CMapWrap* miniAM, int row,
                               SPreviewBuffer& buffer, bool (*colourOf)(uint16_t code, uint32_t* colour));
  // The texture image of a row's material, reduced.
  static bool DrawBuffer_TX(const CVarList& mtls, int row, SPreviewBuffer& buffer);

  // ---- Through the project's lists ----
  bool GetLists(CVarList** types, CVarList** mtls, CVarList** alphas, CMapWrap** mini) const;
  bool HasAllLists(bool withMini) const;
  std::vector<SAlphaRow> Rows() const;
  // The combo over a row: its items and the row's layer.
  bool ComboFor(int row, std::vector<std::string>& items, int& layer) const;
  int EndCombo(int row, int choice);
  // tab 0: texture image, 1: coverage.
  bool Redraw(int row, int tab, SPreviewBuffer& buffer) const;

  int m_colWidths[3] = {110, 60, 60};

 private:
  EState m_state = EState::Idle;
  uint64_t m_startSerial = 0;
};

class CWizardPane_TX_Alpha2 : public CWizardPaneFields<CWizardPane_TX_Alpha2> {
 public:
  static constexpr const char* kClassName = "CWizardPane_TX_Alpha2";
  CWizardPane_TX_Alpha2();
  static FieldTable<CWizardPane_TX_Alpha2> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  bool OnNext() override;
  void Commit() override;

  // The format box: the extensions of the BYTE formats; picks FileExt or
  // the first (which then becomes FileExt).
  std::vector<std::string> FormatItems();
  int ImageCount() const;
  std::string MosaicText() const;
  std::string SizeText() const;
  std::string AAText() const;
  void OnHiResClicked(bool on);
  void StepRatio(int delta);
  void StepTile(int delta);
  bool Browse();

  // What the window's widgets with their own rules (the combos, the
  // anti-aliasing track, the up-down boxes, the file) show and set.
  int PerImage() const { return m_perImage; }
  void SetPerImage(int n) { m_perImage = n; }
  const std::string& FileExt() const { return m_fileExt; }
  void SetFileExt(const std::string& ext) { m_fileExt = ext; }
  int MaxRadiusAA() const { return m_maxRadiusAA; }
  void SetMaxRadiusAA(int radius) { m_maxRadiusAA = radius; }
  int TileSize() const { return m_tileSize; }
  void SetTileSize(int size) { m_tileSize = size; }
  int Ratio() const { return m_ratio; }
  void SetRatio(int ratio) { m_ratio = ratio; }
  bool Mosaic() const { return m_mosaic; }
  bool HiRes() const { return m_hiRes; }
  bool Export() const { return m_export; }
  const std::string& FileName() const { return m_fileName; }
  void SetFileName(const std::string& name) { m_fileName = name; }
  // The alpha layers and the source's size (set when the pane is shown).
  void SetLayerCount(int count) { m_layerCount = count; }
  void SetSourceSize(int width, int height) {
    m_srcWidth = width;
    m_srcHeight = height;
  }

 private:
  // The rows of Fields(), and the file name; the window binds the checks
  // through the table.
  bool m_mosaic = false;
  int32_t m_tileSize = 0;
  std::string m_fileName;
  std::string m_fileExt;
  int32_t m_perImage = 0;
  int32_t m_ratio = 0;
  bool m_hiRes = false;
  bool m_export = false;
  int32_t m_maxRadiusAA = 0;
  int m_layerCount = 0;
  int m_srcWidth = 0, m_srcHeight = 0;
};

}  // namespace vorn
