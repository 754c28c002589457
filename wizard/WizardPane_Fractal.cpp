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

constexpr const char* kHelpBase = "https://vorn.example.org/help/wizard/";

template <class Fill>
bool SavePresetList(CWizardPane& pane, const char* className, const std::string& name, Fill fill) {
  CVarList* presets = nullptr;
  if (!pane.GetPresetList(&presets)) {
    ReportError(StrFormat("%s::SavePreset error:\r\n - cannot retrieve presets list", className));
    return false;
  }
  CVar* var = nullptr;
  CVarList* preset = nullptr;
  if (!presets->GetOrCreate(VarID_varlist, name.c_str(), &var) || !var || !(preset = var->As<CVarList>())) {
    ReportError(StrFormat("%s::SavePreset error:\r\n - can neither get nor create new preset", className));
    return false;
  }
  preset->DeleteAll();
  fill(*preset);
  return true;
}

const CVarList* FindPreset(CWizardPane& pane, const std::string& name) {
  CVarList* presets = nullptr;
  if (!pane.GetPresetList(&presets)) return nullptr;
  return presets->FindData<CVarList>(name.c_str());
}

// Appends "Project.proj_RegSettingsEx" of "Settings" and job 2.
bool AppendGenerateHF(CQuillBlock* main, const char* className, const char* runFail, const char* argFail) {
  auto fail = [className](const char* reason) {
    ReportError(StrFormat("%s::Commit error:\r\n - %s", className, reason));
    return false;
  };
  if (AppendRegSettingsEx(main, nullptr, "Settings") != ECallFail::None) return fail("cannot create function");
  CQuillFunc* run = AppendCall(main, "Project.proj_RunThreadCalc");
  if (!run) return fail(runFail);
  if (!SetCallArg<int32_t>(run, 0, 2)) return fail(argFail);
  return true;
}

}  // namespace

// ---- Fractal ----

CWizardPane_Fractal::CWizardPane_Fractal() : CWizardPaneStd(kPaneFractal) {
  m_title = "Fractal parameters";
  m_paneCx = 210;
  m_paneCy = 130;
  m_hasPresets = true;
  m_presetKey = "HF.Fractal";
  m_settingsKey = "HF.Fractal";
  m_helpLink = std::string(kHelpBase) + "fractal.html";
  LoadPreset("Default");
  if (CMapGroup* group = GetMapGroup()) {
    group->GetSetting("HF.Fractal.lmax", m_lmax);
    group->GetSetting("HF.Fractal.MinAlt", m_minAlt);
    group->GetSetting("HF.Fractal.MaxAlt", m_maxAlt);
    group->GetSetting("HF.Fractal.Persistence", m_persistence);
    group->GetSetting("HF.HorizScale", m_horizScale);
    group->GetSetting("WrapFlag", m_wrap);
  }
}

std::string CWizardPane_Fractal::GetSizeText() const {
  const int n = (m_lmax >= 0 && m_lmax < 31) ? (1 << m_lmax) : 0;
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
  settings->SetValueA<int32_t>("HF.Fractal.lmax", m_lmax);
  settings->SetValueA<float>("HF.Fractal.MinAlt", m_minAlt);
  settings->SetValueA<float>("HF.Fractal.MaxAlt", m_maxAlt);
  settings->SetValueA<float>("HF.Fractal.Persistence", m_persistence);
  settings->SetValueA<float>("HF.HorizScale", m_horizScale);
  settings->SetValueA<bool>("WrapFlag", m_wrap);
  if (!AppendCall(main, "Project.proj_Free") || !AppendCall(main, "Project.proj_Init"))
    return fail("cannot create func");
  if (m_wizard && m_wizard->FindPaneByType(kPaneAutomation) >= 0) return;
  AppendGenerateHF(main, "CWizardPane_Fractal", "cannot create function", "cannot get arg data");
}

bool CWizardPane_Fractal::SavePreset(const std::string& name) {
  UpdateData(true);
  return SavePresetList(*this, "CWizardPane_Fractal", name, [this](CVarList& p) {
    p.SetValueA<int32_t>("lmax", m_lmax);
    p.SetValueA<float>("MinAlt", m_minAlt);
    p.SetValueA<float>("MaxAlt", m_maxAlt);
    p.SetValueA<float>("Persistence", m_persistence);
    p.SetValueA<float>("HorizScale", m_horizScale);
    p.SetValueA<bool>("WrapFlag", m_wrap);
  });
}

