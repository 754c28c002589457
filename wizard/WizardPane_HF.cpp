/*
 * Lets the user choose the size, scale, wrapping and tiling of a heightfield, and can queue the
 * calls that create a blank one. ShowPane takes starting values from "AutoCalc" in the new-map
 * wizard, OnNext checks the user's values and puts them back there for later panes, and Commit
 * writes them to "Settings" before it appends any calls. The step and slider methods convert
 * between control positions and values, with separate size steps for plain and mosaic maps.
 */
#include "wizard/WizardPane_HF.h"

#include <cmath>
#include <filesystem>

#include "app/VornApp.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "project/MapGroup.h"
#include "wizard/WizardCalls.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace {

// Returns void so that Commit, also void, can report and leave in a single return statement.
void CommitError(const char* reason) { ReportError(StrFormat("CWizardPane_HF::Commit error:\r\n - %s", reason)); }

}  // namespace

CWizardPane_HF::CWizardPane_HF() : CWizardPaneFields(kPaneHeightfield) {
  m_title = "Heightfield size";
  m_paneCx = 210;
  m_paneCy = 165;
  m_hasPresets = true;
  m_presetKey = "HF.Size";
  m_settingsKey = "HF.Size";
  InitFields();
}

// In the preset's order; the settings and "AutoCalc" take the same keys.
FieldTable<CWizardPane_HF> CWizardPane_HF::Fields() {
  using P = CWizardPane_HF;
  static const SField<P> kRows[] = {
      {.member = &P::m_width, .def = int32_t(512), .label = "Width", .presetKey = "HF.nx", .settingsKey = "HF.nx"},
      {.member = &P::m_height, .def = int32_t(512), .label = "Height", .presetKey = "HF.ny", .settingsKey = "HF.ny"},
      {.member = &P::m_mosaic, .def = false, .label = "Split map into tiles (mosaic map)", .presetKey = "MosaicFlag",
       .settingsKey = "HF.MosaicFlag"},
      {.member = &P::m_tileSize, .def = int32_t(512), .label = "Tile size", .presetKey = "TileSize",
       .settingsKey = "HF.MosaicSize"},
      {.member = &P::m_horizScale, .def = 10.f, .label = "Horiz. scale (m)", .presetKey = "HorizScale",
       .settingsKey = "HF.HorizScale"},
      {.member = &P::m_wrap, .def = false, .label = "Edge wrapping", .presetKey = "WrapFlag", .settingsKey = "WrapFlag"},
  };
  return kRows;
}

void CWizardPane_HF::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  m_wizard = wizard;
  CQuillBlock* main = nullptr;
  // The new-map wizard resets the size once per run, then keeps it.
  if (wizard && wizard->FindPaneByType(kPaneAlgorithms) >= 0 && GetMainBlock(&main)) {
    CVarList* autoCalc = main->FindData<CVarList>("AutoCalc");
    // The flag lives in the main block, so going back to this pane does not undo the user's size.
    // It is set only once "AutoCalc" exists; until then a later showing tries again.
    if (autoCalc && !main->ItemExistsA("Flags.NoReload.HF.Size")) {
      LoadPreset("Default");
      main->CreateEx(VarID_void, "Flags.NoReload.HF.Size");
      // Read after the default preset so that values from "AutoCalc" win over it.
      GetFieldsBy(Fields(), *autoCalc, *this, EFieldKey::Settings);
    }
  }
  ShowPaneDlg(wizard);
  CHostUiCall().Shell().ShowWthru(2);
}

void CWizardPane_HF::UpdateData(bool save) {
  if (save) {
    CWizardPaneStd::UpdateData(true);
    // Cleared after the window is read, so OnNext and Commit, which both begin by saving, cannot
    // pass on wrapping where it is not allowed.
    if (!m_wrapAllowed) m_wrap = false;
    return;
  }
  if (!IsShown()) return;
  if (!m_wrapAllowed) m_wrap = false;
  CWizardPaneStd::UpdateData(false);
}

int CWizardPane_HF::GetStepCount() const {
  int steps = 0;
  // Each doubling is one step for a mosaic and two for a plain map, which also offers the size
  // halfway between. A range of 256 to 1024 would have 2 or 4 steps. The minimum must be above
  // zero, or doubling would never reach the maximum.
  for (long long size = GetMinSize(); size < GetMaxSize(); size *= 2) steps += m_mosaic ? 1 : 2;
  return steps;
}

