// Strata.qev through the real loader: its formats registered with the host,
// maps and mosaic tiles saved and loaded through the host's format calls,
// bad files refused with the old pixels kept, shutdown and reload.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <cpl_error.h>

#include "core/VarList.h"
#include "extensions/hostapi/HostApiFormat.h"
#include "maps/FileConfig.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/core/FullDisk.h"
#include "support/core/ReportRecorder.h"
#include "support/extensions/LoaderHost.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// The default of the Precision option, which the registration test reads back from the hfz
// descriptor. Rounding to steps of 0.01 m moves an altitude by at most half a step, 0.005 m.
constexpr float kPrecision = 0.01f;

std::string All(const CReportRecorder& rec) {
  std::string all;
  for (const std::string& e : rec.Errors()) all += e + "\n";
  return all;
}

// The members are constructed before SetUp runs, so the recorder already exists when the plug-in
// is loaded and a failed load can print its messages. Each test gets its own host, its own loaded
// plug-in and its own folder below the host's root.
class StrataPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.Install("Strata", std::string(VORN_EXT_DIR) + "/Strata.qev");
    ASSERT_TRUE(host.Manager().LoadDLL("Strata")) << All(rec);
    dir = fs::path(host.Root()) / "strata";
    fs::create_directories(dir);
  }

  // The descriptor variable of a project list ("Heightfield") or generic
  // type, by extension.
  static CVar* Format(const char* list, int type, const char* ext) { return GetFormatByExt(list, type, ext); }
  // Gives null both for a missing variable and for one that holds no CFileConfig, so Save and Load
  // simply return false when a format was not found.
  static CFileConfig* Config(CVar* var) { return var ? var->As<CFileConfig>() : nullptr; }

  std::string File(const std::string& name) const { return (dir / name).string(); }

  // Wraps the caller's map in a short-lived variable, the form in which the host's format calls
  // take it. The map is detached before the variable goes out of scope, since it belongs to the
  // caller and usually lives on the test's stack.
  bool Save(CMapWrap& map, const std::string& path, CVar* format) {
    CVar var;
    var.Create(VarID_map, "M", &map);
    const bool ok = Config(format) && Config(format)->SaveMapFile(&var, path.c_str(), format, false, true);
    var.DetachData();
    return ok;
  }
  // Mirrors Save, with the wanted map type as an extra argument. The type is separate from the
  // format because a file may hold something else: the grey PNG test asks for MAPTYPE_HF from a
  // file of bytes or words.
  bool Load(CMapWrap& map, const std::string& path, int type, CVar* format) {
    CVar var;
    var.Create(VarID_map, "M", &map);
    const bool ok = Config(format) && Config(format)->LoadMapFile(&var, path.c_str(), type, format, false, true);
    var.DetachData();
    return ok;
  }

  CLoaderHost host;
  CReportRecorder rec;
  fs::path dir;
};

// A flat map of the type with reproducible pixels: heightfields from -500
// to 2000 m, every other type random bytes (which also exercises the
// packed records' float fields bit for bit).
void FillMap(CMapWrap& map, int type, int w, int h, unsigned seed) {
  // A fatal assertion in a helper leaves only the helper, so after a failed InitMap the calling
  // test runs on. The same seed, type and size give the same pixels again.
  ASSERT_TRUE(map.InitMap(w, h, type, 2.5f, false));
  std::mt19937 rng(seed);
  auto* px = static_cast<uint8_t*>(map.GetDataPtr());
  if (type == MAPTYPE_HF) {
    std::uniform_real_distribution<float> alt(-500.0f, 2000.0f);
    auto* f = reinterpret_cast<float*>(px);
    for (int64_t i = 0; i < int64_t(w) * h; ++i) f[i] = alt(rng);
    // Pins both ends of the range, whatever the generator drew. The TER tolerance assumes a span
    // of exactly 2500 m, and random values alone would stop short of it. The map needs at least
    // two pixels for this.
    f[0] = -500.0f;
    f[1] = 2000.0f;
    return;
  }
  for (int64_t i = 0; i < int64_t(w) * h * map.GetPixelSize(); ++i) px[i] = uint8_t(rng());
}

