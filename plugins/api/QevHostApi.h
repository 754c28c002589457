/*
 * Keeps the whole call interface in one macro list, so that the signatures, names and counts
 * derived from it cannot drift apart. A user defines a row macro with seven parameters, passes it
 * to the list, and picks out the columns it needs; unused columns vanish in the expansion. Further
 * down, the list is expanded for the function pointer types and then for two compile-time counts.
 * Parameters and arguments travel as parenthesised groups, so their commas do not split a row, and
 * two helper macros open those groups to put the hID handle in front. The handle and value types
 * used in the rows must be declared before the list is first expanded into declarations.
 */
#pragma once
/* The host API: the 160 entries a plug-in binds by dotted name through the
 * lookup callback ("app.GetFuncHandle") and then calls directly, hID first.
 * One list serves everybody: the host table and its handlers, and the
 * client library's pointers, binding and wrappers all expand it.
 *
 * QEV_HOST_API(X) calls X once per entry, in registration order (family by
 * family: app, var, type, str, list, map, tile, format, progbox, filesel,
 * dirsel, combosel, buffer, project, view, calc.AM, file, qevfunc, menu,
 * script; "app.GetFuncHandle" first):
 *
 *   X(id, "dotted.name", client, ret, fail, (params), (args))
 *
 *   id        the dotted name with every '.' as '_' (var_Create,
 *             calc_AM_GetPixelColour): the client wrapper CExtAPI::id, the
 *             entry type QevApiProc_id below, a handler name for the host
 *   client    0: the client library does not bind the name; 1: it binds it
 *             and generates the wrapper; 2: it binds it and writes the
 *             wrapper by hand (app.ReportError, app.WriteToLog, var.Delete).
 *             147 names are bound.
 *   ret       the result type
 *   fail      the failure value: what the host returns for a bad handle and
 *             the client for an unbound name
 *   params    the parameters after hID, typed and named, in parentheses;
 *             QEV_HOST_PARAMS params gives the whole list with hID first
 *   args      the same names without their types, in parentheses;
 *             QEV_HOST_ARGS args gives them with hID first
 *
 * A host handler of a row is then, for example:
 *   #define X(id, name, client, ret, fail, params, args) \
 *     static ret ExtFunc_##id QEV_HOST_PARAMS params;
 *   QEV_HOST_API(X)
 *
 * Types: texts are const char* (zero-terminated UTF-8; a returned text
 * belongs to the host); value pointers are void* (out) or const void* (in);
 * handles are pointer-sized. Every entry is an ordinary C function: no
 * exception may leave it.
 */
#include "plugins/api/QevApi.h"

