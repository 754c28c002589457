/*
 * Links the altitude figures of a heightfield to its histogram, so that editing one figure
 * recalculates the others. Bins come from the map's stored histogram or a fresh calculation, are
 * copied, and are summed into running shares that yield the average and the percentage above sea
 * level. The edits move the minimum and maximum, between which the bins are spread evenly, while
 * the bin contents stay as they are. The plot is built from the same bins and shares.
 */
#include "dialogs/maputil/VertScaleModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/BufferWrap.h"
#include "core/Report.h"
#include "core/VarList.h"
#include "maps/MapHelpers.h"
#include "maps/MapWrap.h"

namespace vorn {

namespace {

// The format must take exactly one double. Longer text would be cut to the buffer, but a float's
// whole part has at most 39 digits, so it fits.
std::string Printf(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

const char* const kCalcErr = "CSetVertScale_HF_dlg::CalcHistogram error:\r\n - ";

}  // namespace

std::string CVertScaleModel::F(float x) {
  // Compared with 1000 directly: the log of zero has no integer part.
  return Printf(std::fabs(x) >= 1000.0f ? "%.0f" : "%.2f", x);
}

// 1024 x 1024 pixels: half the root is 512, 1048576 / 512 = 2048, and 2048 / 1024 gives a skip of
// 2. The lower clamp of 1 also keeps the division valid for zero pixels.
int CVertScaleModel::HistogramSkip(int64_t pixels) {
  const int64_t d = std::clamp<int64_t>(int64_t(std::sqrt(double(pixels)) * 0.5), 1, 512);
  return int(std::max<int64_t>((pixels / d) / 1024, 1));
}

bool CVertScaleModel::AttachHF(CMapWrap* map) {
  static const char* const kPre = "CSetVertScale_HF_dlg::AttachHF error:\r\n - ";
  if (!map) {
    ReportErrorF("%sMap handle is null", kPre);
    return false;
  }
  if (!map->IsInit()) {
    ReportErrorF("%sMap not initialised", kPre);
    return false;
  }
  float mn = 0, mx = 0;
  if (!map->GetMinMaxAlt(mn, mx)) {
    ReportErrorF("%sCannot get min or max alt", kPre);
    return false;
  }
  // Nothing is stored until every check has passed, so a refused map leaves the earlier state. The
  // range must be set before SetHistogram, which places the bins between m_min and m_max.
  m_map = map;
  m_min = mn;
  m_max = mx;
  const CVarList* settings = map->GetSettings();
  const CBufferWrap* buf = settings ? settings->FindData<CBufferWrap>("Histogram") : nullptr;
  if (buf && buf->GetItemCount() > 0 && buf->GetPtr() && buf->GetItemSize() == sizeof(float)) {
    const float* p = static_cast<const float*>(buf->GetPtr());
    SetHistogram(std::vector<float>(p, p + buf->GetItemCount()));
  }
  m_range = m_max - m_min;
  return true;
}

bool CVertScaleModel::CalcHistogram() {
  if (!m_map) {
    ReportErrorF("%spHF is NULL", kCalcErr);
    return false;
  }
  if (!m_map->IsInit()) {
    ReportErrorF("%sHeightfield not initialised", kCalcErr);
    return false;
  }
  // The bins are not returned directly: they are fetched from the map's settings under "Histogram"
  // and checked again before use.
  if (!mxHF_CalcHistogram(m_map, kBins, HistogramSkip(m_map->GetPixelCount()))) {
    ReportErrorF("%sMakeHistogram returned FALSE", kCalcErr);
    return false;
  }
  const CVarList* settings = m_map->GetSettings();
  const CBufferWrap* buf = settings ? settings->FindData<CBufferWrap>("Histogram") : nullptr;
  if (!buf) {
    ReportErrorF("%sCannot retrieve histogram", kCalcErr);
    return false;
  }
  if (buf->GetItemCount() <= 0 || !buf->GetPtr() || buf->GetItemSize() != sizeof(float)) {
    ReportErrorF("%sHistogram not initialised", kCalcErr);
    return false;
  }
  const float* p = static_cast<const float*>(buf->GetPtr());
  // The bins are copied, so the model does not depend on the settings buffer afterwards.
  return SetHistogram(std::vector<float>(p, p + buf->GetItemCount()));
}

bool CVertScaleModel::SetHistogram(std::vector<float> bins) {
  m_hist = std::move(bins);
  m_hasHist = !m_hist.empty();
  // Derive may drop the bins again, so the result has to be read from m_hasHist after it.
  Derive();
  return m_hasHist;
}

void CVertScaleModel::DropHistogram() {
  m_hist.clear();
  m_cum.clear();
  m_hasHist = false;
}

void CVertScaleModel::Derive() {
  m_cum.assign(m_hist.size(), 0.0f);
  double sum = 0;
  for (float h : m_hist) sum += h;
  // Written as a negation so that a NaN sum is refused along with zero, before it becomes a
  // divisor.
  if (!(sum > 0)) {
    ReportError("Histogram is empty!");
    DropHistogram();
    return;
  }
  double run = 0;
  for (size_t j = 0; j < m_hist.size(); ++j) {
    run += m_hist[j];
    // Share of all pixels up to and including bin j: bins 1, 1, 2 give 0.25, 0.5, 1.
    m_cum[j] = float(run / sum);
  }
  RecomputeAP();
}

void CVertScaleModel::RecomputeAP() {
  if (!m_hasHist) return;
  const int n = int(m_cum.size());
  // Stands when no bin starts at or below altitude 0, so everything lies above the sea.
  m_pct = 100.0f;
  for (int j = 0; j < n; ++j) {
    const float c = m_cum[j];
    // Lower edge of bin j. Shares 0.25, 0.5, 1 over 0 to 300 give edges 0, 100, 200: the last
    // share not above 0.5 sets the average to 100, and the last edge not above 0 leaves 75 per
    // cent.
    const float alt = m_min + (m_max - m_min) * float(j) / float(n);
    if (c <= 0.5f) m_avg = alt;
    if (alt <= 0.0f) m_pct = (1.0f - c) * 100.0f;
  }
}

// Moving one end stretches the bins over the new span, so average and percentage change too. With
// shares 0.25, 0.5, 1, going from 0..300 to -100..300 moves the average from 100 to about 33.
void CVertScaleModel::SetMin(float v) {
  m_min = v;
  RecomputeAP();
  m_range = m_max - m_min;
}

void CVertScaleModel::SetMax(float v) {
  m_max = v;
  RecomputeAP();
  m_range = m_max - m_min;
}

// Shifts both ends by the same amount, which leaves the range as it is and so needs no update of
// m_range.
void CVertScaleModel::SetAverage(float v) {
  const float delta = v - m_avg;
  m_min += delta;
  m_max += delta;
  m_avg = v;
  RecomputeAP();
}

void CVertScaleModel::SetRange(float v) {
  if (!(v > 0.0f)) return;
  // Taken before either end moves, since both formulas need the old range. Average 100 in 0..300
  // with a new range of 600 gives -100..500, the average staying in place.
  const float r = m_max - m_min;
  // A zero range cannot be scaled about the average.
  if (!(r != 0.0f) || !std::isfinite(r)) return;
  m_min = m_avg + (m_min - m_avg) * v / r;
  m_max = m_avg + (m_max - m_avg) * v / r;
  m_range = v;
  RecomputeAP();
}

bool CVertScaleModel::SetPercent(float v) {
  // NaN is refused here because clamping would let it through.
  if (!m_hasHist || std::isnan(v)) return false;
  const bool clamped = v > 100.0f || v < 0.0f;
  m_pct = std::clamp(v, 0.0f, 100.0f);
  const int n = int(m_cum.size());
  // The last bin whose share fits below the sea becomes the one starting at altitude 0. Shares
  // 0.25, 0.5, 1 at 50 per cent pick bin 1, so a range of 300 becomes -100..200.
  int k = 0;
  for (int j = 0; j < n; ++j)
    if (m_cum[j] <= 1.0f - m_pct / 100.0f) k = j;
  const float R = m_max - m_min;
  m_min = -float(k) / float(n) * R;
  m_max = m_min + R;
  // The recalculation only reaches percentages that fall on a bin, so the requested value is put
  // back over its result.
  const float keep = m_pct;
  RecomputeAP();
  m_pct = keep;
  return clamped;
}

std::string CVertScaleModel::AverageText() const { return m_hasHist ? F(m_avg) : "N/A"; }

std::string CVertScaleModel::PercentText() const { return m_hasHist ? Printf("%.2f", m_pct) : "N/A"; }

SPlotScene CVertScaleModel::Plot(int W, int H) {
  SPlotScene s;
  const int n = int(m_hist.size());
  if (m_hasHist) {
    float m = 0;
    // Bin 0 is left out of the scale, so a large count there does not flatten the other bars. A
    // histogram with nothing beyond bin 0 cannot be scaled and is dropped.
    for (int i = 1; i < n; ++i) m = std::max(m, m_hist[i]);
    if (n <= 1 || !(m > 0)) {
      ReportError("Histogram is empty!");
      DropHistogram();
    }
  }
  if (!m_hasHist) {
    s.lines.push_back({0, 0, W, H, EPlotPen::Diagonal});
    s.lines.push_back({0, H, W, 0, EPlotPen::Diagonal});
    s.texts.push_back({W / 2, H / 2, "Click here to calculate histogram", EPlotText::Invite});
    return s;
  }
  float m = 0;
  for (int i = 1; i < n; ++i) m = std::max(m, m_hist[i]);
  const float step = float(W) / float(n);
  for (int i = 1; i <= 4; ++i) {
    const int y = int(float(H) * 0.2f * float(i));
    s.lines.push_back({0, y, W, y, EPlotPen::Grid});
  }
  if (m_mode == 0) {
    for (int i = 0; i < n; ++i) {
      const int x = int(float(i) * step);
      // Plot y grows downwards: with H 100, a bin of half the peak ends at 50. Bin 0 may exceed
      // the peak, hence the limit at the top edge.
      const int y = std::max(0, int(float(H) - float(H) * m_hist[i] / m));
      s.lines.push_back({x, H, x, y, EPlotPen::Black});
    }
  } else {
    int px = 0, py = H;
    for (int i = 0; i < n; ++i) {
      const int x = int(float(i) * step), y = int(float(H) - float(H) * m_cum[i]);
      s.lines.push_back({px, py, x, y, EPlotPen::Black});
      px = x;
      py = y;
    }
  }
  // Marks where the running share reaches 20, 40, 60 and 80 per cent. A bin gets at most one mark,
  // so a jump over two thresholds marks the following bin as well.
  float t = 20.0f;
  for (int i = 0; i < n && t < 100.0f; ++i) {
    if (m_cum[i] * 100.0f < t) continue;
    const int x = int(float(i) * step);
    if (m_mode == 0)
      s.lines.push_back({x, H, x, H - 5, EPlotPen::Green});
    else
      s.lines.push_back({x, H, x, H - int(float(H) * m_cum[i]), EPlotPen::DotGrey});
    t += 20.0f;
  }
  // No marker without a range: its bin would be a division by zero.
  if (m_max - m_min != 0.0f && std::isfinite(m_avg)) {
    const float fa = float(n) * (m_avg - m_min) / (m_max - m_min);
    // Converting a float beyond the int range is undefined, so extreme positions are skipped.
    if (std::isfinite(fa) && std::fabs(fa) < 1e7f) {
      const int x = int(float(int(fa)) * step);
      s.lines.push_back({x, 15, x, H, EPlotPen::DotRed});
      s.texts.push_back({x, 0, "Avg", EPlotText::AvgLabel});
    }
  }
  // The sea marker depends on the percentage, not on altitude 0, and is a small tent 8 pixels high
  // peaking at its bin.
  int k = 0;
  for (int j = 0; j < n; ++j)
    if (m_cum[j] < 1.0f - m_pct / 100.0f) k = j;
  const int x = int(float(k) * step);
  s.lines.push_back({x - 8, H, x, H - 8, EPlotPen::Blue});
  s.lines.push_back({x, H - 8, x + 8, H, EPlotPen::Blue});
  s.texts.push_back({x, H - 10, "Sea", EPlotText::SeaLabel});
  s.texts.push_back({2, 0, m_mode == 0 ? "Histogram" : "Integral", EPlotText::Title});
  return s;
}

}  // namespace vorn
