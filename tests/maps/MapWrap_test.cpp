/*
 * Checks the behaviour of a single map layer on one thread, from coordinates, flags and memory to
 * altitude ranges, mip-maps and the handing over of pixels. Most tests set up a small layer with
 * InitMap, change it through its setters and read the result back through its getters. Tests that
 * care about reports open a CReportCapture before the layer, so it outlives the layer, and compare
 * the exact texts in order. MAP_RAM is a counter outside the layer, so tests note its value first
 * and compare differences.
 */
#include "maps/MapWrap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/VarList.h"
#include "maps/MapTypes.h"
#include "maps/MipMaps.h"
#include "maps/PixelRecords.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// An x to pass in and the column it must land on in a map ten pixels wide.
struct SWrapCase {
  int x;
  int wrapped;
};

TEST(MapWrapCoords, WrapTableForWidthTen) {
  CReportCapture reports;
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(10, 4, MAPTYPE_BYTE, 1.0f, true));
  // -11 lies more than one width outside, so adding 10 once is not enough: -11 + 20 = 9. On the
  // other side, 25 - 20 = 5, and 10 is the first column past the edge, which becomes 0.
  const SWrapCase cases[] = {{-1, 9}, {-10, 0}, {-11, 9}, {10, 0}, {25, 5}, {0, 0}, {9, 9}};
  for (const SWrapCase& c : cases) {
    int x = c.x, y = 1;
    EXPECT_TRUE(map.CheckCoords(x, y)) << c.x;
    EXPECT_EQ(x, c.wrapped) << c.x;
    EXPECT_EQ(y, 1);
  }
  map.SetWrapFlag(false);
  for (const SWrapCase& c : cases) {
    // Columns 0 and 9 are inside the map and valid without wrapping, so only the outside values
    // are tried again.
    if (c.x >= 0 && c.x < 10) continue;
    int x = c.x, y = 1;
    EXPECT_FALSE(map.CheckCoords(x, y)) << c.x;
    EXPECT_EQ(x, c.x) << "unchanged without wrap";
  }
  EXPECT_TRUE(reports.Errors().empty());
}

