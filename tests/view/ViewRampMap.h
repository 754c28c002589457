#pragma once
// The view tests' fixture map: a heightfield rising with the row and the
// column (altitude y * 64 + x), so that no two rows look alike and a flipped
// picture shows; and the grey each pixel gets from the palette alone.
#include <algorithm>

#include "core/settings/SettingsTree.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/resources/Scheme.h"

namespace vorn {

// The project map of that name made a w x h ramp, ready; null on failure.
inline CMapWrap* MakeRampHF(const char* name, int w, int h) {
  CMapWrap* map = nullptr;
  if (!GetOrCreateMap(name, &map) || !map || !map->InitMap(w, h, MAPTYPE_HF, 10.0f, false)) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float alt = float(y * 64 + x);
      map->SetPixel(x, y, &alt);
    }
  map->SetMapFlag(MAPFLAG_IsReady, true);
  return map;
}

// The grey of ramp pixel (x, y) under the monochrome palette.
inline int RampGrey(int x, int y, int w, int h) {
  const float top = float((h - 1) * 64 + w - 1);
  return std::clamp(int(float(y * 64 + x) * (255.0f / top)), 0, 255);
}

// The default heightfield scheme without contour lines and gradient: the
// palette alone, whose ramp the lines would cross. False without it.
inline bool PaletteOnlyHFScheme() {
  CSettingsTree* tree = GetSettingsTree();
  CSchemeHF* scheme = tree ? tree->AppVarList.FindData<CSchemeHF>("Display.Schemes.HF.Default Scheme") : nullptr;
  if (!scheme) return false;
  scheme->m_ShowContours = false;
  scheme->m_GradientColouring = false;
  return true;
}

}  // namespace vorn
