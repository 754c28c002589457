/*
 * Collects the options for flooding a map and for the water table, and writes them to "Settings"
 * with the job that uses them. The flooding pane adapts to whether the project has a design map,
 * and adds or removes the water table pane behind it as its own flag changes. A water table pane
 * added that way is marked to write settings without a job. Its options live in one variable list
 * that is edited in place, while the flooding options are separate fields tied to a table.
 */
#include "wizard/WizardPane_Water.h"

#include <algorithm>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "core/hostui/HostUi.h"
#include "extensions/quill/QuillEngine.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "wizard/WizardCalls.h"
#include "wizard/WizardDlg.h"
#include "wizard/WizardPaneUtil.h"

namespace vorn {

namespace {

// The map must both exist and carry the ready flag; a design map that is present but not ready
// counts as none.
bool DesignMapReady() {
  CMapWrap* dm = nullptr;
  return GetMap("DM", &dm) && dm && dm->GetMapFlag(MAPFLAG_IsReady);
}

}  // namespace

// ---- Flooding ----

CWizardPane_WaterFlood::CWizardPane_WaterFlood() : CWizardPaneFields(kPaneWaterFlood) {
  m_title = "Water flooding";
  m_presetKey = "WM.Wflood";
  m_settingsKey = "WaterFlood";
  m_helpLink = "https://vorn.example.org/help/wizard/water-flooding.html";
  m_paneCx = 210;
  m_paneCy = 130;
  m_hasPresets = true;
  m_reportNoPresetList = true;
  // No preset at construction: the design map decides the water plane.
  SetFieldDefaults(Fields(), *this);
  m_hasDM = DesignMapReady();
  if (!m_hasDM) m_wplane = true;
  ReadProjectFields();
}

FieldTable<CWizardPane_WaterFlood> CWizardPane_WaterFlood::Fields() {
  using P = CWizardPane_WaterFlood;
  // The settings keys are relative to the "Settings" list that Commit passes to PutSettings, not
  // to "WM.FloodAll".
  static const SField<P> kRows[] = {
      {.member = &P::m_clear, .def = false, .label = "Clear existing WM", .presetKey = "ClearFlag",
       .settingsKey = "WM.FloodAll.ClearFlag"},
      {.member = &P::m_wplane, .def = false, .label = "Flood water-plane", .presetKey = "WplaneFlag",
       .settingsKey = "WM.FloodAll.WplaneFlag"},
      {.member = &P::m_wplaneLevel, .def = 0.f, .label = "Water level (m):", .presetKey = "WplaneLevel",
       .settingsKey = "WM.FloodAll.WplaneLevel"},
      {.member = &P::m_wplaneType, .def = int32_t(10), .label = "Water type", .presetKey = "WplaneType",
       .settingsKey = "WM.FloodAll.WplaneType"},
      {.member = &P::m_sea, .def = true, .label = "Auto-flood sea", .presetKey = "SeaFlag",
       .settingsKey = "WM.FloodAll.SeaFlag"},
      {.member = &P::m_lakes, .def = true, .label = "Auto-flood lakes", .presetKey = "LakesFlag",
       .settingsKey = "WM.FloodAll.LakesFlag"},
      {.member = &P::m_wtable, .def = true, .label = "Calculate water-table", .presetKey = "WtableFlag",
       .settingsKey = "WM.FloodAll.WtableFlag"},
  };
  return kRows;
}

void CWizardPane_WaterFlood::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  m_wizard = wizard;
  CQuillBlock* main = nullptr;
  const CVarList* autoCalc = GetAutoCalc(*this, false);
  // With the algorithms pane in the wizard, the project type recorded in "AutoCalc" overrules the
  // map check made at construction. The comparison ignores case, so "dm" counts as "DM".
  if (WizardHasPane(*this, kPaneAlgorithms) && autoCalc && GetMainBlock(&main)) {
    const bool before = m_hasDM;
    std::string type;
    if (autoCalc->GetValueA("ProjType", type)) {
      std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
      m_hasDM = type == "DM";
    }
    // The void item is only a mark that the pane has been visited. The water plane is forced on at
    // the first visit or when m_hasDM has changed, so a user who switches it off keeps that choice
    // on coming back.
    if (!main->ItemExistsA("Flags.NoReload.WaterFlood") || before != m_hasDM) {
      if (!main->ItemExistsA("Flags.NoReload.WaterFlood")) main->CreateEx(VarID_void, "Flags.NoReload.WaterFlood");
      if (!m_hasDM) m_wplane = true;
    }
  }
  ShowPaneDlg(wizard);
  ShowGuidePage(8);
}

// Without a design map, sea and lakes cannot stay switched on. The result tells whether automatic
// flooding is available.
bool CWizardPane_WaterFlood::RefreshAutoFlood() {
  if (m_hasDM) return true;
  m_sea = m_lakes = false;
  return false;
}

void CWizardPane_WaterFlood::UpdateData(bool save) {
  if (!IsShown()) return;
  if (!save) RefreshAutoFlood();
  CWizardPaneStd::UpdateData(save);
  // Runs after the exchange, so when saving it sees the flag just read from the window and the
  // next pane follows it.
  SetWaterTable(m_wtable);
}

