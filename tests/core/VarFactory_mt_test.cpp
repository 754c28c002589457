// Type registrations while other threads create, name and copy variables.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"

namespace vorn {
namespace {

struct Thing {
  int v = 3;
};

TEST(VarFactoryMT, RegisterWhileUsing) {
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  ASSERT_TRUE(VARFAC_RegisterType(9100, "MtThing", VarTypeHooksFor<Thing>()));
  // The registrations start only once every user has made one pass, so that
  // they run beside the users however the threads are scheduled.
  constexpr int kUsers = 4;
  std::latch usersStarted(kUsers);
  std::vector<std::thread> users;
  for (int t = 0; t < kUsers; ++t)
    users.emplace_back([&] {
      bool first = true;
      while (!stop.load()) {
        CVarList l;
        CVar* v = nullptr;
        if (!l.GetOrCreateEx(VarID_int, "a.b", &v)) failures++;
        if (!l.Create(9100, "thing")) failures++;
        if (VARFAC_VarTypeInt("MtThing", false) != 9100) failures++;
        if (VARFAC_TypeName(VarID_varlist) != "varlist") failures++;
        if (first) usersStarted.count_down();
        first = false;
      }
    });
  usersStarted.wait();
  for (int id = 9200; id < 9300; ++id) {
    const std::string name = "Mt" + std::to_string(id);
    ASSERT_TRUE(VARFAC_RegisterType(id, name.c_str(), VarTypeHooksFor<Thing>()));
  }
  stop = true;
  for (auto& th : users) th.join();
  EXPECT_EQ(failures.load(), 0);
  for (int id = 9200; id < 9300; ++id) VARFAC_UnregisterType(id);
  VARFAC_UnregisterType(9100);
}

}  // namespace
}  // namespace vorn