TEST(MapWrapCoords, NeverInitialisedFailsEvenWithWrap) {
  CMapWrap map;
  // The wrap flag can be set before InitMap, but there is no width to wrap by yet. The call must
  // fail and leave x at 3.
  map.SetWrapFlag(true);
  int x = 3, y = 3;
  EXPECT_FALSE(map.CheckCoords(x, y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(map.GetPixelIndex(0, 0), -1);
}

TEST(MapWrapCoords, IndexConversions) {
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(7, 5, MAPTYPE_HF, 1.0f, false));
  // Pixels are numbered row by row, so (3, 2) in a map 7 wide is 2 * 7 + 3 = 17, and 17 splits
  // back into column 3 and row 2.
  EXPECT_EQ(map.GetPixelIndex(3, 2), 2 * 7 + 3);
  EXPECT_EQ(map.IndexToX(17), 3);
  EXPECT_EQ(map.IndexToY(17), 2);
  // A 7 x 5 map has indices 0 to 34, so 35 is the first one outside and gives -1 instead of a
  // column.
  EXPECT_EQ(map.IndexToX(35), -1);
  EXPECT_EQ(map.IndexToY(-1), -1);
  float v = 4.5f, out = 0.0f;
  // Writing by index and reading by coordinates, then by index again, shows that both ways reach
  // the same pixel.
  EXPECT_TRUE(map.SetPixelByIndex(17, &v));
  EXPECT_TRUE(map.GetPixel(3, 2, &out));
  EXPECT_EQ(out, 4.5f);
  out = 0.0f;
  EXPECT_TRUE(map.GetPixelByIndex(17, &out));
  EXPECT_EQ(out, 4.5f);
  EXPECT_FALSE(map.GetPixelByIndex(35, &out));
}

TEST(MapWrapBusy, SecondTakeFailsAndClearingAlwaysSucceeds) {
  CMapWrap map;
  EXPECT_TRUE(map.SetBusyFlag(true));
  // The result tells whether this call took the flag, not whether the flag is set now. A caller
  // that gets false does not own the layer.
  EXPECT_FALSE(map.SetBusyFlag(true));
  EXPECT_TRUE(map.GetBusyFlag());
  EXPECT_TRUE(map.SetBusyFlag(false));
  // Clearing a flag that is already clear succeeds too, so a true result here does not prove that
  // the flag was held.
  EXPECT_TRUE(map.SetBusyFlag(false));
  {
    CMapBusyFlag first(&map);
    // The second scope object finds the flag taken and does not wait for it. Users of CMapBusyFlag
    // have to ask IsTaken before they work on the layer.
    CMapBusyFlag second(&map);
    EXPECT_TRUE(first.IsTaken());
    EXPECT_FALSE(second.IsTaken());
  }
  EXPECT_FALSE(map.GetBusyFlag()) << "the scope that took it released it, the other did not";
}

TEST(MapWrapFlags, SetGetClearAndInvalidIds) {
  CReportCapture reports;
  CMapWrap map;
  // The valid flag IDs run from 1 to 6, and on a fresh layer each one reads as clear.
  for (int id = 1; id <= 6; ++id) {
    EXPECT_FALSE(map.GetMapFlag(id));
    EXPECT_TRUE(map.SetMapFlag(id, true));
    EXPECT_TRUE(map.GetMapFlag(id));
  }
  // Flags are kept by name in the "Flags" list of the layer's settings, so a flag can also be
  // found by its path there.
  EXPECT_TRUE(map.GetSettings()->ItemExistsA("Flags.SeamFixFlag"));
  EXPECT_TRUE(map.SetMapFlag(MAPFLAG_IsSaved, false));
  EXPECT_FALSE(map.GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_TRUE(map.SetMapFlag(MAPFLAG_IsSaved, false)) << "clearing a clear flag succeeds";
  EXPECT_TRUE(reports.Errors().empty());

  // The size of the list is compared before and after, to show that a refused ID leaves no stray
  // entry behind.
  const int before = map.GetSettings()->FindData<CVarList>("Flags")->GetCount();
  EXPECT_FALSE(map.SetMapFlag(8, true));
  EXPECT_EQ(reports.Errors(), std::vector<std::string>{"CMapWrap::SetMapFlag error:\r\n - invalid map flag ID"});
  EXPECT_EQ(map.GetSettings()->FindData<CVarList>("Flags")->GetCount(), before);
  // Cleared so that the next comparison sees only the getter's message, which names its own
  // method.
  reports.Clear();
  EXPECT_FALSE(map.GetMapFlag(0));
  EXPECT_EQ(reports.Errors(), std::vector<std::string>{"CMapWrap::GetMapFlag error:\r\n - invalid map flag ID"});
}

TEST(MapWrapInit, UserTypeIsRefusedAfterThePixelSizeMessage) {
  CReportCapture reports;
  CMapWrap map;
  // InitMap needs the pixel size, and a user type has none. The size lookup reports first and
  // InitMap adds its own message after it, so the order of the two entries matters.
  EXPECT_FALSE(map.InitMap(4, 4, MAPTYPE_USER, 1.0f, false));
  const auto errors = reports.Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("cannot get pixel size for custom map"), std::string::npos);
  EXPECT_EQ(errors[1], "CMapWrap::InitMap error\r\n - unknown map type");
  EXPECT_FALSE(map.IsInit());
}

TEST(MapWrapInit, HugeFlatMapIsRefusedWhileTheMosaicCheckPasses) {
  CReportCapture reports;
  const int64_t ramBefore = MAP_RAM.load();
  CMapWrap map;
  // 50000 * 50000 is 2,500,000,000 pixels, above the 2,147,483,647 that a signed 32-bit index can
  // reach.
  EXPECT_FALSE(map.InitMap(50000, 50000, MAPTYPE_HF, 1.0f, false));
  EXPECT_EQ(reports.Errors(), std::vector<std::string>{"CMapWrap::CheckMapSize error:\r\n - map size of 50000x50000 "
                                                       "exceeds 32-bit limit for non-mosaic maps"});
  // InitMap's own message goes to the log list here, which is why the error list holds only the
  // one from CheckMapSize.
  EXPECT_TRUE(MsgsContain(reports.Logs(), "CMapWrap::InitMap error\r\n - invalid map size"));
  EXPECT_FALSE(map.IsInit());
  reports.Clear();
  // The same size passes the mosaic form of the check, which allocates nothing.
  EXPECT_TRUE(CMapWrap::CheckMapSize(50000, 50000, MAPTYPE_HF, true, 1.0f));
  EXPECT_TRUE(reports.Errors().empty());
  // Neither the refused InitMap nor the bare size check may change the memory count.
  EXPECT_EQ(MAP_RAM.load(), ramBefore);
}

TEST(MapWrapInit, SizeCheckCases) {
  CReportCapture reports;
  // A width of 0 is refused just like a negative height, and the mosaic form does not waive this.
  // front() below is the report of this first call.
  EXPECT_FALSE(CMapWrap::CheckMapSize(0, 5, MAPTYPE_HF, false, 1.0f));
  EXPECT_FALSE(CMapWrap::CheckMapSize(5, -1, MAPTYPE_HF, true, 1.0f));
  EXPECT_EQ(reports.Errors().front(), "CMapWrap::CheckMapSize error:\r\n - nx or ny <0");
  // 46341² is just above 2^31 - 1; 46340² just below.
  EXPECT_FALSE(CMapWrap::CheckMapSize(46341, 46341, MAPTYPE_BYTE, false, 1.0f));
  EXPECT_TRUE(CMapWrap::CheckMapSize(46340, 46340, MAPTYPE_BYTE, false, 1.0f));
  reports.Clear();
  // A scale of 0 does not fail the size check. It returns true, and the warning lands in the same
  // list as the errors, so an entry there does not always mean failure.
  EXPECT_TRUE(CMapWrap::CheckMapSize(4, 4, MAPTYPE_HF, false, 0.0f));
  EXPECT_EQ(reports.Errors(), std::vector<std::string>{"CMapWrap::CheckMapSize warning:\r\n - invalid horizontal "
                                                       "scale (0.000000)"});
}

TEST(MapWrapInit, FlatLayerStateAndSecondInit) {
  CReportCapture reports;
  const int64_t ramBefore = MAP_RAM.load();
  CMapWrap map;
  // The name is set before InitMap and is still there after FreeMap(false) at the end of the test.
  map.SetMapName("HF");
  ASSERT_TRUE(map.InitMap(8, 6, MAPTYPE_HF, 2.5f, true));
  EXPECT_TRUE(map.IsInitAs(MAPTYPE_HF));
  EXPECT_EQ(map.GetPixelSize(), 4);
  EXPECT_EQ(map.GetPixelCount(), 48);
  EXPECT_EQ(map.GetHorizScale(), 2.5f);
  EXPECT_TRUE(map.GetWrapFlag());
  EXPECT_FALSE(map.GetMosaicFlag());
  // On a flat layer the tile size and the cache size read -1, while the tile count reads 0.
  // Callers must not treat these as usable sizes.
  EXPECT_EQ(map.GetMosaicTileSize(), -1);
  EXPECT_EQ(map.GetMosaicTilesX(), 0);
  EXPECT_EQ(map.GetMosaicCacheSize(), -1);
  EXPECT_FALSE(map.SetMosaicCacheSize(4));
  EXPECT_NE(map.GetDataPtr(), nullptr);
  EXPECT_EQ(map.GetNominalMapType(), MAPTYPE_HF);
  // 8 * 6 pixels of 4 bytes add 192 bytes to the count, and freeing below must take off the same
  // amount.
  EXPECT_EQ(MAP_RAM.load(), ramBefore + 48 * 4);
  for (int id = 1; id <= 6; ++id) EXPECT_FALSE(map.GetMapFlag(id)) << "no flag after init";
  EXPECT_TRUE(map.IsEmpty());

  // The second call asks for a scale of 1.0 and no wrapping. It must be refused before it changes
  // anything, so the scale stays 2.5.
  EXPECT_FALSE(map.InitMap(8, 6, MAPTYPE_HF, 1.0f, false));
  EXPECT_EQ(reports.Errors(), std::vector<std::string>{"CMapWrap::InitMap error\r\n - map already initialised"});
  EXPECT_EQ(map.GetHorizScale(), 2.5f) << "the layer is left as it was";

  EXPECT_TRUE(map.FreeMap(false));
  EXPECT_EQ(MAP_RAM.load(), ramBefore);
  EXPECT_FALSE(map.IsInit());
  // The current type falls back to 0 when the pixels go, while the nominal type keeps the last
  // one. Use IsInit or GetMapType to ask whether there are pixels.
  EXPECT_EQ(map.GetMapType(), 0);
  EXPECT_EQ(map.GetNominalMapType(), MAPTYPE_HF) << "a freed layer still tells its type";
  EXPECT_EQ(map.GetMapName(), "HF");
}

TEST(MapWrapFree, EmptyLayerFreesSilently) {
  CReportCapture reports;
  CMapWrap map;
  // Freeing a layer that holds nothing counts as success, so callers need not test IsInit first.
  EXPECT_TRUE(map.FreeMap(true));
  EXPECT_TRUE(reports.Errors().empty());
}

TEST(MapWrapFree, BusyLayerIsFreedAfterTheWarning) {
  CReportCapture reports;
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(4, 4, MAPTYPE_BYTE, 1.0f, false));
  // The flag is set by hand, so there is no holder object to show to FreeMap. The layer is still
  // freed and the report is only a warning.
  map.SetBusyFlag(true);
  EXPECT_TRUE(map.FreeMap(true));
  EXPECT_EQ(reports.Errors(), std::vector<std::string>{"CMapWrap::FreeMap ** WARNING **\r\n - Map was in use"});
  EXPECT_FALSE(map.IsInit());
  EXPECT_TRUE(map.GetBusyFlag()) << "freeing does not touch the busy flag";
}

