#pragma once
/* The one header shared by the program and every plug-in: the handles that
 * cross the boundary, the calling form of registered functions, the lookup
 * callback through which a plug-in binds the host API by name, and the
 * exports a plug-in may offer (Ext*).
 *
 * Plain C: no C++ object crosses the boundary. Handles are pointer-sized and
 * opaque to plug-ins; on the host side a variable handle is the host's
 * variable object and a tile handle the mosaic's tile record.
 *
 * A plug-in exports only extern "C" symbols: the Ext* entries below and the
 * functions it registers by name. Every entry catches its own exceptions.
 */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* The variable type ids (QEV_TYPE_*) and map type codes (QEV_MAPTYPE_*). */
#include "plugins/api/QevTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The host API version this program speaks. A plug-in built for a newer
 * version is refused. */
#define QEV_HOST_API_VERSION "2.9"

/* A host variable (map, list, format, progress box, the plug-in's own id). */
typedef void* QevHVar;
/* One tile of a mosaic map. */
typedef void* QevHTile;
/* Any entry address handed across the boundary; cast to its prototype. */
typedef void (*QevProc)(void);

/* A rectangle in map pixels, laid out as the classic RECT (view selection). */
typedef struct QevRect {
  int32_t left, top, right, bottom;
} QevRect;

/* Map flag ids (map_GetFlag, map_SetFlag). A format's load sets
 * QEV_MAPFLAG_NOFILESCALE after map_Init when the file holds no horizontal
 * scale (the scale given to map_Init is then a stand-in, which the project
 * replaces without counting it as a change); a host older than the id
 * refuses it with a report, and the map is loaded all the same. */
enum {
  QEV_MAPFLAG_ISREADY = 1,
  QEV_MAPFLAG_ISSAVED = 2,
  QEV_MAPFLAG_ISMOSAIC = 3,
  QEV_MAPFLAG_ISINVALID = 4,
  QEV_MAPFLAG_ISMODIFIED = 5,
  QEV_MAPFLAG_SEAMFIXFLAG = 6,
  QEV_MAPFLAG_NOFILESCALE = 7
};

/* Packed pixel records: the byte layout of map buffers, tiles and map
 * files. Never reordered or widened. */
#pragma pack(push, 1)
typedef struct QevRGBPixel {
  uint8_t r, g, b;
} QevRGBPixel;
typedef struct QevRGBAPixel {
  uint8_t r, g, b, a;
} QevRGBAPixel;
/* A terrain normal, each component in -127..127 (z up). */
typedef struct QevTNPixel {
  int8_t x, y, z;
} QevTNPixel;
/* A design-map pixel: altitude in metres, then layer bytes 1..8. */
typedef struct QevDMPixel {
  int16_t Alt;
  uint8_t Peak;
  uint8_t Frac;
  uint8_t Cliffs;
  uint8_t Erosion;
  uint8_t Lakes;
  uint8_t Climate;
  uint8_t SpecialType;
  uint8_t SpecialParam;
} QevDMPixel;
/* A water-map pixel. */
typedef struct QevWMPixel {
  uint16_t WaterID;
  uint8_t Type;
  uint8_t Spare;
  float Level;
} QevWMPixel;
/* A test water-map pixel: the level where QevWMPixel keeps it. */
typedef struct QevAuxWMPixel {
  uint8_t TestType;
  uint8_t FloodState;
  uint8_t Spare[2];
  float Level;
} QevAuxWMPixel;
#pragma pack(pop)
typedef uint16_t QevAMPixel;

