// Type registrations while other threads create, name and copy variables.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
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

// The editor slot of a built-in row is set and cleared while other threads
// make, copy, format and read values of that type through the same row.
TEST(VarFactoryMT, EditorSlotWhileUsing) {
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  constexpr int kUsers = 4;
  std::latch usersStarted(kUsers);
  std::vector<std::thread> users;
  for (int t = 0; t < kUsers; ++t)
    users.emplace_back([&] {
      bool first = true;
      while (!stop.load()) {
        CVar a, b;
        std::string text;
        if (!a.Create(VarID_colour, "a") || !VARFAC_StrToData(&a, "1, 2, 3") || !a.CopyTo(&b)) failures++;
        if (!VARFAC_FormatDataStr(&b, text, false) || text != "1, 2, 3") failures++;
        VARFAC_GetEditor(VarID_colour);
        if (first) usersStarted.count_down();
        first = false;
      }
    });
  usersStarted.wait();
  VarEditorFn editor = [](CVar*) { return true; };
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(VARFAC_SetEditor(VarID_colour, editor));
    ASSERT_TRUE(VARFAC_SetEditor(VarID_colour, nullptr));
  }
  stop = true;
  for (auto& th : users) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace vorn