TEST_F(StrataPluginTest, RegistersItsFormatsWithTheHost) {
  // A row with a list name is looked up in that project list with type 0. A row with a null list
  // is looked up among the generic formats by its map type.
  const struct {
    const char* list;
    int type;
    const char* ext;
    int32_t flags;
  } rows[] = {
      {"Heightfield", 0, "tif", FFF_ALL},
      {"Heightfield", 0, "hfz", FFF_ALL},
      {"Heightfield", 0, "hf2.gz", FFF_ALL},
      {"Heightfield", 0, "ter", FFF_ALL},
      {"Heightfield", 0, "png", FFF_MAPLOAD | FFF_MAPSAVE},
      {"Heightfield", 0, "jpg", FFF_MAPLOAD},
      {"Salinity map", 0, "bt", FFF_ALL},
      {"Design map", 0, "smf", FFF_ALL},
      {"Water map", 0, "wmf", FFF_ALL},
      {"Terrain normals", 0, "png", FFF_ALL},
      {"Texture map", 0, "tga", FFF_MAPLOAD},
      {nullptr, MAPTYPE_HF, "hf2", FFF_ALL},
      {nullptr, MAPTYPE_RGB, "png", FFF_ALL},
      {nullptr, MAPTYPE_TN, "bmp", FFF_MAPLOAD},
      {nullptr, MAPTYPE_BYTE, "bmp", FFF_ALL},
      {nullptr, MAPTYPE_AuxWM, "smf", FFF_ALL},
      {nullptr, MAPTYPE_WORD, "tif", FFF_ALL},
  };
  for (const auto& row : rows) {
    // Config turns a missing descriptor into null, so the assertion below stops the test before fc
    // is used.
    CFileConfig* fc = Config(Format(row.list, row.type, row.ext));
    ASSERT_NE(fc, nullptr) << (row.list ? row.list : "generic") << " " << row.ext;
    EXPECT_EQ(fc->PluginName, "Strata") << row.ext;
    EXPECT_TRUE(fc->IsPluginFormat);
    // The flags are compared as a whole, not bit by bit, so a format that offers more than its row
    // says fails as well. The jpg row, for example, must load maps and do nothing else.
    EXPECT_EQ(fc->Flags, row.flags) << (row.list ? row.list : "generic") << " " << row.ext;
    EXPECT_FALSE(fc->InfoStr.empty()) << row.ext;
  }
  // The heightfield's list starts with the lossless default.
  CVarList* list = nullptr;
  ASSERT_TRUE(GetFormatList("HF", 0, &list));
  ASSERT_GT(list->GetCount(), 0);
  EXPECT_EQ(list->At(0)->GetName(), "TIF");
  float precision = 0;
  ASSERT_TRUE(Config(Format("Heightfield", 0, "hfz"))->GetOptionValue("Precision", VarID_float, &precision));
  EXPECT_FLOAT_EQ(precision, kPrecision);
  EXPECT_TRUE(rec.Errors().empty()) << All(rec);
}

// How a round trip must come back.
enum class EMatch { Bytes, Exact, HalfPrecision, TerStep };
// Largest altitude error of a heightfield round trip (-500 ... 2000 m).
float ToleranceOf(EMatch match) {
  // HalfPrecision allows 0.01 / 2 + 0.0001 = 0.0051 m. TerStep allows one step of a 16-bit scale
  // over the 2500 m range, 2500 / 65535 = 0.0381 m, plus 0.001 m. The small additions leave room
  // for float rounding. Bytes and Exact allow no error at all.
  switch (match) {
    case EMatch::HalfPrecision: return kPrecision / 2 + 1e-4f;
    case EMatch::TerStep: return 2500.0f / 65535.0f + 1e-3f;
    default: return 0.0f;
  }
}

