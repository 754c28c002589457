// Camera paths and the teleport command of the render window.
#include "plugins/Vistrel/VistrelPaths.h"

#include "plugins/Vistrel/VistrelWnd.h"

namespace vorn::vistrel {

bool CVistrelWnd::PathCapStart(const char*) { return false; }
bool CVistrelWnd::PathCapStop() { return false; }
bool CVistrelWnd::PathPlayStart(const char*) { return false; }
bool CVistrelWnd::PathPlayStop() { return false; }
bool CVistrelWnd::PathCapStartUI() { return false; }
bool CVistrelWnd::PathPlayStartUI() { return false; }
void CVistrelWnd::PathTick() {}
void CVistrelWnd::OnTeleport() {}

}  // namespace vorn::vistrel
