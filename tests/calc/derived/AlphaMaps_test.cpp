// Alpha maps over a small project: the survey's lists, the blend of the
// materials around a pixel, names, exports and the XML description, and the
// ways a run is refused.
#include "calc/derived/AlphaMaps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/TexLayer.h"
#include "support/core/ResCapture.h"
#include "support/maps/MosaicTestUtil.h"
#include "support/maps/TestFormatProvider.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

// The factor follows from the smaller side, rounded up so that side ends at 256 or less: 300 / 256
// gives 2, and so does 257 / 256, while exactly 256 stays at 1. The longer side has no say: 4096 x
// 300 is still 2048 wide afterwards.
TEST(AlphaHelpersTest, MiniFactorBringsOneSideTo256) {
  const struct {
    int w, h, c;
  } cases[] = {{1000, 300, 2}, {200, 5000, 1}, {256, 4096, 1}, {4096, 4096, 16}, {4096, 300, 2}, {300, 257, 2}};
  for (const auto& t : cases) EXPECT_EQ(Alpha_MiniFactor(t.w, t.h), t.c) << t.w << " x " << t.h;
}

// The block side has a floor of 1, so a 20 pixel map still gets a usable block, and on a mosaic it
// stays within the tile size: 128 would not fit a tile of 100, 64 does. A padding of 0 leaves the
// ordinal as it is, while 3 fills it with zeros to three digits.
TEST(AlphaHelpersTest, BlockSideNamesAndKeys) {
  EXPECT_EQ(Alpha_BlockSide(4096, false, 1), 128);
  EXPECT_EQ(Alpha_BlockSide(4096, true, 100), 64);
  EXPECT_EQ(Alpha_BlockSide(20, false, 1), 1);
  EXPECT_EQ(Alpha_MapName(1, 0), "Alpha_1");
  EXPECT_EQ(Alpha_MapName(12, 3), "Alpha_012");
  // A map code holds the land type in the high byte and the climate in the low one; the key swaps
  // them, giving climate * 256 + land type.
  EXPECT_EQ(Alpha_TypeKey(0x0201), 0x0102);  // climate 1, land type 2: 258
  // The double quote passes through unescaped, which is enough for element text but not for an
  // attribute value.
  EXPECT_EQ(Alpha_XmlText("a&b<c>d\"e"), "a&amp;b&lt;c&gt;d\"e");
}

TEST(AlphaHelpersTest, JobsRunTheTwoCalculations) {
  ASSERT_TRUE(RegisterAlphaCalcSteps());
  EXPECT_TRUE(bool(GetCalcStep(kJobAlphaLayerList)));
  EXPECT_TRUE(bool(GetCalcStep(kJobAlphaMaps)));
}

