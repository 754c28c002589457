/*
 * Carries the user's design map choices from presets and project settings into the wizard's main
 * block, where they become settings and queued calls. The first pane turns a heightfield size and
 * a ratio into a design map size: OnNext puts a size that fits the ratio into the AutoCalc list,
 * and Commit divides it and fills the "Settings" list before it appends any call. The second pane
 * adds its parameters and the climate's name to that same "Settings" list and queues nothing.
 * Ratios are checked after loading, because the later divisions and the algorithm's name depend on
 * them.
 */
#include "wizard/WizardPane_Design.h"

#include <algorithm>
#include <cstdint>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarFactory.h"
#include "core/hostui/HostUi.h"
#include "maps/MapTypes.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "wizard/WizardCalls.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace {

void DesignError(const char* reason) {
  ReportError(StrFormat("CWizardPane_Design::Commit error:\r\n - %s", reason));
}

}  // namespace

// ---- CWizardPane_Design ----

// The preset and the project settings are read when the pane first shows.
CWizardPane_Design::CWizardPane_Design() : CWizardPaneFields(kPaneDesign) {
  m_title = "Design map size";
  m_paneCx = 210;
  m_paneCy = 60;
  m_hasPresets = true;
  m_presetKey = "DM.Size";
  m_settingsKey = "DesignSize";
}

// The row has no range, since the four valid ratios are separate values; CheckRatio does that test
// after a load. The same value is called "HF_in_DM" inside a preset and "DM.HF_in_DM" in the
// project.
FieldTable<CWizardPane_Design> CWizardPane_Design::Fields() {
  using P = CWizardPane_Design;
  static const SField<P> kRows[] = {
      {.member = &P::m_ratio, .def = int32_t(64), .label = "HF/DM ratio", .presetKey = "HF_in_DM",
       .settingsKey = "DM.HF_in_DM"},
  };
  return kRows;
}

// Must stay the mirror of RatioOfComboIndex. 64 and any unlisted ratio share item 2, so the combo
// still has a selection.
int CWizardPane_Design::ComboIndexOfRatio(int ratio) {
  switch (ratio) {
    case 16: return 0;
    case 32: return 1;
    case 128: return 3;
    default: return 2;
  }
}

int CWizardPane_Design::RatioOfComboIndex(int index) {
  switch (index) {
    case 0: return 16;
    case 1: return 32;
    case 3: return 128;
    default: return 64;
  }
}

// The division truncates, so before OnNext has fitted the size the text can be lower than the
// final result: 1000 pixels at ratio 64 show as 15, but become 1024 and then 16.
std::string CWizardPane_Design::GetSizeText() const {
  if (m_ratio <= 0) return "oops, error!";
  return StrFormat("%d x %d pixels", m_hfWidth / m_ratio, m_hfHeight / m_ratio);
}

// At ratio 64, a side of 1000 leaves 40, more than 32, and goes up to 1024; a side of 992 leaves
// exactly 32 and goes down to 960.
int CWizardPane_Design::RoundToRatio(int side, int ratio) {
  const int r = side % ratio;
  return r > ratio / 2 ? side - r + ratio : side - r;
}

// The caller must take the old ratio before it loads anything, because by now m_ratio has been
// overwritten.
void CWizardPane_Design::CheckRatio(int before, const char* where) {
  if (IsValidRatio(m_ratio)) return;
  ReportError(StrFormat("CWizardPane_Design::%s error:\r\n - invalid DM resolution (%d)", where, int(m_ratio)));
  m_ratio = before;
}

// Project values are read after the default preset and so win over it. This happens on the first
// showing only, which keeps the user's edits when the pane is visited again.
void CWizardPane_Design::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  m_wizard = wizard;
  if (m_firstShowing) {
    if (CMapGroup* group = GetMapGroup()) {
      LoadPreset("Default");
      // Taken after the preset has loaded, so a refused project ratio falls back to the preset's
      // ratio and not to the built-in default.
      const int before = m_ratio;
      ReadProjectFields();
      CheckRatio(before, "ShowPane");
      // The project stores the design map's size, so the heightfield size is worked back from it:
      // 16 at ratio 64 gives 1024. The ratio has to be settled before this.
      int32_t dm = 0;
      if (group->GetSetting("DM.nx", dm)) m_hfWidth = dm * m_ratio;
      if (group->GetSetting("DM.ny", dm)) m_hfHeight = dm * m_ratio;
    }
    m_firstShowing = false;
  }
  CQuillBlock* main = nullptr;
  // Runs at every showing, unlike the block above: when the wizard has a heightfield pane, a size
  // changed there replaces the one held here.
  if (wizard && wizard->FindPaneByType(kPaneHeightfield) >= 0 && GetMainBlock(&main))
    if (const CVarList* autoCalc = main->FindData<CVarList>("AutoCalc")) {
      autoCalc->GetValueA("HF.nx", m_hfWidth);
      autoCalc->GetValueA("HF.ny", m_hfHeight);
    }
  ShowPaneDlg(wizard);
  CHostUiCall().Shell().ShowWthru(3);
}

