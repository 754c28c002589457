/*
 * Converts between pixels and dialog units, scales settings by DPI, builds their settings paths
 * and holds a font's native object. Whatever depends on the display is asked through
 * CHostUiCall().Metrics(), and an unusable answer is replaced by fixed defaults. The two
 * FromMetrics functions are pure arithmetic, so they also work with metrics measured elsewhere.
 */
#include "core/WindowSettings.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"

namespace vorn {

namespace {
// Type ids of the scalable setting types.
constexpr int kTypeByte = 5;
constexpr int kTypeInt = 7;
constexpr int kTypeFloat = 9;

// Headless text metrics: a fixed 8 x 16 character cell.
constexpr float kHeadlessAvgWidth = 8.0f;
constexpr int kHeadlessHeight = 16;

void GetMetrics(const void* window, float& avg, int& height) {
  avg = kHeadlessAvgWidth;
  height = kHeadlessHeight;
  float a = 0;
  int h = 0;
  // Both values are taken together or not at all; the positive check also keeps
  // PixelsToDLUFromMetrics from dividing by zero.
  if (CHostUiCall().Metrics().GetFontMetrics(window, a, h) && a > 0 && h > 0) {
    avg = a;
    height = h;
  }
}

int TruncToInt(double v) {
  // Only NaN differs from itself. Converting NaN or an out-of-range double to int is undefined,
  // hence this test and the clamps.
  if (!(v == v)) return 0;
  if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(std::trunc(v));
}
}  // namespace

CStdFont::CStdFont(const SStdFontDesc& desc, bool makeNative) : m_Desc(desc) {
  if (makeNative) m_Native = CHostUiCall().Metrics().CreateFont(desc);
}

CStdFont::~CStdFont() {
  // The class cannot be copied, so each native font is destroyed once.
  if (m_Native) CHostUiCall().Metrics().DestroyFont(m_Native);
}

int GetWndDPI(const void* window) {
  int dpi = CHostUiCall().Metrics().GetWndDPI(window);
  return dpi > 0 ? dpi : 96;
}

void PixelsToDLUFromMetrics(float avg, int height, int pixelW, int pixelH, int& dluW, int& dluH) {
  // With the 8 x 16 cell, 100 x 100 pixels give 51.65 and 50, truncated and raised by one to 52 x
  // 51 units.
  dluW = 1 + TruncToInt(4.0 * pixelW / double(avg) * 1.033);
  dluH = 1 + TruncToInt(8.0 * pixelH / double(height));
}

void DLUToPixelsFromMetrics(float avg, int height, int dluW, int dluH, int& pixelW, int& pixelH) {
  // Divides the 1.033 out again. Because of the added one, 52 x 51 units come back as 100 x 102
  // pixels, not 100 x 100.
  pixelW = TruncToInt(double(avg) * dluW * 0.25 / 1.033);
  pixelH = TruncToInt(double(height) * dluH * 0.125);
}

void PixelsToDLU(const void* window, int pixelW, int pixelH, int& dluW, int& dluH) {
  float avg;
  int h;
  GetMetrics(window, avg, h);
  PixelsToDLUFromMetrics(avg, h, pixelW, pixelH, dluW, dluH);
}

void DLUToPixels(const void* dialog, int dluW, int dluH, int& pixelW, int& pixelH) {
  float avg;
  int h;
  GetMetrics(dialog, avg, h);
  DLUToPixelsFromMetrics(avg, h, dluW, dluH, pixelW, pixelH);
}

bool ScaleWndSettingForDPI(int typeId, void* value, int dpi) {
  // The caller must pass a value whose real type matches typeId, as the casts below cannot check
  // it.
  if (!value) return false;
  const float f = float(double(dpi) / 96.0);
  switch (typeId) {
    case kTypeByte: {
      auto* b = static_cast<uint8_t*>(value);
      // Clamped rather than wrapped: 200 at 144 DPI is 255, not 44.
      float v = float(*b) * f;
      *b = v >= 255.0f ? uint8_t(255) : v <= 0.0f ? uint8_t(0) : uint8_t(v);
      return true;
    }
    case kTypeInt: {
      // The result is cut toward zero: 15 at 120 DPI is 18.75, stored as 18.
      auto* i = static_cast<int32_t*>(value);
      *i = TruncToInt(double(float(*i) * f));
      return true;
    }
    case kTypeFloat: {
      auto* x = static_cast<float*>(value);
      *x = *x * f;
      return true;
    }
    default: return false;
  }
}

bool MakeWndSettingPath(int wndClass, int dpi, const char* name, std::string& path) {
  static const char* const kClasses[] = {".Common", ".Wizards", ".Dialogs"};
  // The bounds must follow kClasses; on failure path is left untouched.
  if (wndClass < 0 || wndClass > 2) return false;
  path = "Display.Windows";
  path += kClasses[wndClass];
  // Zero and negatives other than -1 add no resolution part. Class 0 at 120 DPI with name "X"
  // gives "Display.Windows.Common.120DPI.X".
  if (dpi == -1)
    path += ".DLU";
  else if (dpi > 0)
    path += StrFormat(".%dDPI", dpi);
  path += StrFormat(".%s", name ? name : "");
  return true;
}

}  // namespace vorn
