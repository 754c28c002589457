/*
 * Collects the parameters of a generated heightfield, fractal or Perlin, and turns them into
 * project settings and queued calls. A static table of fields ties each pane's members to their
 * defaults, labels, preset keys and settings keys. The size travels through the "AutoCalc" list:
 * the fractal pane's OnNext puts its square size there, and the Perlin pane's ShowPane reads the
 * size it finds there to work out its limits. Commit writes the settings first and then appends
 * the calls that start the project and, where needed, run the calculation.
 */
#include "wizard/WizardPane_Fractal.h"

#include <algorithm>
#include <cmath>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "project/MapGroup.h"
#include "wizard/WizardCalls.h"
#include "wizard/WizardDlg.h"

namespace vorn {

namespace {

// Ends in a slash because the constructors append a bare page name to it.
constexpr const char* kHelpBase = "https://vorn.example.org/help/wizard/";

// Appends "Project.proj_RegSettingsEx" of "Settings" and job 2.
bool AppendGenerateHF(CQuillBlock* main, const char* className, const char* runFail, const char* argFail) {
  // Reports and returns false in one statement. The failure is already reported here, so both
  // Commit methods can ignore the result.
  auto fail = [className](const char* reason) {
    ReportError(StrFormat("%s::Commit error:\r\n - %s", className, reason));
    return false;
  };
  // The settings call goes in ahead of the run call, so the calculation comes after the settings
  // in the block.
  if (AppendRegSettingsEx(main, nullptr, "Settings") != ECallFail::None) return fail("cannot create function");
  CQuillFunc* run = AppendCall(main, "Project.proj_RunThreadCalc");
  if (!run) return fail(runFail);
  if (!SetCallArg<int32_t>(run, 0, 2)) return fail(argFail);
  return true;
}

}  // namespace

// ---- Fractal ----

CWizardPane_Fractal::CWizardPane_Fractal() : CWizardPaneFields(kPaneFractal) {
  m_title = "Fractal parameters";
  m_paneCx = 210;
  m_paneCy = 130;
  m_hasPresets = true;
  m_presetKey = "HF.Fractal";
  m_settingsKey = "HF.Fractal";
  m_helpLink = std::string(kHelpBase) + "fractal.html";
  InitFields();
}

FieldTable<CWizardPane_Fractal> CWizardPane_Fractal::Fields() {
  using P = CWizardPane_Fractal;
  // Static, so the rows outlive the call. "HF.HorizScale" and "WrapFlag" are the same settings
  // keys that the heightfield size pane uses, so both panes write the same project entries; the
  // other rows have keys of their own under "HF.Fractal".
  static const SField<P> kRows[] = {
      {.member = &P::m_lmax, .def = int32_t(10), .lo = float(kMinLmax), .hi = float(kMaxLmax), .presetKey = "lmax",
       .settingsKey = "HF.Fractal.lmax"},
      {.member = &P::m_minAlt, .def = -100.f, .label = "Min. alt. (m)", .presetKey = "MinAlt",
       .settingsKey = "HF.Fractal.MinAlt"},
      {.member = &P::m_maxAlt, .def = 100.f, .label = "Max. alt. (m)", .presetKey = "MaxAlt",
       .settingsKey = "HF.Fractal.MaxAlt"},
      {.member = &P::m_persistence, .def = 0.55f, .label = "Fractal persistence", .presetKey = "Persistence",
       .settingsKey = "HF.Fractal.Persistence"},
      {.member = &P::m_horizScale, .def = 10.f, .label = "Horizontal scale. (m)", .presetKey = "HorizScale",
       .settingsKey = "HF.HorizScale"},
      {.member = &P::m_wrap, .def = false, .label = "Edge wrapping", .presetKey = "WrapFlag", .settingsKey = "WrapFlag"},
  };
  return kRows;
}

std::string CWizardPane_Fractal::GetSizeText() const {
  // An exponent outside 0 to 30 gives size 0, because the shift would not fit a 32-bit int.
  const int n = (m_lmax >= 0 && m_lmax < 31) ? (1 << m_lmax) : 0;
  // Multiplied as double, since n * n overflows an int from an exponent of 16 on. Exponent 10
  // gives 1048576 pixels, divided twice by 1024, so the text reads "Size: 1024 x 1024 (1 Mpxls)".
  double count = static_cast<double>(n) * n;
  static const char* const units[] = {"pixels", "kpxls", "Mpxls", "Gpxls"};
  int unit = 0;
  while (count >= 1024 && unit < 3) {
    count /= 1024;
    ++unit;
  }
  return StrFormat("Size: %d x %d (%.0f %s)", n, n, count, units[unit]);
}

bool CWizardPane_Fractal::OnNext() {
  UpdateData(true);
  CQuillBlock* main = nullptr;
  if (GetMainBlock(&main))
    if (CVarList* autoCalc = GetAutoCalc(main)) {
      // The same guarded shift as in GetSizeText, so the size handed on matches the size
      // displayed: exponent 9 stores 512 for both sides.
      const int32_t n = (m_lmax >= 0 && m_lmax < 31) ? (1 << m_lmax) : 0;
      autoCalc->SetValueA<std::string>("ProjType", "HF");
      autoCalc->SetValueA<int32_t>("HF.nx", n);
      autoCalc->SetValueA<int32_t>("HF.ny", n);
    }
  return true;
}

void CWizardPane_Fractal::Commit() {
  UpdateData(true);
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPane_Fractal::Commit error:\r\n - %s", reason));
  };
  if (!GetMapGroup()) return fail("cannot get group handle");
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  CVarList* settings = GetOrCreateList(main, "Settings");
  if (!settings) return fail("cannot get or create AutoCalc settings");
  settings->SetValueA<std::string>("HF.Algorithm", "Fractal");
  // The field values join the algorithm name in "Settings" before any call is appended, so they
  // are stored even when the automation pane ends Commit early.
  PutSettings(*settings);
  if (!AppendCall(main, "Project.proj_Free") || !AppendCall(main, "Project.proj_Init"))
    return fail("cannot create func");
  // With an automation pane in the wizard, neither the settings call nor the run call is appended
  // here; appending them as well would queue the calculation from this pane too.
  if (m_wizard && m_wizard->FindPaneByType(kPaneAutomation) >= 0) return;
  AppendGenerateHF(main, "CWizardPane_Fractal", "cannot create function", "cannot get arg data");
}

