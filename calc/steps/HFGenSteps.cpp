// The heightfield step of job 2 and its two built-in generators.
#include <ctime>
#include <mutex>
#include <string>

#include "calc/CalcFrame.h"
#include "calc/derived/TileJobs.h"
#include "calc/heightfield/HFFilters.h"
#include "calc/heightfield/HFFractal.h"
#include "calc/heightfield/HFPerlin.h"
#include "calc/heightfield/HFPomerane.h"
#include "calc/heightfield/HFRange.h"
#include "calc/steps/GenSteps.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/hostui/HostUi.h"
#include "extensions/registry/Registry.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/TileSize.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcBridges.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

namespace {

// Guards g_seedHook. SeedStepRand runs the hook while holding this lock, and std::mutex is not
// recursive, so a hook must not call SetStepSeedHook or SeedStepRand itself.
std::mutex g_seedLock;
StepSeedFn g_seedHook;

// One row per algorithm; recipe null for the built-in generators; tiled:
// the algorithm makes a mosaic of "HF.MosaicSize" when "HF.MosaicFlag" is set.
struct SHFAlgorithm {
  const char* name;
  // Doubles as the registry key: HF_GenMap refuses the row when CQevRegistry holds no function
  // under this name.
  const char* recipe;
  // Each row sets exactly one of inflate and generate. HF_GenMap tests inflate first and calls
  // generate without a null check, so a row with neither would crash.
  bool (*inflate)();
  bool (*generate)(CMapGroup&);
  bool tiled;
};
// Names are matched without regard to case, so no two rows may differ in case alone.
constexpr SHFAlgorithm kHFAlgorithms[] = {
    {"Fractal", nullptr, nullptr, &HF_NewFractalMap, false},
    {"Perlin", nullptr, nullptr, &HF_NewPerlinMap, true},
    {"InflateDM16", "calc.HF.Pomerane16", &calc_HF_Pomerane16, nullptr, true},
    {"InflateDM32", "calc.HF.Pomerane32", &calc_HF_Pomerane32, nullptr, true},
    {"InflateDM64", "calc.HF.Pomerane64", &calc_HF_Pomerane64, nullptr, true},
    {"InflateDM128", "calc.HF.Pomerane128", &calc_HF_Pomerane128, nullptr, true},
};

// An existing heightfield goes only when the user agrees.
bool ConfirmOverwrite(CMapWrap* hf) {
  // HF_GenMap has freed the old map before it calls a generator, so the question below is for
  // generators that are called directly.
  if (!hf->IsInit()) return true;
  if (QueryUser("Overwrite existing heightfield?", MB_OKCANCEL | MB_ICONQUESTION, IDOK) != IDOK) return false;
  hf->FreeMap(true);
  return true;
}

// Reads the settings of a row in order; the first that fails is reported.
struct SSettingRead {
  const char* name;
  VarTypeID type;
  // The void pointer drops the type, so the variable behind it must fit the VarTypeID beside it,
  // for example an int32_t with VarID_int or a bool with VarID_bool.
  void* out;
  const char* what;
};
// Rows before a failing one have already been written when this returns false, so callers read
// into locals and leave at once.
bool ReadSettings(const CMapGroup& group, const char* func, std::initializer_list<SSettingRead> rows) {
  for (const SSettingRead& r : rows) {
    if (!group.GetGroupSetting(r.name, r.type, r.out)) {
      ReportErrorF("%s error:\r\n - cannot get %s setting", func, r.what);
      return false;
    }
  }
  return true;
}

}  // namespace

void SetStepSeedHook(StepSeedFn fn) {
  std::lock_guard lock(g_seedLock);
  // An empty fn leaves the hook empty, which SeedStepRand takes as the sign to use the clock.
  g_seedHook = std::move(fn);
}

void SeedStepRand() {
  uint32_t seed = 0;
  {
    std::lock_guard lock(g_seedLock);
    // The clock counts whole seconds, so two steps started within the same second get the same
    // seed.
    seed = g_seedHook ? g_seedHook() : uint32_t(std::time(nullptr));
  }
  SeedRand(seed);
}

void MarkHeightfieldChanged(CMapGroup& group) {
  SetMapFlag("HF", MAPFLAG_IsReady, true);
  SetMapFlag("HF", MAPFLAG_IsModified, true);
  // LM_GenMap reads this flag on TN and makes the normals again before the light. The design map
  // is not in the list and keeps its state.
  for (const char* name : {"WM", "WS", "AM", "TN", "LM", "TX"}) SetMapFlag(name, MAPFLAG_IsInvalid, true);
  // Set before the next call, which uses "GenHF" as the point after which operations are dropped.
  group.SetOpFlag("GenHF", true);
  group.DelOpsFollowing("GenHF");
}

