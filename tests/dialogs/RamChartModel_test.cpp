// The RAM chart's sampling, top, grid and texts.
#include "dialogs/RamChartModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorn {
namespace {

constexpr int64_t kMB = int64_t(1) << 20;

// Readings from a test: the same each tick unless changed.
struct SFakeReadings {
  SRamReadings r;
  int calls = 0;
};

CRamChartModel MakeModel(SFakeReadings& fake) {
  return CRamChartModel([&fake] {
    ++fake.calls;
    return fake.r;
  });
}

TEST(RamChart, GridSpacingByRefreshTime) {
  const std::pair<int, int> cases[] = {{200, 50}, {100, 10}, {15000, 10}, {50, 20}, {1000, 10}, {5000, 12}};
  for (auto [ms, spacing] : cases) EXPECT_EQ(RamChartGridSpacing(ms), spacing) << ms;
}

TEST(RamChart, NoSampleWithoutARefreshTimeOrWhileStopped) {
  SFakeReadings fake;
  CRamChartModel m = MakeModel(fake);
  m.TakeSample();
  EXPECT_EQ(fake.calls, 0);
  m.Start(0);
  m.TakeSample();
  EXPECT_EQ(fake.calls, 0);
  EXPECT_EQ(m.GetCount(), 0);
}

TEST(RamChart, AllZeroKeepsTheTopAtZeroWithoutHorizontalLines) {
  SFakeReadings fake;
  fake.r = {0, 0, 0, 0, 0};
  CRamChartModel m = MakeModel(fake);
  m.Start(200);
  for (int i = 0; i < 5; ++i) m.TakeSample();
  EXPECT_EQ(m.GetTop(), 0);
  const SChartDrawing d = m.BuildChart(96, 48);
  EXPECT_EQ(d.vScale, 1.0);
  EXPECT_TRUE(d.hGrid.empty());
  EXPECT_TRUE(d.labels.empty());
}

TEST(RamChart, TopRisesByThirdsToTenPercentAboveThePeak) {
  SFakeReadings fake;
  fake.r = {1000 * kMB, 0, 0, 0, 0};
  CRamChartModel m = MakeModel(fake);
  m.Start(200);
  const int64_t target = int64_t(double(1000 * kMB) * 1.1);
  m.TakeSample();
  EXPECT_EQ(m.GetTop(), target / 3);
  int ticks = 1;
  while (m.GetTop() != target && ticks < 10) {
    m.TakeSample();
    ++ticks;
  }
  EXPECT_EQ(m.GetTop(), target);
  EXPECT_LE(ticks, 4);
  EXPECT_EQ(m.GetTopStep(), 0);
  // Lines every 2^(trunc(log2 top) - 2) bytes: 1100 MB gives 256 MB.
  const SChartDrawing d = m.BuildChart(96, 48);
  const int e = int(std::log2(double(target))) - 2;
  EXPECT_EQ(int64_t(1) << e, 256 * kMB);
  ASSERT_EQ(d.labels.size(), 4u);
  EXPECT_EQ(d.labels[0].text, "256MB");
  EXPECT_EQ(d.labels[1].text, "512MB");
  EXPECT_EQ(d.labels[3].text, "1GB");
  // A lower peak: the lines come every 128 MB.
  fake.r.app = 600 * kMB;
  m.Start(200);
  for (int i = 0; i < 40; ++i) m.TakeSample();
  EXPECT_EQ(m.GetTop(), int64_t(double(600 * kMB) * 1.1));
  EXPECT_EQ(m.BuildChart(96, 48).labels[0].text, "128MB");
}

TEST(RamChart, AxisAndStatusTexts) {
  EXPECT_EQ(FormatRamAxisLabel(1023), "1023B");
  EXPECT_EQ(FormatRamAxisLabel(1536), "1.5kB");
  EXPECT_EQ(FormatRamAxisLabel(2048), "2kB");
  EXPECT_EQ(FormatRamAxisLabel(128.0 * kMB), "128MB");
  EXPECT_EQ(FormatRamAxisLabel(1.5 * 1024 * kMB), "1.5GB");
  SFakeReadings fake;
  fake.r = {-1, 3 * kMB / 2, 0, 2048, int64_t(5) << 30};
  CRamChartModel m = MakeModel(fake);
  m.Start(200);
  m.TakeSample();
  EXPECT_EQ(m.GetStatusText(), "App: -1B | Maps: 1.5MB | Paged: 0B | Avail: 2.0kB | Commit: 5.0GB");
}

TEST(RamChart, ShowingAgainStartsAFreshHistory) {
  SFakeReadings fake;
  fake.r = {10 * kMB, 5 * kMB, 0, 0, 0};
  CRamChartModel m = MakeModel(fake);
  m.Start(200);
  for (int i = 0; i < 7; ++i) m.TakeSample();
  EXPECT_EQ(m.GetCount(), 7);
  const int64_t top = m.GetTop();
  m.Stop();
  EXPECT_FALSE(m.IsRunning());
  m.Start(200);
  EXPECT_EQ(m.GetCount(), 0);
  // The top survives the hiding.
  EXPECT_EQ(m.GetTop(), top);
  EXPECT_TRUE(m.BuildChart(96, 48).app.empty());
}

TEST(RamChart, MapsAboveTheTopLeaveAGap) {
  SFakeReadings fake;
  fake.r = {10 * kMB, 10 * kMB, 0, 0, 0};
  CRamChartModel m = MakeModel(fake);
  m.Start(100);
  for (int i = 0; i < 30; ++i) m.TakeSample();
  // A jump: the top rises by thirds, so the newest maps value is above it.
  fake.r.maps = 100 * kMB;
  m.TakeSample();
  ASSERT_LT(m.GetTop(), 100 * kMB);
  const SChartDrawing d = m.BuildChart(1024, 100);
  // 30 segments of the app series (clamped, all there); the maps series
  // misses the one that reaches the new value.
  EXPECT_EQ(d.app.size(), 30u);
  EXPECT_EQ(d.maps.size(), 29u);
  EXPECT_EQ(d.maps.front().x1, 1024 - 1);
  // Vertical lines every 10 samples, at the phase.
  ASSERT_FALSE(d.vGrid.empty());
  EXPECT_EQ(d.vGrid[0].x1, 1024 - m.GetGridPhase());
  EXPECT_EQ(d.vGrid[1].x1, 1024 - m.GetGridPhase() - 10);
}

}  // namespace
}  // namespace vorn
