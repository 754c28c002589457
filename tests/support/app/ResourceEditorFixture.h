#pragma once
// A headless application with an initialised project and empty climate and
// material lists, its resources folder in the fixture's private folder,
// message boxes and reports recorded, for the resource editors' tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "app/VornApp.h"
#include "core/FileSelector.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "project/calcthread/CalcJobs.h"
#include "core/settings/SettingsTree.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {

// Holds the project busy: a host with a view (so that a job runs its step)
// and a texture-map step that waits until the holder goes.
class CBusyProject : public CHeadlessUi {
 public:
  explicit CBusyProject(CMapGroup* group) : m_group(group) {
    SetHostUi(this);
    std::shared_future<void> go = m_release.get_future().share();
    EXPECT_TRUE(RegisterCalcStep(kJobGenTX, [this, go](CMapGroup&) {
      m_started.set_value();
      go.wait();
      return true;
    }));
    EXPECT_TRUE(group->RunThreadCalc(kJobGenTX));
    m_started.get_future().wait();
  }
  ~CBusyProject() override {
    m_release.set_value();
    m_group->WaitForWorker(-1);
    UnregisterCalcStep(kJobGenTX);
    SetHostUi(nullptr);
  }
  bool HasView() const override { return true; }

 private:
  CMapGroup* m_group;
  std::promise<void> m_started, m_release;
};

class ResourceEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(fx->App().InitInstance(true));
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->InitGroup());
    res = fx->Root() + "/res";
    std::filesystem::create_directories(res + "/Climates");
    CDirSelector dir;
    dir.Path = res;
    ASSERT_TRUE(App().Settings().SetAppValue("Paths.Vorn.Resources", VarID_dirsel, &dir));
    while (App().GetClimateCount() > 0) ASSERT_TRUE(App().DeleteClimate(0));
    while (App().GetMaterialCount() > 0) ASSERT_TRUE(App().DeleteMaterial(0));
    rec = std::make_unique<CReportRecorder>();
  }
  void TearDown() override {
    if (group) group->WaitForWorker(-1);
    rec.reset();
    fx.reset();
  }
  CVornApp& App() { return fx->App(); }
  CVarList& AppClimates() {
    CVarList* list = nullptr;
    EXPECT_TRUE(App().GetClimateList(&list));
    return *list;
  }
  CVarList& AppMaterials() {
    CVarList* list = nullptr;
    EXPECT_TRUE(App().GetMaterialList(&list));
    return *list;
  }
  // An application climate with one land type, its file in the climates
  // folder.
  CClimate* AddAppClimate(const std::string& name) {
    CClimate* c = nullptr;
    EXPECT_TRUE(App().CreateClimate(&c));
    c->m_Name = name;
    c->m_FileName = res + "/Climates/" + name + ".cli.xml";
    c->AddLandType("Grass");
    return c;
  }
  CMaterial* AddAppMaterial(const std::string& name) {
    CMaterial* m = nullptr;
    EXPECT_TRUE(App().CreateMaterial(&m));
    m->m_Name = name;
    return m;
  }
  // A working list with copies of the application's climates.
  static void CopyInto(CVarList& working, const CVarList& from) { ASSERT_TRUE(working.CopyList(&from)); }
  std::vector<std::string> ProjectClimates() {
    std::vector<std::string> names;
    for (int i = 0; i < group->GetClimateCount(); ++i) {
      CClimate* c = nullptr;
      if (group->GetClimate(i, &c) && c) names.push_back(c->m_Name);
    }
    return names;
  }

  std::unique_ptr<CAppFixture> fx;
  std::unique_ptr<CReportRecorder> rec;
  CMapGroup* group = nullptr;
  std::string res;
};

}  // namespace vorn