// False keeps the user on this pane. Without an AutoCalc list there is nowhere to put a fitted
// size, so the pane lets the user go on without asking.
bool CWizardPane_Design::OnNext() {
  UpdateData(true);
  if (m_ratio < 1) {
    ReportError("CWizardPane_Design::OnNext error:\r\n - invalid design map resolution");
    return false;
  }
  CQuillBlock* main = nullptr;
  CVarList* autoCalc = GetMainBlock(&main) ? GetAutoCalc(main) : nullptr;
  if (!autoCalc) return true;
  autoCalc->SetValueA<std::string>("ProjType", "DM");
  // Both sides must be whole multiples of the ratio, or the design map's size would not be a whole
  // number of pixels.
  if (m_hfWidth % m_ratio == 0 && m_hfHeight % m_ratio == 0) return true;
  const int w = RoundToRatio(m_hfWidth, m_ratio);
  const int h = RoundToRatio(m_hfHeight, m_ratio);
  const std::string question = StrFormat(
      "To fit with a design map resolution of %d, your heightfield must be resized to %d x %d pixels.\r\n\r\nIs "
      "this OK?",
      m_ratio, w, h);
  if (QueryUser(question, MB_OKCANCEL | MB_ICONQUESTION, IDOK) != IDOK) return false;
  autoCalc->SetValueA<int32_t>("HF.nx", w);
  autoCalc->SetValueA<int32_t>("HF.ny", h);
  // The size accepted is the size built: this pane and the heightfield
  // size pane take it too.
  m_hfWidth = w;
  m_hfHeight = h;
  CWizardPane* pane = nullptr;
  // The heightfield pane keeps its own copy of the size, which would otherwise still hold the
  // unfitted one.
  if (m_wizard && m_wizard->GetPaneByType(kPaneHeightfield, &pane))
    if (auto* hf = dynamic_cast<CWizardPane_HF*>(pane)) hf->SetSize(w, h);
  UpdateData(false);
  return true;
}

// Works in three stages: check the ratio, write "Settings", then append the calls. Each failure
// reports its reason and ends the commit at once, leaving out all later stages.
void CWizardPane_Design::Commit() {
  UpdateData(true);
  // Comes after UpdateData, so a caller that only wants the values still finds the latest edits in
  // the members.
  if (m_noCommit) return;
  if (!GetMapGroup()) return DesignError("cannot get group handle");
  if (m_ratio <= 0) return DesignError("invalid DM res");
  // Checked before anything is written: a half-written design is no design.
  if (!IsValidRatio(m_ratio)) return DesignError("invalid DM resolution");
  // Exact once OnNext has fitted the size, for example 1024 / 64 = 16; otherwise the remainder is
  // dropped.
  const int dmWidth = m_hfWidth / m_ratio;
  const int dmHeight = m_hfHeight / m_ratio;
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  CVar* var = nullptr;
  if (!main->GetOrCreateEx(VarID_varlist, "Settings", &var) || !var)
    return DesignError("cannot get or create AutoCalc settings");
  CVarList* settings = var->As<CVarList>();
  if (!settings) return DesignError("invalid settings list handle");
  if (!settings->SetValueA<std::string>("DM.Algorithm", m_blankDM ? "BlankDM" : "PeakDM"))
    return DesignError("cannot set DM algorithm");
  // The ratio is part of the algorithm's name, for example "InflateDM64", which is another reason
  // to accept only the four listed ratios.
  if (!settings->SetValueA<std::string>("HF.Algorithm", StrFormat("InflateDM%d", m_ratio)))
    return DesignError("cannot set HF algorithm");
  if (!PutSettings(*settings)) return DesignError("cannot set DM res");
  if (!settings->SetValueA<int32_t>("DM.nx", dmWidth)) return DesignError("cannot set DM width");
  if (!settings->SetValueA<int32_t>("DM.ny", dmHeight)) return DesignError("cannot set DM height");

  // All four values must be present in AutoCalc. They are read before the first AppendCall, so a
  // missing one cannot leave a partly filled call queue.
  bool wrap = false, mosaic = false;
  float scale = 0;
  int32_t tile = 0;
  if (!main->GetValueA("AutoCalc.WrapFlag", wrap)) return DesignError("cannot get wrap flag");
  if (!main->GetValueA("AutoCalc.HF.HorizScale", scale)) return DesignError("cannot get horiz scale");
  if (!main->GetValueA("AutoCalc.HF.MosaicFlag", mosaic)) return DesignError("cannot get mosaic flag");
  if (!main->GetValueA("AutoCalc.HF.MosaicSize", tile)) return DesignError("cannot get mosaic size");

  // The order matters: the project is freed and initialised before "Settings" is registered, so
  // the settings go into the fresh project.
  if (!AppendCall(main, "Project.proj_Free") || !AppendCall(main, "Project.proj_Init") ||
      AppendRegSettingsEx(main, nullptr, "Settings") != ECallFail::None)
    return DesignError("cannot create function");
  // With an automation pane in the wizard, neither a blank map nor a calculation is queued from
  // here.
  if (m_wizard && m_wizard->FindPaneByType(kPaneAutomation) >= 0) return;
  if (m_blankDM) {
    // One design map pixel spans m_ratio heightfield pixels, so its horizontal scale is that many
    // times larger: ratio 64 and scale 10 give 640.
    if (!SetCallArg<uint8_t>(AppendCall(main, "Project.proj_RegClimateByID"), 0, 0) ||
        !AppendMapInit(main, "DM", dmWidth, dmHeight, MAPTYPE_DM, m_ratio * scale, wrap))
      return DesignError("cannot create func");
    SetCallArg<std::string>(AppendCall(main, "View.view_EditMap"), 0, "DM");
    return;
  }
  CQuillFunc* run = AppendCall(main, "Project.proj_RunThreadCalc");
  if (!run) return DesignError("cannot create function");
  if (!SetCallArg<int32_t>(run, 0, 1)) return DesignError("cannot get arg data");
}