// The holder of the flag frees without the warning and keeps the flag until
// its hold ends; a hold on another layer does not excuse a busy one.
TEST(MapWrapFree, TheFlagsOwnHolderFreesWithoutTheWarning) {
  CReportCapture reports;
  CMapWrap map, other;
  ASSERT_TRUE(map.InitMap(4, 4, MAPTYPE_BYTE, 1.0f, false));
  ASSERT_TRUE(other.InitMap(4, 4, MAPTYPE_BYTE, 1.0f, false));
  {
    CMapBusyFlag hold(&map);
    ASSERT_TRUE(hold.IsTaken());
    EXPECT_TRUE(map.FreeMap(true, hold));
    EXPECT_FALSE(map.IsInit());
    EXPECT_TRUE(map.GetBusyFlag());
  }
  // The hold survives the freeing of the pixels, and its destructor clears the flag when the scope
  // ends.
  EXPECT_FALSE(map.GetBusyFlag());
  EXPECT_TRUE(reports.Errors().empty());

  other.SetBusyFlag(true);
  // The hold is on map, whose flag can be taken although its pixels are gone, while the busy layer
  // is other. FreeMap has to compare the layer behind the hold and not just accept any taken one.
  CMapBusyFlag elsewhere(&map);
  EXPECT_TRUE(other.FreeMap(true, elsewhere));
  EXPECT_EQ(reports.Errors(), std::vector<std::string>{"CMapWrap::FreeMap ** WARNING **\r\n - Map was in use"});
}

