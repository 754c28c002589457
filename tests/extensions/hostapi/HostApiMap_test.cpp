// The families map and tile through the real lookup, as a plug-in calls
// them, on a headless host with a project and the in-process format
// provider (tile files keep their pixels).
#include "extensions/hostapi/HostApiMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BoundHostApi.h"
#include "core/FileUtils.h"
#include "maps/MapCopy.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "maps/PixelRecords.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"
#include "support/project/ProjectHost.h"

namespace vorn {
namespace {

// Checks the map and tile calls by writing pixels through one route and reading them back through
// another: map against tile, flat against mosaic, memory against file. SetUp builds a project and
// a test format, which the mosaics use for their tile files. Ramp and IsRamp form a pair, so a map
// can be filled, converted and then verified pixel by pixel. For lock counts, tile states and the
// unified scale, MosaicOf reaches the object behind the handle.
class HostApiMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.InitProjectObject());
    ASSERT_TRUE(provider.Install());
    InstallMosaicTileAccess(provider);
    tfm = provider.AddFormat(nullptr, MAPTYPE_HF, "tfm");
    ASSERT_NE(tfm, nullptr);
    // Several tests compare the whole error list, so it has to start empty.
    reports.Clear();
  }

  // A temporary map of the plug-in, initialised flat.
  QevHVar FlatMap(int nx, int ny, int type) {
    QevHVar map = api.var_CreateTemp(QEV_TYPE_MAP);
    // EXPECT and not ASSERT: a GoogleTest ASSERT returns without a value, which does not compile
    // in a function that returns one.
    EXPECT_TRUE(api.map_Init(map, nx, ny, type, 1.0f, false));
    return map;
  }
  // A heightfield whose pixel (x, y) is x + 100 y.
  QevHVar Ramp(int nx, int ny) {
    QevHVar map = FlatMap(nx, ny, MAPTYPE_HF);
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        // Pixels differ from one another up to a width of 100, and swapped coordinates show: (2,
        // 1) is 102, (1, 2) is 201. Such small whole numbers are exact in a float, so IsRamp can
        // compare with !=.
        const float v = float(x + 100 * y);
        EXPECT_TRUE(api.map_SetPixel(map, x, y, &v));
      }
    return map;
  }
  // Whether every pixel of a heightfield is x + 100 y.
  bool IsRamp(QevHVar map) {
    // The size comes from the map itself, so an empty map would pass; tests check width and height
    // apart where these could change.
    for (int y = 0; y < api.map_GetHeight(map); ++y)
      for (int x = 0; x < api.map_GetWidth(map); ++x) {
        float v = -1.0f;
        if (!api.map_GetPixel(map, x, y, &v) || v != float(x + 100 * y)) return false;
      }
    return true;
  }
  // A heightfield mosaic of 2 × 2 tiles of side 4 that caches two tiles
  // (the least a mosaic takes).
  QevHVar Mosaic() {
    QevHVar map = api.var_CreateTemp(QEV_TYPE_MAP);
    const std::string master = host.Root() + "/mosaic/m.mmf";
    // 8 × 8 pixels with side 4 give four tiles for a cache of two, so touching a third tile forces
    // one out.
    EXPECT_TRUE(api.map_InitMosaic(map, 8, 8, MAPTYPE_HF, 1.0f, false, master.c_str(), 4, tfm, "Mosaic"));
    EXPECT_TRUE(static_cast<CVar*>(map)->As<CMapWrap>()->SetMosaicCacheSize(2));
    return map;
  }
  static CMosaicMap* MosaicOf(QevHVar map) {
    CMosaicMap* mosaic = nullptr;
    static_cast<CVar*>(map)->As<CMapWrap>()->GetMosaicMap(&mosaic);
    return mosaic;
  }

  CProjectHost host;
  CTestFormatProvider provider;
  CInProcessPlugin plugin{"Fixture"};
  CBoundHostApi api{plugin.ID()};
  CReportCapture reports;
  CVar* tfm = nullptr;
};

