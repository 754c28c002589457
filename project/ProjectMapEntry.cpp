// The project file's entry of one map, rewritten alone: a mosaic that the
// closing moved into the project folder (its outside place refused) is
// named there while everything else of the project file, and the settings
// file, stays as the user last saved it.
#include <string>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/ProjectFileUtil.h"

namespace vorn {

namespace {

// The project file a save of this path writes ("mgf" names its ".proj").
std::string ProjectFileOf(const std::string& projectPath) {
  return EqualNoCase(GetExt(projectPath), "mgf") ? StripExt(projectPath) + ".proj" : projectPath;
}

// A file below the project folder as its path below it, any other whole
// (the form the project file stores, CMapGroup::GetFilenameFor).
std::string StoredName(const std::string& file, const std::string& folder) {
  if (!folder.empty() && file.size() > folder.size() + 1 && file.compare(0, folder.size(), folder) == 0 &&
      file[folder.size()] == '/')
    return file.substr(folder.size() + 1);
  return file;
}

bool WriteEntry(const std::string& projFile, const std::string& mapName, const std::string& stored) {
  // Only an existing project file: the writer would make missing folders.
  if (!FileExists(projFile)) return false;
  CVarList read;
  if (!Vornxml_ReadFile(projFile, &read) || read.GetCount() != 1) return false;
  CVar* root = read.At(0);
  CVarList* data = root ? root->As<CVarList>() : nullptr;
  if (!data || root->GetName() != "ProjectData") return false;
  std::string* name = data->FindData<std::string>("Maps." + mapName + ".Filename");
  if (!name) return false;
  if (*name == stored) return true;
  *name = stored;
  return Vornxml_WriteFile(projFile, root);
}

}  // namespace

bool RewriteMapEntry(CMapGroup& group, const std::string& mapName, const std::string& newFile,
                     const std::string& oldFile) {
  const std::string projectPath = group.GetProjectPath();
  const std::string projFile = ProjectFileOf(projectPath);
  if (!projectPath.empty() && WriteEntry(projFile, mapName, StoredName(newFile, GetDir(projectPath)))) {
    WriteLogStrF("CMapGroup::FreeGroup report:\r\n - the project file names map '%s' at '%s'", mapName.c_str(),
                 newFile.c_str());
    return true;
  }
  ShowNotification(StrFormat("The edits of the map '%s' were saved in the project folder:\r\n%s\r\n\r\n"
                             "The project file could not be changed and still names the copy without them:\r\n%s",
                             mapName.c_str(), newFile.c_str(), oldFile.c_str()),
                   MB_ICONEXCLAMATION);
  return false;
}

}  // namespace vorn
