/*
 * Owns the log, explorer, RAM chart, throttle and progress windows, and can open samples of them
 * filled with made-up data. The log is made in the constructor; the others come later and are held
 * in QPointers, so a window already destroyed along with its parent reads as null, which the
 * methods test before use. The progress window is also known to the project, so the two must be
 * parted before it is deleted. The samples run on one fake job that stands for the calculation,
 * the grid source and the throttle target.
 */
#include "app/ui/DiagWindows.h"

#include <QApplication>
#include <QSlider>
#include <QTreeWidget>
#include <QTimer>
#include <atomic>

#include "app/ui/CalcProgressDlg3.h"
#include "app/ui/CpuThrottleDlg.h"
#include "app/ui/DiagBeep.h"
#include "app/ui/LogView.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MemoryViewDlg.h"
#include "app/ui/RamChartDlg.h"
#include "core/Report.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {
std::atomic<int> g_beeps{0};
}  // namespace

void DiagBeep() {
  g_beeps.fetch_add(1);
  QApplication::beep();
}

int GetDiagBeepCount() { return g_beeps.load(); }

CDiagWindows::CDiagWindows(CEventLogSink* sink) : m_log(std::make_unique<CLogView>(sink, nullptr)) {}

// The progress window goes first, so that the project drops its pointer to it. The QPointers are
// null for windows already destroyed with their parent, and deleting null does nothing, so none is
// freed twice.
CDiagWindows::~CDiagWindows() {
  RemoveProgressWnd();
  m_log.reset();
  delete m_memory.data();
  delete m_ramChart.data();
  delete m_throttle.data();
}

void CDiagWindows::AttachFrame(CMainFrame& frame) {
  RegisterDiagCommands(frame.GetRouter(), *this);
  if (m_log) m_log->SetParentWnd(&frame);
  frame.AddTickHook([this] {
    if (m_log) m_log->UpdateFromTimer();
  });
}

void CDiagWindows::CreateWindows(QWidget* frame) {
  // Each window is made only when its pointer is empty, so a second call keeps the existing ones,
  // including an explorer that ShowExplorer made earlier without a parent.
  if (!m_memory) m_memory = new CMemoryViewDlg(frame);
  if (!m_ramChart) m_ramChart = new CRamChart_dlg({}, frame);
  if (!m_throttle)
    m_throttle = new CCpuThrottle_dlg([]() -> IThrottleTarget* { return GetMapGroup(); }, {}, frame);
}

void CDiagWindows::InstallProgressWnd(QWidget* frame) {
  CMapGroup* group = GetMapGroup();
  if (!group || m_progress) return;
  m_progress = new CCalcProgress_dlg3(group->GetProgressModel(), GetAppProgressGridSource(), frame);
  group->SetProgressWnd(m_progress.data());
}

void CDiagWindows::RemoveProgressWnd() {
  if (!m_progress) return;
  // The project may hold another window by now, so only a pointer to this one is cleared. It has
  // to happen before the delete below, or the project would keep a dangling pointer.
  if (CMapGroup* group = GetMapGroup())
    if (group->GetProgressWnd() == m_progress.data()) group->SetProgressWnd(nullptr);
  delete m_progress.data();
}

CCpuThrottle_dlg* CDiagWindows::GetThrottle() const { return m_throttle.data(); }
CCalcProgress_dlg3* CDiagWindows::GetProgressWnd() const { return m_progress.data(); }

bool CDiagWindows::IsLogShown() const { return m_log && m_log->IsShown(); }
void CDiagWindows::ShowLog() {
  if (m_log) m_log->ShowWnd();
}
void CDiagWindows::HideLog() {
  if (m_log) m_log->HideWnd();
}
bool CDiagWindows::IsExplorerShown() const { return m_memory && m_memory->IsShown(); }
void CDiagWindows::ShowExplorer() {
  if (!m_memory) m_memory = new CMemoryViewDlg(nullptr);
  m_memory->ShowWnd();
}
bool CDiagWindows::IsRamChartShown() const { return m_ramChart && m_ramChart->IsShown(); }
void CDiagWindows::ShowRamChart() {
  if (m_ramChart) m_ramChart->Show();
}
void CDiagWindows::HideRamChart() {
  if (m_ramChart) m_ramChart->Hide();
}
bool CDiagWindows::IsThrottleShown() const { return m_throttle && m_throttle->IsShown(); }
void CDiagWindows::ShowThrottle() {
  if (m_throttle) m_throttle->ShowWnd();
}
void CDiagWindows::CloseThrottle() {
  if (m_throttle) m_throttle->CloseWnd();
}

// ---- Samples for the screenshot script ----

