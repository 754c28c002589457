/*
 * Converts the range settings of a mask to the values a pane shows and back, and corrects what the
 * user enters. One set of code serves altitude, gradient, water depth and salinity; the kind
 * selects the labels, the limit and the range inside the mask. Gradient is the special case: it is
 * stored as a slope and shown in degrees, so its values pass through tangent and arctangent.
 * Validation works on the pane's units, before the conversion back.
 */
#include "dialogs/masks/MaskRangePane.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "calc/derived/MaskGen.h"

namespace vorn {

namespace {

// Used in both directions, so its shortened value cancels out when an angle is converted and read
// back.
constexpr float kPi = 3.14159f;

// The tangent grows without bound towards 90 degrees. An entered 90 is therefore stored as the
// slope of 89.9, about 573, and shows as 89.9 when read back.
float ClampAngle(float a) { return std::clamp(a, 0.0f, 89.9f); }
float TanDeg(float a) { return std::tan(ClampAngle(a) / 180.0f * kPi); }
float AtanDeg(float t) { return std::atan(t) / kPi * 180.0f; }

}  // namespace

const SMaskRangeFamily& MaskRangeFamily(EMaskRangeKind kind) {
  static const SMaskRangeFamily rows[] = {
      {EMaskRangeKind::Altitude, "Altitude", "Altitude (metres)", false, 0.0f},
      {EMaskRangeKind::Gradient, "Gradient", "Gradient (degrees)", true, 90.0f},
      {EMaskRangeKind::WaterDepth, "Water depth", "Water depth (metres)", false, 0.0f},
      {EMaskRangeKind::Salinity, "Salinity", "Salinity (percent)", true, 100.0f},
  };
  // The kind's numeric value is the row index, so the rows must stay in the order of the enum. A
  // limit of 0 in the last column means that the values themselves are unbounded.
  return rows[int(kind)];
}

FieldTable<SMaskRangeValues> MaskRangePaneFields() {
  using V = SMaskRangeValues;
  // Static, so the rows outlive the call that hands them out.
  static const SField<V> kRows[] = {
      {.member = &V::minFlag, .def = false, .label = "Minimum:"},
      {.member = &V::maxFlag, .def = false, .label = "Maximum:"},
      {.member = &V::min, .def = 0.0f, .label = "Minimum"},
      {.member = &V::minRamp, .def = 0.0f, .label = "MinRamp"},
      {.member = &V::max, .def = 0.0f, .label = "Maximum"},
      {.member = &V::maxRamp, .def = 0.0f, .label = "MaxRamp"},
      {.member = &V::weighting, .def = 100.0f, .label = "Weighting:"},
  };
  return kRows;
}

// Returns a reference into the mask itself: writing through it changes the mask, and it is valid
// only as long as the mask exists. Altitude is handled by the default case.
MaskRange& MaskRangeOf(CMaskGen& mask, EMaskRangeKind kind) {
  switch (kind) {
    case EMaskRangeKind::Gradient: return mask.m_GradRange;
    case EMaskRangeKind::WaterDepth: return mask.m_WtableRange;
    case EMaskRangeKind::Salinity: return mask.m_SalinRange;
    default: return mask.m_AltRange;
  }
}

SMaskRangeValues MaskRangeToPane(EMaskRangeKind kind, const MaskRange& r) {
  SMaskRangeValues v;
  v.minFlag = r.MinFlag;
  v.maxFlag = r.MaxFlag;
  v.weighting = r.Weighting * 100.0f;
  if (kind == EMaskRangeKind::Gradient) {
    v.min = AtanDeg(r.Min);
    // A ramp in degrees is the difference of two converted angles, as the arctangent is not
    // linear. Slope 1 with a bevel of 0.732 gives 60 - 45 = 15 degrees. The maximum's ramp runs
    // downwards, hence the subtraction there.
    v.minRamp = AtanDeg(r.Min + r.MinBevel) - v.min;
    v.max = AtanDeg(r.Max);
    v.maxRamp = v.max - AtanDeg(r.Max - r.MaxBevel);
  } else {
    v.min = r.Min;
    v.minRamp = r.MinBevel;
    v.max = r.Max;
    v.maxRamp = r.MaxBevel;
  }
  return v;
}

void PaneToMaskRange(EMaskRangeKind kind, const SMaskRangeValues& v, MaskRange& r) {
  r.MinFlag = v.minFlag;
  r.MaxFlag = v.maxFlag;
  r.Weighting = v.weighting / 100.0f;
  if (kind == EMaskRangeKind::Gradient) {
    r.Min = TanDeg(v.min);
    // Needs r.Min already converted. The far end of the ramp is clamped like any angle, so a
    // minimum of 80 with a ramp of 20 ends at 89.9, not at 100.
    r.MinBevel = TanDeg(v.min + v.minRamp) - r.Min;
    r.Max = TanDeg(v.max);
    r.MaxBevel = r.Max - TanDeg(v.max - v.maxRamp);
  } else {
    r.Min = v.min;
    r.MinBevel = v.minRamp;
    r.Max = v.max;
    r.MaxBevel = v.maxRamp;
  }
}

// Makes at most one kind of correction per call and then returns false with its message, so a pane
// with several errors needs several passes. The values are changed in place.
bool ValidateMaskRange(EMaskRangeKind kind, SMaskRangeValues& v, std::string& message) {
  auto fail = [&](const std::string& text) {
    message = "Invalid parameter: " + text;
    return false;
  };
  if (v.weighting < 0) {
    v.weighting = 0;
    return fail("Weighting must be 0 or greater!");
  }
  if (v.weighting > 100) {
    v.weighting = 100;
    return fail("Weighting must be 100 or lower!");
  }
  const float L = MaskRangeFamily(kind).limit;
  const std::string limit = L == 90.0f ? "90" : "100";
  if (L > 0) {
    // Each bound with its own three checks, the minimum's first.
    struct Bound {
      bool used;
      // References, so that a correction made in the loop lands in the caller's values.
      float& value;
      float& ramp;
      const char* name;
      const char* rampName;
    } bounds[] = {{v.minFlag, v.min, v.minRamp, "Minimum", "MinRamp"}, {v.maxFlag, v.max, v.maxRamp, "Maximum", "MaxRamp"}};
    for (Bound& b : bounds) {
      if (!b.used) continue;
      if (b.value < 0) {
        b.value = 0;
        return fail(std::string(b.name) + " must be 0 or greater!");
      }
      if (b.value > L) {
        b.value = L;
        return fail(std::string(b.name) + " must be " + limit + " or smaller!");
      }
      if (b.ramp < 0) {
        b.ramp = 0;
        return fail(std::string(b.rampName) + " must be 0 or greater!");
      }
    }
  } else {
    // Without a limit, negative bounds such as depths below zero altitude are valid; only the
    // ramps must not be negative.
    if (v.minFlag && v.minRamp < 0) {
      v.minRamp = 0;
      return fail("MinRamp must be 0 or greater!");
    }
    if (v.maxFlag && v.maxRamp < 0) {
      v.maxRamp = 0;
      return fail("MaxRamp must be 0 or greater!");
    }
  }
  // The remaining checks compare the two bounds and mean nothing unless both are in use.
  if (!v.minFlag || !v.maxFlag) return true;
  if (v.max < v.min) {
    std::swap(v.min, v.max);
    // Each ramp moves along with its bound. The flags need no swap, as both are set here.
    std::swap(v.minRamp, v.maxRamp);
    return fail("Maximum must be greater than minimum!");
  }
  const float span = v.max - v.min;
  const float ramps = v.minRamp + v.maxRamp;
  if (span < ramps) {
    if (span <= 0) {
      v.minRamp = v.maxRamp = 0;
    } else {
      // Shrinks both ramps in proportion until they just meet: a span of 10 with ramps 15 and 5
      // gives a factor of 0.5 and ramps 7.5 and 2.5.
      const float k = span / ramps;
      v.minRamp *= k;
      v.maxRamp *= k;
    }
    return fail("Minimum and maximum ramps overlap!");
  }
  return true;
}

// Clamping comes before the conversion to int, so huge or infinite values end at a limit; NaN
// would pass the clamp and is caught first. In 0..100, 37.9 gives 37. lo must not exceed hi.
int MaskSliderPos(float value, int lo, int hi) {
  if (std::isnan(value)) return lo;
  const float t = std::trunc(std::clamp(value, float(lo), float(hi)));
  return int(t);
}

}  // namespace vorn