TEST(MapWrapFree, ClearSettingsDecidesWhatStays) {
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(4, 4, MAPTYPE_BYTE, 1.0f, false));
  map.SetMapFlag(MAPFLAG_IsReady, true);
  map.SetMapFlag(MAPFLAG_IsSaved, true);
  map.SetFileName("/tmp/a.tfm");
  // With false, the ready flag goes together with the pixels, but the saved flag and the file name
  // stay until the next InitMap or a FreeMap(true).
  ASSERT_TRUE(map.FreeMap(false));
  EXPECT_FALSE(map.GetMapFlag(MAPFLAG_IsReady));
  EXPECT_TRUE(map.GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(map.GetFileName(), "/tmp/a.tfm");

  ASSERT_TRUE(map.InitMap(4, 4, MAPTYPE_BYTE, 1.0f, false));
  EXPECT_FALSE(map.GetMapFlag(MAPFLAG_IsSaved)) << "every initialisation starts empty";
  map.SetMapFlag(MAPFLAG_IsSaved, true);
  map.SetFileName("/tmp/b.tfm");
  // With true, the saved flag and the file name are dropped at once, without waiting for another
  // InitMap.
  ASSERT_TRUE(map.FreeMap(true));
  EXPECT_FALSE(map.GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(map.GetFileName(), "");
}

// RenewMap leaves what FreeMap(false) and InitMap leave, whatever the layer
// held; only a flat layer of the same width, height and pixel size keeps
// its memory.
TEST(MapWrapFree, RenewMapIsFreeThenInit) {
  // Each case is renewed to 8 x 6 HF. The 6 x 8 case fills the same 192 bytes but has other sides,
  // so an equal byte count is not enough to keep the memory.
  const struct {
    int nx, ny, type;  // 0 x 0: never initialised
    bool keeps;
  } cases[] = {{8, 6, MAPTYPE_HF, true},
               {8, 6, MAPTYPE_RGB, false},
               {6, 8, MAPTYPE_HF, false},
               {9, 6, MAPTYPE_HF, false},
               {0, 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << " type " << c.type);
    CReportCapture reports;
    const int64_t ramBefore = MAP_RAM.load();
    CMapWrap map;
    const void* before = nullptr;
    if (c.nx > 0) {
      ASSERT_TRUE(map.InitMap(c.nx, c.ny, c.type, 1.0f, false));
      // The pixels are filled with a nonzero byte directly in memory, so that anything left over
      // after the renewal makes IsEmpty fail.
      std::memset(map.GetDataPtr(), 0xA5, size_t(map.GetPixelCount()) * size_t(map.GetPixelSize()));
      for (int id : {MAPFLAG_IsReady, MAPFLAG_IsSaved, MAPFLAG_IsInvalid, MAPFLAG_IsModified}) map.SetMapFlag(id, true);
      map.SetFileName("/tmp/a.tfm");
      before = map.GetDataPtr();
    }
    ASSERT_TRUE(map.RenewMap(8, 6, MAPTYPE_HF, 3.0f, true));
    EXPECT_TRUE(map.IsInitAs(MAPTYPE_HF));
    EXPECT_EQ(map.GetWidth(), 8);
    EXPECT_EQ(map.GetHeight(), 6);
    EXPECT_EQ(map.GetPixelSize(), 4);
    EXPECT_EQ(map.GetHorizScale(), 3.0f);
    EXPECT_TRUE(map.GetWrapFlag());
    EXPECT_EQ(map.GetNominalMapType(), MAPTYPE_HF);
    // Whichever way the renewal went, the count must show one 192-byte map. Old memory still
    // counted beside the new would make it larger.
    EXPECT_EQ(MAP_RAM.load(), ramBefore + 8 * 6 * 4);
    for (int id = 1; id <= 6; ++id) EXPECT_FALSE(map.GetMapFlag(id)) << "no flag after renewal";
    EXPECT_EQ(map.GetFileName(), "");
    EXPECT_TRUE(map.IsEmpty()) << "every pixel zero";
    // The address is compared only where memory must be kept. In the other cases an allocator may
    // hand out the same address again, so a difference could not be demanded.
    if (c.keeps) EXPECT_EQ(map.GetDataPtr(), before);
    EXPECT_TRUE(reports.Errors().empty());
  }
}

TEST(MapWrapPixels, SetPixelOutsideReportsTheCoordinates) {
  CReportCapture reports;
  CMapWrap map;
  map.SetMapName("DM");
  ASSERT_TRUE(map.InitMap(5, 3, MAPTYPE_DM, 1.0f, false));
  DMpxl p{};
  // Column 5 is one past the last column of a map 5 wide. The report carries the coordinates,
  // size, type and name, so a change to any of these shows in the text.
  EXPECT_FALSE(map.SetPixel(5, 1, &p));
  EXPECT_EQ(reports.Errors(), std::vector<std::string>{"CMapWrap::SetPixel error:\r\n - invalid coordinates (5, 1) "
                                                       "in 5x3 map, type 10, name 'DM'"});
  EXPECT_FALSE(map.GetPixel(-1, 0, &p));
}

TEST(MapWrapPixels, DesignMapPixelsRoundTrip) {
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(3, 3, MAPTYPE_DM, 1.0f, false));
  // Started from zero because memcmp below compares whole records, including bytes that the test
  // does not set itself.
  DMpxl in{};
  in.Alt = -1234;
  in.Climate = 7;
  in.SpecialType = DM_SPECIAL_VOLCANO;
  in.SpecialParam = 200;
  ASSERT_TRUE(map.SetPixel(2, 1, &in));
  DMpxl out{};
  ASSERT_TRUE(map.GetPixel(2, 1, &out));
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
  // Pixel (2, 1) in a map 3 wide is number 1 * 3 + 2 = 5, so at 10 bytes each it starts at byte
  // 50. This pins the order of the members in memory and not only the round trip.
  const uint8_t* raw = static_cast<const uint8_t*>(map.GetDataPtr()) + (1 * 3 + 2) * 10;
  EXPECT_EQ(raw[7], 7) << "climate is byte 7";
  EXPECT_EQ(raw[8], DM_SPECIAL_VOLCANO);
  EXPECT_FALSE(map.IsEmpty());
  EXPECT_TRUE(map.ClearPixels());
  EXPECT_TRUE(map.IsEmpty());
}