TEST_F(StrataPluginTest, MapsRoundTripThroughTheHostsFormatCalls) {
  // The genericType column serves only the format lookup and stays 0 where a list is named. The
  // type column is what the map is created with and what the load asks for.
  const struct {
    const char* list;
    int genericType;
    int type;
    const char* ext;
    EMatch match;
  } rows[] = {
      {"Heightfield", 0, MAPTYPE_HF, "tif", EMatch::Exact},
      {"Heightfield", 0, MAPTYPE_HF, "bt", EMatch::Exact},
      {"Heightfield", 0, MAPTYPE_HF, "hfz", EMatch::HalfPrecision},
      {"Heightfield", 0, MAPTYPE_HF, "hf2", EMatch::HalfPrecision},
      {"Heightfield", 0, MAPTYPE_HF, "hf2.gz", EMatch::HalfPrecision},
      {"Heightfield", 0, MAPTYPE_HF, "ter", EMatch::TerStep},
      {"Design map", 0, MAPTYPE_DM, "smf", EMatch::Bytes},
      {"Attributes map", 0, MAPTYPE_AM, "smf", EMatch::Bytes},
      {"Water map", 0, MAPTYPE_WM, "wmf", EMatch::Bytes},
      {"Texture map", 0, MAPTYPE_RGB, "png", EMatch::Bytes},
      {"Light map", 0, MAPTYPE_RGB, "tif", EMatch::Bytes},
      {"Terrain normals", 0, MAPTYPE_TN, "png", EMatch::Bytes},
      {nullptr, MAPTYPE_BYTE, MAPTYPE_BYTE, "png", EMatch::Bytes},
      {nullptr, MAPTYPE_WORD, MAPTYPE_WORD, "png", EMatch::Bytes},
      {nullptr, MAPTYPE_DWORD, MAPTYPE_DWORD, "smf", EMatch::Bytes},
  };
  unsigned seed = 1;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.list ? row.list : "generic") + " " + row.ext);
    CVar* format = Format(row.list, row.genericType, row.ext);
    ASSERT_NE(format, nullptr);
    CMapWrap original;
    // Width and height are both odd and differ from each other, so mixed-up axes or a wrong row
    // length would show. The seed is raised here, before the path is built: the first row fills
    // with seed 1 and saves to map2.tif, and every row gets its own file name.
    FillMap(original, row.type, 131, 67, seed++);
    const std::string path = File("map" + std::to_string(seed) + "." + row.ext);
    ASSERT_TRUE(Save(original, path, format)) << All(rec);
    // Starts without any pixels, so the type and size checked below can only come from the load.
    CMapWrap loaded;
    ASSERT_TRUE(Load(loaded, path, row.type, format)) << All(rec);
    ASSERT_EQ(loaded.GetMapType(), row.type);
    ASSERT_EQ(loaded.GetWidth(), 131);
    ASSERT_EQ(loaded.GetHeight(), 67);
    const size_t bytes = size_t(131) * 67 * size_t(original.GetPixelSize());
    if (row.match == EMatch::Bytes) {
      // Compares bits, not values. The random bytes in the packed records may form NaNs, which
      // would not compare equal to themselves as floats.
      EXPECT_EQ(std::memcmp(original.GetDataPtr(), loaded.GetDataPtr(), bytes), 0);
      continue;
    }
    const float tolerance = ToleranceOf(row.match);
    const auto* a = static_cast<const float*>(original.GetDataPtr());
    const auto* b = static_cast<const float*>(loaded.GetDataPtr());
    float worst = 0;
    // Keeps only the largest error of the 8777 pixels, so a failing format reports one number and
    // not thousands of lines.
    for (size_t i = 0; i < size_t(131) * 67; ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    EXPECT_LE(worst, tolerance);
  }
  EXPECT_TRUE(rec.Errors().empty()) << All(rec);
}

