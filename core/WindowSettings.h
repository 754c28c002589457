#pragma once
// Window settings per screen resolution, standard fonts and dialog units:
// the parts that need a display ask the display metrics of the window
// services (IDisplayMetrics, core/hostui/HostUi.h). Without a GUI (tests,
// scripts) the screen is 96 DPI, fonts are plain descriptions and text
// metrics come from a fixed 8 x 16 cell.
#include <string>

#include "core/TypeIds.h"

namespace vorn {

// The six settings of a standard font ("Display.Windows.Common.Fonts.%s").
struct SStdFontDesc {
  std::string family = "Times New Roman";
  int height = 15;
  int width = 5;
  int weight = 400;
  bool italic = false;
};

// A standard font made from its settings, once per name and process. The
// GUI's display metrics may attach their own font object (a QFont) as
// `native`; the font is owned
// by the application and lives until it is destroyed.
class CStdFont {
 public:
  // makeNative: ask the display metrics for their font object.
  explicit CStdFont(const SStdFontDesc& desc, bool makeNative = true);
  ~CStdFont();
  CStdFont(const CStdFont&) = delete;
  CStdFont& operator=(const CStdFont&) = delete;

  const SStdFontDesc& Desc() const { return m_Desc; }
  void* Native() const { return m_Native; }

 private:
  SStdFontDesc m_Desc;
  void* m_Native = nullptr;
};

// Type 305 ("font") holds a CStdFont.
VORN_VARTYPEOF(CStdFont, VarID_font);

// The window's horizontal resolution; 96 without a GUI.
int GetWndDPI(const void* window);

// Conversions between pixels and dialog units in the window's current font.
void PixelsToDLU(const void* window, int pixelW, int pixelH, int& dluW, int& dluH);
void DLUToPixels(const void* dialog, int dluW, int dluH, int& pixelW, int& pixelH);
// The arithmetic of both, from a measured font (average letter width, height).
void PixelsToDLUFromMetrics(float avgCharWidth, int height, int pixelW, int pixelH, int& dluW, int& dluH);
void DLUToPixelsFromMetrics(float avgCharWidth, int height, int dluW, int dluH, int& pixelW, int& pixelH);

// Scales a window setting stored for 96 DPI to `dpi` in place. Byte, int and
// float scale (bytes clamp to 255, ints to their range); false for any other
// type, the value left as it was.
bool ScaleWndSettingForDPI(int typeId, void* value, int dpi);

// The settings path of a window setting: "Display.Windows" + class + resolution
// + name. False for an invalid class.
bool MakeWndSettingPath(int wndClass, int dpi, const char* name, std::string& path);

}  // namespace vorn
