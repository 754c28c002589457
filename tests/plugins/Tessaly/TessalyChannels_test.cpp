// The channel operations: values, output fitting, flips, the mosaic walk,
// aborts, and the checks made before anything changes.
#include <filesystem>
#include <set>

#include "TessalyFixture.h"
#include "extensions/hostapi/HostApi.h"
#include "maps/FileConfig.h"
#include "plugins/Tessaly/Tessaly.h"

namespace vorn::test {
namespace {

using namespace vorn::tessaly;
using Px = std::vector<uint8_t>;

// A failed read is recorded as a test failure and yields -1, so the caller can go on comparing.
float HFPixel(CVar* map, int x, int y) {
  float v = -1.0f;
  EXPECT_TRUE(TessalyTest::M(map).GetPixel(x, y, &v));
  return v;
}

// Writes four bytes for every pixel whatever the map type, so the buffer behind p must have room
// for four even on a one-byte map. Each channel follows its own formula, which makes swapped
// channels visible. Pixel (2, 1), for example, becomes 15, 14, 1 and 9.
const TessalyTest::Fill kPattern = [](int x, int y, uint8_t* p) {
  p[0] = uint8_t(x * 7 + y);
  p[1] = uint8_t(y * 13 + 1);
  p[2] = uint8_t(x ^ (y * 3));
  p[3] = uint8_t(x + y * 5 + 2);
};

// ---- ScalarProd3 ---------------------------------------------------------------

TEST_F(TessalyTest, ScalarProd3Values) {
  // The first row gives 10 * 1 + 20 * 0.5 + 30 * 0 = 20. The TN rows show that normals are signed
  // bytes divided by 127: 127 and -127 cancel to 0, and 127 with a factor of 2 gives 2.
  const struct {
    const char* name;
    int type;
    Px pixel;
    float r, g, b;
    float expected;
  } cases[] = {
      {"RGB", MAPTYPE_RGB, {10, 20, 30}, 1.0f, 0.5f, 0.0f, 20.0f},
      {"RGBA ignores alpha", MAPTYPE_RGBA, {10, 20, 30, 200}, 1.0f, 1.0f, 1.0f, 60.0f},
      {"TN", MAPTYPE_TN, {127, uint8_t(-127), 0}, 1.0f, 1.0f, 1.0f, 0.0f},
      {"TN scaled by 127", MAPTYPE_TN, {127, 0, 0}, 2.0f, 0.0f, 0.0f, 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CVar* colour =
        NewMap(2, 1, c.type, false, [&](int, int, uint8_t* p) { std::copy(c.pixel.begin(), c.pixel.end(), p); });
    CVar* out = NewEmpty();
    ASSERT_TRUE(Call("Tessaly.ScalarProd3", {H(colour), H(out), F(c.r), F(c.g), F(c.b), U(0)})) << AllErrors();
    // Call tells whether the function ran without an error, and Result holds the value it
    // returned. The two differ after an abort, where Call succeeds and Result is false.
    EXPECT_TRUE(Result());
    ASSERT_TRUE(M(out).IsMapType(MAPTYPE_HF));
    EXPECT_EQ(HFPixel(out, 1, 0), c.expected);
    // A fresh result is ready for use and counts as modified but not saved.
    EXPECT_TRUE(M(out).GetMapFlag(MAPFLAG_IsReady));
    EXPECT_TRUE(M(out).GetMapFlag(MAPFLAG_IsModified));
    EXPECT_FALSE(M(out).GetMapFlag(MAPFLAG_IsSaved));
  }
}

TEST_F(TessalyTest, ScalarProd3FitsItsOutput) {
  // The wrap flag is set and the scale is changed from its default, so that both can be recognised
  // on the output that is created anew below.
  CVar* colour = NewMap(4, 3, MAPTYPE_RGB, true, kPattern);
  M(colour).SetHorizScale(3.0f);
  CVar* fitting = NewMap(4, 3, MAPTYPE_HF);
  // An output that already has the right type and size must keep its buffer. The address is
  // compared after the call to show that nothing was allocated again.
  const void* kept = M(fitting).GetDataPtr();
  ASSERT_TRUE(Call("Tessaly.ScalarProd3", {H(colour), H(fitting), F(1), F(0), F(0), U(0)}));
  EXPECT_EQ(M(fitting).GetDataPtr(), kept);
  EXPECT_EQ(HFPixel(fitting, 2, 1), float(2 * 7 + 1));

  // The size fits but the type does not. The map is set up again as a heightfield and takes its
  // size, wrap flag and scale from the colour map.
  CVar* rgb = NewMap(4, 3, MAPTYPE_RGB);
  ASSERT_TRUE(Call("Tessaly.ScalarProd3", {H(colour), H(rgb), F(1), F(0), F(0), U(0)}));
  ASSERT_TRUE(M(rgb).IsMapType(MAPTYPE_HF));
  EXPECT_EQ(M(rgb).GetWidth(), 4);
  EXPECT_EQ(M(rgb).GetHeight(), 3);
  EXPECT_TRUE(M(rgb).GetWrapFlag());
  EXPECT_FLOAT_EQ(M(rgb).GetHorizScale(), 3.0f);
  EXPECT_EQ(HFPixel(rgb, 2, 1), float(2 * 7 + 1));
  EXPECT_EQ(AllErrors(), "");
}

TEST_F(TessalyTest, ScalarProd3Refusals) {
  CVar* byte = NewMap(2, 2, MAPTYPE_BYTE);
  EXPECT_FALSE(Call("Tessaly.ScalarProd3", {H(byte), H(NewEmpty()), F(1), F(1), F(1), U(0)}));
  EXPECT_EQ(rep.Errors(), Msgs({"Tessaly::ScalarProd3 error:\r\n - map is not initialised or is wrong type"}));
}

// ---- Split and merge -------------------------------------------------------------

TEST_F(TessalyTest, SplitRGBGivesAZeroAlphaMap) {
  CVar* rgb = NewMap(5, 4, MAPTYPE_RGB, false, kPattern);
  CVar* r = NewEmpty();
  // Starts with the wrong size and filled with 9, so the 20 zeros expected below prove that the
  // map was resized to 5 by 4 and cleared. An RGB source has no alpha to copy.
  CVar* a = NewMap(2, 2, MAPTYPE_BYTE, false, [](int, int, uint8_t* p) { p[0] = 9; });
  // Channels that are not wanted are passed as null. The source comes first, then the maps for
  // red, green, blue and alpha, then the flags.
  ASSERT_TRUE(Call("Tessaly.SplitColours", {H(rgb), H(r), H(nullptr), H(nullptr), H(a), U(0)})) << AllErrors();
  EXPECT_TRUE(Result());
  ASSERT_TRUE(M(a).IsMapType(MAPTYPE_BYTE));
  EXPECT_EQ(Pixels(a), Px(20, 0));
  EXPECT_EQ(Pixel(r, 3, 2), Px{uint8_t(3 * 7 + 2)});
  for (CVar* part : {r, a}) {
    EXPECT_TRUE(M(part).GetMapFlag(MAPFLAG_IsReady));
    EXPECT_TRUE(M(part).GetMapFlag(MAPFLAG_IsModified));
  }
}

TEST_F(TessalyTest, NoComponentMaps) {
  CVar* rgb = NewMap(2, 2, MAPTYPE_RGB);
  EXPECT_FALSE(Call("Tessaly.SplitColours", {H(rgb), H(nullptr), H(nullptr), H(nullptr), H(nullptr), U(0)}));
  EXPECT_FALSE(Result());
  EXPECT_EQ(rep.Errors(), Msgs({"Tessaly::SplitColours error:\r\n - no component maps given"}));
  rep.Clear();
  CVar* out = NewEmpty();
  // Here the output comes first and the inputs follow. Two empty, uninitialised maps count as no
  // component at all, just like the null handles beside them.
  EXPECT_FALSE(Call("Tessaly.MergeColours",
                    {H(out), H(NewEmpty()), H(NewEmpty()), H(nullptr), H(nullptr), U(0), MapID(MAPTYPE_RGB)}));
  EXPECT_EQ(rep.Errors(), Msgs({"Tessaly::MergeColours error:\r\n - no component maps given"}));
}

TEST_F(TessalyTest, MergeMissingChannelsAreZero) {
  CVar* r = NewMap(3, 2, MAPTYPE_BYTE, false, [](int, int, uint8_t* p) { p[0] = 11; });
  CVar* g = NewMap(3, 2, MAPTYPE_BYTE, false, [](int, int, uint8_t* p) { p[0] = 22; });
  CVar* out = NewEmpty();
  ASSERT_TRUE(Call("Tessaly.MergeColours", {H(out), H(r), H(g), H(nullptr), H(nullptr), U(0), MapID(MAPTYPE_RGBA)}));
  EXPECT_TRUE(Result());
  ASSERT_TRUE(M(out).IsMapType(MAPTYPE_RGBA));
  // The missing alpha is 0 like the missing blue, not 255.
  EXPECT_EQ(Pixel(out, 2, 1), (Px{11, 22, 0, 0}));
  EXPECT_TRUE(M(out).GetMapFlag(MAPFLAG_IsReady));
}

TEST_F(TessalyTest, MergeRefusalsLeaveTheOutput) {
  // Has another size than the inputs, so a merge that prepared its output before checking the
  // inputs would show in the pixels compared for each case.
  CVar* out = NewMap(4, 4, MAPTYPE_RGB, false, kPattern);
  const Px before = Pixels(out);
  CVar* r = NewMap(256, 256, MAPTYPE_BYTE);
  CVar* g = NewMap(256, 128, MAPTYPE_BYTE);
  CVar* rgb = NewMap(256, 256, MAPTYPE_RGB);
  const struct {
    const char* name;
    CVar* r;
    CVar* g;
    int type;
    const char* error;
  } cases[] = {
      {"size mismatch", r, g, MAPTYPE_RGB, "Tessaly::MergeColours error:\r\n - input map size mismatch"},
      {"not a byte map", r, rgb, MAPTYPE_RGB, "Tessaly::MergeColours error:\r\n - unsupported input map type"},
      {"output type", r, nullptr, MAPTYPE_HF, "Tessaly::MergeColours error:\r\n - unsupported OutputMapType value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the comparison also proves that the refusal gives exactly one
    // message.
    rep.Clear();
    EXPECT_FALSE(Call("Tessaly.MergeColours", {H(out), H(c.r), H(c.g), H(nullptr), H(nullptr), U(0), MapID(c.type)}));
    EXPECT_FALSE(Result());
    EXPECT_EQ(rep.Errors(), Msgs({c.error}));
    ASSERT_TRUE(M(out).IsMapType(MAPTYPE_RGB));
    EXPECT_EQ(Pixels(out), before);
  }
}

TEST_F(TessalyTest, FlipsMoveTheOutputPosition) {
  CVar* rgb = NewMap(6, 3, MAPTYPE_RGB, false, kPattern);
  CVar* r = NewEmpty();
  CVar* g = NewEmpty();
  ASSERT_TRUE(Call("Tessaly.SplitColours", {H(rgb), H(r), H(g), H(nullptr), H(nullptr), U(QIF_FLIPX)}));
  for (int y = 0; y < 3; ++y) {
    // With a width of 6, QIF_FLIPX sends column x to 5 - x, so source column 0 lands in column 5.
    EXPECT_EQ(Pixel(r, 5, y)[0], Pixel(rgb, 0, y)[0]);
    EXPECT_EQ(Pixel(g, 5, y)[0], Pixel(rgb, 0, y)[1]);
  }
  CVar* hf = NewEmpty();
  // Only the vertical flip is expected to show: with a height of 3, source row 0 lands in row 2.
  // The added bit 0x400 must not change that result.
  ASSERT_TRUE(Call("Tessaly.ScalarProd3", {H(rgb), H(hf), F(1), F(0), F(0), U(QIF_FLIPY | 0x400)}));
  EXPECT_EQ(HFPixel(hf, 4, 2), float(Pixel(rgb, 4, 0)[0]));
  CVar* back = NewEmpty();
  // Pixel (1, 0) of the result comes from (4, 2) of the split channels, which in turn came from
  // (1, 2) of the source.
  ASSERT_TRUE(Call("Tessaly.MergeColours",
                   {H(back), H(r), H(g), H(nullptr), H(nullptr), U(QIF_FLIPX | QIF_FLIPY), MapID(MAPTYPE_RGB)}));
  // Flipped twice in x, once in y.
  EXPECT_EQ(Pixel(back, 1, 0)[0], Pixel(rgb, 1, 2)[0]);
}

TEST_F(TessalyTest, SplitThenMergeReturnsTheMapByteForByte) {
  for (bool mosaic : {false, true}) {
    SCOPED_TRACE(mosaic ? "mosaic of 64-pixel tiles" : "flat");
    // The mosaic has 3 by 2 tiles, and the last column is only 150 - 128 = 22 pixels wide and the
    // last row 100 - 64 = 36 high, so tiles cut off by the map's edge are walked too.
    CVar* source =
        mosaic ? NewMosaic(150, 100, MAPTYPE_RGBA, 64, kPattern) : NewMap(150, 100, MAPTYPE_RGBA, false, kPattern);
    CVar* parts[4] = {NewEmpty(), NewEmpty(), NewEmpty(), NewEmpty()};
    ASSERT_TRUE(Call("Tessaly.SplitColours", {H(source), H(parts[0]), H(parts[1]), H(parts[2]), H(parts[3]), U(0)}))
        << AllErrors();
    EXPECT_TRUE(Result());
    // An empty output takes its kind from the source: a flat map gives flat channels and a mosaic
    // gives mosaics.
    for (CVar* part : parts) EXPECT_EQ(M(part).GetMosaicFlag(), mosaic);
    // In the mosaic round the merge writes into a mosaic that already fits, in the flat round it
    // has to create its output.
    CVar* out = mosaic ? NewMosaic(150, 100, MAPTYPE_RGBA, 64) : NewEmpty();
    ASSERT_TRUE(Call("Tessaly.MergeColours", {H(out), H(parts[0]), H(parts[1]), H(parts[2]), H(parts[3]),
                                              U(QIF_PROGRESS), MapID(MAPTYPE_RGBA)}))
        << AllErrors();
    EXPECT_TRUE(Result());
    EXPECT_EQ(M(out).GetMosaicFlag(), mosaic);
    // Every tile written is saved: freed and read back from its file.
    if (mosaic) {
      ASSERT_TRUE(M(out).SaveMosaic(true));
    }
    EXPECT_EQ(Pixels(out), Pixels(source));
    EXPECT_EQ(AllErrors(), "");
  }
}

TEST_F(TessalyTest, MosaicOutputsAreTemporaryMosaics) {
  CVar* rgb = NewMosaic(100, 70, MAPTYPE_RGB, 32, kPattern);
  CVar* r = NewEmpty();
  CVar* g = NewEmpty();
  ASSERT_TRUE(Call("Tessaly.SplitColours", {H(rgb), H(r), H(g), H(nullptr), H(nullptr), U(0)})) << AllErrors();
  CVar* hf = NewEmpty();
  ASSERT_TRUE(Call("Tessaly.ScalarProd3", {H(rgb), H(hf), F(1), F(1), F(1), U(0)})) << AllErrors();
  // Collects the number at the end of each output's name. Insertion fails on a repeated number,
  // which would send two outputs to the same folder and files.
  std::set<std::string> names;
  const struct {
    CVar* map;
    const char* op;
    int type;
  } outputs[] = {{r, "SplitColours", MAPTYPE_BYTE}, {g, "SplitColours", MAPTYPE_BYTE}, {hf, "ScalarProd3", MAPTYPE_HF}};
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.op);
    ASSERT_TRUE(M(o.map).GetMosaicFlag());
    EXPECT_EQ(M(o.map).GetMosaicTileSize(), 32);
    const std::string name = M(o.map).GetMapName();
    const std::string prefix = std::string(o.op) + "_Temp";
    ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
    // The same number has to appear in the map's name, in its folder and in its master file, so it
    // is cut from the name here and looked for in the path below.
    const std::string u = name.substr(prefix.size());
    const std::string master = M(o.map).GetFileName();
    EXPECT_NE(master.find(TempDir() + "/" + o.op + "/Temp" + u + "/Temp" + u), std::string::npos) << master;
    EXPECT_TRUE(names.insert(u).second) << "one number per output";
    const CVar* format = M(o.map).GetFormat();
    // Heightfield outputs use the host's default heightfield format, and byte outputs use the
    // generic PNG format.
    const CVar* wanted =
        o.type == MAPTYPE_HF ? GetDefaultFormat("HF", MAPTYPE_HF) : GetFormatByExt(nullptr, o.type, "png");
    ASSERT_TRUE(format && wanted);
    EXPECT_EQ(format->As<CFileConfig>()->FileExt, wanted->As<CFileConfig>()->FileExt);
    EXPECT_EQ(format->As<CFileConfig>()->PluginName, wanted->As<CFileConfig>()->PluginName);
  }
  // The tiles written reach their files: freed, then read back.
  ASSERT_TRUE(M(r).SaveMosaic(true));
  ASSERT_TRUE(M(g).SaveMosaic(true));
  // Reads across all tile borders, including the partly filled tiles at the right and lower edge,
  // since 32 divides neither 100 nor 70.
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 100; ++x) {
      const Px px = Pixel(rgb, x, y);
      ASSERT_EQ(Pixel(r, x, y)[0], px[0]) << x << "," << y;
      ASSERT_EQ(Pixel(g, x, y)[0], px[1]) << x << "," << y;
    }
}

TEST_F(TessalyTest, MosaicAndFlatGiveTheSamePixels) {
  CVar* flat = NewMap(150, 100, MAPTYPE_RGB, false, kPattern);
  CVar* mosaic = NewMosaic(150, 100, MAPTYPE_RGB, 64, kPattern);
  CVar* hf[2] = {NewEmpty(), NewEmpty()};
  CVar* parts[2][3];
  CVar* merged[2] = {NewEmpty(), NewEmpty()};
  // Index 0 is the flat run and index 1 the mosaic run. Both make the same calls with the same
  // arguments, so any difference comes from the way the map is walked.
  CVar* sources[2] = {flat, mosaic};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Call("Tessaly.ScalarProd3", {H(sources[i]), H(hf[i]), F(0.25f), F(1.5f), F(-2), U(QIF_FLIPX)}));
    for (CVar*& p : parts[i]) p = NewEmpty();
    ASSERT_TRUE(Call("Tessaly.SplitColours",
                     {H(sources[i]), H(parts[i][0]), H(parts[i][1]), H(parts[i][2]), H(nullptr), U(QIF_FLIPY)}));
    // The channels go in rotated, blue then red then green, so an order fixed by mistake in one of
    // the two walks would not go unnoticed.
    ASSERT_TRUE(Call("Tessaly.MergeColours", {H(merged[i]), H(parts[i][2]), H(parts[i][0]), H(parts[i][1]), H(nullptr),
                                              U(QIF_PROGRESS), MapID(MAPTYPE_RGB)}));
  }
  // Makes sure that the second run really took the mosaic path. Without this the comparison could
  // be between two flat results.
  EXPECT_TRUE(M(hf[1]).GetMosaicFlag());
  // Pixels returns raw bytes, so even the float results must agree bit for bit.
  EXPECT_EQ(Pixels(hf[0]), Pixels(hf[1]));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Pixels(parts[0][k]), Pixels(parts[1][k]));
  EXPECT_EQ(Pixels(merged[0]), Pixels(merged[1]));
  EXPECT_EQ(AllErrors(), "");
}

