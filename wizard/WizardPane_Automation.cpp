/*
 * Offers the calculations as check boxes, keeps their states consistent with one another, adapts
 * the wizard's later panes to the choice and writes the chosen flags out as script calls. All
 * state about an option lives in its check box's own item list: what it requires, whether it is
 * done or skipped, its flag name and its panes. Showing the pane first marks done and skipped
 * options, then ticks a next step, places the boxes and settles the dependencies. Each click
 * settles the dependencies again, which in turn adds or removes panes. OnNext stores the flags for
 * the wizard, while Commit appends the calls that register them and start the calculation.
 */
#include "wizard/WizardPane_Automation.h"

#include <map>
#include <mutex>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/commonctrl/CommonCtrl.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "wizard/WizardCalls.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace {

// Which pane a check box belongs to; UI thread, the lock only for safety.
std::mutex g_ownersLock;
// The map is built on the first call. Callers take g_ownersLock before calling and hold it for as
// long as they use the reference or an iterator into it.
std::map<const CCommonCtrl*, CWizardPane_Automation*>& Owners() {
  static std::map<const CCommonCtrl*, CWizardPane_Automation*> owners;
  return owners;
}

// The initializer_list members do not own their elements. The backing arrays live as long as
// kOptions because the rows are initialised in place; a row copied out of a shorter-lived one
// would be left with dangling lists.
struct SOptionRow {
  const char* caption;
  const char* flag;
  std::initializer_list<int> panes;
  std::initializer_list<int> panesAlso;
  std::initializer_list<const char*> needs;
};

// The captions are keys as well as labels: needs, MarkFromProject, MarkNewMap and AskWalkThrough
// look options up by this exact text. Row order matters too. It is the order on screen and the
// order in which EnableNextCalc searches, and each row needs only rows above it, so the
// dependencies have no cycle.
const SOptionRow kOptions[] = {
    {"Design map", "GenDM", {}, {}, {}},
    {"Heightfield", "GenHF", {}, {}, {}},
    {"Water map", "FloodAll", {kPaneWaterFlood}, {kPaneWaterTable}, {"Heightfield"}},
    {"Attributes map", "GenAM", {}, {}, {"Heightfield"}},
    {"Terrain normals", "GenTN", {}, {}, {"Heightfield"}},
    {"Light map", "GenLM", {kPaneLightMap, kPaneLightMap2}, {kPaneLMWater}, {"Heightfield", "Terrain normals"}},
    {"Texture map", "GenTX", {kPaneTexture}, {}, {"Attributes map"}},
};

// A missing list or item reads as false, so deleting a flag has the same effect as clearing it.
bool Flag(CCommonCtrl_Check* ctrl, const char* name) {
  CVarList* list = ctrl->GetList();
  return list && list->ValueOr<bool>(name, false);
}

// A dotted name reaches into a nested list: "Requires.Heightfield" becomes the item "Heightfield"
// of the list "Requires", which RequirementsMet walks.
void SetFlag(CCommonCtrl_Check* ctrl, const char* name, bool value) {
  ctrl->SetListItemValue(name, VarID_bool, &value);
}

// A map that merely exists is not enough. It must be ready and not marked invalid, otherwise its
// calculation still counts as open.
bool MapPresent(const char* name) {
  CMapWrap* map = nullptr;
  return GetMap(name, &map) && map && map->GetMapFlag(MAPFLAG_IsReady) && !map->GetMapFlag(MAPFLAG_IsInvalid);
}

// A null list holds nothing, and items that cannot be read as an integer are passed over.
bool ListHasInt(const CVarList* list, int value) {
  if (!list) return false;
  for (CVar* v : *list) {
    int32_t item = 0;
    if (v && v->Get(item) && item == value) return true;
  }
  return false;
}

}  // namespace