/* clang-format off */
#define QEV_HOST_API(X) \
  /* app */ \
  X(app_GetFuncHandle, "app.GetFuncHandle", 0, QevProc, NULL, (const char* FuncName), (FuncName)) \
  X(app_ReportError, "app.ReportError", 2, bool, false, (const char* Message), (Message)) \
  X(app_WriteToLog, "app.WriteToLog", 2, bool, false, (const char* Message), (Message)) \
  /* var */ \
  X(var_Create, "var.Create", 1, QevHVar, NULL, (int32_t TypeID, const char* Name), (TypeID, Name)) \
  X(var_CreateTemp, "var.CreateTemp", 1, QevHVar, NULL, (int32_t TypeID), (TypeID)) \
  X(var_Delete, "var.Delete", 2, bool, false, (QevHVar hVar), (hVar)) \
  X(var_ReInit, "var.ReInit", 1, bool, false, (QevHVar hVar, int32_t TypeID), (hVar, TypeID)) \
  X(var_Rename, "var.Rename", 1, bool, false, (QevHVar hVar, const char* Name), (hVar, Name)) \
  X(var_GetVar, "var.GetVar", 1, QevHVar, NULL, (const char* Name), (Name)) \
  X(var_GetName, "var.GetName", 1, const char*, NULL, (QevHVar hVar), (hVar)) \
  X(var_GetTypeID, "var.GetTypeID", 1, int32_t, 0, (QevHVar hVar), (hVar)) \
  X(var_IsType, "var.IsType", 1, bool, false, (QevHVar hVar, int32_t TypeID), (hVar, TypeID)) \
  X(var_GetValue, "var.GetValue", 1, bool, false, (QevHVar hVar, void* Dest), (hVar, Dest)) \
  X(var_SetValue, "var.SetValue", 1, bool, false, (QevHVar hVar, const void* Src), (hVar, Src)) \
  X(var_GetValueEx, "var.GetValueEx", 1, bool, false, (QevHVar hVar, int32_t TypeID, void* Dest), (hVar, TypeID, Dest)) \
  X(var_SetValueEx, "var.SetValueEx", 1, bool, false, (QevHVar hVar, int32_t TypeID, const void* Src), (hVar, TypeID, Src)) \
  X(var_GetValueA, "var.GetValueA", 1, bool, false, (QevHVar hVar, QevHVar hStr), (hVar, hStr)) \
  X(var_SetValueA, "var.SetValueA", 1, bool, false, (QevHVar hVar, const char* Value), (hVar, Value)) \
  X(var_CopyValue, "var.CopyValue", 1, bool, false, (QevHVar hDest, QevHVar hSrc), (hDest, hSrc)) \
  X(var_SetVarRef, "var.SetVarRef", 1, bool, false, (QevHVar hDest, QevHVar hSrc), (hDest, hSrc)) \
  X(var_EditUI, "var.EditUI", 1, bool, false, (QevHVar hVar, const char* Title), (hVar, Title)) \
  X(var_EditUI2, "var.EditUI2", 1, bool, false, (QevHVar hVar, const char* Title, QevHVar hOptions), (hVar, Title, hOptions)) \
  X(var_EditUIEx, "var.EditUIEx", 0, bool, false, (QevHVar hVar, const char* Title, int32_t Reserved, QevHVar hOptions), (hVar, Title, Reserved, hOptions)) \
  X(var_GetDataPtr, "var.GetDataPtr", 1, void*, NULL, (QevHVar hVar), (hVar)) \
  /* type */ \
  X(type_GetTypeID, "type.GetTypeID", 1, int32_t, 0, (const char* TypeName), (TypeName)) \
  X(type_GetTypeName, "type.GetTypeName", 1, bool, false, (int32_t TypeID, QevHVar hStr), (TypeID, hStr)) \
  /* str */ \
  X(str_GetText, "str.GetText", 1, const char*, NULL, (QevHVar hStr), (hStr)) \
  X(str_SetText, "str.SetText", 1, bool, false, (QevHVar hStr, const char* Value), (hStr, Value)) \
  /* list */ \
  X(list_GetList, "list.GetList", 0, QevHVar, NULL, (const char* Name), (Name)) \
  X(list_nItems, "list.nItems", 1, int32_t, 0, (QevHVar hList), (hList)) \
  X(list_CreateItem, "list.CreateItem", 1, QevHVar, NULL, (QevHVar hList, int32_t TypeID, const char* Name), (hList, TypeID, Name)) \
  X(list_GetItemI, "list.GetItemI", 1, QevHVar, NULL, (QevHVar hList, int32_t Index), (hList, Index)) \
  X(list_GetItemA, "list.GetItemA", 1, QevHVar, NULL, (QevHVar hList, const char* Name), (hList, Name)) \
  X(list_DelItemI, "list.DelItemI", 1, bool, false, (QevHVar hList, int32_t Index), (hList, Index)) \
  X(list_DelItemA, "list.DelItemA", 1, bool, false, (QevHVar hList, const char* Name), (hList, Name)) \
  X(list_DelAll, "list.DelAll", 1, bool, false, (QevHVar hList), (hList)) \
  X(list_SortI, "list.SortI", 1, bool, false, (QevHVar hList, int32_t From, int32_t To), (hList, From, To)) \
  X(list_SortA, "list.SortA", 1, bool, false, (QevHVar hList, const char* Name, int32_t To), (hList, Name, To)) \
  X(list_Append, "list.Append", 1, bool, false, (QevHVar hDest, QevHVar hSrc), (hDest, hSrc)) \
  /* map */ \
  X(map_GetMap, "map.GetMap", 0, QevHVar, NULL, (const char* MapName), (MapName)) \
  X(map_Init, "map.Init", 1, bool, false, (QevHVar hMap, int32_t nx, int32_t ny, int32_t MapType, float HorizScale, bool WrapFlag), (hMap, nx, ny, MapType, HorizScale, WrapFlag)) \
  X(map_Free, "map.Free", 1, bool, false, (QevHVar hMap), (hMap)) \
  X(map_GetPixelSize, "map.GetPixelSize", 1, int32_t, 0, (QevHVar hMap), (hMap)) \
  X(map_GetMapType, "map.GetMapType", 1, int32_t, 0, (QevHVar hMap), (hMap)) \
  X(map_GetWrapFlag, "map.GetWrapFlag", 1, bool, false, (QevHVar hMap), (hMap)) \
  X(map_SetWrapFlag, "map.SetWrapFlag", 1, bool, false, (QevHVar hMap, bool WrapFlag), (hMap, WrapFlag)) \
  X(map_GetBusyFlag, "map.GetBusyFlag", 1, bool, false, (QevHVar hMap), (hMap)) \
  X(map_SetBusyFlag, "map.SetBusyFlag", 1, bool, false, (QevHVar hMap, bool Busy), (hMap, Busy)) \
  X(map_GetWidth, "map.GetWidth", 1, int32_t, 0, (QevHVar hMap), (hMap)) \
  X(map_GetHeight, "map.GetHeight", 1, int32_t, 0, (QevHVar hMap), (hMap)) \
  X(map_GetPixel, "map.GetPixel", 1, bool, false, (QevHVar hMap, int32_t x, int32_t y, void* Dest), (hMap, x, y, Dest)) \
  X(map_SetPixel, "map.SetPixel", 1, bool, false, (QevHVar hMap, int32_t x, int32_t y, const void* Src), (hMap, x, y, Src)) \
  X(map_GetHorizScale, "map.GetHorizScale", 1, float, 0.0f, (QevHVar hMap), (hMap)) \
  X(map_SetHorizScale, "map.SetHorizScale", 1, bool, false, (QevHVar hMap, float Scale), (hMap, Scale)) \
  X(map_GetMinMaxAlt, "map.GetMinMaxAlt", 1, bool, false, (QevHVar hMap, float* Min, float* Max), (hMap, Min, Max)) \
  X(map_SetMinMaxAlt, "map.SetMinMaxAlt", 1, bool, false, (QevHVar hMap, const float* Min, const float* Max), (hMap, Min, Max)) \
  X(map_GetMosaicFlag, "map.GetMosaicFlag", 1, bool, false, (QevHVar hMap), (hMap)) \
  X(map_GetMosaicTileSize, "map.GetMosaicTileSize", 1, int32_t, 0, (QevHVar hMap), (hMap)) \
  X(map_GetMosaicTilesX, "map.GetMosaicTilesX", 1, int32_t, 0, (QevHVar hMap), (hMap)) \
  X(map_GetMosaicTilesY, "map.GetMosaicTilesY", 1, int32_t, 0, (QevHVar hMap), (hMap)) \
  X(map_GetFlag, "map.GetFlag", 1, bool, false, (QevHVar hMap, int32_t FlagID), (hMap, FlagID)) \
  X(map_SetFlag, "map.SetFlag", 1, bool, false, (QevHVar hMap, int32_t FlagID, bool Value), (hMap, FlagID, Value)) \
  X(map_GetSettingsList, "map.GetSettingsList", 1, QevHVar, NULL, (QevHVar hMap), (hMap)) \
  X(map_SaveFile, "map.SaveFile", 1, bool, false, (QevHVar hMap, const char* FileName, QevHVar hFormat, int32_t Arg4, int32_t Arg5), (hMap, FileName, hFormat, Arg4, Arg5)) \
  X(map_LoadFile, "map.LoadFile", 1, bool, false, (QevHVar hMap, const char* FileName, int32_t MapType, QevHVar hFormat, int32_t Arg5, int32_t Arg6), (hMap, FileName, MapType, hFormat, Arg5, Arg6)) \
  X(map_GetNameInProject, "map.GetNameInProject", 1, bool, false, (QevHVar hMap, QevHVar hStr), (hMap, hStr)) \
  X(map_InitMosaic, "map.InitMosaic", 1, bool, false, (QevHVar hMap, int32_t nx, int32_t ny, int32_t MapType, float HorizScale, bool WrapFlag, const char* FileName, int32_t TileSize, QevHVar hFormat, const char* MapName), (hMap, nx, ny, MapType, HorizScale, WrapFlag, FileName, TileSize, hFormat, MapName)) \
  X(map_LoadMosaic, "map.LoadMosaic", 1, bool, false, (QevHVar hMap, const char* FileName), (hMap, FileName)) \
  X(map_SaveMosaic, "map.SaveMosaic", 1, bool, false, (QevHVar hMap), (hMap)) \
  X(map_GetFormat, "map.GetFormat", 1, QevHVar, NULL, (QevHVar hMap), (hMap)) \
  X(map_SetFormat, "map.SetFormat", 1, bool, false, (QevHVar hMap, QevHVar hFormat), (hMap, hFormat)) \
  X(map_GetFilename, "map.GetFilename", 1, const char*, NULL, (QevHVar hMap), (hMap)) \
  X(map_SplitToMosaic, "map.SplitToMosaic", 1, bool, false, (QevHVar hMap, const char* Arg2, int32_t Arg3, int32_t Arg4, int32_t Arg5), (hMap, Arg2, Arg3, Arg4, Arg5)) \
  X(map_CombineMosaic, "map.CombineMosaic", 1, bool, false, (QevHVar hMap), (hMap)) \
  X(map_SaveMosaicAs, "map.SaveMosaicAs", 1, bool, false, (QevHVar hMap, const char* FileName), (hMap, FileName)) \
  X(map_ExportMap, "map.ExportMap", 1, bool, false, (QevHVar hMap, const char* FileName, QevHVar hFormat, int32_t nx, int32_t ny), (hMap, FileName, hFormat, nx, ny)) \
  X(map_ExportMosaic, "map.ExportMosaic", 1, bool, false, (QevHVar hMap, const char* FileName, QevHVar hFormat, int32_t nx, int32_t ny, int32_t TileSize, const char* MapName), (hMap, FileName, hFormat, nx, ny, TileSize, MapName)) \
  X(map_GetDataPtr, "map.GetDataPtr", 1, void*, NULL, (QevHVar hMap), (hMap)) \
  X(map_LinInterp, "map.LinInterp", 1, bool, false, (QevHVar hMap, double x, double y, void* Dest), (hMap, x, y, Dest)) \
  X(map_GetMosaicTile, "map.GetMosaicTile", 1, QevHTile, NULL, (QevHVar hMap, int32_t TileX, int32_t TileY), (hMap, TileX, TileY)) \
  X(map_GenMipmaps, "map.GenMipmaps", 0, bool, false, (QevHVar hMap, int32_t ResStep, int32_t MaxLevel), (hMap, ResStep, MaxLevel)) \
  X(map_GenMipmaps2, "map.GenMipmaps2", 1, bool, false, (QevHVar hMap, int32_t ResStep, int32_t MaxLevel, int32_t BlockSize), (hMap, ResStep, MaxLevel, BlockSize)) \
  X(map_ClearMipmaps, "map.ClearMipmaps", 1, bool, false, (QevHVar hMap), (hMap)) \
  X(map_GetMipmapLevel, "map.GetMipmapLevel", 1, QevHVar, NULL, (QevHVar hMap, int32_t SkipSize), (hMap, SkipSize)) \
  X(map_GetMipmapResStep, "map.GetMipmapResStep", 1, int32_t, 0, (QevHVar hMap), (hMap)) \
  X(map_GetMipmapMaxLevel, "map.GetMipmapMaxLevel", 1, int32_t, 0, (QevHVar hMap), (hMap)) \
  /* tile */ \
  X(tile_GetMinMaxAlt, "tile.GetMinMaxAlt", 1, bool, false, (QevHTile hTile, float* Min, float* Max), (hTile, Min, Max)) \
  X(tile_GetPixel, "tile.GetPixel", 1, bool, false, (QevHTile hTile, int32_t x, int32_t y, void* Dest), (hTile, x, y, Dest)) \
  X(tile_SetPixel, "tile.SetPixel", 1, bool, false, (QevHTile hTile, int32_t x, int32_t y, const void* Src), (hTile, x, y, Src)) \
  X(tile_GetTileCoords, "tile.GetTileCoords", 1, bool, false, (QevHTile hTile, int32_t* TileX, int32_t* TileY), (hTile, TileX, TileY)) \
  X(tile_SetLock, "tile.SetLock", 1, bool, false, (QevHTile hTile, bool Lock), (hTile, Lock)) \
  X(tile_GetDataPtr, "tile.GetDataPtr", 1, void*, NULL, (QevHTile hTile), (hTile)) \
  /* format */ \
  X(format_Create, "format.Create", 1, QevHVar, NULL, (const char* ListName, const char* FullName, const char* FileExt, const char* Variant), (ListName, FullName, FileExt, Variant)) \
  X(format_CreateGeneric, "format.CreateGeneric", 1, QevHVar, NULL, (int32_t MapType, const char* FullName, const char* FileExt, const char* Variant), (MapType, FullName, FileExt, Variant)) \
  X(format_SetFlags, "format.SetFlags", 1, bool, false, (QevHVar hFormat, bool Native, bool Mosaic), (hFormat, Native, Mosaic)) \
  X(format_SetFlags2, "format.SetFlags2", 1, bool, false, (QevHVar hFormat, int32_t Flags), (hFormat, Flags)) \
  X(format_GetFlags, "format.GetFlags", 1, int32_t, 0, (QevHVar hFormat), (hFormat)) \
  X(format_SetInfoStr, "format.SetInfoStr", 1, bool, false, (QevHVar hFormat, const char* Info), (hFormat, Info)) \
  X(format_GetExt, "format.GetExt", 1, const char*, NULL, (QevHVar hFormat), (hFormat)) \
  X(format_GetOptionList, "format.GetOptionList", 1, QevHVar, NULL, (QevHVar hFormat), (hFormat)) \
  X(format_GetOptionValue, "format.GetOptionValue", 1, bool, false, (QevHVar hFormat, const char* Name, int32_t TypeID, void* Dest), (hFormat, Name, TypeID, Dest)) \
  X(format_SetOptionValue, "format.SetOptionValue", 1, bool, false, (QevHVar hFormat, const char* Name, int32_t TypeID, const void* Src), (hFormat, Name, TypeID, Src)) \
  X(format_GetFormatByExt, "format.GetFormatByExt", 1, QevHVar, NULL, (const char* ListName, int32_t MapType, const char* FileExt), (ListName, MapType, FileExt)) \
  X(format_GetActiveFormat, "format.GetActiveFormat", 1, QevHVar, NULL, (const char* ListName, int32_t MapType), (ListName, MapType)) \
  X(format_GetDefaultFormat, "format.GetDefaultFormat", 1, QevHVar, NULL, (const char* ListName, int32_t MapType), (ListName, MapType)) \
  X(format_GetFormatList, "format.GetFormatList", 1, QevHVar, NULL, (const char* ListName, int32_t MapType), (ListName, MapType)) \
  X(format_IsMosaic, "format.IsMosaic", 1, bool, false, (QevHVar hFormat), (hFormat)) \
  X(format_IsNative, "format.IsNative", 1, bool, false, (QevHVar hFormat), (hFormat)) \
  /* progbox */ \
  X(progbox_ShowWnd, "progbox.ShowWnd", 1, bool, false, (QevHVar hBox), (hBox)) \
  X(progbox_ShowWnd2, "progbox.ShowWnd2", 1, bool, false, (QevHVar hBox, int32_t Flags), (hBox, Flags)) \
  X(progbox_HideWnd, "progbox.HideWnd", 1, bool, false, (QevHVar hBox), (hBox)) \
  X(progbox_SetTitle, "progbox.SetTitle", 1, bool, false, (QevHVar hBox, const char* Title), (hBox, Title)) \
  X(progbox_SetProgress, "progbox.SetProgress", 1, bool, false, (QevHVar hBox, int64_t Progress, int64_t ProgressMax), (hBox, Progress, ProgressMax)) \
  /* filesel */ \
  X(filesel_InitFS, "filesel.InitFS", 1, bool, false, (QevHVar hFS, bool OpenDialog, const char* FileName, const char* Filter, const char* DefaultFolder, const char* DefaultExt), (hFS, OpenDialog, FileName, Filter, DefaultFolder, DefaultExt)) \
  X(filesel_GetFilename, "filesel.GetFilename", 1, const char*, NULL, (QevHVar hFS), (hFS)) \
  /* dirsel */ \
  X(dirsel_InitDS, "dirsel.InitDS", 1, bool, false, (QevHVar hDS, const char* Path), (hDS, Path)) \
  X(dirsel_GetDirname, "dirsel.GetDirname", 1, const char*, NULL, (QevHVar hDS), (hDS)) \
  /* combosel */ \
  X(combosel_InitCS, "combosel.InitCS", 1, bool, false, (QevHVar hCS, const char* Options, const char* Selection), (hCS, Options, Selection)) \
  X(combosel_SetOptions, "combosel.SetOptions", 1, bool, false, (QevHVar hCS, const char* Options), (hCS, Options)) \
  X(combosel_GetOptions, "combosel.GetOptions", 1, const char*, NULL, (QevHVar hCS), (hCS)) \
  X(combosel_SetCurSel, "combosel.SetCurSel", 1, bool, false, (QevHVar hCS, const char* Selection), (hCS, Selection)) \
  X(combosel_GetCurSel, "combosel.GetCurSel", 1, const char*, NULL, (QevHVar hCS), (hCS)) \
  /* buffer */ \
  X(buffer_Init, "buffer.Init", 1, bool, false, (QevHVar hBuf, int32_t nItems, int32_t ItemSize), (hBuf, nItems, ItemSize)) \
  X(buffer_InitByType, "buffer.InitByType", 1, bool, false, (QevHVar hBuf, int32_t nItems, int32_t TypeID), (hBuf, nItems, TypeID)) \
  X(buffer_Free, "buffer.Free", 1, bool, false, (QevHVar hBuf), (hBuf)) \
  X(buffer_nItems, "buffer.nItems", 1, int32_t, 0, (QevHVar hBuf), (hBuf)) \
  X(buffer_MemSize, "buffer.MemSize", 1, int32_t, 0, (QevHVar hBuf), (hBuf)) \
  X(buffer_ItemSize, "buffer.ItemSize", 1, int32_t, 0, (QevHVar hBuf), (hBuf)) \
  X(buffer_ItemType, "buffer.ItemType", 1, int32_t, 0, (QevHVar hBuf), (hBuf)) \
  X(buffer_GetPtr, "buffer.GetPtr", 1, void*, NULL, (QevHVar hBuf), (hBuf)) \
  X(buffer_GetValue, "buffer.GetValue", 1, bool, false, (QevHVar hBuf, int32_t Index, void* Dest), (hBuf, Index, Dest)) \
  X(buffer_SetValue, "buffer.SetValue", 1, bool, false, (QevHVar hBuf, int32_t Index, const void* Src), (hBuf, Index, Src)) \
  /* project */ \
  X(project_GetHeightfieldRange, "project.GetHeightfieldRange", 0, bool, false, (float* Min, float* Max), (Min, Max)) \
  X(project_GetMap, "project.GetMap", 0, QevHVar, NULL, (const char* MapName), (MapName)) \
  X(project_GetProjectFilename, "project.GetProjectFilename", 0, const char*, NULL, (), ()) \
  X(project_GetSettingsList, "project.GetSettingsList", 0, bool, false, (QevHVar hList), (hList)) \
  /* view */ \
  X(view_ShowMap, "view.ShowMap", 1, bool, false, (const char* MapName), (MapName)) \
  X(view_GetActiveMap, "view.GetActiveMap", 1, QevHVar, NULL, (), ()) \
  X(view_GetSelectedArea, "view.GetSelectedArea", 0, bool, false, (QevHVar hList), (hList)) \
  X(view_GetSelectedArea2, "view.GetSelectedArea2", 1, bool, false, (QevRect* Area), (Area)) \
  X(view_SetSelectedArea, "view.SetSelectedArea", 1, bool, false, (const char* MapName, const QevRect* Area), (MapName, Area)) \
  /* calc.AM */ \
  X(calc_AM_GetIDfromColour, "calc.AM.GetIDfromColour", 0, int32_t, 0, (uint32_t Colour), (Colour)) \
  X(calc_AM_GetPixelColour, "calc.AM.GetPixelColour", 0, uint32_t, 0, (int32_t Code), (Code)) \
  /* file */ \
  X(file_GetExt, "file.GetExt", 1, bool, false, (QevHVar hStr, const char* PathName), (hStr, PathName)) \
  X(file_GetFilenameNoExt, "file.GetFilenameNoExt", 1, bool, false, (QevHVar hStr, const char* PathName), (hStr, PathName)) \
  X(file_GetDir, "file.GetDir", 1, bool, false, (QevHVar hStr, const char* PathName), (hStr, PathName)) \
  X(file_GetFilenameNoDir, "file.GetFilenameNoDir", 1, bool, false, (QevHVar hStr, const char* PathName), (hStr, PathName)) \
  X(file_FileExists, "file.FileExists", 1, bool, false, (const char* FileName), (FileName)) \
  /* qevfunc */ \
  X(qevfunc_LoadFunc, "qevfunc.LoadFunc", 1, QevHVar, NULL, (const char* ExportName, int32_t ReturnTypeID, QevHVar hPrototype), (ExportName, ReturnTypeID, hPrototype)) \
  X(qevfunc_LoadFuncEx, "qevfunc.LoadFuncEx", 1, QevHVar, NULL, (const char* FullName, const char* ExportName, int32_t ReturnTypeID, QevHVar hPrototype), (FullName, ExportName, ReturnTypeID, hPrototype)) \
  X(qevfunc_GetFunc, "qevfunc.GetFunc", 1, QevHVar, NULL, (const char* FullName), (FullName)) \
  X(qevfunc_GetReturnTypeID, "qevfunc.GetReturnTypeID", 1, int32_t, 0, (QevHVar hFunc), (hFunc)) \
  X(qevfunc_GetArgListPrototype, "qevfunc.GetArgListPrototype", 1, bool, false, (QevHVar hFunc, QevHVar hList), (hFunc, hList)) \
  X(qevfunc_Execute, "qevfunc.Execute", 0, QevHVar, NULL, (QevHVar hFunc, QevHVar hArgs), (hFunc, hArgs)) \
  X(qevfunc_Execute2, "qevfunc.Execute2", 1, bool, false, (QevHVar hFunc, QevHVar hArgs, QevHVar* ResultSlot), (hFunc, hArgs, ResultSlot)) \
  X(qevfunc_ExecuteThreaded, "qevfunc.ExecuteThreaded", 1, bool, false, (QevHVar hFunc, QevHVar hArgs, bool DeleteArgs, int32_t Priority), (hFunc, hArgs, DeleteArgs, Priority)) \
  /* menu */ \
  X(menu_InsertItem, "menu.InsertItem", 1, bool, false, (const char* FuncName, const char* MenuPath), (FuncName, MenuPath)) \
  X(menu_InsertItemEx, "menu.InsertItemEx", 1, bool, false, (const char* FuncName, const char* MenuPath, bool RunInThread), (FuncName, MenuPath, RunInThread)) \
  X(menu_InsertItem2, "menu.InsertItem2", 1, int32_t, -1, (const char* FuncName, const char* MenuPath, int32_t Kind, int32_t Reserved), (FuncName, MenuPath, Kind, Reserved)) \
  /* script */ \
  X(script_Execute, "script.Execute", 1, bool, false, (const char* Language, const char* Script, QevHVar hRval), (Language, Script, hRval))