TEST_F(HostApiMapTest, DesignMapRangeReadsAsFloats) {
  QevHVar dm = FlatMap(3, 1, MAPTYPE_DM);
  for (int x = 0; x < 3; ++x) {
    DMpxl px{};
    px.Alt = int16_t(x == 0 ? -200 : x == 1 ? 1500 : 7);
    ASSERT_TRUE(api.map_SetPixel(dm, x, 0, &px));
  }
  float mn = 0, mx = 0;
  EXPECT_TRUE(api.map_GetMinMaxAlt(dm, &mn, &mx));
  EXPECT_EQ(mn, -200.0f);
  EXPECT_EQ(mx, 1500.0f);

  float untouched = 42.0f;
  // One variable serves for both outputs: a refused call must write to neither.
  EXPECT_FALSE(api.map_GetMinMaxAlt(FlatMap(2, 2, MAPTYPE_AM), &untouched, &untouched));
  EXPECT_EQ(untouched, 42.0f);
  // The map layer's answer: a heightfield without pixels has no range.
  QevHVar empty = api.var_CreateTemp(QEV_TYPE_MAP);
  EXPECT_FALSE(api.map_GetMinMaxAlt(empty, &mn, &mx));
  EXPECT_FALSE(api.map_GetMinMaxAlt(nullptr, &mn, &mx));
}

TEST_F(HostApiMapTest, SetMinMaxAltByMapType) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Design maps keep 16-bit altitudes, so floats are cut toward zero and held in range: -12.7
  // gives -12, where rounding down would give -13, and -40000.9 gives -32768. NaN has to be
  // refused before the conversion, as turning it into an integer is undefined in C++.
  const struct {
    const char* what;
    int type;
    float setMin, setMax;
    bool stored;
    float readMin, readMax;
  } cases[] = {
      {"design map: truncated toward zero", MAPTYPE_DM, -12.7f, 12.7f, true, -12.0f, 12.0f},
      {"design map: held within 16 bits", MAPTYPE_DM, -40000.9f, 40000.0f, true, -32768.0f, 32767.0f},
      {"design map: NaN refused", MAPTYPE_DM, nan, 1.0f, false, 0, 0},
      {"heightfield: as given", MAPTYPE_HF, -1.5f, 2.25f, true, -1.5f, 2.25f},
      {"water map: refused", MAPTYPE_WM, 0.0f, 1.0f, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QevHVar map = FlatMap(2, 2, c.type);
    EXPECT_EQ(api.map_SetMinMaxAlt(map, &c.setMin, &c.setMax), c.stored);
    if (!c.stored) continue;
    float mn = 0, mx = 0;
    EXPECT_TRUE(api.map_GetMinMaxAlt(map, &mn, &mx));
    EXPECT_EQ(mn, c.readMin);
    EXPECT_EQ(mx, c.readMax);
  }
  const float one = 1.0f;
  EXPECT_FALSE(api.map_SetMinMaxAlt(api.var_CreateTemp(QEV_TYPE_MAP), &one, &one)) << "a map without pixels";
  EXPECT_FALSE(api.map_SetMinMaxAlt(FlatMap(2, 2, MAPTYPE_HF), nullptr, &one));
}