// ---- CWizardPane_Design2 ----

int CWizardPane_Design2::GetClimateCount() {
  CVornApp* app = GetVornApp();
  return app ? app->GetClimateCount() : 0;
}

// An empty string stands for "no such climate"; Commit and OnPresetSaved test for it and then
// write no climate.
std::string CWizardPane_Design2::GetClimateName(int index) {
  CVornApp* app = GetVornApp();
  CClimate* climate = nullptr;
  if (!app || index < 0 || !app->GetClimate(index, &climate) || !climate) return {};
  return climate->m_Name;
}

// Case is ignored and the first match wins. The application pointer needs no test of its own,
// since the count is 0 without it and the loop never runs.
int CWizardPane_Design2::FindClimate(const std::string& name) {
  CVornApp* app = GetVornApp();
  const int count = GetClimateCount();
  for (int i = 0; i < count; ++i) {
    CClimate* climate = nullptr;
    if (app->GetClimate(i, &climate) && climate && EqualNoCase(climate->m_Name, name)) return i;
  }
  return -1;
}

// The two roughness rows have no label because the user moves strength and shape instead, which
// SetNoise and GetNoise convert. Erosion runs to 10, the other rows to 100.
FieldTable<CWizardPane_Design2> CWizardPane_Design2::Fields() {
  using P = CWizardPane_Design2;
  static const SField<P> kRows[] = {
      {.member = &P::m_seaLand, .def = int32_t(75), .label = "Average altitude:", .lo = 0.f, .hi = 100.f,
       .presetKey = "SeaLand", .settingsKey = "DM.SeaLand"},
      {.member = &P::m_flatSteep, .def = int32_t(50), .label = "Altitude range:", .lo = 0.f, .hi = 100.f,
       .presetKey = "FlatSteep", .settingsKey = "DM.FlatSteep"},
      {.member = &P::m_featureScale, .def = int32_t(50), .label = "Scale of features:", .lo = 0.f, .hi = 100.f,
       .presetKey = "FeatureScale", .settingsKey = "DM.FeatureScale"},
      {.member = &P::m_fracRough, .def = int32_t(50), .lo = 0.f, .hi = 100.f, .presetKey = "FracRough",
       .settingsKey = "DM.FracRough"},
      {.member = &P::m_peakRough, .def = int32_t(50), .lo = 0.f, .hi = 100.f, .presetKey = "PeakRough",
       .settingsKey = "DM.PeakRough"},
      {.member = &P::m_cliffs, .def = int32_t(50), .label = "Cliffs and terraces:", .lo = 0.f, .hi = 100.f,
       .presetKey = "Cliffs", .settingsKey = "DM.Cliffs"},
      {.member = &P::m_erosion, .def = int32_t(5), .label = "Erosion:", .lo = 0.f, .hi = 10.f, .presetKey = "Erosion",
       .settingsKey = "DM.Erosion"},
      {.member = &P::m_lakes, .def = int32_t(25), .label = "Lakes:", .lo = 0.f, .hi = 100.f, .presetKey = "Lakes",
       .settingsKey = "DM.Lakes"},
  };
  return kRows;
}

