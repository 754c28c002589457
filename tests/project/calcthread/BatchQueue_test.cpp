// The batch jobs: job 8 (one batch, which cannot run) and job 801, the
// queue "BatchList" of the settings tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "project/ProjectFixture.h"

namespace vorn {
namespace {

class BatchQueueTest : public ProjectTest {
 protected:
  // A queue of n batches (n < 0: no queue at all).
  void Queue(int n) {
    fx.Settings().DeleteBatchList();
    if (n < 0) return;
    bool made = false;
    WithSettingsTree([&](CVarList& tree) {
      CVarList* list = nullptr;
      if (!tree.CreateData(VarID_varlist, "BatchList", &list) || !list) return;
      made = true;
      for (int i = 0; i < n; ++i) made = list->AddValueT<int32_t>(("Batch" + std::to_string(i)).c_str(), i) && made;
    });
    ASSERT_TRUE(made);
  }
  // The queue's item names; "none" when there is no queue.
  std::string Queued() {
    std::string names = "none";
    WithSettingsTree([&](CVarList& tree) {
      const CVarList* list = tree.FindData<CVarList>("BatchList");
      if (!list) return;
      names.clear();
      for (const CVar* item : *list) names += item->GetName() + ";";
    });
    return names;
  }
  int BatchesRun() const {
    const Msgs logs = rec.Logs();
    return int(std::count(logs.begin(), logs.end(), std::string("Running batch")));
  }
};

TEST_F(BatchQueueTest, OneBatchLogsAndFails) {
  Queue(2);
  EXPECT_FALSE(group->RunCalc(kJobRunBatch));
  EXPECT_EQ(BatchesRun(), 1);
  EXPECT_TRUE(rec.HasError("CMapGroup::RunBatch error:\r\n - running a batch definition is not supported"));
  EXPECT_EQ(Queued(), "Batch0;Batch1;");  // job 8 leaves the queue alone
}

TEST_F(BatchQueueTest, MissingOrEmptyQueueRunsNothing) {
  const struct {
    int batches;
    const char* error;
  } cases[] = {{-1, "CMapGroup::RunBatchQueue error\r\n - no batches are defined"},
               {0, "CMapGroup::RunBatchQueue error\r\n - no batches are defined in array"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.batches);
    rec.Clear();
    Queue(c.batches);
    EXPECT_FALSE(group->RunCalc(kJobRunBatchQueue));
    EXPECT_TRUE(rec.HasLog("Running batch queue"));
    const Msgs errors = rec.Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), std::string(c.error)), errors.end());
    EXPECT_EQ(BatchesRun(), 0);
  }
}

// The first batch fails (none can run): the rest are not run and the whole
// queue goes.
TEST_F(BatchQueueTest, FailedBatchDeletesTheQueue) {
  Queue(3);
  EXPECT_FALSE(group->RunCalc(kJobRunBatchQueue));
  EXPECT_EQ(BatchesRun(), 1);
  EXPECT_EQ(Queued(), "none");
  EXPECT_FALSE(fx.Settings().AppVarExists("BatchList"));
  EXPECT_FALSE(rec.HasNote("Batch completed"));
}

// Aborted before a batch starts: nothing runs and the queue is kept.
TEST_F(BatchQueueTest, AbortKeepsTheBatchesNotRun) {
  Queue(3);
  group->AbortCalc();
  EXPECT_FALSE(group->RunCalc(kJobRunBatchQueue));
  EXPECT_TRUE(rec.HasError("CMapGroup::RunBatchQueue error\r\n - User has aborted calculation"));
  EXPECT_EQ(BatchesRun(), 0);
  EXPECT_EQ(Queued(), "Batch0;Batch1;Batch2;");
}

}  // namespace
}  // namespace vorn
