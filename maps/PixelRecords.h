#pragma once
// Packed pixel records of the structured map types. Their byte layout is the
// layout of every map file, tile file and plug-in buffer, so it is pinned
// down by static_asserts below; do not reorder or widen a field.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorn {

// Special terrain feature of a design-map pixel (byte 8).
enum : uint8_t {
  DM_SPECIAL_NONE = 0,
  DM_SPECIAL_SEASEED = 1,
  DM_SPECIAL_MOUNTAIN = 2,
  DM_SPECIAL_PLATEAU = 3,
  DM_SPECIAL_VOLCANO = 4,
  DM_SPECIAL_OVERLAY = 5,
};

// Design-map layer numbers: 0 the altitude, 1..8 the bytes 2..9 in order.
enum : int {
  DM_LAYER_ALT = 0,
  DM_LAYER_PEAK = 1,
  DM_LAYER_FRAC = 2,
  DM_LAYER_CLIFFS = 3,
  DM_LAYER_EROSION = 4,
  DM_LAYER_LAKES = 5,
  DM_LAYER_CLIMATE = 6,
  DM_LAYER_SPECIAL = 7,
  DM_LAYER_SPECIALPARAM = 8,
  DM_LAYER_COUNT = 9,
};

#pragma pack(push, 1)

// Design-map pixel (map type 10), 10 bytes.
struct DMpxl {
  int16_t Alt;           // design altitude in metres
  uint8_t Peak;          // layer 1
  uint8_t Frac;          // layer 2
  uint8_t Cliffs;        // layer 3
  uint8_t Erosion;       // layer 4
  uint8_t Lakes;         // layer 5
  uint8_t Climate;       // layer 6: index into the project's climate list
  uint8_t SpecialType;   // layer 7: DM_SPECIAL_*
  uint8_t SpecialParam;  // layer 8: meaning belongs to the feature pass

  // Layer bytes 1..8 by number; null for layer 0 (the 16-bit altitude) or
  // a number outside the table.
  uint8_t* LayerByte(int layer) {
    return (layer >= DM_LAYER_PEAK && layer <= DM_LAYER_SPECIALPARAM) ? reinterpret_cast<uint8_t*>(this) + 1 + layer
                                                                      : nullptr;
  }
  const uint8_t* LayerByte(int layer) const { return const_cast<DMpxl*>(this)->LayerByte(layer); }
};

// Water-map pixel (map type 50), 8 bytes.
struct WMpxl {
  uint16_t WaterID;  // low 16 bits of the covering water body's id; 0 none
  uint8_t Type;      // 0 dry, else a water-type code (WM_TYPE_*)
  uint8_t Spare;     // not interpreted
  float Level;       // water surface height in metres
};

// Test water-map pixel (map type 52, "AuxWM"), 8 bytes. The level sits where
// WMpxl keeps it, so readers of a water level treat both types alike.
struct AuxWMpxl {
  uint8_t TestType;
  uint8_t FloodState;
  uint8_t Spare[2];  // not interpreted
  float Level;
};

#pragma pack(pop)

// Water-type codes of WMpxl::Type.
enum : uint8_t {
  WM_TYPE_DRY = 0,
  WM_TYPE_OCEAN = 10,
  WM_TYPE_SEASHORE = 11,
  WM_TYPE_20 = 20,
  WM_TYPE_21 = 21,
  WM_TYPE_LAKE = 30,
  WM_TYPE_LAKESHORE = 31,
};

// Attributes-map pixel (map type 40): one 16-bit code, content defined by
// the attributes calculation.
using AMpxl = uint16_t;

// Byte offset of the water level in WM and AuxWM pixels.
inline constexpr size_t WM_LEVEL_OFFSET = 4;

static_assert(sizeof(DMpxl) == 10);
static_assert(offsetof(DMpxl, Alt) == 0);
static_assert(offsetof(DMpxl, Peak) == 2);
static_assert(offsetof(DMpxl, Frac) == 3);
static_assert(offsetof(DMpxl, Cliffs) == 4);
static_assert(offsetof(DMpxl, Erosion) == 5);
static_assert(offsetof(DMpxl, Lakes) == 6);
static_assert(offsetof(DMpxl, Climate) == 7);
static_assert(offsetof(DMpxl, SpecialType) == 8);
static_assert(offsetof(DMpxl, SpecialParam) == 9);

static_assert(sizeof(WMpxl) == 8);
static_assert(offsetof(WMpxl, WaterID) == 0);
static_assert(offsetof(WMpxl, Type) == 2);
static_assert(offsetof(WMpxl, Spare) == 3);
static_assert(offsetof(WMpxl, Level) == WM_LEVEL_OFFSET);

static_assert(sizeof(AuxWMpxl) == 8);
static_assert(offsetof(AuxWMpxl, TestType) == 0);
static_assert(offsetof(AuxWMpxl, FloodState) == 1);
static_assert(offsetof(AuxWMpxl, Level) == WM_LEVEL_OFFSET);

static_assert(sizeof(AMpxl) == 2);
static_assert(sizeof(float) == 4, "heightfield pixels are 32-bit floats");

// Water level of a WM or AuxWM pixel given as raw bytes (unaligned safe).
inline float WaterLevelOf(const void* pixel) {
  float f;
  std::memcpy(&f, static_cast<const uint8_t*>(pixel) + WM_LEVEL_OFFSET, sizeof f);
  return f;
}

}  // namespace vorn
