#pragma once
// The checks the design-map passes of the erosions share (calc_HF_ChannelPass,
// calc_HF_ThermalPass): a heightfield, a design map no wider than it.
#include "calc/CalcFrame.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace vorn {

// The heightfield pixels per design-map pixel (the width ratio), or 0 after
// a refusal reported on run. A design map wider than the heightfield would
// give a mask of no pixels per cell and is refused.
inline int DesignPassScale(CCalcRun& run, CMapWrap* hf, CMapWrap* dm) {
  if (!run.FetchGroup(nullptr)) return 0;
  if (!hf) return run.Fail("heightfield handle is NULL"), 0;
  if (!hf->IsInitAs(MAPTYPE_HF)) return run.Fail("heightfield not initialised"), 0;
  if (!dm) return run.Fail("design map handle is NULL"), 0;
  if (!dm->IsInitAs(MAPTYPE_DM)) return run.Fail("design map not initialised"), 0;
  const int scale = hf->GetWidth() / dm->GetWidth();
  if (scale < 1) return run.Fail("design map is wider than the heightfield"), 0;
  return scale;
}

}  // namespace vorn