int CWizardPane_HF::SizeOfStep(int step) const {
  if (step < 0) step = 0;
  const long long min = GetMinSize();
  if (m_mosaic) return static_cast<int>(min << step);
  // Even steps are doublings and odd steps add half. From a minimum of 256 the steps give 256,
  // 384, 512, 768, 1024; step 3 is 512 + 256. There is no upper clamp, so callers keep to
  // GetStepCount.
  const long long even = min << (step / 2);
  return static_cast<int>(step % 2 ? even + even / 2 : even);
}

int CWizardPane_HF::StepOfSize(int size) const {
  if (size <= GetMinSize()) return 0;
  const int count = GetStepCount();
  // Rounds up to the first step that is large enough: with a minimum of 256 on a plain map, 600
  // lands on step 3 (768). Sizes beyond the last step get the last step.
  for (int step = 0; step <= count; ++step)
    if (SizeOfStep(step) >= size) return step;
  return count;
}

int CWizardPane_HF::ScaleSliderPos(float scale) {
  // A 1-2-5 series that must agree with ScaleOfSliderPos. A scale between two bounds takes the
  // upper one, so 3 gives position 5 (5 m). Above 500 the answer is 12, which converts back to
  // 1000.
  static const float bounds[] = {0.1f, 0.2f, 0.5f, 1.f, 2.f, 5.f, 10.f, 20.f, 50.f, 100.f, 200.f, 500.f};
  for (int pos = 0; pos < 12; ++pos)
    if (scale <= bounds[pos]) return pos;
  return 12;
}

float CWizardPane_HF::ScaleOfSliderPos(int pos) {
  static const float mantissa[] = {1.f, 2.f, 5.f};
  if (pos < 0) pos = 0;
  // The integer division is intended: pos / 3 picks the decade and pos % 3 the digit. Position 7
  // gives 2 * 0.1 * 100 = 20.
  return static_cast<float>(mantissa[pos % 3] * 0.1 * std::pow(10.0, pos / 3));
}

void CWizardPane_HF::StepTileSize(int delta) {
  long long next = 1;
  // A delta of zero or less goes up to the next power of two, a positive one goes down. From 512
  // that gives 1024 or 256; from 600 it gives 1024 or 512. The result is then held between 64 and
  // 8192.
  if (delta <= 0) {
    while (next <= m_tileSize) next <<= 1;
  } else if (m_tileSize > 2) {
    while (next * 2 < m_tileSize) next <<= 1;
  }
  if (next < 64) next = 64;
  if (next > 8192) next = 8192;
  m_tileSize = static_cast<int>(next);
}

std::string CWizardPane_HF::GetWorldSizeText() const {
  const double w = m_width * static_cast<double>(m_horizScale) / 1000.0;
  const double h = m_height * static_cast<double>(m_horizScale) / 1000.0;
  // One side above 10 km drops the decimals of both. 512 pixels at 10 m are 5.12 km, shown as 5.1.
  const char* fmt = (w > 10 || h > 10) ? "%.0f x %.0f %s" : "%.1f x %.1f %s";
  return "World size: " + StrFormat(fmt, w, h, "kilometres");
}

std::string CWizardPane_HF::GetMosaicText() const {
  if (!m_mosaic) return {};
  if (m_tileSize <= 0) return "Invalid tile size";
  // Rounds up, so a partly filled tile counts as a whole one: 1000 x 512 pixels with 512-pixel
  // tiles make a "2 x 1 mosaic". The sum is done in 64 bits so a large tile size cannot overflow
  // it.
  const long long across = (m_width + static_cast<long long>(m_tileSize) - 1) / m_tileSize;
  const long long down = (m_height + static_cast<long long>(m_tileSize) - 1) / m_tileSize;
  if (across < 1 || down < 1 || across * down <= 0) return "Invalid map size";
  if (across * down == 1) return "One tile in mosaic?";
  return StrFormat("%d x %d mosaic", static_cast<int>(across), static_cast<int>(down));
}

