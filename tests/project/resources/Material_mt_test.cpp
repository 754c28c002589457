// Texture tiles sample one material from several threads at once: each
// image loads exactly once, and no thread reads an image before it is whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "project/resources/Material.h"
#include "project/resources/ResourceTestImages.h"

namespace vorn {
namespace {

TEST(MaterialThreads, EachImageLoadsOnceWhileManyThreadsSample) {
  test::CTestImages images;
  images.Add("a.img", 64, 64, [](int x, int y, uint8_t o[3]) {
    o[0] = static_cast<uint8_t>(x);
    o[1] = static_cast<uint8_t>(y);
    o[2] = 9;
  });
  images.AddSolid("b.img", 30, 30, 30);
  images.Add("strata.img", 1, 16, [](int, int y, uint8_t o[3]) {
    o[0] = static_cast<uint8_t>(y);
    o[1] = o[2] = 0;
  });
  CMaterial m;
  for (const char* name : {"a.img", "b.img"}) {
    CTexLayer* l = m.AddLayer();
    l->m_TexFileName = name;
    l->m_TexEnabled = true;
  }
  m.m_StrataEnabled = true;
  m.m_StrataFileName = "strata.img";

  std::atomic<int> failures{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      m.LoadTextures();
      for (int i = 0; i < 200; ++i) {
        ColourRGB c{};
        if (!m.GetTexCol(i % 64, (i * 7 + t) % 64, 1, &c)) failures.fetch_add(1);
        // Layer a gives (x, y, 9), layer b (30, 30, 30); equal weights.
        if (c.b != 19) failures.fetch_add(1);
        ColourRGB s{};
        if (!m.GetStrataCol(static_cast<float>(i % 16), &s) || s.r != i % 16) failures.fetch_add(1);
      }
    });
  }
  go.store(true);
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(images.LoadCount(), 3);
}

}  // namespace
}  // namespace vorn
