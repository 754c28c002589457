/*
 * Checks the progress window's logic without a window, with time passed in as milliseconds to
 * Tick. The first tests cover the free functions that turn counts into a bar position, a
 * remaining-time text and a grid size. The fixture tests then drive CCalcProgressModel: they
 * change the fake source, call Tick, and read the outcome from GetState. Much of the state follows
 * a source change or a request at a later Tick, so the order of those steps matters in each test.
 */
#include "project/calcthread/ProgressModel.h"

#include <gtest/gtest.h>

#include <atomic>

#include "support/project/FakeProgressSource.h"

namespace vorn {
namespace {

using CFakeSource = CFakeProgressSource;

TEST(ProgressBar, RangeAndPositionByMaximum) {
  // A maximum below 100 is used as the range itself, so 20 of 50 stays 20. Larger ones scale to
  // 100 and round down: 999 of 1000 gives 99, so the bar is not full before the work is. A zero or
  // negative maximum gives an empty bar of range 1.
  struct Case {
    int64_t count, maximum;
    int range, pos;
  } cases[] = {
      {5, 0, 1, 0}, {5, -3, 1, 0}, {20, 50, 50, 20}, {250, 1000, 100, 25}, {999, 1000, 100, 99}, {7, 99, 99, 7},
  };
  for (const Case& c : cases) {
    SProgressBar bar = ComputeProgressBar(c.count, c.maximum);
    EXPECT_EQ(bar.rangeMax, c.range) << c.count << "/" << c.maximum;
    EXPECT_EQ(bar.pos, c.pos) << c.count << "/" << c.maximum;
  }
}

TEST(TimeEstimate, TextsOfTheWindow) {
  // Longer times are rounded more coarsely: 6 and 8 minutes become 5 and 10, while 67 minutes
  // becomes 1 hour, 10 min. Rounding carries into the hour, so 57 minutes reads 1 hour and 2:56
  // reads 3 hours.
  struct Case {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {6, "Time remaining: 6s"},
      {75, "Time remaining: 1:15s"},
      {65, "Time remaining: 1:05s"},
      {3 * 60, "Time remaining: 3 minutes"},
      {8 * 60, "Time remaining: 10 minutes"},
      {6 * 60, "Time remaining: 5 minutes"},
      {30 * 60, "Time remaining: 30 minutes"},
      {67 * 60, "Time remaining: 1 hour, 10 min."},
      {(2 * 60 + 56) * 60, "Time remaining: 3 hours"},
      {(2 * 60 + 20) * 60, "Time remaining: 2 hours, 20 min."},
      {(1 * 60 + 2) * 60, "Time remaining: 1 hour"},
      {57 * 60, "Time remaining: 1 hour"},
      {5 * 3600, "Time remaining: 5 hours"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTimeRemaining(c.seconds), c.text) << c.seconds;
}

TEST(TimeEstimate, RateFromSamples) {
  // 600 of 1000, three samples of 50: 75 units/s, 400 left -> 5 s + 1.
  int64_t secs = 0;
  ASSERT_TRUE(EstimateSecondsLeft({50, 50, 50}, 600, 1000, &secs));
  EXPECT_EQ(secs, 6);
  EXPECT_EQ(FormatTimeRemaining(secs), "Time remaining: 6s");
}

TEST(TimeEstimate, NoProgressIsIndeterminateNotADivisionByZero) {
  // The sentinel proves that a refused estimate leaves the output alone.
  int64_t secs = -7;
  EXPECT_FALSE(EstimateSecondsLeft({}, 0, 1000, &secs));
  EXPECT_FALSE(EstimateSecondsLeft({0, 0, 0}, 10, 1000, &secs));
  EXPECT_FALSE(EstimateSecondsLeft({-5, 0}, 10, 1000, &secs));
  EXPECT_FALSE(EstimateSecondsLeft({10}, 1200, 1000, &secs));  // past the maximum
  EXPECT_FALSE(EstimateSecondsLeft({10}, 10, -1, &secs));
  EXPECT_EQ(secs, -7);
}

TEST(GridLayout, StepAndZoom) {
  // 1000 / 8 and 600 / 8 give the 125 by 75 picture, which zoom 2 draws as 250 by 150. The 8 by 4
  // grid keeps step 1 and is enlarged 25 times instead.
  SGridLayout g = ComputeGridLayout(1000, 600);
  EXPECT_EQ(g.step, 8);
  EXPECT_EQ(g.pictureW, 125);
  EXPECT_EQ(g.pictureH, 75);
  EXPECT_EQ(g.zoom, 2);
  EXPECT_EQ(g.areaW, 250);
  EXPECT_EQ(g.areaH, 150);
  SGridLayout small = ComputeGridLayout(8, 4);
  EXPECT_EQ(small.step, 1);
  EXPECT_EQ(small.zoom, 25);
  EXPECT_EQ(small.areaW, 200);
  EXPECT_EQ(small.areaH, 100);
}

class ProgressModelTest : public ::testing::Test {
 protected:
  // Options and title are set before ShowWanted asks for the window.
  void Open(bool bar = true, bool estimate = true) {
    model.SetShowProgBar(bar);
    model.SetEstimateTime(estimate);
    model.SetTitle("Light map");
    model.ShowWanted();
  }
  CFakeSource source;
  CCalcProgressModel model{&source};
};

TEST_F(ProgressModelTest, ShownOnlyWhileBusy) {
  source.busy = false;
  Open();
  EXPECT_FALSE(model.GetState().visible);
  EXPECT_FALSE(model.GetState().wanted);
  source.busy = true;
  // The request made while idle was dropped, not kept for later, so it has to be repeated.
  Open();
  EXPECT_TRUE(model.GetState().visible);
  source.busy = false;
  model.Tick(100);
  EXPECT_FALSE(model.GetState().visible);
}

TEST_F(ProgressModelTest, HideRequestActsOnNextTick) {
  Open();
  model.RequestHide();
  EXPECT_TRUE(model.GetState().visible);
  model.Tick(100);
  EXPECT_FALSE(model.GetState().visible);
}

TEST_F(ProgressModelTest, EstimateEvery500msAndMarqueeWhenIndeterminate) {
  source.maximum = 1000;
  Open();
  // Five ticks of 100 ms make one 500 ms estimate interval, so each call adds one sample.
  auto tickTo = [&](int64_t count) {
    source.count = count;
    for (int i = 0; i < 5; ++i) model.Tick(100);
  };
  tickTo(0);  // no progress yet: indeterminate, not a division by zero
  EXPECT_EQ(model.GetState().timeText, kTimeIndeterminate);
  EXPECT_TRUE(model.GetState().marquee);
  tickTo(100);
  tickTo(200);
  EXPECT_NE(model.GetState().timeText.find("Time remaining: "), std::string::npos);
  EXPECT_FALSE(model.GetState().marquee);
  source.count = 1500;  // past the maximum
  for (int i = 0; i < 5; ++i) model.Tick(100);
  EXPECT_EQ(model.GetState().timeText, kTimeIndeterminate);
  EXPECT_TRUE(model.GetState().marquee);
  tickTo(1500);  // no progress: still indeterminate, no division by zero
  // With the count back below the maximum and moving again, the estimate recovers from the
  // indeterminate state.
  source.maximum = 100000;
  tickTo(2000);
  EXPECT_FALSE(model.GetState().marquee);
}

TEST_F(ProgressModelTest, TwoStepCancel) {
  Open();
  EXPECT_FALSE(model.PressCancel());
  EXPECT_EQ(model.GetState().cancelText, "Really?");
  // The first press only arms the button. Left alone for 3.1 s it disarms without aborting, so the
  // next press counts as a first one again.
  for (int i = 0; i < 31; ++i) model.Tick(100);  // 3.1 s
  EXPECT_EQ(model.GetState().cancelText, "Cancel");
  EXPECT_EQ(source.aborts, 0);
  EXPECT_FALSE(model.PressCancel());
  model.Tick(100);
  // A second press within the window aborts the source once and hides the window at once, without
  // waiting for a Tick.
  EXPECT_TRUE(model.PressCancel());
  EXPECT_EQ(source.aborts, 1);
  EXPECT_FALSE(model.GetState().visible);
}

TEST_F(ProgressModelTest, ModeFallsBackToWhatExists) {
  Open();
  // With neither grid nor stages the request ends at the bar; once stages exist, the same request
  // ends there.
  model.SetMode(ICalcProgressWnd::kModeGrid);
  model.Tick(100);
  EXPECT_EQ(model.GetState().mode, ICalcProgressWnd::kModeBar);
  source.stages = {{"1: Cast shadows", true}, {"2: Bilinear lighting", false}};
  model.SetMode(ICalcProgressWnd::kModeGrid);
  model.Tick(100);
  EXPECT_EQ(model.GetState().mode, ICalcProgressWnd::kModeStages);
  EXPECT_EQ(model.GetState().currentStage, 1);
  source.grid = true;
  model.ToggleMode();
  EXPECT_EQ(model.GetState().mode, ICalcProgressWnd::kModeGrid);
  // The grid falls due for drawing after 500 ms of ticks.
  for (int i = 0; i < 5; ++i) model.Tick(100);
  EXPECT_TRUE(model.GetState().gridDue);
}

TEST_F(ProgressModelTest, CaptionDotsCycle) {
  Open();
  std::vector<std::string> captions;
  // Three seconds of captions, taken after each tick, must include both the bare title and the one
  // with three dots, and none longer.
  for (int i = 0; i < 30; ++i) {
    model.Tick(100);
    captions.push_back(model.GetState().caption);
  }
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Light map..."), captions.end());
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Light map"), captions.end());
  for (const auto& c : captions) EXPECT_LE(c.size(), std::string("Light map...").size());
}

}  // namespace
}  // namespace vorn