TEST(MapWrapPixels, IsEmptyRefusesABusyLayer) {
  CReportCapture reports;
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(2, 2, MAPTYPE_BYTE, 1.0f, false));
  CMapBusyFlag busy(&map);
  // IsEmpty takes the busy flag for itself and gives up if it cannot. False can therefore mean
  // either that a pixel is nonzero or that the layer is in use; here all pixels are zero.
  EXPECT_FALSE(map.IsEmpty());
  EXPECT_EQ(reports.Errors(), std::vector<std::string>{"CMapWrap::IsEmpty error\r\n - cannot get map control"});
  EXPECT_TRUE(map.GetBusyFlag()) << "the holder keeps its flag";
}

TEST(MapWrapPixels, UninitialisedLayer) {
  CReportCapture reports;
  CMapWrap map;
  // A layer without pixels counts as empty. Of the four calls here only GetSubMap reports an
  // error; ClearPixels and GetDataPtr fail silently.
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_FALSE(map.ClearPixels());
  EXPECT_EQ(map.GetDataPtr(), nullptr);
  EXPECT_EQ(map.GetSubMap(), nullptr);
  EXPECT_EQ(reports.Errors(), std::vector<std::string>{"CMapWrap::GetSubMap error\r\n - map is not initialised"});
}

TEST(MapWrapRange, ByteLayerHasNoRange) {
  CReportCapture reports;
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(2, 2, MAPTYPE_BYTE, 1.0f, false));
  float mn, mx;
  // mn and mx stay unread because the call fails. The two reports come from the inner CalcMinMax
  // first and then from its caller.
  EXPECT_FALSE(map.GetMinMaxAlt(mn, mx));
  EXPECT_EQ(reports.Errors(),
            (std::vector<std::string>{"CMapWrap::CalcMinMax error\r\n - cannot initialise min/max buf",
                                      "CMapWrap::GetMinMaxAlt error:\r\n - call to CalcMinMax failed"}));
}