// Without a map group the pane stays without options, and the loops over m_options then do
// nothing.
CWizardPane_Automation::CWizardPane_Automation() : CWizardPaneStd(kPaneAutomation) {
  m_title = "Calculation queue";
  m_settingsKey = "Automation";
  m_paneCx = 160;
  m_paneCy = 130;
  if (!GetMapGroup()) return;
  for (const SOptionRow& row : kOptions) {
    CCommonCtrl_Check* ctrl = nullptr;
    if (!AddOption(row.caption, false, true, &ctrl) || !ctrl) continue;
    const std::string flag = row.flag;
    ctrl->SetListItemValue("FlagName", VarID_string, &flag);
    CVarList* list = ctrl->GetList();
    if (!list) continue;
    CVar* var = nullptr;
    // The lists are created only for rows that have panes, so SyncPanes must expect to find no
    // "Panes" or "PanesAlso" in an option.
    if (row.panes.size() && list->GetOrCreate(VarID_varlist, "Panes", &var) && var->As<CVarList>())
      for (int type : row.panes) var->As<CVarList>()->AddValueT<int32_t>(nullptr, type);
    if (row.panesAlso.size() && list->GetOrCreate(VarID_varlist, "PanesAlso", &var) && var->As<CVarList>())
      for (int type : row.panesAlso) var->As<CVarList>()->AddValueT<int32_t>(nullptr, type);
    for (const char* req : row.needs) SetFlag(ctrl, StrFormat("Requires.%s", req).c_str(), true);
  }
}

// The owner entries go while the check boxes still exist, so no later click can be led to a
// destroyed pane. HidePane comes first to detach the boxes from the window.
CWizardPane_Automation::~CWizardPane_Automation() {
  HidePane();
  std::lock_guard<std::mutex> lock(g_ownersLock);
  for (auto it = Owners().begin(); it != Owners().end();)
    it = it->second == this ? Owners().erase(it) : std::next(it);
}

// An option is a list named by its caption, with the check box inside it as "Ctrl". The caption
// thus serves FindItemA, and the position serves GetOptionCtrl.
bool CWizardPane_Automation::AddOption(const std::string& caption, bool checked, bool enabled,
                                       CCommonCtrl_Check** ppCtrl) {
  CVar* option = nullptr;
  if (!m_options.Create(VarID_varlist, caption.c_str(), &option) || !option || !option->As<CVarList>()) {
    ReportError("CWizardPane_Automation::AddOption error:\r\n - cannot create option");
    return false;
  }
  CVar* var = nullptr;
  CCommonCtrl_Check* ctrl = nullptr;
  if (!option->As<CVarList>()->Create(VarID_ComUI_Check, "Ctrl", &var) || !var ||
      !(ctrl = dynamic_cast<CCommonCtrl_Check*>(CommonCtrlOf(var)))) {
    ReportError("CWizardPane_Automation::AddOption error:\r\n - cannot create check ctrl");
    return false;
  }
  {
    // The owner is registered before the callback is attached, because ClickCallback gets only the
    // control and needs this entry to find the pane.
    std::lock_guard<std::mutex> lock(g_ownersLock);
    Owners()[ctrl] = this;
  }
  ctrl->AddCallback("BN_CLICKED", &CWizardPane_Automation::ClickCallback);
  ctrl->SetText(caption);
  ctrl->Enable(enabled);
  ctrl->SetCheck(checked);
  if (ppCtrl) *ppCtrl = ctrl;
  return true;
}

// Writes *ppCtrl only on success; after a failure the caller's pointer still holds its former
// value, so the result must be checked before use.
bool CWizardPane_Automation::GetOptionCtrl(int index, CCommonCtrl_Check** ppCtrl) {
  CVarList* option = nullptr;
  if (!m_options.GetDataI(index, VarID_varlist, &option) || !option) {
    ReportError("CWizardPane_Automation::GetOptionCtrl error:\r\n - GetData2 failed");
    return false;
  }
  auto* ctrl = dynamic_cast<CCommonCtrl_Check*>(CommonCtrlOf(option->Find("Ctrl")));
  if (!ctrl) {
    ReportError("CWizardPane_Automation::GetOptionCtrl error:\r\n - cannot retrieve ctrl");
    return false;
  }
  *ppCtrl = ctrl;
  return true;
}

// Same contract as GetOptionCtrl, but an unknown caption gives index -1 and is reported as an
// error.
bool CWizardPane_Automation::GetOptionCtrlA(const std::string& caption, CCommonCtrl_Check** ppCtrl) {
  const int index = m_options.FindItemA(caption);
  CVarList* option = index >= 0 ? m_options.At(index)->As<CVarList>() : nullptr;
  if (!option) {
    ReportError("CWizardPane_Automation::GetOptionCtrlA error:\r\n - GetData2 failed");
    return false;
  }
  auto* ctrl = dynamic_cast<CCommonCtrl_Check*>(CommonCtrlOf(option->Find("Ctrl")));
  if (!ctrl) {
    ReportError("CWizardPane_Automation::GetOptionCtrlA error:\r\n - cannot retrieve ctrl");
    return false;
  }
  *ppCtrl = ctrl;
  return true;
}