/* clang-format on */

/* The whole parameter list of an entry (hID first), and its argument names. */
#define QEV_HOST_PARAMS(...) (QevHVar hID __VA_OPT__(, ) __VA_ARGS__)
/* Written as QEV_HOST_ARGS args, with no parentheses of its own: once a row macro has replaced
   args by its group, the rescan sees a normal macro call. For var.ReInit, (hVar, TypeID) becomes
   (hID, hVar, TypeID), ready to follow a function name or pointer. __VA_OPT__ emits the comma only
   when the group has content, so the empty groups of project.GetProjectFilename and
   view.GetActiveMap give (hID) and not (hID, ). It needs a C++20 or C23 preprocessor, or a
   compiler that offers it as an extension. Something named hID must be in scope where the result
   is used. */
#define QEV_HOST_ARGS(...) (hID __VA_OPT__(, ) __VA_ARGS__)

/* One pointer type per entry: QevApiProc_var_Create and so on. */
#define QEV_HOST_API_PROC_TYPE(id, name, client, ret, fail, params, args) \
  typedef ret(*QevApiProc_##id) QEV_HOST_PARAMS params;
/* Each row becomes a full typedef; var.Rename gives typedef bool(*QevApiProc_var_Rename)(QevHVar
   hID, QevHVar hVar, const char* Name). The row macro supplies the semicolon, so none follows
   here. These types matter because app.GetFuncHandle returns the one generic type QevProc whatever
   the name asked for: a pointer must be converted to the entry's own type before the call, and the
   compiler cannot check that the two match. Calling through a type that differs from the real
   function is undefined behaviour, so changing ret or params in a row breaks plug-ins already
   built with the old signature, although the name still resolves. */
QEV_HOST_API(QEV_HOST_API_PROC_TYPE)
#undef QEV_HOST_API_PROC_TYPE

/* How many entries the list holds, and how many the client library binds. */
#define QEV_HOST_API_COUNT_ONE(id, name, client, ...) +1
#define QEV_HOST_API_COUNT_BOUND(id, name, client, ...) +((client) != 0)
enum {
  /* Expands to 0 +1 +1 and so on, one +1 for each row, which makes 160. The sum is an integer
     constant expression, so it can size an array or stand in a compile-time check, and it follows
     the list when a row is added or removed. The counting macro names only the first three columns
     and lets the rest fall into its variadic part; a params group with several commas still counts
     as one argument because it is parenthesised. */
  QEV_HOST_API_COUNT = 0 QEV_HOST_API(QEV_HOST_API_COUNT_ONE),
  /* Compares client with 0 instead of adding it up, because the column holds a kind and not a
     quantity: a row with 2 must count once, like a row with 1. So var.Delete (2) adds 1,
     var.Create (1) adds 1 and var.EditUIEx (0) adds 0. Thirteen rows carry 0, which gives 160 - 13
     = 147. Moving a row between 1 and 2 leaves this value alone, while changing it to or from 0
     shifts it by one and leaves QEV_HOST_API_COUNT as it was. */
  QEV_HOST_API_CLIENT_COUNT = 0 QEV_HOST_API(QEV_HOST_API_COUNT_BOUND)
};
#undef QEV_HOST_API_COUNT_ONE
#undef QEV_HOST_API_COUNT_BOUND
