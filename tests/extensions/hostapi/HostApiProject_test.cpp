// The families project, view, calc.AM and file through the real lookup, on
// a headless host with a project, with and without a map view.
#include "extensions/hostapi/HostApiProject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "BoundHostApi.h"
#include "core/FileUtils.h"
#include "core/hostui/HostUi.h"
#include "extensions/hostapi/HostApiCalcAM.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "support/core/MsgsContain.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"
#include "support/project/ProjectHost.h"

namespace vorn {
namespace {

// A map view showing one map, with a selection of its own.
class CViewStub : public CHeadlessUi {
 public:
  bool HasView() const override { return true; }
  bool ShowMap(const std::string& mapName, bool baseZoom, bool openEditor) override {
    // Records the call as text: a map "WM" shown with base zoom and no editor becomes "WM base".
    shown.push_back(mapName + (baseZoom ? " base" : "") + (openEditor ? " editor" : ""));
    return true;
  }
  bool GetActiveMapName(std::string& mapName) override {
    mapName = active;
    return !active.empty();
  }
  // Answers true even when the selection is cleared, with an empty name and four -1. Telling that
  // nothing is selected is left to the entries under test.
  bool GetSelArea(std::string& mapName, int& x1, int& x2, int& y1, int& y2) override {
    mapName = selMap;
    x1 = sel[0], x2 = sel[1], y1 = sel[2], y2 = sel[3];
    return true;
  }
  bool SetSelArea2(const std::string& mapName, int p1, int p2, int p3, int p4) override {
    // Two ways to clear: an empty map name, or -1 in all four coordinates.
    if (mapName.empty() || (p1 == -1 && p2 == -1 && p3 == -1 && p4 == -1)) {
      selMap.clear();
      sel = {-1, -1, -1, -1};
      return true;
    }
    selMap = mapName;
    // Takes two opposite corners in any order and sorts them: (10, 8) and (20, 5) become x 10 to
    // 20 and y 5 to 8.
    sel = {std::min(p1, p3), std::max(p1, p3), std::min(p2, p4), std::max(p2, p4)};
    return true;
  }

  std::string active = "HF";
  std::string selMap = "HF";
  std::vector<int> sel = {10, 20, 5, 8};  // x1, x2, y1, y2
  std::vector<std::string> shown;
};

class HostApiProjectTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.InitProjectObject()); }
  // Runs before the members are destroyed, so the host never keeps a pointer to a dead view. It
  // does no harm in tests that installed none.
  void TearDown() override { SetHostUi(nullptr); }
  int32_t Item(QevHVar list, const char* name) {
    // A start value that none of the tests expects, so an item that could not be read shows up as
    // a mismatch.
    int32_t v = -99;
    api.var_GetValueEx(api.list_GetItemA(list, name), QEV_TYPE_INT, &v);
    return v;
  }

  CProjectHost host;
  CInProcessPlugin plugin{"Fixture"};
  CBoundHostApi api{plugin.ID()};
  CReportCapture reports;
  CViewStub view;
};