// The flag is stored in any case, but the pane order changes only while this pane is the active
// one. A water table pane that already comes next is kept, so repeated calls add no second one.
void CWizardPane_WaterFlood::SetWaterTable(bool on) {
  m_wtable = on;
  CWizardDlg* wizard = nullptr;
  CWizardPane* active = nullptr;
  if (!GetWizard(&wizard) || !wizard->GetActivePane(&active) || active != this) return;
  if (!on) {
    wizard->KillNextPaneIf(kPaneWaterTable);
    return;
  }
  if (wizard->IsNextPaneType(kPaneWaterTable)) return;
  if (auto* table = dynamic_cast<CWizardPane_WaterTable*>(wizard->AddNextPane(kPaneWaterTable))) table->SetNoJob();
}

void CWizardPane_WaterFlood::Commit() {
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPane_WaterFlood::Commit error:\r\n - %s", reason));
  };
  if (!GetMapGroup()) return fail("cannot get group handle");
  // Reads the window before the settings are written. While the pane is hidden this does nothing
  // and the stored fields are used.
  UpdateData(true);
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  CVar* var = nullptr;
  // Creating the nested path also brings the outer "Settings" list into being, which is then
  // fetched because the field keys start from there.
  CVarList* settings = main->GetOrCreateEx(VarID_varlist, "Settings.WM.FloodAll", &var) && var
                           ? main->FindData<CVarList>("Settings")
                           : nullptr;
  if (!settings) return fail("cannot get or create AutoCalc settings");
  PutSettings(*settings);
  AddSettingsAndJob(*this, "CWizardPane_WaterFlood", 3);
}

// ---- Water table ----

CWizardPane_WaterTable::CWizardPane_WaterTable() : CWizardPaneFields(kPaneWaterTable) {
  m_title = "Water-table modelling";
  m_presetKey = "WM.Wtable";
  m_settingsKey = "WaterTable";
  m_helpLink = "https://vorn.example.org/help/wizard/water-table.html";
  m_paneCx = 210;
  m_paneCy = 160;
  m_hasPresets = true;
  // The list has to hold its entries and their types before InitFields runs.
  m_list.SetValueA<int32_t>("nIter", 3);
  m_list.SetValueA<bool>("ClearWtableBeforeCalc", false);
  m_list.SetValueA<float>("Wtable.MaxDepth", 100.f);
  m_list.SetValueA<float>("Wtable.RiseParam", 0.8f);
  m_list.SetValueA<float>("Wtable.FallParam", 0.98f);
  m_list.SetValueA<float>("Wtable.LossParam", 10.f);
  m_list.SetValueA<float>("Wtable.Tolerance", 0.01f);
  m_list.SetValueA<bool>("Salin.EnableFlag", true);
  m_list.SetValueA<float>("Salin.LossParam", 5.f);
  m_list.SetValueA<float>("Salin.GradExpon", 0.05f);
  m_list.SetValueA<float>("Salin.LakeLoss", 0.f);
  m_list.SetValueA<float>("Salin.Tolerance", 0.0005f);
  InitFields();
}

ListFieldTable<CWizardPane_WaterTable> CWizardPane_WaterTable::ListFields() {
  using P = CWizardPane_WaterTable;
  // The whole list is a single row, stored under "WM.Wtable", so a new parameter needs only
  // another entry in the constructor.
  static const SListField<P> kLists[] = {{.member = &P::m_list, .presetKey = "", .settingsKey = "WM.Wtable"}};
  return kLists;
}

void CWizardPane_WaterTable::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  ShowPaneDlg(wizard);
  ShowGuidePage(9);
}

void CWizardPane_WaterTable::UpdateData(bool save) {
  // Edits change the list directly: only the tree is refilled.
  if (!save) CWizardPaneStd::UpdateData(false);
}

// Builds the text of a tree row: an entry "nIter" whose value formats as "3" gives "nIter = 3". An
// unnamed entry shows its type in brackets, and a list shows no value.
std::string CWizardPane_WaterTable::VarLabel(const CVar* var) {
  if (!var) return {};
  std::string label = var->GetName();
  if (label.empty()) {
    std::string type;
    VARFAC_GetTypeStr(var->GetType(), type, false);
    label = StrFormat("(%s)", type.c_str());
  }
  if (var->GetType() != VarID_none && var->GetType() != VarID_void) {
    std::string value;
    if (!var->IsType(VarID_varlist) && VARFAC_FormatDataStr(var, value, false) && !value.empty())
      label += " = " + value;
  }
  return label;
}

// A bool is flipped at once without a dialog, other values go to the edit dialog, and null or a
// list is refused with false.
bool CWizardPane_WaterTable::EditVar(CVar* var) {
  if (!var || var->IsType(VarID_varlist)) return false;
  if (var->IsType(VarID_bool)) {
    bool b = false;
    var->Get(b);
    return var->Set(!b);
  }
  return CHostUiCall().Dialogs().VarUI_EditVar(var, nullptr, nullptr);
}

void CWizardPane_WaterTable::Commit() {
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPane_WaterTable::Commit error:\r\n - %s", reason));
  };
  if (!GetMapGroup()) return fail("cannot get group handle");
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  // There is no UpdateData call before this, because edits are already in m_list. The "Settings"
  // list is created if absent, so the pane can also commit without the flooding pane.
  CVarList* settings = GetOrCreateList(main, "Settings");
  if (!settings || !PutSettings(*settings)) return fail("cannot get or create AutoCalc settings");
  // Added by the flooding pane, the flooding job runs the water table.
  AddSettingsAndJob(*this, "CWizardPane_WaterTable", m_noJob ? 0 : 303);
}

}  // namespace vorn
