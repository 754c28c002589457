#pragma once
// Importing a terrain from a file.
// CWizardPane_Import (202): the file name; its format is recognised by the
// extension among the heightfield formats; an image format adds the image
// options pane behind it. CWizardPane_ImportImageHF (203): what an image
// does not store (scale, wrapping, a vertical range). CWizardPane_ImportDM
// (204): runs the import at once, then turns the heightfield into a design
// map of a chosen size.
#include <string>

#include "wizard/WizardPane.h"

namespace vorn {

class CFileConfig;

class CWizardPane_Import : public CWizardPaneStd {
 public:
  CWizardPane_Import();
  void ShowPane(CWizardDlg* wizard) override;
  // The file name is taken on every edit: nothing to pull.
  void HidePane() override { HidePaneDlg(false); }
  void UpdateData(bool) override {}
  void Commit() override;

  void SetFilename(const std::string& path);
  const std::string& GetFilename() const { return m_fileName; }
  const std::string& GetFilter() const { return m_filter; }
  // The file dialog; true and SetFilename on OK.
  bool Browse();
  bool m_imageFlag = false;
  bool m_imported = false;

 private:
  void SetProgramFileName(const std::string& name, bool enableNext);
  std::string m_fileName;
  std::string m_filter;
};

class CWizardPane_ImportImageHF : public CWizardPaneStd {
 public:
  CWizardPane_ImportImageHF();
  void UpdateData(bool save) override;
  void Commit() override;
  // The format's option list is not empty.
  bool HasFormatOptions() const;
  bool EditFormatOptions();
  // The format stores metres: no vertical range to give.
  bool IsVerticalRangeLocked() const;
  std::string GetFormatName() const;

  CFileConfig* m_format = nullptr;  // the chosen file's format, not owned
  float m_horizScale = 10.f;
  float m_minAlt = 0.f;
  float m_maxAlt = 255.f;
  bool m_wrap = false;
  bool m_doVscale = false;
  bool m_imported = false;
};

class CWizardPane_ImportDM : public CWizardPaneStd {
 public:
  CWizardPane_ImportDM();
  void ShowPane(CWizardDlg* wizard) override;
  bool OnNext() override;
  void Commit() override;
  // Runs the import statements now; the heightfield gives the sizes.
  bool LoadMapFile();

  // ---- The window's rules ----
  void SizeFromFactor();
  // The factor's arrows (negative delta: up).
  void StepFactor(int delta);
  // The tile size's arrows; false (a beep) when refused.
  bool StepTileSize(int delta);
  // A typed DM side or factor of 0 is refused: false, the previous kept.
  bool SetDMWidth(int value);
  bool SetDMHeight(int value);
  bool SetFactor(int value);
  bool SetTileSize(int value);
  std::string GetHFSizeText() const;
  std::string GetAreaText() const;
  std::string GetMosaicText() const;
  std::string GetSummaryText() const;

  int m_srcWidth = 1;
  int m_srcHeight = 1;
  int m_dmWidth = 1;
  int m_dmHeight = 1;
  int m_factor = 64;
  bool m_sizeSpecified = false;
  int m_ratio = 64;
  float m_horizScale = 10.f;
  bool m_mosaic = false;
  int m_tileSize = 512;
  static constexpr int kFlatLimit = 2048;
  static constexpr int kSizeLimit = 131072;
};

}  // namespace vorn