TEST_F(HostApiProjectTest, SelectionAsListAndRect) {
  SetHostUi(&view);
  QevRect area{};
  ASSERT_TRUE(api.view_GetSelectedArea2(&area));
  EXPECT_EQ(area.left, 10);
  // The rectangle's top takes the larger y and its bottom the smaller one: y1 = 5 and y2 = 8 give
  // top 8 and bottom 5.
  EXPECT_EQ(area.top, 8);
  EXPECT_EQ(area.right, 20);
  EXPECT_EQ(area.bottom, 5);
  QevHVar list = api.var_CreateTemp(QEV_TYPE_VARLIST);
  ASSERT_TRUE(ExtFunc_view_GetSelectedArea(plugin.ID(), list));
  EXPECT_EQ(api.list_nItems(list), 4);
  EXPECT_EQ(Item(list, "x1"), 10);
  EXPECT_EQ(Item(list, "x2"), 20);
  EXPECT_EQ(Item(list, "y1"), 5);
  EXPECT_EQ(Item(list, "y2"), 8);

  // Cleared, then set back from the same rectangle.
  const QevRect none{-1, -1, -1, -1};
  ASSERT_TRUE(api.view_SetSelectedArea("HF", &none));
  EXPECT_FALSE(api.view_GetSelectedArea2(&area)) << "nothing selected";
  // Uses area again after the failed query above, which works only because a failed query leaves
  // the rectangle as it was.
  ASSERT_TRUE(api.view_SetSelectedArea("HF", &area));
  EXPECT_EQ(view.sel, std::vector<int>({10, 20, 5, 8}));
  EXPECT_FALSE(api.view_SetSelectedArea("HF", nullptr));
  EXPECT_FALSE(api.view_GetSelectedArea2(nullptr));

  // A selection on another map than the one shown: false, nothing written.
  view.selMap = "DM";
  // Four distinct values, so a partial write would be noticed.
  QevRect untouched{1, 2, 3, 4};
  EXPECT_FALSE(api.view_GetSelectedArea2(&untouched));
  EXPECT_EQ(untouched.left, 1);
  EXPECT_EQ(untouched.bottom, 4);
  QevHVar fresh = api.var_CreateTemp(QEV_TYPE_VARLIST);
  EXPECT_FALSE(ExtFunc_view_GetSelectedArea(plugin.ID(), fresh));
  EXPECT_EQ(api.list_nItems(fresh), 0);
  EXPECT_FALSE(ExtFunc_view_GetSelectedArea(plugin.ID(), nullptr));
}

TEST_F(HostApiProjectTest, ShownMap) {
  SetHostUi(&view);
  EXPECT_TRUE(api.view_ShowMap("WM"));
  EXPECT_EQ(view.shown, std::vector<std::string>({"WM base"}));
  QevHVar shown = api.view_GetActiveMap();
  // The active map is found by name in the project, so both ways lead to one and the same handle.
  EXPECT_EQ(shown, ExtFunc_project_GetMap(plugin.ID(), "HF"));
  EXPECT_NE(shown, nullptr);
  // A name the view reports but the project does not have gives null.
  view.active = "Nothing";
  EXPECT_EQ(api.view_GetActiveMap(), nullptr);
}

TEST_F(HostApiProjectTest, WithoutAViewEveryViewEntryFails) {
  QevRect area{};
  QevHVar list = api.var_CreateTemp(QEV_TYPE_VARLIST);
  EXPECT_FALSE(api.view_ShowMap("HF"));
  EXPECT_EQ(api.view_GetActiveMap(), nullptr);
  EXPECT_FALSE(ExtFunc_view_GetSelectedArea(plugin.ID(), list));
  EXPECT_FALSE(api.view_GetSelectedArea2(&area));
  EXPECT_FALSE(api.view_SetSelectedArea("HF", &area));
  // A host without a view is an ordinary state, so the entries fail without a report.
  EXPECT_TRUE(reports.Errors().empty());
}

TEST_F(HostApiProjectTest, ProjectMapsAndRange) {
  EXPECT_NE(ExtFunc_project_GetMap(plugin.ID(), "HF"), nullptr);
  EXPECT_EQ(ExtFunc_project_GetMap(plugin.ID(), ""), nullptr);
  EXPECT_EQ(ExtFunc_project_GetMap(plugin.ID(), nullptr), nullptr);
  EXPECT_EQ(ExtFunc_project_GetMap(plugin.ID(), "Nothing"), nullptr);
  float mn = 0, mx = 0;
  // The heightfield exists from the start but has no pixels yet, so there is no range to give.
  EXPECT_FALSE(ExtFunc_project_GetHeightfieldRange(plugin.ID(), &mn, &mx)) << "not initialised";
  CMapWrap* hf = nullptr;
  ASSERT_TRUE(GetMap("HF", &hf));
  // Two pixels by one, so the two values written below are the whole range: -3 is the minimum, 250
  // the maximum.
  ASSERT_TRUE(hf->InitMap(2, 1, MAPTYPE_HF, 1.0f, false));
  const float a = -3.0f, b = 250.0f;
  hf->SetPixel(0, 0, &a);
  hf->SetPixel(1, 0, &b);
  EXPECT_TRUE(ExtFunc_project_GetHeightfieldRange(plugin.ID(), &mn, &mx));
  EXPECT_EQ(mn, -3.0f);
  EXPECT_EQ(mx, 250.0f);
}