// ---- Perlin ----

CWizardPane_Perlin::CWizardPane_Perlin() : CWizardPaneFields(kPanePerlin) {
  m_title = "Perlin parameters";
  m_paneCx = 210;
  m_paneCy = 105;
  m_hasPresets = true;
  m_presetKey = "HF.Perlin";
  m_settingsKey = "HF.Perlin";
  m_helpLink = std::string(kHelpBase) + "perlin.html";
  InitFields();
}

FieldTable<CWizardPane_Perlin> CWizardPane_Perlin::Fields() {
  using P = CWizardPane_Perlin;
  static const SField<P> kRows[] = {
      {.member = &P::m_meanAlt, .def = 0.f, .label = "Average alt:", .presetKey = "MeanAlt",
       .settingsKey = "HF.Perlin.MeanAlt"},
      {.member = &P::m_altRange, .def = 500.f, .label = "Alt. range:", .presetKey = "AltRange",
       .settingsKey = "HF.Perlin.AltRange"},
      {.member = &P::m_persistence, .def = 0.42f, .label = "Persistence:", .presetKey = "Persistence",
       .settingsKey = "HF.Perlin.Persistence"},
      {.member = &P::m_featureScale, .def = 0.2f, .label = "Feature scale:",
       .presetKey = "FeatureScale", .settingsKey = "HF.Perlin.FeatureScale"},
      {.member = &P::m_octaves, .def = int32_t(6), .label = "nOctaves:", .presetKey = "nOctaves",
       .settingsKey = "HF.Perlin.nOctaves"},
  };
  return kRows;
}

