#pragma once
// The recent-file slots of the File menu (app/commands/RecentFiles.h): the
// rows on the frame's router, and the slots beyond the list's length hidden
// each time the menu opens, after the rules have captioned the others.
#include <functional>
#include <string>

namespace vorn {

class CMainFrame;

void AttachRecentFileMenu(CMainFrame& frame, std::function<void(const std::string&)> open);

}  // namespace vorn
