#pragma once
// The generation, import, derived-map and mosaic-seam steps of the project,
// and their jobs on the calculation thread.
//
// Randomness: a step seeds SeedRand from the seed hook when it starts; the
// hook gives the clock by default, tests install a fixed seed.
#include <cstdint>
#include <functional>

namespace vorn {

class CMapGroup;
class CMapWrap;
class CVarList;

using StepSeedFn = std::function<uint32_t()>;
// Null puts the clock back.
void SetStepSeedHook(StepSeedFn fn);
// Seeds SeedRand from the hook.
void SeedStepRand();

// The heightfield changed: ready and modified, the maps made from it
// invalid, "GenHF" set and the operations after it dropped.
void MarkHeightfieldChanged(CMapGroup& group);

// ---- Derived-map steps ----
// Jobs 4 to 7: the attributes, normals, light and texture maps of the
// project, each backed up first when automatic backups are on. A mosaic
// attributes or light map needs a saved project ("Calculation aborted"
// when the user declines). The light-map step makes the normals first
// when they are missing or invalid.
bool AM_GenMap(CMapGroup& group);
bool TN_GenMap(CMapGroup& group);
bool LM_GenMap(CMapGroup& group);
bool TX_GenMap(CMapGroup& group);
// Job 401: the mask maps of the group state list "MaskGenList" (kept),
// then shows the first of them.
bool MaskGenList(CMapGroup& group);

// ---- Generation steps ----
// Job 2: the heightfield by "HF.Algorithm" ("Fractal", "Perlin",
// "InflateDM16" ... "InflateDM128", any case). The old heightfield is
// freed only once the algorithm (and an inflation recipe) is known.
bool HF_GenMap(CMapGroup& group);
bool HF_NewFractalMap(CMapGroup& group);
// A mosaic of "HF.MosaicSize" tiles when "HF.MosaicFlag" is set.
bool HF_NewPerlinMap(CMapGroup& group);

// A new project around a heightfield read from a map or mosaic file
// (tiles of a foreign format switch to the default heightfield format);
// a failed import leaves no project.
bool HF_ImportFromFile(CMapGroup& group, const char* path);
// A new project around an image read as a heightfield: "FileName",
// "HorizScale", "WrapFlag", "DoVscale" and, with it, "MinAlt", "MaxAlt".
bool HF_ImportFromImage(CMapGroup& group, CVarList* args);
// The random peak field of the random design map: cones on the flat
// heightfield map, rescaled to 0..1; an abort marks the map invalid.
bool HF_GenConeMap(CMapGroup& group, CMapWrap* map, float featureScale);
// Job 1: the design map by "DM.Algorithm" ("PeakDM", any case).
bool DM_GenMap(CMapGroup& group);
bool DM_GenMapRandom(CMapGroup& group);
// The design map from the heightfield, one pixel per heightfield pixel
// (the heightfield is freed) or one per factor x factor pixels (kept).
bool DM_CreateFromHF(CMapGroup& group);
bool DM_CreateFromHF_SubSample(CMapGroup& group, int32_t factor);
// The altitudes of hf, truncated and clamped to +-32000 m, into dm (made
// when not initialised).
bool DM_GenLayer_AltFromHF(CMapGroup& group, CMapWrap* dm, CMapWrap* hf);
// The steering bytes of the design map from its altitudes and settings.
bool DM_GenAuxLayers(CMapGroup& group);
bool DM_GenLayer_Roughness(CMapWrap* dm, int32_t peakRough, int32_t fracRough);
bool DM_GenLayer_Cliffs(CMapWrap* dm, int32_t cliffs);
bool DM_GenLayer_Erosion(CMapWrap* dm, int32_t erosion);
bool DM_GenLayer_SeaSeed(CMapWrap* dm);
bool DM_GenLayer_Lakes(CMapWrap* dm, int32_t lakes);
bool DM_GetAltGradient(CMapWrap* dm, int x, int y, int& gx, int& gy);
bool DM_GetMeanAltDiff(CMapWrap* dm, int x, int y, float& diff);
bool DM_GetMeanAltDiffByIndex(CMapWrap* dm, int64_t index, float& diff);
void DM_AddRoughnessBump(CMapWrap* dm, int x, int y, int r, int peak, int frac);

// ---- Mosaic seams ----
// Re-samples every tile of a mosaic from its own pixels plus the first row
// and column of its neighbours, so that tiles used one by one meet at
// their edges; sets SeamFixFlag and saves the mosaic, also after an abort.
bool FixMosaicSeams(CMapWrap* map);
// Stretches the tiles back (not exactly: a fix and its undo lose detail)
// and clears SeamFixFlag.
bool FixMosaicSeamsUndo(CMapWrap* map);

// Registers the generation steps with the calculation thread (jobs 1, 2,
// 4 to 7 and 401). Idempotent.
bool RegisterGenStepFunctions();

}  // namespace vorn