// ---- Aborts --------------------------------------------------------------------------

bool AbortingProgress(QevHVar, QevHVar, int64_t progress, int64_t) { return progress < 2; }

TEST_F(TessalyTest, AbortThroughTheCalculationStage) {
  CVar* rgb = NewMap(64, 64, MAPTYPE_RGB, false, kPattern);
  CVar* r = NewEmpty();
  // The abort is requested before the operation starts, so it is already pending at the first
  // progress step. The messages recorded up to then are dropped.
  project->AbortCalc();
  rep.Clear();
  ASSERT_TRUE(Call("Tessaly.SplitColours",
                   {H(rgb), H(r), H(nullptr), H(nullptr), H(nullptr), U(QIF_PROGRESS | QIF_CALCSTAGE)}));
  // A user's abort is not an error: the call goes through, the return value is false and a
  // notification is logged.
  EXPECT_FALSE(Result());
  EXPECT_TRUE(HasLog("Tessaly::SplitColours notification:\r\n - calculation aborted by user"));
  // Input and output must both be released after an abort, while the output stays marked as not
  // ready because it is incomplete.
  EXPECT_FALSE(M(rgb).GetBusyFlag());
  EXPECT_FALSE(M(r).GetBusyFlag());
  EXPECT_FALSE(M(r).GetMapFlag(MAPFLAG_IsReady));
  const auto stages = project->GetCalcStages();
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_NE(stages[0].first.find("Split RGB(A) map"), std::string::npos);
  EXPECT_TRUE(stages[0].second);
}

