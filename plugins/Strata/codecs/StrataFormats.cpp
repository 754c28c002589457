// The format table and the dispatch of loads and saves to the codecs.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "GdalCodecs.h"
#include "Hf2Codec.h"
#include "RasterFile.h"
#include "SmfCodec.h"
#include "StrataCodecs.h"
#include "plugins/api/QevApi.h"

namespace strata {

namespace {

// The short name keeps the rows below readable. The flags of a row inform whoever reads
// FormatTable(); FindCodec, LoadRaster and SaveRaster do not look at them and go by the codec's
// function pointers instead.
constexpr unsigned NM = FF_NATIVE_ALL;

// The heightfield formats, shared by "Heightfield" and generic HF:
// X(ext, full name, flags, codec, precision option, info)
#define STRATA_HEIGHTFIELD_FORMATS(X)                                                                           \
  X("tif", "GeoTIFF float32 (deflate)", NM, kCodecTif, false,                                                   \
    "Lossless 32-bit float altitudes in metres, deflate-compressed. Any single-band integer or float "          \
    "GeoTIFF loads as metres.")                                                                                 \
  X("hfz", "HF2 heightfield, compressed", NM, kCodecHfz, true,                                                  \
    "HF2 tiles, gzip-compressed; altitudes come back within Precision/2 metres.")                               \
  X("hf2", "HF2 heightfield", NM, kCodecHf2, true, "HF2 tiles; altitudes come back within Precision/2 metres.") \
  X("hf2.gz", "HF2 heightfield, gzip", NM, kCodecHfz, true,                                                     \
    "HF2 tiles, gzip-compressed; altitudes come back within Precision/2 metres.")                               \
  X("bt", "Binary terrain float32", NM, kCodecBt, false, "Lossless 32-bit float altitudes in metres.")          \
  X("ter", "Terrain 16-bit", NM, kCodecTer, false,                                                              \
    "16-bit altitudes over the map's range; mosaic tiles over the mosaic's global range.")                      \
  X("png", "PNG image", FF_IMPORT_EXPORT, kCodecPng, false,                                                     \
    "Image import: 8- and 16-bit grey load as grey values. Saved as 16-bit grey over the map's range.")         \
  X("bmp", "Windows bitmap image", FF_IMPORT, kCodecBmp, false, "Image import: grey values.")                   \
  X("jpg", "JPEG image", FF_IMPORT, kCodecJpg, false, "Image import: grey values.")

// Turns one X entry into a row of the named list, with genericType left 0 because listName is set.
// The codec is passed by name and its address taken here. The trailing comma belongs to the macro,
// so the entries follow each other without separators.
#define STRATA_ROW_HF(ext, full, flags, codec, precision, info) \
  SFormatRow{"Heightfield", 0, QEV_MAPTYPE_HF, ext, full, "", flags, info, precision, &codec},
// The same entry as a generic row: a null list name, and the heightfield type in both genericType
// and mapType. Since both macros are fed from one X list, a format added there appears in both
// lists.
#define STRATA_ROW_GENERIC_HF(ext, full, flags, codec, precision, info) \
  SFormatRow{nullptr, QEV_MAPTYPE_HF, QEV_MAPTYPE_HF, ext, full, "", flags, info, precision, &codec},

// Colour image formats, shared by "Light map", "Texture map" and generic RGB.
#define STRATA_RGB_ROWS(list, generic)                                                                              \
  SFormatRow{list, generic, QEV_MAPTYPE_RGB, "png", "PNG image", "", NM, "Lossless 8-bit RGB.", false, &kCodecPng}, \
      SFormatRow{list, generic, QEV_MAPTYPE_RGB,           "bmp", "Windows bitmap image",                           \
                 "",   NM,      "Uncompressed 8-bit RGB.", false, &kCodecBmp},                                      \
      SFormatRow{list,                                                                                              \
                 generic,                                                                                           \
                 QEV_MAPTYPE_RGB,                                                                                   \
                 "tif",                                                                                             \
                 "TIFF image (deflate)",                                                                            \
                 "",                                                                                                \
                 NM,                                                                                                \
                 "Lossless 8-bit RGB, deflate-compressed.",                                                         \
                 false,                                                                                             \
                 &kCodecTif},                                                                                       \
      SFormatRow{list,         generic,   QEV_MAPTYPE_RGB,  "jpg",                                                  \
                 "JPEG image", "",        FF_IMPORT_EXPORT, "Lossy; import and export only.",                       \
                 false,        &kCodecJpg},                                                                         \
      SFormatRow{list,         generic,   QEV_MAPTYPE_RGB,  "jpeg",                                                 \
                 "JPEG image (.jpeg)", "", FF_IMPORT_EXPORT, "Lossy; import and export only.",                      \
                 false,        &kCodecJpg},                                                                         \
      SFormatRow{list, generic,   QEV_MAPTYPE_RGB, "tga", "Targa image",                                            \
                 "",   FF_IMPORT, "Import only.",  false, &kCodecTga},

// Normals formats, shared by "Terrain normals" and generic TN.
#define STRATA_TN_ROWS(list, generic)                              \
  SFormatRow{list,                                                 \
             generic,                                              \
             QEV_MAPTYPE_TN,                                       \
             "smf",                                                \
             "Strata map file",                                    \
             "",                                                   \
             NM,                                                   \
             "Lossless, zlib-compressed, with a checksum.",        \
             false,                                                \
             &kCodecSmf},                                          \
      SFormatRow{list,                                             \
                 generic,                                          \
                 QEV_MAPTYPE_TN,                                   \
                 "png",                                            \
                 "PNG image (normals)",                            \
                 "",                                               \
                 NM,                                               \
                 "Lossless; each component stored as byte + 128.", \
                 false,                                            \
                 &kCodecPng},                                      \
      SFormatRow{list,                                             \
                 generic,                                          \
                 QEV_MAPTYPE_TN,                                   \
                 "bmp",                                            \
                 "Windows bitmap image (normals)",                 \
                 "",                                               \
                 FF_IMPORT,                                        \
                 "Import only; byte b reads as b - 128.",          \
                 false,                                            \
                 &kCodecBmp},                                      \
      SFormatRow{list,                                             \
                 generic,                                          \
                 QEV_MAPTYPE_TN,                                   \
                 "jpg",                                            \
                 "JPEG image (normals)",                           \
                 "",                                               \
                 FF_IMPORT,                                        \
                 "Import only; byte b reads as b - 128.",          \
                 false,                                            \
                 &kCodecJpg},                                      \
      SFormatRow{list,                                             \
                 generic,                                          \
                 QEV_MAPTYPE_TN,                                   \
                 "tga",                                            \
                 "Targa image (normals)",                          \
                 "",                                               \
                 FF_IMPORT,                                        \
                 "Import only; byte b reads as b - 128.",          \
                 false,                                            \
                 &kCodecTga},

// The pixel type is a parameter of its own because a named list passes 0 for generic, as "Design
// map" does with QEV_MAPTYPE_DM, while a generic list passes the same type twice.
#define STRATA_SMF_ROW(list, generic, type)                                                                           \
  SFormatRow{list,  generic,   type, "smf", "Strata map file", "", NM, "Lossless, zlib-compressed, with a checksum.", \
             false, &kCodecSmf},
// Needs no type parameter, as its rows hold water map pixels in both uses. It differs from the row
// above in extension and codec object, while the load and save functions behind the two codecs are
// the same.
#define STRATA_WMF_ROW(list, generic)                                                          \
  SFormatRow{list,                                                                             \
             generic,                                                                          \
             QEV_MAPTYPE_WM,                                                                   \
             "wmf",                                                                            \
             "Strata water map file",                                                          \
             "",                                                                               \
             NM,                                                                               \
             "Lossless, zlib-compressed, with a checksum; the scale is stored in every tile.", \
             false,                                                                            \
             &kCodecWmf},

// Order matters twice: rows are registered from top to bottom, and FindCodec takes the first row
// that fits. A pair of map type and extension may occur several times, as HF with "tif" does under
// "Heightfield", "Salinity map" and the generic list. Such rows must name the same codec, because
// a lookup by type and extension never gets past the first. The row macros bring their own
// trailing commas, so a comma written after one of them would not compile.
const SFormatRow kFormats[] = {
    STRATA_HEIGHTFIELD_FORMATS(STRATA_ROW_HF)
        SFormatRow{"Salinity map", 0, QEV_MAPTYPE_HF, "tif", "GeoTIFF float32 (deflate)", "", NM,
                   "Lossless 32-bit float values, deflate-compressed.", false, &kCodecTif},
    SFormatRow{"Salinity map", 0, QEV_MAPTYPE_HF, "bt", "Binary terrain float32", "", NM,
               "Lossless 32-bit float values.", false, &kCodecBt},
    STRATA_SMF_ROW("Design map", 0, QEV_MAPTYPE_DM) STRATA_SMF_ROW("Attributes map", 0, QEV_MAPTYPE_AM)
        STRATA_TN_ROWS("Terrain normals", 0) STRATA_WMF_ROW("Water map", 0) STRATA_RGB_ROWS("Light map", 0)
            STRATA_RGB_ROWS("Texture map", 0) STRATA_HEIGHTFIELD_FORMATS(STRATA_ROW_GENERIC_HF)
                STRATA_SMF_ROW(nullptr, QEV_MAPTYPE_DM, QEV_MAPTYPE_DM) STRATA_TN_ROWS(nullptr, QEV_MAPTYPE_TN)
                    STRATA_SMF_ROW(nullptr, QEV_MAPTYPE_AM, QEV_MAPTYPE_AM)
                        STRATA_SMF_ROW(nullptr, QEV_MAPTYPE_DWORD, QEV_MAPTYPE_DWORD)
                            STRATA_SMF_ROW(nullptr, QEV_MAPTYPE_AUXWM, QEV_MAPTYPE_AUXWM)
                                STRATA_WMF_ROW(nullptr, QEV_MAPTYPE_WM) STRATA_RGB_ROWS(nullptr, QEV_MAPTYPE_RGB)
                                    SFormatRow{nullptr, QEV_MAPTYPE_BYTE, QEV_MAPTYPE_BYTE, "png", "PNG image", "", NM,
                                               "Lossless 8-bit grey.", false, &kCodecPng},
    SFormatRow{nullptr, QEV_MAPTYPE_BYTE, QEV_MAPTYPE_BYTE, "bmp", "Windows bitmap image", "", NM,
               "Uncompressed 8-bit grey.", false, &kCodecBmp},
    SFormatRow{nullptr, QEV_MAPTYPE_WORD, QEV_MAPTYPE_WORD, "png", "PNG image", "", NM, "Lossless 16-bit grey.", false,
               &kCodecPng},
    SFormatRow{nullptr, QEV_MAPTYPE_WORD, QEV_MAPTYPE_WORD, "tif", "TIFF image (deflate)", "", NM,
               "Lossless 16-bit grey, deflate-compressed.", false, &kCodecTif},
    SFormatRow{nullptr, QEV_MAPTYPE_RGBA, QEV_MAPTYPE_RGBA, "png", "PNG image", "", NM, "Lossless 8-bit RGBA.", false,
               &kCodecPng},
    SFormatRow{nullptr, QEV_MAPTYPE_RGBA, QEV_MAPTYPE_RGBA, "tif", "TIFF image (deflate)", "", NM,
               "Lossless 8-bit RGBA, deflate-compressed.", false, &kCodecTif},
};

// Compares without regard to case. The cast to uint8_t is needed because tolower is undefined for
// negative values, which a plain char holding a non-ASCII byte can have.
bool SameText(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(uint8_t(*a)) != std::tolower(uint8_t(*b))) return false;
  // The loop stops at the end of the shorter text, so the texts are equal only if both stand at
  // their terminator. "tif" against "tiff" stops with the terminator facing 'f' and gives false.
  return *a == *b;
}

}  // namespace

