#pragma once
// A headless application with its project object, a map-view stub that
// records what the calculation thread asks of the view, and job steps that
// the test registers for itself (removed again at the end).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include "app/VornApp.h"
#include "project/CalcJobs.h"
#include "project/MapGroup.h"
#include "project/MapGroupHooks.h"
#include "support/AppFixture.h"
#include "support/ReportRecorder.h"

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

class CViewStub : public IMapViewHook {
 public:
  bool ShowMap(const std::string& name, bool baseZoom, bool openEditor) override {
    std::lock_guard lock(m_lock);
    m_shown.push_back(name);
    return true;
  }
  bool RedrawBufferThreadProc() override {
    ++redraws;
    return true;
  }
  void SetWaterTableDisplay(bool salinity, bool inWaterMap) override {
    waterTableShown = salinity && inWaterMap;
  }
  std::vector<std::string> Shown() const {
    std::lock_guard lock(m_lock);
    return m_shown;
  }
  std::atomic<int> redraws{0};
  std::atomic<bool> waterTableShown{false};

 private:
  mutable std::mutex m_lock;
  std::vector<std::string> m_shown;
};

class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fx.App().InitProjectObject());
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    SetViewHook(&view);
  }
  void TearDown() override {
    fx.App().FreeProjectObject();
    SetViewHook(nullptr);
    for (int32_t code : m_steps) UnregisterCalcStep(code);
  }
  void Step(int32_t code, CalcStepFn fn) {
    ASSERT_TRUE(RegisterCalcStep(code, std::move(fn)));
    m_steps.push_back(code);
  }
  // Waits (bounded) for the worker to end.
  bool WaitIdle(int ms = 10000) { return group->WaitForWorker(ms) && !group->IsBusy(); }

  CAppFixture fx;
  CReportRecorder rec;
  CViewStub view;
  CMapGroup* group = nullptr;

 private:
  std::vector<int32_t> m_steps;
};

}  // namespace vorn
