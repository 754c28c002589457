// Strata in the program: the real start-up loads it from the build's
// Extensions folder (the shipped extensions settings list it), projects
// save and reopen their maps through it, and material images load through
// it by extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/commands/ProjectCommands.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "core/progress/ProgressDlg.h"
#include "extensions/ExtDLL.h"
#include "extensions/ExtManager.h"
#include "extensions/registry/Registry.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "maps/MosaicMap.h"
#include "platform/MsgBox.h"
#include "project/MapFileHelpers.h"
#include "project/MapGroup.h"
#include "project/calcthread/CalcJobs.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/TexLayer.h"
#include "view/VornView.h"
#include "view/VornViewHost.h"
#include "support/app/AppFixture.h"
#include "support/core/FolderSnapshot.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

const CFileConfig* FormatOf(const CVar* var) { return var ? var->As<CFileConfig>() : nullptr; }

// The first n bytes of a file.
std::vector<uint8_t> ReadHead(const std::string& path, size_t n) {
  std::vector<uint8_t> bytes(n);
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(n))) return {};
  return bytes;
}

std::string All(const CReportRecorder& rec) {
  std::string all;
  for (const std::string& e : rec.Errors()) all += e + "\n";
  return all;
}

// A map view and a document that are there: projects open only into them.
class CViewOn : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
  bool HasDocument() const override { return true; }
  bool ShowMap(const std::string&, bool, bool) override { return true; }
};

// The drawn side of the progress boxes the host hands Strata, recorded:
// "show", "caption <text>", "hide", one event list for every box.
class CRecordedBox : public IProgressDlgView {
 public:
  explicit CRecordedBox(std::vector<std::string>& events) : m_events(events) {}
  bool IsViewThread() const override { return true; }
  void ShowView(int) override { m_events.push_back("show"); }
  void HideView() override { m_events.push_back("hide"); }
  void SetCaption(const std::string& caption) override { m_events.push_back("caption " + caption); }
  void SetBarPos(int) override {}
  void PumpMessages(bool) override {}

 private:
  std::vector<std::string>& m_events;
};

class CBoxesRecorded : public CViewOn {
 public:
  std::unique_ptr<IProgressDlgView> CreateProgressDlgView(CCalcProgress_dlg&) override {
    return std::make_unique<CRecordedBox>(events);
  }
  std::vector<std::string> events;
};

// The real start-up: settings, resources, project, then the plug-ins of
// the shipped extensions settings.
class StrataAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fx.App().InitInstance(true));
    SetHostUi(&view);
  }
  void TearDown() override { SetHostUi(nullptr); }
  CAppFixture& Fixture() { return fx; }
  CMapWrap* Map(const char* name) {
    CMapWrap* map = nullptr;
    GetMap(name, &map);
    return map;
  }
  // A project map with reproducible pixels: heightfields from -500 to 2000
  // m, the other types random bytes.
  std::vector<uint8_t> Fill(const char* name, int type, int side, unsigned seed) {
    CMapWrap* map = Map(name);
    EXPECT_NE(map, nullptr) << name;
    if (!map) return {};
    if (map->IsInit()) map->FreeMap(false);
    EXPECT_TRUE(map->InitMap(side, side, type, 10.0f, false));
    std::mt19937 rng(seed);
    auto* px = static_cast<uint8_t*>(map->GetDataPtr());
    const size_t count = size_t(side) * size_t(side);
    if (type == MAPTYPE_HF) {
      std::uniform_real_distribution<float> alt(-500.0f, 2000.0f);
      auto* f = reinterpret_cast<float*>(px);
      for (size_t i = 0; i < count; ++i) f[i] = alt(rng);
    } else {
      for (size_t i = 0; i < count * size_t(map->GetPixelSize()); ++i) px[i] = uint8_t(rng());
    }
    map->SetMapFlag(MAPFLAG_IsReady, true);
    map->SetMapFlag(MAPFLAG_IsModified, true);
    return std::vector<uint8_t>(px, px + count * size_t(map->GetPixelSize()));
  }
  std::vector<uint8_t> Pixels(const char* name) {
    CMapWrap* map = Map(name);
    if (!map || !map->IsInit() || !map->GetDataPtr()) return {};
    const auto* px = static_cast<const uint8_t*>(map->GetDataPtr());
    return std::vector<uint8_t>(px, px + size_t(map->GetPixelCount()) * size_t(map->GetPixelSize()));
  }

  CAppFixture fx{false};
  CViewOn view;
  CReportRecorder rec;
};