TEST(MapWrapRange, WaterMapRangeIsTheLevel) {
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(3, 1, MAPTYPE_WM, 1.0f, false));
  // The first pixel holds the middle level, so a scan that never moves on from its starting pixel
  // fails at both ends. Its leading 7 is not part of the range.
  WMpxl first{7, WM_TYPE_LAKE, 0, 12.5f};
  WMpxl low{0, 0, 0, 3.0f};
  WMpxl high{0, 0, 0, 20.0f};
  map.SetPixel(0, 0, &first);
  map.SetPixel(1, 0, &low);
  map.SetPixel(2, 0, &high);
  float mn = 0, mx = 0;
  ASSERT_TRUE(map.GetMinMaxAlt(mn, mx));
  EXPECT_EQ(mn, 3.0f);
  EXPECT_EQ(mx, 20.0f);
}

TEST(MapWrapRange, DesignMapRangeIsTheSixteenBitAltitude) {
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(2, 2, MAPTYPE_DM, 1.0f, false));
  DMpxl p{};
  p.Alt = -300;
  map.SetPixel(0, 1, &p);
  p.Alt = 4000;
  map.SetPixel(1, 1, &p);
  // The int16_t variables choose the whole-number form of GetMinMaxAlt. The two untouched pixels
  // are 0 and lie between -300 and 4000.
  int16_t mn = 0, mx = 0;
  ASSERT_TRUE(map.GetMinMaxAlt(mn, mx));
  EXPECT_EQ(mn, -300);
  EXPECT_EQ(mx, 4000);
}

