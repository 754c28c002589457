// Map operations run as calculations (resample, crop, and the heightfield
// operations whose steps the calculation layer registers). A job code
// carries no arguments, so the starter pushes them as one entry onto a
// named stack of the group state list (project/calcthread/ArgStack.h) and
// the job's step takes the last entry.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarText.h"
#include "core/hostui/HostUi.h"
#include "maps/MapList.h"
#include "maps/MapOps.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/ArgStack.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

namespace {

// The starter and its step must use the same stack name, or the step finds no entry.
constexpr const char* kResampleStack = "Resample";
constexpr const char* kCropStack = "Crop";

// The maps a changed design map or heightfield leaves out of date.
constexpr const char* kInvalidAfterDM[] = {"HF", "WM", "WS", "AM", "TN", "LM", "TX"};
// Each list names the other maps and leaves out the one that was changed: the design map is stale
// after a heightfield change, and the other way round.
constexpr const char* kInvalidAfterHF[] = {"DM", "WM", "WS", "AM", "TN", "LM", "TX"};

// Flags of the map operations for the "ShowProg" item.
uint32_t ProgressFlags(bool showProg) { return showProg ? MAPOP_PROJECT_PROGRESS : 0u; }

// Jobs 1001 and 1002 have no map in the job table, because the map to show is whichever
// destination the starter queued. Their steps therefore call this themselves, with the name read
// from the map.
void ShowMapInView(CMapWrap* map) {
  std::string name = map->GetMapName();
  CHostUiCall().View().ShowMap(name, true, false);
}

}  // namespace

// Queues a resize for ResampleThreadProc, which does the work later on the calculation thread. A
// horizScale of zero or less leaves the destination's horizontal scale as it is. The map pointers
// travel in the entry, so both maps must still exist when the job runs.
bool CMapGroup::ResampleThreaded(CMapWrap* src, CMapWrap* dest, int32_t nxNew, int32_t nyNew, float horizScale,
                                 bool fixAllScales) {
  // Checked before queueing: a worker still alive could otherwise take the
  // entry as its own.
  if (!ReadyForNewJob()) return false;
  return PushArgsAndStart(*this, "ResampleThreaded", kResampleStack, kJobResample, [&](CVarList& entry) {
    // The step reads these items back by name and type, so a change here must be matched in
    // ResampleThreadProc. The chain stops at the first item that cannot be added and reports
    // false.
    return entry.AddValueT<int32_t>("nxNew", nxNew) && entry.AddValueT<int32_t>("nyNew", nyNew) &&
           entry.AddValueT<bool>("FixAllScales", fixAllScales) && entry.AddValueT<float>("HorizScale", horizScale) &&
           AddMapArg(entry, "SrcMapPtr", src) && AddMapArg(entry, "DestMapPtr", dest) &&
           entry.AddValueT<bool>("ShowProg", true);
  });
}

// Queues a crop for CropThreadProc. Note the order of the bounds: both x values, then both y
// values. They are inclusive and are turned into a width and height only in the step.
bool CMapGroup::CropThreaded(CMapWrap* src, CMapWrap* dest, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  if (!ReadyForNewJob()) return false;
  return PushArgsAndStart(*this, "CropThreaded", kCropStack, kJobCrop, [&](CVarList& entry) {
    return entry.AddValueT<int32_t>("x1", x1) && entry.AddValueT<int32_t>("x2", x2) &&
           entry.AddValueT<int32_t>("y1", y1) && entry.AddValueT<int32_t>("y2", y2) &&
           AddMapArg(entry, "SrcMapPtr", src) && AddMapArg(entry, "DestMapPtr", dest) &&
           entry.AddValueT<bool>("ShowProg", true);
  });
}

