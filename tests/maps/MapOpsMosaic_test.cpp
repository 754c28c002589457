// The map operations on mosaics give what they give on flat maps.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "maps/MapCopy.h"
#include "maps/MapHelpers.h"
#include "maps/MapOps.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "maps/PixelRecords.h"
#include "support/core/ReportCapture.h"
#include "support/core/StubCalcContext.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn {
namespace {

// Runs the same operation on a flat map and on a mosaic with equal pixels, then compares the two
// results. SetUp requires the stub context to be the current one, since the operations would
// otherwise run against something the test does not control.
class MapOpsMosaicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterMapVarTypes());
    ASSERT_EQ(GetCalcContext(), &context);
  }

  // The same pixels in a flat map and in a mosaic of 16-pixel tiles.
  void MakePair(CMapWrap& flat, CMapWrap& mosaic, int nx, int ny, int type, const char* name,
                const std::function<float(int, int)>& f) {
    // An ASSERT in a helper leaves the helper and not the test, so after a failure here the caller
    // goes on with half-filled maps and reports follow-up errors.
    ASSERT_TRUE(flat.InitMap(nx, ny, type, 10.0f, false));
    const std::string master = mfx.Dir(name) + "/" + name + ".mmf";
    ASSERT_TRUE(mosaic.InitMosaic(nx, ny, 16, type, name, master.c_str(), mfx.Format(type), 10.0f, false, false));
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        const float v = f(x, y);
        const uint8_t b = uint8_t(v);
        // A pixel is handed over as untyped memory: a float for a heightfield, one byte for
        // anything else. Types with larger pixels, such as design maps, therefore cannot be filled
        // through this helper.
        const void* p = type == MAPTYPE_HF ? static_cast<const void*>(&v) : &b;
        ASSERT_TRUE(flat.SetPixel(x, y, p));
        ASSERT_TRUE(mosaic.SetPixel(x, y, p));
      }
  }
  static void ExpectSame(CMapWrap& a, CMapWrap& b) {
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    ASSERT_EQ(a.GetMapType(), b.GetMapType());
    EXPECT_FLOAT_EQ(a.GetHorizScale(), b.GetHorizScale());
    // The buffers have to hold one whole pixel of the compared type, because GetPixelSize bytes
    // are compared.
    uint8_t pa[16] = {}, pb[16] = {};
    int diffs = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
      for (int x = 0; x < a.GetWidth(); ++x) {
        ASSERT_TRUE(a.GetPixel(x, y, pa));
        ASSERT_TRUE(b.GetPixel(x, y, pb));
        // The count goes up only when the bytes differ, and just the first four differences are
        // printed. The total is still checked at the end.
        if (std::memcmp(pa, pb, size_t(a.GetPixelSize())) != 0 && ++diffs < 5)
          ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(diffs, 0);
  }

  CMosaicFixture mfx;
  CStubCalcContext context;
};

// Rises with x and y, so the lowest value, 0.25, is at the origin and the highest is in the far
// corner. Different factors for x and y make swapped coordinates show up.
float Ramp(int x, int y) { return float(3 * x + 7 * y) + 0.25f; }

TEST_F(MapOpsMosaicTest, ResizeInPlaceEqualsFlat) {
  CMapWrap flat, mosaic;
  // 40 x 36 is no multiple of the 16-pixel tile, so the last column of tiles is 8 pixels wide and
  // the last row 4 high. The new size shrinks one axis and stretches the other.
  MakePair(flat, mosaic, 40, 36, MAPTYPE_HF, "rs", Ramp);
  ASSERT_TRUE(calc_map_Resize(&flat, nullptr, 20, 50, 0));
  // The progress flag differs from the flat run on purpose of the comparison below: it must have
  // no influence on the pixels.
  ASSERT_TRUE(calc_map_Resize(&mosaic, nullptr, 20, 50, MAPOP_OWN_PROGRESS));
  EXPECT_TRUE(mosaic.GetMosaicFlag());
  EXPECT_EQ(mosaic.GetMosaicTileSize(), 16);
  EXPECT_EQ(mosaic.GetMapName(), "rs");
  ExpectSame(flat, mosaic);
}

