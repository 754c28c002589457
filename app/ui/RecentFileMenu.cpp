/*
 * Registers the recent-file commands with the given open callback and matches the visible slots to
 * the list's length at each opening of the File menu.
 */
#include "app/ui/RecentFileMenu.h"

#include <QAction>
#include <QMenu>

#include "app/commands/FrameResources.h"
#include "app/commands/RecentFiles.h"
#include "app/ui/MainFrame.h"

namespace vorn {

void AttachRecentFileMenu(CMainFrame& frame, std::function<void(const std::string&)> open) {
  RegisterRecentFileCommands(frame.GetRouter(), std::move(open));
  QMenu* file = frame.GetTopMenu(kMenuFile);
  if (!file) return;
  // Connected after the frame's own update of the menu's items.
  QObject::connect(file, &QMenu::aboutToShow, &frame, [&frame]() {
    const int count = static_cast<int>(GetRecentFiles().size());
    // The first slot stays visible even for an empty list. With 3 files the offsets 0, 1 and 2
    // show.
    for (int id = ID_FILE_MRU_FIRST; id <= ID_FILE_MRU_LAST; ++id)
      if (QAction* action = frame.GetAction(id)) action->setVisible(id == ID_FILE_MRU_FIRST || id - ID_FILE_MRU_FIRST < count);
  });
}

}  // namespace vorn