TEST_F(TessalyTest, AbortThroughTheProgressBox) {
  // The host function is replaced before BindDirect, so the functions called directly by the test
  // pick up the replacement, which asks for an abort once the progress reaches 2.
  Replace("progbox.SetProgress", reinterpret_cast<QevProc>(&AbortingProgress));
  BindDirect();
  CVar* r = NewMap(64, 64, MAPTYPE_BYTE, false, kPattern);
  CVar* out = NewEmpty();
  ASSERT_TRUE(CallDirect(&ExtMergeColours, "Tessaly.MergeColours",
                         {H(out), H(r), H(r), H(nullptr), H(nullptr), U(QIF_PROGRESS), MapID(MAPTYPE_RGB)}));
  EXPECT_FALSE(Result());
  EXPECT_TRUE(HasLog("Tessaly::MergeColours notification:\r\n - calculation aborted by user"));
  EXPECT_FALSE(M(out).GetBusyFlag());
  EXPECT_FALSE(M(r).GetBusyFlag());
  // Two steps of 1024 pixels were walked.
  EXPECT_EQ(Pixel(out, 63, 31)[0], Pixel(r, 63, 31)[0]);
  // A step of 1024 pixels is 16 rows of 64, so two steps end with row 31. Row 32 is the first one
  // not reached and is still black.
  EXPECT_EQ(Pixel(out, 0, 32), (Px{0, 0, 0}));
  // The drape ignores the abort.
  CVar* rgb = NewMap(64, 64, MAPTYPE_RGB);
  ASSERT_TRUE(CallDirect(&ExtStretchDrape, "Tessaly.StretchDrape", {H(rgb), H(r), U(QIF_PROGRESS)}));
  EXPECT_TRUE(Result());
}

