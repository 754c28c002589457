/*
 * Generates a heightfield from the design map by running a table of passes. RunRecipe chooses the
 * tiled or untiled table, PreparePomerane checks the design map and copies its altitudes into the
 * heightfield, RunRows runs the rows in order, and OnHFGenerated updates the project's flags. SRun
 * carries the state from row to row, above all cur, the map the next pass works on, so the order
 * of the rows decides the result. Untiled recipes inflate the heightfield in place, while tiled
 * ones pass the data between it and two swap maps and must finish in the heightfield.
 */
#include "plugins/Pomerane/PomeraneRecipes.h"

#include <cmath>
#include <string>

#include "plugins/Pomerane/PomeraneCalls.h"
#include "plugins/api/PluginMsgBox.h"
#include "plugins/api/QevApi.h"

namespace vorn::pomerane {

namespace {

// Box styles and answers as the program's box takes them.
constexpr uint32_t kBoxWarning = 0x30;
constexpr uint32_t kBoxInformation = 0x40;
// The one style here whose answer is read: anything but kQevAnswerOk keeps the existing
// heightfield.
constexpr uint32_t kBoxOkCancelQuestion = 0x21;
constexpr const char* kCaption = "Pomerane";

// ---- Row builders: the tables below read as the recipes do.
constexpr SRecipeRow Inf(const char* stage, float fractal, EMap from = EMap::Cur, EMap to = EMap::Cur) {
  // Each row inflates by one level (ints[0] = 1), and the number of such rows fits the recipe's
  // size as a power of two: 4 rows for 16, 7 rows for 128. The maps from and to matter only in
  // tiled recipes, where each Inflate row has to name both.
  return {stage, EPass::Inflate, EPass::None, {1, 0, 0, 0}, {fractal, 0.0f}, false, false, from, to};
}
constexpr SRecipeRow Ch(const char* stage, int32_t mult, int32_t offset, int32_t minLen, int32_t maxLen, float deltaHF,
                        bool blur) {
  // Always gated, so channelling is skipped on a design map without erosion. The order of ints is
  // the one RunPass hands on: multiplier, offset, shortest and longest length.
  return {stage, EPass::Channel, EPass::None, {mult, offset, minLen, maxLen}, {deltaHF, 0.0f}, blur,
          true,  EMap::Cur,      EMap::Cur};
}
constexpr SRecipeRow Th(const char* stage, int32_t mult, int32_t offset, int32_t maxLen, float loss,
                        bool gated = true) {
  // The longest length sits in ints[2] here, not in ints[3] as for Ch. The gradient threshold is
  // not part of the row; RunPass takes it from SRun.
  return {stage, EPass::Thermal, EPass::None, {mult, offset, maxLen, 0}, {loss, 0.0f}, false,
          gated, EMap::Cur,      EMap::Cur};
}
constexpr SRecipeRow Do(const char* stage, EPass pass, EPass pass2 = EPass::None) {
  // Never gated. With a pass2 both passes run under one stage and move the display on by a single
  // step.
  return {stage, pass, pass2, {0, 0, 0, 0}, {0.0f, 0.0f}, false, false, EMap::Cur, EMap::Cur};
}
constexpr bool kUngated = false;
constexpr EMap HF = EMap::HF, A = EMap::A, B = EMap::B;

// Without erosion in the design map, the four channelling rows and the first thermal row are
// skipped, and the two ungated thermal rows still run: 12 of the 17 rows.
const SRecipeRow kP16[] = {
    Do("Peak roughening", EPass::Peak),
    Inf("Inflate (1)", 1.0f),
    Ch("Channelling erosion (1)", 20, 0, 2, 10, 0.02f, true),
    Th("Thermal erosion (1)", 5, 0, 3, 0.05f),
    Inf("Inflate (2)", 0.75f),
    Ch("Channelling erosion (2)", 5, -1, 1, 10, 0.02f, true),
    Th("Thermal erosion (2)", 2, 0, 5, 0.02f, kUngated),
    Inf("Inflate (3)", 0.5f),
    Do("Apply mountains", EPass::Mountain),
    Do("Apply volcanoes", EPass::Volcano),
    Ch("Channelling erosion (3)", 5, -1, 2, 10, 0.02f, true),
    Th("Thermal erosion (3)", 1, -1, 5, 0.01f, kUngated),
    Inf("Inflate (4)", 0.5f),
    Do("Apply special overlays (2)", EPass::Plateau),
    Do("Apply terrace overlays", EPass::Terrace),
    Ch("Channelling erosion (4)", 10, -2, 2, 5, 0.02f, false),
    Do("Apply file overlays", EPass::FileOverlay),
};

// The data travels HF, A, B, A, HF. Each Inflate row must read the map the previous one wrote,
// because the rows between them work on that map; the rows after the last inflation work on the
// heightfield itself.
const SRecipeRow kP16M[] = {
    Do("Peak roughening", EPass::Peak),
    Inf("Inflate (1)", 1.0f, HF, A),
    Ch("Channelling erosion (1)", 20, 0, 2, 10, 0.02f, true),
    Th("Thermal erosion (1)", 5, 0, 3, 0.05f),
    Inf("Inflate (2)", 0.75f, A, B),
    Ch("Channelling erosion (2)", 5, -1, 1, 10, 0.02f, true),
    Th("Thermal erosion (2)", 2, 0, 5, 0.02f),
    Inf("Inflate (3)", 0.5f, B, A),
    Do("Apply mountains", EPass::Volcano),
    Do("Apply volcanoes", EPass::Mountain),
    Ch("Channelling erosion (3)", 5, -1, 2, 10, 0.02f, true),
    Th("Thermal erosion (3)", 1, -1, 5, 0.01f),
    Inf("Inflate (4)", 0.5f, A, HF),
    Do("Apply special overlays (2)", EPass::Plateau),
    Do("Apply terrace overlays", EPass::Terrace),
    Ch("Channelling erosion (4)", 10, -2, 2, 5, 0.02f, false),
    Do("Apply file overlays", EPass::FileOverlay),
};

// No thermal row is ungated here, so a design map without erosion gets only the inflations, the
// roughening and the overlays.
const SRecipeRow kP32[] = {
    Do("Peak roughening", EPass::Peak),
    Inf("Inflate (1)", 1.0f),
    Ch("Channelling erosion (1)", 20, 0, 1, 20, 0.01f, true),
    Th("Thermal erosion (1)", 5, 0, 3, 0.05f),
    Inf("Inflate (2)", 1.0f),
    Ch("Channelling erosion (2)", 10, 0, 1, 10, 0.01f, true),
    Th("Thermal erosion (2)", 2, 0, 5, 0.05f),
    Inf("Inflate (3)", 1.0f),
    Ch("Channelling erosion (3)", 5, -1, 1, 10, 0.02f, true),
    Inf("Inflate (4)", 0.75f),
    Do("Apply mountains", EPass::Mountain),
    Do("Apply volcanoes", EPass::Volcano),
    Ch("Channelling erosion (4)", 5, -2, 1, 10, 0.02f, true),
    Inf("Inflate (5)", 0.5f),
    Do("Apply special overlays (2)", EPass::Plateau),
    Do("Apply terrace overlays", EPass::Terrace),
    Ch("Channelling erosion (5)", 2, -2, 2, 5, 0.2f, false),
    Do("Apply file overlays", EPass::FileOverlay),
};

// Five inflations go HF, A, B, A, B, HF, so the last one reads from B, where the four of kP16M end
// from A. Adding or removing an inflation means renaming the maps in all later ones.
const SRecipeRow kP32M[] = {
    Do("Peak roughening", EPass::Peak),
    Inf("Inflate (1)", 1.0f, HF, A),
    Ch("Channelling erosion (1)", 10, 0, 1, 20, 0.01f, true),
    Th("Thermal erosion (1)", 5, 0, 3, 0.05f),
    Inf("Inflate (2)", 1.0f, A, B),
    Ch("Channelling erosion (2)", 10, 0, 1, 10, 0.01f, true),
    Th("Thermal erosion (2)", 2, 0, 5, 0.05f),
    Inf("Inflate (3)", 1.0f, B, A),
    Ch("Channelling erosion (3)", 5, -1, 1, 10, 0.02f, true),
    Inf("Inflate (4)", 0.75f, A, B),
    Do("Apply special overlays (1)", EPass::Volcano, EPass::Mountain),
    Ch("Channelling erosion (4)", 5, -2, 1, 10, 0.02f, true),
    Inf("Inflate (5)", 0.5f, B, HF),
    Do("Apply special overlays (2)", EPass::Plateau),
    Do("Apply terrace overlays", EPass::Terrace),
    Ch("Channelling erosion (5)", 2, -2, 2, 5, 0.2f, false),
    Do("Apply file overlays", EPass::FileOverlay),
};

// The first inflation comes before the peak roughening, which therefore works on an already
// inflated map, unlike in the tables for 16 and 32.
const SRecipeRow kP64[] = {
    Inf("Inflate (1)", 1.0f),
    Do("Peak roughening", EPass::Peak),
    Inf("Inflate (2)", 1.0f),
    Ch("Channelling erosion (1)", 10, 0, 1, 20, 0.01f, true),
    Th("Thermal erosion (1)", 5, 0, 3, 0.05f),
    Inf("Inflate (3)", 1.0f),
    Ch("Channelling erosion (2)", 10, 0, 1, 10, 0.02f, true),
    Th("Thermal erosion (2)", 5, 0, 3, 0.05f),
    Inf("Inflate (4)", 0.75f),
    Ch("Channelling erosion (3)", 5, -1, 1, 10, 0.02f, true),
    Th("Thermal erosion (3)", 1, -1, 10, 0.05f),
    Inf("Inflate (5)", 0.5f),
    Do("Apply mountains", EPass::Mountain),
    Do("Apply volcanoes", EPass::Volcano),
    Ch("Channelling erosion (4)", 5, -1, 2, 10, 0.02f, true),
    Inf("Inflate (6)", 0.5f),
    Do("Apply special overlays (2)", EPass::Plateau),
    Do("Apply terrace overlays", EPass::Terrace),
    Ch("Channelling erosion (5)", 2, -2, 2, 5, 0.1f, false),
    Do("Apply file overlays", EPass::FileOverlay),
};

// Six inflations: HF, A, B, A, B, A, HF.
const SRecipeRow kP64M[] = {
    Inf("Inflate (1)", 1.0f, HF, A),
    Do("Peak roughening", EPass::Peak),
    Inf("Inflate (2)", 1.0f, A, B),
    Ch("Channelling erosion (1)", 10, 0, 1, 20, 0.01f, true),
    Th("Thermal erosion (1)", 5, 0, 3, 0.05f),
    Inf("Inflate (3)", 1.0f, B, A),
    Ch("Channelling erosion (2)", 10, 0, 1, 10, 0.02f, true),
    Th("Thermal erosion (2)", 5, 0, 3, 0.05f),
    Inf("Inflate (4)", 0.75f, A, B),
    Ch("Channelling erosion (3)", 5, -1, 1, 10, 0.02f, true),
    Th("Thermal erosion (3)", 1, -1, 10, 0.05f),
    Inf("Inflate (5)", 0.5f, B, A),
    Do("Apply special overlays (1)", EPass::Volcano, EPass::Mountain),
    Ch("Channelling erosion (4)", 5, -1, 2, 10, 0.02f, true),
    Inf("Inflate (6)", 0.5f, A, HF),
    Do("Apply special overlays (2)", EPass::Plateau),
    Do("Apply terrace overlays", EPass::Terrace),
    Ch("Channelling erosion (5)", 2, -2, 2, 5, 0.1f, false),
    Do("Apply file overlays", EPass::FileOverlay),
};

// Peak roughening waits until two inflations and their erosion are done, and the terrace pass
// comes before the mountains and volcanoes.
const SRecipeRow kP128[] = {
    Inf("Inflate (1)", 0.5f),
    Ch("Channelling erosion (1)", 10, 0, 2, 20, 0.01f, true),
    Th("Thermal erosion (1)", 5, 0, 3, 0.05f),
    Inf("Inflate (2)", 1.0f),
    Ch("Channelling erosion (2)", 10, 0, 2, 10, 0.01f, true),
    Th("Thermal erosion (2)", 5, 0, 3, 0.05f),
    Do("Peak roughening", EPass::Peak),
    Inf("Inflate (3)", 1.0f),
    Ch("Channelling erosion (3)", 10, 0, 2, 10, 0.01f, true),
    Th("Thermal erosion (3)", 5, 0, 3, 0.05f),
    Inf("Inflate (4)", 1.0f),
    Ch("Channelling erosion (4)", 5, 0, 2, 10, 0.01f, true),
    Th("Thermal erosion (4)", 1, -1, 10, 0.02f),
    Inf("Inflate (5)", 0.5f),
    Ch("Channelling erosion (5)", 5, -1, 2, 10, 0.01f, true),
    Inf("Inflate (6)", 0.5f),
    Do("Apply terrace overlays", EPass::Terrace),
    Do("Apply special overlays (1)", EPass::Mountain, EPass::Volcano),
    Ch("Channelling erosion (6)", 5, -1, 2, 10, 0.02f, true),
    Inf("Inflate (7)", 0.5f),
    Do("Apply special overlays (2)", EPass::Plateau),
    Ch("Channelling erosion (7)", 2, -2, 2, 5, 0.02f, false),
    Do("Apply file overlays", EPass::FileOverlay),
};

// Seven inflations: HF, A, B, A, B, A, B, HF.
const SRecipeRow kP128M[] = {
    Inf("Inflate (1)", 0.5f, HF, A),
    Ch("Channelling erosion (1)", 10, 0, 2, 20, 0.01f, true),
    Th("Thermal erosion (1)", 5, 0, 3, 0.05f),
    Inf("Inflate (2)", 1.0f, A, B),
    Ch("Channelling erosion (2)", 10, 0, 2, 10, 0.01f, true),
    Th("Thermal erosion (2)", 5, 0, 3, 0.05f),
    Do("Peak roughening", EPass::Peak),
    Inf("Inflate (3)", 1.0f, B, A),
    Ch("Channelling erosion (3)", 10, 0, 2, 10, 0.01f, true),
    Th("Thermal erosion (3)", 5, 0, 3, 0.05f),
    Inf("Inflate (4)", 1.0f, A, B),
    Ch("Channelling erosion (4)", 5, 0, 2, 10, 0.01f, true),
    Th("Thermal erosion (4)", 1, -1, 10, 0.02f),
    Inf("Inflate (5)", 0.5f, B, A),
    Ch("Channelling erosion (5)", 5, -1, 2, 10, 0.01f, true),
    Inf("Inflate (6)", 0.5f, A, B),
    Do("Apply terrace overlays", EPass::Terrace),
    Do("Apply special overlays (1)", EPass::Volcano, EPass::Mountain),
    Ch("Channelling erosion (6)", 5, -1, 2, 10, 0.02f, true),
    Inf("Inflate (7)", 0.5f, B, HF),
    Do("Apply special overlays (2)", EPass::Plateau),
    Ch("Channelling erosion (7)", 2, -2, 2, 5, 0.02f, false),
    Do("Apply file overlays", EPass::FileOverlay),
};

// The order is fixed by the indices of the exports in PomeraneModule.cpp, and each name is also
// the export's name that RegisterPomerane hands to the host. Each size needs both variants,
// because RunRecipe uses FindRecipe's result without a null check.
const SRecipe kRecipes[] = {
    {"Pomerane16", 16, false, kP16},    {"Pomerane16M", 16, true, kP16M},    {"Pomerane32", 32, false, kP32},
    {"Pomerane32M", 32, true, kP32M},   {"Pomerane64", 64, false, kP64},     {"Pomerane64M", 64, true, kP64M},
    {"Pomerane128", 128, false, kP128}, {"Pomerane128M", 128, true, kP128M},
};

// Returns false so that a failing step can report and leave in one statement.
bool Report(const std::string& text) {
  g_ExtAPI.ReportError(text.c_str());
  return false;
}

// "<project folder>/HF/<project name>_HF"
std::string MosaicPath() {
  const char* project = qProj_GetProjectFilename();
  if (!project) project = "";
  // Trailing slashes are cut before the folder is added: a directory "/work/" and the name "Isle"
  // give "/work/HF/Isle_HF".
  std::string dir = qFile_GetDir(project);
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  const std::string name = qFile_GetFilenameNoExt(qFile_GetFilenameNoDir(project).c_str());
  return dir + "/HF/" + name + "_HF";
}

QevHVar ActiveFormat() { return g_ExtAPI.format_GetActiveFormat("HF", QEV_MAPTYPE_HF); }

// The maps a run works on. Untiled runs have no swaps; every pass works on
// the map the latest inflation wrote.
struct SRun {
  // Holds references and plain pointers only, so the maps must outlive the run.
  SRun(CqMap& dmMap, CqMap& hfMap) : dm(dmMap), hf(hfMap) {}
  CqMap& dm;
  CqMap& hf;
  // Null in untiled runs; RunPass tells the two kinds of run apart by this pointer.
  CqMap* a = nullptr;
  CqMap* b = nullptr;
  std::string pathHF, pathA, pathB;
  QevHVar format = nullptr;
  int32_t tileSize = 0;
  float gradThreshold = 0.0f;
  // Starts as the heightfield and, in tiled runs, moves to the target of each inflation.
  QevHVar cur = nullptr;

