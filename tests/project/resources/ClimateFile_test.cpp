/*
 * Checks how climates are written to and read from .cli.xml files, and what a load does about the
 * materials they name. Files come either from SaveCLI_XML on a CClimate, to pin the exact text and
 * the round trip, or from a CVarList tree written with Vornxml_WriteFile, to get older, incomplete
 * or refused forms that the writer would not give. LoadCLI_XML then fills a CClimate, and the
 * tests look at its land types, the messages and the files on disk. The material tests pass true
 * as the last argument of the load and work in the folders of a CResourceFixture, the others in a
 * temporary folder of their own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/FileUtils.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "project/resources/Climate.h"
#include "project/resources/ClimateFile.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceTypes.h"
#include "project/resources/ResourceUtil.h"
#include "support/core/ResCapture.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// The result of the read is not passed on, so a file that cannot be read shows only in the
// comparison the caller makes.
std::string ReadAll(const std::string& path) {
  std::string s;
  ResReadFile(path, s);
  return s;
}

class ClimateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterResourceTypes());
    // The process id keeps test programs that run at the same time out of each other's folder.
    // Tests within one process share the name, which is why TearDown removes the folder each time.
    m_dir = (fs::temp_directory_path() / ("vorn-cli-" + std::to_string(::getpid()))).string();
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  std::string m_dir;
};

// Writes a climate file from a hand-built tree (older or odd forms).
void WriteTree(const std::string& path, CVar& root) { ASSERT_TRUE(Vornxml_WriteFile(path, &root)); }

// Pins the text byte by byte: CRLF line ends, tabs, the order of the items, and which items are
// left out. The land type's altitudes, noise and RandKey are untouched and do not appear, while
// BlendRadius and an empty MaterialName are written all the same. A change to any of these changes
// the files users have, so this text should not be adapted lightly.
TEST_F(ClimateFileTest, SmallClimateByteExact) {
  CClimate c;
  c.m_Name = "Test";
  c.m_DisplayCol = ColourRGB{10, 20, 30};
  c.m_RandOffsetX = 5;
  c.m_RandOffsetY = 6;
  CLandType* grass = c.AddLandType("Grass");
  grass->m_DisplayCol = ColourRGB{0, 128, 0};
  ASSERT_TRUE(SaveCLI_XML(Path("t.cli.xml"), &c));
  EXPECT_EQ(ReadAll(Path("t.cli.xml")),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<varlist name=\"Test\">\r\n"
            "\t<string name=\"FileVer\">2.2</string>\r\n"
            "\t<colour name=\"DisplayCol\">10, 20, 30</colour>\r\n"
            "\t<varlist name=\"GlobalParams\">\r\n"
            "\t\t<float name=\"Grad\">1</float>\r\n"
            "\t\t<float name=\"Curv\">1</float>\r\n"
            "\t\t<float name=\"Water\">1</float>\r\n"
            "\t\t<float name=\"Salin\">1</float>\r\n"
            "\t</varlist>\r\n"
            "\t<varlist name=\"RandOffset\">\r\n"
            "\t\t<int name=\"x\">5</int>\r\n"
            "\t\t<int name=\"y\">6</int>\r\n"
            "\t</varlist>\r\n"
            "\t<varlist name=\"MaterialDependencies\">\t</varlist>\r\n"
            "\t<varlist name=\"LandTypeList\">\r\n"
            "\t\t<varlist name=\"Grass\">\r\n"
            "\t\t\t<bool name=\"Enabled\">true</bool>\r\n"
            "\t\t\t<colour name=\"DisplayCol\">0, 128, 0</colour>\r\n"
            "\t\t\t<varlist name=\"Params\">\r\n"
            "\t\t\t\t<float name=\"BaseProb\">1</float>\r\n"
            "\t\t\t\t<bool name=\"MinAltFlag\">false</bool>\r\n"
            "\t\t\t\t<bool name=\"MaxAltFlag\">false</bool>\r\n"
            "\t\t\t</varlist>\r\n"
            "\t\t\t<int name=\"BlendRadius\">-1</int>\r\n"
            "\t\t\t<string name=\"MaterialName\"></string>\r\n"
            "\t\t</varlist>\r\n"
            "\t</varlist>\r\n"
            "</varlist>\r\n");
}

// Saves, loads and saves again; the two files must be equal. That covers fields which are not
// compared one by one, since a value lost in the load would be missing from the second file.
TEST_F(ClimateFileTest, RoundTripIsByteIdenticalAndDuplicateNamesGetSuffix) {
  CClimate c;
  c.m_Name = "Alpine";
  c.m_AuthorName = "Vorn";
  c.m_AuthorsNotes = "Line one\r\nLine two";
  c.m_GradWeight = 1.5f;
  CLandType* a = c.AddLandType("Rock");
  a->m_MinAltFlag = true;
  a->m_MinAlt1 = 1200.0f;
  a->m_MinAlt2 = 1500.0f;
  a->m_Grad = 2.0f;
  a->m_Noise1Amp = 0.25f;
  // 0.01 has no exact binary form, so the second file matches only if the digits written read back
  // to a float that prints the same way.
  a->m_Noise1Freq = 0.01f;
  a->m_Noise1Oct = 4;
  a->m_RandKey = 1234;
  a->m_ColModR = 0.9f;
  a->m_MaterialName = "Granite";
  CLandType* b = c.AddLandType("Snow");
  b->m_MaxAltFlag = true;
  b->m_MaxAlt1 = 3000.0f;
  b->m_MaxAlt2 = 3500.0f;
  b->m_Water = -1.0f;
  b->m_Salin = 0.5f;
  b->m_BlendRadius = 3;
  b->m_Enabled = false;
  // A third land type renamed to a name in use (as an editor may do).
  CLandType* dup = c.AddLandType("Scree");
  // Setting m_Name directly leaves the clash for the writer to solve.
  dup->m_Name = "Rock";
  dup->m_Noise2Amp = 1.0f;
  dup->m_Noise2Freq = 0.5f;
  dup->m_Noise2Oct = 2;

  ASSERT_TRUE(SaveCLI_XML(Path("a.cli.xml"), &c));
  const std::string first = ReadAll(Path("a.cli.xml"));
  // The first Rock keeps its name and the later one gets the suffix, although Snow stands between
  // them.
  EXPECT_NE(first.find("<varlist name=\"Rock_2\">"), std::string::npos);
  // Saving changes the climate too: it takes over the path it was written to.
  EXPECT_EQ(c.m_FileName, Path("a.cli.xml"));

  CClimate back;
  ASSERT_TRUE(LoadCLI_XML(Path("a.cli.xml"), &back, false));
  EXPECT_EQ(back.m_Name, "Alpine");
  // Three land types were saved, but index 0 of a loaded climate is a placeholder, so the real
  // ones are 1 to 3. Loops over land types from a file have to start at 1.
  ASSERT_EQ(back.GetLandTypeCount(), 4);
  CLandType* lt = nullptr;
  ASSERT_TRUE(back.GetLandType(0, &lt));
  EXPECT_EQ(lt->m_Name, "[invalid land type]");
  ASSERT_TRUE(back.GetLandType(1, &lt));
  EXPECT_EQ(lt->m_Name, "Rock");
  EXPECT_TRUE(lt->m_MinAltFlag);
  EXPECT_EQ(lt->m_MinAlt2, 1500.0f);
  EXPECT_EQ(lt->m_RandKey, 1234);
  EXPECT_EQ(lt->m_MaterialName, "Granite");
  // Each land type points back to its climate, here the one loaded into and not the one saved.
  EXPECT_EQ(lt->m_Climate, &back);
  ASSERT_TRUE(back.GetLandType(2, &lt));
  EXPECT_FALSE(lt->m_Enabled);
  EXPECT_EQ(lt->m_Salin, 0.5f);
  ASSERT_TRUE(back.GetLandType(3, &lt));
  EXPECT_EQ(lt->m_Name, "Rock_2");
  EXPECT_EQ(back.m_AuthorsNotes, "Line one\r\nLine two");

  ASSERT_TRUE(SaveCLI_XML(Path("b.cli.xml"), &back));
  // The loaded type is already called Rock_2, which is free of clashes, so no second suffix is
  // added and the text stays the same.
  EXPECT_EQ(ReadAll(Path("b.cli.xml")), first);
}

// 255 land types share the name T and one more already owns T_254, so the writer's search for a
// free suffix runs out. It must give up with an error rather than write two lists of one name, and
// no file may be left behind.
TEST_F(ClimateFileTest, NoFreeNameFailsTheWrite) {
  CClimate c;
  for (int i = 0; i < 255; ++i) {
    CLandType* lt = c.AddLandType("T" + std::to_string(i));
    lt->m_Name = "T";
  }
  c.AddLandType("T_254")->m_Name = "T_254";
  CResCapture cap;
  EXPECT_FALSE(SaveCLI_XML(Path("full.cli.xml"), &c));
  EXPECT_TRUE(cap.HasError("SaveCLI_XML error:\r\n - invalid name (fix failed)"));
  EXPECT_FALSE(FileExists(Path("full.cli.xml")));
}

// A climate root with the required items and one land-type list to fill.
CVarList* MakeRoot(CVar& root, const char* version, const char* landType) {
  // EXPECT is used because the ASSERT macros return without a value, which a function returning a
  // pointer cannot do.
  EXPECT_TRUE(root.Create(VarID_varlist, "Handmade"));
  CVarList* r = root.As<CVarList>();
  // The type is spelled out because version is a const char*, and deduction would pick that
  // instead of std::string.
  r->AddValueT<std::string>("FileVer", version);
  r->AddValueT("DisplayCol", ColourRGB{1, 2, 3});
  CVarList* lt = nullptr;
  r->CreateDataEx(VarID_varlist, "LandTypeList", &lt);
  CVarList* item = nullptr;
  lt->CreateData(VarID_varlist, landType, &item);
  // The returned list belongs to root: callers add land-type items through it and must keep root
  // alive meanwhile.
  return item;
}

// The land type has no Enabled item. Its colour of 9 and probability of 5 are then passed over and
// the defaults 255 and 1 remain, while RandKey is still read, so the missing item skips part of
// the land type and not the whole.
TEST_F(ClimateFileTest, WithoutEnabledTheColourAndBaseProbabilityAreNotRead) {
  CVar root;
  CVarList* item = MakeRoot(root, "2.2", "Odd");
  item->AddValueT("DisplayCol", ColourRGB{9, 9, 9});
  item->AddValueT("Params.BaseProb", 5.0f);
  item->AddValueT("RandKey", 77);
  WriteTree(Path("odd.cli.xml"), root);
  CClimate c;
  ASSERT_TRUE(LoadCLI_XML(Path("odd.cli.xml"), &c, false));
  CLandType* lt = nullptr;
  ASSERT_TRUE(c.GetLandType(1, &lt));
  EXPECT_EQ(lt->m_DisplayCol.r, 255);
  EXPECT_EQ(lt->m_BaseProb, 1.0f);
  EXPECT_EQ(lt->m_RandKey, 77);  // the older key
}

// has1 and has2 say which of the two altitudes is written to the file; the value of an unwritten
// one is not used. flag is the result expected for both the minimum and the maximum.
struct SAltCase {
  bool has1, has2;
  float v1, v2;
  bool flag;
};
// Without a MinAltFlag or MaxAltFlag item, the reader has to judge from the altitudes whether a
// limit was meant. Values of -1e10 and -2e10 mean no limit, as does having neither value, whereas
// a single real one, such as -100 or even -5e9, switches the flag on whichever of the two it is.
TEST_F(ClimateFileTest, MissingAltitudeFlagsAreDerived) {
  const SAltCase cases[] = {{true, true, -1e10f, -2e10f, false},
                            {true, false, -100.0f, 0.0f, true},
                            {false, false, 0.0f, 0.0f, false},
                            {false, true, 0.0f, -5e9f, true}};
  for (const auto& k : cases) {
    CVar root;
    CVarList* item = MakeRoot(root, "2.2", "Band");
    if (k.has1) item->AddValueT("Params.MinAlt1", k.v1);
    if (k.has2) item->AddValueT("Params.MinAlt2", k.v2);
    // The maximum is the mirror image: -100 as a minimum becomes 100 as a maximum, and -1e10
    // becomes 1e10, so one table serves both flags.
    if (k.has1) item->AddValueT("Params.MaxAlt1", -k.v1);
    if (k.has2) item->AddValueT("Params.MaxAlt2", -k.v2);
    WriteTree(Path("band.cli.xml"), root);
    CClimate c;
    ASSERT_TRUE(LoadCLI_XML(Path("band.cli.xml"), &c, false));
    CLandType* lt = nullptr;
    ASSERT_TRUE(c.GetLandType(1, &lt));
    EXPECT_EQ(lt->m_MinAltFlag, k.flag) << k.v1 << " " << k.v2;
    EXPECT_EQ(lt->m_MaxAltFlag, k.flag) << k.v1 << " " << k.v2;
  }
}

TEST_F(ClimateFileTest, ReaderRefusals) {
  CResCapture cap;
  CClimate c;
  EXPECT_FALSE(LoadCLI_XML("", &c, false));
  EXPECT_TRUE(cap.HasError("LoadCLI_XML error:\r\n - invalid file name"));
  // This file does not exist either, yet the extension is what gets reported: the name is checked
  // before the disk is touched.
  EXPECT_FALSE(LoadCLI_XML(Path("plain.xml"), &c, false));
  EXPECT_TRUE(cap.HasError("LoadCLI_XML error:\r\n - invalid file extension"));
  EXPECT_FALSE(LoadCLI_XML(Path("none.cli.xml"), &c, false));
  EXPECT_TRUE(cap.HasError("LoadCLI_XML error:\r\n - error loading file"));

  // An unsupported version is only logged.
  CVar v3;
  MakeRoot(v3, "3.0", "X");
  WriteTree(Path("v3.cli.xml"), v3);
  // Drops the errors of the three refusals above, or the check for an empty error list would fail.
  cap.Clear();
  EXPECT_FALSE(LoadCLI_XML(Path("v3.cli.xml"), &c, false));
  EXPECT_TRUE(cap.Errors().empty());
  EXPECT_TRUE(cap.HasLog("LoadCLI_XML error:\r\n - this version of Vorn does not support v3.0 climate files"));

  // No land types.
  CVar empty;
  ASSERT_TRUE(empty.Create(VarID_varlist, "E"));
  empty.As<CVarList>()->AddValueT<std::string>("FileVer", "2.2");
  empty.As<CVarList>()->AddValueT("DisplayCol", ColourRGB{1, 1, 1});
  CVarList* types = nullptr;
  // The list is present but empty, so the refusal below comes from the count of land types and not
  // from a missing item.
  empty.As<CVarList>()->CreateData(VarID_varlist, "LandTypeList", &types);
  WriteTree(Path("e.cli.xml"), empty);
  CClimate e;
  EXPECT_FALSE(LoadCLI_XML(Path("e.cli.xml"), &e, false));
  EXPECT_TRUE(cap.HasError("LoadCLI_XML error:\r\n - no land types defined!"));

  // An item of the type list that is no list.
  types->AddValueT("Stray", 1);
  WriteTree(Path("s.cli.xml"), empty);
  CClimate s;
  EXPECT_FALSE(LoadCLI_XML(Path("s.cli.xml"), &s, false));
  EXPECT_TRUE(cap.HasError("LoadCLI_XML error:\r\n - unexpected element in type list"));
}

// A version 2.1 land type carries its texture layers itself, and the load turns them into a
// material of its own. The material is named after the climate and the land type, and its file
// name is built from that, so path parts in a land type's name must not steer where the file goes.
TEST(ClimateFileMaterials, OlderFileWritesItsMaterialInsideTheClimatesFolder) {
  // These tests do not use the ClimateFileTest fixture, so they register the types themselves.
  ASSERT_TRUE(RegisterResourceTypes());
  CResourceFixture fx;
  fx.LoadLists();
  CVar root;
  ASSERT_TRUE(root.Create(VarID_varlist, "Old"));
  CVarList* r = root.As<CVarList>();
  r->AddValueT<std::string>("FileVer", "2.1");
  r->AddValueT("DisplayCol", ColourRGB{1, 2, 3});
  CVarList* types = nullptr;
  r->CreateData(VarID_varlist, "LandTypeList", &types);
  CVarList* lt = nullptr;
  types->CreateData(VarID_varlist, "../../evil", &lt);
  lt->AddValueT("Enabled", true);
  CVarList* layers = nullptr;
  lt->CreateData(VarID_varlist, "TextureLayers", &layers);
  CVarList* layer = nullptr;
  layers->CreateData(VarID_varlist, nullptr, &layer);
  layer->AddValueT("LayerRes", 2);
  // Older files may hold backslashes; the loaded layer is expected to have tex/sand.img.
  layer->AddValueT<std::string>("TexFileName", "tex\\sand.img");
  layer->AddValueT<std::string>("TexBlendMode", "mod");
  layer->AddValueT("TexWeight", 0.5f);
  lt->AddValueT("BumpMapStrength", 0.5f);
  const std::string path = fx.Climates() + "/old.cli.xml";
  ASSERT_TRUE(Vornxml_WriteFile(path, &root));

  CClimate c;
  ASSERT_TRUE(LoadCLI_XML(path, &c, true));
  CLandType* evil = nullptr;
  ASSERT_TRUE(c.GetLandType(1, &evil));
  EXPECT_EQ(evil->m_MaterialName, "Old_../../evil");
  CMaterial* m = nullptr;
  ASSERT_TRUE(fx.Resources().GetMaterialByName("Old_../../evil", &m));
  // Root name Old, an underscore and the land type ../../evil give the material's name. Only the
  // file name has its slashes replaced by underscores, which makes it a single name without
  // folders.
  EXPECT_EQ(m->m_FileName, "Old_.._.._evil.mat.xml");
  EXPECT_TRUE(FileExists(fx.Climates() + "/Old_.._.._evil.mat.xml"));
  EXPECT_FALSE(FileExists(fx.Res() + "/evil.mat.xml"));
  EXPECT_FALSE(FileExists(fx.Root() + "/evil.mat.xml"));
  ASSERT_EQ(m->GetLayerCount(), 1);
  EXPECT_EQ(m->m_Layers[0]->m_TexFileName, "tex/sand.img");
  // The file has no item for this: a layer listed in the older form counts as enabled. Likewise
  // the bump map is on below because a strength of 0.5 was given.
  EXPECT_TRUE(m->m_Layers[0]->m_TexEnabled.load());
  EXPECT_EQ(m->m_Layers[0]->m_BlendMode, TEXBLEND_MOD);
  EXPECT_EQ(m->m_Layers[0]->m_LayerRes, 2);
  EXPECT_TRUE(m->m_BumpEnabled);

  // Read again: the material of that name is there, nothing new is made.
  const int count = fx.Resources().GetMaterialCount();
  CClimate again;
  ASSERT_TRUE(LoadCLI_XML(path, &again, true));
  EXPECT_EQ(fx.Resources().GetMaterialCount(), count);
}

TEST(ClimateFileMaterials, DependenciesAreFoundOrListedAsMissing) {
  ASSERT_TRUE(RegisterResourceTypes());
  CResourceFixture fx;
  fx.LoadLists();
  // Sand is only saved to disk and not added to the resources here, so finding it by name later
  // proves that the load brought it in.
  CMaterial sand;
  sand.m_Name = "Sand";
  sand.m_FileName = "sub/sand.mat.xml";
  ASSERT_TRUE(sand.SaveMaterialFile());
  // The relative m_FileName was resolved against the climates folder, the same place where the
  // load has to look for it.
  ASSERT_TRUE(FileExists(fx.Climates() + "/sub/sand.mat.xml"));

  CVar root;
  ASSERT_TRUE(root.Create(VarID_varlist, "Dunes"));
  CVarList* r = root.As<CVarList>();
  r->AddValueT<std::string>("FileVer", "2.2");
  r->AddValueT("DisplayCol", ColourRGB{1, 2, 3});
  CVarList* deps = nullptr;
  r->CreateData(VarID_varlist, "MaterialDependencies", &deps);
  // Deduction makes both pairs a pair of const char*, although the literals differ in length; the
  // braced list needs one common type.
  for (auto [name, file] : {std::pair{"Sand", "sub/sand.mat.xml"}, std::pair{"Glass", "glass.mat.xml"}}) {
    CVarList* d = nullptr;
    deps->CreateData(VarID_varlist, nullptr, &d);
    d->AddValueT<std::string>("MaterialName", name);
    d->AddValueT<std::string>("MaterialFile", file);
  }
  CVarList* types = nullptr;
  r->CreateData(VarID_varlist, "LandTypeList", &types);
  CVarList* lt = nullptr;
  types->CreateData(VarID_varlist, "Dune", &lt);
  // Only Sand is used by a land type. Glass is still reported below, so the check follows the
  // dependency list and not the land types.
  lt->AddValueT<std::string>("MaterialName", "Sand");
  const std::string path = fx.Climates() + "/dunes.cli.xml";
  ASSERT_TRUE(Vornxml_WriteFile(path, &root));

  CResCapture cap;
  CClimate c;
  // A material that cannot be found does not fail the load; it ends in an error message that names
  // it, while a material found on disk is only logged.
  ASSERT_TRUE(LoadCLI_XML(path, &c, true));
  CMaterial* m = nullptr;
  ASSERT_TRUE(fx.Resources().GetMaterialByName("Sand", &m));
  EXPECT_EQ(m->m_FileName, "sub/sand.mat.xml");
  EXPECT_TRUE(cap.HasLog("LoadCLI_XML report:\r\n - missing material 'Sand' was found at '" + fx.Climates() +
                         "/sub/sand.mat.xml'"));
  EXPECT_TRUE(
      cap.HasError("The following material(s) are required by the climate 'Dunes', but were not found on "
                   "disk:\r\n\r\nGlass\r\n\r\nPlease load these materials manually before using this climate."));

  // Written back, the climate lists the loaded material it uses.
  ASSERT_TRUE(SaveCLI_XML(fx.Climates() + "/dunes2.cli.xml", &c));
  // MaterialFile is expected in its relative form, as in m_FileName, and not as the full path that
  // the log shows.
  const std::string text = ReadAll(fx.Climates() + "/dunes2.cli.xml");
  EXPECT_NE(text.find("<string name=\"MaterialFile\">sub/sand.mat.xml</string>"), std::string::npos);
}

}  // namespace
}  // namespace vorn