TEST_F(MapOpsMosaicTest, ResizeIntoAnotherMapEqualsFlat) {
  CMapWrap flat, mosaic, outFlat, outMosaic;
  // 33 and 17 are each one more than a multiple of 16, which leaves edge tiles holding a single
  // column or row of pixels.
  MakePair(flat, mosaic, 33, 17, MAPTYPE_HF, "rd", Ramp);
  ASSERT_TRUE(calc_map_Resize(&flat, &outFlat, 64, 40, 0));
  ASSERT_TRUE(calc_map_Resize(&mosaic, &outMosaic, 64, 40, 0));
  ExpectSame(outFlat, outMosaic);
}

TEST_F(MapOpsMosaicTest, CropEqualsFlat) {
  CMapWrap flat, mosaic;
  MakePair(flat, mosaic, 40, 40, MAPTYPE_BYTE, "cr", Ramp);
  // The rectangle covers x 5 to 25 and y 9 to 26, so it crosses tile borders on both axes. Passing
  // the source as destination makes the copy a crop.
  ASSERT_TRUE(calc_map_CopyArea(&flat, 5, 9, 21, 18, &flat, 0, 0, 0));
  // Taken before the crop, because the map's own file name is what the crop might change.
  const std::string master = mosaic.GetFileName();
  ASSERT_TRUE(calc_map_CopyArea(&mosaic, 5, 9, 21, 18, &mosaic, 0, 0, 0));
  EXPECT_TRUE(mosaic.GetMosaicFlag());
  ExpectSame(flat, mosaic);
  // The cropped mosaic lives on under its own master file.
  EXPECT_EQ(mosaic.GetFileName(), master);
  EXPECT_EQ(mosaic.GetMapName(), "cr");
  // LoadMosaic below reads from the master file, so the cropped tiles have to be written out
  // first.
  ASSERT_TRUE(mosaic.SaveMosaic(true));
  CMapWrap reloaded;
  CReportCapture rep;
  ASSERT_TRUE(reloaded.LoadMosaic(master.c_str())) << rep.AllErrors();
  ExpectSame(flat, reloaded);
}

TEST_F(MapOpsMosaicTest, ResizedInPlaceMosaicReloadsFromItsMaster) {
  CMapWrap flat, mosaic;
  MakePair(flat, mosaic, 40, 36, MAPTYPE_BYTE, "rl", Ramp);
  const std::string master = mosaic.GetFileName();
  ASSERT_TRUE(calc_map_Resize(&flat, nullptr, 25, 30, 0));
  ASSERT_TRUE(calc_map_Resize(&mosaic, &mosaic, 25, 30, 0));
  EXPECT_EQ(mosaic.GetFileName(), master);
  CMapWrap reloaded;
  CReportCapture rep;
  // Unlike the crop test, nothing is saved before this load: the in-place resize itself has to
  // leave a complete mosaic behind on disk.
  ASSERT_TRUE(reloaded.LoadMosaic(master.c_str())) << rep.AllErrors();
  ExpectSame(flat, reloaded);
}

TEST_F(MapOpsMosaicTest, HeightfieldToByteEqualsFlat) {
  CMapWrap flat, mosaic, outFlat, outMosaic;
  MakePair(flat, mosaic, 35, 20, MAPTYPE_HF, "cb", Ramp);
  // Called for its effect, as the result is dropped: the output is a byte mosaic, and its tile
  // format has to be set up before the conversion runs.
  mfx.Format(MAPTYPE_BYTE, "png");
  ASSERT_TRUE(calc_HF_ConvToByte(&flat, &outFlat, false));
  CReportCapture rep;
  ASSERT_TRUE(calc_HF_ConvToByte(&mosaic, &outMosaic, false)) << rep.AllErrors();
  EXPECT_TRUE(outMosaic.GetMosaicFlag());
  ExpectSame(outFlat, outMosaic);
  uint8_t top = 0;
  // (34, 19) is the far corner of the 35 x 20 map, where Ramp is highest, so it has to land on the
  // top byte value.
  ASSERT_TRUE(outMosaic.GetPixel(34, 19, &top));
  EXPECT_EQ(top, 255);
}

