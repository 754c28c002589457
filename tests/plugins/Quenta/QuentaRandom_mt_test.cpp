// The random generator keeps one state per thread: two threads that both
// seed with 1 draw the same sequence, however their draws interleave, and
// a thread that never seeded starts from state 1.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "QuentaFixture.h"
#include "plugins/Quenta/QuentaExports.h"

namespace vorn::test {
namespace {

class QuentaRandomTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(BindQuenta(plugin)); }

  CHeadlessHost app;
  CInProcessPlugin plugin{"Quenta"};
};

int32_t Draw() {
  CVar rval;
  rval.Create(VarID_int, "r");
  int32_t value = -1;
  if (!ExtRand(&rval, nullptr) || !rval.GetValue2(VarID_int, &value)) return -1;
  return value;
}

bool Seed(uint32_t seed) {
  CVar args;
  args.Create(VarID_varlist, "args");
  args.As<CVarList>()->AddValueT<uint32_t>("seed", seed);
  return ExtSrand(nullptr, &args);
}

TEST_F(QuentaRandomTest, EachThreadHasItsOwnSequence) {
  constexpr int kDraws = 50;
  // Every round both threads draw once before either goes on.
  std::barrier round(2);
  std::vector<int32_t> drawn[2];
  bool seeded[2] = {false, false};
  auto worker = [&](int index) {
    seeded[index] = Seed(1);
    round.arrive_and_wait();
    for (int i = 0; i < kDraws; ++i) {
      drawn[index].push_back(Draw());
      round.arrive_and_wait();
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_TRUE(seeded[0] && seeded[1]);
  EXPECT_EQ(drawn[0], drawn[1]);
  ASSERT_GE(drawn[0].size(), 3u);
  EXPECT_EQ((std::vector<int32_t>(drawn[0].begin(), drawn[0].begin() + 3)), (std::vector<int32_t>{41, 18467, 6334}));
}

TEST_F(QuentaRandomTest, ANewThreadStartsFromOne) {
  Seed(12345);  // this thread's state only
  int32_t first = -1;
  std::thread([&] { first = Draw(); }).join();
  EXPECT_EQ(first, 41);
}

}  // namespace
}  // namespace vorn::test
