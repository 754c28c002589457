/*
 * Keeps the state of the calculation progress display and advances it by timer ticks. Setters
 * store values or raise request flags under m_lock; Tick then carries out a pending hide, a
 * pending reset and the check for an idle or aborted source, in that order, before it refreshes
 * caption, mode, bar and time estimate. GetState hands out a copy of the result. Methods ending in
 * Locked need m_lock already held; the mutex is not recursive, so they must not call the public
 * methods that take it.
 */
#include "project/calcthread/ProgressModel.h"

#include <algorithm>

#include "core/StrFormat.h"

namespace vorn {

const char* const kTimeIndeterminate = "Time remaining: Indeterminate";

namespace {
constexpr int kDotPeriodMs = 500;
constexpr int kGridDelayMs = 500;
constexpr int kGridMaxPixels = 16384;
constexpr int kGridMinW = 200;
constexpr int kGridMinH = 100;
}  // namespace

// Maxima below 100 keep one bar step per unit, larger ones are scaled to percent: 30 of 40 stays
// 30 in a range of 40, while 150 of 600 becomes 25 in a range of 100.
SProgressBar ComputeProgressBar(int64_t count, int64_t maximum) {
  SProgressBar bar;
  if (maximum <= 0) {
    bar.rangeMax = 1;
    bar.pos = 0;
  } else if (maximum < 100) {
    bar.rangeMax = static_cast<int>(maximum);
    bar.pos = static_cast<int>(std::clamp<int64_t>(count, 0, maximum));
  } else {
    bar.rangeMax = 100;
    bar.pos = static_cast<int>(std::clamp<int64_t>(count * 100 / maximum, 0, 100));
  }
  return bar;
}

bool EstimateSecondsLeft(const std::deque<int64_t>& samples, int64_t count, int64_t maximum, int64_t* seconds) {
  if (maximum < 0 || count > maximum) return false;
  int64_t sum = 0;
  for (int64_t s : samples) sum += s;
  // Each sample covers half a second. Counting one extra sample keeps an empty deque from dividing
  // by zero and makes the rate slightly low: 20 samples summing to 105 give 105 / 10.5 = 10 units
  // per second.
  double rate = static_cast<double>(sum) / ((static_cast<double>(samples.size()) + 1.0) * 0.5);
  // No progress yet (or going backwards): there is nothing to divide by.
  if (!(rate > 0.0)) return false;
  double left = static_cast<double>(maximum - count) / rate;
  // Checked before the cast, because converting a double that does not fit int64_t is undefined.
  if (left > 9.0e15) return false;
  // The added second rounds up, so 600 units at 10 per second give 61, and a result is at least 1.
  int64_t secs = static_cast<int64_t>(left) + 1;
  if (secs <= 0) return false;
  *seconds = secs;
  return true;
}

std::string FormatTimeRemaining(int64_t total) {
  int64_t h = 0, m = 0, s = total;
  if (total >= 60) {
    m = total / 60;
    s = total % 60;
    if (m >= 60) {
      h = m / 60;
      m = m % 60;
    }
  }
  // From five minutes on, minutes snap to coarse values. 55 to 59 carry into the hour and leave m
  // negative, which the code below treats as no minutes: 57 minutes become h = 1, m = -3 and print
  // as "1 hour".
  if (m >= 5) {
    if (m <= 7)
      m = 5;
    else if (m <= 12)
      m = 10;
    else if (m <= 17)
      m = 15;
    else if (m <= 24)
      m = 20;
    else if (m <= 34)
      m = 30;
    else if (m <= 44)
      m = 40;
    else if (m <= 54)
      m = 50;
    else {
      h += 1;
      m -= 60;
    }
  }
  std::string text = "Time remaining: ";
  if (h >= 3) {
    text += StrFormat("%d hours", static_cast<int>(h));
  } else if (h >= 1) {
    bool showMin = m >= 5;
    int64_t mm = m;
    // Next to hours the steps are coarser still, so a 5 from the first pass becomes 10 and a 15
    // becomes 20: 4560 s is 1 h 16 min and prints "1 hour, 20 min.".
    if (showMin) {
      if (mm < 13)
        mm = 10;
      else if (mm < 25)
        mm = 20;
      else if (mm < 35)
        mm = 30;
      else if (mm < 45)
        mm = 40;
      else if (mm < 55)
        mm = 50;
      else {
        h += 1;
        showMin = false;
      }
    }
    text += StrFormat(h == 1 ? "%d hour" : "%d hours", static_cast<int>(h));
    if (showMin) text += StrFormat(", %d min.", static_cast<int>(mm));
  } else if (m <= 0) {
    text += StrFormat("%ds", static_cast<int>(s));
  } else if (m == 1) {
    text += StrFormat("%d:", 1);
    text += StrFormat(s < 10 ? "0%ds" : "%ds", static_cast<int>(s));
  } else {
    text += StrFormat("%d minutes", static_cast<int>(m));
  }
  return text;
}

SGridLayout ComputeGridLayout(int mapW, int mapH) {
  SGridLayout g;
  if (mapW <= 0 || mapH <= 0) return g;
  // The 64-bit product cannot overflow. The step doubles until the sampled picture fits the pixel
  // limit: 1024 x 1024 stops at step 8 with a 128 x 128 picture.
  int64_t pixels = static_cast<int64_t>(mapW) * mapH;
  while (pixels / (static_cast<int64_t>(g.step) * g.step) > kGridMaxPixels) g.step *= 2;
  // At least one pixel per side keeps very thin maps drawable and lets the zoom loop below end.
  g.pictureW = std::max(1, mapW / g.step);
  g.pictureH = std::max(1, mapH / g.step);
  int longest = std::max(g.pictureW, g.pictureH);
  // The longer side, not the width, is zoomed up to the minimum: 128 needs zoom 2, giving an area
  // of 256 x 256.
  g.zoom = 1;
  while (longest * g.zoom < kGridMinW) ++g.zoom;
  g.areaW = std::max(g.zoom * g.pictureW, kGridMinW);
  g.areaH = std::max(g.zoom * g.pictureH, kGridMinH);
  return g;
}

CCalcProgressModel::CCalcProgressModel(ICalcProgressSource* source) : m_source(source) {}

void CCalcProgressModel::SetSource(ICalcProgressSource* source) {
  std::lock_guard lock(m_lock);
  m_source = source;
}

void CCalcProgressModel::SetShowProgBar(bool on) {
  std::lock_guard lock(m_lock);
  m_s.showProgBar = on;
}

void CCalcProgressModel::SetEstimateTime(bool on) {
  std::lock_guard lock(m_lock);
  m_s.estimateTime = on;
}

void CCalcProgressModel::SetMode(int mode) {
  std::lock_guard lock(m_lock);
  if (mode >= kModeBar && mode <= kModeStages) m_s.mode = mode;
}

void CCalcProgressModel::SetPaletteMode(int paletteMode) {
  std::lock_guard lock(m_lock);
  m_s.paletteMode = paletteMode;
}

void CCalcProgressModel::SetTitle(const std::string& title) {
  std::lock_guard lock(m_lock);
  m_s.title = title;
  // The caption is not touched here; the next Tick copies the title into it.
  m_titleChanged = true;
}

void CCalcProgressModel::Reset() {
  std::lock_guard lock(m_lock);
  ResetLocked();
}

void CCalcProgressModel::ResetLocked() {
  m_s.timeText.clear();
  m_prevCount = 0;
  // Makes the next estimate only record the current count as its baseline, so progress made before
  // the reset is not taken for speed.
  m_firstSample = true;
  if (m_s.mode == kModeStages && m_source) m_s.stages = m_source->GetCalcStages();
  // While visible, the samples are dropped by the next Tick, which also refreshes the bar and
  // takes the new baseline at once.
  if (m_s.visible)
    m_resetRequest = true;
  else
    m_samples.clear();
}

void CCalcProgressModel::ShowWanted() {
  std::lock_guard lock(m_lock);
  m_s.wanted = true;
  if (!m_source || !m_source->IsBusy()) {
    m_s.wanted = false;
    return;
  }
  ShowLocked();
}

void CCalcProgressModel::ShowLocked() {
  // Done even when already visible, so a job that starts before the next tick cancels the hide
  // requested by the previous one.
  m_hideRequest = false;
  if (m_s.visible) return;
  m_dotClockMs = 0;
  m_gridClockMs = 0;
  m_estimateClockMs = 0;
  m_s.gridDue = false;
  // Must precede ResetLocked, which queues its work for the first tick only when the window is
  // visible.
  m_s.visible = true;
  ResetLocked();
  m_s.caption = m_s.title;
}

void CCalcProgressModel::ShowNoActivate() {
  std::lock_guard lock(m_lock);
  ShowLocked();
}

bool CCalcProgressModel::IsShown() const {
  std::lock_guard lock(m_lock);
  return m_s.visible;
}

bool CCalcProgressModel::IsWanted() const {
  std::lock_guard lock(m_lock);
  return m_s.wanted;
}

void CCalcProgressModel::RequestHide() {
  std::lock_guard lock(m_lock);
  m_s.wanted = false;
  if (m_s.visible) m_hideRequest = true;
}

void CCalcProgressModel::Hide() {
  std::lock_guard lock(m_lock);
  HideLocked();
}

void CCalcProgressModel::HideLocked() {
  if (!m_s.visible) return;
  m_samples.clear();
  m_s.visible = false;
}

void CCalcProgressModel::SetDrawGrid(bool on) {
  std::lock_guard lock(m_lock);
  m_drawGrid = on;
}

// Replaces a mode that has nothing to show: grid falls back to stages, stages to grid, and either
// to the bar. Bar mode is left as it is.
void CCalcProgressModel::ChooseModeLocked() {
  bool grid = m_drawGrid && m_source && m_source->HasProgressGridMap();
  auto stages = m_source ? m_source->GetCalcStages() : decltype(m_s.stages){};
  bool haveStages = !stages.empty();
  if (m_s.mode == kModeGrid && !grid)
    m_s.mode = haveStages ? kModeStages : kModeBar;
  else if (m_s.mode == kModeStages && !haveStages)
    m_s.mode = grid ? kModeGrid : kModeBar;
  if (m_s.mode == kModeStages) {
    m_s.stages = std::move(stages);
  }
}

void CCalcProgressModel::ToggleMode() {
  std::lock_guard lock(m_lock);
  m_s.mode = m_s.mode == kModeGrid ? kModeStages : kModeGrid;
  ChooseModeLocked();
}

void CCalcProgressModel::UpdateBarLocked() {
  if (m_s.mode == kModeStages) {
    m_s.currentStage = -1;
    for (size_t i = 0; i < m_s.stages.size(); ++i) {
      if (!m_s.stages[i].second) {
        m_s.currentStage = static_cast<int>(i);
        break;
      }
    }
  }
  // During marquee the bar keeps its last range and position.
  if (!m_s.showProgBar || m_s.marquee || !m_source) return;
  m_s.bar = ComputeProgressBar(m_source->GetProgressCount(), m_source->GetProgressMax());
}

void CCalcProgressModel::UpdateEstimateLocked() {
  if (!m_s.visible || !m_s.estimateTime || !m_source) return;
  int64_t count = m_source->GetProgressCount();
  int64_t maximum = m_source->GetProgressMax();
  if (m_firstSample) {
    m_prevCount = count;
    m_firstSample = false;
    return;
  }
  // Stores the change since the previous estimate, not the count itself; the cap below keeps about
  // the last ten seconds.
  m_samples.push_back(count - m_prevCount);
  while (m_samples.size() > static_cast<size_t>(kMaxSamples)) m_samples.pop_front();
  int64_t secs = 0;
  if (EstimateSecondsLeft(m_samples, count, maximum, &secs)) {
    m_s.timeText = FormatTimeRemaining(secs);
    m_s.marquee = false;
  } else {
    m_s.timeText = kTimeIndeterminate;
    m_s.marquee = true;
  }
  m_prevCount = count;
}

void CCalcProgressModel::Tick(int intervalMs) {
  std::lock_guard lock(m_lock);
  if (!m_s.visible) return;
  if (m_hideRequest) {
    m_hideRequest = false;
    HideLocked();
    return;
  }
  if (m_resetRequest) {
    m_resetRequest = false;
    m_samples.clear();
    UpdateBarLocked();
    UpdateEstimateLocked();
  }
  // Also closes the display when the source was removed or the job ended without a hide request.
  if (!m_source || m_source->IsAbortSet() || !m_source->IsBusy()) {
    HideLocked();
    return;
  }
  if (m_titleChanged) {
    m_s.caption = m_s.title;
    m_titleChanged = false;
  }
  // A negative countdown means the cancel is not armed. With 100 ms ticks, 3000 reaches 0 after 30
  // ticks and is still armed; the 31st disarms it and restores the button text.
  if (m_s.cancelCountdownMs >= 0) {
    m_s.cancelCountdownMs -= intervalMs;
    if (m_s.cancelCountdownMs < 0) {
      m_s.cancelCountdownMs = -1;
      m_s.cancelText = "Cancel";
    }
  }
  m_dotClockMs += intervalMs;
  if (m_dotClockMs > kDotPeriodMs) {
    // The dots cycle through 0, 1, 2 and 3.
    m_dotCount = m_dotCount >= 3 ? 0 : m_dotCount + 1;
    m_dotClockMs = 0;
    m_s.caption = m_s.title + std::string(static_cast<size_t>(m_dotCount), '.');
  }
  // Runs before the grid and bar updates because both depend on the mode it settles.
  ChooseModeLocked();
  // The clock stops once the delay is reached, so it cannot overflow in a long job.
  if (m_gridClockMs < kGridDelayMs) m_gridClockMs += intervalMs;
  m_s.gridDue = m_drawGrid && m_s.mode == kModeGrid && m_gridClockMs >= kGridDelayMs;
  UpdateBarLocked();
  m_estimateClockMs += intervalMs;
  if (m_estimateClockMs >= kEstimatePeriodMs) {
    UpdateEstimateLocked();
    m_estimateClockMs = 0;
  }
}

// The first press only arms the countdown; a second one before it runs out aborts the job and
// hides the display without waiting for a tick.
bool CCalcProgressModel::PressCancel() {
  ICalcProgressSource* source = nullptr;
  {
    std::lock_guard lock(m_lock);
    if (m_s.cancelCountdownMs < 0) {
      m_s.cancelCountdownMs = kCancelConfirmMs;
      m_s.cancelText = "Really?";
      return false;
    }
    m_s.cancelCountdownMs = -1;
    m_s.cancelText = "Cancel";
    source = m_source;
  }
  // The abort calls back into RequestHide; the model's lock is not held here.
  if (source) source->AbortCalc();
  Hide();
  return true;
}

CCalcProgressModel::SState CCalcProgressModel::GetState() const {
  std::lock_guard lock(m_lock);
  return m_s;
}

}  // namespace vorn
