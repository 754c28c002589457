#pragma once
// CWizardPresetsDlg: the presets bar under a pane that keeps presets. The
// bar's state and arithmetic live here (entries, selection, captions, the
// layout of its controls); the GUI's window shows them and forwards clicks.
// The presets themselves are lists inside the pane's preset list, reached
// only through the wizard (CWizardDlg::SavePreset ...).
// Threads: UI thread only.
#include <string>
#include <vector>

#include "wizard/WizardDlg.h"

namespace vorn {

class CWizardPresetsDlg {
 public:
  struct SLayout {
    SWizardRect bar, label, combo, save, load, del;
    bool labelShown = false;
  };

  // Remembers the wizard and the list, reads the settings, fills the combo.
  void ShowBar(CWizardDlg* wizard, CVarList* presets);
  void HideBar() { m_shown = false; }
  bool IsShown() const { return m_shown; }
  // Places the bar at x, y with that width (client height is the bar's).
  const SLayout& ArrangeBar(int x, int y, int width);
  const SLayout& GetLayout() const { return m_layout; }
  void FillCombo();

  // The combo's entries: the presets, then "New preset...".
  const std::vector<std::string>& GetEntries() const { return m_entries; }
  int GetSelected() const { return m_selected; }
  void Select(int index);
  bool IsPresetSelected() const { return m_selected >= 0 && m_selected + 1 < static_cast<int>(m_entries.size()); }
  std::string GetSaveCaption() const { return IsPresetSelected() ? "Save" : "Create"; }
  bool IsLoadEnabled() const { return IsPresetSelected(); }
  bool IsDeleteEnabled() const { return IsPresetSelected(); }

  // The buttons; true when the presets may have changed.
  bool OnSave();
  bool OnLoad();
  bool OnDelete();
  // Whether a new preset's name is usable: not empty and without '.'
  // (a dotted name would be stored as nested lists).
  static bool IsValidPresetName(const std::string& name);

  std::string m_labelText = "Presets";
  int m_barHeight = 32;
  int m_border = 4;
  int m_padding = 2;
  int m_labelPadding = 8;
  int m_comboMinWidth = 80;
  int m_comboMaxWidth = 150;
  int m_comboTop = 4;
  int m_buttonWidth = 40;
  int m_labelWidth = 38;
  // The label text's width as the window's font draws it (0: unknown); a
  // shown label is never narrower, so its text is not cut.
  int m_labelTextWidth = 0;

 private:
  void ReadSettings();

  CWizardDlg* m_wizard = nullptr;
  CVarList* m_presets = nullptr;
  bool m_shown = false;
  int m_selected = -1;
  std::vector<std::string> m_entries;
  SLayout m_layout;
};

}  // namespace vorn