// ---- Checks before anything changes -----------------------------------------------

// A call that must fail with exactly one message.
struct SRefusal {
  const char* fn;
  // An initializer_list does not own its elements. They live as long as the array of cases that is
  // initialised in place in the test, so a copy of the struct must not outlive that array.
  std::initializer_list<SArg> args;
  const char* error;
};

TEST_F(TessalyTest, AnInputGivenAsOutputIsRefused) {
  CVar* rgb = NewMap(8, 8, MAPTYPE_RGB, false, kPattern);
  const Px before = Pixels(rgb);
  CVar* grey = NewMap(8, 8, MAPTYPE_BYTE, false, kPattern);
  // The shared map also stands behind a null handle in the SplitColours case, so the check has to
  // look at every output and not only at the first.
  const SRefusal cases[] = {
      {"Tessaly.ScalarProd3",
       {H(rgb), H(rgb), F(1), F(1), F(1), U(0)},
       "Tessaly::ScalarProd3 error:\r\n - output map is also an input map"},
      {"Tessaly.SplitColours",
       {H(rgb), H(nullptr), H(rgb), H(nullptr), H(nullptr), U(0)},
       "Tessaly::SplitColours error:\r\n - output map is also an input map"},
      {"Tessaly.MergeColours",
       {H(grey), H(grey), H(nullptr), H(nullptr), H(nullptr), U(0), MapID(MAPTYPE_RGB)},
       "Tessaly::MergeColours error:\r\n - output map is also an input map"},
  };
  ExpectRefused(cases);
  ASSERT_TRUE(M(rgb).IsMapType(MAPTYPE_RGB));
  EXPECT_EQ(Pixels(rgb), before);
  ASSERT_TRUE(M(grey).IsMapType(MAPTYPE_BYTE));
}

