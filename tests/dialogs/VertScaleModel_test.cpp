// The vertical range dialog's rules: number display, histogram sampling,
// the five linked fields (never a division by a zero range) and the plot.
#include "dialogs/maputil/VertScaleModel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "support/app/ProjectAppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

TEST(VertScaleModel, NumberDisplayComparesWithOneThousand) {
  struct Case {
    float x;
    const char* text;
  } cases[] = {{999.99f, "999.99"}, {1000.0f, "1000"}, {0.0f, "0.00"},   {-1000.0f, "-1000"},
               {-999.5f, "-999.50"}, {12345.6f, "12346"}, {-0.0f, "-0.00"}};
  for (const Case& c : cases) EXPECT_EQ(CVertScaleModel::F(c.x), c.text) << c.x;
}

TEST(VertScaleModel, HistogramSkip) {
  EXPECT_EQ(CVertScaleModel::HistogramSkip(4096LL * 4096), 32);
  EXPECT_EQ(CVertScaleModel::HistogramSkip(256LL * 256), 1);
  EXPECT_EQ(CVertScaleModel::HistogramSkip(1), 1);
  EXPECT_EQ(CVertScaleModel::HistogramSkip(0), 1);
}

// A model at -50..150 with A = 20 (no histogram: the average moves the range).
CVertScaleModel ModelAt20() {
  CVertScaleModel m;
  m.SetMin(-70);
  m.SetMax(130);
  m.SetAverage(20);
  return m;
}

TEST(VertScaleModel, RangeScalesAboutTheAverageAndAverageShifts) {
  CVertScaleModel m = ModelAt20();
  EXPECT_FLOAT_EQ(m.Min(), -50);
  EXPECT_FLOAT_EQ(m.Max(), 150);
  m.SetRange(400);
  EXPECT_FLOAT_EQ(m.Min(), -120);
  EXPECT_FLOAT_EQ(m.Max(), 280);
  EXPECT_EQ(m.RangeText(), "400.00");
  CVertScaleModel n = ModelAt20();
  n.SetAverage(30);
  EXPECT_FLOAT_EQ(n.Min(), -40);
  EXPECT_FLOAT_EQ(n.Max(), 160);
  // Only a range above 0 is taken.
  n.SetRange(0);
  n.SetRange(-5);
  EXPECT_FLOAT_EQ(n.Min(), -40);
  EXPECT_FLOAT_EQ(n.Max(), 160);
  EXPECT_EQ(n.AverageText(), "N/A");
  EXPECT_EQ(n.PercentText(), "N/A");
}

// Minimum typed equal to maximum: the range rule has nothing to scale and
// leaves the values; no field ever shows NaN.
TEST(VertScaleModel, ZeroRangeLeavesTheValuesAndDrawsNoAverageMarker) {
  CVertScaleModel m;
  m.SetMax(100);
  m.SetMin(0);
  m.SetHistogram(std::vector<float>(512, 1.0f));
  m.SetMin(100);
  EXPECT_EQ(m.RangeText(), "0.00");
  m.SetRange(50);
  EXPECT_FLOAT_EQ(m.Min(), 100);
  EXPECT_FLOAT_EQ(m.Max(), 100);
  for (const std::string& t : {m.MinText(), m.MaxText(), m.AverageText(), m.PercentText(), m.RangeText()})
    EXPECT_EQ(t.find("nan"), std::string::npos) << t;
  const SPlotScene s = m.Plot(100, 50);
  for (const SPlotText& t : s.texts) EXPECT_NE(t.text, "Avg");
  for (const SPlotLine& l : s.lines) EXPECT_NE(l.pen, EPlotPen::DotRed);
  // A new range once min and max differ again.
  m.SetMax(300);
  m.SetRange(100);
  EXPECT_FLOAT_EQ(m.Max() - m.Min(), 100);
}

TEST(VertScaleModel, PercentIsClampedAndMovesTheRange) {
  CVertScaleModel m;
  m.SetMax(100);
  m.SetHistogram(std::vector<float>(512, 1.0f));
  EXPECT_TRUE(m.SetPercent(150));
  EXPECT_FLOAT_EQ(m.Percent(), 100);
  EXPECT_FALSE(m.SetPercent(50));
  // The lower edge of the middle bin moves to 0.
  EXPECT_NEAR(m.Min(), -50, 100.0 / 512 + 1e-3);
  EXPECT_FLOAT_EQ(m.Max() - m.Min(), 100);
  EXPECT_TRUE(m.SetPercent(-3));
  EXPECT_FLOAT_EQ(m.Percent(), 0);
  // Only the top bin stays above 0.
  EXPECT_NEAR(m.Max(), 100.0 / 512, 1e-3);
}

