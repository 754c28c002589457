// The whole attributes map and the code filter over a small project of two
// application climates.
#include "calc/derived/AttributeMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "calc/derived/AttributeCodes.h"
#include "core/BufferWrap.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/PixelRecords.h"
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "support/core/ResCapture.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

TEST(AttributeBlockTest, BlockSideFollowsTheMapAndTheTiles) {
  const struct {
    int w, h, tile, side;
  } cases[] = {{100, 100, 100, 1},   {4096, 4096, 4096, 64}, {8192, 8192, 256, 128},
               {8192, 8192, 64, 64}, {1000, 300, 1000, 15},  {8, 8, 8, 1}};
  // Every row fits the longer side divided by 64 and rounded down, at least 1 and at most the tile
  // side. 1000 x 300 gives 15 from the 1000, 8 x 8 is raised from 0 to 1, and 8192 with tiles of
  // 64 is cut from 128 to 64.
  for (const auto& c : cases) EXPECT_EQ(AM_BlockSide(c.w, c.h, c.tile), c.side) << c.w << "x" << c.h;
}

// Climates 0 "Temperate" (Grass, Rock), 1 "Desert" (Sand); a 10 x 10
// heightfield at 100 m.
class AttributeMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    m_fx->LoadLists();
    m_fx->ClearClimates();
    temperate = AddAppClimate("Temperate", {"Grass", "Rock"});
    desert = AddAppClimate("Desert", {"Sand"});
    ASSERT_TRUE(m_fx->Host().InitProjectObject());
    group = GetMapGroup();
    // Only Temperate joins the project here. Desert stays an application climate until a test, or
    // a filter rule that names it, adds it as project climate 1.
    ASSERT_TRUE(group->AddClimate(0));
    // These are the project's own maps, the same ones calc_AM_GenMap looks up, so a test sets its
    // input and reads its output through them.
    ASSERT_TRUE(GetMap("HF", &hf) && GetMap("AM", &am) && GetMap("WM", &wm));
    ASSERT_TRUE(hf->InitMap(10, 10, MAPTYPE_HF, 1.0f, false));
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const float a = 100.0f;
        hf->SetPixel(x, y, &a);
      }
    LandType(temperate, 2)->m_BaseProb = 2.0f;  // Rock wins
  }
  CClimate* AddAppClimate(const char* name, std::vector<const char*> types) {
    CClimate* c = nullptr;
    EXPECT_TRUE(m_fx->Resources().CreateClimate(&c));
    c->m_Name = name;
    for (const char* lt : types) c->AddLandType(lt);
    return c;
  }
  static CLandType* LandType(CClimate* c, int i) {
    CLandType* lt = nullptr;
    EXPECT_TRUE(c->GetLandType(i, &lt));
    return lt;
  }
  // A design map of w x h cells, 4 pixels each, climate(x, y) in each cell.
  template <class Fn>
  static bool InitDesignMap(int w, int h, Fn&& climate) {
    CMapWrap* dm = nullptr;
    // Returns false instead of asserting, because a fatal assertion can only be used in a function
    // returning void; callers wrap the call in ASSERT_TRUE.
    if (!GetMap("DM", &dm) || !dm || !dm->InitMap(w, h, MAPTYPE_DM, 4.0f, false)) return false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        DMpxl px{};
        px.Climate = uint8_t(climate(x, y));
        dm->SetPixel(x, y, &px);
      }
    return true;
  }
  static uint16_t At(CMapWrap* m, int x, int y) {
    // If the read fails the caller gets 0xFFFF, which matches no code expected in these tests.
    uint16_t v = 0xFFFF;
    EXPECT_TRUE(m->GetPixel(x, y, &v));
    return v;
  }
  std::unique_ptr<CResourceFixture> m_fx;
  CMapGroup* group = nullptr;
  CClimate *temperate = nullptr, *desert = nullptr;
  CMapWrap *hf = nullptr, *am = nullptr, *wm = nullptr;
};

