#pragma once
// Volcanoes: calc_HF_VolcanoOverlay builds one at a place from its radii,
// rim height and crater depth: a stack of straight cones standing
// RimHeight high at the rim, a rise to the ground under the centre, a
// steep skirt, fractal noise and channel erosion, merged into the terrain
// by a soft maximum; then the crater with its flat floor is cut into the
// top, slightly off centre. The volcano pass places one on every
// design-map pixel of special type 4 (large ones for overlay index 1).
namespace vorn {

class CMapWrap;

bool calc_HF_VolcanoPass(CMapWrap* hf, CMapWrap* dm);
// Needs baseRadius > rimRadius > coreRadius; takes no busy flag (the
// caller holds it).
bool calc_HF_VolcanoOverlay(CMapWrap* hf, int xpos, int ypos, int baseRadius, int rimRadius, float rimHeight,
                            int coreRadius, float coreDepth);

// The cones of a volcano: the base cone (radius B) and five more at
// trunc(share of (B - R) + R), each of centre height c H / (1 - R / r) so
// that the stack stands H high at the rim; stackTop is the sum of the
// centre heights, wall the crater wall's height G = R D / (R - C).
struct SVolcanoShape {
  int coneRadius[6] = {};
  float coneHeight[6] = {};
  float stackTop = 0.0f;
  float wall = 0.0f;
};
SVolcanoShape VolcanoShapeFor(int baseRadius, int rimRadius, float rimHeight, int coreRadius, float coreDepth);

}  // namespace vorn