std::string CWizardPane_Automation::GetOptionCaption(int index) const {
  CVar* option = m_options.At(index);
  return option ? option->GetName() : std::string();
}

// Derives the flags from an existing project. DoneFlag lets dependent options count the step as
// met; SkipFlag keeps its box off the pane and out of EnableNextCalc. The two are independent and
// can both be set.
void CWizardPane_Automation::MarkFromProject() {
  CMapGroup* group = GetMapGroup();
  CCommonCtrl_Check* ctrl = nullptr;
  if (GetOptionCtrlA("Design map", &ctrl)) {
    std::string algorithm;
    if (!group || !group->GetSetting("DM.Algorithm", algorithm)) {
      SetFlag(ctrl, "SkipFlag", true);
      ctrl->Enable(false);
      ctrl->SetCheck(false);
    } else if (EqualNoCase(algorithm, "BlankDM")) {
      // A blank design map needs no calculation, so it is both done and skipped: hidden, yet good
      // enough for whatever requires it.
      SetFlag(ctrl, "DoneFlag", true);
      SetFlag(ctrl, "SkipFlag", true);
      ctrl->Enable(false);
      ctrl->SetCheck(false);
    } else if (MapPresent("DM")) {
      // Only the tick is removed. The box is not disabled here, so the user can tick it again to
      // repeat the calculation.
      SetFlag(ctrl, "DoneFlag", true);
      ctrl->SetCheck(false);
    } else {
      SetFlag(ctrl, "DoneFlag", false);
    }
  }
  if (GetOptionCtrlA("Heightfield", &ctrl)) {
    if (!group || !group->GroupSettingExists("HF.Algorithm")) {
      SetFlag(ctrl, "SkipFlag", true);
      // With no heightfield algorithm there is nothing to run, but the water, attributes, normals
      // and light map options all require "Heightfield". Without DoneFlag they would be disabled
      // by a box the user cannot see.
      SetFlag(ctrl, "DoneFlag", true);
      ctrl->SetCheck(false);
    } else if (MapPresent("HF")) {
      SetFlag(ctrl, "DoneFlag", true);
      ctrl->SetCheck(false);
    } else {
      SetFlag(ctrl, "DoneFlag", false);
    }
  }
  const std::pair<const char*, const char*> maps[] = {{"Water map", "WM"},
                                                      {"Attributes map", "AM"},
                                                      {"Terrain normals", "TN"},
                                                      {"Light map", "LM"},
                                                      {"Texture map", "TX"}};
  for (const auto& [caption, map] : maps)
    if (GetOptionCtrlA(caption, &ctrl)) SetFlag(ctrl, "DoneFlag", MapPresent(map));
}

// Starts from nothing calculated: every DoneFlag goes, then the project type decides whether the
// design map takes part. For "DM" the heightfield requires it; for other types it is skipped and
// that requirement is removed, since a skipped box can't be ticked to meet it.
void CWizardPane_Automation::MarkNewMap() {
  CCommonCtrl_Check* ctrl = nullptr;
  for (int i = 0; i < m_options.GetCount(); ++i)
    if (GetOptionCtrl(i, &ctrl)) ctrl->DeleteListItem("DoneFlag");
  CCommonCtrl_Check* hf = nullptr;
  if (GetOptionCtrlA("Heightfield", &hf)) hf->DeleteListItem("SkipFlag");
  CQuillBlock* main = nullptr;
  std::string projType;
  if (!GetMainBlock(&main) || !main->GetValueA("AutoCalc.ProjType", projType)) return;
  CCommonCtrl_Check* dm = nullptr;
  if (!GetOptionCtrlA("Design map", &dm) || !hf) return;
  if (EqualNoCase(projType, "DM")) {
    dm->DeleteListItem("SkipFlag");
    SetFlag(hf, "Requires.Design map", true);
  } else {
    SetFlag(dm, "SkipFlag", true);
    hf->DeleteListItem("Requires.Design map");
    if (dm->GetCheck()) dm->SetCheck(false);
  }
}