TEST_F(StrataAppTest, TheStartUpLoadsStrataFromTheExtensionsFolder) {
  CExtDLL* dll = nullptr;
  ASSERT_NE(GetExtManager(), nullptr);
  ASSERT_TRUE(GetExtManager()->GetDllHandle("Strata", &dll));
  ASSERT_NE(dll, nullptr);
  EXPECT_TRUE(dll->IsLoaded());
  // The heightfield's default is Strata's lossless TIF.
  CVar* def = GetDefaultFormat("HF", MAPTYPE_HF);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->As<CFileConfig>()->FileExt, "tif");
  EXPECT_EQ(def->As<CFileConfig>()->PluginName, "Strata");
}

TEST_F(StrataAppTest, AProjectSavedFreedAndReopenedKeepsItsMaps) {
  const struct {
    const char* ext;
    float tolerance;  // heightfield; the other maps come back byte for byte
  } rows[] = {{"tif", 0.0f}, {"bt", 0.0f}, {"hfz", 0.005f + 1e-4f}, {"hf2", 0.005f + 1e-4f}};
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ext);
    ASSERT_TRUE(group->InitGroup());
    const std::vector<uint8_t> hfBytes = Fill("HF", MAPTYPE_HF, 1025, 1);
    const std::vector<uint8_t> dm = Fill("DM", MAPTYPE_DM, 65, 2);
    const std::vector<uint8_t> wm = Fill("WM", MAPTYPE_WM, 1025, 3);
    const std::vector<uint8_t> tx = Fill("TX", MAPTYPE_RGB, 257, 4);
    ASSERT_TRUE(SetActiveFormatFor("HF", MAPTYPE_HF, row.ext)) << All(rec);
    const std::string path = Fixture().Root() + "/projects/" + row.ext + "/alps.proj";
    ASSERT_TRUE(group->SaveGroupAs(path.c_str())) << All(rec);
    const std::string folder = Fixture().Root() + "/projects/" + row.ext + "/";
    EXPECT_TRUE(std::filesystem::exists(folder + "alps_HF." + row.ext));
    EXPECT_TRUE(std::filesystem::exists(folder + "alps_DM.smf"));
    EXPECT_TRUE(std::filesystem::exists(folder + "alps_WM.wmf"));
    EXPECT_TRUE(std::filesystem::exists(folder + "alps_TX.png"));
    ASSERT_TRUE(group->FreeGroup(true));
    ASSERT_TRUE(group->InitGroup());
    ASSERT_FALSE(Map("HF")->IsInit());
    ASSERT_TRUE(group->OpenGroup(path.c_str())) << All(rec);
    EXPECT_EQ(Pixels("DM"), dm);
    EXPECT_EQ(Pixels("WM"), wm);
    EXPECT_EQ(Pixels("TX"), tx);
    const std::vector<uint8_t> hf = Pixels("HF");
    ASSERT_EQ(hf.size(), hfBytes.size());
    const auto* a = reinterpret_cast<const float*>(hfBytes.data());
    const auto* b = reinterpret_cast<const float*>(hf.data());
    float worst = 0;
    for (size_t i = 0; i < hf.size() / 4; ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    EXPECT_LE(worst, row.tolerance);
    ASSERT_TRUE(group->FreeGroup(true));
  }
  EXPECT_TRUE(rec.Errors().empty()) << All(rec);
}

TEST_F(StrataAppTest, ShippedMaterialsLoadTheirTextures) {
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->InitGroup());
  for (const char* climate : {"Alpine", "Desert", "Temperate", "Tropical"})
    ASSERT_TRUE(group->AddClimate(climate)) << climate << "\n" << All(rec);
  CVar result;
  result.Create(VarID_bool, "rval");
  ASSERT_TRUE(CQevRegistry::CallByName("project.LoadMaterials", nullptr, &result)) << All(rec);
  bool loaded = false;
  result.Get(loaded);
  EXPECT_TRUE(loaded);
  EXPECT_FALSE(rec.HasError("CTexLayer::LoadTextures warning")) << All(rec);
  EXPECT_FALSE(rec.HasError("Strata::")) << All(rec);
  // Every layer of every material in use holds its texture now.
  int layers = 0, textures = 0;
  for (int c = 0; c < group->GetClimateCount(); ++c) {
    CClimate* climate = nullptr;
    ASSERT_TRUE(group->GetClimate(c, &climate));
    for (int i = 0; i < climate->GetLandTypeCount(); ++i) {
      CLandType* landType = nullptr;
      CMaterial* material = nullptr;
      if (!climate->GetLandType(i, &landType) || !landType->GetMaterial(&material) || !material) continue;
      for (int l = 0; l < material->GetLayerCount(); ++l) {
        CTexLayer* layer = nullptr;
        if (!material->GetLayer(l, &layer)) continue;
        ++layers;
        textures += layer->IsTextureLoaded();
      }
    }
  }
  EXPECT_GT(layers, 0);
  EXPECT_EQ(textures, layers);
}

