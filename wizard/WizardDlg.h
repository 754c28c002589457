#pragma once
// The calculation wizard as the menu commands drive it: a named program, a
// list of panes by type, a modal run. The panes fill the operation-script
// program of the wizard's name when the user finishes; the caller then runs
// that program (CQuillEngine::ExecuteProgram).
//
// The modal run goes through the installed wizard runner (the GUI's window,
// or a test's stand-in). Without one the wizard is cancelled: a program
// without windows never finishes a wizard.
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CMapWrap;

// Pane type ids.
enum EWizardPaneType : int {
  kPaneOpen = 201,
  kPaneImport = 202,
  kPaneImportDM = 204,
  kPaneAlgorithms = 205,
  kPaneDesign = 206,
  kPaneDesignParams = 207,
  kPaneWaterFlood = 210,
  kPaneWaterTable = 211,
  kPaneLightMap = 212,
  kPaneLightMap2 = 2121,
  kPaneTexture = 213,
  kPaneAlpha1 = 214,
  kPaneAlpha2 = 215,
  kPaneExport = 216,
  kPaneAutomation = 218,
  kPaneHeightfield = 221,
};

class CWizardPane {
 public:
  explicit CWizardPane(int type) : m_type(type) {}
  virtual ~CWizardPane() = default;
  int GetType() const { return m_type; }

 private:
  int m_type;
};

// 202: the file to import; its title is settable.
class CWizardPane_Import : public CWizardPane {
 public:
  CWizardPane_Import() : CWizardPane(kPaneImport) {}
  void SetFilename(const std::string& path) { m_fileName = path; }
  const std::string& GetFilename() const { return m_fileName; }
  std::string m_title;

 private:
  std::string m_fileName;
};

// 216: the map to export.
class CWizardPane_Export : public CWizardPane {
 public:
  CWizardPane_Export() : CWizardPane(kPaneExport) {}
  bool SetSourceMap(CMapWrap* map) {
    m_source = map;
    return map != nullptr;
  }
  CMapWrap* GetSourceMap() const { return m_source; }

 private:
  CMapWrap* m_source = nullptr;
};

// 206: the design: heightfield size and the design map's resolution ratio;
// m_noCommit keeps the pane from writing them itself.
class CWizardPane_Design : public CWizardPane {
 public:
  CWizardPane_Design() : CWizardPane(kPaneDesign) {}
  int m_hfWidth = 0;
  int m_hfHeight = 0;
  int m_ratio = 0;
  bool m_noCommit = false;
  std::string m_helpLink;
};

// 207: the design parameters; in derived mode the pane starts "DM.SeaLand",
// "DM.FlatSteep" and "DM.FeatureScale" at 0 and does not write them.
class CWizardPane_DesignParams : public CWizardPane {
 public:
  CWizardPane_DesignParams() : CWizardPane(kPaneDesignParams) {}
  std::string m_helpLink;
  bool m_derivedMode = false;
};

// 221: the heightfield's size, scale and tiling; m_settingsOnly keeps its
// commit from adding project calls.
class CWizardPane_HF : public CWizardPane {
 public:
  CWizardPane_HF() : CWizardPane(kPaneHeightfield) {}
  int m_width = 0;
  int m_height = 0;
  float m_horizScale = 0.f;
  bool m_wrap = false;
  bool m_mosaic = false;
  int m_tileSize = 0;
  bool m_settingsOnly = false;
  std::string m_helpLink;
};

// Makes the pane object of a type (a plain CWizardPane for the panes that
// carry no fields for their caller).
std::unique_ptr<CWizardPane> CreateWizardPane(int type);

class CWizardDlg;

// Runs a wizard modally; returns IDOK (1) when the user finished it, after
// which the wizard's program exists under its name.
class IWizardRunner {
 public:
  virtual ~IWizardRunner() = default;
  virtual int RunModal(CWizardDlg& wizard) = 0;
};

// Installs the runner (null: none, every wizard cancelled). Not owned.
void SetWizardRunner(IWizardRunner* runner);
IWizardRunner* GetWizardRunner();

class CWizardDlg {
 public:
  CWizardDlg() = default;
  CWizardDlg(const CWizardDlg&) = delete;
  CWizardDlg& operator=(const CWizardDlg&) = delete;

  // The program's name, also the wizard's.
  std::string m_progName;

  // Empties the pane list and adds a pane of that type.
  CWizardPane* SetFirstPane(int type);
  // Appends a pane; out (may be null) receives it.
  CWizardPane* AddPane(int type, CWizardPane** out = nullptr);
  // The first pane of a type; false when there is none.
  bool GetPaneByType(int type, CWizardPane** out) const;
  int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
  CWizardPane* GetPane(int index) const;

  // The modal run: IDOK when finished, IDCANCEL otherwise.
  int DoModal();

 private:
  std::vector<std::unique_ptr<CWizardPane>> m_panes;
};

}  // namespace vorn
