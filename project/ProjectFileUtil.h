#pragma once
// Small helpers shared by the project's file code: the map type in use,
// whole-file replacement through a temporary file, path separators and
// map names.
#include <cstddef>
#include <string>
#include <vector>

namespace vorn {

class CMapGroup;
class CMapWrap;

// A map's current type, else its nominal type.
int EffectiveMapType(const CMapWrap* map);
// Writes bytes to a temporary file beside path, flushes it to the disk and
// renames it over path: a failed write leaves the old file whole. False
// (errno kept) on failure.
bool WriteFileReplacing(const std::string& path, const void* bytes, size_t count);
// Before a save or an open of projectFile: a save of it that was cut short
// is finished (core/FileSwitch.h), then the temporaries that ended
// processes left beside the project file and the map files below its
// folder are removed. False (reported) when the save cut short could not be
// finished: nothing may be written over it then.
bool TidyProjectFolder(const std::string& projectFile, const std::vector<std::string>& mapFiles);
// Path separators of older files ('\') become '/'.
std::string ToSlashPath(std::string path);
// A map name that can stand in a file name: not empty, no path separator,
// not "." or "..". The project file readers check their map names with it
// before the open project is emptied: the names end up in file names.
bool IsPlainMapName(const std::string& name);
// Frees a project map as closing the project does (project/ProjectMapFiles.cpp):
// a mosaic writes only what changed, outside the project folder after the
// question and log line of a save; a write that fails is reported once and
// the map is released without it. False when a write failed.
bool FreeMapOnClose(CMapGroup& group, const std::string& mapName, CMapWrap& map);
// Rewrites the project file's "Maps.<mapName>.Filename" alone to newFile
// (project/ProjectMapEntry.cpp): the rest of the project file and the
// settings file stay as they are. When it cannot, a box names newFile (the
// copy with the edits) and oldFile (the one the project file still names);
// false then.
bool RewriteMapEntry(CMapGroup& group, const std::string& mapName, const std::string& newFile,
                     const std::string& oldFile);

}  // namespace vorn
