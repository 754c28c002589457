#pragma once
// The host API family view (HostApiView.cpp): the map view, reached through
// the window services (core/hostui/HostUi.h); without a view every entry gives
// its failure value.
//
// The selection is x1 <= x2, y1 <= y2 in pixels of the map it belongs to
// (all -1: none). As a RECT it is carried as left = x1, top = y2, right =
// x2, bottom = y1, in both directions. The readouts give false and write
// nothing while the selection belongs to a map other than the one shown.
#include "extensions/hostapi/HostApi.h"

namespace vorn {

#define VORN_HOSTAPI_VIEW_HANDLERS(H) \
  H(view_ShowMap)                     \
  H(view_GetActiveMap) H(view_GetSelectedArea) H(view_GetSelectedArea2) H(view_SetSelectedArea)

}  // namespace vorn