TEST_F(MapOpsMosaicTest, UnifiedScaleOfAHeightfieldMosaic) {
  CMapWrap flat, mosaic;
  MakePair(flat, mosaic, 40, 20, MAPTYPE_HF, "us", Ramp);
  CReportCapture rep;
  ASSERT_TRUE(mxHF_UnifyMosaicScale(&mosaic)) << rep.AllErrors();
  float mn = 0, mx = 0;
  ASSERT_TRUE(mosaic.GetMinMaxAlt(mn, mx));
  EXPECT_FLOAT_EQ(mn, 0.25f);
  // The corner of the 40 x 20 map gives 3 * 39 + 7 * 19 + 0.25 = 250.25. The range has to span all
  // tiles, since the lowest and highest pixels lie in different ones.
  EXPECT_FLOAT_EQ(mx, Ramp(39, 19));
  EXPECT_FALSE(mosaic.GetBusyFlag());
  // Two refusals: the first map has the right type but is flat, the second is a mosaic of the
  // wrong type. Each adds one message, in call order.
  EXPECT_FALSE(mxHF_UnifyMosaicScale(&flat));
  EXPECT_FALSE(mxWM_UnifyMosaicScale(&mosaic, 0, 1));
  EXPECT_EQ(rep.Errors(), Msgs({"mxHF_UnifyMosaicScale error\r\n - heightfield isn't a mosaic",
                                "mxWM_UnifyMosaicScale error\r\n - map is not initialised as a water map"}));
}

TEST_F(MapOpsMosaicTest, UnifiedScaleOfAWaterMapMosaic) {
  CMapWrap wm;
  const std::string master = mfx.Dir("wm") + "/wm.mmf";
  ASSERT_TRUE(wm.InitMosaic(32, 32, 16, MAPTYPE_WM, "wm", master.c_str(), mfx.Format(MAPTYPE_WM), 10.0f, false, false));
  CReportCapture rep;
  // No pixel has been written to this map, so the range read back below can come only from the two
  // arguments.
  ASSERT_TRUE(mxWM_UnifyMosaicScale(&wm, -5.0f, 20.0f)) << rep.AllErrors();
  CMosaicMap* mosaic = nullptr;
  ASSERT_TRUE(wm.GetMosaicMap(&mosaic));
  float mn = 0, mx = 0;
  ASSERT_TRUE(mosaic->GetGlobalMinMax(&mn, &mx));
  EXPECT_EQ(mn, -5.0f);
  EXPECT_EQ(mx, 20.0f);
  EXPECT_FALSE(wm.GetBusyFlag());
}

// A map another operation holds is left to it: refused, and its busy flag
// stays with its holder.
TEST_F(MapOpsMosaicTest, UnifiedScaleOfABusyMosaicIsRefused) {
  CMapWrap flat, hf, wm;
  MakePair(flat, hf, 32, 16, MAPTYPE_HF, "bh", Ramp);
  const std::string master = mfx.Dir("bw") + "/bw.mmf";
  ASSERT_TRUE(wm.InitMosaic(32, 16, 16, MAPTYPE_WM, "bw", master.c_str(), mfx.Format(MAPTYPE_WM), 10.0f, false, false));
  // The test plays the other operation here by setting the flags itself. A refused call that
  // cleared them on its way out would release a map it does not hold.
  ASSERT_TRUE(hf.SetBusyFlag(true));
  ASSERT_TRUE(wm.SetBusyFlag(true));
  CReportCapture rep;
  EXPECT_FALSE(mxHF_UnifyMosaicScale(&hf));
  EXPECT_FALSE(mxWM_UnifyMosaicScale(&wm, 0.0f, 1.0f));
  EXPECT_EQ(rep.Errors(),
            Msgs({"mxHF_UnifyMosaicScale error\r\n - map is busy", "mxWM_UnifyMosaicScale error\r\n - map is busy"}));
  EXPECT_TRUE(hf.GetBusyFlag());
  EXPECT_TRUE(wm.GetBusyFlag());
}

TEST_F(MapOpsMosaicTest, AreaCopyMasterPathUsesFileSafeNames) {
  CMapWrap flat, mosaic;
  MakePair(flat, mosaic, 32, 32, MAPTYPE_BYTE, "mp", Ramp);
  const std::string dir = mfx.Dir("proj");
  // With a project path set, the copy's files go beside the project, in a folder made of the
  // project name and the map name.
  context.SetProjectPath(dir + "/my world.proj");
  CMapWrap dest;
  dest.SetMapName("../../evil name");
  ASSERT_TRUE(calc_map_CopyArea(&mosaic, 0, 0, 20, 20, &dest, 0, 0, 0));
  ASSERT_TRUE(dest.GetMosaicFlag());
  // Each unsafe character turns into one underscore: "../../" gives six, after the one that joins
  // the two names. The map name therefore cannot lead out of the project's folder.
  EXPECT_EQ(dest.GetFileName(), dir + "/my_world_______evil_name/my_world_______evil_name.mmf");
}

