#pragma once
// A project as the main frame sees it (busy until aborted, modified as
// set), and a progress source that is always busy so that the progress
// model may be shown: for the frame's closing and minimising tests.
#include "app/commands/FrameState.h"
#include "project/calcthread/ProgressModel.h"

namespace vorn {

class CFrameProjectStub : public IFrameProject {
 public:
  bool busy = false, modified = false, aborted = false;
  ICalcProgressWnd* progress = nullptr;
  bool IsBusy() const override { return busy; }
  void AbortCalc() override {
    aborted = true;
    busy = false;
  }
  bool IsModified() override { return modified; }
  ICalcProgressWnd* GetProgressWnd() const override { return progress; }
};

class CBusyProgressSource : public ICalcProgressSource {
 public:
  bool IsBusy() const override { return true; }
  bool IsAbortSet() const override { return false; }
  int64_t GetProgressCount() const override { return 0; }
  int64_t GetProgressMax() const override { return 0; }
  std::vector<std::pair<std::string, bool>> GetCalcStages() const override { return {}; }
  bool HasProgressGridMap() const override { return false; }
  void AbortCalc() override {}
};

}  // namespace vorn