bool CWizardPane_HF::OnNext() {
  UpdateData(true);
  if (m_horizScale <= 0) {
    ShowNotification("Invalid horizontal scale", MB_ICONINFORMATION);
    // A refused value is replaced by a valid one and shown, and the pane stays open so the user
    // sees the change before going on. Nothing reaches "AutoCalc" until both checks pass.
    m_horizScale = 1.0f;
    UpdateData(false);
    return false;
  }
  const int min = kMinFlat;
  if (m_width < min || m_height < min) {
    ShowNotification(StrFormat("The map size must be larger than or equal to %dx%d.", min, min), MB_ICONINFORMATION);
    if (m_width < min) m_width = min;
    if (m_height < min) m_height = min;
    UpdateData(false);
    return false;
  }
  CQuillBlock* main = nullptr;
  if (GetMainBlock(&main))
    if (CVarList* autoCalc = GetAutoCalc(main)) {
      autoCalc->SetValueA<std::string>("ProjType", "HF");
      // Stored under the settings keys, so the size arrives as "HF.nx" and "HF.ny", the names the
      // Perlin pane reads.
      PutFieldsBy(Fields(), *this, *autoCalc, EFieldKey::Settings);
    }
  return true;
}

void CWizardPane_HF::Commit() {
  UpdateData(true);
  if (!GetMapGroup()) return CommitError("cannot get group handle");
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  CVarList* settings = GetOrCreateList(main, "Settings");
  if (!settings) return CommitError("cannot get or create AutoCalc settings");
  // The project settings in their own order, not the preset's.
  using P = CWizardPane_HF;
  static const FieldMember<P> kSettingsOrder[] = {&P::m_width,      &P::m_height, &P::m_wrap,
                                                  &P::m_horizScale, &P::m_mosaic, &P::m_tileSize};
  PutSettingsOf(*settings, kSettingsOrder);
  // The settings above are written in every case; the calls below are needed only when this pane
  // itself creates a blank heightfield.
  if (!m_blankHF || m_settingsOnly) return;

  if (!AppendCall(main, "Project.proj_Free") || !AppendCall(main, "Project.proj_Init") ||
      AppendRegSettingsEx(main, nullptr, "Settings") != ECallFail::None)
    return CommitError("cannot create function");
  // Checked after the settings call is appended, so with an automation pane the project is still
  // started and given its settings, but no blank map is made or opened.
  if (m_wizard && m_wizard->FindPaneByType(kPaneAutomation) >= 0) return;

  if (m_mosaic) {
    CQuillFunc* init = AppendCall(main, "MemberFunc.map.InitMosaic");
    // Argument 0 of InitMosaic is a nested call that fetches the "HF" map, so the map is looked up
    // when the block runs, not while it is being built.
    CQuillFunc* getMap = NestCall(init, 0, "Project.proj_GetMap_TP", main->GetProgram());
    std::string dir;
    if (CVornApp* app = GetVornApp()) dir = app->GetTempDir(true);
    const std::string folder = dir + "/BlankHF";
    std::error_code ec;
    // The error_code overload does not throw, and a folder that already exists is not an error.
    std::filesystem::create_directories(folder, ec);
    CVar* format = GetDefaultFormat("HF", MAPTYPE_HF);
    CVar* formatArg = init ? init->GetArgs().At(8) : nullptr;
    // The indexes are InitMosaic's argument positions and must stay in step with its signature.
    // Argument 8 is the tile format, set through its own variable because it takes a handle rather
    // than a plain value. The chain stops at the first argument that fails.
    if (!getMap || !SetCallArg<std::string>(getMap, 0, "HF") || !SetCallArg<int32_t>(init, 1, m_width) ||
        !SetCallArg<int32_t>(init, 2, m_height) || !SetCallArg<int32_t>(init, 3, MAPTYPE_HF) ||
        !SetCallArg<float>(init, 4, m_horizScale) || !SetCallArg<bool>(init, 5, m_wrap) ||
        !SetCallArg<std::string>(init, 6, folder + "/HF.mmf") || !SetCallArg<int32_t>(init, 7, m_tileSize) ||
        !formatArg || !formatArg->SetValue2(VarID_hvar, &format) || !SetCallArg<std::string>(init, 9, "HF"))
      return CommitError("cannot create func");
  } else if (!AppendMapInit(main, "HF", m_width, m_height, MAPTYPE_HF, m_horizScale, m_wrap)) {
    return CommitError("cannot create func");
  }
  // Appended last so that the map is set up before the view opens it; both branches above use the
  // name "HF".
  SetCallArg<std::string>(AppendCall(main, "View.view_EditMap"), 0, "HF");
}

}  // namespace vorn
