// What the calculation commands make of the user's entries: the scale
// prompt's text, the smoothing settings, the design-map resize.
#include <charconv>
#include <cmath>
#include <limits>

#include "app/commands/CalcCommands.h"
#include "core/ComboSelector.h"
#include "core/FileUtils.h"
#include "core/StrFormat.h"
#include "core/VarList.h"

namespace vorn {

// Turns typed scale text into a number and back, and checks the entries for smoothing and for the
// design-map resize. CleanScaleText drops separators and refuses foreign characters,
// ParseScaleText reads a cleaned text, and FormatScaleText picks the decimals for showing a scale.
// For smoothing, GetFilterKind supplies the defaults that AddMissingFilterItems fills in, and
// CheckFilterValues brings the threshold to a gradient. The two Check functions answer false with
// a message, while ParseScaleText answers 0 for text it cannot read.
bool CleanScaleText(const std::string& text, std::string& cleaned) {
  cleaned.clear();
  for (char c : text) {
    if (c == '\0') break;
    if (c == ',' || c == ' ') continue;
    // std::from_chars takes no leading plus, so it is dropped here: "+1,250.5" becomes "1250.5".
    if (c == '+' && cleaned.empty()) continue;
    if (c == '-' && cleaned.empty()) {
      cleaned += c;
      continue;
    }
    if (c == '.' || (c >= '0' && c <= '9')) {
      cleaned += c;
      continue;
    }
    return false;
  }
  return true;
}

// Reading stops at the first character that does not fit, so "1.2.3" gives 1.2. A typed zero and a
// failure both come back as 0.
float ParseScaleText(const std::string& cleaned) {
  double value = 0.0;
  const char* first = cleaned.data();
  const char* last = first + cleaned.size();
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (ec != std::errc() || end == first) return 0.0f;
  // A number beyond a float's range would become infinite: treated as no
  // number at all, so that it gets the warning instead of a scale.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return 0.0f;
  return static_cast<float>(value);
}

std::string FormatScaleText(float scale) {
  // Zero, negatives, NaN and infinity leave here, because their logarithm could not be cast to an
  // int below.
  if (!(scale > 0.0f) || !std::isfinite(scale)) return StrFormat("%f", double(scale));
  // 250 gives 2 and prints "250"; 12.5 gives 1 and prints "12.50"; 0.5 goes from -0.3 to 0 and
  // prints "0.500".
  const int digits = static_cast<int>(std::log10(double(scale)));  // truncated towards 0
  if (digits >= 2) return StrFormat("%.0f", double(scale));
  if (digits == 1) return StrFormat("%.2f", double(scale));
  if (digits == 0) return StrFormat("%.3f", double(scale));
  return StrFormat("%f", double(scale));
}

const SFilterKind& GetFilterKind(bool curvature) {
  static const SFilterKind kGradient{"Presets.Dialogs.DiffFilterHF.LastUsed", "Degrees|Gradient", 10};
  static const SFilterKind kCurvature{"Presets.Dialogs.CurvFilterHF.LastUsed", "Degrees/metre|Gradient/metre", 1};
  return curvature ? kCurvature : kGradient;
}

// Items already in the list keep their values; only absent ones get a default.
void AddMissingFilterItems(CVarList& list, const SFilterKind& kind) {
  if (list.FindItemA("Slope threshold") < 0) list.AddValueT<float>("Slope threshold", 0.0f);
  if (list.FindItemA("Threshold units") < 0) {
    CComboSelector* units = nullptr;
    if (list.CreateData(VarID_combosel, "Threshold units", reinterpret_cast<void**>(&units)) && units) {
      units->Options = kind.unitOptions;
      const std::string options = kind.unitOptions;
      // The default is the text before the first bar, such as "Degrees".
      units->Selection = options.substr(0, options.find('|'));
    }
  }
  if (list.FindItemA("Max iterations") < 0) list.AddValueT<int32_t>("Max iterations", kind.defaultIterations);
}

float DegreesToGradient(float degrees) { return float(std::tan(double(degrees) * 3.14159 / 180.0)); }

bool CheckFilterValues(float threshold, bool degrees, int iterations, float& filterThreshold, std::string& message) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(threshold >= 0.0f)) {
    message = "Error: Threshold must be greater than or equal to 0";
    return false;
  }
  if (iterations <= 0) {
    message = "Error: Max iterations must be greater than 0";
    return false;
  }
  if (degrees) {
    if (!(threshold < 90.0f)) {
      message = "Error: Threshold must be less than 90 degrees";
      return false;
    }
    // 45 degrees becomes about 1. The limit below 90 keeps the tangent from blowing up or turning
    // negative.
    filterThreshold = DegreesToGradient(threshold);
  } else {
    filterThreshold = threshold;
  }
  return true;
}

bool CheckDesignResize(SDesignResize& r, std::string& error) {
  const char* head = "CMainFrame::OnCalcDM_Resize error:\r\n - ";
  if (r.ratio <= 0) {
    error = head + StrFormat("invalid DM resolution (%d)", r.ratio);
    return false;
  }
  if (r.mosaic && r.tileSize <= 0) {
    error = head + StrFormat("invalid HF mosaic tile size (%d)", r.tileSize);
    return false;
  }
  if (!(r.horizScale > 0.0f)) {
    error = head + StrFormat("invalid HF horizontal scale (%fm)", double(r.horizScale));
    return false;
  }
  if (r.hfWidth <= 0 || r.hfHeight <= 0) {
    error = head + StrFormat("invalid HF size (%d x %d)", r.hfWidth, r.hfHeight);
    return false;
  }
  // Integer division drops the remainder: 1025 at ratio 32 gives 32, while 16 gives 0 and is
  // refused below.
  r.dmWidth = r.hfWidth / r.ratio;
  r.dmHeight = r.hfHeight / r.ratio;
  if (r.dmWidth <= 0 || r.dmHeight <= 0) {
    error = head + StrFormat("invalid DM size (%d x %d)", r.dmWidth, r.dmHeight);
    return false;
  }
  return true;
}

std::string MaskMapName(int n, const std::string& maskName) {
  return StrFormat("Mask%d_%s", n, StripExt(StripDir(maskName)).c_str());
}

}  // namespace vorn