// Bad files: the message names Strata and the file, the call fails, and the
// map keeps the pixels it had.
TEST_F(StrataPluginTest, BadFilesFailWithAMessageAndKeepTheMapsPixels) {
  // The type column describes the pixels that are saved and asked for, while the format is always
  // looked up by list name with type 0.
  struct SCase {
    const char* list;
    int type;
    const char* ext;
    const char* damage;  // "truncate", "flip", "garbage"
  } cases[] = {
      {"Design map", MAPTYPE_DM, "smf", "truncate"}, {"Design map", MAPTYPE_DM, "smf", "flip"},
      {"Water map", MAPTYPE_WM, "wmf", "truncate"},  {"Water map", MAPTYPE_WM, "wmf", "flip"},
      {"Heightfield", MAPTYPE_HF, "hfz", "flip"},    {"Heightfield", MAPTYPE_HF, "hf2", "truncate"},
      {"Heightfield", MAPTYPE_HF, "tif", "garbage"}, {"Texture map", MAPTYPE_RGB, "png", "garbage"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " " + c.ext + " " + c.damage);
    CVar* format = Format(c.list, 0, c.ext);
    ASSERT_NE(format, nullptr);
    CMapWrap source;
    FillMap(source, c.type, 64, 64, 7);
    const std::string path = File(std::string("bad_") + c.damage + "." + c.ext);
    ASSERT_TRUE(Save(source, path, format)) << All(rec);
    std::vector<char> bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure that the file is long enough for the damage below, which reaches 20 bytes back
    // from its end.
    ASSERT_GT(bytes.size(), 100u);
    // Keeps the first two thirds, so the header is intact and the data ends early: a file of 9000
    // bytes is cut to 6000.
    if (std::string(c.damage) == "truncate") bytes.resize(bytes.size() * 2 / 3);
    // Changes one bit in the twentieth byte from the end. The length stays the same, so a size
    // check alone cannot notice the damage.
    if (std::string(c.damage) == "flip") bytes[bytes.size() - 20] ^= 0x10;
    // Replaces the whole content with 300 equal bytes, which leaves no header to recognise.
    if (std::string(c.damage) == "garbage") bytes.assign(300, '\x5a');
    {
      // The stream lives in its own block so that it is flushed and closed before Load opens the
      // file.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    CMapWrap target;
    // The target differs from the 64 by 64 file in size and seed, so a load that touched it before
    // failing would show in its width or its pixels.
    FillMap(target, c.type, 16, 8, 99);
    std::vector<uint8_t> before(static_cast<uint8_t*>(target.GetDataPtr()),
                                static_cast<uint8_t*>(target.GetDataPtr()) + 16 * 8 * target.GetPixelSize());
    // The recorder collects over all cases. The count taken here is also the index of the first
    // message that the failing load adds.
    const size_t errors = rec.Errors().size();
    EXPECT_FALSE(Load(target, path, c.type, format));
    ASSERT_GT(rec.Errors().size(), errors);
    const std::string msg = rec.Errors()[errors];
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // message begins with the given text.
    EXPECT_EQ(msg.rfind("Strata::LoadMapFile error:\r\n - ", 0), 0u) << msg;
    EXPECT_NE(msg.find("'" + path + "'"), std::string::npos) << msg;
    // Checked before the bytes are compared, because a map of another size could be shorter than
    // the 16 by 8 pixels that memcmp reads.
    ASSERT_EQ(target.GetWidth(), 16);
    EXPECT_EQ(std::memcmp(before.data(), target.GetDataPtr(), before.size()), 0);
  }
}

TEST_F(StrataPluginTest, ASaveOnAFullDiskReportsAndLeavesTheOldFileWhole) {
  // One packed map format and two heightfield formats go through the same steps. The extension
  // decides both the format list and the type of the map.
  for (const char* ext : {"smf", "tif", "hfz"}) {
    SCOPED_TRACE(ext);
    const bool hf = std::string(ext) != "smf";
    CVar* format = Format(hf ? "Heightfield" : "Design map", 0, ext);
    CMapWrap map;
    FillMap(map, hf ? MAPTYPE_HF : MAPTYPE_DM, 140, 90, 3);
    const std::string path = File(std::string("keep.") + ext);
    ASSERT_TRUE(Save(map, path, format));
    std::ifstream in(path, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(in)), {});
    CMapWrap other;
    // Same size as the first map but another seed, so a file that was partly or wholly overwritten
    // differs from the old one.
    FillMap(other, hf ? MAPTYPE_HF : MAPTYPE_DM, 140, 90, 4);
    std::vector<std::string> errors;
    bool saved = true;
    {
      // The full disk lasts only for this block, around the one save that must fail. Its messages
      // are copied out because the object is gone when they are checked.
      CFullDisk full(64);
      ASSERT_TRUE(full.Ok());
      saved = Save(other, path, format);
      errors = full.Errors();
    }
    EXPECT_FALSE(saved);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].rfind("Strata::SaveMapFile error:\r\n - ", 0), 0u) << errors[0];
    // Reads the target again and compares it byte for byte with the content taken before the
    // failed save.
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), old);
  }
  // No temporary file is left beside the targets.
  for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().stem(), "keep") << entry.path();
}

