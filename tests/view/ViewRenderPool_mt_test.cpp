// Job 3001 with its rows and its mip-map blocks on the worker pool: the
// display buffer, its screen picture and the mip-maps come out the same
// for every pool size as on the calling thread alone, for a flat heightfield with gradient and
// contours, a design map with its scheme, a water map shaded by its
// heightfield, and a mosaic (three tiles of cache) shown whole from its
// mip-map and zoomed in at full resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/SettingsTree.h"
#include "maps/MapHelpers.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MipMaps.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/calcthread/WorkerPool.h"
#include "project/resources/Scheme.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"
#include "view/ViewProjectTest.h"
#include "view/VornView.h"

namespace vorn {
namespace {

constexpr int kW = 160, kH = 100;
// The mosaic: at base zoom a buffer step of 4, sampled from its first
// mip-map; 256-pixel tiles, of which the cache holds three.
constexpr int kMosaicW = 2049, kMosaicH = 260, kTile = 256;

uint32_t Hash(int x, int y, int salt) {
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(salt) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h >> 8;
}

float Hills(int x, int y) { return 300.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f) + 0.01f * (x + y); }

class ViewRenderPoolTest : public ViewProjectTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartProject());
    ASSERT_TRUE(fmt.Install());
    InstallMosaicTileAccess(fmt);
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_HF, "tvr"), nullptr);
    CSettingsTree* tree = GetSettingsTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->SetAppValueT("Local.UI.View.Buffer.MaxSize", 512));
    ASSERT_NO_FATAL_FAILURE(Schemes(*tree));
    ASSERT_NO_FATAL_FAILURE(Maps());
    view = std::make_shared<CVornView>();
    view->SetClientSize(600, 400);
    view->SetJobStarter([v = view.get()] { return v->RedrawBufferThreadProc(); });
    view->hfInWm = true, view->waterTable = true, view->salinity = true;
    ASSERT_TRUE(view->SetSchemeDM(dmScheme));
  }
  void TearDown() override {
    if (mosaic && mosaic->IsInit()) {
      mosaic->DiscardMosaicTiles();
      mosaic->FreeMap(false);
    }
    view.reset();
    fx.reset();
  }

  void Schemes(CSettingsTree& tree) {
    CSettingsTree::CLock lock(tree);
    CSchemeHF* hfScheme = tree.AppVarList.FindData<CSchemeHF>("Display.Schemes.HF.Default Scheme");
    ASSERT_NE(hfScheme, nullptr);
    hfScheme->m_ShowContours = true;
    hfScheme->m_GradientColouring = true;
    CVarList* list = tree.AppVarList.FindData<CVarList>("Display.Schemes.DM");
    ASSERT_TRUE(list && list->GetItemNameI(0, dmScheme));
    CSchemeDM* s = list->FindData<CSchemeDM>(dmScheme.c_str());
    ASSERT_NE(s, nullptr);
    const struct {
      int slot, id, r, g, b;
    } layers[] = {{0, 2, 200, 200, 200}, {1, 1, 0, 60, 160}, {3, 2, 120, 40, 0}, {4, 2, 0, 90, 40},
                  {5, 3, 80, 60, 40},    {6, 2, 50, 20, 0},  {7, 2, 0, 40, 200}, {9, 1, 0, 0, 0},
                  {11, 40, 0, 0, 0},     {12, 40, 0, 0, 0},  {13, 40, 0, 0, 0},  {14, 40, 0, 0, 0}};
    for (const auto& l : layers) {
      SSchemeLayer& layer = s->m_Layers[l.slot];
      layer.schemeId = l.id, layer.r = l.r, layer.g = l.g, layer.b = l.b;
    }
  }

  static CMapWrap* Flat(const char* name, int type) {
    CMapWrap* map = nullptr;
    if (!GetOrCreateMap(name, &map) || !map || !map->InitMap(kW, kH, type, 10.0f, false)) return nullptr;
    map->SetMapFlag(MAPFLAG_IsReady, true);
    return map;
  }

  void Maps() {
    CMapWrap *hf = Flat("HF", MAPTYPE_HF), *dm = Flat("DM", MAPTYPE_DM), *wm = Flat("WM", MAPTYPE_WM),
             *ws = Flat("WS", MAPTYPE_HF);
    ASSERT_TRUE(hf && dm && wm && ws);
    const uint8_t types[] = {0, 10, 30, 11, 90, 90};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const float h = Hills(x, y), salt = float(Hash(x, y, 1) % 100) / 100.0f;
        ASSERT_TRUE(hf->SetPixel(x, y, &h) && ws->SetPixel(x, y, &salt));
        DMpxl d{};
        d.Alt = int16_t(h);
        d.Peak = uint8_t(Hash(x, y, 2)), d.Frac = uint8_t(Hash(x, y, 3)), d.Cliffs = uint8_t(Hash(x, y, 4));
        d.Erosion = uint8_t(Hash(x, y, 5) % 20), d.Lakes = uint8_t(Hash(x, y, 6));
        d.SpecialType = Hash(x, y, 7) % 16 < 2 ? uint8_t(2 + Hash(x, y, 8) % 5) : 0;
        d.SpecialParam = 1;
        ASSERT_TRUE(dm->SetPixel(x, y, &d));
        WMpxl w{};
        w.Type = types[Hash(x, y, 9) % std::size(types)];
        w.WaterID = w.Type ? 1 : 0;
        w.Level = h + float(Hash(x, y, 10) % 60) - 30.0f;
        ASSERT_TRUE(wm->SetPixel(x, y, &w));
      }
    ASSERT_TRUE(GetOrCreateMap("HM", &mosaic) && mosaic);
    ASSERT_TRUE(mosaic->InitMosaic(kMosaicW, kMosaicH, kTile, MAPTYPE_HF, "HM", (fx->Root() + "/HM.mmf").c_str(),
                                   GetFormatByExt("HM", MAPTYPE_HF, "tvr"), 10.0f, false, true));
    ASSERT_TRUE(mosaic->ForEachSpan<float>(mosaic->GetRect(), [](int x, int y, float* p, int n) {
      for (int i = 0; i < n; ++i) p[i] = Hills(x + i, y);
    }));
    ASSERT_TRUE(mosaic->SetMosaicCacheSize(3));
    mosaic->SetMapFlag(MAPFLAG_IsReady, true);
  }

  // One rebuild of a map's buffer as the view starts it (here, on this
  // thread), on a pool of the size given: the whole map, or a zoomed
  // rectangle. Mip-maps are made again each time.
  std::vector<uint32_t> Render(const char* name, int poolSize, bool whole) {
    CPoolSizeScope pool(poolSize);
    CMapWrap* map = nullptr;
    EXPECT_TRUE(GetMap(name, &map) && map);
    if (map) mxMip_FreeMipMaps(map);
    EXPECT_TRUE(view->ActivateMap(name, true));
    if (!whole) view->CalcZoom(700, 40, 999, 239);
    view->PrepareBuffer(true);
    CViewBuffer& buffer = view->Buffer();
    EXPECT_TRUE(buffer.valid.load()) << name << " on " << poolSize;
    EXPECT_FALSE(buffer.incomplete.load());
    EXPECT_FALSE(buffer.busy.load());
    std::lock_guard lock(buffer.Lock());
    EXPECT_GT(buffer.Width(), 0);
    // The rows write the screen picture beside the pixels: the same pixels
    // with the spare byte at 255.
    std::vector<uint32_t> expected = buffer.Pixels();
    for (uint32_t& p : expected) p |= CViewBuffer::kOpaque;
    EXPECT_EQ(buffer.ScreenPixels(), expected) << name << " on " << poolSize;
    return buffer.Pixels();
  }
  // The same buffer drawn again as one region on this thread alone.
  std::vector<uint32_t> RedrawOnThisThread() {
    view->DrawToScreenBuffer();
    std::lock_guard lock(view->Buffer().Lock());
    return view->Buffer().Pixels();
  }
  // Every byte of a map, row after row.
  static std::vector<std::byte> Bytes(CMapWrap& m) {
    std::vector<std::byte> out(size_t(m.GetPixelCount()) * size_t(m.GetPixelSize()));
    EXPECT_TRUE(m.CopyRect(m.GetRect(), out.data()));
    return out;
  }

  CTestFormatProvider fmt;
  std::string dmScheme;
  CMapWrap* mosaic = nullptr;
  std::shared_ptr<CVornView> view;
};