TEST(MapWrapRange, EveryWriteMarksTheRangeStale) {
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(2, 2, MAPTYPE_HF, 1.0f, false));
  float v = 5.0f;
  map.SetPixel(0, 0, &v);
  float mn, mx;
  ASSERT_TRUE(map.GetMinMaxAlt(mn, mx));
  EXPECT_EQ(mx, 5.0f);
  EXPECT_TRUE(map.IsMinMaxValid());
  // The old and new values are not compared: any write through SetPixel drops the stored range.
  map.SetPixel(0, 0, &v);  // the same value
  EXPECT_FALSE(map.IsMinMaxValid());
  // A stale range is computed again from the pixels.
  float w = 9.0f;
  // SetPixelFast must drop the range as well, or the old maximum of 5 would be returned. The
  // minimum is 0 because two pixels were never written.
  map.SetPixelFast(1, 1, &w);
  ASSERT_TRUE(map.GetMinMaxAlt(mn, mx));
  EXPECT_EQ(mn, 0.0f);
  EXPECT_EQ(mx, 9.0f);
  // A stored range is taken as it is until the next write.
  float a = -1.0f, b = 1.0f;
  // The stored range is not checked against the pixels: the maximum is set to 1 although one pixel
  // holds 9. The caller answers for it until the next write.
  EXPECT_TRUE(map.SetMinMaxAlt(&a, &b));
  ASSERT_TRUE(map.GetMinMaxAlt(mn, mx));
  EXPECT_EQ(mn, -1.0f);
  EXPECT_TRUE(map.InvalidateMinMax());
  EXPECT_FALSE(map.IsMinMaxValid());
}

TEST(MapWrapScale, RefusesScaleAtOrBelowZero) {
  CReportCapture reports;
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(2, 2, MAPTYPE_HF, 1.0f, false));
  // The setter is stricter than CheckMapSize, which lets a scale of 0 pass with a warning.
  EXPECT_FALSE(map.SetHorizScale(0.0f));
  EXPECT_EQ(reports.Errors(),
            std::vector<std::string>{"CMapWrap::SetHorizScale error\r\n - scale must be greater than 0"});
  EXPECT_TRUE(map.SetHorizScale(30.0f));
  EXPECT_EQ(map.GetHorizScale(), 30.0f);
}

TEST(MapWrapMipMaps, SetPixelKeepsTheLevelsUpToDate) {
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(8, 8, MAPTYPE_BYTE, 1.0f, false));
  // SetPixel uses these three settings: the flag turns the updates on, and the skip starts at 2
  // and is multiplied by 2 up to 4, which gives levels 2 and 4.
  map.SetMipMapFlag(true);
  map.SetMipStep(2);
  map.SetMipMaxLevel(4);
  const uint8_t v = 77;
  // (4, 4) is a multiple of both skips, so it lands at (2, 2) in level 2 and at (1, 1) in level 4.
  ASSERT_TRUE(map.SetPixel(4, 4, &v));
  CMapWrap* mip2 = nullptr;
  CMapWrap* mip4 = nullptr;
  ASSERT_TRUE(mxMip_GetMipMap(&map, 2, &mip2));
  ASSERT_TRUE(mxMip_GetMipMap(&map, 4, &mip4));
  EXPECT_EQ(mip2->GetWidth(), 4);
  EXPECT_EQ(mip4->GetWidth(), 2);
  uint8_t out = 0;
  mip2->GetPixel(2, 2, &out);
  EXPECT_EQ(out, 77);
  mip4->GetPixel(1, 1, &out);
  EXPECT_EQ(out, 77);
  const uint8_t w = 5;
  ASSERT_TRUE(map.SetPixel(2, 2, &w));  // a multiple of 2, not of 4
  mip2->GetPixel(1, 1, &out);
  EXPECT_EQ(out, 5);
  mip4->GetPixel(0, 0, &out);
  EXPECT_EQ(out, 0);
}

TEST(MapWrapMipMaps, StepOfOneDoesNotLoop) {
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(4, 4, MAPTYPE_BYTE, 1.0f, false));
  map.SetMipMapFlag(true);
  // Multiplying a skip by 1 never brings it past the maximum of 4, so SetPixel needs a guard for
  // this step. The write itself must still succeed.
  map.SetMipStep(1);
  map.SetMipMaxLevel(4);
  const uint8_t v = 1;
  EXPECT_TRUE(map.SetPixel(0, 0, &v));
}