// Climate 0 "Temperate": land types 1 A (material "Grass"), 2 B ("Rock"),
// 3 C ("Grass"), 4 D (no material). Materials: Grass (a MOD layer, then an
// ADD layer with a texture and a normal map), Rock (a bump map only).
class AlphaTest : public ::testing::Test {
 protected:
  // Order matters here: the lists must be loaded before the climate and materials are added, and
  // the project object must exist before its group and the "AM" map can be fetched. The test
  // starts with an 8 x 8 map filled with land type 1.
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    m_fx->LoadLists();
    CClimate* c = m_fx->OnlyClimate("Temperate");
    ASSERT_NE(c, nullptr);
    const char* mtl[] = {"Grass", "Rock", "Grass", ""};
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
      CLandType* lt = c->AddLandType(names[i]);
      ASSERT_NE(lt, nullptr);
      // Land types refer to materials by name, so the names can be set before the materials
      // themselves are created further down.
      lt->m_MaterialName = mtl[i];
      // With -1 a land type sets no limit of its own and counts in the whole blend window;
      // BlendRadiiLimitTheWindow replaces it with 3 for B.
      lt->m_BlendRadius = -1;
      // Land type 0 is the invalid one, so the first added type has index 1 and types[0] stays
      // null.
      types[i + 1] = lt;
    }
    CMaterial* grass = nullptr;
    ASSERT_TRUE(m_fx->Resources().CreateMaterial(&grass));
    grass->m_Name = "Grass";
    CTexLayer* mod = grass->AddLayer();
    // The MOD layer comes first and has a texture on purpose: the survey has to pass over it and
    // take the ADD layer's file.
    mod->m_BlendMode = TEXBLEND_MOD;
    mod->m_TexFileName = "modded.bmp";
    CTexLayer* add = grass->AddLayer();
    add->m_BlendMode = TEXBLEND_ADD;
    add->m_TexFileName = "grass & co.bmp";
    add->m_BumpFileName = "/abs/grass_n.bmp";
    CMaterial* rock = nullptr;
    ASSERT_TRUE(m_fx->Resources().CreateMaterial(&rock));
    rock->m_Name = "Rock";
    rock->AddLayer()->m_BumpFileName = "rock_n.bmp";
    ASSERT_TRUE(m_fx->Host().InitProjectObject());
    group = GetMapGroup();
    ASSERT_TRUE(group->AddClimate(0));
    ASSERT_TRUE(GetMap("AM", &am));
    MakeAM(8, 8, 1);
  }
  // Replaces the map's contents with one land type. A map that is already set up is freed first,
  // so a test can call this repeatedly to change the size.
  void MakeAM(int w, int h, int li) {
    if (am->IsInit()) am->FreeMap(false);
    ASSERT_TRUE(am->InitMap(w, h, MAPTYPE_AM, 2.0f, false));
    Paint(0, 0, w - 1, h - 1, li);
  }
  // Land type li of climate 0 over the inclusive rectangle.
  void Paint(int x1, int y1, int x2, int y2, int li) {
    // The land type goes into the high byte; the low byte stays 0, which is climate 0. Land type 2
    // is therefore 0x0200.
    const uint16_t code = uint16_t(li << 8);
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) ASSERT_TRUE(am->SetPixel(x, y, &code));
  }
  // Finds a result list of the survey in the group's working variables, not in its settings. The
  // pointer is borrowed from the group.
  CVarList* Work(const char* path) { return group->GetGroupVarList()->FindData<CVarList>(path); }
  template <class T>
  T Item(const CVarList* list, const std::string& path) {
    // A null list or an absent path fails the test with the path in the message and yields a
    // value-initialised T, so the caller's own comparison still runs.
    T v{};
    EXPECT_TRUE(list && list->GetValueA(path, v)) << path;
    return v;
  }
  // calc_Alpha_GenMaps refuses to run without a "bmp" format for byte maps, so this has to come
  // before it. Fixtures that skip the call can test that refusal.
  void Format() {
    ASSERT_TRUE(fmt.Install());
    InstallMosaicTileAccess(fmt);
    ASSERT_NE(fmt.AddFormat(nullptr, MAPTYPE_BYTE, "bmp"), nullptr);
  }
  // Meant for byte maps alone: the buffer is a single byte, whereas a pixel of the attributes map
  // takes two.
  static int Px(CMapWrap* m, int x, int y) {
    uint8_t v = 0;
    EXPECT_TRUE(m->GetPixel(x, y, &v)) << x << "," << y;
    return v;
  }
  // Returns null when there is no map of that name, which lets tests check that a map is absent.
  CMapWrap* Alpha(const char* name) {
    CMapWrap* m = nullptr;
    return GetMap(name, &m) ? m : nullptr;
  }
  // Creates the "out" folder as a side effect, so a test that expects the folder to be missing
  // must not build its path with this.
  std::string Out(const std::string& leaf) {
    const std::string dir = m_fx->Root() + "/out";
    std::filesystem::create_directories(dir);
    return dir + "/" + leaf;
  }
  // Asks the next run to export beside an XML description named leaf.
  std::string ExportTo(const std::string& leaf) {
    // Both values are read by calc_Alpha_GenMaps and so must be set before it runs. The path's
    // base name also becomes the prefix of the exported images.
    const std::string xml = Out(leaf);
    CVarList* work = group->GetGroupVarList();
    EXPECT_TRUE(work->SetValueA("Alpha.ExportFlag", true));
    EXPECT_TRUE(work->SetValueA("Alpha.FileName", xml));
    return xml;
  }
  static std::string Slurp(const std::string& path) {
    // Binary mode keeps line ends as written, so the text can be compared exactly. A file that
    // cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The fixture is created in SetUp, and the raw pointers below are borrowed from the project it
  // sets up; nothing here deletes them.
  std::unique_ptr<CResourceFixture> m_fx;
  CTestFormatProvider fmt;
  CMapGroup* group = nullptr;
  CMapWrap* am = nullptr;
  CLandType* types[5] = {};
};

