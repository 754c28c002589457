#pragma once
/* The type lists shared by the program and every plug-in: the variable types
 * and the map types, each as one X-macro list. The numbers are stored in
 * files, handed across the boundary and written in scripts, so they never
 * change; the program's own tables (core/TypeIds.h, maps/MapTypes.h) are
 * these lists expanded. Plain C. */

/* X(suffix, NAME, id, canonical name, value size). The suffix is the
 * program's enumerator (VarID_<suffix>), NAME the plug-in's
 * (QEV_TYPE_<NAME>). Value size: bytes of a value; 0 for void; -1 for an
 * object or pointer pair without a value size. Handles are pointer-sized
 * (64-bit): voidptr, FARPROC, hvar and varref hold 8 bytes. */
#define QEV_VAR_TYPES(X)                                                                     \
  X(void, VOID, 1, "void", 0)                                                                \
  X(variant, VARIANT, 2, "variant", -1)                                                      \
  X(bool, BOOL, 3, "bool", 1)                                                                \
  X(char, CHAR, 4, "char", 1)                                                                \
  X(byte, BYTE, 5, "byte", 1)                                                                \
  X(sbyte, SBYTE, 104, "sbyte", 1)                                                           \
  X(short, SHORT, 6, "short", 2)                                                             \
  X(ushort, USHORT, 105, "ushort", 2)                                                        \
  X(int, INT, 7, "int", 4)                                                                   \
  X(uint, UINT, 106, "uint", 4)                                                              \
  X(int64, INT64, 8, "int64", 8)                                                             \
  X(float, FLOAT, 9, "float", 4)                                                             \
  X(double, DOUBLE, 10, "double", 8)                                                         \
  X(string, STRING, 11, "string", -1)                                                        \
  X(rect32, RECT32, 12, "rect32", 16)                                                        \
  X(colour, COLOUR, 13, "colour", 3)                                                         \
  X(vector3c, VECTOR3C, 101, "vector3c", 3)                                                  \
  X(vector3i, VECTOR3I, 102, "vector3i", 12)                                                 \
  X(vector3f, VECTOR3F, 14, "vector3f", 12)                                                  \
  X(vector3d, VECTOR3D, 103, "vector3d", 24)                                                 \
  X(buffer, BUFFER, 15, "buffer", -1)                                                        \
  X(voidptr, VOIDPTR, 20, "voidptr", 8)                                                      \
  X(typeptr, TYPEPTR, 21, "typeptr", -1)                                                     \
  X(VarTypePtr, VARTYPEPTR, 22, "VarTypePtr", -1)                                            \
  X(VarTypeID, VARID, 23, "varid", 4)                                                        \
  X(FARPROC, FARPROC, 24, "FARPROC", 8)                                                      \
  X(hvar, HVAR, 25, "hvar", 8)                                                               \
  X(varref, VARREF, 26, "varref", 8)                                                         \
  X(varlist, VARLIST, 31, "varlist", -1)                                                     \
  X(QuillProgram, QUILLPROGRAM, 40, "QuillProgram", -1)                                      \
  X(QuillBlock, QUILLBLOCK, 41, "QuillBlock", -1)                                            \
  X(QuillFunc, QUILLFUNC, 42, "QuillFunc", -1)                                               \
  X(QuillToken, QUILLTOKEN, 44, "QuillToken", -1)                                            \
  X(MapGroup, MAPGROUP, 50, "MapGroup", -1)                                                  \
  X(map, MAP, 60, "map", -1)                                                                 \
  X(mapid, MAPID, 61, "mapid", 4)                                                            \
  X(FileConfig, FORMAT, 100, "FileConfig", -1)                                               \
  X(WizardPane_Open, WIZARDPANE_OPEN, 201, "WizardPane_Open", -1)                            \
  X(WizardPane_Import, WIZARDPANE_IMPORT, 202, "WizardPane_Import", -1)                      \
  X(WizardPane_ImportImageHF, WIZARDPANE_IMPORTIMAGEHF, 203, "WizardPane_ImportImageHF", -1) \
  X(WizardPane_ImportDM, WIZARDPANE_IMPORTDM, 204, "WizardPane_ImportDM", -1)                \
  X(WizardPane_Algorithms, WIZARDPANE_ALGORITHMS, 205, "WizardPane_Algorithms", -1)          \
  X(WizardPane_Design, WIZARDPANE_DESIGN, 206, "WizardPane_Design", -1)                      \
  X(WizardPane_Design2, WIZARDPANE_DESIGN2, 207, "WizardPane_Design2", -1)                   \
  X(WizardPane_Fractal, WIZARDPANE_FRACTAL, 208, "WizardPane_Fractal", -1)                   \
  X(WizardPane_Perlin, WIZARDPANE_PERLIN, 209, "WizardPane_Perlin", -1)                      \
  X(WizardPane_WaterFlood, WIZARDPANE_WATERFLOOD, 210, "WizardPane_WaterFlood", -1)          \
  X(WizardPane_WaterTable, WIZARDPANE_WATERTABLE, 211, "WizardPane_WaterTable", -1)          \
  X(WizardPane_LightMap, WIZARDPANE_LIGHTMAP, 212, "WizardPane_LightMap", -1)                \
  X(WizardPane_LightMap2, WIZARDPANE_LIGHTMAP2, 2121, "WizardPane_LightMap2", -1)            \
  X(WizardPane_LM_Water, WIZARDPANE_LM_WATER, 2122, "WizardPane_LM_Water", -1)               \
  X(WizardPane_Texture, WIZARDPANE_TEXTURE, 213, "WizardPane_Texture", -1)                   \
  X(WizardPane_TX_Alpha, WIZARDPANE_TX_ALPHA, 214, "WizardPane_TX_Alpha", -1)                \
  X(WizardPane_TX_Alpha2, WIZARDPANE_TX_ALPHA2, 215, "WizardPane_TX_Alpha2", -1)             \
  X(WizardPane_Export, WIZARDPANE_EXPORT, 216, "WizardPane_Export", -1)                      \
  X(WizardPane_Mosaic, WIZARDPANE_MOSAIC, 217, "WizardPane_Mosaic", -1)                      \
  X(WizardPane_Automation, WIZARDPANE_AUTOMATION, 218, "WizardPane_Automation", -1)          \
  X(WizardPane_AM, WIZARDPANE_AM, 219, "WizardPane_AM", -1)                                  \
  X(WizardPane_Normals, WIZARDPANE_NORMALS, 220, "WizardPane_Normals", -1)                   \
  X(WizardPane_HF, WIZARDPANE_HF, 221, "WizardPane_HF", -1)                                  \
  X(filesel, FILESEL, 300, "filesel", -1)                                                    \
  X(dirsel, DIRSEL, 301, "dirsel", -1)                                                       \
  X(combosel, COMBOSEL, 302, "combosel", -1)                                                 \
  X(font, FONT, 305, "font", -1)                                                             \
  X(WaterBody, WATERBODY, 310, "WaterBody", -1)                                              \
  X(SchemeDM, SCHEMEDM, 320, "SchemeDM", -1)                                                 \
  X(SchemeHF, SCHEMEHF, 321, "SchemeHF", -1)                                                 \
  X(ContourLine, CONTOURLINE, 322, "ContourLine", -1)                                        \
  X(BatchDef, BATCHDEF, 330, "BatchDef", -1)                                                 \
  X(Climate, CLIMATE, 340, "Climate", -1)                                                    \
  X(LandType, LANDTYPE, 341, "LandType", -1)                                                 \
  X(Material, MATERIAL, 342, "Material", -1)                                                 \
  X(VegType, VEGTYPE, 343, "VegType", -1)                                                    \
  X(MaskGen, MASKGEN, 344, "MaskGen", -1)                                                    \
  X(ComUI_Ctrl, COMUI_CTRL, 400, "ComUI_Ctrl", -1)                                           \
  X(ComUI_Dialog, COMUI_DIALOG, 401, "ComUI_Dialog", -1)                                     \
  X(ComUI_Edit, COMUI_EDIT, 402, "ComUI_Edit", -1)                                           \
  X(ComUI_Combo, COMUI_COMBO, 403, "ComUI_Combo", -1)                                        \
  X(ComUI_Button, COMUI_BUTTON, 404, "ComUI_Button", -1)                                     \
  X(ComUI_Static, COMUI_STATIC, 405, "ComUI_Static", -1)                                     \
  X(ComUI_Check, COMUI_CHECK, 406, "ComUI_Check", -1)                                        \
  X(ExtDLL, EXTDLL, 500, "ExtDLL", -1)                                                       \
  X(QevFunc, FUNC, 510, "QevFunc", -1)                                                       \
  X(ExtMenuOption, EXTMENUOPTION, 520, "ExtMenuOption", -1)                                  \
  X(progbox, PROGBOX, 600, "progbox", -1)