#ifdef __cplusplus
#define QEV_STATIC_ASSERT(e) static_assert(e, #e)
#else
#define QEV_STATIC_ASSERT(e) _Static_assert(e, #e)
#endif
QEV_STATIC_ASSERT(sizeof(QevRGBPixel) == 3);
QEV_STATIC_ASSERT(sizeof(QevRGBAPixel) == 4);
QEV_STATIC_ASSERT(sizeof(QevTNPixel) == 3);
QEV_STATIC_ASSERT(sizeof(QevDMPixel) == 10);
QEV_STATIC_ASSERT(offsetof(QevDMPixel, Peak) == 2);
QEV_STATIC_ASSERT(offsetof(QevDMPixel, Erosion) == 5);
QEV_STATIC_ASSERT(offsetof(QevDMPixel, SpecialParam) == 9);
QEV_STATIC_ASSERT(sizeof(QevWMPixel) == 8);
QEV_STATIC_ASSERT(offsetof(QevWMPixel, Type) == 2);
QEV_STATIC_ASSERT(offsetof(QevWMPixel, Level) == 4);
QEV_STATIC_ASSERT(sizeof(QevAuxWMPixel) == 8);
QEV_STATIC_ASSERT(offsetof(QevAuxWMPixel, Level) == 4);
QEV_STATIC_ASSERT(sizeof(QevAMPixel) == 2);
QEV_STATIC_ASSERT(sizeof(float) == 4);

/* Marks a plug-in export (with extern "C"): plug-ins build with hidden
 * visibility, and their version script keeps only the Ext* entries and the
 * registered exports. */
#define QEV_EXPORT __attribute__((visibility("default")))

/* Every callable of the function registry: result variable, argument list
 * (a varlist variable, or null). True when the arguments could be used. */
typedef bool (*QevFuncProc)(QevHVar hRval, QevHVar hArgs);

/* "app.GetFuncHandle": the host API entry of a dotted name, or null. hID is
 * the calling plug-in's handle. */
typedef QevProc (*QevLookupProc)(QevHVar hID, const char* name);

/* Plug-in exports. */
typedef bool (*ExtInitPluginProc)(QevLookupProc lookup, QevHVar hID);
typedef const char* (*ExtGetApiVersionProc)(void);
/* ExtShutdown takes and returns nothing, and may run more than once. The host
 * ignores whatever a plug-in leaves in the return register, so one built
 * with a bool ExtShutdown is called safely too. */
typedef void (*ExtShutdownProc)(void);

/* Raster-format exports. hMap is a map variable (type 60), hFormat a format
 * descriptor (type 100), hProgress a progress box (type 600) or null. */
typedef bool (*ExtLoadMapFileProc)(QevHVar hMap, const char* fileName, int32_t mapType, QevHVar hFormat,
                                   QevHVar hProgress);
typedef bool (*ExtLoadMapFile2Proc)(QevHVar hMap, const char* fileName, int32_t mapType, QevHVar hFormat, bool setFile,
                                    QevHVar hProgress);
typedef bool (*ExtSaveMapFileProc)(QevHVar hMap, const char* fileName, QevHVar hFormat, QevHVar hProgress);
typedef bool (*ExtSaveMapFile2Proc)(QevHVar hMap, const char* fileName, QevHVar hFormat, bool setFile,
                                    QevHVar hProgress);
typedef bool (*ExtLoadTileFileProc)(QevHVar hMap, QevHTile hTile, const char* fileName, QevHVar hFormat);
typedef bool (*ExtSaveTileFileProc)(QevHVar hMap, QevHTile hTile, const char* fileName, QevHVar hFormat);

/* The export names. */
#define QEV_EXPORT_INIT_PLUGIN "ExtInitPlugin"
#define QEV_EXPORT_GET_API_VERSION "ExtGetApiVersion"
#define QEV_EXPORT_SHUTDOWN "ExtShutdown"
#define QEV_EXPORT_LOAD_MAP_FILE "ExtLoadMapFile"
#define QEV_EXPORT_LOAD_MAP_FILE2 "ExtLoadMapFile2"
#define QEV_EXPORT_SAVE_MAP_FILE "ExtSaveMapFile"
#define QEV_EXPORT_SAVE_MAP_FILE2 "ExtSaveMapFile2"
#define QEV_EXPORT_LOAD_TILE_FILE "ExtLoadTileFile"
#define QEV_EXPORT_SAVE_TILE_FILE "ExtSaveTileFile"

/* The program's message box, exported by the program itself (not a host API
 * name): Windows style word in, IDOK 1 .. IDNO 7 out. Callable from any
 * thread; a worker's box is carried to the GUI thread. */
#define QEV_EXPORT_MESSAGE_BOX "VornMessageBox"
typedef int (*VornMessageBoxProc)(const char* text, const char* caption, uint32_t style);

#ifdef __cplusplus
}
#endif
