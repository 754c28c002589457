// Four threads reading and writing the settings tree through the path
// accessors at once must leave a consistent tree: no lost counter step, no
// lost item, every value one that some thread wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "app/SettingsTestUtil.h"
#include "app/VornApp.h"
#include "core/VarList.h"
#include "support/app/AppFixture.h"

namespace vorn {
namespace {

TEST(SettingsTreeMtTest, FourThreadsKeepTheTreeConsistent) {
  CAppFixture fx;
  CVornApp& app = fx.App();
  constexpr int kThreads = 4;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::atomic<bool> failed{false};
  std::vector<std::vector<int>> uids(kThreads);
  std::vector<int> ownWrites(kThreads, 0);

  auto worker = [&](int t) {
    const std::string own = "Stress.T" + std::to_string(t);
    int n = 0;
    while (std::chrono::steady_clock::now() < until) {
      ++n;
      // The same counter from every thread: no step may be lost.
      uids[t].push_back(app.GetNamedUID("Stress"));
      // The same path from every thread: the value is always one written.
      int32_t shared = t * 1000000 + n;
      if (!app.SetAppValue("Stress.Shared.Value", VarID_int, &shared)) failed = true;
      int32_t read = -1;
      if (!app.GetAppValue("Stress.Shared.Value", VarID_int, &read) || read < 0 || read / 1000000 >= kThreads)
        failed = true;
      // Paths of its own, created in a list that all threads share.
      std::string item = own + ".I" + std::to_string(n % 50);
      int32_t v = n;
      if (!app.SetAppValue(item.c_str(), VarID_int, &v)) failed = true;
      std::string text = "t" + std::to_string(t);
      if (!app.Settings().SetAppValueT(("Stress.Texts." + text).c_str(), text)) failed = true;
      std::string back;
      if (!app.Settings().GetAppValueT(("Stress.Texts." + text).c_str(), back) || back != text) failed = true;
      // Deleting and creating again under the other threads' feet.
      if (n % 7 == 0)
        app.Settings().DeleteAppVar((own + ".Temp").c_str());
      else
        app.SetAppValue((own + ".Temp.X").c_str(), VarID_int, &v);
      app.AppVarExists("Stress.Shared");
      std::string lang;
      app.GetString("Greeting", lang, true);
      int32_t w = 100;
      app.GetWndSetting(2, 120, "Stress.cx", VarID_int, &w, true, false);
      ownWrites[t] = n;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t);
  for (auto& th : threads) th.join();

  EXPECT_FALSE(failed.load());
  std::set<int> all;
  size_t total = 0;
  for (const auto& u : uids) {
    total += u.size();
    all.insert(u.begin(), u.end());
  }
  EXPECT_EQ(all.size(), total) << "a counter value was handed out twice";
  EXPECT_EQ(app.Settings().GetAppValueOr<int32_t>("UIDs.Stress", -1), int32_t(total));
  std::lock_guard<std::recursive_mutex> lock(app.Settings().GetLock());
  const CVarList* stress = app.AppVarList.FindData<CVarList>("Stress");
  ASSERT_NE(stress, nullptr);
  const CVarList* texts = stress->FindData<CVarList>("Texts");
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(texts->GetCount(), kThreads);
  for (int t = 0; t < kThreads; ++t) {
    const CVarList* own = stress->FindData<CVarList>("T" + std::to_string(t));
    ASSERT_NE(own, nullptr);
    int items = 0;
    for (CVar* v : *own)
      if (v->GetName()[0] == 'I') ++items;
    EXPECT_EQ(items, std::min(ownWrites[t], 50));
  }
  EXPECT_EQ(app.Log().GetEventLog().GetPending(), "");
}

}  // namespace
}  // namespace vorn
