// The render window's menu, tool bar and key commands without widgets.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/VarList.h"
#include "plugins/api/PluginPage.h"
#include "tests/plugins/VistrelWnd/VistrelFixture.h"

namespace vorn::test {

namespace {

// The launcher is a plain function pointer and cannot capture a fixture, so the opened addresses
// live in a static. It outlasts a test, which is why SetUp clears it.
std::vector<std::string>& Opened() {
  static std::vector<std::string> opened;
  return opened;
}

// Stands in for the browser: it keeps the address, with a null one as an empty string, and reports
// success.
bool RecordOpen(const char*, const char* url) {
  Opened().push_back(url ? url : "");
  return true;
}

// The window fixture with a recording launcher, plus lookups in the scripts that were run and the
// check states sent to the surface.
class VistrelCommands : public VistrelTest {
 public:
  // The launcher is global to the plug-in page code, so it is installed for each test and taken
  // out again in TearDown, before the base fixture goes.
  void SetUp() override {
    VistrelTest::SetUp();
    Opened().clear();
    SetPluginUrlLauncher(&RecordOpen);
  }
  void TearDown() override {
    SetPluginUrlLauncher(nullptr);
    VistrelTest::TearDown();
  }
  // True when a recorded script starts with "qta:" and the prefix. Arguments may follow, so a bare
  // command name matches whatever it was called with.
  bool Ran(const std::string& prefix) const {
    return std::any_of(Scripts().begin(), Scripts().end(),
                       [&](const std::string& s) { return s.rfind("qta:" + prefix, 0) == 0; });
  }
  // Searches from the newest entry back, as one id can be sent many times. Null means nothing was
  // sent for the id since the list was last cleared. The pointer refers into surface->checks, so
  // use it before the next command or clear.
  const CFakeSurface::SCheck* LastCheck(int id) const {
    for (auto it = surface->checks.rbegin(); it != surface->checks.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }
};

}  // namespace

TEST_F(VistrelCommands, KeyZeroRaisesTheTriangleBudgetByRootTwoAndNineStopsAt8192) {
  ShowOver();
  vistrel::CvLandscape* land = Wnd().Landscape();
  ASSERT_EQ(land->desiredTriangles, 32768);
  // Each step multiplies by the root of two and drops the fraction before the next: 32768 gives
  // 46340.9, kept as 46340, and that gives 65534, not 65536.
  const int expected[] = {46340, 65534, 92679, 131067, 185356, 262132, 370710, 524263};
  for (int e : expected) {
    Wnd().OnChar('0');
    EXPECT_EQ(land->desiredTriangles, e);
  }
  Wnd().OnChar('0');
  Wnd().OnChar('0');
  // Two steps on from 524263: 741419, then 1048524, still just below the ceiling of 1048576, which
  // the next press meets.
  EXPECT_EQ(land->desiredTriangles, 1048524);
  Wnd().OnChar('0');
  EXPECT_EQ(land->desiredTriangles, 1048576);
  Wnd().OnChar('0');
  EXPECT_EQ(land->desiredTriangles, 1048576);
  land->desiredTriangles = 8192;
  // At the floor the key must change nothing at all, so the variance is compared as well as the
  // budget.
  const float variance = land->frameVariance;
  Wnd().OnChar('9');
  EXPECT_EQ(land->desiredTriangles, 8192);
  EXPECT_EQ(land->frameVariance, variance);
  // 11000 divided by the root of two is about 7778, below the floor, so the step is cut to 8192
  // rather than refused.
  land->desiredTriangles = 11000;
  Wnd().OnChar('9');
  EXPECT_EQ(land->desiredTriangles, 8192);
}

TEST_F(VistrelCommands, TheFarDistanceShortensByAFifthOctaveAndStaysWithinItsBounds) {
  ShowOver();
  vistrel::SVistrelSettings& s = Wnd().Settings();
  ASSERT_EQ(s.farDistance, 1024);
  Wnd().OnChar('-');
  // 1024 times 2^-0.2 is 891.4, kept as 891; from there 775.7 becomes 775. The fraction is dropped
  // at each step.
  EXPECT_EQ(s.farDistance, 891);
  Wnd().OnChar('-');
  EXPECT_EQ(s.farDistance, 775);
  for (int i = 0; i < 60; ++i) Wnd().OnChar('-');
  // Sixty steps are far more than needed to reach the floor of 16, so the later ones show that it
  // holds.
  EXPECT_EQ(s.farDistance, 16);
  EXPECT_EQ(Wnd().Landscape()->farDistance, 16);
  // Lengthening leaves the floor again.
  Wnd().OnChar('=');
  // 16 times 2^0.2 is 18.4. The dropped fraction still leaves a gain, so the key cannot get stuck
  // at the floor.
  EXPECT_EQ(s.farDistance, 18);
  // and never overflows.
  s.farDistance = 1000000;
  Wnd().OnChar('=');
  // 1000000 times 2^0.2 would be about 1148698, so the result is cut to the ceiling, 1048576.
  EXPECT_EQ(s.farDistance, 1048576);
  Wnd().OnChar('=');
  EXPECT_EQ(s.farDistance, 1048576);
  // Stored in the settings list.
  int32_t stored = 0;
  // The settings list is handed out as an opaque handle; behind it is a CVar holding a CVarList,
  // which is searched by dotted setting name.
  CVar* list = static_cast<CVar*>(Wnd().SettingsList().Handle());
  ASSERT_TRUE(list->As<CVarList>()->Find("Terrain.FarDistance")->Get(stored));
  EXPECT_EQ(stored, 1048576);
}

TEST_F(VistrelCommands, ChecksFollowTheStateOnlyWithTheMenuShown) {
  ShowOver();
  surface->checks.clear();
  Wnd().OnCommand(12006);
  // LastCheck returns null when nothing was sent, so it is asserted before it is dereferenced.
  ASSERT_TRUE(LastCheck(12006));
  EXPECT_TRUE(LastCheck(12006)->checked);
  EXPECT_TRUE(Wnd().Settings().skyboxShown);
  // Editing commands are enabled only in the editing modes.
  ASSERT_TRUE(LastCheck(57643));
  // Command 12006 ran, yet the undo command's state was sent too: a command refreshes more than
  // its own item.
  EXPECT_FALSE(LastCheck(57643)->enabled);
  Wnd().OnCommand(32791);
  EXPECT_TRUE(LastCheck(32791)->checked);
  // Walking and hovering exclude each other: choosing one sends the other as unchecked.
  EXPECT_FALSE(LastCheck(32792)->checked);

  // With the menu hidden the commands must still act, the skybox going off again and the mouse
  // mode becoming 2, while no check is sent to the surface.
  Wnd().Settings().showMenu = false;
  surface->checks.clear();
  Wnd().OnCommand(12006);
  Wnd().OnCommand(12015);
  EXPECT_FALSE(Wnd().Settings().skyboxShown);
  EXPECT_EQ(Wnd().MouseMode(), 2);
  EXPECT_TRUE(surface->checks.empty());
}

TEST_F(VistrelCommands, UndoWithoutTheRecordStoreHasNothingToUndo) {
  ShowOver();
  Wnd().OnCommand(57643);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Nothing to undo.");
  // The handler asks for the record count first and does not send the undo when there is nothing
  // to take back.
  EXPECT_TRUE(Ran("Cresswold.ExtGetRecordCount"));
  EXPECT_FALSE(Ran("Cresswold.ExtUndo"));
  // The message must not leave a pause level behind, or the render loop would stay stopped after
  // the box closes.
  EXPECT_EQ(Wnd().PauseLevel(), 0);
  // A store with records undoes.
  Answer() = [](const std::string& line, QevHVar result) {
    int32_t count = 2;
    // Only the count query gets a value; other lines are just reported as having succeeded.
    if (line == "Cresswold.ExtGetRecordCount") g_ExtAPI.var_SetValueEx(result, QEV_TYPE_INT, &count);
    return true;
  };
  Wnd().OnCommand(57643);
  EXPECT_TRUE(Ran("Cresswold.ExtUndo"));
  // Still the one box from the first attempt, so the successful undo showed none.
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(VistrelCommands, BackupInNavigationOnlyPausesAndResumes) {
  ShowOver();
  // Drops what was recorded while the window was shown, so the empty list below speaks for the
  // command alone.
  Scripts().clear();
  Wnd().OnCommand(12017);
  EXPECT_TRUE(Scripts().empty());
  EXPECT_EQ(Wnd().PauseLevel(), 0);
  // In the heightfield tools the record store backs up the HF.
  Wnd().SetMouseMode(2);
  Wnd().OnCommand(12017);
  // The expected text holds the arguments too, so a change to the map name, the description, the
  // number or the refresh command fails here.
  EXPECT_TRUE(Ran("Cresswold.ExtBackupMap \"HF\" \"Restore point for 'HF'\" 2 \"Vistrel.RefreshHF\""));
  EXPECT_TRUE(Wnd().Landscape()->Terrain().visible);
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

TEST_F(VistrelCommands, TheListOfControlsWithoutItsFileOffersTheOnlineList) {
  ShowOver();
  Wnd().OnCommand(12021);
  ASSERT_EQ(Boxes().size(), 1u);
  // The test puts no list under the host's root, so the command misses it at this path and names
  // the full path in the box.
  const std::string path = host.Root() + "/res/Vistrel/vistrel-controls.pdf";
  EXPECT_EQ(Boxes()[0],
            "The file '" + path + "' was not found.\r\n\r\nWould you like to read the on-line version?");
  // Opened in the browser, or logged without a display.
  EXPECT_TRUE(Opened().size() == 1u || HasLog("Vistrel project page: https://"));
  // Unlike the case where the local file opens, the loop goes on running here.
  EXPECT_FALSE(Wnd().IsPaused());
}

namespace {

// Committed beside the plug-in; the build copies it into the plug-in's
// resources folder beside the program.
std::string CommittedControlsList() {
  // The source and binary roots are set by the build, so the test does not depend on the working
  // directory.
  return std::string(VORN_SOURCE_DIR) + "/plugins/Vistrel/resources/vistrel-controls.pdf";
}
std::string ShippedControlsList() {
  return std::string(VORN_BINARY_DIR) + "/bin/Resources (default)/Vistrel/vistrel-controls.pdf";
}

std::string ReadBytes(const std::string& path) {
  // Binary mode keeps line ends as they are, which the byte offsets of the cross-reference table
  // need. A file that cannot be opened reads as an empty string and then fails the header test.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text rows of a PDF page written by tools/vistrel-controls.py: one row
// per text object (BT ... ET), its literal strings in order.
std::vector<std::vector<std::string>> TextRows(const std::string& pdf) {
  std::vector<std::vector<std::string>> rows;
  // Only the first stream is read. Without both markers there are no rows, and the caller then
  // reports the first key as not listed.
  const size_t begin = pdf.find("stream\n"), end = pdf.find("endstream");
  if (begin == std::string::npos || end == std::string::npos || end < begin) return rows;
  // The 7 is the length of "stream\n", so the content starts right after the line end.
  const std::string content = pdf.substr(begin + 7, end - begin - 7);
  bool inText = false;
  for (size_t i = 0; i < content.size(); ++i) {
    // BT counts only at the start or after white space, so the same two letters at the end of a
    // longer word open no row. Strings are consumed whole below, so letters inside them are not
    // taken for operators either.
    if (content.compare(i, 2, "BT") == 0 && (i == 0 || std::isspace(uint8_t(content[i - 1])))) {
      inText = true;
      rows.emplace_back();
    } else if (content.compare(i, 2, "ET") == 0 && inText) {
      inText = false;
    } else if (content[i] == '(' && inText) {
      std::string text;
      // A backslash makes the next character literal, so an escaped closing bracket does not end
      // the string and a doubled backslash gives one. The loop stops on the closing bracket, which
      // the outer loop then steps over.
      for (++i; i < content.size() && content[i] != ')'; ++i) text += content[i] == '\\' ? content[++i] : content[i];
      rows.back().push_back(text);
    }
  }
  return rows;
}

// Space and tab would be invisible in print, so the list names them; other keys stand for
// themselves.
std::string KeyLabel(char key) {
  if (key == ' ') return "Space";
  if (key == '\t') return "Tab";
  return std::string(1, key);
}

}  // namespace

// The list of controls ships in the resources folder (made by
// tools/vistrel-controls.py): a PDF whose cross-reference table points at
// its objects, with a row for every default key binding, key first.
TEST_F(VistrelCommands, TheShippedListOfControlsNamesEveryDefaultKey) {
  const std::string pdf = ReadBytes(CommittedControlsList());
  ASSERT_EQ(pdf.rfind("%PDF-1.", 0), 0u) << CommittedControlsList();
  // The build's copy must equal the committed file byte for byte, so a stale copy fails here.
  EXPECT_EQ(ReadBytes(ShippedControlsList()), pdf) << ShippedControlsList();
  const size_t startxref = pdf.rfind("startxref\n");
  ASSERT_NE(startxref, std::string::npos);
  // Skips the 10 characters of "startxref\n"; the number after it is the table's offset from the
  // start of the file.
  const size_t xref = std::stoul(pdf.substr(startxref + 10));
  ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
  std::istringstream table(pdf.substr(xref + 5));
  int first = -1, count = 0;
  table >> first >> count;
  // The section must start at object 0, because the loop below takes the row's index as the object
  // number.
  ASSERT_EQ(first, 0);
  ASSERT_GT(count, 1);
  for (int i = 0; i < count; ++i) {
    std::string offset, generation, use;
    table >> offset >> generation >> use;
    // Only entries marked "n" are in use and have an object at their offset; free ones, such as
    // the head of the free list, are passed over.
    if (use != "n") continue;
    // The object must begin exactly at the offset: for number 12 the 2 digits and the 6 characters
    // of " 0 obj" are compared, 8 in all.
    EXPECT_EQ(pdf.compare(std::stoul(offset), std::to_string(i).size() + 6, std::to_string(i) + " 0 obj"), 0) << i;
  }
  EXPECT_NE(pdf.find("%%EOF", startxref), std::string::npos);

  const auto rows = TextRows(pdf);
  // Fills the settings list without showing the window, which is enough to read the default
  // bindings.
  ASSERT_TRUE(Wnd().BuildSettings());
  CVar* keys = static_cast<CVar*>(Wnd().SettingsList().Handle())->As<CVarList>()->Find("UI.Keys");
  ASSERT_TRUE(keys && keys->As<CVarList>());
  int listed = 0;
  for (CVar* item : *keys->As<CVarList>()) {
    const std::string name = "UI.Keys." + item->GetName();
    char key = 0;
    ASSERT_TRUE(item->Get(key)) << name;
    // The row is found by the setting's name in whichever column it stands, so a misplaced name
    // still gives a row and the checks below say what is wrong with it.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<std::string>& r) {
      return std::find(r.begin(), r.end(), name) != r.end();
    });
    ASSERT_NE(row, rows.end()) << name << " is not listed; run tools/vistrel-controls.py";
    EXPECT_EQ(row->front(), KeyLabel(key)) << name;
    EXPECT_EQ(row->size(), 3u) << name << ": key, action, setting";
    ++listed;
  }
  // Guards the other direction: a key left out of the settings list would otherwise go unnoticed,
  // as the loop visits only those present.
  EXPECT_EQ(listed, int(vistrel::kKeyCount));
}

TEST_F(VistrelCommands, TheListOfControlsOpensTheShippedFile) {
  const std::string dir = host.Root() + "/res/Vistrel";
  // The host's root does not have this folder by itself; the copy goes to the path the command
  // looks at.
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(ShippedControlsList(), dir + "/vistrel-controls.pdf",
                             std::filesystem::copy_options::overwrite_existing);
  ShowOver();
  // Starts in an editing mode, so that mode 0 at the end shows the command left it.
  Wnd().SetMouseMode(2);
  Wnd().OnCommand(12021);
  EXPECT_TRUE(Boxes().empty());
  // Either the launcher got the local path or, without a display, the path was logged; both show
  // that the local file was chosen over the on-line list.
  EXPECT_TRUE(Opened() == std::vector<std::string>{dir + "/vistrel-controls.pdf"} ||
              HasLog("Vistrel project page: " + dir + "/vistrel-controls.pdf"));
  EXPECT_TRUE(Wnd().IsPaused()) << "the loop stays paused while the list is read";
  EXPECT_EQ(Wnd().MouseMode(), 0);
}

TEST_F(VistrelCommands, TheDetailMapNeedsMultitexturing) {
  ShowOver();
  vistrel::SVistrelSettings& s = Wnd().Settings();
  // Turning it off always works.
  ASSERT_TRUE(s.detailShown);
  // The detail map is on by default, so the first command turns it off and the next one is the
  // attempt to turn it on.
  Wnd().OnCommand(12028);
  EXPECT_FALSE(s.detailShown);
  EXPECT_TRUE(Boxes().empty());
  // Turning it on without multitexturing (the recording OpenGL has none).
  Wnd().OnCommand(12028);
  EXPECT_FALSE(s.detailShown);
  // The refusal leaves the setting off, tells the user in a box and in the log, and gives back its
  // pause.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Sorry, your system does not support OpenGL multi-texturing, and thus cannot render a detail map.");
  EXPECT_TRUE(HasLog("Sorry, your system does not support OpenGL multi-texturing"));
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

TEST_F(VistrelCommands, WithMultitexturingTheDetailMapTurnsOn) {
  ShowOver();
  // The window is hidden while the surface's extensions and texture units change, so that the next
  // show starts with them in place.
  ASSERT_TRUE(Call(&ExtHideWnd, VarID_bool, {}));
  surface->extensions = "GL_ARB_multitexture GL_EXT_texture_env_combine";
  surface->textureUnits = 2;
  ASSERT_TRUE(Call(&ExtShowWnd, VarID_bool, {}));
  vistrel::SVistrelSettings& s = Wnd().Settings();
  Wnd().OnCommand(12028);
  ASSERT_FALSE(s.detailShown);
  Wnd().OnCommand(12028);
  EXPECT_TRUE(s.detailShown);
  // The setting alone is not enough: the terrain that draws the map must have received it too.
  EXPECT_TRUE(Wnd().Landscape()->Terrain().detailMapShown);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

TEST_F(VistrelCommands, SelectingATextureWithOnlyAHeightfieldSaysNoneIsSuitable) {
  ShowOver();
  Wnd().OnCommand(12025);
  // The recorded errors are printed on failure, as a command that failed earlier would show no box
  // or another one.
  ASSERT_EQ(Boxes().size(), 1u) << rep.AllErrors();
  EXPECT_EQ(Boxes()[0], "No suitable texture images are loaded in the project.");
  EXPECT_EQ(Wnd().PauseLevel(), 0);
}

TEST_F(VistrelCommands, SetTextureOfAMissingMapFails) {
  ShowOver();
  EXPECT_FALSE(Wnd().SetTexture("Nowhere"));
  EXPECT_TRUE(HasError("CVistrelWnd::SetTexture error:\r\n - cannot get texture"));
  // The same call succeeds with a name that is in the project, so the failure above comes from the
  // missing map alone.
  ASSERT_TRUE(ProjectMap("TX", 64, 64, MAPTYPE_RGB));
  EXPECT_TRUE(Wnd().SetTexture("TX"));
  // Setting a texture must leave the landscape in textured mode, or the new texture would not be
  // seen.
  EXPECT_EQ(Wnd().Landscape()->GetRenderMode(), vistrel::CvLandscape::kTextured);
}

TEST_F(VistrelCommands, TogglesAreStoredUnderTheirSettings) {
  ShowOver();
  CVarList* list = static_cast<CVar*>(Wnd().SettingsList().Handle())->As<CVarList>();
  // Pairs each command with the setting it flips. The cases share one window, so each starts from
  // the state the earlier ones left.
  const struct {
    int id;
    const char* name;
  } cases[] = {{12006, "Skybox.IsShown"},
               {12007, "Atmosphere.FogEnabled"},
               {12008, "WaterMap.IsShown"},
               {12009, "Terrain.ROAM.OptimiseForView"},
               {12012, "UI.ShowHUD"},
               {12024, "Terrain.ElevLUT.EnableFlag"},
               {12026, "Terrain.Texture.UseRuntimeLight"},
               {32799, "Camera.FrustumCulling"},
               {32806, "UI.CursorMesh.IsShown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool before = false, after = false;
    // Read from the list and not from the settings structure, so the test sees what is stored and
    // not just what the window holds.
    ASSERT_TRUE(list->Find(c.name)->Get(before));
    Wnd().OnCommand(c.id);
    ASSERT_TRUE(list->Find(c.name)->Get(after));
    EXPECT_NE(before, after);
    ASSERT_TRUE(LastCheck(c.id));
    // The check must show the new value, not merely have been sent.
    EXPECT_EQ(LastCheck(c.id)->checked, after);
  }
}

TEST_F(VistrelCommands, TheKeyBindingsAreSettingsWithTheirDefaults) {
  ASSERT_TRUE(Wnd().BuildSettings());
  CVarList* list = static_cast<CVar*>(Wnd().SettingsList().Handle())->As<CVarList>();
  const struct {
    const char* name;
    char key;
  } cases[] = {{"UI.Keys.Forward", 'w'},        {"UI.Keys.Down", 'r'},         {"UI.Keys.MoveModeToggle", ' '},
               {"UI.Keys.TexLodBiasAuto", '\\'}, {"UI.Keys.TurboToggle", '\t'}, {"UI.Keys.FogDistIncr", '='},
               {"UI.Keys.RenderModeToggle", 'm'}};
  for (const auto& c : cases) {
    CVar* item = list->Find(c.name);
    ASSERT_TRUE(item) << c.name;
    // Starts at zero, which is none of the expected keys, so a read that fails cannot pass by
    // chance.
    char value = 0;
    EXPECT_TRUE(item->Get(value)) << c.name;
    EXPECT_EQ(value, c.key) << c.name;
  }
  // A changed binding takes effect at the next build.
  char t = 'y';
  // The second build must keep the value found in the list instead of putting the default back,
  // and copy it into the window's keys.
  ASSERT_TRUE(list->Find("UI.Keys.PauseToggle")->Set(t));
  ASSERT_TRUE(Wnd().BuildSettings());
  EXPECT_EQ(Wnd().Settings().keys[vistrel::kKeyPauseToggle], 'y');
}

// The window's menu, tool bar, prompts, tips and bitmaps as its resources
// give them, read from the command records.
TEST_F(VistrelCommands, TheRecordsHoldTheMenuToolBarTipsAndBitmapsOfTheResources) {
  // One expected menu item: its menu path with "/" between levels, its caption with the key text
  // after a tab, its command id and its two flags.
  struct SItem {
    const char* menu;
    const char* caption;
    int id;
    bool separatorBefore, checkable;
  };
  // The order counts: the records are compared with this table index by index, so a moved row
  // fails as a changed one does.
  const SItem menu[] = {
      {"Edit", "Heightfield tools\tH", 12015, false, true},
      {"Edit", "Attributes brush", 12030, false, true},
      {"Edit", "Texture brush", 12031, false, true},
      {"Edit", "Undo\tCTRL+Z", 57643, true, false},
      {"Edit", "Backup", 12017, false, false},
      {"Edit", "Restore", 12019, false, false},
      {"View", "Pause\tP", 12022, false, true},
      {"View", "Textured", 12005, true, true},
      {"View", "Polygon", 12004, false, true},
      {"View", "Wireframe", 12003, false, true},
      {"View", "Record video...", 32797, true, true},
      {"View", "Capture to file...\tC", 12014, false, false},
      {"View", "Capture to clipboard", 32771, false, false},
      {"View", "Toolbar", 32786, true, true},
      {"Position", "Teleport\tT", 12010, false, false},
      {"Position", "Path record...", 32818, true, true},
      {"Position", "Path playback...", 32819, false, true},
      {"Options/Terrain", "Select texture...", 12025, false, false},
      {"Options/Terrain", "View-optimised mesh", 12009, false, true},
      {"Options/Terrain", "Colour by elevation", 12024, false, true},
      {"Options/Terrain", "Show detail map", 12028, false, true},
      {"Options/Atmosphere", "Show skybox", 12006, false, true},
      {"Options/Atmosphere", "Sky colour...", 32808, false, false},
      {"Options/Atmosphere", "Show fog", 12007, true, true},
      {"Options/Atmosphere", "Fog colour...", 32801, false, false},
      {"Options/Atmosphere", "Fog start...", 32811, false, false},
      {"Options/Atmosphere", "Fog end...", 32812, false, false},
      {"Options", "Show HUD", 12012, true, true},
      {"Options", "Show water", 12008, false, true},
      {"Options", "Show cursor object", 32806, false, true},
      {"Options", "Frustum culling", 32799, false, true},
      {"Options", "Polygon lighting over texture", 12026, false, true},
      {"Scripts", "Script editor...", 32822, false, false},
      {"Scripts", "Run script file...", 32823, false, false},
      {"Help", "List of controls (PDF)", 12021, false, false},
      {"Help", "Full user-guide (web)", 12016, false, false},
  };
  const CPluginCommandRouter& commands = Wnd().Commands();
  std::vector<const SPluginCommand*> items;
  for (const SPluginCommand& row : commands.Rows())
    if (!row.menu.empty()) items.push_back(&row);
  // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
  ASSERT_EQ(items.size(), std::size(menu));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(menu[i].caption);
    EXPECT_EQ(items[i]->menu, menu[i].menu);
    EXPECT_EQ(items[i]->caption, menu[i].caption);
    EXPECT_EQ(items[i]->id, menu[i].id);
    EXPECT_EQ(items[i]->SeparatorBefore(), menu[i].separatorBefore);
    EXPECT_EQ(items[i]->Checkable(), menu[i].checkable);
  }

  // A 0 stands for a separator, which the tool bar's list of names gives as an empty name.
  const int toolBar[] = {12022, 32797, 12014, 32771, 0,     12015, 12030, 12031, 0,     57643, 12017, 12019, 0,     32791,
                         32792, 32795, 0,     12005, 12004, 12003, 0,     12006, 0,     32788, 32787, 32790, 32789};
  std::vector<int> buttons;
  for (const char* name : vistrel::VistrelToolBar()) buttons.push_back(*name ? commands.IdOf(name) : 0);
  EXPECT_EQ(buttons, std::vector<int>(std::begin(toolBar), std::end(toolBar)));

  const struct {
    int id;
    const char* prompt;
    const char* tip;
  } tips[] = {{12014, "Save screen capture to image file", "Save to image file."},
              {12022, "Pause or resume rendering", "Pause or resume rendering"},
              {32787, "Increase the far distance", "Far distance up"},
              {32788, "Decrease the far distance", "Far distance down"},
              {32789, "Draw more triangles", "More triangles"},
              {32790, "Draw fewer triangles", "Fewer triangles"},
              {32791, "Walk over the terrain", "Walking"},
              {32792, "Hover over the terrain", "Hovering"},
              {32795, "Move faster (turbo)", "Turbo"}};
  // Counts the rows that have a prompt or a tip, so one added to a command outside the table below
  // fails, not only a changed text.
  size_t withTips = 0;
  for (const SPluginCommand& row : commands.Rows()) withTips += !row.prompt.empty() || !row.tip.empty();
  EXPECT_EQ(withTips, std::size(tips));
  for (const auto& t : tips) {
    SCOPED_TRACE(t.id);
    const SPluginCommand* row = commands.Find(t.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->prompt, t.prompt);
    EXPECT_EQ(row->tip, t.tip);
  }

  // Each pair is a command id and its bitmap id; the count below again catches a bitmap on any
  // other command.
  const std::pair<int, int> bitmaps[] = {{57643, 12038}, {12017, 12039}, {12019, 12040},
                                         {32797, 12041}, {12014, 12042}, {32771, 12043}};
  size_t withBitmaps = 0;
  for (const SPluginCommand& row : commands.Rows()) withBitmaps += row.bitmap != 0;
  EXPECT_EQ(withBitmaps, std::size(bitmaps));
  for (const auto& [id, bitmap] : bitmaps) EXPECT_EQ(commands.Find(id)->bitmap, bitmap) << id;
  // The hide has neither a menu item nor a button.
  ASSERT_TRUE(commands.Find(12013));
  EXPECT_TRUE(commands.Find(12013)->menu.empty());
}

// Every key that runs a command names it by its binding, and the binding's
// character runs it.
TEST_F(VistrelCommands, TheKeyTableRunsEachBoundCommandByItsBinding) {
  ShowOver();
  // The nine commands with a configurable key; the rows name the setting and not the character, so
  // a rebound key still finds its command.
  const struct {
    const char* binding;
    int id;
  } bound[] = {{"UI.Keys.PauseToggle", 12022}, {"UI.Keys.ScreenCapture", 12014}, {"UI.Keys.HfEditor", 12015},
               {"UI.Keys.TurboToggle", 32795}, {"UI.Keys.Teleport", 12010},      {"UI.Keys.RoamTriIncr", 32789},
               {"UI.Keys.RoamTriDecr", 32790}, {"UI.Keys.FogDistDecr", 32788},   {"UI.Keys.FogDistIncr", 32787}};
  size_t keyed = 0;
  // Counts only keys named by a setting. A fixed combination such as Ctrl+Z does not start with
  // "UI.Keys." and is looked up separately below.
  for (const SPluginCommand& row : Wnd().Commands().Rows()) keyed += row.keys.rfind("UI.Keys.", 0) == 0;
  EXPECT_EQ(keyed, std::size(bound));
  for (const auto& b : bound) {
    SCOPED_TRACE(b.binding);
    const auto rows = Wnd().Commands().OfKey(b.binding);
    // Exactly one row for each binding, so that a key press does not run two commands.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->id, b.id);
  }
  EXPECT_EQ(Wnd().Commands().OfKey("Ctrl+Z").at(0)->id, 57643);
  // A caption's key text is the key its record names: the binding's default
  // character in capitals, or the combination.
  const vistrel::SVistrelSettings defaults;
  for (const SPluginCommand& row : Wnd().Commands().Rows()) {
    if (row.KeyText().empty()) continue;
    SCOPED_TRACE(row.caption);
    // Starts as the record's own text, which stays for a combination. A setting's name is replaced
    // by its default key, so "UI.Keys.HfEditor" with 'h' becomes "H".
    std::string expected = row.keys;
    for (int k = 0; k < vistrel::kKeyCount; ++k)
      if (row.keys == vistrel::VistrelKeySetting(k)) expected = std::string(1, char(std::toupper(defaults.keys[k])));
    std::string shown(row.KeyText());
    // Captions write "CTRL+Z" where the records write "Ctrl+Z"; the first four characters are
    // exchanged so that the two compare equal.
    if (shown.rfind("CTRL+", 0) == 0) shown.replace(0, 4, "Ctrl");
    EXPECT_EQ(shown, expected);
  }
  // Turbo by its key: the record's handler and the check that follows.
  surface->checks.clear();
  // Tab is the default of the turbo binding, so the character has to pass through the key table to
  // reach the command.
  Wnd().OnChar('\t');
  EXPECT_TRUE(Wnd().Turbo());
  ASSERT_TRUE(LastCheck(32795));
  EXPECT_TRUE(LastCheck(32795)->checked);
}

// Adding a command is one row: its menu item, its key and its check follow
// from the row.
TEST_F(VistrelCommands, ARowAddedAtRunTimeIsInTheMenuAndTheKeyTableWithItsTexts) {
  // Shared with the marker's handler, so the test can count how often the command has run.
  auto runs = std::make_shared<int>(0);
  const SPluginCommand row = MarkerCommand(runs);
  ASSERT_TRUE(Wnd().Commands().Add(row));
  // A row that is already there is refused, so the menu and the key table do not get it twice.
  EXPECT_FALSE(Wnd().Commands().Add(row));
  ShowOver();

  // Keeps the last row that has a menu path; the new row was added at the end, so it must be this
  // one.
  const SPluginCommand* last = nullptr;
  for (const SPluginCommand& r : Wnd().Commands().Rows())
    if (!r.menu.empty()) last = &r;
  ASSERT_TRUE(last);
  EXPECT_EQ(last->name, "vistrel.options.marker");
  EXPECT_EQ(last->Text(), "Marker");
  EXPECT_EQ(last->KeyText(), ",");
  // One row only: turning the sky box is the key's own action and not a command record, so it does
  // not appear here.
  ASSERT_EQ(Wnd().Commands().OfKey("UI.Keys.SkyboxRotLft").size(), 1u);

  // Its key runs it, and the key's own action (the sky box's turn) too.
  const float rotation = Wnd().Skybox().rotation;
  surface->checks.clear();
  Wnd().OnChar(',');
  EXPECT_EQ(*runs, 1);
  EXPECT_FLOAT_EQ(Wnd().Skybox().rotation, rotation + 5);
  ASSERT_TRUE(LastCheck(12099));
  EXPECT_TRUE(LastCheck(12099)->checked);
  // Runs the command by name instead of by id or key. The second run turns the marker off again,
  // so its check is cleared.
  Wnd().OnCommand(std::string_view("vistrel.options.marker"));
  EXPECT_EQ(*runs, 2);
  EXPECT_FALSE(LastCheck(12099)->checked);
}

}  // namespace vorn::test
