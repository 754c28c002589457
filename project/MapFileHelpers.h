#pragma once
// Loose map files through the application project's map loader and saver
// (overlay images, texture and bump files, the view's image save), and the
// export of the project summary through its plug-in.
namespace vorn {

class CMapWrap;

// Loads the file into the map (format by the file's extension, the file is
// not recorded as the map's own), then sets its horizontal scale and wrap.
bool LoadMapFromFile(const char* fileName, CMapWrap* map, int mapType, float horizScale, bool wrap, bool progress);
// Saves the map to the file (format by the extension, not recorded).
bool SaveMapToFile(const char* fileName, CMapWrap* map, bool progress);
// Runs "Pellimore.ExportSummary"; false (with a log warning) without it.
bool Vornio_SaveProjectSummary();

}  // namespace vorn
