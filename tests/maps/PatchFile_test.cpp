#include "maps/PatchFile.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(PatchLineTest, Fields) {
  struct {
    const char* line;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {}},
      {"// only a comment", {}},
      {"set Local.A int 5", {"set", "Local.A", "int", "5"}},
      {"  set\tLocal.A  int\t5  ", {"set", "Local.A", "int", "5"}},
      {"set Local.S string \"two words\"", {"set", "Local.S", "string", "two words"}},
      {"set Local.S string \"a//b\"", {"set", "Local.S", "string", "a"}},
      {"set Local.S string \"open", {"set", "Local.S", "string", "open"}},
      {"set \"Local.X\"int", {"set", "Local.X", "int"}},
      {"del Local.A // gone", {"del", "Local.A"}},
      {"set \"\" Local.A int", {"set", "Local.A", "int"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> fields;
    int bad = 0;
    EXPECT_TRUE(SplitPatchLine(c.line, fields, bad)) << c.line;
    EXPECT_EQ(fields, c.fields) << c.line;
  }
}

TEST(PatchLineTest, FifthFieldIsRefused) {
  std::vector<std::string> fields;
  int bad = 0;
  EXPECT_FALSE(SplitPatchLine("set Local.A int 5 6", fields, bad));
  EXPECT_EQ(bad, 4);
}

}  // namespace
}  // namespace vorn