TEST_F(HostApiMapTest, FlatMapAttributesAndMipmaps) {
  QevHVar hf = FlatMap(128, 128, MAPTYPE_HF);
  // A flat map answers the tile questions without reporting an error: -1 for the side, 0 for the
  // counts, null for a tile.
  EXPECT_EQ(api.map_GetMosaicTileSize(hf), -1);
  EXPECT_EQ(api.map_GetMosaicTilesX(hf), 0);
  EXPECT_EQ(api.map_GetMosaicTilesY(hf), 0);
  EXPECT_FALSE(api.map_GetMosaicFlag(hf));
  EXPECT_EQ(api.map_GetMosaicTile(hf, 0, 0), nullptr);
  EXPECT_EQ(api.map_GetPixelSize(hf), 4);
  EXPECT_EQ(api.map_GetMapType(hf), MAPTYPE_HF);
  EXPECT_NE(api.map_GetDataPtr(hf), nullptr);

  EXPECT_EQ(api.map_GetMipmapResStep(hf), 0);
  // Given 0 for both, the call settles on step 2 and top level 64. The levels run from 128 / 2 =
  // 64 pixels wide down to 128 / 64 = 2.
  EXPECT_TRUE(api.map_GenMipmaps(hf, 0, 0));
  EXPECT_EQ(api.map_GetMipmapResStep(hf), 2);
  EXPECT_EQ(api.map_GetMipmapMaxLevel(hf), 64);
  for (int skip : {2, 4, 8, 16, 32, 64}) {
    QevHVar level = api.map_GetMipmapLevel(hf, skip);
    ASSERT_NE(level, nullptr) << skip;
    EXPECT_EQ(api.map_GetWidth(level), 128 / skip);
  }
  // A skip of 128 is well formed but has no level, so it gives null silently; 1 is invalid and is
  // reported. The empty error list must therefore be checked between the two calls.
  EXPECT_EQ(api.map_GetMipmapLevel(hf, 128), nullptr);
  EXPECT_TRUE(reports.Errors().empty());
  EXPECT_EQ(api.map_GetMipmapLevel(hf, 1), nullptr);
  EXPECT_EQ(reports.Errors(), Msgs({"mxMip_GetMipMapVar error:\r\n - invalid SkipSize (1)"}));

  EXPECT_TRUE(api.map_ClearMipmaps(hf));
  EXPECT_EQ(api.map_GetMipmapLevel(hf, 2), nullptr);
  EXPECT_EQ(api.map_GetMipmapResStep(hf), 0);
  EXPECT_EQ(api.map_GetMipmapMaxLevel(hf), 0);

  // The flag works like a try-lock: a second attempt fails while the first holds it, and mipmap
  // generation is refused until it is released.
  ASSERT_TRUE(api.map_SetBusyFlag(hf, true));
  EXPECT_FALSE(api.map_SetBusyFlag(hf, true));
  EXPECT_FALSE(api.map_GenMipmaps2(hf, 2, 4, 64));
  EXPECT_TRUE(MsgsContain(reports.Errors(), "mxMip_GenMipMaps error:\r\n - map is busy"));
  EXPECT_TRUE(api.map_SetBusyFlag(hf, false));
}

TEST_F(HostApiMapTest, PixelsNamesAndFlags) {
  QevHVar hf = Ramp(3, 2);
  float v = 0;
  EXPECT_FALSE(api.map_GetPixel(hf, 0, 0, nullptr));
  EXPECT_FALSE(api.map_SetPixel(hf, 0, 0, nullptr));
  EXPECT_TRUE(api.map_GetPixel(hf, 2, 1, &v));
  EXPECT_EQ(v, 102.0f);
  EXPECT_FALSE(api.map_GetPixel(hf, 3, 0, &v));
  float direct = -1.0f;
  EXPECT_TRUE(api.map_LinInterp(hf, 1.5, 0.5, &v));
  // Compared with the map layer's own result and not with a fixed number: the entry has to pass
  // the coordinates on unchanged.
  EXPECT_TRUE(LinInterp(*static_cast<CVar*>(hf)->As<CMapWrap>(), 1.5, 0.5, &direct));
  EXPECT_EQ(v, direct);
  EXPECT_FALSE(api.map_LinInterp(hf, 1.5, 0.5, nullptr));
  EXPECT_EQ(api.map_GetFilename(hf), nullptr) << "never saved";

  QevHVar name = api.var_CreateTemp(QEV_TYPE_STRING);
  EXPECT_FALSE(api.map_GetNameInProject(hf, name)) << "not a project map";
  QevHVar projectHF = api.map_GetMap("HF");
  ASSERT_NE(projectHF, nullptr);
  EXPECT_TRUE(api.map_GetNameInProject(projectHF, name));
  EXPECT_STREQ(api.str_GetText(name), "HF");
  EXPECT_EQ(api.map_GetMap(""), nullptr);
  EXPECT_EQ(api.map_GetMap("Nothing"), nullptr);

  // Ramp has written six pixels by now and the flag is still false: map_SetPixel does not mark a
  // map as modified, so the caller has to.
  EXPECT_FALSE(api.map_GetFlag(hf, MAPFLAG_IsModified));
  EXPECT_TRUE(api.map_SetFlag(hf, MAPFLAG_IsModified, true));
  EXPECT_TRUE(api.map_GetFlag(hf, MAPFLAG_IsModified));
  // An invalid flag ID gives the same false as a cleared flag; the error text alone tells them
  // apart.
  EXPECT_FALSE(api.map_GetFlag(hf, 8));
  EXPECT_TRUE(MsgsContain(reports.Errors(), "CMapWrap::GetMapFlag error:\r\n - invalid map flag ID"));
  EXPECT_EQ(api.var_GetTypeID(api.map_GetSettingsList(hf)), QEV_TYPE_VARLIST);

  reports.Clear();
  QevHVar notMap = api.var_CreateTemp(QEV_TYPE_INT);
  EXPECT_FALSE(api.map_Init(notMap, 2, 2, MAPTYPE_HF, 1.0f, false));
  EXPECT_FALSE(api.map_Init(nullptr, 2, 2, MAPTYPE_HF, 1.0f, false));
  EXPECT_EQ(reports.Errors(), Msgs({"ExtFunc_map_Init error:\r\n - variable is not a map",
                                    "ExtFunc_map_Init error:\r\n - variable is not a map"}));
  EXPECT_EQ(api.map_GetWidth(notMap), 0);
  EXPECT_EQ(api.map_GetHorizScale(notMap), 0.0f);
}

