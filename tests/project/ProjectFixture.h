#pragma once
// A headless host with its project object, a window stub that records what
// the calculation thread asks of the map view and the project of the
// document, and job steps that the test registers for itself (removed
// again at the end).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/hostui/HostUi.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "support/core/ReportRecorder.h"
#include "support/project/ProjectHost.h"

namespace vorn {

// Polls pred every millisecond until it holds; false after ms milliseconds.
inline bool WaitFor(const std::function<bool()>& pred, int ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The windows as the project sees them: a map view (on unless the test
// turns it off) and a document (off unless the test turns it on); what is
// off answers as a program without it.
class CViewStub : public CHeadlessUi {
 public:
  bool HasView() const override { return viewOn.load(); }
  bool ShowMap(const std::string& name, bool baseZoom, bool openEditor) override {
    if (!viewOn.load()) return false;
    std::lock_guard lock(m_lock);
    m_shown.push_back(name);
    return true;
  }
  bool RedrawBufferThreadProc() override {
    if (!viewOn.load()) return false;
    ++redraws;
    return true;
  }
  void SetWaterTableDisplay(bool salinity, bool inWaterMap) override {
    if (viewOn.load()) waterTableShown = salinity && inWaterMap;
  }
  bool HasDocument() const override { return docOn.load(); }
  void SetPathName(const std::string& p, bool) override {
    if (docOn.load()) path = p;
  }
  void SetTitle(const std::string& t) override {
    if (docOn.load()) title = t;
  }
  void ResetToNew() override {
    if (docOn.load()) path.clear();
  }
  bool ChooseSaveAsPath(const std::string&, const std::string&, std::string& chosen) override {
    return saveAs && saveAs(chosen);
  }
  void PumpWhileWaiting() override {
    if (pump) pump();
  }
  void InfoBeep() override { ++beeps; }
  std::atomic<bool> viewOn{true};
  std::atomic<bool> docOn{false};
  std::string path, title;          // the document's
  CMapGroup::SaveAsChooser saveAs;  // the save-as dialog; none: cancelled
  void (*pump)() = nullptr;         // the GUI's event pump while waiting
  std::vector<std::string> Shown() const {
    std::lock_guard lock(m_lock);
    return m_shown;
  }
  std::atomic<int> redraws{0};
  std::atomic<int> beeps{0};
  std::atomic<bool> waterTableShown{false};

 private:
  mutable std::mutex m_lock;
  std::vector<std::string> m_shown;
};

class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fx.InitProjectObject());
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    SetHostUi(&view);
  }
  void TearDown() override {
    fx.FreeProjectObject();
    SetHostUi(nullptr);
    for (int32_t code : m_steps) UnregisterCalcStep(code);
  }
  void Step(int32_t code, CalcStepFn fn) {
    ASSERT_TRUE(RegisterCalcStep(code, std::move(fn)));
    m_steps.push_back(code);
  }
  // Waits (bounded) for the worker to end.
  bool WaitIdle(int ms = 10000) { return group->WaitForWorker(ms) && !group->IsBusy(); }

  CProjectHost fx;
  CReportRecorder rec;
  CViewStub view;
  CMapGroup* group = nullptr;

 private:
  std::vector<int32_t> m_steps;
};

}  // namespace vorn