TEST_F(AlphaTest, SurveyListsTypesAndMaterialsLargestFirst) {
  Paint(0, 0, 7, 1, 0);  // two rows of the invalid land type: counted nowhere
  Paint(0, 2, 7, 3, 2);  // 16 B (Rock)
  Paint(0, 4, 3, 7, 1);  // 16 A (Grass)
  Paint(4, 4, 7, 7, 3);  // 16 C (Grass)
  ASSERT_TRUE(calc_Alpha_GenLayerList());
  const CVarList* t = Work("Alpha.TypeList");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetCount(), 3);
  EXPECT_EQ(t->At(0)->GetName(), "2");  // B first seen: key 0 * 256 + 2
  EXPECT_EQ(Item<int32_t>(t, "2.Count"), 16);
  EXPECT_EQ(Item<std::string>(t, "1.TypeName"), "A");
  EXPECT_EQ(Item<std::string>(t, "3.MtlName"), "Grass");
  const CVarList* m = Work("Alpha.MtlList");
  ASSERT_EQ(m->GetCount(), 2);
  EXPECT_EQ(m->At(0)->GetName(), "Grass");  // 32 pixels beat Rock's 16
  EXPECT_EQ(Item<int32_t>(m, "Grass.Count"), 32);
  EXPECT_EQ(Item<int32_t>(m, "Grass.AlphaID"), 0);
  EXPECT_EQ(Item<int32_t>(m, "Rock.AlphaID"), 1);
  // The divisor is the whole map, invalid pixels included: 32 of 64 is 0.5, whereas 32 of the 48
  // valid pixels would be about 0.67.
  EXPECT_FLOAT_EQ(Item<float>(m, "Grass.Coverage"), 0.5f);
  // Indexes refer to the material list after sorting: Rock is seen first in the map, yet Grass
  // gets 0 because it covers more.
  EXPECT_EQ(Item<int32_t>(t, "1.MtlIndex"), 0);
  EXPECT_EQ(Item<int32_t>(t, "2.MtlIndex"), 1);
  // The texture of the first layer that yields a file: the ADD one.
  EXPECT_EQ(Item<std::string>(m, "Grass.TexFile"), CMaterial::ImagePath("grass & co.bmp"));
  // An absolute file name is kept as given, while the relative ones are resolved through
  // CMaterial::ImagePath.
  EXPECT_EQ(Item<std::string>(m, "Grass.NormFile"), "/abs/grass_n.bmp");
  EXPECT_FALSE(m->ItemExistsA("Rock.TexFile"));
  EXPECT_EQ(Item<std::string>(m, "Rock.NormFile"), CMaterial::ImagePath("rock_n.bmp"));
  const CVarList* a = Work("Alpha.AlphaList");
  ASSERT_EQ(a->GetCount(), 2);
  EXPECT_EQ(a->At(1)->As<CVarList>()->At(0)->GetName(), "Rock");
  EXPECT_FALSE(am->GetBusyFlag());
}