TEST_F(TessalyTest, ABusyOutputIsRefusedNotFreed) {
  CVar* rgb = NewMap(8, 8, MAPTYPE_RGB, false, kPattern);
  // Is smaller than the source, so an operation would have to free and rebuild it. The busy flag,
  // set below as if another operation held the map, must prevent that.
  CVar* held = NewMap(4, 4, MAPTYPE_RGB, false, kPattern);
  const Px before = Pixels(held);
  ASSERT_TRUE(M(held).SetBusyFlag(true));
  const SRefusal cases[] = {
      {"Tessaly.ScalarProd3",
       {H(rgb), H(held), F(1), F(1), F(1), U(0)},
       "Tessaly::ScalarProd3 error:\r\n - output map is busy"},
      {"Tessaly.SplitColours",
       {H(rgb), H(held), H(nullptr), H(nullptr), H(nullptr), U(0)},
       "Tessaly::SplitColours error:\r\n - output map is busy"},
  };
  ExpectRefused(cases);
  ASSERT_TRUE(M(held).IsMapType(MAPTYPE_RGB));
  EXPECT_EQ(Pixels(held), before);
  // A busy input of a merge, by its index.
  CVar* grey = NewMap(4, 4, MAPTYPE_BYTE);
  CVar* other = NewMap(4, 4, MAPTYPE_BYTE);
  ASSERT_TRUE(M(other).SetBusyFlag(true));
  rep.Clear();
  // Both the output and one input are busy here. The output is reported and the input is not,
  // which fixes the order of the checks.
  EXPECT_FALSE(
      Call("Tessaly.MergeColours", {H(held), H(grey), H(nullptr), H(other), H(nullptr), U(0), MapID(MAPTYPE_RGBA)}));
  EXPECT_EQ(rep.Errors(), Msgs({"Tessaly::MergeColours error:\r\n - output map is busy"}));
  M(held).SetBusyFlag(false);
  rep.Clear();
  // With the output released, the same call gets as far as the inputs. Their index counts from 0
  // and includes the null slot: red is 0, the missing green is 1 and blue is 2.
  EXPECT_FALSE(
      Call("Tessaly.MergeColours", {H(held), H(grey), H(nullptr), H(other), H(nullptr), U(0), MapID(MAPTYPE_RGBA)}));
  EXPECT_EQ(rep.Errors(), Msgs({"Tessaly::MergeColours error:\r\n - input map 2 is busy"}));
  EXPECT_TRUE(M(held).IsMapType(MAPTYPE_RGB));
  // Nothing may stay locked after a refusal, neither the output nor the input that came before the
  // busy one.
  EXPECT_FALSE(M(held).GetBusyFlag());
  EXPECT_FALSE(M(grey).GetBusyFlag());
}