/* X(NAME, alias): the further names a type is known by, in the order the
 * name lookup meets them. */
#define QEV_VAR_TYPE_ALIASES(X) \
  X(VARIANT, "var")             \
  X(BYTE, "ubyte")              \
  X(VOIDPTR, "LPVOID")          \
  X(HVAR, "hVar")               \
  X(VARLIST, "VarList")         \
  X(MAP, "MapWrap")             \
  X(FORMAT, "codec")            \
  X(FORMAT, "format")           \
  X(FILESEL, "FileSelector")    \
  X(DIRSEL, "DirSelector")      \
  X(COMBOSEL, "ComboSelector")

/* QEV_TYPE_VOID = 1, QEV_TYPE_INT = 7, QEV_TYPE_FORMAT = 100 ... */
enum {
#define QEV_X_(sfx, NAME, id, name, size) QEV_TYPE_##NAME = id,
  QEV_VAR_TYPES(QEV_X_)
#undef QEV_X_
};

/* Map type codes: the pixel kind of a map (map_GetMapType, map_Init ...).
 * X(suffix, NAME, code, short name, bytes per pixel): the program's
 * enumerator is MAPTYPE_<suffix>, the plug-in's QEV_MAPTYPE_<NAME>. USER
 * maps have no fixed pixel size (0). */