TEST_F(AlphaTest, MiniAMIsTheMapReducedByItsFactor) {
  // The smaller side, 300, gives factor 2, so the result is 500 x 150 and source pixel (10, 6)
  // lands on (5, 3). It is the only pixel of type 2, which makes its place easy to check.
  MakeAM(1000, 300, 1);
  const uint16_t b = 2 << 8;
  ASSERT_TRUE(am->SetPixel(10, 6, &b));
  ASSERT_TRUE(calc_Alpha_GenLayerList());
  CMapWrap* mini = group->GetGroupVarList()->FindData<CMapWrap>("Alpha.MiniAM");
  ASSERT_NE(mini, nullptr);
  EXPECT_EQ(mini->GetWidth(), 500);
  EXPECT_EQ(mini->GetHeight(), 150);
  uint16_t code = 0;
  ASSERT_TRUE(mini->GetPixel(5, 3, &code));
  EXPECT_EQ(code, b);
  MakeAM(200, 5000, 1);
  ASSERT_TRUE(calc_Alpha_GenLayerList());
  // The pointer from the first survey is used again, so a second survey must refill the same map
  // object and not replace it. With a side of 200 the factor is 1 and the size is unchanged.
  EXPECT_EQ(mini->GetWidth(), 200);
  EXPECT_EQ(mini->GetHeight(), 5000);
}

// Blocks of 64 are cut to tiles of 100, so each pixel counts once.
TEST_F(AlphaTest, MosaicSurveyCountsEachPixelOnce) {
  ASSERT_TRUE(fmt.Install());
  InstallMosaicTileAccess(fmt);
  CVar* amFormat = fmt.AddFormat(nullptr, MAPTYPE_AM, "tfm");
  ASSERT_NE(amFormat, nullptr);
  // The plain map from SetUp has to be freed before the same object is set up as a mosaic. At 150
  // x 130 with tiles of 100, the right and bottom tiles are only partly filled; a block counted
  // across a tile border would push the total above 19500.
  am->FreeMap(false);
  const std::string master = Out("am/am.mmf");
  ASSERT_TRUE(am->InitMosaic(150, 130, 100, MAPTYPE_AM, "AM", master.c_str(), amFormat, 1.0f, false, true));
  Paint(0, 0, 149, 129, 1);
  ASSERT_TRUE(calc_Alpha_GenLayerList());
  EXPECT_EQ(Item<int32_t>(Work("Alpha.TypeList"), "1.Count"), 150 * 130);
}

TEST_F(AlphaTest, SurveyRefusals) {
  // One pixel is enough: a single use of a type without a material stops the whole survey.
  Paint(2, 2, 2, 2, 4);  // D has no material
  {
    // A fresh capture for each case keeps the messages of one refusal from satisfying the checks
    // of the next.
    CResCapture rep;
    EXPECT_FALSE(calc_Alpha_GenLayerList());
    EXPECT_TRUE(rep.HasError(
        "calc_Alpha_GenLayerList error\r\n - Land type 'D' in climate 'Temperate' has no material assigned. Please "
        "fix."));
    EXPECT_TRUE(rep.HasError("calc_Alpha_GenLayerList error\r\n - Calculation aborted prematurely"));
    // The busy flag must be released on the failing path as well, or later work on the map would
    // find it still busy.
    EXPECT_FALSE(am->GetBusyFlag());
  }
  am->SetMapFlag(MAPFLAG_IsInvalid, true);
  {
    CResCapture rep;
    EXPECT_FALSE(calc_Alpha_GenLayerList());
    EXPECT_TRUE(rep.HasNotice("Attributes map data has been invalidated\r\nPlease re-calculate map before proceeding"));
  }
  am->FreeMap(false);
  {
    CResCapture rep;
    EXPECT_FALSE(calc_Alpha_GenLayerList());
    EXPECT_TRUE(rep.HasError("calc_Alpha_GenLayerList\r\n - attributes map is not initialised"));
    // No survey has succeeded in this test, yet the message names the map and not the missing
    // lists.
    EXPECT_FALSE(calc_Alpha_GenMaps());
    EXPECT_TRUE(rep.HasError("calc_Alpha_GenMaps error:\r\n - Attributes map is not initialised"));
  }
}

