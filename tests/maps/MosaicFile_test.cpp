/*
 * Checks what a mosaic map leaves on disk, a text master file plus one file for each stored tile,
 * and what comes back from it. The usual path is to build a map through CMapWrap in a folder of
 * the fixture, set a few pixels, save or free it, and open the result with a second CMapWrap, so
 * that values come from the files and not from memory. Reader tests skip the first half and write
 * the master text by hand. Error texts are gathered by a CReportCapture, which has to exist before
 * the call that reports.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/FileUtils.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "maps/PixelRecords.h"
#include "support/core/FolderSnapshot.h"
#include "support/core/ReportCapture.h"
#include "support/maps/MosaicTestUtil.h"

namespace vorn {
namespace {

// Binary mode keeps the carriage returns, which the byte-for-byte comparisons depend on. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the file if there is one and writes the line ends just as given. The stream closes on
// return, so the text is complete on disk before a test loads it.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The order of the members matters: dir is initialised by a call on fx, so fx has to be declared
// first. GoogleTest builds a new fixture object for each test.
class MosaicFileTest : public ::testing::Test {
 protected:
  CMosaicFixture fx;
  std::string dir = fx.Dir("files");
  // The result of GetMosaicMap is dropped, so a call that leaves p alone gives null. The tests
  // here use the pointer unchecked, and therefore call this after an InitMosaic or LoadMosaic they
  // have asserted.
  CMosaicMap* Mosaic(CMapWrap& m) {
    CMosaicMap* p = nullptr;
    m.GetMosaicMap(&p);
    return p;
  }
};

TEST_F(MosaicFileTest, TileNames) {
  CMosaicMap m;
  std::string out;
  // The base name may be given with or without the master extension: ".mmf" is taken off before
  // the tile part is added, so both forms follow one naming scheme.
  ASSERT_TRUE(m.GetTileNameEx(3, 0, out, "hf2", "/maps/Big/HF.mmf"));
  EXPECT_EQ(out, "/maps/Big/HF_x3y0.hf2");
  ASSERT_TRUE(m.GetTileNameEx(10, 12, out, "tfm", "/maps/Big/HF"));
  EXPECT_EQ(out, "/maps/Big/HF_x10y12.tfm");
  CReportCapture rep;
  EXPECT_FALSE(m.GetTileNameEx(0, 0, out, "x", ""));
  EXPECT_FALSE(m.GetTileNameEx(0, 0, out, "", "p"));
  EXPECT_FALSE(m.GetTileNameEx(0, 0, out, nullptr, "p"));
  // The messages are expected in the order of the three calls above. An empty extension and a null
  // one are told apart.
  EXPECT_EQ(rep.Errors(), Msgs({"CMosaicMap::GetTileNameEx error:\r\n - zero-length path name",
                                "CMosaicMap::GetTileNameEx error:\r\n - zero-length file ext",
                                "CMosaicMap::GetTileNameEx error:\r\n - NULL file extension"}));
}

TEST_F(MosaicFileTest, MasterWriterMatchesFixtureByteForByte) {
  CMapWrap m;
  const std::string master = dir + "/HF Big";
  // 50 x 40 pixels in tiles of 32 need 2 x 2 tiles, the right and bottom ones partly used. Pixel
  // (1, 1) below lies in tile 0, the one tile saved.
  ASSERT_TRUE(m.InitMosaic(50, 40, 32, MAPTYPE_HF, "HF Big", master.c_str(), fx.Format(MAPTYPE_HF), 2.5f, true, true));
  m.SetMapFlag(MAPFLAG_SeamFixFlag, true);
  const float v = 4.0f;
  ASSERT_TRUE(m.SetPixel(1, 1, &v));
  CMosaicMap* mos = Mosaic(m);
  ASSERT_TRUE(mos->SaveTile(0));
  // The range is set by hand and does not follow from the pixel value 4.
  // NameWithBlankReadsBackWhole expects these same numbers from the stored file, so the two tests
  // and that file have to change together.
  mos->SetGlobalMinMax(1.5f, 99.25f);
  ASSERT_TRUE(mos->SaveMosaicMaster());
  EXPECT_EQ(ReadAll(master + ".mmf"), ReadAll(std::string(VORN_TEST_DATA) + "/mosaic/HF Big.mmf"));
}

TEST_F(MosaicFileTest, DesignMapMasterHasNoUnifiedScaleLine) {
  CMapWrap m;
  const std::string master = dir + "/Design";
  ASSERT_TRUE(
      m.InitMosaic(64, 32, 32, MAPTYPE_DM, "Design", master.c_str(), fx.Format(MAPTYPE_DM), 1.0f, false, false));
  DMpxl p{};
  p.Alt = 12;
  // x = 40 lies in the second tile, since 40 / 32 = 1, so the tile in use is not the first.
  ASSERT_TRUE(m.SetPixel(40, 3, &p));
  ASSERT_TRUE(m.SaveMosaic(false));
  EXPECT_EQ(ReadAll(master + ".mmf"), ReadAll(std::string(VORN_TEST_DATA) + "/mosaic/Design.mmf"));
}

TEST_F(MosaicFileTest, NameWithBlankReadsBackWhole) {
  fx.Format(MAPTYPE_HF);
  const std::string master = dir + "/HF Big.mmf";
  // The master is copied alone, without tile files, and the load still has to succeed.
  WriteAll(master, ReadAll(std::string(VORN_TEST_DATA) + "/mosaic/HF Big.mmf"));
  CMapWrap m;
  ASSERT_TRUE(m.LoadMosaic(master.c_str()));
  EXPECT_EQ(m.GetMapName(), "HF Big");
  EXPECT_EQ(m.GetWidth(), 50);
  EXPECT_TRUE(m.GetWrapFlag());
  EXPECT_TRUE(m.GetMapFlag(MAPFLAG_SeamFixFlag));
  EXPECT_FLOAT_EQ(m.GetHorizScale(), 2.5f);
  float mn = 0, mx = 0;
  ASSERT_TRUE(m.GetMinMaxAlt(mn, mx));
  EXPECT_EQ(mn, 1.5f);
  EXPECT_EQ(mx, 99.25f);
  CMosaicMap* mos = Mosaic(m);
  EXPECT_EQ(mos->GetTileState(1), MOSAIC_TILE_FREE);
}

// Frames a body with the header, name, extension and end mark. The frame ends its lines with CR LF
// while the bodies in these tests use a bare LF, so each accepted file also shows that the reader
// takes both.
std::string Master(const std::string& body) {
  return "Vorn Mosaic master file\r\n#MosaicName:\tM\r\n#FileExt:\ttfm\r\n" + body + "\r\n#EOF";
}

TEST_F(MosaicFileTest, ReaderCases) {
  fx.Format(MAPTYPE_HF);
  fx.Format(MAPTYPE_BYTE);
  // A 2 x 2 grid has tile indices 0 to 3, which makes the index 4 in beyond.mmf the first one out
  // of range.
  const std::string grid = "#nPxlsX:\t64\n#nPxlsY:\t64\n#nMapsX:\t2\n#nMapsY:\t2\n#SubMapSize:\t32\n";
  // The outcome and the message are separate: beyond.mmf loads and still warns. In early.mmf a
  // tile state comes before the grid lines, when the number of tiles is not yet known. In
  // map.old.mmf the extension is counted from the first dot. The grid count in huge.mmf is 2^32 +
  // 2, which would turn into a plausible 2 if it were cut to 32 bits.
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    const char* error;  // contained in the errors, or null
  } cases[] = {
      {"no_states.mmf", Master("#MosaicType:\tHF\n" + grid), true, nullptr},
      {"early.mmf", Master("#MosaicType:\tHF\n#TileState:\t0\tOK\n" + grid), false,
       "CMosaicMap::LoadMosaicMaster error\r\n - Cannot allocate boolean array (mosaic size "
       "invalid or unknown)"},
      {"map.old.mmf", Master("#MosaicType:\tHF\n" + grid), false,
       "CMosaicMap::LoadMosaicMaster error\r\n - unknown file extension 'old.mmf'"},
      {"aux.mmf", Master("#MosaicType:\tauxwm\n" + grid), false,
       "CMosaicMap::LoadMosaicMaster error\r\n - unknown mosaic type '52'"},
      {"user.mmf", Master("#MosaicType:\tUSER\n" + grid), false,
       "CMosaicMap::LoadMosaicMaster error\r\n - unknown mosaic type '5'"},
      {"lower.mmf", Master("#MosaicType:\thf\n" + grid), true, nullptr},
      {"beyond.mmf", Master("#MosaicType:\tHF\n" + grid + "#TileState:\t4\tOK\n"), true,
       "CMosaicMap::LoadMosaicMaster warning\r\n - TileState index exceeds map size"},
      {"huge.mmf",
       Master("#MosaicType:\tHF\n#nPxlsX:\t64\n#nPxlsY:\t64\n#nMapsX:\t4294967298\n#nMapsY:\t"
              "4294967298\n#SubMapSize:\t32\n#TileState:\t0\tOK\n"),
       false, "Cannot allocate boolean array"},
      {"zero.mmf", Master("#MosaicType:\tHF\n#nPxlsX:\t64\n#SubMapSize:\t32\n"), false, "holds invalid data"},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    WriteAll(path, c.text);
    // A new capture for each case keeps the messages of one file from satisfying the search made
    // for the next.
    CReportCapture rep;
    CMapWrap m;
    EXPECT_EQ(m.LoadMosaic(path.c_str()), c.ok) << c.name << "\n" << rep.AllErrors();
    if (c.error) {
      EXPECT_NE(rep.AllErrors().find(c.error), std::string::npos) << c.name;
    }
  }
}

// Small hostile master files: every value is checked against the map limits
// before anything is allocated, so a refused file allocates nothing and an
// accepted one no more than its checked tile.
TEST_F(MosaicFileTest, MasterValuesPastTheMapLimitsAreRefusedBeforeAllocating) {
  fx.Format(MAPTYPE_HF);
  // The casts match %lld, because int64_t is plain long on some platforms.
  auto file = [](int64_t nx, int64_t ny, int64_t mapsX, int64_t mapsY, int64_t tile) {
    return Master(
        StrFormat("#MosaicType:\tHF\n#nPxlsX:\t%lld\n#nPxlsY:\t%lld\n#nMapsX:\t%lld\n#nMapsY:\t%lld\n"
                  "#SubMapSize:\t%lld\n#TileState:\t0\tFREE\n",
                  (long long)nx, (long long)ny, (long long)mapsX, (long long)mapsY, (long long)tile));
  };
  // Cases sit on both sides of the rules. A tile may be larger than its map, as 256 for 100 x 100
  // is, but 24500 for 50 x 40 is refused. In grid.mmf 64 pixels need 2 tiles of 32 each way, not
  // 8000. In tiles.mmf each side needs 244141 tiles of 8192, about 6 * 10^10 in all, although the
  // file itself claims a 1 x 1 grid.
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // null: accepted
  } cases[] = {
      {"overflow.mmf", file(50, 40, 1, 1, 1111111111), "the tile size exceeds the 32-bit limit of a tile"},
      {"wide_tile.mmf", file(50, 40, 1, 1, 24500), "the tile size is larger than the map needs"},
      {"thin_map.mmf", file(40000, 1, 1, 1, 30000), "the tile size is larger than the map needs"},
      {"grid.mmf", file(64, 64, 8000, 8000, 32), "the tile grid is larger than the map needs"},
      {"tiles.mmf", file(2000000000, 2000000000, 1, 1, 8192), "too many mosaic tiles"},
      {"small_map.mmf", file(100, 100, 1, 1, 256), nullptr},
      {"one_tile.mmf", file(20000, 20000, 1, 1, 20000), nullptr},
      {"own_tiles.mmf", file(1000, 600, 1, 1, 8192), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    WriteAll(path, c.text);
    CReportCapture rep;
    // The counters are shared by the whole process, so the checks compare with the values from
    // before the map exists and do not expect zero.
    const int64_t ram = MAP_RAM.load(), paged = MAP_PAGED.load();
    {
      // The map lives in an inner block so that its destructor has run before the last check,
      // which wants the memory count back at its start.
      CMapWrap m;
      EXPECT_EQ(m.LoadMosaic(path.c_str()), c.error == nullptr) << rep.AllErrors();
      if (c.error) {
        EXPECT_NE(rep.AllErrors().find("the master file holds invalid data"), std::string::npos);
        EXPECT_NE(rep.AllErrors().find(c.error), std::string::npos) << rep.AllErrors();
        EXPECT_EQ(MAP_RAM.load(), ram);
        EXPECT_EQ(MAP_PAGED.load(), paged);
        EXPECT_FALSE(m.IsInit());
      } else {
        // The tile records and the pool of one tile: nothing is allocated for
        // pixels until a tile is used.
        EXPECT_LE(MAP_RAM.load() - ram, int64_t(4096));
      }
      // Picks out small_map.mmf by its tile size. The first pixel read brings in one buffer of 256
      // * 256 * 4 = 262144 bytes, and 4096 more are allowed for the records. The tile of 20000 is
      // left untouched, as it would take 1.6 GB.
      if (!c.error && m.GetMosaicTileSize() == 256) {
        uint8_t px[4];
        ASSERT_TRUE(m.GetPixel(1, 1, px));
        const int64_t tile = int64_t(m.GetMosaicTileSize()) * m.GetMosaicTileSize() * 4;
        EXPECT_LE(MAP_RAM.load() - ram, tile + 4096);
      }
    }
    EXPECT_EQ(MAP_RAM.load(), ram);
  }
}

// What the writer makes of values the reader takes must read back: an
// empty name is quoted; a scale the six decimals would write as 0 is refused.
TEST_F(MosaicFileTest, WhatTheReaderTakesTheWriterKeeps) {
  CVar* fmt = fx.Format(MAPTYPE_BYTE);
  const std::string master = dir + "/nameless";
  {
    CMapWrap m;
    // No save is called: the master has to be on disk by the time this map has gone out of scope.
    ASSERT_TRUE(m.InitMosaic(32, 32, 16, MAPTYPE_BYTE, "", master.c_str(), fmt, 2.0f, false, true));
  }
  CMapWrap back;
  ASSERT_TRUE(back.LoadMosaic((master + ".mmf").c_str()));
  EXPECT_EQ(back.GetMapName(), "");
  EXPECT_EQ(back.GetWidth(), 32);
  const std::string tiny = dir + "/tiny.mmf";
  WriteAll(tiny, Master("#MosaicType:\tBYTE\n#nPxlsX:\t32\n#nPxlsY:\t32\n#nMapsX:\t2\n#nMapsY:\t2\n"
                        "#SubMapSize:\t16\n#HorizScale:\t1e-7\n"));
  CReportCapture rep;
  CMapWrap m;
  EXPECT_FALSE(m.LoadMosaic(tiny.c_str()));
  EXPECT_NE(rep.AllErrors().find("the master file holds invalid data"), std::string::npos);
}

TEST_F(MosaicFileTest, ReaderDefaultsAndStates) {
  fx.Format(MAPTYPE_HF);
  const std::string path = dir + "/states.mmf";
  // The scale line is left out to get the default of 10, and "yes" does not count as a true flag.
  WriteAll(path, Master("#MosaicType:\tHF\n#nPxlsX:\t64\n#nPxlsY:\t64\n#nMapsX:\t2\n#nMapsY:\t2\n"
                        "#SubMapSize:\t32\n#WrapFlag:\tyes\n#TileState:\t3\tok\n"));
  CMapWrap m;
  ASSERT_TRUE(m.LoadMosaic(path.c_str()));
  EXPECT_FLOAT_EQ(m.GetHorizScale(), 10.0f);
  EXPECT_FALSE(m.GetWrapFlag());
  CMosaicMap* mos = Mosaic(m);
  EXPECT_EQ(mos->GetTileState(0), MOSAIC_TILE_FREE);
  // The probe loads tile 3 (its file is missing) and closes it back.
  EXPECT_FALSE(mos->GetTilePtr(3)->onDisk);
  const std::string path2 = dir + "/all.mmf";
  WriteAll(path2, Master("#MosaicType:\tHF\n#nPxlsX:\t64\n#nPxlsY:\t64\n#nMapsX:\t2\n#nMapsY:\t2\n"
                         "#SubMapSize:\t32\n"));
  CMapWrap all;
  ASSERT_TRUE(all.LoadMosaic(path2.c_str()));
  // With no TileState line at all, every tile is taken as stored. A single such line, as in the
  // first file, turns the unlisted tiles into free ones.
  EXPECT_EQ(Mosaic(all)->GetTileState(1), MOSAIC_TILE_SAVED);
}

TEST_F(MosaicFileTest, InvertYNamesTileFilesFromTheBottomAndLoadsThemBack) {
  CVar* fmt = fx.Format(MAPTYPE_BYTE);
  CVarList* options = nullptr;
  ASSERT_TRUE(fmt->As<CFileConfig>()->GetOptionList(&options));
  CVar* inv = nullptr;
  ASSERT_TRUE(options->GetOrCreateEx(VarID_bool, "InvertY", &inv));
  // The option is set on the format before the map is made and stays set for the load further
  // down, so writer and reader turn the rows round in the same way.
  ASSERT_TRUE(inv->Set(true));
  const std::string master = dir + "/Inv";
  {
    CMapWrap m;
    ASSERT_TRUE(m.InitMosaic(64, 64, 16, MAPTYPE_BYTE, "Inv", master.c_str(), fmt, 1.0f, false, false));
    const uint8_t v = 42;
    // Pixel (33, 1) is in tile column 2, row 0. With 64 / 16 = 4 rows, row 0 is named from the
    // bottom as 4 - 1 - 0 = 3, hence _x2y3.
    ASSERT_TRUE(m.SetPixel(2 * 16 + 1, 1, &v));
    ASSERT_TRUE(m.FreeMap(false));
  }
  EXPECT_TRUE(FileExists(master + "_x2y3.tfm"));
  EXPECT_FALSE(FileExists(master + "_x2y0.tfm"));
  CMapWrap back;
  ASSERT_TRUE(back.LoadMosaic((master + ".mmf").c_str()));
  uint8_t v = 0;
  ASSERT_TRUE(back.GetPixel(2 * 16 + 1, 1, &v));
  EXPECT_EQ(v, 42);
}

TEST_F(MosaicFileTest, SaveAsCopiesTilesToTheNewName) {
  CMapWrap m;
  ASSERT_TRUE(
      m.InitMosaic(64, 32, 32, MAPTYPE_BYTE, "S", (dir + "/S").c_str(), fx.Format(MAPTYPE_BYTE), 1.0f, false, false));
  const uint8_t v = 7;
  ASSERT_TRUE(m.SetPixel(0, 0, &v));
  // Nothing was saved before this, so the edited tile exists in memory alone. The second tile was
  // never touched and gets no file.
  ASSERT_TRUE(m.SaveMosaicAs((dir + "/sub/T").c_str()));
  EXPECT_EQ(m.GetFileName(), dir + "/sub/T.mmf");
  EXPECT_TRUE(FileExists(dir + "/sub/T_x0y0.tfm"));
  EXPECT_FALSE(FileExists(dir + "/sub/T_x1y0.tfm"));
  EXPECT_TRUE(FileExists(dir + "/sub/T.mmf"));
  // The old place is not written: the tile went straight to the new name.
  EXPECT_FALSE(FileExists(dir + "/S_x0y0.tfm"));
  EXPECT_FALSE(FileExists(dir + "/S.mmf"));
  ASSERT_TRUE(m.FreeMap(false));
  CMapWrap back;
  ASSERT_TRUE(back.LoadMosaic((dir + "/sub/T.mmf").c_str()));
  uint8_t out = 0;
  ASSERT_TRUE(back.GetPixel(0, 0, &out));
  EXPECT_EQ(out, 7);
}

// Save as out of a folder that cannot be written: tiles in memory (edited)
// and tiles on disk arrive at the new place, the old place is not written,
// and a new place that cannot be written leaves the mosaic where it was.
TEST_F(MosaicFileTest, SaveAsCopiesWithoutWritingTheOldPlace) {
  const std::string old = fx.Dir("ro"), fresh = fx.Dir("new"), full = fx.Dir("full");
  CMapWrap m;
  ASSERT_TRUE(
      m.InitMosaic(64, 64, 16, MAPTYPE_BYTE, "R", (old + "/R").c_str(), fx.Format(MAPTYPE_BYTE), 1.0f, false, true));
  // Two cached tiles out of 16 force evictions while the map is filled, so the later save as meets
  // tiles in memory as well as tiles on disk.
  ASSERT_TRUE(m.SetMosaicCacheSize(2));
  std::vector<uint8_t> expect(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The largest value is 63 + 3 * 63 = 252, so nothing wraps in a byte. The edits to 250 and
      // 77 below differ from what this gives at their places.
      expect[size_t(y * 64 + x)] = uint8_t(x + 3 * y);
      ASSERT_TRUE(m.SetPixel(x, y, &expect[size_t(y * 64 + x)]));
    }
  ASSERT_TRUE(m.SaveMosaic(false));
  // Edits in three tiles: the cache holds two, so the first one is written
  // to the old place by eviction, before the save as.
  for (auto [x, y] : {std::pair{1, 1}, {40, 50}, {17, 33}}) {
    expect[size_t(y * 64 + x)] = 250;
    ASSERT_TRUE(m.SetPixel(x, y, &expect[size_t(y * 64 + x)]));
  }
  // Taken after the edits, because their eviction may still write to the old folder. From here on
  // that folder must not change.
  CFolderSnapshot before;
  before.AddFolder(old);
  // Guards the final comparison: an empty snapshot would have nothing to compare.
  ASSERT_GT(before.Count(), 10u);
  fx.Provider().FailUnder(old + "/");  // the old folder cannot be written
  CReportCapture rep;
  // A new place that cannot be written either: the save fails, nothing moves.
  fx.Provider().FailUnder(full + "/");
  EXPECT_FALSE(m.SaveMosaicAs((full + "/T").c_str()));
  EXPECT_NE(rep.AllErrors().find("CMosaicMap::SaveMosaicAs error\r\n - SaveTile failed"), std::string::npos);
  // The name is still the old one after the failure, so the second attempt below starts from an
  // unmoved mosaic.
  EXPECT_EQ(m.GetFileName(), old + "/R.mmf");
  EXPECT_FALSE(FileExists(full + "/T.mmf"));
  ASSERT_TRUE(m.SaveMosaicAs((fresh + "/T").c_str())) << rep.AllErrors();
  EXPECT_EQ(m.GetFileName(), fresh + "/T.mmf");
  // Edits after the move go to the new place when tiles are evicted.
  expect[size_t(60 * 64 + 60)] = 77;
  // The loop after this reads one pixel in each of the 16 tiles. With room for two, that pushes
  // the edited tile out, and its write has to go to the new folder because the old one refuses
  // writes.
  ASSERT_TRUE(m.SetPixel(60, 60, &expect[size_t(60 * 64 + 60)]));
  for (int y = 0; y < 64; y += 16)
    for (int x = 0; x < 64; x += 16) {
      uint8_t v = 0;
      ASSERT_TRUE(m.GetPixel(x, y, &v));
    }
  ASSERT_TRUE(m.FreeMap(false));
  EXPECT_EQ(before.Changes(), "");
  fx.Provider().FailUnder("");
  CMapWrap back;
  ASSERT_TRUE(back.LoadMosaic((fresh + "/T.mmf").c_str()));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t v = 0;
      ASSERT_TRUE(back.GetPixel(x, y, &v));
      ASSERT_EQ(v, expect[size_t(y * 64 + x)]) << x << "," << y;
    }
}

TEST_F(MosaicFileTest, FormatChangeRewritesStoredTiles) {
  CMapWrap m;
  ASSERT_TRUE(
      m.InitMosaic(64, 32, 32, MAPTYPE_BYTE, "F", (dir + "/F").c_str(), fx.Format(MAPTYPE_BYTE), 1.0f, false, false));
  const uint8_t v = 3;
  ASSERT_TRUE(m.SetPixel(33, 0, &v));
  CVar* other = fx.Format(MAPTYPE_BYTE, "tf2");
  // There is no save before the change. The tile ends up in both formats: the new file is added
  // and the old one is not deleted.
  ASSERT_TRUE(m.SetFormat(other));
  EXPECT_TRUE(FileExists(dir + "/F_x1y0.tf2"));
  EXPECT_TRUE(FileExists(dir + "/F_x1y0.tfm"));
  CMosaicMap* mos = Mosaic(m);
  EXPECT_STREQ(mos->GetMapFileExt(), "tf2");
  ASSERT_TRUE(m.FreeMap(false));
  CMapWrap back;
  // The load is given no format, so the extension tf2 has to come from the master file.
  ASSERT_TRUE(back.LoadMosaic((dir + "/F.mmf").c_str()));
  uint8_t out = 0;
  ASSERT_TRUE(back.GetPixel(33, 0, &out));
  EXPECT_EQ(out, 3);
}

TEST_F(MosaicFileTest, NonMosaicFormatRefused) {
  // Every flag but the mosaic one is set, so the refusal can be put down to that flag.
  CVar* flatOnly = fx.Provider().AddFormat(nullptr, MAPTYPE_WORD, "flt", FFF_ALL & ~FFF_MOSAIC);
  ASSERT_NE(flatOnly, nullptr);
  CMapWrap m;
  CReportCapture rep;
  EXPECT_FALSE(m.InitMosaic(64, 32, 32, MAPTYPE_WORD, "N", (dir + "/N").c_str(), flatOnly, 1.0f, false, false));
  EXPECT_NE(rep.AllErrors().find("File format 'flt' is not mosaic-friendly"), std::string::npos);
  EXPECT_FALSE(m.IsInit());
}

}  // namespace
}  // namespace vorn
