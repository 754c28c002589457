#pragma once
// The calculation progress window without a window: everything the dialog
// decides (bar range, time estimate, stage/grid mode, the two-step cancel,
// caption dots, show/hide requests) lives here as plain state, so that tests
// and non-interactive runs get the same behaviour and the Qt window only
// draws what this model says.
//
// The project talks to its window through ICalcProgressWnd; the headless
// CCalcProgressModel implements it and is what a project uses until a window
// is installed (CMapGroup::SetProgressWnd).
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// What the window reads of the project on its timer. CMapGroup implements it.
class ICalcProgressSource {
 public:
  virtual ~ICalcProgressSource() = default;
  virtual bool IsBusy() const = 0;
  virtual bool IsAbortSet() const = 0;
  virtual int64_t GetProgressCount() const = 0;
  virtual int64_t GetProgressMax() const = 0;
  // Snapshot of "Calc stages": display names ("%d: %s") and done flags.
  virtual std::vector<std::pair<std::string, bool>> GetCalcStages() const = 0;
  // Whether an initialised "ProgressGridMap" exists.
  virtual bool HasProgressGridMap() const = 0;
  // The second press of the two-step cancel.
  virtual void AbortCalc() = 0;
};

// What the project calls on its progress window (any thread; applied on the
// window's next tick).
class ICalcProgressWnd {
 public:
  enum Mode : int { kModeBar = 1, kModeGrid = 2, kModeStages = 3 };
  virtual ~ICalcProgressWnd() = default;
  virtual void SetShowProgBar(bool on) = 0;
  virtual void SetEstimateTime(bool on) = 0;
  virtual void SetMode(int mode) = 0;
  virtual void SetPaletteMode(int paletteMode) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void Reset() = 0;
  // A calculation wants the window: mark it wanted and show it (ignored while
  // the project is idle).
  virtual void ShowWanted() = 0;
  // HideCalcProgress: clear the wanted mark and ask the window to hide.
  virtual void RequestHide() = 0;
  // For the main window's minimising and restoring: whether the window is
  // shown, whether a calculation wants it, hide it (the wanted mark stays),
  // show it without taking the focus.
  virtual bool IsShown() const = 0;
  virtual bool IsWanted() const = 0;
  virtual void Hide() = 0;
  virtual void ShowNoActivate() = 0;
};

// Bar settings for a count out of a maximum: range 0..rangeMax, position pos.
struct SProgressBar {
  int rangeMax = 1;
  int pos = 0;
};
SProgressBar ComputeProgressBar(int64_t count, int64_t maximum);

// Seconds left from the recent progress deltas (each over 500 ms); false when
// indeterminate (no usable rate, a negative maximum, a count past it).
bool EstimateSecondsLeft(const std::deque<int64_t>& samples, int64_t count, int64_t maximum, int64_t* seconds);
// "Time remaining: ..." for a number of seconds, with the window's rounding.
std::string FormatTimeRemaining(int64_t seconds);
extern const char* const kTimeIndeterminate;  // "Time remaining: Indeterminate"

// Picture of the progress grid: sampling step, picture size, zoom and the
// wanted drawing area.
struct SGridLayout {
  int step = 1;
  int pictureW = 0, pictureH = 0;
  int zoom = 1;
  int areaW = 0, areaH = 0;
};
SGridLayout ComputeGridLayout(int mapW, int mapH);

class CCalcProgressModel : public ICalcProgressWnd {
 public:
  static constexpr int kCancelConfirmMs = 3000;
  static constexpr int kEstimatePeriodMs = 500;
  static constexpr int kMaxSamples = 20;

  explicit CCalcProgressModel(ICalcProgressSource* source = nullptr);
  void SetSource(ICalcProgressSource* source);

  // ICalcProgressWnd
  void SetShowProgBar(bool on) override;
  void SetEstimateTime(bool on) override;
  void SetMode(int mode) override;
  void SetPaletteMode(int paletteMode) override;
  void SetTitle(const std::string& title) override;
  void Reset() override;
  void ShowWanted() override;
  void RequestHide() override;
  bool IsShown() const override;
  bool IsWanted() const override;
  void Hide() override;
  void ShowNoActivate() override;

  // One timer tick of intervalMs (the window's "Progress.TimerInterval").
  void Tick(int intervalMs);
  // Cancel button, Escape or closing: true when this press aborted the job.
  bool PressCancel();
  // Double click: mode 2 -> 3, any other -> 2, then the mode choice.
  void ToggleMode();
  void SetDrawGrid(bool on);

  struct SState {
    bool visible = false;
    bool wanted = false;
    int mode = kModeBar;
    bool showProgBar = false;
    bool estimateTime = false;
    int paletteMode = 0;
    bool marquee = false;
    std::string title;
    std::string caption;
    std::string timeText;
    std::string cancelText = "Cancel";
    int cancelCountdownMs = -1;
    SProgressBar bar;
    std::vector<std::pair<std::string, bool>> stages;
    int currentStage = -1;  // first pending stage, -1 when none
    bool gridDue = false;   // the grid is drawn from now on
  };
  SState GetState() const;

 private:
  void ResetLocked();
  void HideLocked();
  void ShowLocked();
  void ChooseModeLocked();
  void UpdateBarLocked();
  void UpdateEstimateLocked();

  // Guards every field below; taken before any lock of the project (the
  // source's accessors are atomics or snapshots under the project's lock).
  mutable std::mutex m_lock;
  ICalcProgressSource* m_source = nullptr;
  SState m_s;
  bool m_hideRequest = false;
  bool m_resetRequest = false;
  bool m_titleChanged = false;
  bool m_drawGrid = true;
  int m_dotCount = 0;
  int m_dotClockMs = 0;
  int m_gridClockMs = 0;
  int m_estimateClockMs = 0;
  bool m_firstSample = true;
  int64_t m_prevCount = 0;
  std::deque<int64_t> m_samples;
};

}  // namespace vorn
