#pragma once
// The state of camera-path recording and playback, kept by the render window.
// A path is a host list under the project setting "Vistrel.PathList"; its
// entries are unnamed lists (pos, azim, elev, zoom, frames), each a pose held
// for that many ticks of the render loop.
#include "plugins/api/ExtAPI.h"

namespace vorn::vistrel {

struct SVistrelPathState {
  bool recording = false;
  bool playing = false;
  QevHVar path = nullptr;  // the current path (a host list)
  // The stored pose while recording.
  double pos[3] = {0, 0, 0};
  double azim = 0, elev = 0, zoom = 1;
  // Recording: ticks the stored pose has been held; playing: ticks left.
  int ticks = 0;
  int entry = 0;
};

// A path name the path list can hold: not empty, and no '.' (it would nest
// lists under "Vistrel.PathList") nor '|' (it splits the picker's options).
bool IsValidPathName(const char* name);

// The project's settings list by its handle ("project.GetSettingsListH"),
// null when there is none. The handle form leaves no result variable
// referring to the list, which would outlive the project.
QevHVar ProjectSettingsList();

}  // namespace vorn::vistrel