TEST_F(StrataPluginTest, GreyPngsLoadIntoAHeightfieldAsTheirGreyValues) {
  // Bytes give altitudes from 0 to 255 and words from 0 to 65535, without scaling. A float holds
  // all of these whole numbers exactly, so the values are compared without a tolerance.
  for (int type : {MAPTYPE_BYTE, MAPTYPE_WORD}) {
    CMapWrap grey;
    FillMap(grey, type, 20, 10, 11);
    const std::string path = File("grey" + std::to_string(type) + ".png");
    ASSERT_TRUE(Save(grey, path, Format(nullptr, type, "png")));
    CMapWrap hf;
    ASSERT_TRUE(Load(hf, path, MAPTYPE_HF, Format("Heightfield", 0, "png"))) << All(rec);
    ASSERT_EQ(hf.GetMapType(), MAPTYPE_HF);
    const auto* alt = static_cast<const float*>(hf.GetDataPtr());
    for (int i = 0; i < 200; ++i) {
      const auto* px = static_cast<const uint8_t*>(grey.GetDataPtr());
      const float expect = type == MAPTYPE_BYTE ? float(px[i]) : float(reinterpret_cast<const uint16_t*>(px)[i]);
      ASSERT_EQ(alt[i], expect) << i;
    }
  }
}

TEST_F(StrataPluginTest, HeightfieldMosaicRoundTripsInEveryNativeFormat) {
  const struct {
    const char* ext;
    EMatch match;
  } rows[] = {{"tif", EMatch::Exact},
              {"bt", EMatch::Exact},
              {"hfz", EMatch::HalfPrecision},
              {"hf2", EMatch::HalfPrecision},
              {"hf2.gz", EMatch::HalfPrecision},
              {"ter", EMatch::TerStep}};
  // Tiles of 128 do not divide the map evenly. It takes 3 by 2 tiles, the last column covering
  // only 300 - 256 = 44 pixels and the last row 200 - 128 = 72, so partly filled edge tiles go
  // through every format.
  constexpr int kW = 300, kH = 200, kTile = 128;
  CMapWrap flat;
  // One flat map serves as the expected picture for all formats. It lives until the end of the
  // test, so the pointer taken from it stays valid.
  FillMap(flat, MAPTYPE_HF, kW, kH, 21);
  const auto* expect = static_cast<const float*>(flat.GetDataPtr());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ext);
    CVar* format = Format("Heightfield", 0, row.ext);
    ASSERT_NE(format, nullptr);
    const std::string master = File(std::string("mosaic_") + row.ext + "/Mosaic.mmf");
    fs::create_directories(fs::path(master).parent_path());
    {
      // The mosaic is destroyed at the end of this block. What the second map reads afterwards
      // comes from the files and not from tiles still held in memory.
      CMapWrap m;
      ASSERT_TRUE(m.InitMosaic(kW, kH, kTile, MAPTYPE_HF, "Mosaic", master.c_str(), format, 2.5f, false, true))
          << All(rec);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_TRUE(m.SetPixel(x, y, &expect[y * kW + x]));
      ASSERT_TRUE(m.SaveMosaic(true)) << All(rec);
    }
    CMapWrap back;
    // Only the master file's path is passed. Size, tiles and format have to be found from what
    // SaveMosaic left on disk.
    ASSERT_TRUE(back.LoadMosaic(master.c_str())) << All(rec);
    ASSERT_EQ(back.GetWidth(), kW);
    const float tolerance = ToleranceOf(row.match);
    float worst = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float v = 0;
        ASSERT_TRUE(back.GetPixel(x, y, &v));
        worst = std::max(worst, std::fabs(v - expect[y * kW + x]));
      }
    EXPECT_LE(worst, tolerance);
  }
  EXPECT_TRUE(rec.Errors().empty()) << All(rec);
}

