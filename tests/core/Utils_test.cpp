/*
 * Tests the general helpers: random numbers, curves, small records, text forms of sizes and
 * versions, paths, wide characters and folder deletion. The random tests share one pattern: seed,
 * draw in one way, seed again with the same value, draw in the other way and compare both the
 * values and the state left behind. They must seed first, because Rand carries its state from call
 * to call. The deletion tests work on real folders under the host's root and also read the log.
 */
#include "core/Utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/core/HeadlessHost.h"

namespace vorn {
namespace fs = std::filesystem;

TEST(Random, FirstOutputsFromStateOne) {
  SeedRand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(Rand(), value);
}

TEST(Random, UnitAndSignedStayInRange) {
  SeedRand(12345);
  // Both ends of the range are allowed, since RandUnit divides a 15-bit output by 32767 and so can
  // reach exactly 1.
  for (int i = 0; i < 100000; ++i) {
    float u = RandUnit();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
    float s = RandSigned();
    ASSERT_GE(s, -1.0f);
    ASSERT_LE(s, 1.0f);
  }
  SeedRand(1);
  // The first output from state 1 is 41, which fixes the divisor at 32767 rather than 32768.
  EXPECT_FLOAT_EQ(RandUnit(), 41.0f / 32767.0f);
}

// The row fill draws what RandSigned draws, bit for bit, and leaves the
// state where the single draws would; 200000 draws meet the 15-bit outputs
// about six times each.
TEST(Random, SignedFillMatchesSingleDraws) {
  std::vector<float> fill(200000), single(fill.size());
  SeedRand(777);
  RandSignedFill(fill.data(), int(fill.size()));
  // One more draw after the fill shows where it left the state; the same draw after the single
  // calls must give the same number.
  const int nextAfterFill = Rand();
  SeedRand(777);
  for (float& v : single) v = RandSigned();
  // Comparing bytes is stricter than comparing floats, as it also tells -0 from 0.
  EXPECT_EQ(std::memcmp(fill.data(), single.data(), fill.size() * sizeof(float)), 0);
  EXPECT_EQ(Rand(), nextAfterFill);
  RandSignedFill(fill.data(), 0);  // nothing drawn
}

// Every length of a short row, so that the draws past the last full block
// of a fill, and a fill starting where an earlier one stopped, keep the
// single draws' order.
TEST(Random, SignedFillMatchesSingleDrawsAtEveryLength) {
  for (int n = 0; n <= 21; ++n) {
    SCOPED_TRACE(n);
    // The five extra places are for a second fill that starts where the first one stopped. For n =
    // 0 the first fill draws nothing and the second must begin at the seed.
    std::vector<float> fill(size_t(n) + 5), single(fill.size());
    SeedRand(uint32_t(91 + n));
    RandSignedFill(fill.data(), n);
    RandSignedFill(fill.data() + n, 5);
    const int next = Rand();
    SeedRand(uint32_t(91 + n));
    for (float& v : single) v = RandSigned();
    EXPECT_EQ(std::memcmp(fill.data(), single.data(), fill.size() * sizeof(float)), 0);
    EXPECT_EQ(Rand(), next);
  }
}

// The state n draws on is the state after n single draws, for counts on
// both sides of the powers of two the jump is made of.
TEST(Random, StateAfterEqualsThatManyDraws) {
  // The pairs 7 and 8, and 1023 and 1024, change from many set bits to a single one; 0 must give
  // back the start state.
  for (uint64_t n : {0ull, 1ull, 2ull, 7ull, 8ull, 1023ull, 1024ull, 100003ull}) {
    SCOPED_TRACE(n);
    SeedRand(4242);
    const uint32_t start = RandState();
    for (uint64_t i = 0; i < n; ++i) Rand();
    // RandStateAfter works on the state passed in and must not be confused with the current one,
    // which the loop has already moved on.
    EXPECT_EQ(RandStateAfter(start, n), RandState());
  }
}

TEST(Curves, SpecialPoints) {
  EXPECT_NEAR(CosInterp(0.0f), 0.0f, 1e-5);
  EXPECT_NEAR(CosInterp(1.0f), 1.0f, 1e-5);
  EXPECT_NEAR(CosInterp(0.5f), 0.5f, 1e-5);
  for (float b : {0.5f, 1.0f, 10.0f}) {
    // The second argument sets the width: the curve is at one half for 0 and has covered half of
    // the remaining way, to 0.75 or 0.25, at plus or minus that width.
    EXPECT_FLOAT_EQ(ExpSigmoid(0.0f, b), 0.5f);
    EXPECT_NEAR(ExpSigmoid(b, b), 0.75f, 1e-5);
    EXPECT_NEAR(ExpSigmoid(-b, b), 0.25f, 1e-5);
  }
  EXPECT_EQ(MinF(1.0f, -2.0f), -2.0f);
  EXPECT_EQ(MaxF(1.0f, -2.0f), 1.0f);
}

TEST(Records, ColoursVectorsRects) {
  SColour c = InitColour(200, 0, 0);
  // Colour bytes are taken as signed in the product: 200 - 256 = -56, and -56 times -56 is 3136.
  EXPECT_EQ(ColourDot(c, c), 3136);  // 200 reads as -56
  EXPECT_FLOAT_EQ(ColourCosine(InitColour(10, 0, 0), InitColour(20, 0, 0)), 1.0f);
  EXPECT_FLOAT_EQ(ColourCosine(InitColour(10, 0, 0), InitColour(0, 20, 0)), 0.0f);
  // A zero vector gives 0, not NaN.
  EXPECT_EQ(ColourCosine(InitColour(0, 0, 0), InitColour(0, 20, 0)), 0.0f);
  // Red sits in the lowest byte and blue in the third: 0x00332211 gives r = 0x11, g = 0x22 and b =
  // 0x33.
  SColour d = ColourFromRGB(0x00332211);
  EXPECT_EQ(d.r, 0x11);
  EXPECT_EQ(d.g, 0x22);
  EXPECT_EQ(d.b, 0x33);
  EXPECT_EQ(ColourToRGB(d), 0x00332211u);
  SVector3f v = InitVector3f(1, 2, 3);
  EXPECT_EQ(v.z, 3.0f);
  // The arguments run left, right, top, bottom, not in the order left, top, right, bottom.
  SRect32 r = InitRect32(1, 2, 3, 4);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.right, 2);
  EXPECT_EQ(r.bottom, 4);
}

