/*
 * Checks the path, text and token helpers, mostly with tables of input and expected result that
 * run through one loop. The path functions accept both slash and backslash, and many of them work
 * on the text alone, without looking at the disk. Tests that need the error log or a scratch
 * folder derive from HostTest, which supplies a headless host. The token readers get their input
 * from an in-memory stream, and their return values count the characters consumed.
 */
#include "core/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "support/core/HeadlessHost.h"

namespace vorn {
namespace fs = std::filesystem;

TEST(FileUtils, NameParts) {
  // The extension starts after the first dot of the file name, so "terrain.cli.xml" has "cli.xml",
  // while a dot in a folder name does not count. A hidden file is all extension, which leaves
  // "/x/" once it is stripped. A path ending in a separator has an empty name.
  const struct {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
    const char* noExt;
  } cases[] = {
      {"/res/terrain.cli.xml", "/res", "terrain.cli.xml", "cli.xml", "/res/terrain"},
      {"/maps.old/terrain", "/maps.old", "terrain", "", "/maps.old/terrain"},
      {"terrain.raw", "", "terrain.raw", "raw", "terrain"},
      {"/x/.hidden", "/x", ".hidden", "hidden", "/x/"},
      {"/top", "", "top", "", "/top"},
      {"a\\b\\c.txt", "a\\b", "c.txt", "txt", "a\\b\\c"},
      {"dir/", "dir", "", "", "dir/"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetDir(c.path), c.dir) << c.path;
    EXPECT_EQ(StripDir(c.path), c.name) << c.path;
    EXPECT_EQ(GetExt(c.path), c.ext) << c.path;
    EXPECT_EQ(StripExt(c.path), c.noExt) << c.path;
  }
}

TEST(FileUtils, StripDefaultPath) {
  // The folder must match in whole components: "/res/Climates2" is not inside "/res/Climates" and
  // comes back unchanged. A trailing separator on the folder makes no difference, and a path equal
  // to the folder gives an empty string.
  const struct {
    const char* path;
    const char* folder;
    const char* result;
  } cases[] = {
      {"/res/Climates/A/b.mat.xml", "/res/Climates", "A/b.mat.xml"},
      {"/res/Climates/A/b.mat.xml", "/res/Climates/", "A/b.mat.xml"},
      {"/res/Climates", "/res/Climates", ""},
      {"/res/Climates2/x", "/res/Climates", "/res/Climates2/x"},  // not inside
      {"/res", "/res/Climates", "/res"},
      {"/other/x", "/res", "/other/x"},
      {"/x", "/", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripDefaultPath(c.path, c.folder), c.result) << c.path << " in " << c.folder;
}

TEST(FileUtils, StripEllipses) {
  // Each ".." removes the component before it, and backslashes become slashes. With nothing left
  // to remove, a relative path keeps its "..", while a rooted one drops it. Dots within a name, as
  // in "x..y", are left alone.
  const struct {
    const char* path;
    const char* result;
  } cases[] = {
      {"/a/b/../c", "/a/c"},      {"/a/b/c/../../d", "/a/d"}, {"\\a\\b\\..\\c", "/a/c"}, {"a/../b", "b"},
      {"../x", "../x"},           {"/a/b", "/a/b"},           {"/a/b/..", "/a"},         {"/../x", "/x"},
      {"/a/x..y/z", "/a/x..y/z"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripEllipses(c.path), c.result) << c.path;
}

// Needs the host because one test reads its event log and another creates folders beneath its
// root.
class GetRelativePathTest : public HostTest {};

TEST_F(GetRelativePathTest, Table) {
  // The result climbs one ".." for each folder component not shared with the file, then descends.
  // From /Data/sub to /Data/x.raw one component, "sub", is not shared, which gives "../x.raw".
  const struct {
    const char* file;
    const char* folder;
    const char* result;
  } cases[] = {
      {"/Data/sub/x.raw", "/Data", "sub/x.raw"},   {"/Other/x.raw", "/Data", "../Other/x.raw"},
      {"/Data/x.raw", "/Data/sub", "../x.raw"},    {"/Data/sub/x.raw", "/Data/", "sub/x.raw"},  // trailing separator
      {"/Data/sub/x.raw", "/Data//", "sub/x.raw"}, {"/Data/x.raw", "/Data/sub/", "../x.raw"},
      {"/Data/sub/x.raw", "/", "Data/sub/x.raw"},  {"/Data\\sub\\x.raw", "/Data", "sub/x.raw"},
      {"/data/x.raw", "/Data", "../data/x.raw"},  // names differ by case here
      {"/Database/x", "/Data", "../Database/x"},
  };
  for (const auto& c : cases) {
    // Filled beforehand to show that the result replaces the string instead of being appended to
    // it.
    std::string out = "junk";
    EXPECT_TRUE(GetRelativePath(c.file, c.folder, out)) << c.file;
    EXPECT_EQ(out, c.result) << c.file << " to " << c.folder;
  }
}

TEST_F(GetRelativePathTest, RelativeArgumentsAreErrors) {
  std::string out;
  // Each argument is checked separately and has its own message. The log is searched rather than
  // compared, since it may hold other text too.
  EXPECT_FALSE(GetRelativePath("x.raw", "/Data", out));
  EXPECT_NE(Host().GetEventLog().GetPending().find("GetRelativePath error:\r\n - lpFileName must be an absolute path"),
            std::string::npos);
  EXPECT_FALSE(GetRelativePath("/x.raw", "Data", out));
  EXPECT_NE(Host().GetEventLog().GetPending().find("GetRelativePath error:\r\n - lpDir must be an absolute path"),
            std::string::npos);
}

TEST_F(GetRelativePathTest, CreateDirMakesParents) {
  const std::string root = Host().Root();
  // An empty path is refused, whereas a folder that already exists counts as success.
  EXPECT_FALSE(CreateDir(""));
  EXPECT_TRUE(CreateDir(root + "/a/b/c"));
  EXPECT_TRUE(IsDirectory(root + "/a/b/c"));
  EXPECT_TRUE(CreateDir(root + "/a/b/c"));  // exists already
  EXPECT_TRUE(CreateDir(root + "\\d\\e"));  // separators of older files
  EXPECT_TRUE(IsDirectory(root + "/d/e"));
  std::ofstream(root + "/file") << "x";
  // A plain file in the way fails the call, both as the last component and as a parent, and the
  // file itself survives.
  EXPECT_FALSE(CreateDir(root + "/file"));
  EXPECT_FALSE(CreateDir(root + "/file/sub"));
  EXPECT_TRUE(FileExists(root + "/file"));
  EXPECT_FALSE(FileExists(root + "/a"));  // a folder is no file
  EXPECT_FALSE(FileExists(root + "/none"));
  EXPECT_TRUE(IsDirectory(root + "/a"));
  EXPECT_FALSE(IsDirectory(root + "/file"));
}

TEST(FileUtils, HexRoundTrip) {
  const uint8_t bytes[] = {0x0A, 0xFF};
  std::string hex;
  EXPECT_TRUE(BinToHex(bytes, 2, hex));
  // Output is upper case without separators. Input may be in either case.
  EXPECT_EQ(hex, "0AFF");
  std::vector<uint8_t> back;
  EXPECT_TRUE(HexToBin("0a ff", back));
  EXPECT_EQ(back, std::vector<uint8_t>({0x0A, 0xFF}));
  // Refused are an odd number of digits (three here), text without a single digit, and a character
  // that is neither a digit nor a separator. Space, hyphen, colon and dot are skipped.
  EXPECT_FALSE(HexToBin("0af", back));
  EXPECT_FALSE(HexToBin("", back));
  EXPECT_FALSE(HexToBin(" -- ", back));
  EXPECT_FALSE(HexToBin("0g", back));
  EXPECT_TRUE(HexToBin("DE-AD:be.ef", back));
  EXPECT_EQ(back, std::vector<uint8_t>({0xDE, 0xAD, 0xBE, 0xEF}));
}

TEST(FileUtils, DateAndTimeTexts) {
  std::string date, time;
  EXPECT_TRUE(GetDateStr(date));
  EXPECT_TRUE(GetTimeStr(time));
  // The clock is not fixed, so the texts are checked for their shape and the year for a lower
  // bound.
  EXPECT_TRUE(std::regex_match(date, std::regex("[0-3][0-9]-[01][0-9]-[0-9]{4}"))) << date;
  EXPECT_TRUE(std::regex_match(time, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"))) << time;
  int y = 0, m = 0, d = 0;
  // The date text must also be readable by ParseDateStr, which takes the day first.
  EXPECT_TRUE(ParseDateStr(date, y, m, d));
  EXPECT_GE(y, 2020);
}

TEST(FileUtils, ParseDateStr) {
  // Exactly three fields are needed, day first, with the month as a number or a name in either
  // case. A short year gains 2000, so 9 gives 2009 and 99 gives 2099, while 1999 stays. September
  // shortens to "sept"; "Sep" is refused.
  const struct {
    const char* text;
    bool ok;
    int year, month, day;
  } cases[] = {
      {"3 March 9", true, 2009, 3, 3},
      {"3 Mar 2009", true, 2009, 3, 3},
      {"05-03-2010", true, 2010, 3, 5},
      {"1-sept-99", true, 2099, 9, 1},
      {"1 SEPTEMBER 2001", true, 2001, 9, 1},
      {"12-Jul-2010", true, 2010, 7, 12},
      {"1 1 1999", true, 1999, 1, 1},  // only two-digit years gain 2000
      {"3 Sep 2009", false, 0, 0, 0},
      {"3 Foo 2009", false, 0, 0, 0},
      {"3 3", false, 0, 0, 0},
      {"3 3 2009 x", false, 0, 0, 0},
      {"3  3 2009", false, 0, 0, 0},  // two separators give an empty field
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    int y = 0, m = 0, d = 0;
    EXPECT_EQ(ParseDateStr(c.text, y, m, d), c.ok) << c.text;
    // For a refused text just the return value is checked, not what the outputs hold.
    if (!c.ok) continue;
    EXPECT_EQ(y, c.year) << c.text;
    EXPECT_EQ(m, c.month) << c.text;
    EXPECT_EQ(d, c.day) << c.text;
  }
}

// Needs the host for the errors that CompareVersions logs.
class VersionTest : public HostTest {};

TEST_F(VersionTest, ParseAndCompare) {
  int a, b, c, d;
  // Parts beyond the fourth are ignored. The sum packs the four numbers into one: 2000 + 900 + 10
  // + 7 = 2917.
  EXPECT_TRUE(ParseVersionStr("2.9.1.7.5", a, b, c, d));
  EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 2917);
  // Reading stops at the empty part and the rest count as 0, so the 5 is not used. An empty first
  // part, as in ".5", is an error.
  EXPECT_TRUE(ParseVersionStr("2..5", a, b, c, d));
  EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 2000);
  EXPECT_FALSE(ParseVersionStr(".5", a, b, c, d));
  EXPECT_FALSE(ParseVersionStr("", a, b, c, d));
  // The result is 0 for equal, 1 when the first is newer, 2 when the second is, and -1 when either
  // cannot be read. Parts compare as numbers, so 2.10 is newer than 2.9, and absent parts count as
  // 0.
  const struct {
    const char* one;
    const char* two;
    int result;
  } cases[] = {
      {"2.9", "2.9.0.0", 0},  {"2.10", "2.9", 1}, {"2.9", "2.10", 2}, {"2.9.0.1", "2.9", 1},
      {"3", "2.99.99.99", 1}, {"", "2.9", -1},    {"2.9", "", -1},
  };
  for (const auto& cs : cases) EXPECT_EQ(CompareVersions(cs.one, cs.two), cs.result) << cs.one << " vs " << cs.two;
  const std::string errors = Host().GetEventLog().GetPending();
  EXPECT_NE(errors.find("CompareVersions error:\r\n - can't resolve string1"), std::string::npos);
  EXPECT_NE(errors.find("CompareVersions error:\r\n - can't resolve string2"), std::string::npos);
}

namespace {
// An in-memory text file for the token readers.
struct MemFile {
  // The stream reads directly from the member string, which must therefore stay unchanged and
  // alive until the destructor closes the file.
  explicit MemFile(const std::string& text) : data(text) { file = fmemopen(data.data(), data.size(), "r"); }
  ~MemFile() {
    if (file) std::fclose(file);
  }
  std::string data;
  FILE* file;
};
}  // namespace

// Needs the host because the readers' warnings go to its event log.
class TokenTest : public HostTest {};

TEST_F(TokenTest, ReadStrAndUntil) {
  {
    MemFile f(" \"two words\"\r\nnext");
    std::string out;
    // Counts everything consumed: one space, two quotes and nine characters make 12. The reader
    // stops right after the closing quote, so CR and LF are left for the next call.
    EXPECT_EQ(Vornio_fread_str(f.file, out), 12);
    EXPECT_EQ(out, "two words");
    EXPECT_EQ(Vornio_fread_str(f.file, out), 6);  // CR, LF, then "next" up to EOF
    EXPECT_EQ(out, "next");
    EXPECT_EQ(Vornio_fread_str(f.file, out), 0);
    EXPECT_EQ(out, "");
  }
  {
    MemFile f("Width: 512\r\n");
    std::string out;
    // The delimiter is consumed and counted but not stored: "Width:" is 6 characters.
    EXPECT_EQ(Vornio_fread_until(f.file, out, ":\r\n", 3), 6);
    EXPECT_EQ(out, "Width");
    // A space, three digits and the CR that ends the token make 5, which leaves the LF behind.
    EXPECT_EQ(Vornio_fread_str(f.file, out), 5);
    EXPECT_EQ(out, "512");
    EXPECT_EQ(Vornio_fread_until(f.file, out, ":\r\n", 3), 1);  // the LF
    // Zero marks the end of the file, unlike an empty token, which still counts its delimiter.
    EXPECT_EQ(Vornio_fread_until(f.file, out, ":\r\n", 3), 0);
  }
  {
    // A line break inside quotes is dropped and the text goes on, so both lines join into one
    // token. Each irregularity gives its own warning.
    MemFile f("\"open\nstring");
    std::string out;
    Vornio_fread_str(f.file, out);
    EXPECT_EQ(out, "openstring");
    const std::string errors = Host().GetEventLog().GetPending();
    EXPECT_NE(errors.find("Vornio_fread_str warning:\r\n - newline in string"), std::string::npos);
    EXPECT_NE(errors.find("Vornio_fread_str warning:\r\n - string open at EOF"), std::string::npos);
  }
  std::string out;
  EXPECT_EQ(Vornio_fread_str(nullptr, out), 0);
}

// The containment test by the text: the project's map files beside the
// project file.
TEST(FileUtils, PathBeneathByText) {
  // The "..", once resolved, can lead out of the folder, and "/px" merely shares its first letters
  // with "/p". The folder is not beneath itself.
  struct SCase {
    const char* file;
    const char* folder;
    bool inside;
  } cases[] = {{"/p/a.tfm", "/p", true},   {"/p/HF/a.mmf", "/p/", true}, {"/p/../a.tfm", "/p", false},
               {"/px/a.tfm", "/p", false}, {"/q/a.tfm", "/p", false},    {"/p", "/p", false},
               {"\\p\\a.tfm", "/p", true}};
  for (const SCase& c : cases) EXPECT_EQ(IsPathBeneath(c.file, c.folder, false), c.inside) << c.file;
}

// Following links, a link inside the folder that points out of it is not
// beneath it; by the text it is.
TEST(FileUtils, PathBeneathFollowingLinks) {
  namespace fs = std::filesystem;
  // HOME must be set, as a path cannot be built from a null pointer.
  const fs::path base = fs::path(std::getenv("HOME")) / "beneath";
  // Clears what an interrupted earlier run may have left, since creating the link again would
  // fail.
  fs::remove_all(base);
  fs::create_directories(base / "root" / "inner");
  fs::create_directories(base / "outside");
  fs::create_directory_symlink(base / "outside", base / "root" / "link");
  const std::string root = (base / "root").string();
  EXPECT_TRUE(IsPathBeneath(root + "/inner", root, true));
  EXPECT_FALSE(IsPathBeneath(root, root, true));
  EXPECT_TRUE(IsPathBeneath(root + "/link", root, false));
  EXPECT_FALSE(IsPathBeneath(root + "/link", root, true));
  // The last component does not exist, yet the link before it is still followed and leads outside.
  EXPECT_FALSE(IsPathBeneath(root + "/link/x", root, true));
  EXPECT_FALSE(IsPathBeneath("", root, true));
  fs::remove_all(base);
}

}  // namespace vorn