TEST_F(MapOpsMosaicTest, ConversionMasterPathUsesFileSafeNames) {
  CMapWrap flat, mosaic;
  MakePair(flat, mosaic, 20, 20, MAPTYPE_HF, "cn", Ramp);
  mfx.Format(MAPTYPE_BYTE, "png");
  CMapWrap out;
  out.SetMapName("../up x");
  CReportCapture rep;
  ASSERT_TRUE(calc_HF_ConvToByte(&mosaic, &out, false)) << rep.AllErrors();
  ASSERT_TRUE(out.GetMosaicFlag());
  EXPECT_EQ(out.GetMapName(), "../up x");  // the map keeps its name
  // This test sets no project path, and the output is expected under the session's temporary
  // directory instead.
  const std::string tmp = mfx.Host().Session().GetTempDir(true);
  EXPECT_EQ(out.GetFileName(), tmp + "/___up_x/___up_x.mmf");
}

// A tile of the source that cannot be read stops each operation with its
// own message last, the maps released.
TEST_F(MapOpsMosaicTest, UnreadableTileStopsTheOperation) {
  struct SCase {
    const char* name;
    int type;
    // A std::function and not a plain function pointer, because the last case captures the
    // fixture. src is the map with the unreadable tile in each case, even where the operation
    // takes it as its second map.
    std::function<bool(CMapWrap& src, CMapWrap& out)> run;
    const char* message;
  };
  const SCase cases[] = {
      {"copy area", MAPTYPE_BYTE,
       [](CMapWrap& src, CMapWrap& out) { return calc_map_CopyArea(&src, 3, 3, 30, 20, &out, 0, 0, 0); },
       "calc_map_CopyArea error:\r\n - call to GetPixel failed for source map"},
      {"design-map layer out", MAPTYPE_DM,
       [](CMapWrap& src, CMapWrap& out) { return calc_DM_GetLayer(&src, &out, DM_LAYER_ALT); },
       "calc_DM_GetLayer warning:\r\n - cannot get DM pixel value"},
      {"design-map layer in", MAPTYPE_HF,
       [](CMapWrap& src, CMapWrap& out) { return calc_DM_SetLayer(&out, &src, DM_LAYER_ALT); },
       "calc_DM_SetLayer warning:\r\n - cannot get heightfield pixel"},
      {"mosaic copy", MAPTYPE_BYTE,
       [this](CMapWrap& src, CMapWrap& out) { return CopyMosaic(out, &src, (mfx.Dir("copy") + "/copy").c_str()); },
       "CMapWrap::CopyMosaic error:\r\n - GetPixel failed"},
  };
  // Gives each case its own mosaic name and directory, so no case meets the files of an earlier
  // one.
  int made = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMapWrap flat, src, out;
    const std::string name = "ut" + std::to_string(made++);
    // Design-map pixels are whole records, which MakePair cannot write. Their values do not matter
    // here, so one constant record fills the map.
    if (c.type == MAPTYPE_DM) {
      const std::string master = mfx.Dir(name) + "/" + name + ".mmf";
      ASSERT_TRUE(
          src.InitMosaic(40, 36, 16, c.type, name.c_str(), master.c_str(), mfx.Format(c.type), 10.0f, false, false));
      const DMpxl px{7, 1, 2, 3, 4, 5, 6, 0, 0};
      for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_TRUE(src.SetPixel(x, y, &px));
    } else {
      MakePair(flat, src, 40, 36, c.type, name.c_str(), Ramp);
    }
    ASSERT_TRUE(src.SaveMosaic(true));  // every tile only on disk
    mfx.Provider().ResetSwitches();
    // Set after the save, so the failure hits the operation's own tile loads and not the
    // preparation.
    mfx.Provider().FailCall(EExtFileEntry::LoadTileFile, 2);
    CReportCapture rep;
    EXPECT_FALSE(c.run(src, out));
    // Has to stop the test when the list is empty, since back() on an empty list is undefined.
    // Only the last message is compared because the tile loader may have reported before it.
    ASSERT_FALSE(rep.Errors().empty());
    EXPECT_EQ(rep.Errors().back(), c.message);
    EXPECT_FALSE(src.GetBusyFlag());
    EXPECT_FALSE(out.GetBusyFlag());
    // Clears the failure again so that the next case can build and save its maps.
    mfx.Provider().ResetSwitches();
  }
}

}  // namespace
}  // namespace vorn