TEST(MapWrapMipMaps, ResetFreesThem) {
  CMapWrap map;
  ASSERT_TRUE(map.InitMap(8, 8, MAPTYPE_BYTE, 1.0f, false));
  CMapWrap* mip = nullptr;
  ASSERT_TRUE(mxMip_GetMipMap(&map, 2, &mip));
  map.SetMipMapFlag(true);
  // FreeMap(false) keeps the file name and the saved flag, but not the levels: they are samples of
  // pixels that no longer exist. The pointer in mip must not be used after this.
  ASSERT_TRUE(map.FreeMap(false));
  EXPECT_FALSE(map.GetSettings()->ItemExistsA("MipMaps"));
  EXPECT_FALSE(map.GetMipMapFlag());
  EXPECT_EQ(map.GetMipStep(), 0);
}

TEST(MapWrapFormat, SetFormatStoresACopy) {
  CReportCapture reports;
  CMapWrap map;
  EXPECT_FALSE(map.SetFormat(nullptr));
  EXPECT_EQ(reports.Errors(), std::vector<std::string>{"CMapWrap::SetFormat error:\r\n - invalid handle to format"});
  EXPECT_EQ(map.GetFormat(), nullptr);
  CVar format;
  ASSERT_TRUE(format.Create(VarID_FileConfig, "TFM"));
  ASSERT_TRUE(map.SetFormat(&format));
  CVar* stored = map.GetFormat();
  ASSERT_NE(stored, nullptr);
  // The layer holds its own copy, so the caller's format may change or go away afterwards.
  EXPECT_NE(stored, &format);
  EXPECT_EQ(stored->GetName(), "TFM");
  // Setting the layer's own format again must not lose it.
  ASSERT_TRUE(map.SetFormat(stored));
  ASSERT_NE(map.GetFormat(), nullptr);
  EXPECT_EQ(map.GetFormat()->GetName(), "TFM");
  EXPECT_EQ(map.GetSettings()->FindData<CVarList>("FileFormat")->GetCount(), 1);
}

TEST(MapWrapAdopt, TakesPixelsAndKeepsOwnSettings) {
  CMapWrap target;
  target.SetMapName("HF");
  ASSERT_TRUE(target.InitMap(2, 2, MAPTYPE_BYTE, 1.0f, false));
  target.SetMapFlag(MAPFLAG_IsSaved, true);
  CMapWrap src;
  ASSERT_TRUE(src.InitMap(3, 2, MAPTYPE_HF, 4.0f, true));
  float v = 8.0f;
  src.SetPixel(2, 1, &v);
  const void* pixels = src.GetDataPtr();
  // Type, size, scale and wrap flag come over with the pixels, while the name and the saved flag
  // remain the target's own. The target's earlier 2 x 2 pixels are replaced.
  ASSERT_TRUE(target.AdoptPixels(src));
  EXPECT_EQ(target.GetDataPtr(), pixels) << "the array moves, it is not copied";
  EXPECT_TRUE(target.IsInitAs(MAPTYPE_HF));
  EXPECT_EQ(target.GetWidth(), 3);
  EXPECT_EQ(target.GetHorizScale(), 4.0f);
  EXPECT_TRUE(target.GetWrapFlag());
  EXPECT_TRUE(target.GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(target.GetMapName(), "HF");
  float out = 0;
  target.GetPixel(2, 1, &out);
  EXPECT_EQ(out, 8.0f);
  EXPECT_FALSE(src.IsInit());
  // The first call left src without pixels, so a second one has nothing to move and fails.
  EXPECT_FALSE(target.AdoptPixels(src)) << "nothing to take from an empty layer";
}

TEST(MapWrapVar, TypeSixtyHoldsAMapAndCannotBeCopied) {
  CReportCapture reports;
  CVar var;
  ASSERT_TRUE(var.Create(VarID_map, "HF"));
  // Create builds the layer inside the variable, not yet initialised, and As gives access to it
  // there.
  CMapWrap* map = var.As<CMapWrap>();
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->InitMap(2, 2, MAPTYPE_HF, 1.0f, false));
  CVar copy;
  // A variable that holds a map refuses to be copied, so code that moves settings around cannot
  // rely on CopyTo for this type.
  EXPECT_FALSE(var.CopyTo(&copy));
}

}  // namespace
}  // namespace vorn
