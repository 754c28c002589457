#pragma once
// The RAM chart without a window: the sample history of three series (the
// process's working set, MAP_RAM, MAP_PAGED; newest first), the chart's top
// that follows 110 % of the peak, the axis and status texts, and the lines
// of one drawing. app/ui/RamChartDlg.h runs it on its timer and paints the
// lines into an image.
//
// Threads: GUI thread only. MAP_RAM and MAP_PAGED are read as the atomics
// they are; the readings come through the performance bridge (or a test's
// reader).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn {

struct SRamReadings {
  int64_t app = -1, maps = 0, paged = 0, avail = -1, commit = -1;
};
// The program's readings: perfmon_* and the map counters.
SRamReadings ReadRamReadings();

// "%.0fB", "%.0fkB"/"%.1fkB" ... for the axis (one decimal only when the
// quotient has a fraction).
std::string FormatRamAxisLabel(double bytes);
// "%.0fB", "%.1fkB", "%.1fMB", "%.1fGB" of the value as a 32-bit float.
std::string FormatRamStatusValue(int64_t bytes);
// Samples between vertical grid lines for a refresh time (ms > 0).
int RamChartGridSpacing(int refreshMs);

struct SChartLine {
  int x1, y1, x2, y2;
  uint32_t colour;  // 0x00BBGGRR
};
struct SChartLabel {
  int x, y;
  std::string text;
};
struct SChartDrawing {
  double vScale = 1.0;
  std::vector<SChartLine> vGrid, hGrid, app, paged, maps;
  std::vector<SChartLabel> labels;
};
inline constexpr uint32_t kChartGridColour = 0x00331900;   // key 72: RGB 0, 25, 51
inline constexpr uint32_t kChartLabelColour = 0x0000CC66;  // key 118: RGB 102, 204, 0
inline constexpr uint32_t kChartAppColour = 0x0000FF00;
inline constexpr uint32_t kChartPagedColour = 0x000050FF;
inline constexpr uint32_t kChartMapsColour = 0x0000F0FF;

class CRamChartModel {
 public:
  static constexpr int kCapacity = 1024;

  explicit CRamChartModel(std::function<SRamReadings()> reader = {});
  // Show: a fresh history at this refresh time; Hide: the series freed.
  // The top and its step survive.
  void Start(int refreshMs);
  void Stop();
  bool IsRunning() const { return !m_app.empty(); }
  // One timer tick: nothing while stopped or with a refresh time of 0 or less.
  void TakeSample();
  // The lines of a chart of w x h pixels at (0, 0).
  SChartDrawing BuildChart(int w, int h) const;
  std::string GetStatusText() const;

  int GetCount() const { return m_count; }
  int GetGridSpacing() const { return m_gridSpacing; }
  int GetGridPhase() const { return m_gridPhase; }
  int64_t GetTop() const { return m_top; }
  int64_t GetTopStep() const { return m_topStep; }
  int GetRefreshMs() const { return m_refreshMs; }

 private:
  std::function<SRamReadings()> m_reader;
  int m_refreshMs = 200;
  int64_t m_top = 0, m_topStep = 0;
  std::vector<int64_t> m_maps, m_paged, m_app;
  SRamReadings m_last;
  int m_count = 0, m_gridPhase = 0, m_gridSpacing = 10;
};

}  // namespace vorn