void CWizardPane_Perlin::ShowPane(CWizardDlg* wizard) {
  // A pane already on screen keeps its size and the user's edits.
  if (IsShown()) return;
  m_wizard = wizard;
  CQuillBlock* main = nullptr;
  // The size is taken over only in a wizard that has the algorithms pane. It is in place before
  // the dialog is shown, so limits worked out from then on use it.
  if (wizard && wizard->FindPaneByType(kPaneAlgorithms) >= 0 && GetMainBlock(&main))
    if (const CVarList* autoCalc = main->FindData<CVarList>("AutoCalc")) {
      int32_t w = 0, h = 0;
      // A size that is no size keeps the last one.
      if (autoCalc->GetValueA("HF.nx", w) && w > 0) m_hfWidth = w;
      if (autoCalc->GetValueA("HF.ny", h) && h > 0) m_hfHeight = h;
    }
  ShowPaneDlg(wizard);
}

void CWizardPane_Perlin::UpdateData(bool save) {
  if (save) return CWizardPaneStd::UpdateData(true);
  if (!IsShown()) return;
  // Limits are applied before the values go to the window, so it never shows more octaves than the
  // size allows. Saving takes the window's values as they are.
  ApplyLimits();
  CWizardPaneStd::UpdateData(false);
}

int CWizardPane_Perlin::GetMinScaleSlider() const {
  const int m = std::max(1, std::max(m_hfWidth, m_hfHeight));
  // Rounds 100 / m up, the smallest scale in hundredths at which a feature spans at least one
  // pixel of the longer side. For 512 it gives 1 (0.01, about 5 pixels); for 32 it gives 4 (0.04,
  // 1.28 pixels).
  return (100 + m - 1) / m;
}

int CWizardPane_Perlin::GetMaxOctaves() const {
  const int m = std::max(m_hfWidth, m_hfHeight);
  // Feature length in whole pixels along the longer side. The loop below counts how often it can
  // be halved before it falls under one pixel: 512 * 0.2 gives 102, then 51, 25, 12, 6, 3, 1, so 7
  // octaves. A length under one pixel allows none.
  const long long length = static_cast<long long>(m * static_cast<double>(m_featureScale));
  if (length < 1) return 0;
  int d = 0;
  for (long long l = length; l >= 1; l /= 2) ++d;
  return d;
}

bool CWizardPane_Perlin::ApplyLimits() {
  bool changed = false;
  const int d = GetMaxOctaves();
  // Octaves are only ever lowered and the scale only ever raised, so a value within its limit
  // stays as the user set it.
  if (m_octaves > d) {
    m_octaves = d;
    changed = true;
  }
  const float minScale = GetMinScaleSlider() / 100.f;
  if (m_featureScale < minScale) {
    m_featureScale = minScale;
    changed = true;
  }
  return changed;
}

void CWizardPane_Perlin::Commit() {
  UpdateData(true);
  auto fail = [](const char* reason) {
    ReportError(StrFormat("CWizardPane_Perlin::Commit error:\r\n - %s", reason));
  };
  if (!GetMapGroup()) return fail("cannot get group handle");
  CQuillBlock* main = nullptr;
  if (!GetMainBlock(&main)) return;
  CVarList* hf = GetOrCreateList(main, "Settings.HF");
  // "Settings" is looked up only if "Settings.HF" was obtained, so the one null check below covers
  // both lists.
  CVarList* settings = hf ? GetOrCreateList(main, "Settings") : nullptr;
  if (!settings) return fail("cannot get or create AutoCalc settings");
  hf->SetValueA<std::string>("Algorithm", "Perlin");
  PutSettings(*settings);
  if (!AppendCall(main, "Project.proj_Free") || !AppendCall(main, "Project.proj_Init"))
    return fail("cannot create Func");
  if (m_wizard && m_wizard->FindPaneByType(kPaneAutomation) >= 0) return;
  AppendGenerateHF(main, "CWizardPane_Perlin", "cannot create Func", "cannot get functin arg list");
}

}  // namespace vorn
