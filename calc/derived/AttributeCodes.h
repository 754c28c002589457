#pragma once
// Attributes-map codes (map type 40): climate index of the project in the
// low byte, land-type index of that climate in the high byte. The scoring
// of one land type at one point, the code of one pixel (at heightfield
// resolution with the blend between neighbouring design-map climates, or
// finer for one given climate), and the lookups between codes, names and
// display colours. They run on the caller's thread and keep no state; the
// only write is the reordering of a reversed altitude pair of a land type.
// calc_AM_GetClimate and calc_AM_GetLandType are the project's
// (project/resources/LandType.h).
#include <cstdint>
#include <optional>
#include <vector>

#include "project/resources/LandType.h"

namespace vorn {

class CClimate;
class CMapWrap;

// The values a land type is scored on at one point; an absent water or
// salinity map is no value, not 0.
struct SAMSample {
  float alt = 0.0f;
  float grad = 0.0f;  // (|slope x| + |slope y|) * 0.5
  float curv = 0.0f;  // (|curvature x| + |curvature y|) * 0.5
  std::optional<float> water;
  std::optional<float> salin;
};

inline constexpr float kAMExcluded = -4.0e10f;
inline constexpr float kAMSearchStart = -2.0e10f;

float calc_AM_ScoreLandType(int x, int y, CLandType* lt, const CClimate* cli, const SAMSample& s);
// For an attributes map finer than the heightfield by scale: the noise
// generators get Freq / scale and are sampled at (x * scale, y * scale).
float calc_AM_ScoreLandTypeScaled(int x, int y, int scale, CLandType* lt, const CClimate* cli, const SAMSample& s);

// The project's climates by index, read once for a whole-map pass: the
// list does not change while a job runs, and asking the project for each
// pixel would take its lock once a pixel on every worker.
std::vector<CClimate*> calc_AM_ClimateTable();
// Code of heightfield pixel (x, y). dm, wm, ws may be null. climates: the
// project's climates as calc_AM_ClimateTable gives them (null: asked of
// the project).
bool calc_AM_GenPixel(int x, int y, uint16_t* code, CMapWrap* dm, CMapWrap* hf, CMapWrap* wm, CMapWrap* ws,
                      const std::vector<CClimate*>* climates = nullptr);
// The same code from a sample the caller has read (altitude, shape, water).
bool calc_AM_GenPixelFrom(int x, int y, uint16_t* code, CMapWrap* dm, CMapWrap* hf, const SAMSample& sample,
                          const std::vector<CClimate*>* climates = nullptr);
// Slope and curvature of a sample from its x and y slopes and curvatures.
void calc_AM_SetShape(SAMSample& s, const float (&d)[4]);
// Code of attributes-map pixel (i, j) of a map AM_in_HF times finer than
// the heightfield, for one climate; false without a message when no land
// type qualifies.
bool calc_AM_GenPixel2(int i, int j, int AM_in_HF, CClimate* climate, int ClimateID, uint16_t* code, CMapWrap* hf,
                       CMapWrap* wm, CMapWrap* ws);

// Climate by exact name, land type by name in any case.
bool calc_AM_GetID(const char* climateName, const char* landTypeName, uint16_t* code);
// The land type's display colour as R + 256 G + 65536 B.
bool calc_AM_GetPixelColour(uint16_t code, uint32_t* colour);
// map null: the project's "AM". No messages of their own.
bool calc_AM_GetMapColour(CMapWrap* map, int64_t index, uint32_t* colour);
bool calc_AM_GetMapColourXY(CMapWrap* map, int x, int y, uint32_t* colour);
// The last land type (climates, then land types in order) of this display
// colour; 0 for none or without a project.
uint16_t calc_AM_GetIDfromColour(uint8_t r, uint8_t g, uint8_t b);

// Registers the calc.AM family (its wrappers) with the function registry.
bool RegisterAMCalcFunctions();

}  // namespace vorn
