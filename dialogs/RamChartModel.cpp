/*
 * Keeps a rolling history of memory samples in three parallel series and turns it into chart
 * lines, labels and a status text. Start allocates the series, then TakeSample shifts them, reads
 * new values and moves the chart top towards its target. BuildChart and GetStatusText only read
 * that state. Non-empty series mark the model as running, so TakeSample does nothing before Start.
 */
#include "dialogs/RamChartModel.h"

#include <algorithm>
#include <cmath>

#include "core/StrFormat.h"
#include "maps/SubMap.h"
#include "project/calcthread/CalcBridges.h"

namespace vorn {

namespace {
constexpr double kKB = 1024.0, kMB = 1048576.0, kGB = 1073741824.0;

std::string AxisUnit(double q, const char* unit) {
  const bool whole = q == std::floor(q);
  return StrFormat(whole ? "%.0f%s" : "%.1f%s", q, unit);
}
}  // namespace

SRamReadings ReadRamReadings() {
  SRamReadings r;
  r.maps = MAP_RAM.load();
  r.paged = MAP_PAGED.load();
  r.app = perfmon_GetWorkingSetSize();
  r.avail = perfmon_GetAvailVirtual();
  r.commit = perfmon_GetCommitTotal();
  return r;
}

std::string FormatRamAxisLabel(double v) {
  if (v < kKB) return StrFormat("%.0fB", v);
  if (v < kMB) return AxisUnit(v / kKB, "kB");
  if (v < kGB) return AxisUnit(v / kMB, "MB");
  return AxisUnit(v / kGB, "GB");
}

// One decimal is kept even for whole quotients, unlike on the axis: 2048 gives "2.0kB" here and
// "2kB" there. The unit is chosen before rounding, so 1048575 prints as "1024.0kB".
std::string FormatRamStatusValue(int64_t bytes) {
  const float v = static_cast<float>(bytes);
  if (v < 1024.0f) return StrFormat("%.0fB", double(v));
  if (v < 1048576.0f) return StrFormat("%.1fkB", double(v / 1024.0f));
  if (v < 1073741824.0f) return StrFormat("%.1fMB", double(v / 1048576.0f));
  return StrFormat("%.1fGB", double(v / 1073741824.0f));
}

// Integer division turns a time span into samples: about a second below 200 ms, ten seconds below
// 2000 ms, a minute below 10000 ms. So 100 gives 10, 200 gives 50 and 5000 gives 12.
int RamChartGridSpacing(int t) {
  if (t <= 0) return 10;
  if (t < 200) return 1000 / t;
  if (t < 2000) return 10000 / t;
  if (t < 10000) return 60000 / t;
  return 10;
}

CRamChartModel::CRamChartModel(std::function<SRamReadings()> reader) : m_reader(std::move(reader)) {
  if (!m_reader) m_reader = ReadRamReadings;
}

void CRamChartModel::Start(int refreshMs) {
  m_refreshMs = refreshMs;
  m_count = 0;
  m_maps.assign(kCapacity, 0);
  m_paged.assign(kCapacity, 0);
  m_app.assign(kCapacity, 0);
}

void CRamChartModel::Stop() {
  m_maps.clear();
  m_paged.clear();
  m_app.clear();
  m_maps.shrink_to_fit();
  m_paged.shrink_to_fit();
  m_app.shrink_to_fit();
}

void CRamChartModel::TakeSample() {
  if (!IsRunning() || m_refreshMs <= 0) return;
  m_gridSpacing = std::max(1, RamChartGridSpacing(m_refreshMs));
  // Shifts from the old end, so no value is overwritten before it has moved.
  for (auto* series : {&m_maps, &m_paged, &m_app}) std::copy_backward(series->begin(), series->end() - 1, series->end());
  m_last = m_reader();
  m_maps[0] = m_last.maps;
  m_paged[0] = m_last.paged;
  m_app[0] = m_last.app;
  if (m_count < kCapacity) ++m_count;
  if (++m_gridPhase >= m_gridSpacing) m_gridPhase = 0;
  int64_t peak = 0;
  for (int i = 0; i < m_count; ++i) peak = std::max({peak, m_maps[i], m_paged[i], m_app[i]});
  const int64_t target = static_cast<int64_t>(static_cast<double>(peak) * 1.1);
  const int64_t gap = target - m_top;
  // A rising top takes a third of the gap per tick, a falling one a tenth, and keeps that step
  // until the gap outgrows it. From 0 with a steady peak of 1000 the top goes 366, 732, 1098, then
  // stops at 1100.
  if (gap > 0 && gap > 3 * m_topStep)
    m_topStep = gap / 3;
  else if (gap < 0 && gap < 10 * m_topStep)
    m_topStep = gap / 10;
  if (m_topStep != 0) {
    m_top += m_topStep;
    if ((m_topStep > 0 && m_top > target) || (m_topStep < 0 && m_top < target)) {
      m_top = target;
      m_topStep = 0;
    }
  }
}

SChartDrawing CRamChartModel::BuildChart(int w, int h) const {
  SChartDrawing d;
  if (w <= 0 || h <= 0) return d;
  d.vScale = m_top > 0 ? double(h) / double(m_top) : 1.0;
  const double hStep = double(w) / double(kCapacity);
  const int spacing = std::max(1, m_gridSpacing);
  for (int k = m_gridPhase;; k += spacing) {
    const int x = w - int(k * hStep);
    if (x < 0) break;
    d.vGrid.push_back({x, 0, x, h, kChartGridColour});
  }
  // A top of 0 or less has no logarithm: no horizontal lines then.
  if (m_top > 0) {
    // A power of two gives roughly four to eight lines: a top of 1000 gives e = 7, a unit of 128
    // and seven lines.
    const int e = int(std::log(double(m_top)) / std::log(2.0)) - 2;
    const double unit = std::pow(2.0, e);
    const int n = int(double(m_top) / unit);
    for (int i = 1; i <= n; ++i) {
      const int y = h - int(i * d.vScale * unit);
      d.hGrid.push_back({0, y, w, y, kChartGridColour});
      d.labels.push_back({0, y, FormatRamAxisLabel(i * unit)});
    }
  }
  auto yOf = [&](int64_t v) { return h - int(double(v) * d.vScale); };
  auto xOf = [&](int i) { return w - int(i * hStep); };
  auto clamped = [&](const std::vector<int64_t>& s, uint32_t colour, std::vector<SChartLine>& out) {
    for (int i = 0; i + 1 < m_count; ++i) {
      const int64_t a = std::clamp<int64_t>(s[i], 0, std::max<int64_t>(m_top, 0));
      const int64_t b = std::clamp<int64_t>(s[i + 1], 0, std::max<int64_t>(m_top, 0));
      out.push_back({xOf(i), yOf(a), xOf(i + 1), yOf(b), colour});
    }
  };
  // After Stop the series are empty but m_count keeps its value, so this test prevents reads past
  // their end.
  if (!m_app.empty()) {
    clamped(m_app, kChartAppColour, d.app);
    clamped(m_paged, kChartPagedColour, d.paged);
    for (int i = 0; i + 1 < m_count; ++i) {
      // While the top lags behind a rising peak, map segments above it are dropped; the other two
      // series are flattened onto it.
      if (m_maps[i] > m_top || m_maps[i + 1] > m_top) continue;
      d.maps.push_back({xOf(i), yOf(m_maps[i]), xOf(i + 1), yOf(m_maps[i + 1]), kChartMapsColour});
    }
  }
  return d;
}

std::string CRamChartModel::GetStatusText() const {
  return "App: " + FormatRamStatusValue(m_last.app) + " | Maps: " + FormatRamStatusValue(m_last.maps) +
         " | Paged: " + FormatRamStatusValue(m_last.paged) + " | Avail: " + FormatRamStatusValue(m_last.avail) +
         " | Commit: " + FormatRamStatusValue(m_last.commit);
}

}  // namespace vorn
