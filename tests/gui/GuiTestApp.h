#pragma once
// The GUI test program's runs of the whole program (RunVornGui) on its one
// Qt application (GuiTestApp.cpp).
#include <string>

#include "app/ui/VornGuiApp.h"

namespace vorn {

// Run options whose user, log and temporary folders lie in $HOME/<name>,
// for a user who has answered the guide's first-run question.
SVornRunOptions GuiRunOptions(const std::string& name);

// RunVornGui with the program's name as its only argument.
int RunVornGuiForTest(const SVornRunOptions& options);

}  // namespace vorn