// Alpha maps are BYTE maps in the "bmp" format they are made with: a
// project save writes each one as "<project>_Alpha_<n>.bmp", whatever the
// format list that BYTE maps share has active (PNG), and leaves that
// choice as it was. The file reads back through Strata pixel for pixel.
TEST_F(StrataAppTest, AlphaMapsAreSavedAsTheirBmpFiles) {
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->InitGroup());
  ASSERT_TRUE(group->AddClimate("Temperate")) << All(rec);
  CMapWrap* am = Map("AM");
  ASSERT_NE(am, nullptr);
  ASSERT_TRUE(am->InitMap(24, 16, MAPTYPE_AM, 10.0f, false));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      const uint16_t code = uint16_t((x < 15 ? 1 : 2) << 8);  // climate 0, land type 1 or 2
      ASSERT_TRUE(am->SetPixel(x, y, &code));
    }
  am->SetMapFlag(MAPFLAG_IsReady, true);
  const CFileConfig* active = FormatOf(GetActiveFormat(nullptr, MAPTYPE_BYTE));
  ASSERT_NE(active, nullptr);
  ASSERT_EQ(active->FileExt, "png");
  const std::string folder = Fixture().Root() + "/alpha/";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(group->SetProjectPath((folder + "alps.proj").c_str()));
  // The output pane's "Image file format" choice does not name the maps' format.
  ASSERT_TRUE(group->SetSetting<std::string>("Alpha.FileExt", "png"));
  ASSERT_TRUE(group->RunCalc(kJobAlphaLayerList)) << All(rec);
  ASSERT_TRUE(group->RunCalc(kJobAlphaMaps)) << All(rec);
  for (const char* name : {"Alpha_1", "Alpha_2"}) {
    SCOPED_TRACE(name);
    CMapWrap* alpha = Map(name);
    ASSERT_NE(alpha, nullptr);
    const std::string file = folder + "alps_" + name + ".bmp";
    EXPECT_EQ(alpha->GetFileName(), file);
    EXPECT_TRUE(alpha->GetMapFlag(MAPFLAG_IsSaved));
    EXPECT_FALSE(std::filesystem::exists(folder + "alps_" + name + ".png"));
    const std::vector<uint8_t> head = ReadHead(file, 2);
    EXPECT_EQ(std::string(head.begin(), head.end()), "BM");
    CMapWrap back;
    ASSERT_TRUE(LoadMapFromFile(file.c_str(), &back, MAPTYPE_BYTE, 10.0f, false, false)) << All(rec);
    ASSERT_EQ(back.GetWidth(), 24);
    ASSERT_EQ(back.GetHeight(), 16);
    EXPECT_EQ(std::memcmp(back.GetDataPtr(), alpha->GetDataPtr(), 24 * 16), 0);
  }
  EXPECT_EQ(Pixels("Alpha_1")[0], 255);  // land type 1's material, far from the border
  // The shared list keeps its choice.
  EXPECT_EQ(FormatOf(GetActiveFormat(nullptr, MAPTYPE_BYTE))->FileExt, "png");
  EXPECT_TRUE(rec.Errors().empty()) << All(rec);
  ASSERT_TRUE(group->FreeGroup(true));
}