// The span points into the constant table, so it stays valid while the program runs and its length
// follows the array without a count to maintain.
std::span<const SFormatRow> FormatTable() { return kFormats; }

// This size ties memory to files: LoadContainer refuses a file whose stored pixel size differs
// from it. The record types take theirs from sizeof, so changing a struct in QevApi.h changes what
// can be loaded, and SMF and WMF files saved with the old size are then refused.
int PixelSizeOf(int mapType) {
  switch (mapType) {
    case QEV_MAPTYPE_BYTE: return 1;
    case QEV_MAPTYPE_WORD: return 2;
    case QEV_MAPTYPE_RGB: return 3;
    case QEV_MAPTYPE_RGBA: return 4;
    case QEV_MAPTYPE_DM: return int(sizeof(QevDMPixel));
    case QEV_MAPTYPE_HF: return 4;
    // Three components of one byte each, which is why normals also fit the RGB image formats,
    // where each is stored as byte + 128.
    case QEV_MAPTYPE_TN: return 3;
    case QEV_MAPTYPE_AM: return int(sizeof(QevAMPixel));
    case QEV_MAPTYPE_DWORD: return 4;
    case QEV_MAPTYPE_WM: return int(sizeof(QevWMPixel));
    case QEV_MAPTYPE_AUXWM: return int(sizeof(QevAuxWMPixel));
    // Each map type used in kFormats has a case above. A new type in the table needs one too, or
    // its size comes out as 0.
    default: return 0;
  }
}

