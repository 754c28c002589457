#pragma once
// The heightfield vertical range dialog's model (CSetVertScale_HF_dlg): five
// linked fields (minimum, maximum, average altitude, range, per cent above
// sea level) recomputed from the heightfield's altitude histogram, their
// texts, and the plot as a list of lines and texts that the dialog paints.
// No division by a zero range: with minimum equal to maximum the range rule
// leaves the values and the plot has no average marker.
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class CMapWrap;

// The plot's pens and text styles, and what is drawn, in plot pixels.
enum class EPlotPen { Grid, Black, Green, DotGrey, DotRed, Blue, Diagonal };
struct SPlotLine {
  int x1, y1, x2, y2;
  EPlotPen pen;
  bool operator==(const SPlotLine&) const = default;
};
enum class EPlotText { AvgLabel, SeaLabel, Title, Invite };
struct SPlotText {
  int x, y;
  std::string text;
  EPlotText kind;  // AvgLabel: centred at top; SeaLabel, Invite: centred on the baseline; Title: left at top
};
struct SPlotScene {
  std::vector<SPlotLine> lines;
  std::vector<SPlotText> texts;
};

class CVertScaleModel {
 public:
  static constexpr int kBins = 512;

  // F(x): "%.0f" from |x| of 1000, else "%.2f".
  static std::string F(float x);
  // Every skip-th pixel and row: N pixels, d = trunc(sqrt(N) / 2) in 1..512,
  // skip = (N / d) / 1024, at least 1.
  static int HistogramSkip(int64_t pixels);

  // Keeps the heightfield and its range; a stored non-empty "Histogram" is
  // used at once. Reports and gives false for no map, an uninitialised one
  // or one without a range.
  bool AttachHF(CMapWrap* map);
  // The heightfield's histogram with kBins bins; reports its failures.
  bool CalcHistogram();
  // A histogram of one's own (tests, or a map's stored one): derives A and P.
  bool SetHistogram(std::vector<float> bins);

  bool HasHistogram() const { return m_hasHist; }
  float Min() const { return m_min; }
  float Max() const { return m_max; }
  float Average() const { return m_avg; }
  float Range() const { return m_range; }
  float Percent() const { return m_pct; }

  // The field rules. Each returns nothing; values are read back by the
  // getters and the texts.
  void SetMin(float v);
  void SetMax(float v);
  void SetAverage(float v);
  // Only a value above 0 is taken; a zero present range leaves the values.
  void SetRange(float v);
  // Only with a histogram; true when the value was clamped to 0..100.
  bool SetPercent(float v);

  std::string MinText() const { return F(m_min); }
  std::string MaxText() const { return F(m_max); }
  std::string AverageText() const;
  std::string PercentText() const;
  std::string RangeText() const { return F(m_range); }

  int Mode() const { return m_mode; }
  void ToggleMode() { m_mode = 1 - m_mode; }
  // The plot of W x H pixels in the present mode. An empty histogram is
  // reported and dropped here (then the invitation is drawn).
  SPlotScene Plot(int W, int H);

 private:
  void Derive();
  void RecomputeAP();
  void DropHistogram();

  CMapWrap* m_map = nullptr;
  std::vector<float> m_hist, m_cum;
  bool m_hasHist = false;
  float m_min = 0, m_max = 0, m_avg = 0, m_range = 0, m_pct = 0;
  int m_mode = 0;
};

}  // namespace vorn