namespace {

// A job halfway through its stages, with a grid of four states.
class CSampleJob : public ICalcProgressSource, public IProgressGridSource, public IThrottleTarget {
 public:
  CSampleJob() {
    m_map.InitMap(96, 64, MAPTYPE_BYTE, 1.0f, false);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) {
        // Integer division makes blocks of 16 pixels with a slanted drift, and the remainder keeps
        // the state within 0 to 3. At x = 20, y = 40 the terms are 1, 4 and 260 / 97 = 2, and 7 %
        // 4 gives 3.
        const uint8_t v = uint8_t(((x / 16) + (y / 16) * 2 + (x * 3 + y * 5) / 97) % 4);
        m_map.SetPixel(x, y, &v);
      }
  }
  bool IsBusy() const override { return true; }
  bool IsAbortSet() const override { return false; }
  int64_t GetProgressCount() const override { return m_count; }
  int64_t GetProgressMax() const override { return 1000; }
  std::vector<std::pair<std::string, bool>> GetCalcStages() const override {
    return {{"1: Design map", true}, {"2: Heightfield", true}, {"3: Erosion", false}, {"4: Water", false}};
  }
  bool HasProgressGridMap() const override { return m_grid; }
  void AbortCalc() override {}
  bool TakeProgressGridMap(CMapWrap** ppMap) override {
    // The busy flag serves as the lock: if it cannot be set, the caller gets false and *ppMap
    // stays untouched. A successful take must be paired with ReleaseProgressGridMap, which clears
    // the flag.
    if (!m_map.SetBusyFlag(true)) return false;
    *ppMap = &m_map;
    return true;
  }
  void ReleaseProgressGridMap(CMapWrap* map) override { map->SetBusyFlag(false); }
  void SetThrottle(int32_t, int32_t) override {}

  int64_t m_count = 420;
  bool m_grid = false;

 private:
  CMapWrap m_map;
};

void ShowProgressSample(int mode, QWidget* frame) {
  auto* job = new CSampleJob;
  job->m_grid = mode == ICalcProgressWnd::kModeGrid;
  auto* model = new CCalcProgressModel(job);
  auto* wnd = new CCalcProgress_dlg3(*model, job, frame);
  model->SetShowProgBar(true);
  model->SetEstimateTime(true);
  model->SetMode(mode);
  model->SetPaletteMode(3);
  model->SetTitle(mode == ICalcProgressWnd::kModeGrid ? "Generating heightfield" : "Generating map");
  wnd->ShowWanted();
  // Enough ticks for an estimate and the grid's delay; the count moves on.
  auto* timer = new QTimer(wnd);
  // From 420 the count climbs by 7 every 100 ms and reaches the cap of 990 after 82 ticks, so it
  // stays below the maximum of 1000 and the job never looks finished. The timer is a child of the
  // window and stops with it.
  QObject::connect(timer, &QTimer::timeout, wnd, [job] { job->m_count = std::min<int64_t>(job->m_count + 7, 990); });
  timer->start(100);
}

}  // namespace

bool ShowDiagWindowForScreenshot(const std::string& name, QWidget* frame) {
  if (name == "Progress1") {
    ShowProgressSample(ICalcProgressWnd::kModeBar, frame);
  } else if (name == "Progress3") {
    ShowProgressSample(ICalcProgressWnd::kModeStages, frame);
  } else if (name == "ProgressGrid") {
    ShowProgressSample(ICalcProgressWnd::kModeGrid, frame);
  } else if (name == "Throttle") {
    // Static because the dialog stays open after this function returns and its target function
    // hands out the job's address.
    static CSampleJob job;
    auto* dlg = new CCpuThrottle_dlg([]() -> IThrottleTarget* { return &job; }, [] { return 87; }, frame);
    dlg->ShowWnd();
    // Setting the value in code does not count as letting go of the slider, so the release handler
    // is called by hand.
    dlg->Slider()->setValue(40);
    dlg->OnReleasedCaptureSlider();
  } else if (name == "EventLog") {
    ReportError("CMapGroup::ProgMapFree error:\r\n - map is busy (closing anyway)");
    ReportError("CExtManager::GetDllInfo error:\r\n - DLL not found");
  } else if (name == "Explorer") {
    auto* dlg = new CMemoryViewDlg(frame);
    dlg->ShowWnd();
    const auto found = dlg->Tree()->findItems(QStringLiteral("Map group (MapGroup)"), Qt::MatchExactly);
    if (!found.isEmpty()) dlg->Tree()->expandItem(found.front());
  } else if (name == "RamChart") {
    auto* tick = new int(0);
    auto* dlg = new CRamChart_dlg(
        [tick] {
          const int t = (*tick)++;
          SRamReadings r;
          // Swings from 180 to 297 MiB and falls back every 40 samples. The maps grow by 2 MiB a
          // sample up to 120, and paging starts after sample 90, reaching 304 MiB at t = 699. The
          // int64_t casts come before the shifts because 6 << 30 does not fit a 32-bit int.
          r.app = (int64_t(180) << 20) + int64_t(t % 40) * (int64_t(3) << 20);
          r.maps = int64_t(t > 60 ? 120 : t * 2) << 20;
          r.paged = int64_t(t > 90 ? (t - 90) / 2 : 0) << 20;
          r.avail = int64_t(6) << 30;
          r.commit = int64_t(3) << 30;
          return r;
        },
        frame);
    dlg->resize(560, 240);
    dlg->Show();
    for (int i = 0; i < 700; ++i) dlg->TakeSample();
    dlg->DrawChart();
    dlg->UpdateStatusText();
  } else {
    return false;
  }
  return true;
}

}  // namespace vorn