TEST_F(HostApiProjectTest, SettingsListRefersToTheProjects) {
  CMapGroup* project = host.Project();
  ASSERT_TRUE(project->SetSetting<int32_t>("HF.Seed", 17));
  QevHVar list = api.var_CreateTemp(QEV_TYPE_VARLIST);
  // An item from before, to show that the call replaces the list's contents and does not add to
  // them.
  api.list_CreateItem(list, QEV_TYPE_STRING, "old");
  ASSERT_TRUE(ExtFunc_project_GetSettingsList(plugin.ID(), list));
  EXPECT_EQ(api.list_GetItemA(list, "old"), nullptr);
  int32_t seed = 0;
  EXPECT_TRUE(api.var_GetValueEx(api.list_GetItemA(list, "HF.Seed"), QEV_TYPE_INT, &seed));
  EXPECT_EQ(seed, 17);
  const int32_t changed = 99;
  // The list refers to the project's own data, so a value set through it is read back from the
  // project.
  EXPECT_TRUE(api.var_SetValueEx(api.list_GetItemA(list, "HF.Seed"), QEV_TYPE_INT, &changed));
  ASSERT_TRUE(project->GetSetting("HF.Seed", seed));
  EXPECT_EQ(seed, 99) << "written through to the project";

  // A list inside the project settings would hold itself.
  QevHVar inner = api.list_CreateItem(list, QEV_TYPE_VARLIST, "Inner");
  ASSERT_NE(inner, nullptr);
  // Inner was created through the reference and therefore sits in the project settings; referring
  // it to them would close a circle.
  EXPECT_FALSE(ExtFunc_project_GetSettingsList(plugin.ID(), inner));
  EXPECT_EQ(reports.Errors(),
            Msgs({"ExtFunc_project_GetSettingsList error:\r\n - the list lies inside the project settings"}));
  EXPECT_EQ(api.list_nItems(inner), 0);
  EXPECT_FALSE(ExtFunc_project_GetSettingsList(plugin.ID(), api.var_CreateTemp(QEV_TYPE_INT)));
  EXPECT_TRUE(api.var_Delete(list)) << "the project's list is referred to, not owned";
  // Still readable after the plug-in's list is deleted: only the reference went away.
  EXPECT_TRUE(project->GetSetting("HF.Seed", seed));
}

// A plug-in's list referring to the project's settings, kept past the
// project (deleted as at shutdown): reads fail with a report, and the list
// is the plug-in's to delete.
TEST_F(HostApiProjectTest, SettingsListKeptPastTheProject) {
  QevHVar list = api.var_CreateTemp(QEV_TYPE_VARLIST);
  ASSERT_TRUE(ExtFunc_project_GetSettingsList(plugin.ID(), list));
  // Set after the reference was made, yet visible through the list. The dotted name puts Seed into
  // a list named HF, which the next line finds.
  ASSERT_TRUE(host.Project()->SetSetting<int32_t>("HF.Seed", 17));
  ASSERT_NE(api.list_GetItemA(list, "HF"), nullptr);
  reports.Clear();
  // From here on the list refers to data that no longer exists.
  host.FreeProjectObject();
  EXPECT_EQ(api.list_GetItemA(list, "HF"), nullptr);
  EXPECT_EQ(api.list_nItems(list), 0);
  // One report for each of the two reads above.
  EXPECT_EQ(reports.Errors().size(), 2u);
  EXPECT_TRUE(MsgsContain(reports.Errors(), "' referred to was deleted by its owner"));
  EXPECT_TRUE(api.var_Delete(list));
}

TEST_F(HostApiProjectTest, ProjectFilename) {
  ASSERT_NE(ExtFunc_project_GetProjectFilename(plugin.ID()), nullptr);
  // An empty string means a project without a path, null means no project at all; see the end of
  // this test.
  EXPECT_STREQ(ExtFunc_project_GetProjectFilename(plugin.ID()), "");
  ASSERT_TRUE(host.Project()->SetProjectPath("/terrain/isle.proj"));
  EXPECT_STREQ(ExtFunc_project_GetProjectFilename(plugin.ID()), "/terrain/isle.proj");
  host.FreeProjectObject();
  EXPECT_EQ(ExtFunc_project_GetProjectFilename(plugin.ID()), nullptr);
  EXPECT_FALSE(ExtFunc_project_GetSettingsList(plugin.ID(), api.var_CreateTemp(QEV_TYPE_VARLIST)));
}

