// Map and tile transfers through a format plug-in's driver, with the
// in-process test provider standing in for a loaded .qev.
#include "maps/formats/FormatDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/VarList.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/core/HeadlessHost.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

// Reads in binary so that two results can be compared byte for byte. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Gives each test one format with extension tfm and one map, both named HF, and a capture of what
// gets logged or reported. Tests call the transfer methods through m_format, or on m_provider
// directly where the driver's own checks are the subject, then compare the map, the provider's
// record of calls and the captured messages.
class FormatDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The provider has to be installed before it can add a format, and the map has to exist before
    // its var can be fetched. Each step is asserted because the tests use the pointers without
    // checking them.
    ASSERT_TRUE(m_provider.Install());
    m_formatVar = m_provider.AddFormat("HF", 0, "tfm");
    ASSERT_NE(m_formatVar, nullptr);
    m_format = m_formatVar->As<CFileConfig>();
    ASSERT_TRUE(GetOrCreateMap("HF", &m_map));
    ASSERT_TRUE(GetMapVar("HF", &m_mapVar));
    m_dir = m_app.Root();
  }
  // A 4x3 heightfield with a ramp of values starting at base.
  static void FillRamp(CMapWrap& map, float base) {
    for (int y = 0; y < map.GetHeight(); ++y)
      for (int x = 0; x < map.GetWidth(); ++x) {
        // The row goes into the tens and the column into the units, so a value tells its own
        // place: with base 100, pixel (3, 2) holds 100 + 2 * 10 + 3 = 123. A transfer that swapped
        // axes or shifted rows would show up in a single pixel.
        const float v = base + float(y * 10 + x);
        map.SetPixel(x, y, &v);
      }
  }
  static float PixelAt(CMapWrap& map, int x, int y) {
    // Ramps here start at zero or above, so a -1 that comes back means GetPixel wrote nothing.
    float v = -1.0f;
    map.GetPixel(x, y, &v);
    return v;
  }
  std::string File(const char* name) const { return m_dir + "/" + name; }
  // A file of the provider's form holding a ramp from base.
  std::string MakeFile(const char* name, float base) {
    CMapWrap src;
    // The scale of 2 differs from the 1 that tests give to the map they set up themselves, so a
    // scale of 2 after a load can be traced to the file.
    src.InitMap(4, 3, MAPTYPE_HF, 2.0f, false);
    FillRamp(src, base);
    const std::string path = File(name);
    // EXPECT, since an ASSERT cannot be used in a function that returns a value. The path is
    // returned even if writing failed.
    EXPECT_TRUE(CTestFormatProvider::WriteMapFile(path, src));
    return path;
  }

  // Members are built in this order and destroyed in reverse, so the host is there before the
  // provider and the report capture and outlives both.
  CHeadlessHost m_app;
  CTestFormatProvider m_provider;
  CReportCapture m_reports;
  // The pointers below are borrowed: the fixture fills them in SetUp and never deletes them.
  CVar* m_formatVar = nullptr;
  CFileConfig* m_format = nullptr;
  CMapWrap* m_map = nullptr;
  CVar* m_mapVar = nullptr;
  std::string m_dir;
};