TEST_F(StrataAppTest, PngTexturesAndBumpImagesLoadByExtension) {
  const std::string dir = Fixture().Root() + "/images";
  std::filesystem::create_directories(dir);
  CMapWrap image;
  ASSERT_TRUE(image.InitMap(4, 2, MAPTYPE_RGB, 1.0f, false));
  auto* px = static_cast<uint8_t*>(image.GetDataPtr());
  for (int i = 0; i < 8; ++i) {
    px[i * 3] = 128;
    px[i * 3 + 1] = 128;
    px[i * 3 + 2] = 255;
  }
  px[0] = 10;  // the first pixel tells texture and normals apart
  const std::string path = dir + "/bump.png";
  ASSERT_TRUE(SaveMapToFile(path.c_str(), &image, false)) << All(rec);

  CMapWrap texture;
  ASSERT_TRUE(LoadMapFromFile(path.c_str(), &texture, MAPTYPE_RGB, 1.0f, true, false)) << All(rec);
  ASSERT_EQ(texture.GetMapType(), MAPTYPE_RGB);
  EXPECT_EQ(std::memcmp(texture.GetDataPtr(), image.GetDataPtr(), 24), 0);

  CMapWrap bump;
  ASSERT_TRUE(LoadMapFromFile(path.c_str(), &bump, MAPTYPE_TN, 1.0f, true, false)) << All(rec);
  ASSERT_EQ(bump.GetMapType(), MAPTYPE_TN);
  const auto* n = static_cast<const int8_t*>(bump.GetDataPtr());
  EXPECT_EQ(n[0], 10 - 128);
  EXPECT_EQ(n[3], 0);
  EXPECT_EQ(n[4], 0);
  EXPECT_EQ(n[5], 127);
}

// The map view itself, rendering on the project's calculation thread.
class CRealView : public CHeadlessUi {
 public:
  CRealView() {
    view->SetClientSize(160, 120);
    host.SetView(view);
  }
  ~CRealView() override { host.SetView(nullptr); }
  IViewHost* View() override { return &host; }
  bool HasDocument() const override { return true; }
  std::shared_ptr<CVornView> view = std::make_shared<CVornView>();
  CVornViewHost host;
};

int g_boxes = 0;
int CountedBox(const char*, const char*, uint32_t style) {
  ++g_boxes;
  return GetDefaultAnswer(style);
}

// A saved project of a GeoTIFF heightfield and PNG maps (shadow, light,
// specular, texture: files that hold no scale), opened and every map of its
// tabs shown: nothing has changed, and New and Open ask nothing. A map whose
// GeoTIFF holds a scale 5 % off the project's still counts as changed.
TEST_F(StrataAppTest, OpeningAndLookingAtAProjectChangesNothing) {
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->InitGroup());
  Fill("HF", MAPTYPE_HF, 129, 1);
  Fill("SH", MAPTYPE_BYTE, 129, 2);
  Fill("LM", MAPTYPE_RGB, 129, 3);
  Fill("SpecLM", MAPTYPE_RGB, 129, 4);
  Fill("TX", MAPTYPE_RGB, 257, 5);
  const std::string folder = Fixture().Root() + "/projects/look/";
  const std::string path = folder + "look.proj";
  ASSERT_TRUE(group->SaveGroupAs(path.c_str())) << All(rec);
  for (const char* file : {"look_HF.tif", "look_SH.png", "look_LM.png", "look_SpecLM.png", "look_TX.png"})
    EXPECT_TRUE(std::filesystem::exists(folder + file)) << file;
  ASSERT_TRUE(group->FreeGroup(true));

  CRealView shown;
  SetHostUi(&shown);
  ASSERT_TRUE(group->OpenGroup(path.c_str())) << All(rec);
  EXPECT_FALSE(group->IsModified());
  for (const char* name : {"SH", "LM", "SpecLM", "TX"}) {
    EXPECT_FALSE(Map(name)->GetMapFlag(MAPFLAG_IsModified)) << name;
    EXPECT_FLOAT_EQ(Map(name)->GetHorizScale(), 10.0f * 129 / float(Map(name)->GetWidth())) << name;
  }
  ASSERT_TRUE(shown.view->PrepareTabList());
  std::vector<std::string> tabs;
  for (const SMapTab& tab : shown.view->Tabs().Tabs()) tabs.push_back(tab.name);
  EXPECT_EQ(tabs.size(), 5u);
  for (const std::string& name : tabs) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(shown.view->ActivateMap(name, true));
    shown.view->PrepareBuffer(true);
    ASSERT_TRUE(group->WaitForWorker(-1));
    EXPECT_TRUE(shown.view->Buffer().valid.load());
  }
  EXPECT_FALSE(group->IsModified());
  g_boxes = 0;
  SetMessageBoxHook(&CountedBox);
  OnFileNewmap(GetAppFileCmdProject());
  OnFileOpen(GetAppFileCmdProject());
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(g_boxes, 0);
  EXPECT_TRUE(rec.Queries().empty());

  // The project's scale 5 % off the heightfield's stored one.
  ASSERT_TRUE(group->SetSetting("HF.HorizScale", 10.5f));
  ASSERT_TRUE(group->SaveProjectFile());
  ASSERT_TRUE(group->FreeGroup(true));
  ASSERT_TRUE(group->OpenGroup(path.c_str())) << All(rec);
  EXPECT_TRUE(Map("HF")->GetMapFlag(MAPFLAG_IsModified));
  EXPECT_EQ(Map("HF")->GetHorizScale(), 10.5f);
  for (const char* name : {"SH", "LM", "SpecLM", "TX"}) EXPECT_FALSE(Map(name)->GetMapFlag(MAPFLAG_IsModified)) << name;
  EXPECT_TRUE(group->IsModified());
  ASSERT_TRUE(group->FreeGroup(true));
  SetHostUi(&view);
}