// The order matters. The marks must be set before EnableNextCalc and ShowChecks read them, the
// dialog must exist before the boxes can take it as parent, and the sizes must be read before the
// boxes are placed.
void CWizardPane_Automation::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  ShowPaneDlg(wizard);
  // If the wizard has no algorithms pane, the project's own settings and maps tell what is done;
  // otherwise, or with no wizard, the map is treated as new.
  if (wizard && wizard->FindPaneByType(kPaneAlgorithms) < 0)
    MarkFromProject();
  else
    MarkNewMap();
  EnableNextCalc();
  if (wizard) {
    wizard->GetWndSettingDPI(StrFormat("Panes.%s.Checks.MarginLeft", m_settingsKey.c_str()).c_str(), VarID_int,
                             &m_marginLeft, false);
    wizard->GetWndSettingDPI(StrFormat("Panes.%s.Checks.MarginTop", m_settingsKey.c_str()).c_str(), VarID_int,
                             &m_marginTop, false);
    wizard->GetWndSettingDPI(StrFormat("Panes.%s.Checks.Spacing", m_settingsKey.c_str()).c_str(), VarID_int,
                             &m_spacing, false);
    wizard->GetWndSettingDPI(StrFormat("Panes.%s.Checks.Width", m_settingsKey.c_str()).c_str(), VarID_int,
                             &m_checkCx, false);
    wizard->GetWndSettingDPI(StrFormat("Panes.%s.Checks.Height", m_settingsKey.c_str()).c_str(), VarID_int,
                             &m_checkCy, false);
  }
  ShowChecks();
  UpdateDependencies();
  UpdateDependencies();
  SyncPanes();
  AskWalkThrough();
}

void CWizardPane_Automation::ShowChecks() {
  // The boxes have windows only inside the pane's window.
  void* parent = PaneDlg() ? PaneDlg()->GetNativeWnd() : nullptr;
  if (!parent) return;
  // Counts only boxes that are shown, so a skipped option leaves no gap. With top margin 10,
  // height 15 and spacing 5, the third visible box sits at 10 + 2 * 20 = 50.
  int row = 0;
  for (int i = 0; i < m_options.GetCount(); ++i) {
    CCommonCtrl_Check* ctrl = nullptr;
    if (!GetOptionCtrl(i, &ctrl) || Flag(ctrl, "SkipFlag")) continue;
    ctrl->SetParentWnd(parent);
    ctrl->SetPos(m_marginLeft, m_marginTop + row * (m_checkCy + m_spacing), m_checkCx, m_checkCy);
    ctrl->ShowUI();
    ++row;
  }
}

// Shows at most one page, for the first ticked option in the order of the table, with the texture
// map tried last. The light map has no page, so ticking it alone shows none.
void CWizardPane_Automation::AskWalkThrough() {
  const std::pair<const char*, int> pages[] = {
      {"Design map", 20}, {"Heightfield", 21}, {"Water map", 22}, {"Attributes map", 23}, {"Terrain normals", 24}};
  CCommonCtrl_Check* ctrl = nullptr;
  for (const auto& [caption, page] : pages)
    if (GetOptionCtrlA(caption, &ctrl) && ctrl->GetCheck()) return CHostUiCall().Shell().ShowWthru(page);
  if (GetOptionCtrlA("Texture map", &ctrl) && ctrl->GetCheck()) CHostUiCall().Shell().ShowWthru(25);
}

void CWizardPane_Automation::HidePane() {
  if (!IsShown()) return;
  for (int i = 0; i < m_options.GetCount(); ++i) {
    CCommonCtrl_Check* ctrl = nullptr;
    if (GetOptionCtrl(i, &ctrl) && ctrl->IsShown()) {
      // Each box is hidden and detached before HidePaneDlg runs, so that it no longer has the
      // dialog's window as its parent by then.
      ctrl->HideUI();
      ctrl->SetParentWnd(nullptr);
    }
  }
  HidePaneDlg(false);
}

