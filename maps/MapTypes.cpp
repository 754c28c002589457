#include "maps/MapTypes.h"

#include "core/Report.h"
#include "core/VarText.h"

namespace vorn {

namespace {

// Every accepted name, in the order of the name lookup.
const struct {
  int code;
  const char* name;
} kNames[] = {
    {1, "BYTE"},   {2, "WORD"}, {2, "16bit"}, {3, "RGB"}, {3, "24bit"},  {4, "RGBA"},   {41, "DWORD"},
    {20, "float"}, {5, "USER"}, {10, "DM"},   {20, "HF"}, {50, "WM"},    {52, "AuxWM"}, {20, "WS"},
    {40, "AM"},    {30, "TN"},  {1, "SH"},    {3, "LM"},  {3, "SpecLM"}, {3, "TX"},
};

// The twelve codes with their short name and bytes per pixel.
struct ShortCode {
  int code;
  const char* name;
  int bytes;
};
const ShortCode kShort[] = {{1, "BYTE", 1}, {2, "WORD", 2},   {3, "RGB", 3}, {4, "RGBA", 4},
                            {5, "USER", 0}, {10, "DM", 10},   {20, "HF", 4}, {30, "TN", 3},
                            {40, "AM", 2},  {41, "DWORD", 4}, {50, "WM", 8}, {52, "AuxWM", 8}};

const struct {
  const char* shortName;
  const char* longName;
} kLong[] = {{"DM", "Design map"},
             {"HF", "Heightfield"},
             {"WM", "Water map"},
             {"AuxWM", "Auxiliary water map"},
             {"WS", "Salinity map"},
             {"AM", "Attributes map"},
             {"VM", "Vegetation map"},
             {"TN", "Terrain normals"},
             {"SH", "Shadow map"},
             {"LM", "Light map"},
             {"SpecLM", "Specular light map"},
             {"TX", "Texture map"}};

}  // namespace

int PixelMemSizeOf(int mapType) {
  if (mapType == MAPTYPE_USER) {
    ReportError("PixelMemSizeOf error\r\n - cannot get pixel size for custom map");
    return 0;
  }
  for (const auto& r : kShort)
    if (r.code == mapType) return r.bytes;
  return 0;
}

int GetMapTypeID(const char* name) {
  if (!name) return 0;
  for (const auto& r : kNames)
    if (vartext::EqualNoCase(name, r.name)) return r.code;
  return 0;
}

bool GetMapTypeName(int mapType, std::string& out) {
  for (const auto& r : kShort)
    if (r.code == mapType) {
      out = r.name;
      return true;
    }
  return false;
}

bool GetMapLongName(const char* shortName, std::string& out) {
  out.clear();
  if (!shortName) return false;
  for (const auto& r : kLong)
    if (vartext::EqualNoCase(shortName, r.shortName)) out = r.longName;
  return !out.empty();
}

}  // namespace vorn