TEST_F(AttributeMapTest, GeneratesEveryPixelAndSetsTheOperationFlag) {
  ASSERT_TRUE(calc_AM_GenMap());
  ASSERT_TRUE(am->IsInitAs(MAPTYPE_AM));
  EXPECT_EQ(am->GetWidth(), 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(At(am, x, y), 0 | 2 << 8);
  EXPECT_TRUE(group->GetOpFlag("GenAM"));
  EXPECT_TRUE(am->GetMapFlag(MAPFLAG_IsReady));
  // A run marks its maps busy while it works, so a flag left set here would block the next
  // calculation.
  EXPECT_FALSE(hf->GetBusyFlag());
  EXPECT_FALSE(am->GetBusyFlag());
}

TEST_F(AttributeMapTest, InvalidHeightfieldOrBusyInputKeepsTheOldMap) {
  ASSERT_TRUE(calc_AM_GenMap());
  // Grass at 5 would now beat Rock at 2, so finding Rock afterwards shows that the refused run did
  // not touch the old map.
  LandType(temperate, 1)->m_BaseProb = 5.0f;  // a new run would give Grass
  ASSERT_TRUE(hf->SetMapFlag(MAPFLAG_IsInvalid, true));
  CResCapture rep;
  EXPECT_FALSE(calc_AM_GenMap());
  // Invalidated input is told to the user as a notice, not an error, but the run fails all the
  // same.
  EXPECT_TRUE(rep.HasNotice("Heightfield data has been invalidated\r\nPlease re-calculate map before proceeding"));
  ASSERT_TRUE(am->IsInit());
  EXPECT_EQ(At(am, 3, 3), 0 | 2 << 8);
  ASSERT_TRUE(hf->SetMapFlag(MAPFLAG_IsInvalid, false));

  ASSERT_TRUE(wm->InitMap(10, 10, MAPTYPE_WM, 1.0f, false));
  ASSERT_TRUE(wm->SetBusyFlag(true));  // another calculation's
  EXPECT_FALSE(calc_AM_GenMap());
  EXPECT_TRUE(rep.HasError("calc_AM_GenMap error\r\n - Water map is busy"));
  ASSERT_TRUE(am->IsInit());  // the old map stays whole
  EXPECT_EQ(At(am, 3, 3), 0 | 2 << 8);
  // The failed run must not clear a busy flag it did not set, or the other calculation would lose
  // its hold on the water map. The heightfield, which nobody else holds, has to end up free.
  EXPECT_TRUE(wm->GetBusyFlag());
  EXPECT_FALSE(hf->GetBusyFlag());
  wm->SetBusyFlag(false);
}

TEST_F(AttributeMapTest, AbortFreesTheMapAndKeepsTheOperationFlag) {
  group->SetOpFlag("GenAM", false);
  // The abort is requested before the run starts, and the run still honours it.
  group->AbortCalc();
  EXPECT_FALSE(calc_AM_GenMap());
  EXPECT_FALSE(am->IsInit());
  // Cleared beforehand, the flag stays false, since an aborted run has not completed the
  // operation.
  EXPECT_FALSE(group->GetOpFlag("GenAM"));
}

TEST_F(AttributeMapTest, DesignMapWiderThanTheHeightfieldIsRefused) {
  CMapWrap* dm = nullptr;
  ASSERT_TRUE(GetMap("DM", &dm));
  // 20 cells against 10 heightfield pixels would leave less than one pixel to a cell.
  ASSERT_TRUE(dm->InitMap(20, 20, MAPTYPE_DM, 1.0f, false));
  CResCapture rep;
  EXPECT_FALSE(calc_AM_GenMap());
  EXPECT_TRUE(rep.HasError("calc_AM_GenMap error\r\n - design map is larger than the heightfield"));
  // The refusal must also let go of the design map, or a corrected second attempt would find it
  // busy.
  EXPECT_FALSE(dm->GetBusyFlag());
}

TEST_F(AttributeMapTest, BlockOfSideFiveShowsTheMeanOfNineSamples) {
  ASSERT_TRUE(am->InitMap(5, 5, MAPTYPE_AM, 1.0f, false));
  CMapWrap grid;
  ASSERT_TRUE(grid.InitMap(1, 1, MAPTYPE_RGB, 1.0f, false));
  // Grass (colour 0) where x + y is odd; Rock (colour 90) elsewhere.
  LandType(temperate, 1)->m_DisplayCol = {0, 0, 0};
  LandType(temperate, 2)->m_DisplayCol = {90, 90, 90};
  LandType(temperate, 1)->m_BaseProb = 1.0f;
  LandType(temperate, 2)->m_BaseProb = 1.0f;
  LandType(temperate, 2)->m_MaxAltFlag = true;  // excluded above 100
  LandType(temperate, 2)->m_MaxAlt1 = LandType(temperate, 2)->m_MaxAlt2 = 100.0f;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      // Rock's limits are both 100, so it is excluded at 150 and fully allowed at 50, where its 2
      // beats Grass's 1. The codes thus form a chequerboard.
      const float a = (x + y) % 2 ? 150.0f : 50.0f;
      hf->SetPixel(x, y, &a);
    }
  LandType(temperate, 2)->m_BaseProb = 2.0f;
  int64_t count = 0;
  int32_t throttle = 0;
  ASSERT_TRUE(
      calc_AM_GenTile(am, nullptr, hf, nullptr, nullptr, 0, 0, 5, 5, 1, 1, group, &count, 1, &throttle, 256, &grid));
  // Samples at offsets 0, 2, 4: x + y always even, so all nine are Rock.
  uint8_t rgb[3] = {};
  ASSERT_TRUE(grid.GetPixel(0, 0, rgb));
  // A mean over all 25 pixels would be 13 * 90 / 25, about 47, so 90 shows that only the nine
  // samples enter the colour.
  EXPECT_EQ(rgb[0], 90);
  // Sampling affects only the preview grid. The map itself holds a code for every pixel, including
  // this Grass one that no sample hits.
  EXPECT_EQ(At(am, 1, 0), 0 | 1 << 8);
  EXPECT_EQ(count, 1);
}