// A requirement is met when its option is ticked (and enabled, if enabledToo) or already done. ok
// turns false only when a listed option's control cannot be retrieved, which lets the caller tell
// an error from an unmet requirement. With where set, an unknown requirement fails the check; with
// null it is reported and ignored.
bool CWizardPane_Automation::RequirementsMet(CCommonCtrl_Check* ctrl, bool enabledToo, const char* where, bool& ok) {
  ok = true;
  CVarList* list = ctrl->GetList();
  const CVarList* needs = list ? list->FindData<CVarList>("Requires") : nullptr;
  if (!needs) return true;
  for (CVar* item : *needs) {
    if (!item) continue;
    const int index = m_options.FindItemA(item->GetName());
    CCommonCtrl_Check* other = nullptr;
    if (index < 0) {
      if (where) {
        ReportError(StrFormat("CWizardPane_Automation::%s - required ctrl not found", where));
        return false;
      }
      GetOptionCtrlA(item->GetName(), &other);  // reports it
      continue;
    }
    if (!GetOptionCtrl(index, &other)) {
      ok = false;
      return false;
    }
    const bool chosen = other->GetCheck() && (!enabledToo || other->IsEnabled());
    if (!chosen && !Flag(other, "DoneFlag")) return false;
  }
  return true;
}

// Leaves an existing choice alone: one enabled, ticked box that isn't skipped ends the search.
// Otherwise it ticks the first open option whose requirements are met. With heightfield and water
// map done and no attributes map, for instance, "Attributes map" gets the tick.
void CWizardPane_Automation::EnableNextCalc() {
  CCommonCtrl_Check* ctrl = nullptr;
  for (int i = 0; i < m_options.GetCount(); ++i) {
    if (!GetOptionCtrl(i, &ctrl)) continue;
    if (Flag(ctrl, "SkipFlag")) {
      ctrl->SetCheck(false);
      continue;
    }
    if (ctrl->IsEnabled() && ctrl->GetCheck()) return;
  }
  for (int i = 0; i < m_options.GetCount(); ++i) {
    if (!GetOptionCtrl(i, &ctrl) || Flag(ctrl, "DoneFlag") || Flag(ctrl, "SkipFlag")) continue;
    bool ok = true;
    if (RequirementsMet(ctrl, false, "EnableNextCalc", ok)) {
      ctrl->SetCheck(true);
      return;
    }
  }
}

// Repeats until a whole pass changes nothing, because one box's new state can decide another's. If
// an unfinished heightfield is unticked while all later boxes are enabled and none is done, water
// map, attributes map, normals, light map and texture map are disabled in turn, one per pass, and
// a sixth pass confirms the result.
void CWizardPane_Automation::UpdateDependencies() {
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i < m_options.GetCount(); ++i) {
      CCommonCtrl_Check* ctrl = nullptr;
      if (!GetOptionCtrl(i, &ctrl)) return;
      CVarList* list = ctrl->GetList();
      // Options without requirements are left out, so a design map box that MarkFromProject
      // disabled is not enabled again here.
      if (!list || !list->FindData<CVarList>("Requires")) continue;
      bool ok = true;
      const bool met = RequirementsMet(ctrl, true, nullptr, ok);
      if (!ok) return;
      if (met == ctrl->IsEnabled()) continue;
      ctrl->Enable(met);
      // A disabled box also loses its tick, so OnNext and Commit, which look only at ticks, don't
      // pass on its flag.
      if (!met) ctrl->SetCheck(false);
      changed = true;
      break;
    }
  }
  SyncPanes();
}

// Makes the wizard's panes match the ticked, enabled options. Types under "Panes" are added if
// absent; those under "PanesAlso" are never added here, only spared from removal. Ticking "Water
// map" therefore brings in kPaneWaterFlood and tolerates a kPaneWaterTable that is already there.
void CWizardPane_Automation::SyncPanes() {
  CWizardDlg* wizard = m_wizard;
  if (!wizard) return;
  // The chosen options' pane lists.
  std::vector<const CVarList*> panes, panesAlso;
  for (int i = 0; i < m_options.GetCount(); ++i) {
    CCommonCtrl_Check* ctrl = nullptr;
    if (!GetOptionCtrl(i, &ctrl)) return;
    if (!ctrl->GetCheck() || !ctrl->IsEnabled()) continue;
    CVarList* list = ctrl->GetList();
    if (!list) continue;
    if (const CVarList* p = list->FindData<CVarList>("Panes")) panes.push_back(p);
    if (const CVarList* p = list->FindData<CVarList>("PanesAlso")) panesAlso.push_back(p);
  }
  for (const CVarList* list : panes)
    for (CVar* v : *list) {
      int32_t type = 0;
      if (v && v->Get(type) && wizard->FindPaneByType(type) < 0) wizard->AddPane(type);
    }
  int self = -1;
  for (int i = 0; i < wizard->GetPaneCount(); ++i)
    if (wizard->GetPane(i) == this) self = i;
  if (self < 0) return;
  // Only panes after this one are candidates for removal; earlier ones stay, whatever their type.
  // The index does not advance after a kill, since the next pane then moves into the same place.
  for (int i = self + 1; i < wizard->GetPaneCount();) {
    const int type = wizard->GetPaneType(i);
    bool keep = false;
    for (const CVarList* list : panes) keep = keep || ListHasInt(list, type);
    for (const CVarList* list : panesAlso) keep = keep || ListHasInt(list, type);
    if (keep)
      ++i;
    else
      wizard->KillPane(i);
  }
}

