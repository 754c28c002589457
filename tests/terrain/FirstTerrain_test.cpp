// A newcomer's first terrain, through the real program: File > New project,
// the new-map wizard on its defaults for a Perlin heightmap (1024 x 1024 at
// most) with the water, attributes, normals, light and texture maps ticked
// on its calculation queue, the calculations to their end, the heightfield,
// water and texture maps shown in the view, Save project as into a fresh
// folder, close; then
// the program started again on the saved project file, its texture map shown
// and, where OpenGL is at hand, the 3D view opened on it. Only menu items,
// dialog buttons, keys and clicks drive it; the program's state is only read.
#include "terrain/TerrainPath.h"

namespace vorn {
namespace {

using namespace terrain;

TEST(FirstTerrain, NewPerlinProjectGeneratedShownSavedAndReopened) {
  const fs::path root = fs::path(std::getenv("HOME")) / "first-terrain";
  const fs::path saveDir = root / "saved";
  fs::create_directories(saveDir);
  const fs::path projectFile = saveDir / "terrain.proj";

  CRunCommandLine& line = CRunCommandLine::Get();
  line.Open("");
  auto qapp = CreateVornQApplication(line.Argc(), line.Argv());
  const bool offscreen = QGuiApplication::platformName() == "offscreen";

  std::vector<float> savedPixels;
  int savedW = 0, savedH = 0;
  bool firstDone = false;

  // ---- first run: a new project from the wizard, saved ----
  {
    SVornRunOptions options = RunOptions(root);
    std::unique_ptr<CPathDriver> driver;
    options.onShown = [&](CMainFrame& frame) {
      driver = std::make_unique<CPathDriver>(frame);
      CPathDriver& d = *driver;
      AddNewProjectOfType(d, frame, QStringLiteral("Perlin heightmap"));
      // The calculation queue: the water, the land and its texture, lit
      // (the light map needs the terrain normals), in one job.
      AddWizardRun(d, "the new-map wizard",
                   {"Water map", "Attributes map", "Terrain normals", "Light map", "Texture map"},
                   "first-terrain-wizard");
      AddCalcEnd(d, frame, "the maps are generated", {"HF", "WM", "AM", "TN", "LM", "TX"}, "first-terrain-progress");
      // Without a design map the sea and the lakes are not flooded on their
      // own: the menu shows those items greyed, and the flood wizard (a
      // water plane) open.
      d.Add({"Operations > Water map as the menu shows it", 10, nullptr, [&frame] {
               EXPECT_FALSE(MenuItemEnabled(frame, ID_CALC_FLOOD_SEA)) << "Auto-flood sea without a design map";
               EXPECT_FALSE(MenuItemEnabled(frame, ID_CALC_FLOOD_LAKES)) << "Auto-flood lakes without a design map";
               EXPECT_TRUE(MenuItemEnabled(frame, ID_CALC_FLOOD_WIZARD));
               EXPECT_TRUE(MenuItemEnabled(frame, ID_CALC_TX));
             }});
      AddShowMap(d, frame, "HF", "heightfield", std::make_shared<bool>(false), "first-terrain-heightfield");
      AddShowMap(d, frame, "WM", "water map", std::make_shared<bool>(false), "first-terrain-water-map");
      AddShowMap(d, frame, "TX", "texture map", std::make_shared<bool>(false), "first-terrain-texture-map");
      // Every other tab of the generated project draws without an error.
      AddShowMap(d, frame, "AM", "attributes map");
      AddShowMap(d, frame, "TN", "terrain normals");
      AddShowMap(d, frame, "LM", "light map");
      d.Add({"File > Save project as", 10, nullptr,
             [&frame, projectFile] {
               TriggerMenuItem(frame, ID_FILE_SAVE_RENAME);
             }});
      (void)projectFile;
      d.Add({"the project saved", 120,
             [projectFile] {
               if (QFileDialog* chooser = ShownFileDialog()) {
                 Say("save dialog: typing " + projectFile.string());
                 chooser->selectFile(QString::fromStdString(projectFile.string()));
                 static_cast<QDialog*>(chooser)->accept();
                 return false;
               }
               CMapGroup* group = GetMapGroup();
               return fs::exists(projectFile) && group && !group->IsBusy() && !QApplication::activeModalWidget();
             },
             nullptr});
      d.Add({"nothing left unsaved", 120,
             [] {
               CMapGroup* group = GetMapGroup();
               return group && !group->IsBusy() && !group->IsModified() && !QApplication::activeModalWidget();
             },
             [&] {
               savedPixels = HeightfieldPixels(savedW, savedH);
               firstDone = true;
               frame.close();
             }});
      d.Start();
    };
    EXPECT_EQ(RunVornGui(line.Argc(), line.Argv(), options), 0);
    ASSERT_TRUE(driver && driver->Finished() && !driver->Failed()) << "the first run stopped on its way";
  }
  ASSERT_TRUE(firstDone);
  EXPECT_LE(savedW, 1024);
  EXPECT_LE(savedH, 1024);
  ASSERT_FALSE(savedPixels.empty());

  // The saved folder holds the project file and the maps beside it.
  std::vector<std::string> saved;
  for (const auto& e : fs::recursive_directory_iterator(saveDir)) saved.push_back(e.path().filename().string());
  std::string listing;
  for (const auto& s : saved) listing += s + " ";
  Say("saved folder: " + listing);
  // The texture as the saved file holds it, beside the view's shots, to
  // compare their way up.
  if (const char* dir = std::getenv("VORN_FIRST_TERRAIN_SHOTS"); dir && *dir) {
    std::error_code ec;
    fs::copy_file(saveDir / "terrain_TX.png", fs::path(dir) / "first-terrain-saved-texture-file.png",
                  fs::copy_options::overwrite_existing, ec);
    Say(ec ? "the saved texture file was not copied: " + ec.message() : "screenshot: the saved texture file copied");
  }
  EXPECT_TRUE(fs::exists(projectFile));
  for (const char* map : {"HF", "WM", "TX"}) {
    const std::string prefix = "terrain_" + std::string(map);
    bool found = false;
    for (const auto& name : saved) found = found || name.rfind(prefix, 0) == 0;
    EXPECT_TRUE(found) << "no " << map << " file in the saved folder: " << listing;
  }

  // ---- second run: the program started on the project file ----
  {
    line.Open(projectFile.string());
    SVornRunOptions options = RunOptions(root);
    std::unique_ptr<CPathDriver> driver;
    std::vector<float> reopened;
    int w = 0, h = 0;
    auto noTexture = std::make_shared<bool>(false);
    options.onShown = [&](CMainFrame& frame) {
      driver = std::make_unique<CPathDriver>(frame);
      CPathDriver& d = *driver;
      d.Add({"the project is open again", 120,
             [] {
               CMapGroup* group = GetMapGroup();
               return group && !group->IsBusy() && MapReady("HF");
             },
             [&] {
               reopened = HeightfieldPixels(w, h);
               *noTexture = !MapReady("TX");
               EXPECT_FALSE(*noTexture) << "the reopened project has no texture map";
             }});
      AddShowMap(d, frame, "HF", "heightfield");
      AddShowMap(d, frame, "TX", "texture map", noTexture);
      auto shown3d = std::make_shared<bool>(false);
      // The tool bar's state follows on the idle timer.
      d.Add({"the 3D view's button is enabled", 30,
             [&frame, offscreen] {
               if (offscreen || !FwdExists("Vistrel.ShowWnd")) return true;
               QAction* a = frame.GetAction(ID_TOOLBAR_3DVIEW);
               return a && a->isEnabled();
             },
             nullptr});
      d.Add({"the 3D view", 10, nullptr, [&frame, offscreen, shown3d] {
               if (offscreen) {
                 Say("3D view skipped: the offscreen platform has no OpenGL (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
                 return;
               }
               QAction* a = frame.GetAction(ID_TOOLBAR_3DVIEW);
               if (!a || !a->isEnabled()) {
                 Say("3D view skipped: its command is not available");
                 return;
               }
               a->trigger();
               *shown3d = true;
             }});
      // Its title reads "Vistrel" from the fifth frame on ("Vistrel -
      // PAUSED" after an OpenGL error).
      d.Add({"the 3D view draws its frames (title \"Vistrel\")", 120,
             [shown3d] {
               if (!*shown3d) return true;
               for (QWidget* w : QApplication::topLevelWidgets())
                 if (w->isVisible() && w->windowTitle() == QStringLiteral("Vistrel")) return true;
               return false;
             },
             nullptr});
      // Its window closed as a user closes it; the maps it held busy are
      // free for the save the close may ask for.
      d.Add({"close the 3D view", 10, nullptr, [shown3d] {
               if (!*shown3d) return;
               for (QWidget* w : QApplication::topLevelWidgets())
                 if (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Vistrel"))) w->close();
             }});
      d.Add({"the 3D view is closed", 60,
             [] {
               for (QWidget* w : QApplication::topLevelWidgets())
                 if (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Vistrel"))) return false;
               return true;
             },
             nullptr});
      d.Add({"close", 60, nullptr, [&frame] { frame.close(); }});
      d.Start();
    };
    EXPECT_EQ(RunVornGui(line.Argc(), line.Argv(), options), 0);
    line.Open("");
    ASSERT_TRUE(driver && driver->Finished() && !driver->Failed()) << "the second run stopped on its way";
    EXPECT_EQ(w, savedW);
    EXPECT_EQ(h, savedH);
    EXPECT_TRUE(reopened == savedPixels) << "the reopened heightfield differs from the saved one";
  }
  qapp.reset();
}

}  // namespace
}  // namespace vorn