class AttributeFilterTest : public AttributeMapTest {
 protected:
  // Builds one filter rule: source names in two nested lists, then the climate and land type that
  // a match is turned into. The rule is stored in the given list, so the returned pointer is valid
  // only as long as that list keeps it.
  CVarList* Entry(CVarList& filters, std::vector<const char*> exact, std::vector<const char*> search, const char* cli,
                  const char* type) {
    CVarList* e = nullptr;
    EXPECT_TRUE(filters.CreateData(VarID_varlist, "", &e));
    CVarList* ex = nullptr;
    CVarList* ss = nullptr;
    e->CreateData(VarID_varlist, "ExactMatch", &ex);
    e->CreateData(VarID_varlist, "StringSearch", &ss);
    for (auto [list, strings] : {std::pair{ex, exact}, std::pair{ss, search}})
      for (const char* text : strings) {
        std::string* item = nullptr;
        EXPECT_TRUE(list->CreateData(VarID_string, "", &item));
        *item = text;
      }
    e->AddValueT<std::string>("ClimateName", cli);
    e->AddValueT<std::string>("TypeName", type);
    return e;
  }
};

TEST_F(AttributeFilterTest, ExactMatchFallsThroughToSearchAndAddsTheClimate) {
  CVarList filters;
  // "Grassland" is not equal to "Grass", so the exact list fails, but "RAS" is found inside the
  // name when case is ignored. The target "sand" also finds "Sand".
  Entry(filters, {"Grassland"}, {"RAS"}, "Desert", "sand");
  // Passed in without Init: the first call sets the buffer up itself, and later calls reuse it.
  CBufferWrap buf;
  uint16_t out = 0;
  ASSERT_TRUE(calc_AM_FilterPixel(0 | 1 << 8, &out, &filters, &buf));  // Grass
  EXPECT_EQ(out, 1 | 1 << 8);
  // Desert was not in the project, so the rule added it as climate 1. That is why the code above
  // is 1 + 256 = 257, and it means that filtering a pixel can change the project.
  EXPECT_EQ(group->GetClimateCount(), 2);
  // No rule for Rock: the code stays, and the rules run again next time.
  ASSERT_TRUE(calc_AM_FilterPixel(0 | 2 << 8, &out, &filters, &buf));
  EXPECT_EQ(out, 0 | 2 << 8);
  // Starts at 1 so that the 0 read below must come from the buffer. A 0 there marks a code that no
  // rule has settled yet.
  uint16_t cached = 1;
  ASSERT_TRUE(buf.GetValue(0 | 2 << 8, &cached));
  EXPECT_EQ(cached, 0);
  // A matched code is served from the buffer: the rules are not run again.
  filters.DeleteAll();
  // "*" matches every name, so running this rule would turn Grass into Rock, 512. The result stays
  // 257, which proves it came from the buffer; after editing rules a caller needs a fresh buffer
  // to see their effect.
  Entry(filters, {"*"}, {}, "Temperate", "Rock");
  ASSERT_TRUE(calc_AM_FilterPixel(0 | 1 << 8, &out, &filters, &buf));
  EXPECT_EQ(out, 1 | 1 << 8);
}