// Close with the changes declined and the write of a heightfield mosaic
// outside the project folder refused: the mosaic comes into the folder with
// its edits, the project file names it there, and nothing else is saved: a
// setting changed since the last save reads as it was saved.
TEST_F(StrataAppTest, CloseWithARefusedOutsideWriteNamesTheMovedMaster) {
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  const std::string root = Fixture().Root() + "/close";
  const std::string outside = root + "/elsewhere/HF/out_HF", path = root + "/p/p.proj";
  std::filesystem::create_directories(root + "/elsewhere/HF");
  std::filesystem::create_directories(root + "/p");
  {
    CMapWrap hf;
    ASSERT_TRUE(hf.InitMosaic(64, 64, 32, MAPTYPE_HF, "HF", outside.c_str(), GetActiveFormat("HF", MAPTYPE_HF), 10.0f,
                              false, true))
        << All(rec);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const float v = float(x + 100 * y);
        ASSERT_TRUE(hf.SetPixel(x, y, &v));
      }
    ASSERT_TRUE(hf.SaveMosaic(false)) << All(rec);
  }
  CFolderSnapshot before;
  before.AddFolder(root + "/elsewhere");
  for (const bool changeSetting : {false, true}) {
    SCOPED_TRACE(changeSetting ? "a setting changed too" : "edits only");
    std::filesystem::remove_all(root + "/p");
    std::filesystem::create_directories(root + "/p");
    {
      std::ofstream out(path, std::ios::binary);
      out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<varlist name=\"ProjectData\">\n"
             "<int name=\"FileVersion\">1</int>\n<varlist name=\"MapInfo\"><varlist name=\"Terrain\">"
             "<float name=\"HorizScale\">10</float></varlist><bool name=\"WrapFlag\">false</bool></varlist>\n"
             "<varlist name=\"Maps\"><varlist name=\"HF\"><string name=\"Filename\">"
          << outside << ".mmf</string><string name=\"MapType\">HF</string></varlist></varlist>\n</varlist>\n";
    }
    ASSERT_TRUE(group->OpenGroup(path.c_str())) << All(rec);
    ASSERT_TRUE(Map("HF")->GetMosaicFlag());
    ASSERT_TRUE(group->SetSetting<int32_t>("Probe.Setting", 1));
    ASSERT_TRUE(group->SaveProjectFile());
    const float edit = -7.0f;
    ASSERT_TRUE(Map("HF")->SetPixel(17, 33, &edit));
    Map("HF")->SetMapFlag(MAPFLAG_IsModified, true);  // as an editing tool does
    if (changeSetting) {
      ASSERT_TRUE(group->SetSetting<int32_t>("Probe.Setting", 2));
    }
    rec.Clear();
    rec.QueueAnswer(IDNO);      // "Save changes?"
    rec.QueueAnswer(IDCANCEL);  // the write outside the folder
    EXPECT_TRUE(OnFileCloseProject(GetAppFileCmdProject()));
    ASSERT_EQ(rec.Queries().size(), 2u);
    EXPECT_NE(rec.Queries()[1].find("Save map files of this project outside its folder?"), std::string::npos);
    EXPECT_FALSE(group->IsProjectInit());
    EXPECT_EQ(before.Changes(), "");

    ASSERT_TRUE(group->OpenGroup(path.c_str())) << All(rec);
    EXPECT_EQ(Map("HF")->GetFileName(), root + "/p/HF/p_HF.mmf");
    float v = 0.0f;
    ASSERT_TRUE(Map("HF")->GetPixel(17, 33, &v));
    EXPECT_EQ(v, edit);
    ASSERT_TRUE(Map("HF")->GetPixel(18, 33, &v));
    EXPECT_EQ(v, 18.0f + 3300.0f);
    int32_t setting = 0;
    EXPECT_TRUE(group->GetSetting("Probe.Setting", setting));
    EXPECT_EQ(setting, 1);
    EXPECT_FALSE(group->IsModified());
    ASSERT_TRUE(group->FreeGroup(true));
  }
}