  // Cur, like HF, resolves to the heightfield here and in Path, not to the member cur. A and B may
  // be asked for only in tiled runs, where the pointers are set.
  CqMap& Map(EMap m) { return m == EMap::A ? *a : m == EMap::B ? *b : hf; }
  const std::string& Path(EMap m) const { return m == EMap::A ? pathA : m == EMap::B ? pathB : pathHF; }
};

// Which of the row's ints and floats count depends on the pass, so the indices used here must
// agree with the row builders above.
bool RunPass(EPass pass, const SRecipeRow& row, SRun& run) {
  const QevHVar dm = run.dm.GetHandle();
  switch (pass) {
    case EPass::Inflate:
      // Inflated in place, so cur stays the same handle for the whole untiled run.
      if (!run.a) return qCalcHF_Inflate(run.cur, dm, row.ints[0], row.floats[0]);
      {
        const QevHVar dst = run.Map(row.to).GetHandle();
        // Only the real heightfield is given a map name; a swap map passes null, which arrives at
        // the host as an empty text.
        const bool done = qCalcHF_InflateMosaic(run.Map(row.from).GetHandle(), dst, run.Path(row.to).c_str(),
                                                row.to == EMap::HF ? "HF" : nullptr, run.tileSize, run.format, dm,
                                                row.ints[0], row.floats[0]);
        // The passes that follow must work on the map just written, not on the one it was read
        // from.
        run.cur = dst;
        return done;
      }
    case EPass::Channel:
      // A row of {5, -1, 1, 10} arrives as multiplier 5, offset -1 and lengths from 1 to 10.
      return qCalcHF_ChannelPass(run.cur, dm, row.ints[0], row.ints[1], row.ints[2], row.ints[3], row.floats[0],
                                 kMemDecay, row.blurDir);
    case EPass::Thermal:
      return qCalcHF_ThermalPass(run.cur, dm, row.ints[0], row.ints[1], row.ints[2], row.floats[0], run.gradThreshold);
    case EPass::Peak: return qCalcHF_PeakPass(run.cur, dm);
    case EPass::Mountain: return qCalcHF_MountainPass(run.cur, dm);
    case EPass::Volcano: return qCalcHF_VolcanoPass(run.cur, dm);
    case EPass::Plateau: return qCalcHF_PlateauPass(run.cur, dm);
    case EPass::Terrace: return qCalcHF_TerracePass(run.cur, dm);
    case EPass::FileOverlay: return qCalcHF_FileOverlayPass(run.cur, dm);
    case EPass::None: return true;
  }
  return false;
}

// Registers every stage, then runs the rows: a row runs while every earlier
// pass succeeded and its gate allows; every row advances the display once.
bool RunRows(const SRecipe& recipe, SRun& run, bool erosion) {
  // One stage is added per row before the first pass runs, matching the one advance per row below.
  // The answers are ignored, so trouble with the display does not stop the calculation.
  for (const SRecipeRow& row : recipe.rows) qCalcMan_AddCalcStage(row.stage);
  bool ok = true;
  for (const SRecipeRow& row : recipe.rows) {
    if (ok && (!row.gated || erosion)) {
      ok = RunPass(row.pass, row, run);
      // The second pass runs only when the first succeeded, on the same map and with the same row.
      if (ok && row.pass2 != EPass::None) ok = RunPass(row.pass2, row, run);
    }
    // Outside the condition on purpose of the count: skipped rows, and those after a failure,
    // still advance, so the display reaches its end.
    qCalcMan_AdvanceCalcStage();
  }
  return ok;
}

bool SetResult(QevHVar hRval, bool value) { return g_ExtAPI.var_SetValueEx(hRval, QEV_TYPE_BOOL, &value); }

}  // namespace

// About 0.3358, the same for every thermal pass of every recipe.
float GradThreshold() { return static_cast<float>(std::atan(0.34906585)); }

std::span<const SRecipe> Recipes() { return kRecipes; }

// The result points into the static table, so it stays valid; it is null for a size the table does
// not hold.
const SRecipe* FindRecipe(int32_t size, bool mosaic) {
  for (const SRecipe& r : kRecipes)
    if (r.size == size && r.mosaic == mosaic) return &r;
  return nullptr;
}

// Checks come first and changes later: the type of the design map, the scale setting and the
// validity of the data are all settled before the old heightfield is freed. On success hf holds
// one altitude per design cell and erosion tells whether the gated rows are to run.
bool PreparePomerane(CqMap& dm, CqMap& hf, int32_t size, bool mosaic, int32_t tileSize, bool& erosion) {
  if (!dm.GetHandle() || !hf.GetHandle()) return false;
  if (dm.GetMapType() != QEV_MAPTYPE_DM)
    return Report("Pomerane::PreparePomerane error:\r\nDesign map is not initialised");
  float horizScale = 1.0f;
  if (!qProj_GetSetting("HF.HorizScale", QEV_TYPE_FLOAT, &horizScale))
    return Report("Pomerane::PreparePomerane error:\r\nCannot get 'HorizScale' setting");
  if (dm.GetFlag(QEV_MAPFLAG_ISINVALID)) {
    ShowPluginMessageBox("Design map data has been invalidated\r\nPlease re-calculate map before proceeding", kCaption,
                         kBoxWarning);
    return false;
  }
  // Only a valid heightfield is worth a question; an invalidated one is replaced without asking.
  if (hf.GetMapType() == QEV_MAPTYPE_HF && !hf.GetFlag(QEV_MAPFLAG_ISINVALID)) {
    if (ShowPluginMessageBox("Overwrite existing heightfield?", kCaption, kBoxOkCancelQuestion) != kQevAnswerOk)
      return false;
    hf.Free();
  }
  const int32_t width = dm.GetWidth(), height = dm.GetHeight();
  if (!mosaic) {
    if (!hf.Init(width, height, QEV_MAPTYPE_HF, dm.GetHorizScale(), dm.GetWrapFlag()))
      return Report("Pomerane::PreparePomerane error:\r\nCannot initialise map");
  } else {
    // The tiles are stored under a path made from the project's filename, so an unnamed project
    // has to be saved first. An answer without a filename ends the run.
    if (!qProj_HasFileName() && !qProj_SaveProjectAsUI()) {
      ShowPluginMessageBox("Calculation aborted", kCaption, kBoxInformation);
      return false;
    }
    if (!hf.InitMosaic(width, height, QEV_MAPTYPE_HF, dm.GetHorizScale(), dm.GetWrapFlag(), MosaicPath().c_str(),
                       tileSize, ActiveFormat(), "HF"))
      return Report("Pomerane::PreparePomerane\r\n - cannot initialise mosaic map");
  }
  // Only a run that got this far changes the project's scales.
  qProj_SetCurTileSizeDM(1);
  // A recipe of size 64 with a horizontal scale setting of 2.0 sets 128.0.
  qProj_SetCurHorizScaleHF(static_cast<float>(size) * horizScale);

  QevDMPixel pixel{};
  erosion = false;
  // One cell with erosion is enough: the break leaves the row and the test of erosion ends the
  // outer loop. Cells that cannot be read count as having none.
  for (int32_t y = 0; y < height && !erosion; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (dm.GetPixel(x, y, &pixel) && pixel.Erosion != 0) {
        erosion = true;
        break;
      }
  // The heightfield begins at the size of the design map, one sample per cell, and grows through
  // the Inflate rows. A cell that cannot be read leaves its sample as the initialisation made it.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      if (!dm.GetPixel(x, y, &pixel)) continue;
      const float value = pixel.Alt;
      hf.SetPixel(x, y, &value);
    }
  return true;
}

bool OnHFGenerated(CqMap& hf) {
  hf.SetFlag(QEV_MAPFLAG_ISREADY, true);
  hf.SetFlag(QEV_MAPFLAG_ISINVALID, false);
  // A tiled heightfield is not marked modified here, because RunRecipe saves it straight
  // afterwards and sets the flag only when a save fails.
  if (!hf.GetMosaicFlag()) hf.SetFlag(QEV_MAPFLAG_ISMODIFIED, true);
  // Maps the project does not have are passed over; those it has are marked invalid now that the
  // heightfield has changed.
  for (const char* name : {"WM", "WS", "AM", "TN", "LM", "SH", "TX"})
    if (qProj_GetMap(name)) qProj_SetMapFlag(name, QEV_MAPFLAG_ISINVALID, true);
  qProj_SetOpFlag("GenHF", true);
  qProj_DelOpsFollowing("GenHF");
  return true;
}

bool RunRecipe(const SRecipe& recipe, QevHVar hRval, QevHVar hArgs) {
  const std::string name = recipe.name;
  // Written first, so that each early return below leaves the caller's result at false.
  if (!SetResult(hRval, false)) return Report(name + " error:\r\n - cannot set rval");
  bool mosaicFlag = false;
  qProj_GetSetting("HF.MosaicFlag", QEV_TYPE_BOOL, &mosaicFlag);
  // The project's setting wins over the recipe called: Pomerane32 with the flag on runs
  // Pomerane32M. The recipe found has the matching variant, so the second call goes on past this
  // line. If the setting cannot be read, the flag stays false and the untiled variant runs.
  if (mosaicFlag != recipe.mosaic) return RunRecipe(*FindRecipe(recipe.size, mosaicFlag), hRval, hArgs);

  CqMap dm, hf;
  if (!dm.Attach(qProj_GetMap("DM")) || !hf.Attach(qProj_GetMap("HF"))) return false;

  SRun run(dm, hf);
  std::string tempDir;
  if (recipe.mosaic) {
    if (!qProj_GetSetting("HF.MosaicSize", QEV_TYPE_INT, &run.tileSize))
      return Report("Pomerane::" + name + " error:\r\nCannot get 'MosaicSize' setting");
    // Without it the swaps would land at the filesystem root.
    tempDir = qApp_GetTempDir();
    if (tempDir.empty()) return Report("Pomerane::" + name + " error:\r\nCannot get temporary folder");
    while (tempDir.size() > 1 && tempDir.back() == '/') tempDir.pop_back();
  }
  bool erosion = false;
  if (!PreparePomerane(dm, hf, recipe.size, recipe.mosaic, run.tileSize, erosion)) return false;

  CqMap swapA, swapB;
  if (recipe.mosaic) {
    run.a = &swapA;
    run.b = &swapB;
    run.pathHF = MosaicPath();
    // With a temporary folder "/tmp/" the slash has been cut above, and this gives
    // "/tmp/HF/Swap1/SwapHF1". The two swaps have separate folders, since one is read while the
    // other is written.
    run.pathA = tempDir + "/HF/Swap1/SwapHF1";
    run.pathB = tempDir + "/HF/Swap2/SwapHF2";
    run.format = ActiveFormat();
  } else {
    g_ExtAPI.WriteToLog("Generating heightfield by Pomerane method");
  }
  run.gradThreshold = GradThreshold();
  // Rows before the first inflation, such as the peak roughening of Pomerane16, work on the
  // heightfield as PreparePomerane filled it.
  run.cur = hf.GetHandle();

  if (!RunRows(recipe, run, erosion)) {
    Report("Pomerane::" + name + " error:\r\nAn operation has failed");
    // A half-finished heightfield is not kept, and the result is still the false written at the
    // start.
    hf.Free();
    if (recipe.mosaic) {
      swapA.Free();
      swapB.Free();
    }
    return false;
  }
  OnHFGenerated(hf);
  if (recipe.mosaic) {
    // The heightfield is already marked ready; a failed save leaves it for
    // the project to offer saving.
    if (!qProj_AutoSaveMap("HF")) {
      Report("Pomerane::" + name + " error:\r\nCannot save heightfield");
      hf.SetFlag(QEV_MAPFLAG_ISMODIFIED, true);
    }
    // Tried even when saving the map failed. Neither failure makes the recipe fail: the
    // heightfield is complete, so the result below is still true.
    if (!qProj_SaveProjectFile()) {
      Report("Pomerane::" + name + " error:\r\nCannot save project file");
      hf.SetFlag(QEV_MAPFLAG_ISMODIFIED, true);
    }
  }
  if (!SetResult(hRval, true)) return Report(name + " error:\r\n - cannot set rval (2)");
  return true;
}

void RegisterPomerane() {
  for (const SRecipe& recipe : kRecipes) {
    CqFunc func;
    // Pomerane16 becomes callable as "calc.HF.Pomerane16", bound to the export of the plain name.
    // The two spellings must stay the same, or the host cannot find the function.
    func.LoadFuncEx(("calc.HF." + std::string(recipe.name)).c_str(), recipe.name, QEV_TYPE_BOOL, nullptr);
  }
}

}  // namespace vorn::pomerane