TEST_F(FormatDriverTest, LoadWithUpdateRecordsFileFormatAndFlags) {
  const std::string path = MakeFile("a.tfm", 100.0f);
  // Set beforehand so that finding the flag cleared below proves that the load cleared it.
  m_map->SetMapFlag(MAPFLAG_IsModified, true);
  ASSERT_TRUE(m_format->LoadMapFile(m_mapVar, path.c_str(), MAPTYPE_HF, m_formatVar, true, false));
  EXPECT_TRUE(m_map->IsInitAs(MAPTYPE_HF));
  EXPECT_EQ(m_map->GetWidth(), 4);
  EXPECT_EQ(m_map->GetHorizScale(), 2.0f);
  // Base 100 plus 2 * 10 + 3, so the last pixel of the 4x3 map came from the file.
  EXPECT_EQ(PixelAt(*m_map, 3, 2), 123.0f);
  EXPECT_TRUE(m_map->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_TRUE(m_map->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_FALSE(m_map->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_EQ(m_map->GetFileName(), path);
  ASSERT_NE(m_map->GetFormat(), nullptr);
  EXPECT_EQ(m_map->GetFormat()->As<CFileConfig>()->FileExt, "tfm");
  EXPECT_EQ(m_map->GetMapName(), "HF");

  const auto calls = m_provider.Calls();
  // Exactly one call: the driver must not try the plain entry as well once the 2-form has
  // succeeded.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].entry, EExtFileEntry::LoadMapFile2) << "the 2-form is preferred";
  EXPECT_TRUE(calls[0].setFile);
  EXPECT_EQ(calls[0].mapType, MAPTYPE_HF);
  EXPECT_FALSE(calls[0].hadProgress);
  EXPECT_EQ(calls[0].formatVar, m_formatVar);
  EXPECT_TRUE(m_reports.Errors().empty());
}

TEST_F(FormatDriverTest, LoadWithoutUpdateOnlyMarksReady) {
  const std::string path = MakeFile("a.tfm", 0.0f);
  // A name given in advance shows that the load leaves the recorded file alone. With an empty
  // name, a load that cleared it would go unnoticed.
  m_map->SetFileName("/old/name.tfm");
  ASSERT_TRUE(m_format->LoadMapFile(m_mapVar, path.c_str(), 0, m_formatVar, false, false));
  EXPECT_TRUE(m_map->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_FALSE(m_map->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(m_map->GetFileName(), "/old/name.tfm");
  EXPECT_EQ(m_map->GetFormat(), nullptr);
}

TEST_F(FormatDriverTest, FailedLoadKeepsThePreviousPixels) {
  // The old ramp starts at 500 and the file's at 0, so any pixel that leaked in from the failed
  // load would be far off.
  ASSERT_TRUE(m_map->InitMap(4, 3, MAPTYPE_HF, 1.0f, false));
  FillRamp(*m_map, 500.0f);
  m_map->SetMapFlag(MAPFLAG_IsModified, true);
  const std::string good = MakeFile("good.tfm", 0.0f);

  // Only the first call is made to fail. The file itself is good, so the failure comes from the
  // entry's result and not from the content.
  m_provider.FailCall(EExtFileEntry::LoadMapFile2, 1);
  EXPECT_FALSE(m_format->LoadMapFile(m_mapVar, good.c_str(), MAPTYPE_HF, m_formatVar, true, false));
  EXPECT_TRUE(
      MsgsContain(m_reports.Logs(), "CExtDLL::LoadMapFile error\r\n - call to DLL function 'LoadMapFile2' failed"));
  EXPECT_TRUE(m_reports.Errors().empty()) << "a failed load is only logged";

  // A file the provider cannot read fails the same way.
  std::ofstream(File("bad.tfm")) << "not a map";
  // This is the second call, which the injected failure no longer covers; here the file's text is
  // what makes it fail.
  EXPECT_FALSE(m_format->LoadMapFile(m_mapVar, File("bad.tfm").c_str(), MAPTYPE_HF, m_formatVar, true, false));

  EXPECT_TRUE(m_map->IsInitAs(MAPTYPE_HF));
  EXPECT_EQ(PixelAt(*m_map, 0, 0), 500.0f);
  // 500 + 23, the last pixel of the old ramp. The file would have given 23.
  EXPECT_EQ(PixelAt(*m_map, 3, 2), 523.0f);
  EXPECT_TRUE(m_map->GetMapFlag(MAPFLAG_IsModified)) << "a failure changes no flag";
  EXPECT_FALSE(m_map->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(m_map->GetFileName(), "");
}

TEST_F(FormatDriverTest, PlainLoadEntryGetsNoUpdateFlagButTheMapIsStillRecorded) {
  // Without the 2-form the driver falls back to the plain entry. The request still asks for an
  // update, but the call is recorded without that flag, while the map ends up saved and named all
  // the same.
  m_provider.SetExported(EExtFileEntry::LoadMapFile2, false);
  const std::string path = MakeFile("a.tfm", 0.0f);
  ASSERT_TRUE(m_format->LoadMapFile(m_mapVar, path.c_str(), MAPTYPE_HF, m_formatVar, true, false));
  const auto calls = m_provider.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].entry, EExtFileEntry::LoadMapFile);
  EXPECT_FALSE(calls[0].setFile);
  EXPECT_TRUE(m_map->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(m_map->GetFileName(), path);
}

TEST_F(FormatDriverTest, SaveWithUpdateRecordsTheFile) {
  ASSERT_TRUE(m_map->InitMap(4, 3, MAPTYPE_HF, 1.0f, false));
  FillRamp(*m_map, 7.0f);
  m_map->SetMapFlag(MAPFLAG_IsModified, true);
  const std::string path = File("out.tfm");
  ASSERT_TRUE(m_format->SaveMapFile(m_mapVar, path.c_str(), m_formatVar, true, false));
  EXPECT_FALSE(m_map->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_TRUE(m_map->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(m_map->GetFileName(), path);
  ASSERT_NE(m_map->GetFormat(), nullptr);
  // The last call is looked at, since the provider's list keeps calls in the order they were made.
  EXPECT_EQ(m_provider.Calls().back().entry, EExtFileEntry::SaveMapFile2);

  // The file is read into a separate map by the provider's own reader, so the check depends
  // neither on the driver's load nor on pixels still held in m_map. Pixel (2, 1) is 7 + 10 + 2 =
  // 19.
  CMapWrap back;
  ASSERT_TRUE(CTestFormatProvider::ReadMapFile(path, MAPTYPE_HF, back));
  EXPECT_EQ(PixelAt(back, 2, 1), 19.0f);
}

TEST_F(FormatDriverTest, SaveWithoutUpdateIsAnExport) {
  ASSERT_TRUE(m_map->InitMap(2, 2, MAPTYPE_HF, 1.0f, false));
  m_map->SetMapFlag(MAPFLAG_IsModified, true);
  // Hiding the 2-form covers the plain save entry too. With update off, the map must stay
  // modified, unsaved and unnamed, as its own content still has no file.
  m_provider.SetExported(EExtFileEntry::SaveMapFile2, false);
  ASSERT_TRUE(m_format->SaveMapFile(m_mapVar, File("x.tfm").c_str(), m_formatVar, false, false));
  EXPECT_EQ(m_provider.Calls().back().entry, EExtFileEntry::SaveMapFile);
  EXPECT_TRUE(m_map->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FALSE(m_map->GetMapFlag(MAPFLAG_IsSaved));
  EXPECT_EQ(m_map->GetFileName(), "");
}

TEST_F(FormatDriverTest, FailedSaveIsReportedAndKeepsTheOldFile) {
  ASSERT_TRUE(m_map->InitMap(2, 2, MAPTYPE_HF, 1.0f, false));
  // MakeFile writes through the provider's static helper and not through the save entry, so the
  // failure set up below cannot affect it.
  const std::string path = MakeFile("keep.tfm", 1.0f);
  const std::string before = ReadBytes(path);
  m_map->SetMapFlag(MAPFLAG_IsModified, true);
  m_provider.FailAlways(EExtFileEntry::SaveMapFile2, true);
  EXPECT_FALSE(m_format->SaveMapFile(m_mapVar, path.c_str(), m_formatVar, true, false));
  // Unlike a failed load, which is only logged, a failed save goes to the error reports.
  EXPECT_EQ(m_reports.Errors(),
            std::vector<std::string>{"CExtDLL::SaveMapFile error\r\n - call to DLL function 'SaveMapFile2' failed"});
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(m_map->GetMapFlag(MAPFLAG_IsModified));
}

TEST_F(FormatDriverTest, PluginExceptionsAreCaught) {
  ASSERT_TRUE(m_map->InitMap(2, 2, MAPTYPE_HF, 1.0f, false));
  m_provider.ThrowOnCall(EExtFileEntry::SaveMapFile2, 1);
  m_provider.ThrowOnCall(EExtFileEntry::LoadMapFile2, 1);
  m_provider.ThrowOnCall(EExtFileEntry::SaveTileFile, 1);
  // Only the address matters: it gives a non-null tile handle, and the test never reads a tile
  // through it.
  int tile = 0;
  EXPECT_FALSE(m_format->SaveMapFile(m_mapVar, File("t.tfm").c_str(), m_formatVar, true, false));
  EXPECT_FALSE(m_format->LoadMapFile(m_mapVar, File("t.tfm").c_str(), 0, m_formatVar, true, false));
  EXPECT_FALSE(
      m_format->SaveTileFile(m_mapVar, reinterpret_cast<MosaicTile*>(&tile), File("t_x0y0.tfm").c_str(), m_formatVar));
  // The reports follow the order of the three calls above. A throwing load is reported as an
  // error, although a load that merely returns failure is just logged.
  EXPECT_EQ(m_reports.Errors(), (std::vector<std::string>{"CExtDLL::SaveMapFile exception, skipping",
                                                          "CExtDLL::LoadMapFile exception, skipping",
                                                          "CExtDLL::SaveTileFile exception, skipping"}));
  EXPECT_TRUE(m_map->IsInit());
}

TEST_F(FormatDriverTest, MissingEntryPoints) {
  // Hides the 2-forms together with the plain ones, so there is nothing left to fall back to.
  for (int e = 0; e < int(EExtFileEntry::Count); ++e) m_provider.SetExported(EExtFileEntry(e), false);
  int tile = 0;
  MosaicTile* t = reinterpret_cast<MosaicTile*>(&tile);
  // Called on the provider itself. The arguments are valid, so the missing entry is the sole
  // reason for each refusal.
  EXPECT_FALSE(m_provider.LoadMapFile(m_mapVar, "f", 0, m_formatVar, false, false));
  EXPECT_FALSE(m_provider.SaveMapFile(m_mapVar, "f", m_formatVar, false, false));
  EXPECT_FALSE(m_provider.LoadTileFile(m_mapVar, t, "f", m_formatVar));
  EXPECT_FALSE(m_provider.SaveTileFile(m_mapVar, t, "f", m_formatVar));
  EXPECT_EQ(m_reports.Errors(),
            (std::vector<std::string>{"CExtDLL::LoadMapFile error\r\n - NULL handle to DLL procedure",
                                      "CExtDLL::SaveMapFile error\r\n - NULL handle to DLL procedure",
                                      "CExtDLL::LoadTileFile error\r\n - NULL handle to DLL procedure",
                                      "CExtDLL::SaveTileFile error\r\n - NULL handle to DLL procedure"}));
}

TEST_F(FormatDriverTest, ArgumentChecks) {
  // An int var serves both as a map var that holds no map and as a format var of the wrong type.
  CVar notAMap;
  notAMap.Create(VarID_int, "n");
  // Each case spoils one argument and keeps the other valid, so the expected reason can only come
  // from that argument.
  struct SCase {
    CVar* map;
    CVar* format;
    const char* reason;
  } cases[] = {
      {nullptr, m_formatVar, "invalid map var wrapper"},
      {&notAMap, m_formatVar, "cannot get map handle"},
      {m_mapVar, nullptr, "invalid format var wrapper"},
      {m_mapVar, &notAMap, "format var wrapper is wrong type"},
  };
  for (const SCase& c : cases) {
    // The error list is compared whole, so what an earlier case left behind would break the
    // comparison.
    m_reports.Clear();
    EXPECT_FALSE(m_provider.LoadMapFile(c.map, "f", 0, c.format, true, false));
    EXPECT_FALSE(m_provider.SaveMapFile(c.map, "f", c.format, true, false));
    EXPECT_EQ(m_reports.Errors(),
              (std::vector<std::string>{std::string("CExtDLL::LoadMapFile error\r\n - ") + c.reason,
                                        std::string("CExtDLL::SaveMapFile error\r\n - ") + c.reason}));
  }
  m_reports.Clear();
  int tile = 0;
  // One bad argument per call again: the tile, then the map, then the format.
  EXPECT_FALSE(m_provider.SaveTileFile(m_mapVar, nullptr, "f", m_formatVar));
  EXPECT_FALSE(m_provider.LoadTileFile(nullptr, reinterpret_cast<MosaicTile*>(&tile), "f", m_formatVar));
  EXPECT_FALSE(m_provider.LoadTileFile(m_mapVar, reinterpret_cast<MosaicTile*>(&tile), "f", &notAMap));
  EXPECT_EQ(m_reports.Errors(),
            (std::vector<std::string>{"CExtDLL::SaveTileFile error\r\n - invalid tile handle",
                                      "CExtDLL::LoadTileFile error\r\n - invalid map var wrapper",
                                      "CExtDLL::LoadTileFile error\r\n - format var wrapper is wrong type"}));
  for (int e = 0; e < int(EExtFileEntry::Count); ++e)
    EXPECT_EQ(m_provider.CallCount(EExtFileEntry(e)), 0) << "no call reaches the plug-in";
}

TEST_F(FormatDriverTest, TheThirdTileSaveFails) {
  // Tile pixels come from the test: a 2x2 tile of bytes per call.
  m_provider.SetTileAccess(
      [](CVar*, MosaicTile*, int& w, int& h, int& ps, std::vector<uint8_t>& px) {
        // Four bytes match the size given: 2 * 2 pixels of 1 byte each.
        w = h = 2;
        ps = 1;
        px = {1, 2, 3, 4};
        return true;
      },
      [](CVar*, MosaicTile*, int w, int h, int ps, const std::vector<uint8_t>& px) {
        // The loading side accepts only the same size and bytes that the saving side handed out,
        // so a successful LoadTileFile below proves the round trip through the file.
        return w == 2 && h == 2 && ps == 1 && px == std::vector<uint8_t>{1, 2, 3, 4};
      });
  // Counts calls of this entry from one, so the tile at index 2 fails and the one after it goes
  // through again.
  m_provider.FailCall(EExtFileEntry::SaveTileFile, 3);
  int tiles[4] = {};
  std::vector<bool> results;
  for (int i = 0; i < 4; ++i) {
    const std::string name = File(("t_x" + std::to_string(i) + "y0.tfm").c_str());
    results.push_back(
        m_format->SaveTileFile(m_mapVar, reinterpret_cast<MosaicTile*>(&tiles[i]), name.c_str(), m_formatVar));
  }
  EXPECT_EQ(results, (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(m_reports.Errors(),
            std::vector<std::string>{"CExtDLL::SaveTileFile error\r\n - call to DLL function 'SaveTileFile' failed"});
  // Had the failed call been left out of the record, index 2 would hold the fourth tile instead.
  EXPECT_EQ(m_provider.Calls()[2].tile, reinterpret_cast<MosaicTile*>(&tiles[2]));
  EXPECT_TRUE(m_format->LoadTileFile(m_mapVar, reinterpret_cast<MosaicTile*>(&tiles[0]), File("t_x0y0.tfm").c_str(),
                                     m_formatVar));
  EXPECT_FALSE(m_format->LoadTileFile(m_mapVar, reinterpret_cast<MosaicTile*>(&tiles[2]), File("t_x2y0.tfm").c_str(),
                                      m_formatVar))
      << "the failed save wrote no file";
}

}  // namespace
}  // namespace vorn