TEST(FormatByteSize, Table) {
  // 1536 / 1024 = 1.5 shows three decimals, while whole kB and MB rows show none. One byte over 1
  // << 30 is still given in MB, and 5 << 40 stays in GB as 5 * 1024 = 5120. Negative counts are
  // printed as plain bytes, down to INT64_MIN, which has no positive counterpart.
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1kB"},
      {1536, "1.500kB"},
      {3LL << 20, "3MB"},
      {(1LL << 30) + 1, "1024.000MB"},
      {5LL << 40, "5120.000GB"},
      {-1, "-1 bytes"},
      {INT64_MIN, "-9223372036854775808 bytes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
    std::string out;
    EXPECT_TRUE(FormatByteSize(c.bytes, out));
    EXPECT_EQ(out, c.text);
  }
}

TEST(Version, Strings) {
  // The third number of a version is either a letter or a small number. As a letter it follows the
  // minor number, and the four-part form counts it from a = 1, so 'b' becomes 2. As the number 4
  // it is written as a digit, giving "3.14". A zero third number or build is left out of the short
  // form only.
  const struct {
    SVersion v;
    const char* text;
    const char* text4;
  } cases[] = {
      {{2, 9, 'b', 10}, "2.9b build 10", "2.9.2.10"},
      {{2, 9, 0, 0}, "2.9", "2.9.0.0"},
      {{2, 8, 0, 28}, "2.8 build 28", "2.8.0.28"},
      {{3, 1, 4, 0}, "3.14", "3.1.4.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatVersionStr(c.v), c.text);
    EXPECT_EQ(FormatVersionStr4(c.v), c.text4);
  }
  std::string out;
  EXPECT_TRUE(GetVersionStr(out));
  EXPECT_EQ(out, "2.9b build 10");
  EXPECT_TRUE(GetVersionStr4(out));
  EXPECT_EQ(out, "2.9.2.10");
}

TEST(Paths, IsAbsolutePath) {
  EXPECT_TRUE(IsAbsolutePath("/"));
  EXPECT_TRUE(IsAbsolutePath("/home/x"));
  EXPECT_FALSE(IsAbsolutePath(""));
  EXPECT_FALSE(IsAbsolutePath("maps/x.raw"));
  EXPECT_FALSE(IsAbsolutePath("\\\\server\\share"));
  EXPECT_FALSE(IsAbsolutePath("C:\\data"));  // no drive letters here
}

TEST(MemState, FourReadings) {
  std::string out;
  EXPECT_TRUE(GetMemStateStr(out));
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The readings themselves vary and are not compared.
  EXPECT_EQ(out.rfind("WORK_SET = ", 0), 0u) << out;
  EXPECT_NE(out.find(", AVAIL_VIRT = "), std::string::npos);
  EXPECT_NE(out.find(", COMMIT = "), std::string::npos);
  EXPECT_NE(out.find(", TOTAL_PHYS = "), std::string::npos);
}

TEST(WideChars, Conversion) {
  EXPECT_EQ(ToWideString("abc"), L"abc");
  EXPECT_EQ(ToWideString("\xC3\xA9t\xC3\xA9"), L"\u00E9t\u00E9");
  // A four-byte sequence becomes a single wide character, which relies on the 32-bit wchar_t of
  // this platform.
  EXPECT_EQ(ToWideString("\xF0\x9F\x98\x80"), std::wstring(1, static_cast<wchar_t>(0x1F600)));
  // A sequence cut short spoils the whole text: the result is empty, not "bad ".
  EXPECT_EQ(ToWideString("bad \xC3"), L"");
  EXPECT_EQ(ToWideString("\xC0\xAF"), L"");  // overlong '/'
  int count = 0;
  // Without a buffer the call only measures: two characters and the terminator make 3.
  EXPECT_TRUE(ToWideChars("\xC3\xA9t", nullptr, &count));
  EXPECT_EQ(count, 3);
  wchar_t buffer[8];
  // The count goes in as the room in the buffer, so it has to be set again before each call.
  count = 8;
  EXPECT_TRUE(ToWideChars("\xC3\xA9t", buffer, &count));
  EXPECT_EQ(std::wstring(buffer), L"\u00E9t");
  count = 2;  // room for one character and the terminator
  EXPECT_TRUE(ToWideChars("abc", buffer, &count));
  EXPECT_EQ(std::wstring(buffer), L"a");
  count = 4;
  EXPECT_FALSE(ToWideChars("", buffer, &count));
}

// The fixture supplies Host() and ReadLog() for tests that delete real folders.
class DeleteDirTest : public HostTest {};

TEST_F(DeleteDirTest, RefusesEmptyRootAndHome) {
  const std::string home = std::getenv("HOME");
  // The spellings stand for the root folder, the home folder or the parent of home, whose deletion
  // would take home along. Comparing the raw text with "/" and home would let most of them
  // through.
  const std::string refused[] = {"",
                                 "/",
                                 "//",
                                 "/.",
                                 "/tmp/..",
                                 home,
                                 home + "/",
                                 home + "/.",
                                 home + "/sub/..",
                                 fs::path(home).parent_path().string()};
  const std::string logBefore = ReadLog();
  for (const std::string& path : refused) EXPECT_FALSE(DeleteDir(path)) << path;
  EXPECT_TRUE(fs::is_directory(home));
  EXPECT_EQ(ReadLog(), logBefore);  // refusals log nothing
}

TEST_F(DeleteDirTest, RefusesHomeReachedFromCurrentFolder) {
  const fs::path saved = fs::current_path();
  fs::current_path(std::getenv("HOME"));
  EXPECT_FALSE(DeleteDir("."));
  // The current folder belongs to the whole process, so it is put back for later tests.
  // EXPECT_FALSE does not leave the function on failure, so this line is still reached.
  fs::current_path(saved);
}

TEST_F(DeleteDirTest, DeletesTreeAndLogs) {
  const fs::path dir = Host().Root() + "/victim";
  fs::create_directories(dir / "a" / "b");
  std::ofstream(dir / "a" / "b" / "f.txt") << "x";
  EXPECT_TRUE(DeleteDir(dir.string()));
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_NE(ReadLog().find("DeleteDir(\"" + dir.string() + "\")"), std::string::npos);
  EXPECT_FALSE(DeleteDir(dir.string()));  // gone already
}

TEST_F(DeleteDirTest, NeverFollowsSymbolicLinks) {
  const fs::path keep = Host().Root() + "/keep";
  fs::create_directories(keep);
  std::ofstream(keep / "precious.txt") << "x";
  const fs::path dir = Host().Root() + "/victim";
  fs::create_directories(dir);
  fs::create_directory_symlink(keep, dir / "link");
  EXPECT_TRUE(DeleteDir(dir.string()));
  EXPECT_FALSE(fs::exists(dir));
  // Deleting the tree must remove the link as an entry and not descend into keep.
  EXPECT_TRUE(fs::exists(keep / "precious.txt"));
  // A link given directly goes, its target stays.
  const fs::path link = Host().Root() + "/direct";
  fs::create_directory_symlink(keep, link);
  EXPECT_TRUE(DeleteDir(link.string()));
  // symlink_status looks at the link itself. A plain exists(link) would follow a link left behind
  // to keep, and so could not tell what is tested here.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(keep / "precious.txt"));
}

}  // namespace vorn