TEST_F(AttributeFilterTest, RuleGivingCodeZeroAndBadInput) {
  CVarList filters;
  // Climate 0 with land type 0 makes code 0, the very value that stands for "not settled" in the
  // buffer, so such a rule is reported as an error.
  Entry(filters, {"*"}, {}, "Temperate", "[invalid land type]");
  CBufferWrap buf;
  uint16_t out = 7;
  CResCapture rep;
  EXPECT_FALSE(calc_AM_FilterPixel(0 | 1 << 8, &out, &filters, &buf));
  EXPECT_TRUE(rep.HasError("calc_AM_FilterPixel error:\r\n - Type code is NULL"));
  // Even on failure the output holds the input code, 256, in place of the 7 it started with, so
  // the pixel keeps its land type.
  EXPECT_EQ(out, 0 | 1 << 8);
  CVarList empty;
  EXPECT_FALSE(calc_AM_FilterPixel(1, &out, &empty, &buf));
  EXPECT_TRUE(rep.HasError("calc_AM_FilterPixel error:\r\n - empty filter list"));
  CBufferWrap small;
  ASSERT_TRUE(small.Init(16, 4));  // a plug-in's buffer of another shape
  EXPECT_FALSE(calc_AM_FilterPixel(0 | 1 << 8, &out, &filters, &small));
  EXPECT_TRUE(rep.HasError("calc_AM_FilterPixel error:\r\n - cannot access buffer data"));
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST_F(AttributeFilterTest, WrappersOfTheFilterAndItsSettingsList) {
  ASSERT_TRUE(RegisterAMCalcFunctions());
  CVar handle;
  ASSERT_TRUE(handle.Create(VarID_hvar, "h"));
  // The result is a handle to a variable, not the list itself, so it takes one more step to reach
  // the list.
  ASSERT_TRUE(CQevRegistry::CallByName("calc.AM.GetFilterListH", nullptr, &handle));
  CVar* filtersVar = nullptr;
  ASSERT_TRUE(handle.GetValue(&filtersVar));
  ASSERT_NE(filtersVar, nullptr);
  CVarList* filters = filtersVar->As<CVarList>();
  ASSERT_NE(filters, nullptr);
  // The same object as the one in the application settings, so the rule added next changes the
  // settings directly.
  EXPECT_EQ(m_fx->Settings().AppVarList.FindData<CVarList>("Presets.Calcs.AM.CollapseFilters"), filters);
  Entry(*filters, {}, {"GRASS"}, "Temperate", "Rock");

  CVar args, rval;
  args.Create(VarID_varlist, "Args");
  const uint16_t grass = 0 | 1 << 8;
  args.As<CVarList>()->AddValue(VarID_ushort, "InputCode", &grass);
  CBufferWrap* buf = nullptr;
  ASSERT_TRUE(args.As<CVarList>()->CreateData(VarID_buffer, "Buf", &buf));
  CVarList* copy = nullptr;
  ASSERT_TRUE(args.As<CVarList>()->CreateData(VarID_varlist, "Filter", &copy));
  // The argument list owns its items, so the filter goes in as a copy and the settings list stays
  // where it is.
  ASSERT_TRUE(copy->CopyList(filters));
  rval.Create(VarID_ushort, "r");
  ASSERT_TRUE(CQevRegistry::CallByName("calc.AM.FilterPixel", &args, &rval));
  uint16_t out = 0;
  ASSERT_TRUE(rval.GetValue(&out));
  // "GRASS" is found in "Grass" without regard to case, and the rule gives Rock, 2 * 256 = 512.
  // Temperate is already in the project, so no climate is added.
  EXPECT_EQ(out, 0 | 2 << 8);

  CVar ok;
  ok.Create(VarID_bool, "ok");
  // Two results to check: CallByName tells whether the function ran, and the bool it fills in
  // tells whether the map was made.
  ASSERT_TRUE(CQevRegistry::CallByName("calc.AM.GenMap", nullptr, &ok));
  bool made = false;
  ASSERT_TRUE(ok.GetValue(&made));
  EXPECT_TRUE(made);
}

// A mosaic heightfield gives an attributes mosaic of its tiling with the
// flat run's codes; a design map of two climates, a quarter of the size.
TEST_F(AttributeMapTest, MosaicEqualsFlat) {
  CTestFormatProvider fmt;
  ASSERT_TRUE(fmt.Install());
  InstallMosaicTileAccess(fmt);
  // Both the heightfield and the attributes map are tiled in this test, so each of the two types
  // needs a format for its tiles.
  for (int type : {MAPTYPE_HF, MAPTYPE_AM}) ASSERT_NE(fmt.AddFormat(nullptr, type, "tfm"), nullptr);
  ASSERT_TRUE(group->AddClimate(1));
  LandType(temperate, 1)->m_BaseProb = 1.0f;
  LandType(temperate, 2)->m_MaxAltFlag = true;  // Rock only up to 100
  LandType(temperate, 2)->m_MaxAlt1 = LandType(temperate, 2)->m_MaxAlt2 = 100.0f;
  constexpr int NX = 40, NY = 36;
  // The design map has 10 x 9 cells of 4 pixels. Columns 0 to 5 are temperate, so the border lies
  // at pixel 24, inside the second column of 16-pixel tiles, and blending happens within a tile as
  // well as near its edge.
  ASSERT_TRUE(InitDesignMap(NX / 4, NY / 4, [](int x, int) { return x < 6 ? 0 : 1; }));
  auto fill = [&] {
    for (int y = 0; y < NY; ++y)
      for (int x = 0; x < NX; ++x) {
        // Heights run from 60 to 60 + 3 * 28 = 144 and cross Rock's limit of 100 many times, so a
        // pixel read from the wrong place would soon show as a different code.
        const float a = 60.0f + 3.0f * float((x * 7 + y * 5) % 29);
        hf->SetPixel(x, y, &a);
      }
  };
  auto codes = [&] {
    std::vector<uint16_t> out;
    for (int y = 0; y < NY; ++y)
      for (int x = 0; x < NX; ++x) out.push_back(At(am, x, y));
    return out;
  };
  hf->FreeMap(false);
  ASSERT_TRUE(hf->InitMap(NX, NY, MAPTYPE_HF, 1.0f, false));
  fill();
  ASSERT_TRUE(calc_AM_GenMap());
  const std::vector<uint16_t> flat = codes();
  // Both checks guard the comparison below: two maps of a single code would be equal even if
  // climates or altitudes were ignored.
  EXPECT_NE(std::count(flat.begin(), flat.end(), uint16_t(1 | 1 << 8)), 0);  // desert sand
  EXPECT_NE(std::count(flat.begin(), flat.end(), uint16_t(0 | 2 << 8)), 0);  // temperate rock

  const std::string dir = m_fx->Root() + "/proj";
  ASSERT_TRUE(group->SetProjectPath((dir + "/Isle.proj").c_str()));
  hf->FreeMap(false);
  // 40 x 36 is no multiple of 16, so the mosaic has 3 x 3 tiles whose last column is 8 pixels wide
  // and last row 4 high.
  ASSERT_TRUE(hf->InitMosaic(NX, NY, 16, MAPTYPE_HF, "HF", (dir + "/HF/Isle_HF.mmf").c_str(),
                             GetDefaultFormat(nullptr, MAPTYPE_HF), 1.0f, false, true));
  fill();
  ASSERT_TRUE(calc_AM_GenMap());
  EXPECT_TRUE(am->GetMosaicFlag());
  EXPECT_EQ(am->GetMosaicTileSize(), 16);
  EXPECT_EQ(codes(), flat);
  // The maps belong to the project and outlive the test body, but the format provider is a local
  // of it. They are emptied here, while the provider still exists.
  for (CMapWrap* m : {am, hf}) {
    m->DiscardMosaicTiles();
    m->FreeMap(false);
  }
}

// The flat run's codes over sloped, partly flooded land of two climates,
// pinned as a checksum: slopes, curvatures at the map's edges, water and
// design-map blending all shape it.
TEST_F(AttributeMapTest, FlatCodesArePinned) {
  ASSERT_TRUE(group->AddClimate(1));
  constexpr int NX = 37, NY = 29;
  // 37 / 4 and 29 / 4 round down to 9 x 7 cells, which at 4 pixels each cover only 36 x 28, so the
  // last column and row test the edge. Desert lies on every third diagonal, so neighbouring cells
  // mix both climates throughout.
  ASSERT_TRUE(InitDesignMap(NX / 4, NY / 4, [](int x, int y) { return (x + y) % 3 == 0 ? 1 : 0; }));
  hf->FreeMap(false);
  ASSERT_TRUE(hf->InitMap(NX, NY, MAPTYPE_HF, 1.0f, false));
  for (int y = 0; y < NY; ++y)
    for (int x = 0; x < NX; ++x) {
      // Heights stay between 60 and 146.5, so the water level of 110 in the left half floods some
      // pixels and leaves others dry.
      const float a = 60.0f + 3.0f * float((x * 7 + y * 5) % 29) + 0.25f * float(x * y % 11);
      hf->SetPixel(x, y, &a);
    }
  ASSERT_TRUE(wm->InitMap(NX, NY, MAPTYPE_WM, 1.0f, false));
  for (int y = 0; y < NY; ++y)
    for (int x = 0; x < NX; ++x) {
      WMpxl w{};
      w.Level = x < NX / 2 ? 110.0f : 0.0f;
      wm->SetPixel(x, y, &w);
    }
  // Climates and land types draw their noise offsets and keys at random:
  // fixed here.
  for (CClimate* c : {temperate, desert}) {
    c->m_RandOffsetX = c == desert ? 300 : 100;
    c->m_RandOffsetY = c == desert ? 400 : 200;
    // The loop starts at 0 and so includes the invalid land type, which makes Grass's key 18. With
    // keys left to chance the checksum would differ from run to run.
    for (int i = 0; i < c->GetLandTypeCount(); ++i) LandType(c, i)->m_RandKey = 17 + i;
  }
  CLandType* grass = LandType(temperate, 1);
  grass->m_BaseProb = 1.5f;
  grass->m_Grad = -0.4f;
  grass->m_Curv = 0.3f;
  grass->m_Water = 0.5f;
  grass->m_RandAmp = 0.2f;
  LandType(temperate, 2)->m_Grad = 0.2f;
  LandType(desert, 1)->m_Curv = -0.1f;
  ASSERT_TRUE(calc_AM_GenMap());
  uint64_t h = 1469598103934665603ull;
  std::vector<uint16_t> seen;
  for (int y = 0; y < NY; ++y)
    for (int x = 0; x < NX; ++x) {
      const uint16_t c = At(am, x, y);
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      // Each code is mixed in by XOR and then a multiplication that wraps modulo 2^64, so the
      // result depends on the order of pixels as well as their codes. The start value and the
      // row-by-row order are part of the pinned number.
      h = (h ^ c) * 1099511628211ull;
    }
  EXPECT_GE(seen.size(), 3u);  // both climates and more than one land type
  // On a mismatch the new checksum is printed in hex, ready to compare. A difference means that
  // some pixel's code changed, and not by how much or where.
  EXPECT_EQ(h, 0x848e1793c1aeeb84ull) << std::hex << h;
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// "AM-image" through its registered name: RGB, the size of "AM", each
// pixel its land type's colour (magenta for a code of no land type).
TEST_F(AttributeMapTest, ImageOfTheAttributesMapTakesTheLandTypeColours) {
  LandType(temperate, 1)->m_DisplayCol = {10, 20, 30};
  LandType(temperate, 2)->m_DisplayCol = {200, 100, 50};
  // The codes are written straight into the map, so the image is tested without a run of
  // calc_AM_GenMap, and 6 x 4 tells width from height.
  ASSERT_TRUE(am->InitMap(6, 4, MAPTYPE_AM, 1.0f, false));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const uint16_t code = x < 3 ? (0 | 1 << 8) : (0 | 2 << 8);
      am->SetPixel(x, y, &code);
    }
  const uint16_t stray = 5 | 1 << 8;  // a climate the project lacks
  am->SetPixel(5, 3, &stray);
  // An old image of another size is made again.
  CMapWrap* image = nullptr;
  ASSERT_TRUE(GetOrCreateMap("AM-image", &image));
  ASSERT_TRUE(image->InitMap(2, 2, MAPTYPE_RGB, 1.0f, false));
  // Marked invalid as well as wrongly sized, so the run has to clear the flag too and not merely
  // resize the image.
  image->SetMapFlag(MAPFLAG_IsInvalid, true);
  CVar rval;
  ASSERT_TRUE(rval.Create(VarID_bool, "rval"));
  ASSERT_TRUE(RegisterAMCalcFunctions());
  CVar args;
  ASSERT_TRUE(args.Create(VarID_varlist, "args"));
  CResCapture rep;
  ASSERT_TRUE(CQevRegistry::CallByName("calc.AM.ConvToImage.GenMap", &args, &rval)) << rep.AllErrors();
  ASSERT_TRUE(*rval.As<bool>());
  // Looked up again because the run may have replaced the map behind the earlier pointer.
  ASSERT_TRUE(GetMap("AM-image", &image));
  ASSERT_TRUE(image->IsInitAs(MAPTYPE_RGB));
  EXPECT_EQ(image->GetWidth(), 6);
  EXPECT_EQ(image->GetHeight(), 4);
  EXPECT_FALSE(image->GetMapFlag(MAPFLAG_IsInvalid));
  EXPECT_FALSE(image->GetBusyFlag());
  EXPECT_FALSE(am->GetBusyFlag());
  auto rgb = [&](int x, int y) {
    uint8_t p[3] = {};
    EXPECT_TRUE(image->GetPixel(x, y, p));
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(rgb(0, 0), (std::array<int, 3>{10, 20, 30}));
  EXPECT_EQ(rgb(4, 1), (std::array<int, 3>{200, 100, 50}));
  // The stray code fails only its own pixel: the run as a whole still succeeds, and magenta makes
  // the spot easy to see.
  EXPECT_EQ(rgb(5, 3), (std::array<int, 3>{255, 0, 255}));
}

TEST_F(AttributeMapTest, ImageOfAnAttributesMapOfTheWrongTypeFails) {
  // The map is initialised, but as a heightfield; the conversion treats that the same as no
  // attributes map at all.
  ASSERT_TRUE(am->InitMap(4, 4, MAPTYPE_HF, 1.0f, false));
  CResCapture rep;
  EXPECT_FALSE(calc_AM_ConvToImage_GenMap());
  EXPECT_TRUE(rep.HasError("calc_AM_ConvToImage_GenMap error:\r\n - attributes map is not initialised"));
  CMapWrap* image = nullptr;
  // The failed call may leave no image map or an empty one. The pointer is tested before use, as a
  // lookup can come back without a map.
  EXPECT_FALSE(GetMap("AM-image", &image) && image && image->IsInit());
}

}  // namespace
}  // namespace vorn
