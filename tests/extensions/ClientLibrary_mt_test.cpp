// The client library's project_GetMap on two threads at once, through the
// probe plug-in loaded by the real loader: each thread gets its own map on
// every one of a thousand calls.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "maps/MapList.h"
#include "support/extensions/ClientProbeHost.h"

namespace vorn {
namespace {

TEST(ClientLibraryThreads, ProjectMapsOfTwoThreadsStayApart) {
  CClientProbeHost probe;
  ASSERT_TRUE(probe.Start());
  CVar* hf = nullptr;
  CVar* tx = nullptr;
  ASSERT_TRUE(GetMapVar("HF", &hf));
  ASSERT_TRUE(GetMapVar("TX", &tx));
  std::latch start(2);
  void* got[2] = {nullptr, nullptr};
  bool ok[2] = {false, false};
  auto run = [&](int i, const char* name) {
    CVar rval;
    rval.Create(VarID_hvar, "rval");
    start.arrive_and_wait();
    ok[i] = probe.GetMap(name, 1000, rval);
    rval.GetValue(&got[i]);
  };
  std::thread a(run, 0, "HF");
  std::thread b(run, 1, "TX");
  a.join();
  b.join();
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
  EXPECT_EQ(got[0], hf);
  EXPECT_EQ(got[1], tx);
  EXPECT_EQ(probe.Temporaries(), 0);
}

}  // namespace
}  // namespace vorn
