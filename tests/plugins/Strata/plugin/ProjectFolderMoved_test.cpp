// The Save command of a project whose folder was renamed while it was open
// (a file manager does it), or whose heightfield file was deleted: nothing
// is written, the box names what is missing, and the command offers Save
// As, which then saves the project whole into the new place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/commands/ProjectCommands.h"
#include "core/StrFormat.h"
#include "core/hostui/HostUi.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "platform/MsgBox.h"
#include "project/MapGroup.h"
#include "support/app/AppFixture.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[fs::relative(e.path(), folder).string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

// A view and a document to open into, and the save-as chooser's answer.
class CChooserUi : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
  bool HasDocument() const override { return true; }
  bool ShowMap(const std::string&, bool, bool) override { return true; }
  bool ChooseSaveAsPath(const std::string&, const std::string&, std::string& chosen) override {
    ++asked;
    chosen = answer;
    return !chosen.empty();
  }
  std::string answer;
  int asked = 0;
};

class ProjectFolderMovedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fx.App().InitInstance(true));
    SetHostUi(&ui);
    group = GetMapGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->InitGroup());
    Fill("HF", MAPTYPE_HF, 33, 1);
    Fill("DM", MAPTYPE_DM, 9, 2);
    ASSERT_TRUE(group->SaveGroupAs(Old().c_str())) << Errors();
    // A change to save.
    Fill("DM", MAPTYPE_DM, 9, 3);
  }
  void TearDown() override {
    if (group) group->FreeGroup(true);
    SetHostUi(nullptr);
  }
  std::string Old() const { return fx.Root() + "/p/alps.proj"; }
  CMapWrap* Map(const char* name) {
    CMapWrap* map = nullptr;
    GetMap(name, &map);
    return map;
  }
  void Fill(const char* name, int type, int side, unsigned seed) {
    CMapWrap* map = Map(name);
    ASSERT_NE(map, nullptr);
    if (map->IsInit()) map->FreeMap(false);
    ASSERT_TRUE(map->InitMap(side, side, type, 10.0f, false));
    std::mt19937 rng(seed);
    auto* px = static_cast<uint8_t*>(map->GetDataPtr());
    if (type == MAPTYPE_HF) {
      for (int i = 0; i < side * side; ++i) reinterpret_cast<float*>(px)[i] = float(rng() % 1000);
    } else {
      for (int i = 0; i < side * side * map->GetPixelSize(); ++i) px[i] = uint8_t(rng());
    }
    map->InvalidateMinMax();
    map->SetMapFlag(MAPFLAG_IsReady, true);
    map->SetMapFlag(MAPFLAG_IsModified, true);
  }
  std::vector<uint8_t> Pixels(const char* name) {
    CMapWrap* map = Map(name);
    if (!map || !map->IsInit()) return {};
    const auto* px = static_cast<const uint8_t*>(map->GetDataPtr());
    return std::vector<uint8_t>(px, px + size_t(map->GetPixelCount()) * size_t(map->GetPixelSize()));
  }
  // Opens path anew: true when it opened without an error.
  bool Reopen(const std::string& path) {
    CReportRecorder open;
    const bool ok = group->FreeGroup(true) && group->InitGroup() && group->OpenGroup(path.c_str());
    return ok && open.Errors().empty();
  }
  std::string Errors() const {
    std::string all;
    for (const std::string& e : rec.Errors()) all += e + "\n";
    return all;
  }

  CAppFixture fx{false};
  CChooserUi ui;
  CReportRecorder rec;
  CMapGroup* group = nullptr;
};

TEST_F(ProjectFolderMovedTest, SaveReportsTheMissingFolderWritesNothingAndOffersSaveAs) {
  const std::string moved = fx.Root() + "/q";
  fs::rename(fx.Root() + "/p", moved);
  const std::vector<uint8_t> dm = Pixels("DM");
  const std::string box = StrFormat(CMapGroup::kSaveFolderMissingText, (fx.Root() + "/p").c_str());

  // The project's own save refuses with a box.
  {
    CReportRecorder save;
    EXPECT_FALSE(group->SaveAll(false));
    EXPECT_EQ(save.Notes(), std::vector<std::string>{box});
    EXPECT_FALSE(fs::exists(fx.Root() + "/p"));
  }
  // So does the save of the project file alone.
  {
    CReportRecorder save;
    EXPECT_FALSE(group->SaveProjectFile());
    EXPECT_EQ(save.Notes(), std::vector<std::string>{box});
    EXPECT_FALSE(fs::exists(fx.Root() + "/p"));
  }
  // The command asks; Cancel saves nothing anywhere.
  {
    CReportRecorder save;
    save.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(OnFileSave(GetAppFileCmdProject()));
    EXPECT_EQ(save.Queries(), std::vector<std::string>{box + kSaveElsewhereText});
    EXPECT_EQ(ui.asked, 0);
    EXPECT_FALSE(fs::exists(fx.Root() + "/p"));
  }
  // OK goes to Save As: into the new place, over the project there.
  {
    CReportRecorder save;
    save.QueueAnswer(IDOK);
    ui.answer = moved + "/alps.proj";
    EXPECT_TRUE(OnFileSave(GetAppFileCmdProject())) << Errors();
    EXPECT_EQ(ui.asked, 1);
    EXPECT_FALSE(fs::exists(fx.Root() + "/p"));
    EXPECT_TRUE(save.Errors().empty()) << Errors();
  }
  EXPECT_EQ(group->GetProjectPath(), moved + "/alps.proj");
  ASSERT_TRUE(Reopen(moved + "/alps.proj")) << Errors();
  EXPECT_EQ(Pixels("DM"), dm);
  // And the plain save works there again.
  Fill("DM", MAPTYPE_DM, 9, 4);
  EXPECT_TRUE(OnFileSave(GetAppFileCmdProject())) << Errors();
  EXPECT_FALSE(fs::exists(fx.Root() + "/p"));
}

TEST_F(ProjectFolderMovedTest, SaveReportsADeletedHeightfieldFileAndWritesNothing) {
  const std::string hfFile = fx.Root() + "/p/alps_HF.tif";
  ASSERT_TRUE(fs::remove(hfFile));
  const auto before = Files(fx.Root() + "/p");
  const std::vector<uint8_t> hf = Pixels("HF"), dm = Pixels("DM");
  const std::string box = StrFormat(CMapGroup::kSaveFileMissingText, hfFile.c_str());
  {
    CReportRecorder save;
    save.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(OnFileSave(GetAppFileCmdProject()));
    EXPECT_EQ(save.Queries(), std::vector<std::string>{box + kSaveElsewhereText});
    EXPECT_EQ(Files(fx.Root() + "/p"), before);
  }
  // Save As elsewhere brings the heightfield from memory.
  const std::string elsewhere = fx.Root() + "/r/alps.proj";
  {
    CReportRecorder save;
    save.QueueAnswer(IDOK);
    ui.answer = elsewhere;
    EXPECT_TRUE(OnFileSave(GetAppFileCmdProject())) << Errors();
  }
  EXPECT_TRUE(fs::exists(fx.Root() + "/r/alps_HF.tif"));
  ASSERT_TRUE(Reopen(elsewhere)) << Errors();
  EXPECT_EQ(Pixels("HF"), hf);
  EXPECT_EQ(Pixels("DM"), dm);
}

}  // namespace
}  // namespace vorn