TEST_F(HostApiMapTest, InitMosaicChecksItsHandles) {
  const std::string master = host.Root() + "/checks/c";
  QevHVar map = api.var_CreateTemp(QEV_TYPE_MAP);
  QevHVar notMap = api.var_CreateTemp(QEV_TYPE_INT);
  QevHVar notFormat = api.var_CreateTemp(QEV_TYPE_STRING);
  EXPECT_FALSE(api.map_InitMosaic(notMap, 8, 8, MAPTYPE_HF, 1.0f, false, master.c_str(), 4, tfm, "M"));
  EXPECT_FALSE(api.map_InitMosaic(map, 8, 8, MAPTYPE_HF, 1.0f, false, master.c_str(), 4, notFormat, "M"));
  EXPECT_EQ(reports.Errors(), Msgs({"ExtFunc_map_InitMosaic error:\r\n - variable is not a map",
                                    "ExtFunc_map_InitMosaic error:\r\n - file config is invalid"}));
  // The variable refused above for its format now takes the mosaic, so the failed call left it
  // usable. The master name has no extension, and .mmf is appended.
  ASSERT_TRUE(api.map_InitMosaic(map, 8, 8, MAPTYPE_HF, 1.0f, false, master.c_str(), 4, tfm, "M"));
  EXPECT_STREQ(api.map_GetFilename(map), (master + ".mmf").c_str());
  EXPECT_EQ(api.map_GetMosaicTilesX(map), 2);
  EXPECT_TRUE(api.map_GetMosaicFlag(map));
  // A mosaic's pixels lie in separate tiles, so there is no single block to point to;
  // tile_GetDataPtr gives the data of one tile.
  EXPECT_EQ(api.map_GetDataPtr(map), nullptr);
}

// The tile order of work: lock, pointer, unlock; a pointer only while locked.
TEST_F(HostApiMapTest, TileDataPointerOnlyWhileLocked) {
  QevHVar map = Mosaic();
  QevHTile tile = api.map_GetMosaicTile(map, 1, 0);
  ASSERT_NE(tile, nullptr);
  int32_t tx = -1, ty = -1;
  EXPECT_TRUE(api.tile_GetTileCoords(tile, &tx, &ty));
  EXPECT_EQ(tx, 1);
  EXPECT_EQ(ty, 0);

  EXPECT_EQ(api.tile_GetDataPtr(tile), nullptr);
  EXPECT_EQ(reports.Errors(), Msgs({"tile_GetDataPtr error:\r\n - tile must be locked"}));
  // Tile (1, 0) covers x 4 to 7 and y 0 to 3, so map pixel (4, 0) lies at the start of its data.
  // The lock is kept until the pointer has been read through.
  ASSERT_TRUE(api.tile_SetLock(tile, true));
  const float v = 9.5f;
  ASSERT_TRUE(api.map_SetPixel(map, 4, 0, &v));  // the tile's first pixel
  auto* first = static_cast<float*>(api.tile_GetDataPtr(tile));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, 9.5f);
  EXPECT_TRUE(api.tile_SetLock(tile, false));
  EXPECT_EQ(MosaicOf(map)->GetTileLockCount(1, 0), 0);

  reports.Clear();
  // One unlock too many is refused, so unlocks have to match locks one for one.
  EXPECT_FALSE(api.tile_SetLock(tile, false));
  EXPECT_EQ(reports.Errors().back(), "ExtFunc_tile_SetLock error:\r\n - cannot set lock");
  EXPECT_FALSE(api.tile_GetTileCoords(nullptr, &tx, &ty));
  EXPECT_EQ(api.tile_GetDataPtr(nullptr), nullptr);
}