// Everything that can refuse the step is tested before the old heightfield is freed: the name, the
// tile size, the recipe, then the busy flag. After that a failing algorithm can no longer bring
// the old map back; only the optional backup holds it.
bool HF_GenMap(CMapGroup& group) {
  std::string algorithm;
  if (!group.GetSetting("HF.Algorithm", algorithm)) {
    ReportError("CMapGroup::HF_GenMap error:\r\n - No heightfield algorithm has been identified");
    return false;
  }
  // Known before anything changes: a refused step keeps the old heightfield.
  const SHFAlgorithm* row = nullptr;
  // "inflatedm32" picks the InflateDM32 row, whose recipe calc.HF.Pomerane32 must then be
  // registered.
  for (const SHFAlgorithm& a : kHFAlgorithms)
    if (EqualNoCase(algorithm, a.name)) row = &a;
  if (!row) {
    ReportError("CMapGroup::HF_GenMap error:\r\n - Unrecognised heightfield algorithm");
    return false;
  }
  if (row->tiled && !HF_MosaicTileSizeAccepted(group)) return false;
  if (row->recipe && !CQevRegistry::GetQevFuncVar(row->recipe)) {
    ReportErrorF("CMapGroup::HF_GenMap error:\r\n - heightfield algorithm '%s' is not available (%s not registered)",
                 row->name, row->recipe);
    return false;
  }
  // Must stay ahead of FreeMap, while there is still a heightfield to back up.
  if (Vornundo_GetAutoBackupFlag()) Vornundo_BackupMaps("HF", "Calc HF", 0, "view.ShowMap \"HF\"");
  CMapWrap* hf = nullptr;
  if (!GetMap("HF", &hf)) return false;
  if (hf->IsInit()) {
    if (hf->GetBusyFlag()) {
      ReportError("CMapGroup::HF_GenMap error:\r\n - heightfield is busy");
      return false;
    }
    hf->FreeMap(true);
  }
  const bool ok = row->inflate ? row->inflate() : row->generate(group);
  if (ok) CHostUiCall().Shell().ShowWthru(7);
  return ok;
}

// Runs three stages on the HF map: diamond-square, vertical range, filter. The size comes from
// lmax alone, where the Perlin generator takes nx and ny.
bool HF_NewFractalMap(CMapGroup& group) {
  constexpr const char* kFunc = "CMapGroup::HF_NewFractalMap";
  WriteLogStr("Creating new fractal heightfield");
  // Seeds before any calculation, so a fixed seed hook starts each run from the same random state.
  SeedStepRand();
  CCalcRun run(kFunc);
  int32_t lmax = 0;
  float minAlt = 0, maxAlt = 0, persistence = 0, horizScale = 0;
  bool wrap = false;
  // All settings are read before the map is touched, so a missing one leaves the old heightfield
  // in place.
  if (!ReadSettings(group, kFunc,
                    {{"HF.Fractal.lmax", VarID_int, &lmax, "lmax"},
                     {"HF.Fractal.MinAlt", VarID_float, &minAlt, "MinAlt"},
                     {"HF.Fractal.MaxAlt", VarID_float, &maxAlt, "MaxAlt"},
                     {"HF.Fractal.Persistence", VarID_float, &persistence, "Persistence"},
                     {"WrapFlag", VarID_bool, &wrap, "WrapFlag"},
                     {"HF.HorizScale", VarID_float, &horizScale, "HorizScale"}}))
    return false;
  CMapWrap* hf = nullptr;
  if (!GetMap("HF", &hf) || !ConfirmOverwrite(hf)) return false;
  // The three stages added here pair with the three AdvanceCalcStage calls below; a new stage
  // needs its own call.
  group.AddCalcStage("Diamond-square fractal algorithm");
  group.AddCalcStage("Rescale vertical range");
  group.AddCalcStage("Filter height map");
  if (!calc_HF_DiamondSquare(hf, lmax, persistence, 1.0f, wrap, true))
    ReportError("CMapGroup::HF_NewFractalMap error\r\n - HF_DiamondSquare2 returned false");
  group.AdvanceCalcStage();
  if (hf->IsInit()) hf->SetHorizScale(horizScale);
  group.SetCurHorizScaleHF(horizScale);
  bool ok = calc_HF_ClampMap(hf, minAlt, maxAlt, false);
  if (!ok) ReportError("CMapGroup::HF_NewFractalMap error\r\n - HF_ClampMap returned false");
  group.AdvanceCalcStage();
  if (ok) {
    ok = calc_HF_CurvFilter(hf, 1, 5, 0.2f, 1, nullptr, nullptr, nullptr);
    if (!ok) ReportError("CMapGroup::HF_NewFractalMap error\r\n - CurvFilter returned false");
    group.AdvanceCalcStage();
  }
  if (!ok) {
    // A map that failed a stage is not kept. The IsInit test covers a run that never got as far as
    // an initialised map.
    if (hf->IsInit()) hf->FreeMap(true);
    return false;
  }
  // Reached only when the range and filter stages succeeded, so a failed run does not set "GenHF".
  MarkHeightfieldChanged(group);
  run.FetchGroup(nullptr);
  run.RecordRunTime("HF.NewFractalMap");
  return true;
}

