/*
 * Declares the plug-in's entry points with C linkage, so each is exported under its plain name
 * without C++ name mangling. One function starts the plug-in with a lookup procedure and a handle,
 * one shuts it down, and the rest share a single signature. Those take a handle for the result and
 * a handle for the argument list, so values travel through host variables and not through C++
 * parameters. The names are therefore part of the interface: renaming a function here changes the
 * exported symbol.
 */
#pragma once
// The registered functions of Vistrel: result variable, argument list.
#include "plugins/api/QevApi.h"

extern "C" {
// Start-up and shutdown stand outside the common signature, so code that treats the functions
// below alike through one pointer type cannot hold these two.
QEV_EXPORT bool ExtInitPlugin(QevLookupProc lookup, QevHVar hID);
QEV_EXPORT void ExtShutdown();
// From here on the compiler cannot check the number or type of the arguments in hArgs; a change in
// what a function reads from it shows only at run time.
QEV_EXPORT bool ExtShowWnd(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtShowWndEx(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtHideWnd(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtToggleWnd(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtIsOpen(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetHWND(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtRenderFrame(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtEditHF(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtEditAM(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtEditTX(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetPause(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtSetPause(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetCameraPos3dv(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetCameraPosX(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetCameraPosY(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetCameraPosZ(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtSetCameraPos3d(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtSetCameraElev(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetCameraElev(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtSetCameraAzim(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetCameraAzim(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtCameraLookAt(QevHVar hRval, QevHVar hArgs);
// Both capture functions have the same parameter list and C linkage, so they cannot be overloads
// and need two names.
QEV_EXPORT bool ExtScreenCap(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtScreenCap2(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtSetMouseMode(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtAddScriptToFrameQueue(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetBrushRadius(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtSetBrushRadius(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtRefreshHeightfield(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtRefreshTexture(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtEditSettings(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtEditHwSettings(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtSetParam(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtGetParam(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtWikiPage(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtMeshNew(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtMeshDelete(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtMeshLoad(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtProxyNew(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtProxyDelete(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtObjChildCount(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtObjGetChild(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtObjSetPos3f(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtObjSetScale3f(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtObjMove3f(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtObjScale3f(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtObjRotateX(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtObjRotateY(QevHVar hRval, QevHVar hArgs);
QEV_EXPORT bool ExtObjRotateZ(QevHVar hRval, QevHVar hArgs);
}
