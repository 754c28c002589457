#pragma once
// The eight inflation recipes: one table of rows each (stage, pass or
// passes, parameters, maps, whether the erosion flag gates it), run by one
// procedure for the untiled and the mosaic heightfield.
#include <cstdint>
#include <span>

#include "plugins/api/CqVar.h"

namespace vorn::pomerane {

enum class EPass : uint8_t { None, Inflate, Channel, Thermal, Peak, Mountain, Volcano, Plateau, Terrace, FileOverlay };

// The maps of a mosaic inflation; Cur is the map the latest inflation wrote.
enum class EMap : uint8_t { Cur, HF, A, B };

struct SRecipeRow {
  const char* stage;
  EPass pass;
  EPass pass2;  // a second pass in the same stage
  int32_t ints[4];
  float floats[2];  // Inflate: FractalFactor; Channel: DeltaHF; Thermal: LossFraction
  bool blurDir;
  bool gated;  // runs only when the design map has erosion bytes
  EMap from, to;
};

struct SRecipe {
  const char* name;  // "Pomerane16"
  int32_t size;      // heightfield pixels per design-map pixel and side
  bool mosaic;
  std::span<const SRecipeRow> rows;
};

constexpr float kMemDecay = 0.2f;
// 20 degrees in radians, through the arctangent as the recipes always had it.
float GradThreshold();

// The eight recipes in registration order: 16, 16M, 32, 32M ... 128M.
std::span<const SRecipe> Recipes();
const SRecipe* FindRecipe(int32_t size, bool mosaic);

// The whole run of a registered recipe entry.
bool RunRecipe(const SRecipe& recipe, QevHVar hRval, QevHVar hArgs);

// The heightfield of the design map's size holding its altitudes.
bool PreparePomerane(CqMap& dm, CqMap& hf, int32_t size, bool mosaic, int32_t tileSize, bool& erosion);
// Marks a new heightfield and the maps that depend on it.
bool OnHFGenerated(CqMap& hf);

// Registers calc.HF.Pomerane16 ... calc.HF.Pomerane128M.
void RegisterPomerane();

}  // namespace vorn::pomerane
