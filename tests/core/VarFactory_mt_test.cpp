// Type registrations and editor slots set while other threads create,
// name, copy and format variables.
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

// Runs use() on four threads in a loop while change() runs here; change
// starts only once every user has made one pass, so that it runs beside the
// users however the threads are scheduled. Gives the users' failures.
template <class Use, class Change>
int WhileUsing(Use use, Change change) {
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  constexpr int kUsers = 4;
  std::latch usersStarted(kUsers);
  std::vector<std::thread> users;
  for (int t = 0; t < kUsers; ++t)
    users.emplace_back([&] {
      bool first = true;
      while (!stop.load()) {
        if (!use()) failures++;
        if (first) usersStarted.count_down();
        first = false;
      }
    });
  usersStarted.wait();
  change();
  stop = true;
  for (auto& th : users) th.join();
  return failures.load();
}

TEST(VarFactoryMT, RegisterWhileUsing) {
  ASSERT_TRUE(VARFAC_RegisterType(9100, "MtThing", VarTypeHooksFor<Thing>()));
  const int failures = WhileUsing(
      [] {
        CVarList l;
        CVar* v = nullptr;
        return l.GetOrCreateEx(VarID_int, "a.b", &v) && l.Create(9100, "thing") &&
               VARFAC_VarTypeInt("MtThing", false) == 9100 && VARFAC_TypeName(VarID_varlist) == "varlist";
      },
      [] {
        for (int id = 9200; id < 9300; ++id) {
          const std::string name = "Mt" + std::to_string(id);
          EXPECT_TRUE(VARFAC_RegisterType(id, name.c_str(), VarTypeHooksFor<Thing>()));
        }
      });
  EXPECT_EQ(failures, 0);
  for (int id = 9200; id < 9300; ++id) VARFAC_UnregisterType(id);
  VARFAC_UnregisterType(9100);
}

// The editor slot of a built-in row is set and cleared while other threads
// make, copy, format and read values of that type through the same row.
TEST(VarFactoryMT, EditorSlotWhileUsing) {
  const int failures = WhileUsing(
      [] {
        CVar a, b;
        std::string text;
        VARFAC_GetEditor(VarID_colour);
        return a.Create(VarID_colour, "a") && VARFAC_StrToData(&a, "1, 2, 3") && a.CopyTo(&b) &&
               VARFAC_FormatDataStr(&b, text, false) && text == "1, 2, 3";
      },
      [] {
        VarEditorFn editor = [](CVar*) { return true; };
        for (int i = 0; i < 200; ++i) {
          EXPECT_TRUE(VARFAC_SetEditor(VarID_colour, editor));
          EXPECT_TRUE(VARFAC_SetEditor(VarID_colour, nullptr));
        }
      });
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace vorn