void CWizardPane_Automation::ClickCallback(const char*, CCommonCtrl* ctrl) {
  CWizardPane_Automation* pane = nullptr;
  {
    // The lock covers the lookup alone. UpdateDependencies can add and kill panes, and the
    // constructor path and destructor of this class take the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(g_ownersLock);
    auto it = Owners().find(ctrl);
    if (it != Owners().end()) pane = it->second;
  }
  if (!pane) {
    ReportError("CWizardPane_Automation/ClickCallback error:\r\n - cannot access wizard handle");
    return;
  }
  pane->UpdateDependencies();
}

bool CWizardPane_Automation::OnNext() {
  if (!GetMapGroup()) {
    ReportError("CWizardPane_Automation::OnNext error:\r\n - cannot get group handle");
    return false;
  }
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return true;
  CVarList* ops = GetOrCreateList(main, "AutoCalc.Ops");
  if (!ops) return true;
  // The list is emptied first so that an option unticked since the last visit leaves no flag
  // behind. Only ticked options are then written, each as true.
  ops->DeleteAll();
  for (int i = 0; i < m_options.GetCount(); ++i) {
    CCommonCtrl_Check* ctrl = nullptr;
    std::string flag;
    if (GetOptionCtrl(i, &ctrl) && ctrl->GetCheck() && ctrl->GetListItemValue("FlagName", VarID_string, &flag))
      ops->SetValueA<bool>(flag, true);
  }
  return true;
}

// Appends the settings call before the run call, so the script registers the flags ahead of the
// calculation. The steps build on each other, so the first failure is reported and ends the
// method.
void CWizardPane_Automation::Commit() {
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPane_Automation::Commit error:\r\n - %s", reason));
  };
  if (!GetMapGroup()) return fail("cannot get group handle");
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  if (!main->ItemExistsA("Settings") && !GetOrCreateList(main, "Settings")) return fail("cannot create function");
  switch (AppendRegSettingsEx(main, nullptr, "Settings")) {
    case ECallFail::Call: return fail("cannot create function");
    case ECallFail::Args: return fail("cannot get function arg list");
    case ECallFail::None: break;
  }
  CQuillFunc* reg = AppendCall(main, "Project.proj_RegSettings");
  if (!reg) return fail("cannot create function");
  CVar* arg = reg->GetArgs().At(0);
  CVarList* args = arg ? arg->As<CVarList>() : nullptr;
  if (!args) return fail("cannot get function arg list");
  CVar* flags = nullptr;
  // The first argument is the settings path, the second an unnamed list of flags. With heightfield
  // and attributes map ticked, that list holds GenHF and GenAM, both true.
  if (!args->AddValueT<std::string>(nullptr, "temp-no-save.AutoCalc") ||
      !args->Create(VarID_varlist, nullptr, &flags) || !flags || !flags->As<CVarList>())
    return fail("cannot get function arg list");
  for (int i = 0; i < m_options.GetCount(); ++i) {
    CCommonCtrl_Check* ctrl = nullptr;
    std::string flag;
    if (GetOptionCtrl(i, &ctrl) && ctrl->GetCheck() && ctrl->GetListItemValue("FlagName", VarID_string, &flag))
      flags->As<CVarList>()->SetValueA<bool>(flag, true);
  }
  CQuillFunc* run = AppendCall(main, "Project.proj_RunThreadCalc");
  if (!run) return fail("cannot create function");
  if (!SetCallArg<int32_t>(run, 0, 9)) return fail("cannot get arg data");
}

}  // namespace vorn
