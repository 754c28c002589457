#pragma once
// A project as the progress window sees it: busy until aborted, with the
// counts, stages and grid flag a test sets.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "project/calcthread/ProgressModel.h"

namespace vorn {

class CFakeProgressSource : public ICalcProgressSource {
 public:
  bool IsBusy() const override { return busy; }
  bool IsAbortSet() const override { return aborted; }
  int64_t GetProgressCount() const override { return count; }
  int64_t GetProgressMax() const override { return maximum; }
  std::vector<std::pair<std::string, bool>> GetCalcStages() const override { return stages; }
  bool HasProgressGridMap() const override { return grid; }
  void AbortCalc() override {
    ++aborts;
    busy = false;
    aborted = true;
  }
  bool busy = true, aborted = false, grid = false;
  int64_t count = 0, maximum = 0;
  int aborts = 0;
  std::vector<std::pair<std::string, bool>> stages;
};

}  // namespace vorn