bool HF_NewPerlinMap(CMapGroup& group) {
  constexpr const char* kFunc = "CMapGroup::HF_NewPerlinMap";
  WriteLogStr("Creating new perlin heightfield");
  SeedStepRand();
  CCalcRun run(kFunc);
  int32_t nx = 0, ny = 0, nOctaves = 0, mosaicSize = 0;
  float featureScale = 0, meanAlt = 0, altRange = 0, persistence = 0, horizScale = 0;
  bool mosaic = false;
  if (!ReadSettings(group, kFunc,
                    {{"HF.nx", VarID_int, &nx, "nx"},
                     {"HF.ny", VarID_int, &ny, "ny"},
                     {"HF.Perlin.FeatureScale", VarID_float, &featureScale, "FeatureScale"},
                     {"HF.Perlin.nOctaves", VarID_int, &nOctaves, "nOctaves"},
                     {"HF.Perlin.MeanAlt", VarID_float, &meanAlt, "MeanAlt"},
                     {"HF.Perlin.AltRange", VarID_float, &altRange, "AltRange"},
                     {"HF.Perlin.Persistence", VarID_float, &persistence, "Persistence"},
                     {"HF.MosaicFlag", VarID_bool, &mosaic, "MosaicFlag"},
                     {"HF.MosaicSize", VarID_int, &mosaicSize, "MosaicSize"},
                     {"HF.HorizScale", VarID_float, &horizScale, "HorizScale"}}))
    return false;
  // A mosaic is written beside the project: checked before the old map goes.
  std::string masterFile;
  // Stays null for a plain map; only the InitMosaic branch uses it.
  CVar* formatVar = nullptr;
  if (mosaic) {
    if (!AcceptTileSize(mosaicSize)) return false;
    // AM_GenMap and LM_GenMap offer to save an untitled project at this point; here the run simply
    // fails.
    if (!group.HasProjectPath()) return run.Fail("the project must be saved before a mosaic heightfield is made");
    formatVar = GetActiveFormat("HF", MAPTYPE_HF);
    if (!formatVar) return run.Fail("cannot get active heightfield format");
    const std::string stem = group.GetProjectPathNoExt();
    // A project stem of D:/maps/Alps gives D:/maps/HF/Alps_HF.mmf.
    masterFile = GetDir(stem) + "/HF/" + StripDir(stem) + "_HF.mmf";
  }
  group.SetCurHorizScaleHF(horizScale);
  CMapWrap* hf = nullptr;
  if (!GetMap("HF", &hf) || !ConfirmOverwrite(hf)) return false;
  // A Perlin heightfield never wraps.
  const bool made = mosaic ? hf->InitMosaic(nx, ny, mosaicSize, MAPTYPE_HF, "HF", masterFile.c_str(), formatVar,
                                            horizScale, false, true)
                           : hf->InitMap(nx, ny, MAPTYPE_HF, horizScale, false);
  if (!made) {
    ReportError("CMapGroup::CMapGroup::HF_NewPerlinMap error\r\n - could not initialise map");
    return false;
  }
  group.AddCalcStage("Generate perlin map");
  // The Rand() value is drawn after SeedStepRand, so a fixed seed hook hands the same number to
  // the noise on each run.
  if (!calc_HF_Perlin(hf, featureScale, nOctaves, persistence, meanAlt, altRange, Rand(), true)) {
    ReportError("CMapGroup::CMapGroup::HF_NewPerlinMap error\r\n - HF_Perlin2 returned false");
    return false;
  }
  if (mosaic) SaveOutputMap(group, "HF");
  group.AdvanceCalcStage();
  MarkHeightfieldChanged(group);
  run.FetchGroup(nullptr);
  run.RecordRunTime("HF.NewPerlinMap");
  if (mosaic) {
    // These saves come last, so the project file is written after the map flags and "GenHF" have
    // been updated.
    group.AutoSaveMap("HF");
    group.SaveProjectFile();
  }
  return true;
}

bool RegisterGenStepFunctions() {
  static constexpr struct {
    int32_t job;
    bool (*step)(CMapGroup&);
  } kSteps[] = {
      {kJobGenDM, &DM_GenMap}, {kJobGenHF, &HF_GenMap}, {kJobGenAM, &AM_GenMap},         {kJobGenTN, &TN_GenMap},
      {kJobGenLM, &LM_GenMap}, {kJobGenTX, &TX_GenMap}, {kJobMaskGenList, &MaskGenList},
  };
  bool ok = true;
  // RegisterCalcStep stands left of && so that it runs for every row. If the second row fails, the
  // other five after it are still registered and the result is false; with the operands swapped,
  // the loop would skip them.
  for (const auto& row : kSteps) ok = RegisterCalcStep(row.job, row.step) && ok;
  return ok;
}

}  // namespace vorn