// Rows of the upper half from -50 up to 0, of the lower half from 0 to 150.
class VertScaleMapTest : public ProjectAppTest {
 protected:
  CMapWrap* MakeHF(int n, bool flat) {
    return MakeRowsHF(n, [n, flat](int y) {
      if (flat) return 7.0f;
      return y < n / 2 ? -50.0f + 50.0f * float(y) / float(n / 2) : 150.0f * float(y - n / 2) / float(n / 2 - 1);
    });
  }
};

TEST_F(VertScaleMapTest, HalfBelowSeaLevelGivesFiftyPercentAndTheSeaMarkerAtAltitudeZero) {
  CVertScaleModel m;
  CMapWrap* hf = MakeHF(256, false);
  ASSERT_TRUE(m.AttachHF(hf));
  EXPECT_FALSE(m.HasHistogram());
  EXPECT_FLOAT_EQ(m.Range(), 200);
  ASSERT_TRUE(m.CalcHistogram());
  EXPECT_NEAR(m.Percent(), 50.0, 100.0 / 512 * 4);
  const int W = 512, H = 100;
  const SPlotScene s = m.Plot(W, H);
  int seaX = -1;
  for (const SPlotText& t : s.texts)
    if (t.text == "Sea") seaX = t.x;
  // Altitude 0 lies a quarter of the way from -50 to 150.
  EXPECT_NEAR(seaX, W / 4, 2);
  // A second model on the same map takes the stored histogram at once.
  CVertScaleModel again;
  ASSERT_TRUE(again.AttachHF(hf));
  EXPECT_TRUE(again.HasHistogram());
}

TEST_F(VertScaleMapTest, FlatHeightfieldRefusesTheHistogram) {
  CVertScaleModel m;
  ASSERT_TRUE(m.AttachHF(MakeHF(16, true)));
  EXPECT_FALSE(m.CalcHistogram());
  EXPECT_TRUE(rec->HasError("CSetVertScale_HF_dlg::CalcHistogram error:\r\n - MakeHistogram returned FALSE"));
  EXPECT_EQ(m.AverageText(), "N/A");
  EXPECT_EQ(m.PercentText(), "N/A");
  const SPlotScene s = m.Plot(100, 50);
  ASSERT_EQ(s.lines.size(), 2u);
  EXPECT_EQ(s.lines[0], (SPlotLine{0, 0, 100, 50, EPlotPen::Diagonal}));
  EXPECT_EQ(s.lines[1], (SPlotLine{0, 50, 100, 0, EPlotPen::Diagonal}));
  ASSERT_EQ(s.texts.size(), 1u);
  EXPECT_EQ(s.texts[0].text, "Click here to calculate histogram");
}

TEST_F(VertScaleMapTest, AttachRefusesMissingAndEmptyMaps) {
  CVertScaleModel m;
  EXPECT_FALSE(m.AttachHF(nullptr));
  EXPECT_TRUE(rec->HasError("CSetVertScale_HF_dlg::AttachHF error:\r\n - Map handle is null"));
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetOrCreateMap("HF", &hf));
  EXPECT_FALSE(m.AttachHF(hf));
  EXPECT_TRUE(rec->HasError("CSetVertScale_HF_dlg::AttachHF error:\r\n - Map not initialised"));
  EXPECT_FALSE(m.CalcHistogram());
  EXPECT_TRUE(rec->HasError("CSetVertScale_HF_dlg::CalcHistogram error:\r\n - pHF is NULL"));
}

TEST(VertScalePlot, BarsGridFifthsAndLabelsOfAHistogram) {
  CVertScaleModel m;
  m.SetMin(-10);
  m.SetMax(10);
  std::vector<float> bins(10, 1.0f);
  bins[0] = 100.0f;  // left out of the scale: its bar ends at the top
  m.SetHistogram(bins);
  const SPlotScene s = m.Plot(100, 50);
  int grid = 0, bars = 0, fifths = 0;
  for (const SPlotLine& l : s.lines) {
    grid += l.pen == EPlotPen::Grid;
    bars += l.pen == EPlotPen::Black;
    fifths += l.pen == EPlotPen::Green;
  }
  EXPECT_EQ(grid, 4);
  EXPECT_EQ(bars, 10);
  EXPECT_EQ(fifths, 4);
  EXPECT_EQ(s.lines[4], (SPlotLine{0, 50, 0, 0, EPlotPen::Black}));
  EXPECT_EQ(s.lines[5], (SPlotLine{10, 50, 10, 0, EPlotPen::Black}));
  EXPECT_EQ(s.texts.back().text, "Histogram");
  m.ToggleMode();
  EXPECT_EQ(m.Plot(100, 50).texts.back().text, "Integral");
  // An empty histogram is reported and dropped.
  CVertScaleModel e;
  e.SetMax(1);
  CReportRecorder rec;
  e.SetHistogram(std::vector<float>(8, 0.0f));
  EXPECT_FALSE(e.HasHistogram());
  EXPECT_TRUE(rec.HasError("Histogram is empty!"));
}

}  // namespace
}  // namespace vorn
