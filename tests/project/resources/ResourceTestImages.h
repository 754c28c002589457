#pragma once
// Images for material tests, filled in memory: the material image loader
// (SetMaterialImageLoader) serves them by file name (the part after the
// last '/'), counting the loads.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/FileUtils.h"
#include "maps/MapWrap.h"
#include "project/resources/Material.h"

namespace vorn::test {

// Pixel (x, y) -> three bytes (RGB, or signed components for a bump image).
using PixelFn = std::function<void(int x, int y, uint8_t out[3])>;

struct STestImage {
  int width = 1, height = 1;
  PixelFn pixel;
};

class CTestImages {
 public:
  CTestImages() {
    Instance() = this;
    SetMaterialImageLoader(&CTestImages::Load);
  }
  ~CTestImages() {
    SetMaterialImageLoader(nullptr);
    Instance() = nullptr;
  }
  void Add(const std::string& name, int w, int h, PixelFn fn) {
    std::lock_guard<std::mutex> g(m_lock);
    m_images[name] = STestImage{w, h, std::move(fn)};
  }
  // One colour everywhere.
  void AddSolid(const std::string& name, uint8_t r, uint8_t g, uint8_t b, int w = 4, int h = 4) {
    Add(name, w, h, [=](int, int, uint8_t o[3]) {
      o[0] = r;
      o[1] = g;
      o[2] = b;
    });
  }
  int LoadCount() const { return m_loads.load(); }

 private:
  static CTestImages*& Instance() {
    static CTestImages* instance = nullptr;
    return instance;
  }
  static bool Load(const std::string& path, CMapWrap* map, int type, float hs, bool wrap, bool) {
    CTestImages* self = Instance();
    if (!self || !map) return false;
    self->m_loads.fetch_add(1);
    STestImage img;
    {
      std::lock_guard<std::mutex> g(self->m_lock);
      auto it = self->m_images.find(StripDir(path));
      if (it == self->m_images.end()) return false;
      img = it->second;
    }
    if (!map->InitMap(img.width, img.height, type, hs, wrap)) return false;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        uint8_t px[4] = {0, 0, 0, 0};
        img.pixel(x, y, px);
        map->SetPixel(x, y, px);
      }
    return true;
  }

  std::mutex m_lock;
  std::map<std::string, STestImage> m_images;
  std::atomic<int> m_loads{0};
};

}  // namespace vorn::test
