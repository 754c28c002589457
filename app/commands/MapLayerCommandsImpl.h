#pragma once
// What the map-layer command files share (app/commands/MapLayerCommands.cpp,
// LayerGeometryCommands.cpp); not for other callers.
#include <string>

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

}  // namespace layercmd

// The rows of the active layer's geometry (resize, crop, mosaic commands).
void RegisterLayerGeometryCommands(CCommandRouter& router);

}  // namespace vorn
