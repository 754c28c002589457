#include "project/calcthread/Throttle.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/core/HeadlessHost.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

TEST(ThrottleRule, ExamplesOfTheRule) {
  struct Case {
    bool busy;
    int target, load;
    SThrottle before, after;
  } cases[] = {
      {true, 100, 80, {30, 4}, {0, 1}},     // target 100: off
      {false, 50, 80, {30, 4}, {0, 1}},     // idle: off
      {true, 50, 80, {10, 2}, {14, 2}},     // too much load: longer delay
      {true, 50, 20, {4, 1}, {4, 2}},       // too little: longer period
      {true, 50, 100, {0, 1}, {2, 1}},      // full load from no delay
      {true, 0, 30, {7, 3}, {200, 3}},      // target 0: the longest delay
      {true, 50, 50, {9, 3}, {9, 3}},       // on target: unchanged
      {true, 50, 0, {9, 3}, {1, 4}},        // no load: shortest delay
      {true, 10, 100, {150, 1}, {200, 1}},  // capped at 200
      {true, 50, 90, {90, 5}, {117, 4}},    // over 100 with a period above 1: period down
  };
  for (const Case& c : cases) {
    SThrottle got = ThrottleRule(c.busy, c.target, c.load, c.before);
    EXPECT_EQ(got.delay, c.after.delay) << c.target << " " << c.load << " " << c.before.delay;
    EXPECT_EQ(got.period, c.after.period) << c.target << " " << c.load << " " << c.before.delay;
  }
}

class CFakeTarget : public IThrottleTarget {
 public:
  bool IsBusy() const override { return busy; }
  void SetThrottle(int32_t d, int32_t p) override {
    delay = d;
    period = p;
    ++writes;
  }
  bool busy = true;
  int32_t delay = -1, period = -1;
  int writes = 0;
};

TEST(CpuThrottle, MeanOfTheReadingsTaken) {
  CFakeTarget target;
  int tick = 0;
  // Nine readings of 0 and a tenth of 100: the mean of ten readings is 10.
  CCpuThrottle throttle(&target, [&] { return ++tick % 10 == 0 ? 100 : 0; });
  throttle.Open();
  throttle.SetTargetLoad(50);
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(throttle.OnTimer());
  EXPECT_EQ(target.writes, 0);
  EXPECT_TRUE(throttle.OnTimer());
  EXPECT_EQ(throttle.GetMeasuredLoad(), 10);
  EXPECT_EQ(target.writes, 1);
}

TEST(CpuThrottle, ClosingSwitchesTheThrottleOff) {
  CFakeTarget target;
  CCpuThrottle throttle(&target, [] { return 100; });
  throttle.Open();
  throttle.SetTargetLoad(0);
  for (int i = 0; i < 10; ++i) throttle.OnTimer();
  EXPECT_EQ(target.delay, 200);
  throttle.Close();
  EXPECT_EQ(target.delay, 0);
  EXPECT_EQ(target.period, 1);
  EXPECT_FALSE(throttle.OnTimer());
}

TEST(CpuThrottle, MissingMonitorReportedOnceNotEveryTick) {
  CHeadlessHost fx;
  CReportRecorder cap;
  CFakeTarget target;
  CCpuThrottle throttle(&target);  // the performance plug-in is not there
  throttle.Open();
  throttle.SetTargetLoad(50);
  for (int i = 0; i < 40; ++i) throttle.OnTimer();
  EXPECT_EQ(cap.CountLogs("cannot get CPU from Kestrow."), 1);
  EXPECT_LE(cap.CountErrors("perfmon_GetCurCPU error"), 1);
  EXPECT_EQ(target.writes, 4);
  EXPECT_EQ(throttle.GetMeasuredLoad(), 0);
}

TEST(ThrottleWork, NoDelayNeverCountsOrSleeps) {
  int32_t counter = 0;
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(ThrottleWork(0, 1, 1, &counter));
  EXPECT_EQ(counter, 0);
}

TEST(ThrottleWork, SleepsAfterPeriodTimesBlock) {
  int32_t counter = 0;
  int slept = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 13; ++i) slept += ThrottleWork(2, 2, 3, &counter) ? 1 : 0;
  // Counts 0..6 before the first sleep (7 units), then again 0..6.
  EXPECT_EQ(slept, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2));
}

}  // namespace
}  // namespace vorn
