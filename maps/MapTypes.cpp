/*
 * Answers three questions about a map type code by searching small constant tables: how many bytes
 * a pixel takes, which code a name stands for, and which name a code has. Codes, short names and
 * sizes are generated from QEV_MAP_TYPES, the list that also makes the MAPTYPE_ enum, while the
 * accepted names and the long display names are written out by hand. The checks at the top tie the
 * pixel records and flag ids to the plug-in header at build time. The tables are constant, so the
 * lookups share no changing state.
 */
#include "maps/MapTypes.h"

#include "core/Report.h"
#include "core/VarText.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "plugins/api/QevApi.h"

namespace vorn {

// The plug-in contract (plugins/api/QevApi.h) names the same flag ids and
// pixel layouts: the build stops if either side drifts. The codes are its
// list (QEV_MAP_TYPES). The flags are enums of their own on each side, so
// they are compared as numbers (+).
static_assert(+MAPFLAG_IsReady == QEV_MAPFLAG_ISREADY && +MAPFLAG_IsSaved == QEV_MAPFLAG_ISSAVED &&
              +MAPFLAG_IsMosaic == QEV_MAPFLAG_ISMOSAIC && +MAPFLAG_IsInvalid == QEV_MAPFLAG_ISINVALID &&
              +MAPFLAG_IsModified == QEV_MAPFLAG_ISMODIFIED && +MAPFLAG_SeamFixFlag == QEV_MAPFLAG_SEAMFIXFLAG &&
              +MAPFLAG_NoFileScale == QEV_MAPFLAG_NOFILESCALE);
// Offsets are compared besides the size, because two fields of equal width could trade places
// without changing the size.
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
  // Not unique: "float", "HF" and "WS" share 20. Turning a name into a code and back can therefore
  // give a different name.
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
const ShortCode kShort[] = {
#define X(sfx, NAME, code, name, bytes) {code, name, bytes},
    QEV_MAP_TYPES(X)
#undef X
};
// kNames and kLong do not follow QEV_MAP_TYPES by themselves; a code added to the list stops the
// build here.
static_assert(std::size(kShort) == 12);

// Keyed by name, since a code cannot tell these apart: "LM", "SpecLM" and "TX" are all 3.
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
  // Tested ahead of the table, so USER gives 0 whatever size the list holds. CMapWrap::InitMap and
  // InitMosaic refuse a type whose size is 0.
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
  // Emptied before the search, so shortName must not point into out: the name would be gone before
  // it is compared.
  out.clear();
  if (!shortName) return false;
  for (const auto& r : kLong)
    if (vartext::EqualNoCase(shortName, r.shortName)) out = r.longName;
  return !out.empty();
}

}  // namespace vorn
