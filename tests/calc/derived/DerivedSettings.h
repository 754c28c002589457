#pragma once
// Project settings of plain derived-map runs, shared by the tests of the
// calculations and of their steps.
#include "core/TypeIds.h"
#include "project/MapGroup.h"

namespace vorn {

// The light map: sun overhead, white sun and sky, no shadows, no water.
inline bool SetPlainLightSettings(CMapGroup& g) {
  return g.SetSetting("LM.Azim", 0.0f) && g.SetSetting("LM.Elev", 90.0f) && g.SetSetting("LM.ShadowFlag", false) &&
         g.SetSetting("LM.UseWM", false) && g.SetSetting("LM.SunAmbRatio", 0.6f) &&
         g.SetSetting("LM.Brightness", 1.0f) && g.SetSetting("LM.Sun", ColourRGB{255, 255, 255}) &&
         g.SetSetting("LM.Amb", ColourRGB{255, 255, 255});
}

// The texture map: the land types' display colours, no strata, one flat
// texture pixel per heightfield pixel; lit by the light map when useLM.
inline bool SetPlainTextureSettings(CMapGroup& g, bool useLM) {
  return g.SetSetting("TX.UseLM", useLM) && g.SetSetting("TX.UseTX", false) && g.SetSetting("TX.UseStrata", false) &&
         g.SetSetting("TX.TX_in_HF", int32_t(1)) && g.SetSetting("TX.MosaicFlag", false) &&
         g.SetSetting("TX.MosaicSize", int32_t(256));
}

}  // namespace vorn
