#pragma once
// The light map "LM" (and the specular light map "SpecLM"): sun light by
// the angle between the terrain normal and the sun, sky light by how far
// the normal points up, shadows from "SH", and under water light refracted
// at the surface and absorbed on its way down. calc_LM_GenMap reserves the
// maps and casts the shadows when needed; calc_LM_lighting runs the tile
// job over "calc.LM.GenTile".
#include <cstdint>
#include <vector>

#include "core/TypeIds.h"

namespace vorn {

class CVar;

// The light vectors of a sun (degrees), pi taken as 3.14159.
struct SLightVectors {
  Vector3c vl{}, rvl{};  // towards the sun, and refracted into water
  float refincl = 0;     // elevation of the refracted ray (radians)
  float Tx = 1, TxAmb = 1;
};
SLightVectors LightVectors(float elevDeg, float azimDeg, bool fresnel, float defaultTx);

// What one pixel is lit with.
struct SLightParams {
  float intensity = 1, sunAmbRatio = 1;
  ColourRGB sun{}, amb{}, spec{};
  bool specular = false;
  SLightVectors lv;
  Vector3f absDepth{1, 1, 1};
};
// One pixel: n the normal bytes; shadow the shadow byte (0 lit); depth U
// of water above it (0 or less: dry). out and spec receive the colours.
void LightPixel(const SLightParams& p, const Vector3c& n, uint8_t shadow, float depth, ColourRGB* out, ColourRGB* spec);

// The pixel with what stays the same over a run worked out once: the
// lengths of the light vectors, the sky term of every normal z and the
// absorption rates. Gives LightPixel's bytes.
class CLightKernel {
 public:
  explicit CLightKernel(const SLightParams& p);
  void Pixel(const Vector3c& n, uint8_t shadow, float depth, ColourRGB* out, ColourRGB* spec) const;
  // A run of dry, lit pixels without highlights: Pixel(n[i], 0, 0, &out[i],
  // nullptr) for each, four at a time where the run's constants allow.
  void Row(const Vector3c* n, ColourRGB* out, int count) const;

 private:
  bool m_rowVector;  // the constants keep every product inside int
  int m_vl[3], m_rvl[3];
  float m_lenVl, m_lenRvl;
  float m_h;  // sun share of the brightness
  float m_sun[3], m_spec[3];
  bool m_specular;
  float m_amb[256][3];  // sky term by normal z + 128
  float m_sinRefincl, m_absRate[3], m_tx, m_txAmb;
};

// CLightKernel::Row with a memory: a dry, lit pixel's light depends on its
// normal alone, and the normals of a smooth terrain repeat from pixel to
// pixel, so each run looks its normals up in a table of recent results and
// hands only the others to the kernel; after a run of mostly new normals
// a few runs bypass the table. Equal to Row pixel for pixel.
class CLightRowCache {
 public:
  explicit CLightRowCache(const CLightKernel& kernel);
  void Row(const Vector3c* n, ColourRGB* out, int count);

 private:
  struct SEntry {
    uint32_t key = 0;  // the normal's bytes and bit 24; 0 empty
    ColourRGB rgb{};
  };
  static constexpr int kBits = 14;
  static constexpr int kSkipRuns = 16;
  int m_skip = 0;  // runs left that bypass the table
  const CLightKernel& m_kernel;
  std::vector<SEntry> m_table;
  std::vector<Vector3c> m_missN;
  std::vector<ColourRGB> m_missOut;
  std::vector<int> m_missAt;
};

bool calc_LM_lighting();
bool calc_LM_GenMap();
bool qevfunc_calc_LM_GenTile(CVar* hRval, CVar* hArgs);

// Registers "calc.LM.GenTile" and "calc.LM.GenMap".
bool RegisterLMCalcFunctions();

}  // namespace vorn
