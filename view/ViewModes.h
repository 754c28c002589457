#pragma once
// The codes of the view's display modes and mouse modes. Scripts and files
// see the numbers (view.GetDisplayMode, view.SetMouseMode): they are fixed.
// The code names them; view/tools/MouseTools.cpp holds the one table that
// says what each mouse mode does.
//
// Threads: constants.

namespace vorn {

// How the shown map is coloured: chosen by its name, then by its type
// (DisplayModeForMap).
enum EDisplayMode : int {
  kDisplayNone = 0,  // no map shown yet, or a type the view does not know
  kDisplayDM = 100,  // the design map
  kDisplayHF = 200,  // a heightfield
  kDisplayTN = 300,  // normals
  kDisplayAM = 400,  // the attributes map
  kDisplayWM = 500,  // the water map
  kDisplayWS = 510,  // the salinity map "WS"
  kDisplayLM = 600,  // the light map "LM"
  kDisplayTX = 700,  // the texture map "TX"
  kDisplayByte = 1000,
  kDisplayWord = 1100,
  kDisplayRgb = 1200,   // any other RGB map
  kDisplayRgba = 1300,  // RGBA and 32-bit maps
};

// What the left button does on the map.
enum EMouseMode : int {
  kMouseInfo = 0,  // pixel information and pan
  kMouseZoom = 1,
  kMouseRuler = 2,
  kMouseSelect = 3,
  kMouseBrushDM = 4,
  kMouseBrushAM = 5,
  kMouseBrushTX = 6,
  kMouseBrushByte = 7,
  kMouseBrushRgb = 8,
  kMouseBrushRgba = 9,
  kMouseFlood = 10,
  kMouseDeleteWater = 11,
  kMouseBrushIndex = 12,
};
inline constexpr int kMouseModeCount = 13;

inline constexpr bool IsMouseMode(int mode) { return mode >= kMouseInfo && mode < kMouseModeCount; }

}  // namespace vorn