TEST_F(TessalyTest, OneGreyMapMergesAsRGB) {
  CVar* grey = NewMap(5, 5, MAPTYPE_BYTE, false, kPattern);
  CVar* out = NewEmpty();
  // The same map fills three input slots. Marking it busy for the first slot must not make it look
  // held by someone else in the other two, and the mark has to be gone afterwards.
  ASSERT_TRUE(Call("Tessaly.MergeColours", {H(out), H(grey), H(grey), H(grey), H(nullptr), U(0), MapID(MAPTYPE_RGB)}))
      << AllErrors();
  EXPECT_TRUE(Result());
  // The pattern gives 3 * 7 + 4 = 25 at this pixel, and all three colours must repeat it.
  const uint8_t g = Pixel(grey, 3, 4)[0];
  EXPECT_EQ(Pixel(out, 3, 4), (Px{g, g, g}));
  EXPECT_FALSE(M(grey).GetBusyFlag());
  EXPECT_EQ(AllErrors(), "");
}

// "application.GetUID" fails; the other commands run.
bool NoUID(QevHVar hID, const char* language, const char* script, QevHVar hRval) {
  // A null script is passed on as well, since it cannot be compared as a string. Other commands
  // are forwarded to the host's own entry with their arguments unchanged.
  if (script && std::string(script) == "application.GetUID") return false;
  return reinterpret_cast<QevApiProc_script_Execute>(HostApiFind("script.Execute"))(hID, language, script, hRval);
}

