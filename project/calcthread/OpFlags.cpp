// Operation flags: which generation steps are done on the current data, and
// the generation chain that invalidates everything after a repeated step.
#include <strings.h>

#include <string>

#include "core/Report.h"
#include "maps/MapList.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

// Map flag IsInvalid.
constexpr int kMapFlagIsInvalid = 4;

enum class EOpStep { kCascade, kDeleteOnly, kInvalidate };

struct SOpStep {
  EOpStep kind;
  const char* arg;     // operation or map name
  const char* onlyIf;  // bool project setting that must be true, or null
};

struct SOpRule {
  const char* name;
  std::initializer_list<SOpStep> steps;
};

// The generation chain: design map -> heightfield -> sea -> lakes -> water
// table -> attributes -> texture and alpha; heightfield -> normals -> light
// (-> texture when it uses the light); lakes -> light when it uses the water.
const SOpRule kOpRules[] = {
    {"GenDM", {{EOpStep::kCascade, "GenHF", nullptr}, {EOpStep::kInvalidate, "HF", nullptr}}},
    {"GenHF",
     {{EOpStep::kCascade, "FloodSea", nullptr},
      {EOpStep::kInvalidate, "WM", nullptr},
      {EOpStep::kCascade, "GenTN", nullptr},
      {EOpStep::kInvalidate, "TN", nullptr},
      {EOpStep::kInvalidate, "SH", nullptr}}},
    {"FloodSea", {{EOpStep::kCascade, "FloodLakes", nullptr}}},
    {"FloodLakes",
     {{EOpStep::kCascade, "WaterTable", nullptr},
      {EOpStep::kCascade, "GenAM", nullptr},
      {EOpStep::kInvalidate, "AM", nullptr},
      {EOpStep::kInvalidate, "SH", "LM.UseWM"},
      {EOpStep::kCascade, "GenLM", "LM.UseWM"},
      {EOpStep::kInvalidate, "LM", "LM.UseWM"}}},
    {"WaterTable", {{EOpStep::kCascade, "GenAM", nullptr}, {EOpStep::kInvalidate, "AM", nullptr}}},
    {"GenAM",
     {{EOpStep::kCascade, "GenTX", nullptr},
      {EOpStep::kInvalidate, "TX", nullptr},
      {EOpStep::kDeleteOnly, "GenAlpha", nullptr}}},
    {"GenTN", {{EOpStep::kCascade, "GenLM", nullptr}, {EOpStep::kInvalidate, "LM", nullptr}}},
    {"GenLM", {{EOpStep::kCascade, "GenTX", "TX.UseLM"}, {EOpStep::kInvalidate, "TX", "TX.UseLM"}}},
    {"GenTX", {}},
};

std::string OpSettingName(const char* name) { return std::string("Ops.") + name; }

}  // namespace

bool CMapGroup::GetOpFlag(const char* name) const {
  if (!name) {
    ReportError("CMapGroup::GetOpFlag error:\r\n - NULL name argument");
    return false;
  }
  bool state = false;
  if (!GetSetting(OpSettingName(name).c_str(), state)) return false;
  return state;
}

bool CMapGroup::SetOpFlag(const char* name, bool state) {
  if (!name) {
    ReportError("CMapGroup::SetOpFlag error:\r\n - NULL name argument");
    return false;
  }
  if (!SetSetting(OpSettingName(name).c_str(), state)) {
    ReportError("CMapGroup::SetOpFlag error:\r\n - Cannot set flag");
    return false;
  }
  return true;
}

bool CMapGroup::DelOpFlag(const char* name) {
  if (!name) {
    ReportError("CMapGroup::DelOpFlag error:\r\n - NULL name argument");
    return false;
  }
  DelGroupSetting(OpSettingName(name).c_str());
  return true;
}

bool CMapGroup::DelOpsFollowing(const char* name) {
  if (!name) {
    ReportError("CMapGroup::DelOpsFollowing error:\r\n - NULL name argument");
    return false;
  }
  const SOpRule* rule = nullptr;
  for (const SOpRule& r : kOpRules) {
    if (strcasecmp(r.name, name) == 0) rule = &r;
  }
  if (!rule) {
    ReportError("CMapGroup::DelOpsFollowing error:\r\n - Unrecognised OpName");
    return false;
  }
  for (const SOpStep& step : rule->steps) {
    if (step.onlyIf) {
      bool on = false;
      if (!GetSetting(step.onlyIf, on) || !on) continue;
    }
    switch (step.kind) {
      case EOpStep::kCascade:
        DelOpFlag(step.arg);
        DelOpsFollowing(step.arg);
        break;
      case EOpStep::kDeleteOnly: DelOpFlag(step.arg); break;
      case EOpStep::kInvalidate:
        // A map the project does not have is skipped.
        SetMapFlag(step.arg, kMapFlagIsInvalid, 1);
        break;
    }
  }
  return true;
}

}  // namespace vorn