// A water mosaic in wmf: a change of scale rewrites its stored tiles, and
// they load back with their pixels.
TEST_F(StrataAppTest, WaterMosaicRewritesItsTilesOnAScaleChange) {
  CVar* format = GetFormatByExt("WM", MAPTYPE_WM, "wmf");
  ASSERT_NE(format, nullptr);
  const std::string master = Fixture().Root() + "/water/Water.mmf";
  std::filesystem::create_directories(Fixture().Root() + "/water");
  std::vector<uint8_t> expect(size_t(96) * 64 * 8);
  std::mt19937 rng(5);
  for (uint8_t& b : expect) b = uint8_t(rng());
  {
    CMapWrap m;
    ASSERT_TRUE(m.InitMosaic(96, 64, 32, MAPTYPE_WM, "Water", master.c_str(), format, 1.0f, false, true)) << All(rec);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) ASSERT_TRUE(m.SetPixel(x, y, &expect[(size_t(y) * 96 + x) * 8]));
    ASSERT_TRUE(m.SaveMosaic(false)) << All(rec);
    const auto stamp = std::filesystem::last_write_time(Fixture().Root() + "/water/Water_x0y0.wmf");
    ASSERT_TRUE(m.SetHorizScale(3.0f)) << All(rec);
    EXPECT_NE(std::filesystem::last_write_time(Fixture().Root() + "/water/Water_x0y0.wmf"), stamp);
    ASSERT_TRUE(m.SaveMosaic(true)) << All(rec);
  }
  CMapWrap back;
  ASSERT_TRUE(back.LoadMosaic(master.c_str())) << All(rec);
  EXPECT_FLOAT_EQ(back.GetHorizScale(), 3.0f);
  std::vector<uint8_t> px(8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      ASSERT_TRUE(back.GetPixel(x, y, px.data()));
      ASSERT_EQ(std::memcmp(px.data(), &expect[(size_t(y) * 96 + x) * 8], 8), 0) << x << "," << y;
    }
}