TEST_F(TessalyTest, NoTemporaryFolderNoMosaicOutput) {
  // A mosaic source makes the operations create temporary mosaics, which need both a folder and a
  // number. The two halves of the test take away one of them each.
  CVar* rgb = NewMosaic(40, 40, MAPTYPE_RGB, 16, kPattern);
  // Without Quenta: no folder.
  ASSERT_TRUE(host.Manager().UnloadDll("Quenta"));
  rep.Clear();
  CVar* r = NewEmpty();
  ASSERT_FALSE(Call("Tessaly.SplitColours", {H(rgb), H(r), H(nullptr), H(nullptr), H(nullptr), U(0)}));
  // The host's own report of the missing runner comes first.
  ASSERT_GE(rep.Errors().size(), 2u);
  // Only the last two messages are compared, in their order. The size check above guarantees that
  // stepping back by two stays inside the list.
  EXPECT_EQ(Msgs(rep.Errors().end() - 2, rep.Errors().end()),
            Msgs({"qApp_GetTempDir error:\r\n - call to application.GetTempDir failed",
                  "Tessaly::SplitColours error:\r\n - cannot initialise output map"}));
  // The failed call leaves the output uninitialised and the source free for the next operation.
  EXPECT_FALSE(M(r).IsInit());
  EXPECT_FALSE(M(rgb).GetBusyFlag());
  // Joining an empty folder name with the operation's name would give this path at the root of the
  // file system, so no such folder may exist.
  EXPECT_FALSE(std::filesystem::exists("/SplitColours"));
  // A folder but no number.
  ASSERT_TRUE(host.Manager().LoadDLL("Quenta"));
  // Quenta is loaded again, so the folder can be found and only the request for a number fails.
  Replace("script.Execute", reinterpret_cast<QevProc>(&NoUID));
  BindDirect();
  rep.Clear();
  CVar* hf = NewEmpty();
  ASSERT_FALSE(CallDirect(&ExtScalarProd3, "Tessaly.ScalarProd3", {H(rgb), H(hf), F(1), F(1), F(1), U(0)}));
  EXPECT_EQ(rep.Errors(), Msgs({"qApp_GetUID error:\r\n - call to application.GetUID failed",
                                "Tessaly::ScalarProd3 error:\r\n - cannot initialise output map"}));
  EXPECT_FALSE(M(hf).IsInit());
}

}  // namespace
}  // namespace vorn::test
