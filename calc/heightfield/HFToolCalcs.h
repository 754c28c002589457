#pragma once
// The area calculations of the 3D view's heightfield tools, registered for
// the tools' script lines: thermal erosion limited to a disc, a straight
// ramp with side slopes, and terraces in a disc (calc_HF_TerraceOverlay).
// None takes the heightfield's busy flag: the shown 3D view holds "HF" busy
// while its tools edit it, as with the other area calls.
namespace vorn {

class CMapWrap;

// Thermal erosion (calc_HF_ErodeThermal's mask form, maxCycles levels) of
// the disc of radius around (xPos, yPos); pixels outside the disc keep
// their heights.
bool calc_HF_ErodeThermalAreaRad(CMapWrap* hf, int xPos, int yPos, int radius, int maxCycles, int maxLength,
                                 float lossFraction, float gradThreshold);

// A band of the width from (x1, y1) to (x2, y2) (pixels) whose heights
// (metres) run linearly from z1 to z2; beside it, over edgeWidth pixels,
// the ground is cut or filled to lie within edgeSlope (a tangent) of the
// band's height. Only pixels whose foot on the centre line lies between
// the ends take part.
bool calc_HF_roads_LinearRampEx(CMapWrap* hf, float x1, float y1, float z1, float x2, float y2, float z2, float width,
                                float edgeSlope, float edgeWidth);

// Registers "calc.HF.TerraceOverlay", "calc.HF.ErodeThermalAreaRad" and
// "calc.HF.roads.LinearRampEx"; a second call keeps them.
bool RegisterHFToolFunctions();

}  // namespace vorn