#define QEV_MAP_TYPES(X)          \
  X(BYTE, BYTE, 1, "BYTE", 1)     \
  X(WORD, WORD, 2, "WORD", 2)     \
  X(RGB, RGB, 3, "RGB", 3)        \
  X(RGBA, RGBA, 4, "RGBA", 4)     \
  X(USER, USER, 5, "USER", 0)     \
  X(DM, DM, 10, "DM", 10)         \
  X(HF, HF, 20, "HF", 4)          \
  X(TN, TN, 30, "TN", 3)          \
  X(AM, AM, 40, "AM", 2)          \
  X(DWORD, DWORD, 41, "DWORD", 4) \
  X(WM, WM, 50, "WM", 8)          \
  X(AuxWM, AUXWM, 52, "AuxWM", 8)

/* QEV_MAPTYPE_BYTE: uint8_t; WORD: uint16_t; RGB: QevRGBPixel; RGBA:
 * QevRGBAPixel; DM: QevDMPixel (design map); HF: float (heightfield,
 * metres); TN: QevTNPixel (terrain normals); AM: QevAMPixel (attributes
 * map); DWORD: uint32_t; WM: QevWMPixel (water map); AUXWM: QevAuxWMPixel
 * (test water map). */
enum {
  QEV_MAPTYPE_NONE = 0,
#define QEV_X_(sfx, NAME, code, name, bytes) QEV_MAPTYPE_##NAME = code,
  QEV_MAP_TYPES(QEV_X_)
#undef QEV_X_
};
