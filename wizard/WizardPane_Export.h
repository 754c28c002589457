#pragma once
// CWizardPane_Export (216) writes one map layer to a file, optionally
// resized or split into tiles; CWizardPane_Mosaic (217) follows it while
// "Split map into tiles (mosaic map)" is ticked and holds the mosaic's
// name, tile size and tile format. The export runs as a "threadop" block on
// the calculation thread; the mosaic pane writes nothing itself.
//
// The dialogs' rules live here (the windows only show the values and
// forward the user's edits): the answers say what the window must show.
#include <string>
#include <vector>

#include "wizard/WizardPane.h"

namespace vorn {

class CMapWrap;
class CFileConfig;

class CWizardPane_Mosaic : public CWizardPaneStd {
 public:
  CWizardPane_Mosaic();
  void ShowPane(CWizardDlg* wizard) override;
  bool OnNext() override;

  // Rebuilds the format list for the map; true when it holds a format.
  bool LookupFormatList();
  // The tile-count text: "%d x %d mosaic", "One tile in mosaic?" ...
  std::string GetTileCountText() const;
  // The up-down arrow on the tile size (64 to 8192).
  bool StepTileSize(int delta) { return StepPowerOfTwo(m_tileSize, delta, 64, 8192); }
  // The selected format (null when none) and whether "Options..." applies.
  CFileConfig* GetSelectedFormat() const;
  bool CanEditOptions() const;
  // "Options...": the tree editor on the selected format's options.
  bool EditOptions();

  std::string m_mapName;
  std::string m_mapTypeName;
  int m_mapType = 0;
  int m_tileSize = 512;
  int m_mapWidth = 0, m_mapHeight = 0;
  bool m_nameRequired = false;
  bool m_nativeOnly = true;
  int m_formatIndex = -1;
  bool m_lookupOnShow = true;
  CVarList m_formats;  // copies, type 100
};

class CWizardPane_Export : public CWizardPaneStd {
 public:
  CWizardPane_Export();
  void ShowPane(CWizardDlg* wizard) override;
  bool OnNext() override;
  void Commit() override;

  bool SetSourceMap(CMapWrap* map);
  CMapWrap* GetSourceMap() const { return m_source; }
  bool LookupFormatList();
  void SetMosaic(bool mosaic);
  bool PrepareMosaicPane();
  // Gives the file name the extension of the choice ("mmf" for a mosaic).
  void FixExtension();

  // ---- The dialog's rules; true when the window must show the values ----
  bool OnLockAspect(bool lock);
  bool OnWidthChanged(int width);
  bool OnHeightChanged(int height);
  // "Re-size for export"; false (and the notice) for a map type that
  // cannot be resized.
  bool OnResizeClicked(bool resize);
  void OnMosaicClicked(bool mosaic);
  void OnFormatSelected(int index);
  // "..." : the save-file dialog; true on OK.
  bool Browse();
  // "Options..."
  CFileConfig* GetSelectedFormat() const;
  bool CanEditOptions() const;
  bool EditOptions();
  // The combo box's entries: "Vorn mosaic map" with mosaic on.
  std::vector<std::string> GetComboEntries() const;
  int GetComboSelection() const { return m_mosaic ? 0 : m_formatIndex; }

  int m_width = 0, m_height = 0;
  int m_sourceWidth = 0, m_sourceHeight = 0;
  bool m_resize = false;
  bool m_mosaic = false;
  bool m_lockAspect = true;
  std::string m_fileName;
  int m_formatIndex = 0;
  CVarList m_formats;  // copies, type 100
  int m_mapType = 0;

 private:
  CMapWrap* m_source = nullptr;
};

}  // namespace vorn