namespace {
// Queues an operation on the project's heightfield; false without a message
// when there is none.
bool StartHFJob(CMapGroup& group, const char* func, const char* stack, int32_t job,
                const std::function<bool(CVarList&)>& fill) {
  // The heightfield is looked up when the job is queued, not when it runs, so the job works on the
  // map the project had at that moment. Callers have already passed ReadyForNewJob, which this
  // helper does not repeat.
  CMapWrap* hf = nullptr;
  if (!GetMap("HF", &hf) || !hf) return false;
  // The operation's own items go in first and the map last, as "MapPtr". The lambda refers to
  // locals of this call, so it must not be kept beyond it.
  return PushArgsAndStart(group, func, stack, job,
                          [&](CVarList& entry) { return fill(entry) && AddMapArg(entry, "MapPtr", hf); });
}
}  // namespace

// Like the other heightfield starters, this one has a stack of its own, so its entry cannot be
// taken by the step of a different operation. The two altitudes go into the entry as given.
bool CMapGroup::HF_ClampMapThreaded(float minAlt, float maxAlt) {
  if (!ReadyForNewJob()) return false;
  return StartHFJob(*this, "HF_ClampMapThreaded", "HF.Clamp", kJobHF_Clamp, [&](CVarList& entry) {
    return entry.AddValueT<float>("MinAlt", minAlt) && entry.AddValueT<float>("MaxAlt", maxAlt);
  });
}

// Queues the clip altitude, the altitude to set and the mode without interpreting them; their
// meaning belongs to the step of kJobHF_Clip.
bool CMapGroup::HF_ClipMapThreaded(float clipAlt, float setAlt, int32_t clipMode) {
  if (!ReadyForNewJob()) return false;
  return StartHFJob(*this, "HF_ClipMapThreaded", "HF.Clip", kJobHF_Clip, [&](CVarList& entry) {
    return entry.AddValueT<float>("ClipAlt", clipAlt) && entry.AddValueT<float>("SetAlt", setAlt) &&
           entry.AddValueT<int32_t>("ClipMode", clipMode);
  });
}

bool CMapGroup::HF_GradFilterThreaded(float threshold, int32_t nLevels) {
  if (!ReadyForNewJob()) return false;
  return StartHFJob(*this, "HF_GradFilterThreaded", "HF.GradFilter", kJobHF_GradFilter, [&](CVarList& entry) {
    return entry.AddValueT<float>("Threshold", threshold) && entry.AddValueT<int32_t>("nLevels", nLevels);
  });
}

// Takes the same two items as the gradient filter, but the stack and job code differ, and these
// two must be changed together.
bool CMapGroup::HF_CurvFilterThreaded(float threshold, int32_t nLevels) {
  if (!ReadyForNewJob()) return false;
  return StartHFJob(*this, "HF_CurvFilterThreaded", "HF.CurvFilter", kJobHF_CurvFilter, [&](CVarList& entry) {
    return entry.AddValueT<float>("Threshold", threshold) && entry.AddValueT<int32_t>("nLevels", nLevels);
  });
}

// Needs the design map as well as the heightfield, so it does not go through StartHFJob. The maps
// are stored as "pHF" and "pDM" rather than "MapPtr", and if either is absent the call returns
// false before anything is queued.
bool CMapGroup::HF_InflateThreaded(int32_t nLevels) {
  if (!ReadyForNewJob()) return false;
  CMapWrap* hf = nullptr;
  CMapWrap* dm = nullptr;
  if (!GetMap("HF", &hf) || !hf || !GetMap("DM", &dm) || !dm) return false;
  return PushArgsAndStart(*this, "HF_InflateThreaded", "HF.Inflate", kJobHF_Inflate, [&](CVarList& entry) {
    return entry.AddValueT<int32_t>("nLevels", nLevels) && AddMapArg(entry, "pHF", hf) && AddMapArg(entry, "pDM", dm);
  });
}

