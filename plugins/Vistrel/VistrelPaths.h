#pragma once
// The state of camera-path recording and playback, kept by the render window.
#include "plugins/api/ExtAPI.h"

namespace vorn::vistrel {

struct SVistrelPathState {
  bool recording = false;
  bool playing = false;
  QevHVar path = nullptr;  // the current path (a host list)
  double pos[3] = {0, 0, 0};
  double azim = 0, elev = 0, zoom = 1;
  int ticks = 0;
  int entry = 0;
};

}  // namespace vorn::vistrel
