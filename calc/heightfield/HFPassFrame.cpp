/*
 * Holds the working state of a design-map pass. Adopt copies the whole design map into m_px, and
 * later reads go through that copy, so changes made to the map during the pass are not seen. It
 * also sets m_w and m_h, so it must succeed before MakeGrid, CountSpecial and CheckScale, which
 * divides by m_w. CheckScale in turn sets the scale by which the tile walk divides.
 */
#include "calc/heightfield/HFPassFrame.h"

#include "core/Utils.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"

namespace vorn {

// With x = 3, s = 10 and r1 = 0 the column is 35, the middle of the pixel's 10 columns.
void FeatureCentre(int x, int y, int s, int& hx, int& hy) {
  const float r1 = RandSigned();
  const float r2 = RandSigned();
  hx = int((float(x) + 0.5f + 0.2f * r1) * float(s));
  hy = int((float(y) + 0.5f + 0.2f * r2) * float(s));
}

bool CFeaturePass::FetchMaps(CMapWrap*& hf, CMapWrap*& dm) {
  if (!hf) GetMap("HF", &hf);
  if (!dm) GetMap("DM", &dm);
  if (!hf || !dm || !hf->IsInitAs(MAPTYPE_HF) || !dm->IsInitAs(MAPTYPE_DM)) return false;
  return Adopt(hf, dm);
}

bool CFeaturePass::Adopt(CMapWrap* hf, CMapWrap* dm) {
  m_hf = hf;
  m_dm = dm;
  m_w = dm->GetWidth();
  m_h = dm->GetHeight();
  m_px.assign(size_t(m_w) * size_t(m_h), DMpxl{});
  return dm->CopyRect(dm->GetRect(), m_px.data());
}

bool CFeaturePass::MakeGrid(const char* failReason) {
  m_grid = m_run.ProgressGrid(m_w, m_h, MAPTYPE_BYTE, false);
  return m_grid || (failReason && m_run.Fail(failReason));
}

bool CFeaturePass::SetCell(int x, int y, uint8_t value) { return m_grid && m_grid->SetPixel(x, y, &value); }

// Callers tell 0 (no such feature, a success) from -1 (a failure).
int CFeaturePass::CountSpecial(uint8_t type, uint8_t (*pending)(const DMpxl&), const char* failReason) {
  int count = 0;
  for (int y = 0; y < m_h; ++y)
    for (int x = 0; x < m_w; ++x) {
      if (At(x, y).SpecialType != type) continue;
      ++count;
      if (!SetCell(x, y, pending(At(x, y)))) {
        if (failReason) m_run.Fail(failReason);
        return -1;
      }
    }
  return count;
}

bool CFeaturePass::CheckScale() {
  // Whole division: 1000 over 300 gives 3, and 0 means the design map is wider.
  m_s = m_hf->GetWidth() / m_w;
  return m_s > 0 || m_run.Fail("the design map is wider than the heightfield");
}

bool CFeaturePass::TakeMaps(const char* dmBusy, const char* hfBusy) {
  if (!m_run.TakeBusy(m_dm, dmBusy)) return false;
  if (m_run.TakeBusy(m_hf, hfBusy)) return true;
  m_run.ReleaseBusy(m_dm);
  return false;
}

}  // namespace vorn
