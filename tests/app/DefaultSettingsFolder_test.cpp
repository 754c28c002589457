// The shipped "Settings (default)" folder is the output of
// WriteDefaultSettingsFolder (but for the strings, the guide's texts), and a
// first run on it loads without a report and finds a text for every page of
// the walk-through guide. Run with VORN_WRITE_DEFAULT_SETTINGS=1 to write
// the generated files anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/SettingsTestUtil.h"
#include "app/VornApp.h"
#include "app/VornAppSettings.h"
#include "app/WthruGuide.h"
#include "core/StrFormat.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {"extensions.ini.xml", "formats.ini.xml", "windows.ini.xml",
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

// A program folder holding the shipped settings, and a new user's folders.
SVornAppFolders ShippedRunFolders(const std::string& root) {
  fs::remove_all(root);
  SVornAppFolders folders;
  folders.programDir = root + "/program";
  folders.userDir = root + "/data/Quillworks/Vorn/2.9.2.10";
  folders.logDir = folders.userDir + "/logs";
  folders.tempRoot = root + "/temp";
  fs::create_directories(folders.programDir);
  fs::copy(ShippedDir(), folders.programDir + "/Settings (default)", fs::copy_options::recursive);
  fs::create_directories(folders.programDir + "/Resources (default)/Climates");
  return folders;
}

TEST(DefaultSettingsFolderTest, FirstRunOnTheShippedFolderReportsNothing) {
  const std::string home = std::getenv("HOME");
  const std::string root = home + "/shipped-run";
  const SVornAppFolders folders = ShippedRunFolders(root);
  {
    CVornApp app(folders);
    ASSERT_TRUE(app.InitInstance());
    app.LoadPathsIni();
    app.LoadSettings();
    EXPECT_EQ(app.Log().GetEventLog().GetPending(), "");
    EXPECT_TRUE(app.AppVarExists("Display.Windows.Common.Fonts.StdFont.FontFamily"));
    EXPECT_TRUE(app.AppVarExists("Presets.Wizards"));
    EXPECT_TRUE(app.AppVarExists("Formats.Project maps.Texture map"));
    EXPECT_EQ(app.GetStdFont(), nullptr);
    app.SaveSettings();
    EXPECT_EQ(app.Log().GetEventLog().GetPending(), "");
  }
  fs::remove_all(root);
  fs::remove_all(home + "/Vorn");
}

// Every page the program shows has its first text (a page stops at its first
// empty text), and no text follows a gap, where it would never be shown.
TEST(DefaultSettingsFolderTest, TheShippedStringsHoldATextForEveryGuidePage) {
  const std::string home = std::getenv("HOME");
  const std::string root = home + "/shipped-strings";
  const SVornAppFolders folders = ShippedRunFolders(root);
  {
    CVornApp app(folders);
    ASSERT_TRUE(app.InitInstance());
    app.LoadPathsIni();
    app.LoadSettings();
    int pages = 0;
    for (int id = 0; id <= CWthruGuide::kLastPage; ++id) {
      const char* name = CWthruGuide::PageName(id);
      if (!name) continue;
      ++pages;
      bool ended = false;
      for (int n = 1; n <= 10; ++n) {
        std::string text;
        const bool found = app.GetString(StrFormat("Wthru.%s.%d", name, n).c_str(), text, false);
        if (n == 1) {
          EXPECT_TRUE(found && !text.empty()) << name << " has no text";
        }
        if (!found || text.empty()) {
          ended = true;
          continue;
        }
        EXPECT_FALSE(ended) << name << "." << n << " follows an empty text";
        EXPECT_LE(text.size(), 500u) << name << "." << n << ": a note fits the guide's window";
      }
    }
    EXPECT_EQ(pages, 27);
    EXPECT_EQ(app.Log().GetEventLog().GetPending(), "");
  }
  fs::remove_all(root);
  fs::remove_all(home + "/Vorn");
}

}  // namespace
}  // namespace vorn
