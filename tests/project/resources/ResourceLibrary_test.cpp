/*
 * Checks how the resource library fills its lists of climates, materials, vegetation, masks and
 * display schemes, and how it writes their index files. A test writes resource files and usually
 * an index into the fixture's folders, runs one loader and then looks at the list and the captured
 * messages. For climates, materials and vegetation the index is read first and a folder scan can
 * then add files it does not mention. The lists live in the settings tree, which the library and
 * the tests share, so a test can remove or spoil a list there before calling the library.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/FileUtils.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "project/resources/Climate.h"
#include "project/resources/ClimateFile.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/ResourceUtil.h"
#include "project/resources/Scheme.h"
#include "project/resources/VegType.h"
#include "support/core/ResCapture.h"
#include "support/project/ResourceFixture.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A failed ASSERT_TRUE in a helper returns from the helper alone; the calling test is marked as
// failed but runs on.
void WriteClimate(const std::string& path, const std::string& name) {
  CClimate c;
  c.m_Name = name;
  c.AddLandType("Ground");
  ASSERT_TRUE(SaveCLI_XML(path, &c));
}

// The entries have no names, so their order is all that tells them apart. Both the file name and
// listName must be the ones the loader in question looks for.
void WriteIndex(const std::string& path, const char* listName, std::vector<std::string> entries) {
  CVar index;
  ASSERT_TRUE(index.Create(VarID_varlist, listName));
  for (const auto& e : entries) index.As<CVarList>()->AddValueT<std::string>(nullptr, e);
  ASSERT_TRUE(Vornxml_WriteFile(path, &index));
}

void WriteHeather(const std::string& path) {
  CVar root;
  root.Create(VarID_varlist, "VegInfo");
  root.As<CVarList>()->AddValueT<std::string>("FileVer", "1.0");
  root.As<CVarList>()->AddValueT<std::string>("TypeName", "Heather");
  root.As<CVarList>()->AddValueT<std::string>("Species", "Calluna");
  ASSERT_TRUE(Vornxml_WriteFile(path, &root));
}

// Names come back in list order, which lets the tests check the order of loading as well as the
// content.
std::vector<std::string> ClimateNames(CResourceLibrary& resources) {
  std::vector<std::string> names;
  for (int i = 0; i < resources.GetClimateCount(); ++i) {
    CClimate* c = nullptr;
    if (resources.GetClimate(i, &c)) names.push_back(c->m_Name);
  }
  return names;
}

// Starts each test with the lists in place but no climates or materials, so what a test counts
// comes from the files it wrote itself.
class ResourceIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fx = std::make_unique<CResourceFixture>(true);
    m_fx->LoadLists();  // the lists exist; what the sequence found is cleared below
    while (Resources().GetClimateCount() > 0) Resources().DeleteClimate(0);
    while (Resources().GetMaterialCount() > 0) Resources().DeleteMaterial(0);
  }
  CResourceLibrary& Resources() { return m_fx->Resources(); }
  CSettingsTree& Settings() { return m_fx->Settings(); }
  // Material files are kept below the same folder as climates, so the material test builds its
  // paths with this as well.
  std::string Cli(const std::string& rel) const { return m_fx->Climates() + "/" + rel; }
  std::unique_ptr<CResourceFixture> m_fx;
};

TEST_F(ResourceIndexTest, IndexThenScanLoadsListedAndNewFilesAndSkipsDuplicateNames) {
  WriteClimate(Cli("a.cli.xml"), "Alpha");
  WriteClimate(Cli("b.cli.xml"), "Beta");
  WriteClimate(Cli("sub/c.cli.xml"), "Gamma");
  // Differs from the listed "Alpha" in case alone. Names are compared without regard to case, so
  // the scan treats the file as already loaded.
  WriteClimate(Cli("sub/dup.cli.xml"), "ALPHA");
  WriteIndex(m_fx->Ini() + "/climates.ini.xml", "ClimateList", {"a.cli.xml", "b.cli.xml"});
  CResCapture cap;
  EXPECT_TRUE(Resources().LoadClimateIni());
  EXPECT_TRUE(cap.Errors().empty()) << cap.AllErrors();
  EXPECT_TRUE(cap.HasLog("Loading climate list"));
  EXPECT_TRUE(cap.HasLog("CVornApp::LoadClimateIni report:\r\n - Found new climate at '" + Cli("sub/c.cli.xml") +
                         "'; loading"));
  // A skipped duplicate must not be announced as newly found either.
  for (const auto& l : cap.Logs()) EXPECT_EQ(l.find("dup.cli.xml"), std::string::npos) << l;
  auto names = ClimateNames(Resources());
  ASSERT_EQ(names.size(), 3u);
  // The listed climates come first, in index order, and the scanned one follows.
  EXPECT_EQ(names[0], "Alpha");
  EXPECT_EQ(names[1], "Beta");
  EXPECT_EQ(names[2], "Gamma");
  CClimate* a = nullptr;
  ASSERT_TRUE(Resources().GetClimate(0, &a));
  EXPECT_EQ(a->m_FileName, Cli("a.cli.xml"));
}

TEST_F(ResourceIndexTest, WithoutAutoScanOnlyTheIndexIsLoaded) {
  WriteClimate(Cli("a.cli.xml"), "Alpha");
  WriteClimate(Cli("c.cli.xml"), "Gamma");
  WriteIndex(m_fx->Ini() + "/climates.ini.xml", "ClimateList", {"a.cli.xml"});
  // With the scan off, Gamma stays out although its file lies in the climates folder.
  Settings().SetAppValueT("Local.File.AutoScanForResources", false);
  EXPECT_TRUE(Resources().LoadClimateIni());
  EXPECT_EQ(ClimateNames(Resources()), std::vector<std::string>{"Alpha"});
}

TEST_F(ResourceIndexTest, OldStyleAndMissingEntriesAreReported) {
  // Neither file exists, but the first is refused for its old extension, so that is looked at
  // before the disk. The bad first entry does not end the run: the second gets its own message,
  // and then the empty result is reported.
  WriteIndex(m_fx->Ini() + "/climates.ini.xml", "ClimateList", {"old.cli", "missing.cli.xml"});
  Settings().SetAppValueT("Local.File.AutoScanForResources", false);
  CResCapture cap;
  EXPECT_FALSE(Resources().LoadClimateIni());
  EXPECT_TRUE(cap.HasError("CVornApp::LoadClimateIni error:\r\n - Canot load climate '" + Cli("old.cli") +
                           "' because old-style '.cli' climates are no longer supported."));
  EXPECT_TRUE(
      cap.HasError("CVornApp::LoadClimateIni error:\r\n - Climate file not found at '" + Cli("missing.cli.xml") + "'"));
  EXPECT_TRUE(cap.HasError("CVornApp::LoadClimateIni error:\r\n - No climates were loaded!"));
}

TEST_F(ResourceIndexTest, EmptyIndexShowsTheNoticeAndLoadsNothing) {
  WriteClimate(Cli("a.cli.xml"), "Alpha");
  // The folder does hold a climate and the scan has not been turned off, yet an index without
  // entries ends the load before any scan.
  WriteIndex(m_fx->Ini() + "/climates.ini.xml", "ClimateList", {});
  CResCapture cap;
  EXPECT_FALSE(Resources().LoadClimateIni());
  EXPECT_TRUE(cap.HasNotice("No climates were found in climates.ini.xml!"));
  EXPECT_EQ(Resources().GetClimateCount(), 0);
}

TEST_F(ResourceIndexTest, OutsideEntriesStayWholeAndInsideOnesRelative) {
  const std::string outside = m_fx->Root() + "/elsewhere/far.cli.xml";
  WriteClimate(outside, "Far");
  WriteClimate(Cli("deep/near.cli.xml"), "Near");
  // One entry is a full path outside the climates folder, the other a relative one with a
  // backslash. Both must load, and the saver below writes the second with a forward slash.
  WriteIndex(m_fx->Ini() + "/climates.ini.xml", "ClimateList", {outside, "deep\\near.cli.xml"});
  EXPECT_TRUE(Resources().LoadClimateIni());
  EXPECT_EQ(ClimateNames(Resources()), (std::vector<std::string>{"Far", "Near"}));
  // Removes the hand-written index, so the entries read back further down can only come from the
  // saver.
  fs::remove(m_fx->Ini() + "/climates.ini.xml");
  CResCapture cap;
  EXPECT_TRUE(Resources().SaveClimateIni());
  EXPECT_TRUE(cap.HasLog("Saving climate list"));
  CVarList file;
  ASSERT_TRUE(Vornxml_ReadFile(m_fx->Ini() + "/climates.ini.xml", &file));
  const CVarList* list = file.FindData<CVarList>("ClimateList");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(*list->At(0)->As<std::string>(), outside);
  EXPECT_EQ(*list->At(1)->As<std::string>(), "deep/near.cli.xml");
}

TEST_F(ResourceIndexTest, IndexSaversRefuseAMissingList) {
  const struct {
    bool (CResourceLibrary::*save)();
    const char* list;
    const char* message;
  } cases[] = {{&CResourceLibrary::SaveClimateIni, "Climates",
                "CVornApp::SaveClimateIni error:\r\n - climate list is not initialised"},
               {&CResourceLibrary::SaveMaterialIni, "Materials",
                "CVornApp::SaveMaterialIni error:\r\n - material list is not initialised"}};
  for (const auto& c : cases) {
    CResCapture cap;
    // Takes the list itself out of the settings tree, which is not the same as emptying it: the
    // saver then has nothing to write from and must refuse.
    ASSERT_TRUE(Settings().AppVarList.DeleteItemA(c.list));
    EXPECT_FALSE((Resources().*c.save)());
    EXPECT_TRUE(cap.HasError(c.message)) << cap.AllErrors();
  }
  // A refused save must leave no file behind, since the loader takes an index without entries to
  // mean that there are no climates.
  EXPECT_FALSE(FileExists(m_fx->Ini() + "/climates.ini.xml"));
  EXPECT_FALSE(FileExists(m_fx->Ini() + "/materials.ini.xml"));
}

TEST_F(ResourceIndexTest, MissingClimateIndexIsSerious) {
  // No index anywhere: the settings folder, the user's folder and the
  // defaults folder of a program folder without one.
  CResCapture cap;
  // Of the places tried, the message names the default settings folder. A missing climate index
  // counts as an error, whereas a missing vegetation index is merely logged.
  EXPECT_FALSE(Resources().LoadClimateIni());
  EXPECT_TRUE(cap.HasError("CVornApp::LoadClimatesIni error:\r\n - file not found at '" +
                           Settings().GetDefaultSettingsDir() +
                           "/climates.ini.xml'\r\n\r\nPlease correct your 'Vorn->Resources' path entry in "
                           "the 'Settings->File paths...'\r\nmenu option, and then re-start Vorn. (This is "
                           "serious - you can't ignore it.)"));
}

TEST_F(ResourceIndexTest, MaterialsLoadByIndexAndScanSkipsThemByName) {
  CMaterial m;
  m.m_Name = "Grass";
  // A relative name is resolved against the climates folder on saving, which is why the scan later
  // reports Sand below Cli().
  m.m_FileName = "grass.mat.xml";
  ASSERT_TRUE(m.SaveMaterialFile());
  CMaterial n;
  n.m_Name = "Sand";
  n.m_FileName = "more/sand.mat.xml";
  ASSERT_TRUE(n.SaveMaterialFile());
  WriteIndex(m_fx->Ini() + "/materials.ini.xml", "MaterialList", {"grass.mat.xml"});
  CResCapture cap;
  EXPECT_TRUE(Resources().LoadMaterialIni());
  EXPECT_TRUE(cap.Errors().empty()) << cap.AllErrors();
  EXPECT_EQ(Resources().GetMaterialCount(), 2);
  CMaterial* g = nullptr;
  ASSERT_TRUE(Resources().GetMaterialByName("Grass", &g));
  // A material keeps its path relative, unlike a climate, whose m_FileName becomes the full path
  // after loading.
  EXPECT_EQ(g->m_FileName, "grass.mat.xml");
  EXPECT_TRUE(cap.HasLog("CVornApp::LoadMaterialIni report:\r\n - Found new material at '" + Cli("more/sand.mat.xml") +
                         "'; loading"));
  fs::remove(m_fx->Ini() + "/materials.ini.xml");
  EXPECT_TRUE(Resources().SaveMaterialIni());
  CVarList file;
  ASSERT_TRUE(Vornxml_ReadFile(m_fx->Ini() + "/materials.ini.xml", &file));
  const CVarList* list = file.FindData<CVarList>("MaterialList");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  // Sand was found by the scan and was not in the old index. Saving adds it, so later loads no
  // longer depend on the scan to find it.
  EXPECT_EQ(*list->At(1)->As<std::string>(), "more/sand.mat.xml");
}

TEST_F(ResourceIndexTest, MissingVegetationIndexStillScansTheFolder) {
  WriteHeather(m_fx->Res() + "/Vegetation/heather.veg.xml");
  CResCapture cap;
  // The scan alone is enough for success here. The missing index goes to the log, so no error is
  // captured, even though the logged text calls itself one.
  EXPECT_TRUE(Resources().LoadVegetationIni());
  EXPECT_TRUE(cap.Errors().empty()) << cap.AllErrors();
  EXPECT_TRUE(cap.HasLog("CVornApp::LoadVegetationIni error:\r\n - file not found at '" +
                         Settings().GetDefaultSettingsDir() + "/vegetation.ini.xml'."));
  EXPECT_EQ(Resources().GetVegTypeCount(), 1);
}

TEST_F(ResourceIndexTest, VegetationFoundByTheScan) {
  WriteHeather(m_fx->Res() + "/Vegetation/heather.veg.xml");
  // The index names a file that does not exist. That gives an error for the entry but does not
  // keep the scan from finding Heather.
  WriteIndex(m_fx->Ini() + "/vegetation.ini.xml", "VegetationList", {"nothere.veg.xml"});
  CResCapture cap;
  Resources().LoadVegetationIni();
  EXPECT_TRUE(cap.HasError("CVornApp::LoadVegetationIni error:\r\n - Vegetation file not found at '" + m_fx->Res() +
                           "/Vegetation/nothere.veg.xml'"));
  EXPECT_TRUE(cap.HasLog("CVornApp::LoadVegetationIni report:\r\n - Found new VegType at '" + m_fx->Res() +
                         "/Vegetation/heather.veg.xml'; loading"));
  CVegType* v = nullptr;
  ASSERT_TRUE(Resources().GetVegTypeByName("Heather", &v));
  EXPECT_EQ(v->m_Species, "Calluna");
}

TEST_F(ResourceIndexTest, EmptyMasksFolderLeavesMasksEmpty) {
  CResCapture cap;
  EXPECT_FALSE(Resources().LoadMasks());
  EXPECT_TRUE(cap.HasLog("Loading mask resources"));
  EXPECT_TRUE(cap.HasLog("\r\nNo masks were loaded!\r\n"));
  CVarList* masks = nullptr;
  // The list must exist even when the load returns false, so that code reading it finds zero
  // entries and not a missing item.
  ASSERT_TRUE(Settings().AppVarList.GetDataA("Masks", VarID_varlist, &masks));
  EXPECT_EQ(masks->GetCount(), 0);
}

// Mask files are found, but reading one needs the mask generator type,
// which is not registered yet: the list is rebuilt empty and nothing fails.
TEST_F(ResourceIndexTest, MaskFilesAreFoundButNoneIsReadYet) {
  fs::create_directories(m_fx->Res() + "/Masks/Rivers");
  ASSERT_TRUE(
      ResWriteFileAtomic(m_fx->Res() + "/Masks/Rivers/banks.mask.xml",
                         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<varlist name=\"Mask\">\r\n</varlist>\r\n"));
  CVarList* masks = nullptr;
  ASSERT_TRUE(Settings().AppVarList.GetOrCreateData(VarID_varlist, "Masks", &masks));
  // Left in the list to show that loading starts over: had the loader appended, one entry would
  // remain at the end.
  masks->AddValueT<std::string>("Stale", "from an earlier load");
  CResCapture cap;
  EXPECT_FALSE(Resources().LoadMasks());
  EXPECT_TRUE(cap.Errors().empty()) << cap.AllErrors();
  EXPECT_TRUE(cap.HasLog("\r\nNo masks were loaded!\r\n"));
  ASSERT_TRUE(Settings().AppVarList.GetDataA("Masks", VarID_varlist, &masks));
  EXPECT_EQ(masks->GetCount(), 0);
}

// Once the mask generator type exists and its file reader is set, the scan
// appends each mask it reads; files the reader refuses are left out.
struct SStandInMask {
  std::string file;
};

TEST_F(ResourceIndexTest, MaskHookAppendsEachMaskItsReaderReads) {
  fs::create_directories(m_fx->Res() + "/Masks/Rivers");
  // Two of the four should be read. The reader below refuses bad.mask.xml, and notes.xml does not
  // end in .mask.xml, so it is no mask file at all.
  for (const char* f : {"/Masks/a.mask.xml", "/Masks/Rivers/b.mask.xml", "/Masks/bad.mask.xml", "/Masks/notes.xml"})
    ASSERT_TRUE(ResWriteFileAtomic(m_fx->Res() + f, "x"));
  // Must come before the load, which creates an item of this type for the reader to fill.
  ASSERT_TRUE(VARFAC_RegisterType(VarID_MaskGen, nullptr, VarTypeHooksFor<SStandInMask>()));
  // The reader gets an untyped pointer to the new item. The cast holds because the type was
  // registered with the hooks for SStandInMask.
  Resources().SetMaskFileLoader([](void* mask, const std::string& path) {
    if (path.find("bad") != std::string::npos) return false;
    static_cast<SStandInMask*>(mask)->file = StripDir(path);
    return true;
  });
  CResCapture cap;
  // The result is kept and checked after the clean-up below, so the reader, the list and the type
  // are gone before these checks run.
  const bool loaded = Resources().LoadMasks();
  Resources().SetMaskFileLoader(nullptr);
  std::vector<std::string> files;
  CVarList* masks = nullptr;
  ASSERT_TRUE(Settings().AppVarList.GetDataA("Masks", VarID_varlist, &masks));
  for (CVar* item : *masks) {
    SStandInMask* m = nullptr;
    // The file names are copied out here because the masks themselves are destroyed with the list
    // a few lines further down.
    if (item->GetTypedData(VarID_MaskGen, reinterpret_cast<void**>(&m)) && m) files.push_back(m->file);
  }
  Settings().AppVarList.DeleteItemA("Masks");  // before the stand-in type goes
  VARFAC_UnregisterType(VarID_MaskGen);
  EXPECT_TRUE(loaded);
  // The order in which the scan meets files and folders is not part of what is tested, so the
  // names are sorted before comparing.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.mask.xml", "b.mask.xml"}));
  EXPECT_TRUE(cap.Errors().empty()) << cap.AllErrors();
  EXPECT_FALSE(cap.HasLog("\r\nNo masks were loaded!\r\n"));
}

TEST_F(ResourceIndexTest, SchemesFileRoundTripThroughTheApplication) {
  ASSERT_TRUE(Resources().InitDefaultSchemes());
  EXPECT_TRUE(Resources().SaveSchemesIni());
  std::string text;
  ASSERT_TRUE(ResReadFile(m_fx->Ini() + "/schemes.ini", text));
  // With nothing but default schemes the file holds just its header: defaults are not written out.
  EXPECT_EQ(text, "Vorn Display Scheme Index\r\nVersion:\tRelease 2.3\r\n");

  CSchemeDM* mine = nullptr;
  ASSERT_TRUE(Settings().AppVarList.CreateDataEx(VarID_SchemeDM, "Display.Schemes.DM.Mine", &mine));
  mine->m_Name = "Mine";
  // One layer gets a value to look for, so the check after loading covers the scheme's content and
  // not just its name.
  mine->m_Layers[4].schemeId = 3;
  ASSERT_TRUE(Resources().SaveSchemesIni());
  // Removes the whole scheme tree, defaults included, so whatever is found afterwards was put
  // there by the load.
  Settings().AppVarList.DeleteItemA("Display.Schemes");
  CResCapture cap;
  ASSERT_TRUE(Resources().LoadSchemesIni());
  EXPECT_TRUE(cap.Errors().empty()) << cap.AllErrors();
  CSchemeDM* back = Settings().AppVarList.FindData<CSchemeDM>("Display.Schemes.DM.Mine");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_Layers[4].schemeId, 3);
  // The defaults were deleted above and are not among what gets saved, so loading has to create
  // them again alongside the schemes it reads.
  EXPECT_NE(Settings().AppVarList.FindData<CSchemeDM>("Display.Schemes.DM.Classic Scheme"), nullptr);
  EXPECT_NE(Settings().AppVarList.FindData<CSchemeHF>("Display.Schemes.HF.Default Scheme"), nullptr);
}

}  // namespace
}  // namespace vorn
