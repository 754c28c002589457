#pragma once
// Strata's codec layer: readers and writers of raster files over plain
// buffers. The plug-in shell turns host maps and tiles into an SRasterDesc
// plus a pixel buffer, calls LoadRaster / SaveRaster, and registers the rows
// of FormatTable() with the host. Nothing here knows the host API.
//
// Formats (N native, M mosaic tiles; the first native row of a list is its
// default, so rows are registered in table order):
//   "Heightfield" and generic HF (type 20):
//       TIF     GeoTIFF float32, deflate               N M  (default)
//       HFZ     HF2, gzip-compressed, Strata's code    N M  option "Precision" 0.01 m
//       HF2     HF2, Strata's code                     N M  option "Precision" 0.01 m
//       HF2.GZ  as HFZ                                 N M  option "Precision" 0.01 m
//       BT      Binary terrain, float32                N M
//       TER     16-bit over the map's range (a tile over the mosaic's global
//               range, a level map over a 1 m span)    N M
//       PNG     image import of 8/16-bit grey as grey values; saved as 16-bit
//               grey over the map's range
//       BMP     image import
//       JPG     image import
//   "Salinity map" (20):              TIF (default) N M, BT N M
//   "Design map" (10), "Attributes map" (40), generic DM, AM, DWORD (41),
//   AuxWM (52):                       SMF N M
//   "Terrain normals" and generic TN (30):
//                                     SMF N M (default), PNG N M (bytes + 128),
//                                     BMP, JPG, TGA load only (RGB read as b - 128)
//   "Water map" and generic WM (50):  WMF N M (the SMF container; scale in every tile)
//   "Light map", "Texture map", generic RGB (3):
//                                     PNG N M (default), BMP N M, TIF N M,
//                                     JPG and JPEG import and export, TGA load only
//   generic BYTE (1):                 PNG N M (default), BMP N M
//   generic WORD (2) and RGBA (4):    PNG N M (default), TIF N M
// Material images go by extension: textures through generic RGB (bmp, png,
// jpg, tga), bump images through generic TN.
//
// Errors: every function returns false and sets err to "<reason> '<file>'";
// the shell wraps it as "Strata::LoadMapFile error:\r\n - " + err. A failed
// load leaves the caller's vector untouched; a failed save leaves the old
// file whole (every save writes "<stem>~<pid>-<n>.<ext>" beside the target
// and renames it over the target).
//
// Threads: all functions may run on several threads at once (parallel tile
// loads and saves). GDAL errors are caught by a handler pushed per call.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace strata {

// The host's limits of a flat map or tile (CMapWrap::CheckMapSize,
// CSubMap::InitMap): positive sides, at most 2^31-1 pixels, fewer than 2^32
// bytes. Every size read from a file is checked against them in 64 bits
// before anything is allocated.
inline constexpr int64_t kMaxMapPixels = 0x7FFFFFFF;
inline constexpr int64_t kMaxMapBytes = 0xFFFFFFFF;

// Bits of the host's FileFormatFlags.
enum : unsigned {
  FF_NATIVE = 0x01,
  FF_MOSAIC = 0x02,
  FF_LOAD = 0x04,
  FF_SAVE = 0x08,
  FF_TILELOAD = 0x10,
  FF_TILESAVE = 0x20,
  FF_NATIVE_ALL = 0x3F,  // native, mosaic tiles, every transfer
  FF_IMPORT = FF_LOAD,   // load only
  FF_IMPORT_EXPORT = FF_LOAD | FF_SAVE,
};

// One raster in memory. Pixels are packed records of the map type
// (plugins/api/QevApi.h), row 0 the southern one (drawn at the bottom),
// width * pixelSize bytes each. Outside formats hold the rows as a north-up
// reader expects; Strata's own SMF and WMF keep the map's order.
struct SRasterDesc {
  int width = 0;
  int height = 0;
  int mapType = 0;       // QEV_MAPTYPE_* (plugins/api/QevApi.h)
  int pixelSize = 0;     // bytes per pixel of mapType
  float horizScale = 0;  // metres per pixel; 0 on load: the file holds none
  bool wrap = false;
  // Altitude range of the scaled formats (TER, PNG of a heightfield): a
  // mosaic tile passes the mosaic's global range, a flat map may leave it
  // unset and the range of its pixels is used. Set on load by the formats
  // that store one (SMF, WMF).
  bool hasRange = false;
  float minAlt = 0;
  float maxAlt = 0;
};

// Options of a format as the host keeps them ("Precision" of the HF2 family).
struct SCodecOptions {
  float precision = 0.01f;  // metres; HF2 altitudes come back within precision / 2
};

// One codec: reads a file into the map type asked for, or writes a raster.
struct SCodec {
  const char* name;
  // Which fields a file of this codec keeps besides the pixels.
  bool keepsScale;
  bool keepsWrap;
  bool (*load)(const char* path, int mapType, const SCodecOptions& opt, SRasterDesc& out, std::vector<uint8_t>& pixels,
               std::string& err);
  bool (*save)(const char* path, const SRasterDesc& desc, const void* pixels, const SCodecOptions& opt,
               std::string& err);  // null: load only
};

// One format descriptor to register: format.Create(listName, fullName,
// ext, variant) for a project list, format.CreateGeneric(genericType, ...)
// when listName is null.
struct SFormatRow {
  const char* listName;  // "Heightfield" ..., or null
  int genericType;       // map type of a generic list (listName null)
  int mapType;           // map type of the pixels
  const char* ext;       // file extension without the dot, lower case
  const char* fullName;
  const char* variant;  // "" for none
  unsigned flags;       // FF_*
  const char* info;     // format info text
  bool hasPrecision;    // option "Precision" (float, metres, default 0.01)
  const SCodec* codec;
};

// Every row, in registration order.
std::span<const SFormatRow> FormatTable();
// The codec of a map type and extension (case-insensitive; "hf2.gz" is one
// extension); null when Strata has none.
const SCodec* FindCodec(int mapType, const char* ext);
// The longest extension of the table that ends the file name ("x.hf2.gz"
// gives "hf2.gz"); empty when none does.
std::string ExtensionOf(const char* path);
// Bytes per pixel of a map type; 0 for types Strata cannot store.
int PixelSizeOf(int mapType);

// Load a file as the map type asked for. ext null: taken from the path.
// On success out describes the pixels (pixelSize, width and height checked
// against the host's limits) and pixels holds exactly width*height*pixelSize
// bytes; on failure pixels is left as it was.
bool LoadRaster(const char* path, const char* ext, int mapType, const SCodecOptions& opt, SRasterDesc& out,
                std::vector<uint8_t>& pixels, std::string& err);
// Save a raster (desc.pixelSize must match desc.mapType).
bool SaveRaster(const char* path, const char* ext, const SRasterDesc& desc, const void* pixels,
                const SCodecOptions& opt, std::string& err);

}  // namespace strata
