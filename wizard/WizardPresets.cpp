/*
 * Keeps the state behind the presets bar and turns its button clicks into wizard calls. ShowBar
 * stores the wizard and the preset list, reads the sizes and fills the entries; ArrangeBar then
 * computes the controls' rectangles. OnSave, OnLoad and OnDelete act on the selected entry by
 * name, and the wizard does the storing. The last entry is "New preset...", so entry i matches
 * item i of the preset list for the others.
 */
#include "wizard/WizardPresets.h"

#include <algorithm>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "platform/MsgBox.h"

namespace vorn {

void CWizardPresetsDlg::ReadSettings() {
  if (!m_wizard) return;
  const struct {
    const char* key;
    int* value;
  } rows[] = {
      {"PresetBar.Height", &m_barHeight},          {"PresetBar.Border", &m_border},
      {"PresetBar.Padding", &m_padding},           {"PresetBar.Label.Padding", &m_labelPadding},
      {"PresetBar.Combo.MinWidth", &m_comboMinWidth}, {"PresetBar.Combo.MaxWidth", &m_comboMaxWidth},
      {"PresetBar.Combo.yPos", &m_comboTop},       {"PresetBar.ButtonWidth", &m_buttonWidth},
      {"PresetBar.Label.Width", &m_labelWidth},
  };
  for (const auto& row : rows) m_wizard->GetWndSettingDPI(row.key, VarID_int, row.value, false);
}

// ArrangeBar zeroes the label's width and padding when space is short, so both return to their
// defaults here before the settings are read over them.
void CWizardPresetsDlg::ShowBar(CWizardDlg* wizard, CVarList* presets) {
  m_wizard = wizard;
  m_presets = presets;
  // Defaults again: a narrow bar dropped the label only until now.
  const CWizardPresetsDlg defaults;
  m_labelWidth = defaults.m_labelWidth;
  m_labelPadding = defaults.m_labelPadding;
  ReadSettings();
  m_shown = true;
  FillCombo();
}

// Centres label, combo and three buttons. With the default sizes and width 400, 266 pixels remain
// beside the buttons; less 46 for the label that is 220, capped to 150, and the row starts at x =
// 39. At width 250 only 70 would remain, below the minimum of 80, so the label goes and the combo
// gets 116.
const CWizardPresetsDlg::SLayout& CWizardPresetsDlg::ArrangeBar(int x, int y, int width) {
  if (width <= 0 || m_barHeight <= 0 || !m_shown) return m_layout;
  SLayout l;
  l.bar = {x, y, width, m_barHeight};
  const int clientW = width, clientH = m_barHeight;
  const int h = clientH - 2 * m_border;
  const int avail = clientW - 2 * m_border - 3 * m_padding - 3 * m_buttonWidth;
  // A label dropped earlier has width 0 and must stay dropped, hence the test before widening it
  // to its text.
  if (m_labelWidth > 0) m_labelWidth = std::max(m_labelWidth, m_labelTextWidth);
  int combo = avail - m_labelWidth - m_labelPadding;
  if (combo < m_comboMinWidth) {
    m_labelWidth = 0;
    m_labelPadding = 0;
    combo = avail;
  }
  combo = std::min(combo, m_comboMaxWidth);
  int x0 = (clientW - m_labelWidth - m_labelPadding - combo - 3 * m_buttonWidth - 3 * m_padding) / 2;
  l.labelShown = m_labelWidth > 0;
  if (l.labelShown) {
    l.label = {x0, m_border + 3, m_labelWidth, h};
    x0 += m_labelWidth + m_labelPadding;
  }
  l.combo = {x0, m_comboTop, combo, 200};
  const int bx = x0 + combo + m_padding;
  l.save = {bx, m_border, m_buttonWidth, h};
  l.load = {bx + m_buttonWidth + m_padding, m_border, m_buttonWidth, h};
  l.del = {bx + 2 * (m_buttonWidth + m_padding), m_border, m_buttonWidth, h};
  m_layout = l;
  return m_layout;
}

void CWizardPresetsDlg::FillCombo() {
  if (!m_shown || !m_presets) return;
  m_entries.clear();
  for (int i = 0; i < m_presets->GetCount(); ++i) {
    std::string name;
    m_presets->GetItemNameI(i, name);
    m_entries.push_back(name);
  }
  m_entries.push_back("New preset...");
  m_selected = 0;
}

void CWizardPresetsDlg::Select(int index) {
  if (index >= 0 && index < static_cast<int>(m_entries.size())) m_selected = index;
}

bool CWizardPresetsDlg::IsValidPresetName(const std::string& name) {
  return !name.empty() && name.find('.') == std::string::npos;
}

// A selected preset is overwritten after a question. Otherwise a name is asked for, checked, and
// questioned again if it is already taken; a refusal at any step returns false and saves nothing.
bool CWizardPresetsDlg::OnSave() {
  if (!m_shown || !m_presets || !m_wizard || m_selected < 0) return false;
  if (IsPresetSelected()) {
    const std::string& name = m_entries[static_cast<size_t>(m_selected)];
    if (QueryUser(StrFormat("Overwrite preset '%s'?", name.c_str()).c_str(), MB_OKCANCEL | MB_ICONQUESTION, IDOK) !=
        IDOK)
      return false;
    return m_wizard->SavePreset(name);
  }
  std::string name;
  if (!CHostUiCall().Dialogs().PromptText("Enter preset name", "", 0, name)) return false;
  if (!IsValidPresetName(name)) {
    ShowNotification("A preset name must not be empty or hold '.'", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (m_presets->FindItemA(name) >= 0 &&
      QueryUser(StrFormat("Overwrite preset '%s'?", name.c_str()).c_str(), MB_OKCANCEL | MB_ICONQUESTION, IDOK) !=
          IDOK)
    return false;
  const bool saved = m_wizard->SavePreset(name);
  // Refilling resets the selection to 0, so the new preset is looked up and selected afterwards.
  FillCombo();
  const int index = m_presets->FindItemA(name);
  if (index >= 0) m_selected = index;
  return saved;
}

bool CWizardPresetsDlg::OnLoad() {
  if (!m_wizard || !IsPresetSelected()) return false;
  return m_wizard->LoadPreset(m_entries[static_cast<size_t>(m_selected)]);
}

bool CWizardPresetsDlg::OnDelete() {
  if (!m_wizard || !IsPresetSelected()) return false;
  const std::string name = m_entries[static_cast<size_t>(m_selected)];
  if (QueryUser(StrFormat("Are you sure you want to delete preset '%s'?", name.c_str()).c_str(),
                MB_YESNO | MB_ICONQUESTION, IDYES) != IDYES)
    return false;
  const bool deleted = m_wizard->DeletePreset(name);
  FillCombo();
  return deleted;
}

}  // namespace vorn