CWizardPane_Design2::CWizardPane_Design2() : CWizardPaneFields(kPaneDesignParams) {
  m_title = "Design map parameters";
  m_paneCx = 240;
  m_paneCy = 175;
  m_hasPresets = true;
  m_presetKey = "DM.Params";
  m_settingsKey = "DesignParams";
  InitFields();
  // The climate: its index in the project (older ones) or its name.
  CMapGroup* group = GetMapGroup();
  // Without a group or a stored climate, index 0 stays selected.
  if (!group || !group->GroupSettingExists("DM.Climate")) return;
  const VarTypeID type = group->GetSettingType("DM.Climate");
  if (type == VarID_byte) {
    uint8_t index = 0;
    if (group->GetSetting("DM.Climate", index)) m_climate = index;
  } else if (type == VarID_string) {
    std::string name;
    group->GetSetting("DM.Climate", name);
    const int index = FindClimate(name);
    // An unknown name is only a warning, and the first climate in the list stays selected.
    if (index < 0)
      ReportError("CWizardPane_Design2::CWizardPane_Design2 warning!\r\n - climate not found");
    else
      m_climate = index;
  } else {
    const std::string typeName = VARFAC_TypeName(type);
    ReportError(typeName.empty()
                    ? std::string("CWizardPane_Design2::CWizardPane_Design2 error:\r\n - climate setting is in an "
                                  "unsupported type")
                    : StrFormat("CWizardPane_Design2::CWizardPane_Design2 error:\r\n - climate setting is in an "
                                "unsupported type (%s)",
                                typeName.c_str()));
  }
}

void CWizardPane_Design2::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  ShowPaneDlg(wizard);
  CHostUiCall().Shell().ShowWthru(4);
}

// In parameters-only mode the three values that Commit leaves out are set to 0 at each refresh
// towards the window, but not when values are saved from it.
void CWizardPane_Design2::UpdateData(bool save) {
  CWizardPaneStd::UpdateData(save);
  if (!save && m_derivedMode) m_seaLand = m_flatSteep = m_featureScale = 0;
}

// Splits strength s between two roughness values whose sum is 2 * s, with b as the share: s = 40
// and b = 75 give 60 and 20. Each is capped at 100, so s = 80 and b = 75 give 100 and 40 instead
// of 120 and 40.
void CWizardPane_Design2::SetNoise(int s, int b) {
  m_fracRough = std::min(100, s * b / 50);
  m_peakRough = std::min(100, 2 * s - s * b / 50);
}

// Inverts SetNoise: 60 and 20 give back s = 40 and b = 75. After capping it cannot: 100 and 40
// read back as 70 and 71. When both are 0 there is no share to compute, and the middle value 50
// avoids a division by zero.
void CWizardPane_Design2::GetNoise(int& s, int& b) const {
  s = (m_peakRough + m_fracRough) / 2;
  b = (m_fracRough == 0 && m_peakRough == 0)
          ? 50
          : (m_fracRough - m_peakRough) * 50 / (m_fracRough + m_peakRough) + 50;
}

void CWizardPane_Design2::Commit() {
  UpdateData(true);
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  CVarList* settings = GetOrCreateList(main, "Settings");
  if (!settings) {
    ReportError("CWizardPane_Design2::Commit error:\r\n - cannot get or create AutoCalc settings");
    return;
  }
  // Parameters only: the average altitude, its range and the features'
  // scale are the project's own.
  using P = CWizardPane_Design2;
  static const FieldMember<P> kParameters[] = {&P::m_fracRough, &P::m_peakRough, &P::m_cliffs, &P::m_erosion,
                                               &P::m_lakes};
  if (m_derivedMode)
    PutSettingsOf(*settings, kParameters);
  else
    PutSettings(*settings);
  const std::string climate = GetClimateName(m_climate);
  if (!climate.empty()) {
    // The item may exist as a byte index from an older project; removing it first lets the name be
    // stored as a string.
    settings->DeleteItemA("DM.Climate");
    settings->SetValueA<std::string>("DM.Climate", climate);
  }
}

// Having no climate name counts as success, so the rest of the preset can still be saved.
bool CWizardPane_Design2::OnPresetSaved(CVarList& preset) {
  const std::string climate = GetClimateName(m_climate);
  return climate.empty() || preset.SetValueA<std::string>("Climate", climate);
}

void CWizardPane_Design2::OnPresetRead(const CVarList& preset) {
  std::string climate;
  // A preset that names an unknown climate selects the first one, as FindClimate's -1 is raised to
  // 0. A preset without a climate leaves the selection alone.
  if (preset.GetValueA("Climate", climate)) m_climate = std::max(0, FindClimate(climate));
}

}  // namespace vorn
