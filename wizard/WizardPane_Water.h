#pragma once
// The water panes: flooding (210) — clear, water plane, automatic sea and
// lake flooding, and whether the water table follows — and the water table
// (211), a tree of typed parameters edited in place.
#include <string>

#include "wizard/WizardPane.h"

namespace vorn {

class CWizardPane_WaterFlood : public CWizardPaneFields<CWizardPane_WaterFlood> {
 public:
  static constexpr const char* kClassName = "CWizardPane_WaterFlood";
  CWizardPane_WaterFlood();
  static FieldTable<CWizardPane_WaterFlood> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  void UpdateData(bool save) override;
  void Commit() override;
  // Adds the water-table pane after this one (once), or removes it.
  void SetWaterTable(bool on);
  // The auto-flood checks may be used; when not they are cleared.
  bool RefreshAutoFlood();
  // The water plane's type (10 sea, 30 lake): its combo lists no values.
  int WplaneType() const { return m_wplaneType; }
  void SetWplaneType(int type) { m_wplaneType = type; }
  // The project has a design map (set when the pane is shown).
  bool HasDM() const { return m_hasDM; }

 private:
  // The rows of Fields(); the window reaches them through the table.
  bool m_clear = false;
  bool m_wplane = false;
  float m_wplaneLevel = 0.f;
  int32_t m_wplaneType = 0;
  bool m_sea = false;
  bool m_lakes = false;
  bool m_wtable = false;

  bool m_hasDM = false;
};

class CWizardPane_WaterTable : public CWizardPaneFields<CWizardPane_WaterTable> {
 public:
  static constexpr const char* kClassName = "CWizardPane_WaterTable";
  CWizardPane_WaterTable();
  // No rows: the parameters are one list, m_list (ListFields()).
  static FieldTable<CWizardPane_WaterTable> Fields() { return {}; }
  static ListFieldTable<CWizardPane_WaterTable> ListFields();
  void ShowPane(CWizardDlg* wizard) override;
  void UpdateData(bool save) override;
  void Commit() override;

  // A tree row's label: "name = value", "(type)" without a name.
  static std::string VarLabel(const CVar* var);
  // A double click on a row's variable: a bool toggles, another type opens
  // the variable editor, a list does nothing. True when it changed.
  static bool EditVar(CVar* var);
  // The parameters, edited in place.
  CVarList& Params() { return m_list; }
  const CVarList& Params() const { return m_list; }
  // Added by the flooding pane: the commit queues no job of its own.
  void SetNoJob() { m_noJob = true; }

 private:
  // The parameters as the water table's calculation reads them; the
  // preset holds them as its items, the settings at "WM.Wtable".
  CVarList m_list;
  bool m_noJob = false;
};

}  // namespace vorn
