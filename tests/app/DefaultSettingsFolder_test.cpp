// The shipped "Settings (default)" folder is the output of
// WriteDefaultSettingsFolder, and a first run on it loads without a report.
// Run with VORN_WRITE_DEFAULT_SETTINGS=1 to write the folder anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/SettingsTestUtil.h"
#include "app/VornApp.h"
#include "app/VornAppSettings.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {"extensions.ini.xml", "formats.ini.xml", "windows.ini.xml", "strings.ini.xml",
                              "overlays.ini.xml",   "presets.ini.xml", "scripts.ini.xml"};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ShippedDir() { return std::string(VORN_SOURCE_DIR) + "/data/Settings (default)"; }

TEST(DefaultSettingsFolderTest, ShippedFilesAreTheGeneratorsOutput) {
  if (std::getenv("VORN_WRITE_DEFAULT_SETTINGS")) {
    ASSERT_TRUE(WriteDefaultSettingsFolder(ShippedDir()));
  }
  const std::string dir = std::string(std::getenv("HOME")) + "/generated-defaults";
  fs::remove_all(dir);
  ASSERT_TRUE(WriteDefaultSettingsFolder(dir));
  for (const char* f : kFiles) {
    std::string generated = ReadFile(dir + "/" + f);
    EXPECT_FALSE(generated.empty()) << f;
    EXPECT_EQ(ReadFile(ShippedDir() + "/" + f), generated) << f;
  }
  fs::remove_all(dir);
}

TEST(DefaultSettingsFolderTest, FirstRunOnTheShippedFolderReportsNothing) {
  const std::string home = std::getenv("HOME");
  const std::string root = home + "/shipped-run";
  fs::remove_all(root);
  SVornAppFolders folders;
  folders.programDir = root + "/program";
  folders.userDir = root + "/data/Quillworks/Vorn/2.9.2.10";
  folders.logDir = folders.userDir + "/logs";
  folders.tempRoot = root + "/temp";
  fs::create_directories(folders.programDir);
  fs::copy(ShippedDir(), folders.programDir + "/Settings (default)", fs::copy_options::recursive);
  fs::create_directories(folders.programDir + "/Resources (default)/Climates");
  {
    CVornApp app(folders);
    ASSERT_TRUE(app.InitInstance());
    app.LoadPathsIni();
    app.LoadSettings();
    EXPECT_EQ(app.GetEventLog().GetPending(), "");
    EXPECT_TRUE(app.AppVarExists("Display.Windows.Common.Fonts.StdFont.FontFamily"));
    EXPECT_TRUE(app.AppVarExists("Presets.Wizards"));
    EXPECT_TRUE(app.AppVarExists("Formats.Project maps.Texture map"));
    EXPECT_EQ(app.GetStdFont(), nullptr);
    app.SaveSettings();
    EXPECT_EQ(app.GetEventLog().GetPending(), "");
  }
  fs::remove_all(root);
  fs::remove_all(home + "/Vorn");
}

}  // namespace
}  // namespace vorn