// A 17 x 17 map: columns 0..11 land type A (Grass), 12..16 B (Rock).
class AlphaBlendTest : public AlphaTest {
 protected:
  // The side of 17 is 2 * 8 + 1, so for a blend radius of 8 the window around (8, 8) covers
  // exactly the whole map. The base SetUp must run first because it provides the map that is
  // resized here.
  void SetUp() override {
    AlphaTest::SetUp();
    Format();
    MakeAM(17, 17, 1);
    Paint(12, 0, 16, 16, 2);
  }
  // The survey must come first, since the maps are built from its lists. Grass covers 17 * 12 =
  // 204 pixels and Rock 17 * 5 = 85, so Grass gets ordinal 1.
  void Run() {
    ASSERT_TRUE(calc_Alpha_GenLayerList());
    ASSERT_TRUE(calc_Alpha_GenMaps());
    grass = Alpha("Alpha_1");
    rock = Alpha("Alpha_2");
    ASSERT_TRUE(grass && rock);
  }
  CMapWrap *grass = nullptr, *rock = nullptr;
};

TEST_F(AlphaBlendTest, TwelveColumnsOfAAndFiveOfBGive180And75) {
  Run();
  EXPECT_EQ(Px(grass, 8, 8), 180);  // 204 * 255 / 289
  EXPECT_EQ(Px(rock, 8, 8), 75);    // 85 * 255 / 289
  // A corner counts the 9 x 9 neighbours inside the map: all A.
  EXPECT_EQ(Px(grass, 0, 0), 255);
  EXPECT_EQ(Px(rock, 0, 0), 0);
  EXPECT_TRUE(grass->IsMapType(MAPTYPE_BYTE));
  // The scale comes from the attributes map, which MakeAM sets up with 2.0.
  EXPECT_EQ(grass->GetHorizScale(), 2.0f);
  EXPECT_TRUE(grass->GetMapFlag(MAPFLAG_IsReady));
  EXPECT_TRUE(grass->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_FALSE(grass->GetMosaicFlag());
}

TEST_F(AlphaBlendTest, BlendRadiiLimitTheWindow) {
  types[2]->m_BlendRadius = 3;  // B counts only within 3 of the pixel
  Run();
  // Column 12 is the nearest B and lies 4 away from column 8, just beyond the radius of 3. B then
  // drops out of the total too, so A reaches the full 255.
  EXPECT_EQ(Px(grass, 8, 8), 255);
  EXPECT_EQ(Px(rock, 8, 8), 0);
  // At (9, 8): 11 x 17 A, and of B only column 12 at rows 5..11 (within 3).
  EXPECT_EQ(Px(grass, 9, 8), 187 * 255 / 194);
  // The total is 187 + 7 = 194 hits, and both quotients are cut to whole numbers: 245 and 9. Their
  // sum is 254, so blended maps need not add up to exactly 255.
  EXPECT_EQ(Px(rock, 9, 8), 7 * 255 / 194);
}

TEST_F(AlphaBlendTest, NoAntiAliasingSetsExactlyOneMap) {
  // With radius 0 the window is the pixel itself, so there is nothing to mix and a valid pixel
  // gives its material the full 255.
  ASSERT_TRUE(group->SetSetting("Alpha.MaxRadiusAA", int32_t(0)));
  Paint(5, 5, 6, 6, 0);  // no material: every map stays 0
  Run();
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 17; ++x) {
      const bool none = x >= 5 && x <= 6 && y >= 5 && y <= 6;
      const int g = Px(grass, x, y), r = Px(rock, x, y);
      ASSERT_EQ(g + r, none ? 0 : 255) << x << "," << y;
      ASSERT_EQ(r == 255, x >= 12) << x << "," << y;
    }
}