bool CWizardPane_Fractal::LoadPreset(const std::string& name) {
  const CVarList* p = FindPreset(*this, name);
  if (!p) return false;
  p->GetValueA("lmax", m_lmax);
  p->GetValueA("MinAlt", m_minAlt);
  p->GetValueA("MaxAlt", m_maxAlt);
  p->GetValueA("Persistence", m_persistence);
  p->GetValueA("HorizScale", m_horizScale);
  p->GetValueA("WrapFlag", m_wrap);
  UpdateData(false);
  return true;
}

// ---- Perlin ----

CWizardPane_Perlin::CWizardPane_Perlin() : CWizardPaneStd(kPanePerlin) {
  m_title = "Perlin parameters";
  m_paneCx = 210;
  m_paneCy = 105;
  m_hasPresets = true;
  m_presetKey = "HF.Perlin";
  m_settingsKey = "HF.Perlin";
  m_helpLink = std::string(kHelpBase) + "perlin.html";
  LoadPreset("Default");
  if (CMapGroup* group = GetMapGroup()) {
    group->GetSetting("HF.Perlin.MeanAlt", m_meanAlt);
    group->GetSetting("HF.Perlin.AltRange", m_altRange);
    group->GetSetting("HF.Perlin.Persistence", m_persistence);
    group->GetSetting("HF.Perlin.FeatureScale", m_featureScale);
    group->GetSetting("HF.Perlin.nOctaves", m_octaves);
  }
}

void CWizardPane_Perlin::ShowPane(CWizardDlg* wizard) {
  if (IsShown()) return;
  m_wizard = wizard;
  CQuillBlock* main = nullptr;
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
  ApplyLimits();
  CWizardPaneStd::UpdateData(false);
}

int CWizardPane_Perlin::GetMinScaleSlider() const {
  const int m = std::max(1, std::max(m_hfWidth, m_hfHeight));
  return (100 + m - 1) / m;
}

int CWizardPane_Perlin::GetMaxOctaves() const {
  const int m = std::max(m_hfWidth, m_hfHeight);
  const long long length = static_cast<long long>(m * static_cast<double>(m_featureScale));
  if (length < 1) return 0;
  int d = 0;
  for (long long l = length; l >= 1; l /= 2) ++d;
  return d;
}

bool CWizardPane_Perlin::ApplyLimits() {
  bool changed = false;
  const int d = GetMaxOctaves();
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
  CVarList* settings = GetOrCreateList(main, "Settings.HF");
  if (!settings) return fail("cannot get or create AutoCalc settings");
  settings->SetValueA<std::string>("Algorithm", "Perlin");
  settings->SetValueA<float>("Perlin.MeanAlt", m_meanAlt);
  settings->SetValueA<float>("Perlin.AltRange", m_altRange);
  settings->SetValueA<float>("Perlin.Persistence", m_persistence);
  settings->SetValueA<float>("Perlin.FeatureScale", m_featureScale);
  settings->SetValueA<int32_t>("Perlin.nOctaves", m_octaves);
  if (!AppendCall(main, "Project.proj_Free") || !AppendCall(main, "Project.proj_Init"))
    return fail("cannot create Func");
  if (m_wizard && m_wizard->FindPaneByType(kPaneAutomation) >= 0) return;
  AppendGenerateHF(main, "CWizardPane_Perlin", "cannot create Func", "cannot get functin arg list");
}

bool CWizardPane_Perlin::SavePreset(const std::string& name) {
  UpdateData(true);
  return SavePresetList(*this, "CWizardPane_Perlin", name, [this](CVarList& p) {
    p.SetValueA<float>("MeanAlt", m_meanAlt);
    p.SetValueA<float>("AltRange", m_altRange);
    p.SetValueA<float>("Persistence", m_persistence);
    p.SetValueA<float>("FeatureScale", m_featureScale);
    p.SetValueA<int32_t>("nOctaves", m_octaves);
  });
}

bool CWizardPane_Perlin::LoadPreset(const std::string& name) {
  const CVarList* p = FindPreset(*this, name);
  if (!p) return false;
  p->GetValueA("MeanAlt", m_meanAlt);
  p->GetValueA("AltRange", m_altRange);
  p->GetValueA("Persistence", m_persistence);
  p->GetValueA("FeatureScale", m_featureScale);
  p->GetValueA("nOctaves", m_octaves);
  UpdateData(false);
  return true;
}

}  // namespace vorn