TEST_F(HostApiMapTest, TilePixelsInsideTheTileOnly) {
  QevHVar map = Mosaic();
  QevHTile tile = api.map_GetMosaicTile(map, 0, 1);
  const float v = 3.0f;
  float out = -1.0f;
  // Tile coordinates run from 0 to 3. Tile (0, 1) starts at map pixel (0, 4), so two of these
  // points would land in a neighbour: (4, 0) at (4, 4) and (0, -1) at (0, 3). That is why the
  // whole map is searched for a stray write.
  const struct { int x, y; } outside[] = {{4, 0}, {0, 4}, {-1, 0}, {0, -1}};
  for (const auto& p : outside) {
    EXPECT_FALSE(api.tile_SetPixel(tile, p.x, p.y, &v)) << p.x << "," << p.y;
    EXPECT_FALSE(api.tile_GetPixel(tile, p.x, p.y, &out));
  }
  EXPECT_EQ(reports.Errors().front(), "ExtFunc_tile_SetPixel error:\r\n - pixel (4, 0) lies outside the tile");
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      ASSERT_TRUE(api.map_GetPixel(map, x, y, &out));
      EXPECT_EQ(out, 0.0f) << "written nothing: " << x << "," << y;
    }
  reports.Clear();
  EXPECT_FALSE(api.tile_SetPixel(tile, 0, 0, nullptr));
  EXPECT_FALSE(api.tile_SetPixel(nullptr, 0, 0, &v));
  EXPECT_EQ(reports.Errors(), Msgs({"ExtFunc_tile_SetPixel error:\r\n - invalid handle to value",
                                    "ExtFunc_tile_SetPixel error:\r\n - invalid tile handle"}));
  EXPECT_FALSE(api.tile_GetPixel(tile, 0, 0, nullptr));

  // Row 2 inside the second row of tiles is map row 1 × 4 + 2 = 6.
  EXPECT_TRUE(api.tile_SetPixel(tile, 3, 2, &v));
  EXPECT_TRUE(api.tile_GetPixel(tile, 3, 2, &out));
  EXPECT_EQ(out, 3.0f);
  EXPECT_TRUE(api.map_GetPixel(map, 3, 6, &out));
  EXPECT_EQ(out, 3.0f);
  EXPECT_EQ(MosaicOf(map)->GetTileLockCount(0, 1), 0) << "the tile is held only while copying";
}

// With two tiles in the cache, reading two other tiles evicts the written
// one: a write through tile.SetPixel is saved with it, and reading a tile
// that is not in the cache brings it back.
TEST_F(HostApiMapTest, TileWritesSurviveEviction) {
  QevHVar map = Mosaic();
  // The handle stands for the tile and not for its memory: it is used again below after the tile
  // has left the cache.
  QevHTile first = api.map_GetMosaicTile(map, 0, 0);
  const float v = 7.5f;
  ASSERT_TRUE(api.tile_SetPixel(first, 1, 1, &v));
  float out = -1.0f;
  // This tile and the next fill both places of the cache, which pushes out tile (0, 0), number 0
  // in GetTileState.
  ASSERT_TRUE(api.tile_GetPixel(api.map_GetMosaicTile(map, 1, 0), 0, 0, &out));
  ASSERT_TRUE(api.tile_GetPixel(api.map_GetMosaicTile(map, 1, 1), 0, 0, &out));
  EXPECT_EQ(MosaicOf(map)->GetTileState(0), MOSAIC_TILE_SAVED);
  ASSERT_TRUE(api.tile_GetPixel(first, 1, 1, &out));
  EXPECT_EQ(out, 7.5f);
  float mn = 0, mx = 0;
  EXPECT_TRUE(api.tile_GetMinMaxAlt(first, &mn, &mx));
  EXPECT_EQ(mx, 7.5f);
  EXPECT_FALSE(api.tile_GetMinMaxAlt(nullptr, &mn, &mx));
}

