/*
 * Fills the recent-file slots from the settings tree and opens the path behind a chosen slot. The
 * rule and the handler both read the list through GetRecentFiles, so the slot number is all that
 * links a caption to a path. Paths are copied out under the tree's lock, and the open callback
 * runs after it is released.
 */
#include "app/commands/RecentFiles.h"

#include "app/commands/FrameResources.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"

namespace vorn {

std::vector<std::string> GetRecentFiles() {
  std::vector<std::string> paths;
  CSettingsTree* tree = GetSettingsTree();
  if (!tree) return paths;
  CSettingsTree::CLock lock(*tree);
  const CVarList* mru = tree->AppVarList.FindData<CVarList>("MRU");
  if (!mru) return paths;
  // An entry without a string, or with an empty one, uses up no slot: "", "a", "b" gives a and b.
  for (const CVar* item : *mru) {
    const std::string* path = item->As<std::string>();
    if (!path || path->empty()) continue;
    paths.push_back(*path);
    if (static_cast<int>(paths.size()) == kRecentFileSlots) break;
  }
  return paths;
}

std::string RecentFileCaption(int index, const std::string& path) {
  return StrFormat("&%d %s", index + 1, path.c_str());
}

void RegisterRecentFileCommands(CCommandRouter& router, std::function<void(const std::string&)> open) {
  SCommandRow row;
  row.first = ID_FILE_MRU_FIRST;
  row.last = ID_FILE_MRU_LAST;
  row.name = "file.mru";
  row.texts = {"Recent File"};
  row.handlerName = "OnOpenRecentFile";
  row.run = [open = std::move(open)](int id) {
    const std::vector<std::string> paths = GetRecentFiles();
    // An id below the first would wrap to a huge index and fail the same bound check.
    const size_t index = static_cast<size_t>(id - ID_FILE_MRU_FIRST);
    if (index >= paths.size() || !open) return false;
    open(paths[index]);
    return true;
  };
  row.updateName = "OnUpdateRecentFileMenu";
  row.update = [](CCmdUI& ui) {
    const std::vector<std::string> paths = GetRecentFiles();
    const int index = ui.GetId() - ID_FILE_MRU_FIRST;
    if (index < static_cast<int>(paths.size())) {
      ui.SetText(RecentFileCaption(index, paths[index]));
      ui.Enable(true);
    } else {
      // Later slots keep their old caption and are merely disabled.
      if (index == 0) ui.SetText("Recent File");
      ui.Enable(false);
    }
  };
  router.Register(ECmdOwner::kApp, std::move(row));
}

}  // namespace vorn