struct SRenderCase {
  const char* map;
  bool whole;
  int step;      // the buffer step the plan gives
  int mipLevel;  // the level sampled
};

TEST_F(ViewRenderPoolTest, TheBufferIsTheSameForEveryPoolSize) {
  const SRenderCase cases[] = {
      {"HF", true, 1, 1}, {"DM", true, 1, 1}, {"WM", true, 1, 1}, {"HM", true, 4, 4}, {"HM", false, 2, 1}};
  for (const SRenderCase& c : cases) {
    SCOPED_TRACE(std::string(c.map) + (c.whole ? " whole" : " zoomed"));
    const std::vector<uint32_t> first = Render(c.map, 1, c.whole);
    EXPECT_EQ(view->Buffer().Plan().step, c.step);
    EXPECT_EQ(view->Buffer().mipLevel.load(), c.mipLevel);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(RedrawOnThisThread(), first) << "one region on one thread";
    for (int size : {2, 7, 8}) EXPECT_EQ(Render(c.map, size, c.whole), first) << size << " workers";
  }
}

TEST_F(ViewRenderPoolTest, MipMapsMadeOnThePoolAreTheOnesMadeInOrder) {
  // In order, without a runner: the reference.
  ASSERT_TRUE(mxMip_GenMipMaps(mosaic, 4, 16, 512, false));
  std::vector<std::vector<std::byte>> levels;
  for (int skip : {4, 16}) {
    CMapWrap* mip = nullptr;
    ASSERT_TRUE(mxMip_GetMipMap(mosaic, skip, &mip) && mip);
    levels.push_back(Bytes(*mip));
    // Each pixel of a level is the mosaic's pixel it samples.
    for (int my = 0; my < mip->GetHeight(); ++my)
      for (int mx = 0; mx < mip->GetWidth(); ++mx) {
        float v = 0, want = 0;
        ASSERT_TRUE(mip->GetPixel(mx, my, &v) && mosaic->GetPixel(mx * skip, my * skip, &want));
        ASSERT_EQ(v, want) << "level " << skip << " at " << mx << ", " << my;
      }
  }
  for (int size : {1, 2, 7, 8}) {
    SCOPED_TRACE(std::to_string(size) + " workers");
    mxMip_FreeMipMaps(mosaic);
    CPoolSizeScope pool(size);
    // The view's runner: job 3001 at base zoom makes them.
    ASSERT_TRUE(view->ActivateMap("HM", true));
    view->PrepareBuffer(true);
    ASSERT_TRUE(mosaic->GetMipMapFlag());
    EXPECT_EQ(mosaic->GetMipStep(), 4);
    EXPECT_EQ(mosaic->GetMipMaxLevel(), 4);
    CMapWrap* mip = nullptr;
    ASSERT_TRUE(mxMip_GetMipMap(mosaic, 4, &mip) && mip);
    EXPECT_TRUE(mip->GetMapFlag(MAPFLAG_IsReady));
    EXPECT_EQ(Bytes(*mip), levels[0]);
    float mn = 0, mx = 0, mipMn = 1, mipMx = 0;
    ASSERT_TRUE(mosaic->GetMinMaxAlt(mn, mx) && mip->GetMinMaxAlt(mipMn, mipMx));
    EXPECT_EQ(mipMn, mn);
    EXPECT_EQ(mipMx, mx);
  }
  // Two levels through a runner of the pool, as the view hands in.
  mxMip_FreeMipMaps(mosaic);
  CPoolSizeScope pool(8);
  int runs = 0;
  const MipBlockRunner runner = [&](int64_t count, const std::function<bool(int64_t)>& block) {
    ++runs;
    SPoolPass pass;
    pass.count = int(count);
    return CWorkerPool::Shared().Run(pass, [&](CPoolItem& item) { return block(item.Index()); }) == EPoolEnd::kDone;
  };
  ASSERT_TRUE(mxMip_GenMipMaps(mosaic, 4, 16, 512, false, runner));
  EXPECT_EQ(runs, 1);
  for (int i = 0; i < 2; ++i) {
    CMapWrap* mip = nullptr;
    ASSERT_TRUE(mxMip_GetMipMap(mosaic, i == 0 ? 4 : 16, &mip) && mip);
    EXPECT_TRUE(mip->GetMapFlag(MAPFLAG_IsReady));
    EXPECT_EQ(Bytes(*mip), levels[size_t(i)]) << "level " << i;
  }
  // A block side that is no multiple of a level's skip could share a
  // level's pixel between two blocks: those blocks run in order.
  mxMip_FreeMipMaps(mosaic);
  runs = 0;
  ASSERT_TRUE(mxMip_GenMipMaps(mosaic, 3, 9, 100, false, runner));
  EXPECT_EQ(runs, 0);
  // So do those of a wrapping map whose side is no multiple of a skip: its
  // last sample wraps onto the first block's pixel.
  CMapWrap wrapping;
  ASSERT_TRUE(wrapping.InitMap(130, 70, MAPTYPE_HF, 10.0f, true));
  ASSERT_TRUE(mxMip_GenMipMaps(&wrapping, 4, 4, 64, false, runner));
  EXPECT_EQ(runs, 0);
  CMapWrap even;
  ASSERT_TRUE(even.InitMap(128, 72, MAPTYPE_HF, 10.0f, true));
  ASSERT_TRUE(mxMip_GenMipMaps(&even, 4, 4, 64, false, runner));
  EXPECT_EQ(runs, 1) << "a side that is a multiple of every skip";
}

}  // namespace
}  // namespace vorn