TEST_F(AlphaBlendTest, LandTypeZeroNeitherFailsNorCounts) {
  Paint(0, 0, 16, 0, 0);  // the top row: the invalid land type
  Run();
  // An invalid pixel stays 0 in both maps even though valid land types lie within its window.
  EXPECT_EQ(Px(grass, 3, 0), 0);
  EXPECT_EQ(Px(rock, 14, 0), 0);
  EXPECT_EQ(Px(grass, 3, 1), 255);  // row 0 is no hit
}

TEST_F(AlphaBlendTest, PaddedNamesExportsAndTheDescription) {
  // Padding changes the map names alone: the exported files below are still called Alpha1 and
  // Alpha2.
  m_fx->Settings().SetAppValueT<int32_t>("Local.Calc.GenAlphaMaps.OrdinalPadding", 3);
  ASSERT_TRUE(calc_Alpha_GenLayerList());
  // The whole ".alpha.xml" ending is dropped to form the image prefix, leaving "terrain".
  const std::string xml = ExportTo("terrain.alpha.xml");
  ASSERT_TRUE(calc_Alpha_GenMaps());
  ASSERT_NE(Alpha("Alpha_001"), nullptr);
  ASSERT_NE(Alpha("Alpha_002"), nullptr);
  EXPECT_EQ(Alpha("Alpha_1"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(Out("terrain_Alpha1.bmp")));
  EXPECT_TRUE(std::filesystem::exists(Out("terrain_Alpha2.bmp")));
  // The ampersand in the texture's name must appear escaped in the description, so the expected
  // path is built from the escaped name.
  const std::string tex = CMaterial::ImagePath("grass &amp; co.bmp");
  // Rock has only a normal map, so its TexList is present but empty; normal maps do not appear in
  // this text at all.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AlphaData>\n\t<nImages>2</nImages>\n\t<nLayers>2</nLayers>\n"
      "\t<LayersPerImage>1</LayersPerImage>\n\t<ImageFileExt>bmp</ImageFileExt>\n\t<Width>17</Width>\n"
      "\t<Height>17</Height>\n\t<HiResRatio>1</HiResRatio>\n\t<MosaicImages>false</MosaicImages>\n\t<ImageList>\n"
      "\t\t<Image>\n\t\t\t<FileName>\"terrain_Alpha1.bmp\"</FileName>\n\t\t\t<LayerList>\n\t\t\t\t<Layer>\n"
      "\t\t\t\t\t<LayerColour>white</LayerColour>\n\t\t\t\t\t<TexList>\n"
      "\t\t\t\t\t\t<TextureFile>\"" +
      tex +
      "\"</TextureFile>\n\t\t\t\t\t</TexList>\n\t\t\t\t</Layer>\n\t\t\t</LayerList>\n\t\t</Image>\n"
      "\t\t<Image>\n\t\t\t<FileName>\"terrain_Alpha2.bmp\"</FileName>\n\t\t\t<LayerList>\n\t\t\t\t<Layer>\n"
      "\t\t\t\t\t<LayerColour>white</LayerColour>\n\t\t\t\t\t<TexList>\n\t\t\t\t\t</TexList>\n\t\t\t\t</Layer>\n"
      "\t\t\t</LayerList>\n\t\t</Image>\n\t</ImageList>\n</AlphaData>\n";
  EXPECT_EQ(Slurp(xml), expected);
  // The image descriptions keep the unpadded ordinals.
  const CVarList* s = group->GetSettingsList();
  EXPECT_EQ(Item<std::string>(s, "Alpha.Images.Alpha_1.Layer 1.MtlName"), "Grass");
  // The stored settings say "greyscale" where the XML says "white" for the same layer.
  EXPECT_EQ(Item<std::string>(s, "Alpha.Images.Alpha_2.Layer 1.LayerColour"), "greyscale");
  EXPECT_EQ(Item<std::string>(s, "Alpha.Images.Alpha_2.Layer 1.NormFile"), CMaterial::ImagePath("rock_n.bmp"));
}

TEST_F(AlphaBlendTest, FileNamesInTheDescriptionAreEscaped) {
  ASSERT_TRUE(calc_Alpha_GenLayerList());
  const std::string xml = ExportTo("R&D <v2>.alpha.xml");
  ASSERT_TRUE(calc_Alpha_GenMaps());
  // On disk the image keeps its raw name; only the text inside the XML is escaped.
  EXPECT_TRUE(std::filesystem::exists(Out("R&D <v2>_Alpha1.bmp")));
  const std::string text = Slurp(xml);
  EXPECT_NE(text.find("<FileName>\"R&amp;D &lt;v2&gt;_Alpha1.bmp\"</FileName>"), std::string::npos);
  EXPECT_EQ(text.find("R&D"), std::string::npos);
}

TEST_F(AlphaBlendTest, WithoutExportNothingIsWrittenButTheRunIsRecorded) {
  // A stale count from an earlier run, which the new run must overwrite with 2.
  ASSERT_TRUE(group->SetSetting("Alpha.ImageCount", int32_t(9)));
  Run();
  // The path is spelled out because Out() would create the very folder that must not exist.
  EXPECT_FALSE(std::filesystem::exists(m_fx->Root() + "/out"));
  EXPECT_EQ(Item<int32_t>(group->GetSettingsList(), "Alpha.ImageCount"), 2);
  EXPECT_EQ(Item<int32_t>(group->GetSettingsList(), "Alpha.LayerCount"), 2);
  EXPECT_TRUE(group->GetOpFlag("GenAlpha"));
  EXPECT_FALSE(am->GetBusyFlag());
}

TEST_F(AlphaBlendTest, EarlierAlphaMapsGoAndABusyOneRefusesTheRun) {
  CMapWrap* old = nullptr;
  ASSERT_TRUE(GetOrCreateMap("Alpha_7", &old));
  // This name shares only the letters "Alpha", without the underscore, and must survive the
  // clean-up.
  ASSERT_TRUE(GetOrCreateMap("Alphabet", &old));
  Run();
  // Looked up by name, since a pointer kept from before the run would no longer be valid.
  EXPECT_EQ(Alpha("Alpha_7"), nullptr);
  EXPECT_NE(Alpha("Alphabet"), nullptr);
  // A busy alpha map stays where it is and the run makes nothing.
  ASSERT_TRUE(grass->SetBusyFlag(true));
  CResCapture rep;
  // The busy check has to precede any removal: the old map is afterwards still the same object
  // with the same pixels.
  EXPECT_FALSE(calc_Alpha_GenMaps());
  EXPECT_TRUE(rep.HasError("calc_Alpha_GenMaps error:\r\n - Alpha map is busy"));
  EXPECT_EQ(Alpha("Alpha_1"), grass);
  EXPECT_EQ(Px(grass, 0, 0), 255);
  grass->SetBusyFlag(false);
}

TEST_F(AlphaBlendTest, MosaicFlagMakesMosaicsOfTheTileSize) {
  ASSERT_TRUE(group->SetSetting("Alpha.MosaicFlag", true));
  ASSERT_TRUE(group->SetSetting("Alpha.TileSize", int32_t(8)));
  ASSERT_TRUE(calc_Alpha_GenLayerList());
  // The export request belongs between the two calculations, which is why this test calls them
  // itself and does not use Run().
  const std::string xml = ExportTo("t.xml");
  ASSERT_TRUE(calc_Alpha_GenMaps());
  grass = Alpha("Alpha_1");
  rock = Alpha("Alpha_2");
  ASSERT_TRUE(grass && rock);
  EXPECT_TRUE(grass->GetMosaicFlag());
  EXPECT_EQ(grass->GetMosaicTileSize(), 8);
  // Tiles of 8 put (8, 8) at the corner of the middle tile, so its window reaches across tile
  // borders; the values must equal those of the plain map.
  EXPECT_EQ(Px(grass, 8, 8), 180);
  EXPECT_EQ(Px(rock, 8, 8), 75);
  // An exported mosaic gets a folder of its own, and the description refers to its master file
  // relative to the XML.
  EXPECT_TRUE(std::filesystem::exists(Out("t_Alpha1/Alpha1.mmf")));
  const std::string text = Slurp(xml);
  EXPECT_NE(text.find("\t<MosaicImages>true</MosaicImages>\n\t<MosaicTileSize>8</MosaicTileSize>\n"),
            std::string::npos);
  EXPECT_NE(text.find("<FileName>\"t_Alpha2/Alpha2.mmf\"</FileName>"), std::string::npos);
}

// In a saved project the mosaics lie beside the project file, and the
// run saves the project with its new maps.
TEST_F(AlphaBlendTest, SavedProjectKeepsItsMosaicsBesideIt) {
  const std::string proj = Out("terra.proj");
  // The path must be known before the run, because the mosaics' location and the "terra_" prefix
  // are derived from it. The "Alpha" folder is made by the run; Out() creates only its parent.
  ASSERT_TRUE(group->SetProjectPath(proj.c_str()));
  ASSERT_TRUE(group->SetSetting("Alpha.MosaicFlag", true));
  ASSERT_TRUE(group->SetSetting("Alpha.TileSize", int32_t(16)));
  Run();
  EXPECT_EQ(grass->GetFileName(), Out("Alpha/terra_Alpha_1.mmf"));
  EXPECT_TRUE(std::filesystem::exists(Out("Alpha/terra_Alpha_2.mmf")));
  EXPECT_EQ(Px(rock, 8, 8), 75);
}

TEST_F(AlphaBlendTest, AbortEndsEitherRunWithoutItsResults) {
  ASSERT_TRUE(calc_Alpha_GenLayerList());
  // One request stops both calculations below, as the first one to stop does not clear it. They
  // differ in reporting: the map run ends silently, the survey with an error.
  group->AbortCalc();
  CResCapture rep;
  EXPECT_FALSE(calc_Alpha_GenMaps());
  EXPECT_TRUE(rep.Errors().empty());  // an abort reports nothing
  EXPECT_FALSE(group->GetOpFlag("GenAlpha"));
  EXPECT_FALSE(group->GroupSettingExists("Alpha.ImageCount"));
  EXPECT_FALSE(am->GetBusyFlag());
  EXPECT_FALSE(calc_Alpha_GenLayerList());
  EXPECT_TRUE(rep.HasError("calc_Alpha_GenLayerList error\r\n - Calculation aborted prematurely"));
  EXPECT_FALSE(am->GetBusyFlag());
}

// This fixture never calls Format(), so once the lists exist the missing file format is the next
// obstacle. That check must come before the earlier maps are removed, or a refused run would lose
// Alpha_3.
TEST_F(AlphaTest, MapsNeedTheListsAndABmpFormat) {
  CResCapture rep;
  EXPECT_FALSE(calc_Alpha_GenMaps());
  EXPECT_TRUE(rep.HasError("calc_Alpha_GenMaps error:\r\n - TypeList not found"));
  ASSERT_TRUE(calc_Alpha_GenLayerList());
  CMapWrap* old = nullptr;
  ASSERT_TRUE(GetOrCreateMap("Alpha_3", &old));
  EXPECT_FALSE(calc_Alpha_GenMaps());
  EXPECT_TRUE(rep.HasError("calc_Alpha_GenMaps error:\r\n - Cannot find file format"));
  EXPECT_EQ(Alpha("Alpha_1"), nullptr);
  EXPECT_EQ(Alpha("Alpha_3"), old);  // a refused run keeps the earlier maps
}

}  // namespace
}  // namespace vorn