uint32_t GreenFor(int32_t code) { return code == 0x0101 ? 0x00FF00 : kNoLandTypeColour; }
int32_t CodeFor(uint32_t colour) { return colour == 0x00FF00 ? 0x0101 : 0; }

TEST_F(HostApiProjectTest, AttributeColoursWaitForTheirCalculation) {
  // Without installed conversions each code gives the colour 0xFF00FF and each colour gives the
  // code 0.
  EXPECT_EQ(ExtFunc_calc_AM_GetPixelColour(plugin.ID(), 0x0101), 0xFF00FFu);
  EXPECT_EQ(ExtFunc_calc_AM_GetIDfromColour(plugin.ID(), 0x00FF00), 0);
  SetAttributeColours({&GreenFor, &CodeFor});
  EXPECT_EQ(ExtFunc_calc_AM_GetPixelColour(plugin.ID(), 0x0101), 0x00FF00u);
  // A code the conversion does not know ends at the same colour as having no conversion.
  EXPECT_EQ(ExtFunc_calc_AM_GetPixelColour(plugin.ID(), 0x0201), 0xFF00FFu);
  EXPECT_EQ(ExtFunc_calc_AM_GetIDfromColour(plugin.ID(), 0x00FF00), 0x0101);
  // An empty pair brings back the first state, so later tests do not meet these functions.
  SetAttributeColours({});
  EXPECT_EQ(ExtFunc_calc_AM_GetIDfromColour(plugin.ID(), 0x00FF00), 0);
}

TEST_F(HostApiProjectTest, PathPieces) {
  QevHVar s = api.var_CreateTemp(QEV_TYPE_STRING);
  // Calls one of the file entries through a member pointer. The same string variable receives each
  // result, so the text is copied out before the next call overwrites it.
  auto piece = [&](bool (CBoundHostApi::*entry)(QevHVar, const char*), const char* path) {
    EXPECT_TRUE((api.*entry)(s, path)) << path;
    return std::string(api.str_GetText(s));
  };
  // The extension begins at the first dot of the file name, not the last: "alpine.cli.xml" gives
  // "cli.xml".
  EXPECT_EQ(piece(&CBoundHostApi::file_GetExt, "/res/Climates/alpine.cli.xml"), "cli.xml");
  EXPECT_EQ(piece(&CBoundHostApi::file_GetExt, "/res/v1.2/readme"), "") << "a dot in a folder name";
  // Cuts at that same first dot but keeps the folder.
  EXPECT_EQ(piece(&CBoundHostApi::file_GetFilenameNoExt, "/res/alpine.cli.xml"), "/res/alpine");
  EXPECT_EQ(piece(&CBoundHostApi::file_GetDir, "/res/alpine.cli.xml"), "/res");
  // Backslashes separate folders as well, whatever platform the test runs on.
  EXPECT_EQ(piece(&CBoundHostApi::file_GetDir, "C:\\old\\a.txt"), "C:\\old");
  EXPECT_EQ(piece(&CBoundHostApi::file_GetFilenameNoDir, "/res/alpine.cli.xml"), "alpine.cli.xml");
  // A null path counts as an empty one: the call succeeds and empties the string.
  EXPECT_EQ(piece(&CBoundHostApi::file_GetFilenameNoDir, nullptr), "");
  EXPECT_FALSE(api.file_GetExt(api.var_CreateTemp(QEV_TYPE_INT), "a.b"));
  EXPECT_FALSE(api.file_GetDir(nullptr, "a/b"));

  const std::string file = host.Root() + "/here.txt";
  // The temporary stream closes at the end of this statement, so the file is complete when it is
  // looked for.
  std::ofstream(file) << "x";
  EXPECT_TRUE(api.file_FileExists(file.c_str()));
  EXPECT_FALSE(api.file_FileExists((host.Root() + "/gone.txt").c_str()));
  EXPECT_FALSE(api.file_FileExists(host.Root().c_str())) << "a folder";
  EXPECT_FALSE(api.file_FileExists(nullptr));
}

}  // namespace
}  // namespace vorn