bool CMapGroup::ResampleThreadProc() {
  // entryVar owns the entry from here on. The list reference and the reader below point into it,
  // so it has to live until the step returns.
  std::unique_ptr<CVar> entryVar = TakeArgs(*this, "ResampleThreadProc", kResampleStack);
  if (!entryVar) return false;
  const CVarList& entry = *entryVar->As<CVarList>();
  CArgReader args("ResampleThreadProc", entry);
  int32_t nx = 0, ny = 0;
  bool fixAll = false;
  float scale = 0.0f;
  CMapWrap* src = nullptr;
  CMapWrap* dest = nullptr;
  // These six items are required and one that cannot be read ends the job before any map is
  // touched. "ShowProg" is optional and counts as true when absent.
  if (!args.Value("nxNew", nx) || !args.Value("nyNew", ny) || !args.Value("FixAllScales", fixAll) ||
      !args.Value("HorizScale", scale) || !args.Map("SrcMapPtr", &src) || !args.Map("DestMapPtr", &dest)) {
    return false;
  }
  bool showProg = entry.ValueOr<bool>("ShowProg", true);

  bool ok = calc_map_Resize(src, dest, nx, ny, ProgressFlags(showProg));
  if (scale > 0.0f) dest->SetHorizScale(scale);
  // Only a successful resize of the design map or heightfield reaches the project's settings. For
  // example, "DM" resized to 2048 by 1024 marks the seven maps from "HF" to "TX" invalid and sets
  // DM.nx to 2048 and DM.ny to 1024. The name is taken from the source map and compared without
  // regard to case; other maps change no flags or settings here.
  if (ok) {
    std::string name = src->GetMapName();
    if (vartext::EqualNoCase(name, "DM")) {
      for (const char* map : kInvalidAfterDM) SetMapFlag(map, MAPFLAG_IsInvalid, true);
      SetSetting<int32_t>("DM.nx", nx);
      SetSetting<int32_t>("DM.ny", ny);
    } else if (vartext::EqualNoCase(name, "HF")) {
      for (const char* map : kInvalidAfterHF) SetMapFlag(map, MAPFLAG_IsInvalid, true);
      SetSetting<int32_t>("HF.nx", nx);
      SetSetting<int32_t>("HF.ny", ny);
    }
  }
  // Comes after SetHorizScale, so the destination already carries its new scale when the project's
  // scales are brought into line.
  if (fixAll) FixMapScales();
  ShowMapInView(dest);
  return ok;
}

bool CMapGroup::CropThreadProc() {
  std::unique_ptr<CVar> entryVar = TakeArgs(*this, "CropThreadProc", kCropStack);
  if (!entryVar) return false;
  const CVarList& entry = *entryVar->As<CVarList>();
  CArgReader args("CropThreadProc", entry);
  int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  CMapWrap* src = nullptr;
  CMapWrap* dest = nullptr;
  if (!args.Value("x1", x1) || !args.Value("x2", x2) || !args.Value("y1", y1) || !args.Value("y2", y2) ||
      !args.Map("SrcMapPtr", &src) || !args.Map("DestMapPtr", &dest)) {
    return false;
  }
  bool showProg = entry.ValueOr<bool>("ShowProg", true);
  // The bounds are inclusive; a span that does not fit an int is no area.
  auto span = [](int32_t lo, int32_t hi) {
    // Computed in 64 bits because the inclusive count can exceed an int. Bounds 10 and 19 give 10;
    // 20 and 10 give -9, returned as 0; 0 and 2147483647 give 2147483648, also returned as 0.
    int64_t n = int64_t(hi) - lo + 1;
    return (n > 0 && n <= std::numeric_limits<int32_t>::max()) ? int32_t(n) : 0;
  };
  // The area is written from the destination's origin, so the source pixel (x1, y1) lands at (0,
  // 0).
  bool ok = calc_map_CopyArea(src, x1, y1, span(x1, x2), span(y1, y2), dest, 0, 0, ProgressFlags(showProg));
  ShowMapInView(dest);
  return ok;
}

}  // namespace vorn
