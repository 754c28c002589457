#include "maps/MapTypes.h"

#include "core/Report.h"
#include "core/VarText.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "plugins/api/QevApi.h"

namespace vorn {

// The plug-in contract (plugins/api/QevApi.h) names the same codes, flag ids
// and pixel layouts: the build stops if either side drifts.
static_assert(MAPTYPE_NONE == QEV_MAPTYPE_NONE && MAPTYPE_BYTE == QEV_MAPTYPE_BYTE &&
              MAPTYPE_WORD == QEV_MAPTYPE_WORD && MAPTYPE_RGB == QEV_MAPTYPE_RGB && MAPTYPE_RGBA == QEV_MAPTYPE_RGBA &&
              MAPTYPE_USER == QEV_MAPTYPE_USER && MAPTYPE_DM == QEV_MAPTYPE_DM && MAPTYPE_HF == QEV_MAPTYPE_HF &&
              MAPTYPE_TN == QEV_MAPTYPE_TN && MAPTYPE_AM == QEV_MAPTYPE_AM && MAPTYPE_DWORD == QEV_MAPTYPE_DWORD &&
              MAPTYPE_WM == QEV_MAPTYPE_WM && MAPTYPE_AuxWM == QEV_MAPTYPE_AUXWM);
static_assert(MAPFLAG_IsReady == QEV_MAPFLAG_ISREADY && MAPFLAG_IsSaved == QEV_MAPFLAG_ISSAVED &&
              MAPFLAG_IsMosaic == QEV_MAPFLAG_ISMOSAIC && MAPFLAG_IsInvalid == QEV_MAPFLAG_ISINVALID &&
              MAPFLAG_IsModified == QEV_MAPFLAG_ISMODIFIED && MAPFLAG_SeamFixFlag == QEV_MAPFLAG_SEAMFIXFLAG &&
              MAPFLAG_NoFileScale == QEV_MAPFLAG_NOFILESCALE);
static_assert(sizeof(DMpxl) == sizeof(QevDMPixel) && offsetof(DMpxl, Alt) == offsetof(QevDMPixel, Alt) &&
              offsetof(DMpxl, Peak) == offsetof(QevDMPixel, Peak) &&
              offsetof(DMpxl, Erosion) == offsetof(QevDMPixel, Erosion) &&
              offsetof(DMpxl, SpecialType) == offsetof(QevDMPixel, SpecialType) &&
              offsetof(DMpxl, SpecialParam) == offsetof(QevDMPixel, SpecialParam));
static_assert(sizeof(WMpxl) == sizeof(QevWMPixel) && offsetof(WMpxl, Type) == offsetof(QevWMPixel, Type) &&
              offsetof(WMpxl, Level) == offsetof(QevWMPixel, Level));
static_assert(sizeof(AuxWMpxl) == sizeof(QevAuxWMPixel) && offsetof(AuxWMpxl, Level) == offsetof(QevAuxWMPixel, Level));
static_assert(sizeof(AMpxl) == sizeof(QevAMPixel) && sizeof(ColourRGB) == sizeof(QevRGBPixel) &&
              sizeof(Vector3c) == sizeof(QevTNPixel));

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
