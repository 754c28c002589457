#pragma once
// What the map-layer command files share (app/commands/MapLayerCommands.cpp,
// LayerGeometryCommands.cpp); not for other callers.
#include <string>

#include "app/commands/CmdNeeds.h"
#include "app/commands/CommandRouter.h"

namespace vorn {

class CCommandRouter;
class CMapGroup;
class CMapWrap;

inline constexpr const char* kDesignParamsHelp = "https://vorn.example.org/guide/design-map-parameters.html";
inline constexpr const char* kCropHelp = "https://vorn.example.org/guide/cropping.html";

namespace layercmd {

CMapGroup* Project();
bool HasView();
// The view's active layer and its map; false without a view or a layer.
bool GetActiveLayer(std::string& name, CMapWrap** map);
void RedrawView();
void RedrawIfActive(const std::string& name);
// A message box shown directly, not through the report sink.
int DirectBox(const std::string& text, unsigned style);
// The undo plug-in's restore script that shows a layer again.
std::string ShowMapScript(const std::string& name);
// Registers a frame row whose rule is its declared needs; logEntry false:
// its work (a layer operation or a picker of them) writes the entry line.
void RegisterNeedsRow(CCommandRouter& router, int id, const char* name, SCmdTexts texts, const char* handler,
                      CmdHandler run, const char* updateName, SCmdNeeds needs, bool logEntry = true);

}  // namespace layercmd

// The rows of the active layer's geometry (resize, crop, mosaic commands).
void RegisterLayerGeometryCommands(CCommandRouter& router);

}  // namespace vorn
