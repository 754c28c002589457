/*
 * Runs queued heightfield edits on the calculation thread, with one step function per operation.
 * Each step hands RunHFJob a lambda that unpacks its own arguments and calls the matching calc
 * function, while RunHFJob owns the stack entry and does the flag handling they share. Two
 * outcomes are kept apart: the lambda's return value says whether the arguments could be read, and
 * its result reference says whether the calculation succeeded. RegisterHeightfieldJobs ties the
 * steps to their job ids.
 */
#include "calc/heightfield/HFJobs.h"

#include <memory>

#include "calc/heightfield/HFFilters.h"
#include "calc/heightfield/HFRange.h"
#include "maps/MapList.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/ArgStack.h"
#include "project/calcthread/CalcJobs.h"

namespace vorn {

namespace {

// The maps a changed heightfield leaves out of date.
constexpr const char* kDerivedMaps[] = {"WM", "WS", "AM", "TN", "LM", "TX"};

// Takes the entry, lets read() read its items in order (the map last) and
// run the calculation; read() gives false when an item is wrong (reported,
// no flags change). ran receives the calculation's result.
template <class Read>
bool RunHFJob(CMapGroup& group, const char* proc, const char* stack, Read read) {
  // Holds the entry until this function returns, so it outlives both args and the calculation that
  // read() runs.
  std::unique_ptr<CVar> entryVar = TakeArgs(group, proc, stack);
  if (!entryVar) return false;
  CArgReader args(proc, *entryVar->As<CVarList>());
  CMapWrap* map = nullptr;
  bool result = false;
  // A false from read() can leave map null, so it has to return before the flag call below
  // dereferences it.
  if (!read(args, map, result)) return false;
  if (result)
    for (const char* name : kDerivedMaps) SetMapFlag(name, MAPFLAG_IsInvalid, true);
  // Reached after a failed calculation too, since read() returns true once the arguments were
  // good.
  map->SetMapFlag(MAPFLAG_IsModified, true);
  return result;
}

}  // namespace

bool HF_ClampMapThreadProc(CMapGroup& group) {
  return RunHFJob(group, "HF_ClampMapThreadProc", "HF.Clamp", [](CArgReader& args, CMapWrap*& map, bool& result) {
    float lo = 0, hi = 0;
    // The chain stops at the first item that cannot be read, so the calculation never starts with
    // a default left in lo or hi.
    if (!args.Value("MinAlt", lo) || !args.Value("MaxAlt", hi) || !args.Map("MapPtr", &map)) return false;
    result = calc_HF_ClampMap(map, lo, hi, true);
    return true;
  });
}

bool HF_ScaleMapThreadProc(CMapGroup& group) {
  return RunHFJob(group, "HF_ScaleMapThreadProc", "HF.Scale", [](CArgReader& args, CMapWrap*& map, bool& result) {
    float factor = 0;
    if (!args.Value("Factor", factor) || !args.Map("MapPtr", &map)) return false;
    result = calc_HF_ScaleMap(map, factor, true);
    return true;
  });
}

bool HF_ShiftMapThreadProc(CMapGroup& group) {
  return RunHFJob(group, "HF_ShiftMapThreadProc", "HF.Shift", [](CArgReader& args, CMapWrap*& map, bool& result) {
    float offset = 0;
    if (!args.Value("Offset", offset) || !args.Map("MapPtr", &map)) return false;
    result = calc_HF_ShiftMap(map, offset, true);
    return true;
  });
}

bool HF_ClipMapThreadProc(CMapGroup& group) {
  return RunHFJob(group, "HF_ClipMapThreadProc", "HF.Clip", [](CArgReader& args, CMapWrap*& map, bool& result) {
    float clipAlt = 0, setAlt = 0;
    int32_t mode = 0;
    if (!args.Value("ClipAlt", clipAlt) || !args.Value("SetAlt", setAlt) || !args.Value("ClipMode", mode) ||
        !args.Map("MapPtr", &map))
      return false;
    result = calc_HF_ClipMap(map, clipAlt, setAlt, mode, true);
    return true;
  });
}

bool HF_GradFilterThreadProc(CMapGroup& group) {
  return RunHFJob(
      group, "HF_GradFilterThreadProc", "HF.GradFilter", [](CArgReader& args, CMapWrap*& map, bool& result) {
        float threshold = 0;
        int32_t levels = 0;
        if (!args.Value("Threshold", threshold) || !args.Value("nLevels", levels) || !args.Map("MapPtr", &map))
          return false;
        // The order flips here: the entry is read as Threshold then nLevels, but the filter takes
        // levels first. Both are numbers, so swapping them would still compile and convert.
        result = calc_HF_GradFilter(map, levels, threshold, true, nullptr);
        return true;
      });
}

bool HF_CurvFilterThreadProc(CMapGroup& group) {
  return RunHFJob(
      group, "HF_CurvFilterThreadProc", "HF.CurvFilter", [](CArgReader& args, CMapWrap*& map, bool& result) {
        float threshold = 0;
        int32_t levels = 0;
        if (!args.Value("Threshold", threshold) || !args.Value("nLevels", levels) || !args.Map("MapPtr", &map))
          return false;
        result = calc_HF_CurvFilter(map, 1, levels, threshold, 1, nullptr, nullptr, nullptr);
        return true;
      });
}

bool RegisterHeightfieldJobs() {
  // Each later call stands to the left of && so that it runs even when ok is already false. With
  // ok first, a failure for Clamp would leave the other five unregistered.
  bool ok = RegisterCalcStep(kJobHF_Clamp, HF_ClampMapThreadProc);
  ok = RegisterCalcStep(kJobHF_Scale, HF_ScaleMapThreadProc) && ok;
  ok = RegisterCalcStep(kJobHF_Shift, HF_ShiftMapThreadProc) && ok;
  ok = RegisterCalcStep(kJobHF_Clip, HF_ClipMapThreadProc) && ok;
  ok = RegisterCalcStep(kJobHF_GradFilter, HF_GradFilterThreadProc) && ok;
  ok = RegisterCalcStep(kJobHF_CurvFilter, HF_CurvFilterThreadProc) && ok;
  return ok;
}

}  // namespace vorn