// Matches on the type of the pixels, not on the list or the generic type, so one call serves named
// and generic lists alike. Normals with "png" give kCodecPng; normals with "tif" give null,
// although "tif" exists for other types.
const SCodec* FindCodec(int mapType, const char* ext) {
  // SameText reads through both pointers at once, so a null extension has to be turned away before
  // the scan.
  if (!ext) return nullptr;
  for (const SFormatRow& row : kFormats)
    if (row.mapType == mapType && SameText(row.ext, ext)) return row.codec;
  return nullptr;
}

// Tries each extension of the table against the end of the file name and keeps the longest that
// fits. Cutting at the last dot would not do, since "hf2.gz" contains one. For "x.hf2.gz" the
// length is 8 and n is 6, so the dot is expected at index 1 and the text from index 2 is compared.
std::string ExtensionOf(const char* path) {
  if (!path) return std::string();
  const char* name = std::strrchr(path, '/');
  name = name ? name + 1 : path;
  const size_t len = std::strlen(name);
  const char* best = nullptr;
  for (const SFormatRow& row : kFormats) {
    const size_t n = std::strlen(row.ext);
    // The test n < len must come first: it leaves room for the dot and keeps the unsigned index
    // len - n - 1 from wrapping. A file named just "tif" fails it with 3 < 3. The dot test stops
    // partial hits, as "jpg" would look for its dot at index 2 of "x.jpeg" and find 'j'.
    if (n < len && name[len - n - 1] == '.' && SameText(name + len - n, row.ext) && (!best || n > std::strlen(best)))
      best = row.ext;
  }
  // The result is the table's own lower-case spelling, whatever the case in the path: "MAP.TIF"
  // gives "tif".
  return best ? best : "";
}