// At exit the descriptors stay (ReleaseDlls, not an unload); the next load
// finds them, sets their flags again, adds no key twice and keeps the
// user's option values. ExtShutdown runs twice on the way.
TEST_F(StrataPluginTest, ASecondStartKeepsOptionsAndAddsNoKeyTwice) {
  CFileConfig* hfz = Config(Format("Heightfield", 0, "hfz"));
  ASSERT_NE(hfz, nullptr);
  // Differs from the default of 0.01, so the value read after the second start cannot be a default
  // that was set anew.
  const float changed = 0.05f;
  ASSERT_TRUE(hfz->SetOptionValue("Precision", VarID_float, &changed));
  // Cleared on purpose: if the flags are FFF_ALL after the reload, the load itself must have set
  // them.
  hfz->Flags = 0;
  // The shutdown comes first and the release second. Neither removes the descriptors, and the
  // check on IsLoaded makes sure that the next LoadDLL is a real load.
  ASSERT_TRUE(host.Manager().ShutdownDlls());
  ASSERT_TRUE(host.Manager().ReleaseDlls());
  ASSERT_FALSE(host.IsLoaded("Strata"));
  ASSERT_TRUE(host.Manager().LoadDLL("Strata")) << All(rec);

  CFileConfig* again = Config(Format("Heightfield", 0, "hfz"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Flags, FFF_ALL);
  float precision = 0;
  ASSERT_TRUE(again->GetOptionValue("Precision", VarID_float, &precision));
  EXPECT_FLOAT_EQ(precision, changed);
  CVarList* list = nullptr;
  ASSERT_TRUE(GetFormatList("HF", 0, &list));
  int keys = 0;
  // Each comparison adds 0 or 1, so a key registered twice would give 2.
  for (const CVar* item : *list) keys += item->GetName() == "HF2-GZ";
  EXPECT_EQ(keys, 1);
  // The host's entry for the plug-in keeps its own list of registered formats, as text paths. It
  // must not grow a second line for the same key either, so it is counted apart from the format
  // list.
  const CVarList* record = host.Entry("Strata") ? host.Entry("Strata")->FindData<CVarList>(kDllFormatsName) : nullptr;
  ASSERT_NE(record, nullptr);
  int recorded = 0;
  for (const CVar* item : *record)
    if (const std::string* text = item->As<std::string>()) recorded += *text == "Project maps.Heightfield.HF2-GZ";
  EXPECT_EQ(recorded, 1);

  // And the reloaded plug-in still moves maps.
  CMapWrap map, back;
  FillMap(map, MAPTYPE_HF, 33, 17, 5);
  ASSERT_TRUE(Save(map, File("again.tif"), Format("Heightfield", 0, "tif"))) << All(rec);
  ASSERT_TRUE(Load(back, File("again.tif"), MAPTYPE_HF, Format("Heightfield", 0, "tif"))) << All(rec);
  // 33 by 17 pixels of 4 bytes each, since a heightfield stores floats. TIF is lossless, so the
  // bytes must be equal.
  EXPECT_EQ(std::memcmp(map.GetDataPtr(), back.GetDataPtr(), 33 * 17 * 4), 0);
}

TEST_F(StrataPluginTest, UnloadedAndLoadedAgainInTheSameRunItWorks) {
  ASSERT_TRUE(host.Manager().UnloadDll("Strata"));
  // Unlike the release at exit, an unload takes the formats away. Descriptors must therefore be
  // looked up again after the next load, as is done below.
  EXPECT_EQ(Format("Heightfield", 0, "tif"), nullptr);
  ASSERT_TRUE(host.Manager().LoadDLL("Strata")) << All(rec);
  CVar* format = Format("Water map", 0, "wmf");
  ASSERT_NE(format, nullptr);
  CMapWrap map, back;
  FillMap(map, MAPTYPE_WM, 21, 13, 8);
  ASSERT_TRUE(Save(map, File("water.wmf"), format)) << All(rec);
  ASSERT_TRUE(Load(back, File("water.wmf"), MAPTYPE_WM, format)) << All(rec);
  EXPECT_EQ(std::memcmp(map.GetDataPtr(), back.GetDataPtr(), 21 * 13 * map.GetPixelSize()), 0);
}

// GDAL outlives the plug-in in the process: while Strata is loaded its
// messages outside a transfer reach the host's log, and each shutdown gives
// GDAL back the handler it had (a second shutdown changes nothing).
int g_ownHandlerCalls = 0;
void CPL_STDCALL OwnHandler(CPLErr, CPLErrorNum, const char*) { ++g_ownHandlerCalls; }

// Does not use the fixture, whose SetUp would load the plug-in first. Here the test's own handler
// has to be in place before the load, so that it is the one the plug-in finds and later gives
// back.
TEST(StrataGdalHandlerTest, GdalMessagesGoToTheLogAndTheOldHandlerComesBack) {
  CLoaderHost host;
  CReportRecorder rec;
  const CPLErrorHandler before = CPLSetErrorHandler(&OwnHandler);
  host.Install("Strata", std::string(VORN_EXT_DIR) + "/Strata.qev");
  ASSERT_TRUE(host.Manager().LoadDLL("Strata"));
  // Reset after the load, so that messages GDAL may have raised while the plug-in started are not
  // counted.
  g_ownHandlerCalls = 0;
  CPLError(CE_Warning, CPLE_AppDefined, "outside any transfer");
  // The warning must reach the host's log and only the log. A count above 0 would mean that the
  // old handler still received it.
  EXPECT_EQ(g_ownHandlerCalls, 0);
  EXPECT_TRUE(rec.HasLog("Strata GDAL warning:\r\n - outside any transfer"));
  ASSERT_TRUE(host.Manager().ShutdownDlls());
  CPLError(CE_Failure, CPLE_AppDefined, "after the first shutdown");
  // Exactly one call: the first shutdown has already put the test's handler back, although the
  // plug-in is not unloaded yet.
  EXPECT_EQ(g_ownHandlerCalls, 1);
  ASSERT_TRUE(host.Manager().UnloadDll("Strata"));  // shuts down a second time
  CPLError(CE_Failure, CPLE_AppDefined, "after the unload");
  EXPECT_EQ(g_ownHandlerCalls, 2);
  // Both later messages contain this text, so one check shows that neither of them went to the
  // host's log.
  EXPECT_FALSE(rec.HasLog("after the"));
  // GDAL's handler outlives this test in the process, so the one found at the start is put back
  // for the tests that follow.
  CPLSetErrorHandler(before);
}

}  // namespace
}  // namespace vorn
