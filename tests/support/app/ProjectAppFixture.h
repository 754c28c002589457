#pragma once
// A headless application with an initialised project and a report recorder,
// for tests of the dialogs' rules and windows that read project maps:
//
//   class MyTest : public ProjectAppTest {};
//   TEST_F(MyTest, X) { CMapWrap* hf = MakeMap("HF", 16, 16); ... rec->Notes() ... }
#include <gtest/gtest.h>

#include <memory>

#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {

class ProjectAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx = std::make_unique<CAppFixture>(false);
    ASSERT_TRUE(fx->App().InitInstance(true));
    ASSERT_NE(GetMapGroup(), nullptr);
    ASSERT_TRUE(GetMapGroup()->InitGroup());
    rec = std::make_unique<CReportRecorder>();
  }
  void TearDown() override {
    rec.reset();
    fx.reset();
  }
  // A project map of that size and type, all zero.
  CMapWrap* MakeMap(const char* name, int w, int h, int type = MAPTYPE_HF) {
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetOrCreateMap(name, &map));
    EXPECT_TRUE(map && map->InitMap(w, h, type, 1.0f, false));
    return map;
  }
  // The heightfield "HF", n x n, each row at altitude(row); min and max set.
  template <class Fn>
  CMapWrap* MakeRowsHF(int n, Fn altitude) {
    CMapWrap* hf = MakeMap("HF", n, n);
    float* p = static_cast<float*>(hf->GetDataPtr());
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) p[size_t(y) * n + x] = altitude(y);
    hf->CalcMinMax();
    return hf;
  }
  std::unique_ptr<CAppFixture> fx;
  std::unique_ptr<CReportRecorder> rec;
};

}  // namespace vorn