// A write through a tile handle is a write like any other: the heightfield's
// unified scale no longer holds, and its next range scan finds the value.
TEST_F(HostApiMapTest, TileWritesVoidTheScaleAndTheScannedRange) {
  QevHVar map = Mosaic();
  CMosaicMap* mosaic = MosaicOf(map);
  float mn = -1, mx = -1;
  // Both outputs start at -1, so the 0 checked below shows that the scan filled them. That range
  // is then stored, and the tile write has to outdate it.
  ASSERT_TRUE(mosaic->UnifyMosaicScale_HF(&mn, &mx));
  mosaic->SetGlobalMinMax(mn, mx);
  ASSERT_EQ(mx, 0.0f);
  const float v = 12.0f;
  // Pixel (2, 2) of tile (1, 1) is map pixel (6, 6). Were the unified scale still taken as valid,
  // the old maximum of 0 could be given back and the 12 missed.
  ASSERT_TRUE(api.tile_SetPixel(api.map_GetMosaicTile(map, 1, 1), 2, 2, &v));
  EXPECT_FALSE(mosaic->HasUnifiedScale());
  ASSERT_TRUE(mosaic->UnifyMosaicScale_HF(&mn, &mx));
  EXPECT_EQ(mx, 12.0f);
}

TEST_F(HostApiMapTest, SplitThenCombineGivesBackThePixels) {
  QevHVar hf = Ramp(10, 7);
  const std::string master = host.Root() + "/split/s.raw";
  // Side 4 over 10 × 7 pixels rounds up to 3 × 2 tiles, the outer ones partly filled; combining
  // must give back 10 × 7 and not 12 × 8. The master's .raw extension is replaced by .mmf.
  ASSERT_TRUE(api.map_SplitToMosaic(hf, master.c_str(), 4, 2, 0));
  EXPECT_TRUE(api.map_GetMosaicFlag(hf));
  EXPECT_EQ(api.map_GetMosaicTileSize(hf), 4);
  EXPECT_EQ(api.map_GetMosaicTilesX(hf), 3);
  EXPECT_EQ(api.map_GetMosaicTilesY(hf), 2);
  EXPECT_EQ(static_cast<CVar*>(hf)->As<CMapWrap>()->GetMosaicCacheSize(), 2);
  EXPECT_STREQ(api.map_GetFilename(hf), (host.Root() + "/split/s.mmf").c_str());
  // With flags 0 the split leaves the map modified and unsaved, so saving it is still up to the
  // caller.
  EXPECT_TRUE(api.map_GetFlag(hf, MAPFLAG_IsModified));
  EXPECT_FALSE(api.map_GetFlag(hf, MAPFLAG_IsSaved));
  EXPECT_TRUE(IsRamp(hf)) << "read back through a two-tile cache";

  ASSERT_TRUE(api.map_CombineMosaic(hf));
  EXPECT_FALSE(api.map_GetMosaicFlag(hf));
  EXPECT_EQ(api.map_GetWidth(hf), 10);
  EXPECT_EQ(api.map_GetHeight(hf), 7);
  EXPECT_NE(api.map_GetDataPtr(hf), nullptr);
  // The master file name goes with the mosaic; the combined map counts as never saved.
  EXPECT_EQ(api.map_GetFilename(hf), nullptr);
  EXPECT_TRUE(IsRamp(hf));

  // Written at once: the master file and every tile are on disk.
  ASSERT_TRUE(api.map_SplitToMosaic(hf, master.c_str(), 8, 0, 1));
  EXPECT_TRUE(api.map_GetFlag(hf, MAPFLAG_IsSaved));
  EXPECT_FALSE(api.map_GetFlag(hf, MAPFLAG_IsModified));
  EXPECT_TRUE(FileExists(host.Root() + "/split/s.mmf"));
  EXPECT_TRUE(IsRamp(hf));
  EXPECT_TRUE(reports.Errors().empty()) << reports.AllErrors();
}

