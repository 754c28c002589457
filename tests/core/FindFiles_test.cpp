// Recursive search for files by extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/FindFiles.h"
#include "core/VarList.h"

namespace vorn {
namespace {

// Names under the root cover both sides of the match: any letter case of the extension counts,
// while c.qev.bak and the folder dir.qev itself do not.
TEST(FindFiles, RecursiveFindByExt) {
  namespace fs = std::filesystem;
  const std::string root = std::string(getenv("HOME")) + "/find";
  fs::remove_all(root);
  fs::create_directories(root + "/sub/deeper");
  fs::create_directories(root + "/dir.qev");
  for (const char* f : {"a.qev", "b.QEV", "c.qev.bak", "d.txt", "sub/e.qev", "sub/deeper/f.Qev", "dir.qev/g.txt"})
    std::ofstream(root + "/" + f) << "x";
  fs::create_directory_symlink(root, root + "/sub/loop");  // not followed
  CVarList found;
  // An entry already in the list must survive the search, so hits start at index 1 and the count
  // is 1 + 4 = 5.
  found.AddValueT("keep", int32_t(1));
  EXPECT_EQ(RecursiveFindByExt(root.c_str(), "qev", &found), 4);
  ASSERT_EQ(found.GetCount(), 5);
  std::vector<std::string> paths;
  for (int i = 1; i < found.GetCount(); ++i) {
    EXPECT_EQ(found.At(i)->GetName(), "");
    paths.push_back(*found.At(i)->As<std::string>());
  }
  // Folder iteration has no fixed order, so the paths are sorted before comparing.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{root + "/a.qev", root + "/b.QEV", root + "/sub/deeper/f.Qev",
                                             root + "/sub/e.qev"}));
  EXPECT_EQ(RecursiveFindByExt((root + "/missing").c_str(), "qev", &found), 0);
  // An extension may hold a dot itself: "qev.bak" finds c.qev.bak.
  EXPECT_EQ(RecursiveFindByExt(root.c_str(), "qev.bak", &found), 1);
}

}  // namespace
}  // namespace vorn
