// Opening a project while a job of the open one runs: the job is aborted and
// has ended before anything of the old project is freed.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "core/FileUtils.h"
#include "project/ProjectFixture.h"
#include "project/resources/Climate.h"

namespace vorn {
namespace {

// Wakes a waiter once the project starts to go: the abort or the freeing,
// whichever is logged first.
class CTeardownLatch : public CReportRecorder {
 public:
  void WriteLogStr(const char* text) override {
    CReportRecorder::WriteLogStr(text);
    if (text && (std::strstr(text, "Aborting calculation") || std::strstr(text, "Freeing project"))) {
      std::lock_guard lock(m_lock);
      m_seen = true;
      m_cv.notify_all();
    }
  }
  void Wait() {
    std::unique_lock lock(m_lock);
    m_cv.wait(lock, [this] { return m_seen; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_seen = false;
};

TEST_F(ProjectTest, OpeningAProjectWaitsForTheRunningJobBeforeFreeingSettings) {
  fx.LoadLists();
  CClimate* climate = nullptr;
  ASSERT_TRUE(fx.Resources().CreateClimate(&climate));
  climate->m_Name = "Alpine";
  const std::string dir = fx.Root() + "/open-busy";
  ASSERT_TRUE(CreateDir(dir));
  const std::string path = dir + "/next.proj";
  {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<varlist name=\"ProjectData\"><int name=\"FileVersion\">1</int>"
           "<varlist name=\"MapInfo\"><varlist name=\"Terrain\"><float name=\"HorizScale\">10</float></varlist>"
           "<bool name=\"WrapFlag\">false</bool></varlist>"
           "<varlist name=\"Maps\"><varlist name=\"HF\"><string name=\"Filename\">next_HF.tfm</string>"
           "<string name=\"MapType\">HF</string></varlist></varlist></varlist>\n";
  }
  ASSERT_TRUE(group->InitGroup());
  ASSERT_TRUE(group->SetSetting<int32_t>("Step.Marker", 7));
  CTeardownLatch latch;
  std::atomic<int32_t> read{0};
  Step(kJobGenHF, [&](CMapGroup& g) {
    // A step reads its settings branch live, as steps do.
    CVar* marker = g.GetSettingsList()->Find("Step.Marker");
    latch.Wait();
    int32_t v = 0;
    if (marker && marker->GetValue(&v)) read = v;
    return false;
  });
  ASSERT_TRUE(group->RunThreadCalc(kJobGenHF));
  EXPECT_TRUE(group->LoadProjectFile(path.c_str()));
  EXPECT_EQ(read.load(), 7);
  EXPECT_FALSE(group->IsWorkerAlive());
  EXPECT_EQ(group->GetProjectPath(), path);
}

}  // namespace
}  // namespace vorn