// A refused split or combine leaves the map as it was.
TEST_F(HostApiMapTest, RefusedSplitsLeaveTheMapWhole) {
  QevHVar hf = Ramp(6, 5);
  const std::string master = host.Root() + "/refused/r";
  // The refusals in order: an empty name, flags of 2, a tile side of 0, combining a flat map, and
  // then a split while the map is busy. None may alter the pixels, which the ramp check near the
  // end confirms.
  EXPECT_FALSE(api.map_SplitToMosaic(hf, "", 4, 0, 0));
  EXPECT_FALSE(api.map_SplitToMosaic(hf, master.c_str(), 4, 0, 2));
  EXPECT_FALSE(api.map_SplitToMosaic(hf, master.c_str(), 0, 0, 0));
  EXPECT_FALSE(api.map_CombineMosaic(hf));
  ASSERT_TRUE(api.map_SetBusyFlag(hf, true));
  EXPECT_FALSE(api.map_SplitToMosaic(hf, master.c_str(), 4, 0, 0));
  EXPECT_TRUE(api.map_SetBusyFlag(hf, false));
  // The first message is the first call's. The others are searched for by text, which leaves room
  // for messages from the layers below.
  EXPECT_EQ(reports.Errors().front(), "ExtFunc_map_SplitToMosaic error:\r\n - invalid master file name");
  EXPECT_TRUE(MsgsContain(reports.Errors(), "ExtFunc_map_SplitToMosaic error:\r\n - invalid flags"));
  EXPECT_TRUE(MsgsContain(reports.Errors(), "ExtFunc_map_SplitToMosaic error:\r\n - cannot initialise mosaic"));
  EXPECT_TRUE(MsgsContain(reports.Errors(), "ExtFunc_map_CombineMosaic error:\r\n - map is not an initialised mosaic"));
  EXPECT_TRUE(MsgsContain(reports.Errors(), "ExtFunc_map_SplitToMosaic error:\r\n - map is busy"));
  EXPECT_FALSE(api.map_GetMosaicFlag(hf));
  EXPECT_TRUE(IsRamp(hf));
  EXPECT_FALSE(api.map_SplitToMosaic(nullptr, master.c_str(), 4, 0, 0));
}

// map.SaveFile and map.LoadFile go through the project to the format
// plug-in; without a project they give false.
TEST_F(HostApiMapTest, FilesThroughTheProject) {
  QevHVar hf = Ramp(5, 4);
  const std::string path = host.Root() + "/ramp.tfm";
  ASSERT_TRUE(api.map_SaveFile(hf, path.c_str(), tfm, 1, 0));
  EXPECT_STREQ(api.map_GetFilename(hf), path.c_str());
  EXPECT_EQ(api.format_GetExt(api.map_GetFormat(hf)), std::string("tfm"));

  QevHVar loaded = api.var_CreateTemp(QEV_TYPE_MAP);
  // With a null format, the path and the map type are what the load has to find one by.
  ASSERT_TRUE(api.map_LoadFile(loaded, path.c_str(), MAPTYPE_HF, nullptr, 0, 0));
  EXPECT_EQ(api.map_GetWidth(loaded), 5);
  EXPECT_TRUE(IsRamp(loaded));

  const std::string exported = host.Root() + "/half.tfm";
  ASSERT_TRUE(api.map_ExportMap(hf, exported.c_str(), tfm, 5, 4));
  EXPECT_TRUE(FileExists(exported));

  // The maps are temporaries of the plug-in and not maps of the project, so their handles still
  // serve below and the calls fail for want of a project.
  host.FreeProjectObject();
  EXPECT_FALSE(api.map_SaveFile(hf, path.c_str(), tfm, 1, 0));
  EXPECT_FALSE(api.map_LoadFile(loaded, path.c_str(), MAPTYPE_HF, nullptr, 0, 0));
  EXPECT_FALSE(api.map_ExportMap(hf, exported.c_str(), tfm, 5, 4));
  EXPECT_FALSE(api.map_ExportMosaic(hf, exported.c_str(), tfm, 5, 4, 4, "M"));
}

}  // namespace
}  // namespace vorn