// Picks the codec by map type and extension, lets it fill local results and passes them on once
// they agree with each other. Exceptions thrown on the way end in the handler below and become an
// error text.
bool LoadRaster(const char* path, const char* ext, int mapType, const SCodecOptions& opt, SRasterDesc& out,
                std::vector<uint8_t>& pixels, std::string& err) {
  try {
    if (!path || !*path) return Fail(err, "no file name given", path);
    // An extension given by the caller wins over the file name, so a file can be read in a format
    // its name does not show. Null and empty both mean that the path decides.
    const std::string e = ext && *ext ? std::string(ext) : ExtensionOf(path);
    const SCodec* codec = FindCodec(mapType, e.c_str());
    if (!codec || !codec->load)
      return Fail(err, "no format '" + e + "' to load map type " + std::to_string(mapType) + " from", path);
    // The codec writes into locals, so one that fails halfway cannot leave a half-filled
    // description or buffer with the caller.
    SRasterDesc desc;
    std::vector<uint8_t> px;
    if (!codec->load(path, mapType, opt, desc, px, err)) return false;
    // Holds each codec to its promise that buffer and description agree, since callers index the
    // pixels by width and height. The product is formed in size_t because int is too small: 30000
    // x 30000 pixels of 4 bytes make 3,600,000,000, above the int limit of 2,147,483,647.
    if (px.size() != size_t(desc.width) * size_t(desc.height) * size_t(desc.pixelSize))
      return Fail(err, "pixel count does not match the map size of file", path);
    // Neither the copy of plain fields nor the swap can throw, so the caller gets both results or
    // neither.
    out = desc;
    pixels.swap(px);
    return true;
  } catch (...) {
    // Whatever was thrown is reported as lack of memory, the failure that growing strings and
    // vectors raises.
    return Fail(err, "not enough memory to load file", path);
  }
}

// Mirrors LoadRaster, but the map type comes from the description instead of a separate argument.
// The pixel buffer is passed on unchecked, so testing it against the description is up to the
// codec, as SaveContainer does with CheckSaveDesc.
bool SaveRaster(const char* path, const char* ext, const SRasterDesc& desc, const void* pixels,
                const SCodecOptions& opt, std::string& err) {
  try {
    if (!path || !*path) return Fail(err, "no file name given", path);
    const std::string e = ext && *ext ? std::string(ext) : ExtensionOf(path);
    const SCodec* codec = FindCodec(desc.mapType, e.c_str());
    // A codec without a save function can only load. It ends here with the same message as an
    // unknown extension, before anything is written.
    if (!codec || !codec->save)
      return Fail(err, "no format '" + e + "' to save map type " + std::to_string(desc.mapType) + " to", path);
    // The codec's result and error text go back unchanged, and replacing the old file is the
    // codec's work too.
    return codec->save(path, desc, pixels, opt, err);
  } catch (...) {
    return Fail(err, "not enough memory to save file", path);
  }
}

}  // namespace strata