// A second start over the formats.ini.xml the first one wrote: no key is
// added twice, the flags are set again and a changed option is kept.
TEST(StrataSecondStartTest, KeepsTheUsersOptionsAndAddsNoKeyTwice) {
  CAppFixture first(false);
  const SVornAppFolders folders = first.Folders();
  ASSERT_TRUE(first.App().InitInstance(true));
  CFileConfig* hfz = GetFormatByExt("HF", MAPTYPE_HF, "hfz")->As<CFileConfig>();
  const float changed = 0.25f;
  ASSERT_TRUE(hfz->SetOptionValue("Precision", VarID_float, &changed));
  hfz->Flags = FFF_MAPLOAD;
  ASSERT_TRUE(first.App().SaveFormatsIni());  // as the formats dialog does
  first.App().ExitInstance();

  CReportRecorder rec;
  CVornApp second(folders);
  ASSERT_TRUE(second.InitInstance(true));
  CVar* again = GetFormatByExt("HF", MAPTYPE_HF, "hfz");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->As<CFileConfig>()->Flags, FFF_ALL);
  float precision = 0;
  ASSERT_TRUE(again->As<CFileConfig>()->GetOptionValue("Precision", VarID_float, &precision));
  EXPECT_FLOAT_EQ(precision, changed);
  CVarList* list = nullptr;
  ASSERT_TRUE(GetFormatList("HF", MAPTYPE_HF, &list));
  int keys = 0;
  for (const CVar* item : *list) keys += item->GetName() == "HF2-GZ";
  EXPECT_EQ(keys, 1);
  EXPECT_TRUE(rec.Errors().empty()) << All(rec);
  second.ExitInstance();
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A project's map saves and loads hand Strata a progress box: it shows the
// box titled with the file, drives it and closes it, once per file.
TEST_F(StrataAppTest, LongSavesAndLoadsShowAndCloseTheHostsProgressBox) {
  CBoxesRecorded boxes;
  SetHostUi(&boxes);
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->InitGroup());
  Fill("HF", MAPTYPE_HF, 257, 1);
  Fill("DM", MAPTYPE_DM, 17, 2);
  ASSERT_TRUE(SetActiveFormatFor("HF", MAPTYPE_HF, "tif")) << All(rec);
  const std::string path = Fixture().Root() + "/projects/boxes/peaks.proj";
  ASSERT_TRUE(group->SaveGroupAs(path.c_str())) << All(rec);
  ASSERT_TRUE(group->FreeGroup(true));
  ASSERT_TRUE(group->InitGroup());
  ASSERT_TRUE(group->OpenGroup(path.c_str())) << All(rec);
  ASSERT_TRUE(group->FreeGroup(true));
  SetHostUi(&view);

  std::string all;
  for (const std::string& e : boxes.events) all += e + "\n";
  for (const char* title :
       {"Saving 'peaks_HF.tif'", "Saving 'peaks_DM.smf'", "Loading 'peaks_HF.tif'", "Loading 'peaks_DM.smf'"}) {
    SCOPED_TRACE(title);
    // Shown, its caption the title, closed before the next box is shown.
    const auto caption = std::find_if(boxes.events.begin(), boxes.events.end(), [&](const std::string& e) {
      return e.rfind(std::string("caption ") + title, 0) == 0;
    });
    ASSERT_NE(caption, boxes.events.end()) << all;
    const auto shown = std::find(std::make_reverse_iterator(caption), boxes.events.rend(), "show");
    ASSERT_NE(shown, boxes.events.rend()) << all;
    EXPECT_EQ(std::find(shown.base(), caption, "hide"), caption) << all;
    const auto next = std::find(caption, boxes.events.end(), "show");
    EXPECT_NE(std::find(caption, next, "hide"), next) << all;
  }
  EXPECT_EQ(std::count(boxes.events.begin(), boxes.events.end(), "show"),
            std::count(boxes.events.begin(), boxes.events.end(), "hide"))
      << all;
  EXPECT_TRUE(rec.Errors().empty()) << All(rec);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A map file replaced by hand with one of another size: the project opens
// with it, and a notification names the file and both sizes.
TEST_F(StrataAppTest, AMapFileOfAnotherSizeOpensWithANotification) {
  const struct {
    const char* map;
    int type, side;
    const char* file;
  } rows[] = {{"HF", MAPTYPE_HF, 33, "alps_HF.tif"}, {"TX", MAPTYPE_RGB, 17, "alps_TX.png"}};
  CMapGroup* group = GetMapGroup();
  ASSERT_NE(group, nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.map);
    ASSERT_TRUE(group->InitGroup());
    Fill("HF", MAPTYPE_HF, 33, 1);
    Fill("TX", MAPTYPE_RGB, 17, 2);
    ASSERT_TRUE(SetActiveFormatFor("HF", MAPTYPE_HF, "tif")) << All(rec);
    const std::string folder = Fixture().Root() + "/projects/sizes-" + row.map;
    ASSERT_TRUE(group->SaveGroupAs((folder + "/alps.proj").c_str())) << All(rec);
    ASSERT_TRUE(group->FreeGroup(true));
    // Another program's file of the same name, twice as large less one.
    CMapWrap other;
    ASSERT_TRUE(other.InitMap(row.side * 2 - 1, row.side * 2 - 1, row.type, 10.0f, false));
    ASSERT_TRUE(SaveMapToFile((folder + "/" + row.file).c_str(), &other, false)) << All(rec);

    CReportRecorder open;
    ASSERT_TRUE(group->InitGroup());
    ASSERT_TRUE(group->OpenGroup((folder + "/alps.proj").c_str())) << All(open);
    EXPECT_EQ(Map(row.map)->GetWidth(), row.side * 2 - 1);
    const std::string want = StrFormat(
        "CMapGroup::OpenGroup warning:\r\n - the map file '%s/%s' holds %dx%d pixels, but the project file records "
        "%dx%d",
        folder.c_str(), row.file, row.side * 2 - 1, row.side * 2 - 1, row.side, row.side);
    EXPECT_EQ(open.Notes(), std::vector<std::string>{want});
    EXPECT_TRUE(open.Errors().empty()) << All(open);
    ASSERT_TRUE(group->FreeGroup(true));
  }
}

}  // namespace
}  // namespace vorn
