/*
 * Checks the host API list that QEV_HOST_API expands to. Static assertions pin chosen prototypes
 * and the two totals at compile time; the tests then walk the same list as strings to check names,
 * grouping and the client column. Rows() expands the macro once and keeps the rows in list order,
 * which the checks of the first row and of the families rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "plugins/api/QevHostApi.h"

namespace vorn::test {

namespace {

// The client column holds 0 for a name the client leaves unbound and 2 for a hand-written one; the
// remaining bound names have 1.
struct Row {
  std::string id, dotted;
  int client;
};

const std::vector<Row>& Rows() {
  // The macro's first column is stringized from the bare identifier while the second is already a
  // string, so the two spellings can be compared. Further columns, such as the prototype parts,
  // fall into the variadic tail and are dropped.
  static const std::vector<Row> rows = {
#define ROW(id, name, client, ...) {#id, name, client},
      QEV_HOST_API(ROW)
#undef ROW
  };
  return rows;
}

// Cuts at the last dot, so "calc.AM.GetPixelColour" belongs to "calc.AM" and not to "calc".
std::string Family(const std::string& dotted) { return dotted.substr(0, dotted.rfind('.')); }

}  // namespace

// The prototypes where the older tables disagree: 64-bit progress counts,
// double coordinates, and the argument order of the format entries.
static_assert(std::is_same_v<QevApiProc_progbox_SetProgress, bool (*)(QevHVar, QevHVar, int64_t, int64_t)>);
static_assert(std::is_same_v<QevApiProc_map_LinInterp, bool (*)(QevHVar, QevHVar, double, double, void*)>);
static_assert(
    std::is_same_v<QevApiProc_format_Create, QevHVar (*)(QevHVar, const char*, const char*, const char*, const char*)>);
static_assert(
    std::is_same_v<QevApiProc_format_GetFormatByExt, QevHVar (*)(QevHVar, const char*, int32_t, const char*)>);
static_assert(std::is_same_v<QevApiProc_app_GetFuncHandle, QevLookupProc>);
static_assert(std::is_same_v<QevApiProc_project_GetProjectFilename, const char* (*)(QevHVar)>);
static_assert(
    std::is_same_v<QevApiProc_menu_InsertItem2, int32_t (*)(QevHVar, const char*, const char*, int32_t, int32_t)>);
static_assert(sizeof(QevHVar) == sizeof(void*) && sizeof(QevHTile) == sizeof(void*));
// The totals differ by the thirteen unbound names: 160 - 13 = 147. Adding a row means changing
// these numbers and the expectations of the tests below.
static_assert(QEV_HOST_API_COUNT == 160 && QEV_HOST_API_CLIENT_COUNT == 147);

TEST(HostApiList, OneRowPerNameWithIdsThatSpellTheName) {
  ASSERT_EQ(Rows().size(), 160u);
  EXPECT_EQ(Rows().front().dotted, "app.GetFuncHandle");
  std::set<std::string> names;
  for (const Row& r : Rows()) {
    // Inserting a name that is already in the set gives false, so a repeated row fails here and is
    // printed.
    EXPECT_TRUE(names.insert(r.dotted).second) << r.dotted;
    std::string spelled = r.dotted;
    std::replace(spelled.begin(), spelled.end(), '.', '_');
    EXPECT_EQ(r.id, spelled);
    EXPECT_TRUE(r.client >= 0 && r.client <= 2) << r.dotted;
  }
}

TEST(HostApiList, FamiliesInRegistrationOrderWithTheirSizes) {
  const std::vector<std::pair<std::string, int>> expected = {
      {"app", 3},     {"var", 21},    {"type", 2},    {"str", 2},     {"list", 11},    {"map", 47},    {"tile", 6},
      {"format", 16}, {"progbox", 5}, {"filesel", 2}, {"dirsel", 2},  {"combosel", 5}, {"buffer", 10}, {"project", 4},
      {"view", 5},    {"calc.AM", 2}, {"file", 5},    {"qevfunc", 8}, {"menu", 3},     {"script", 1}};
  std::vector<std::pair<std::string, int>> seen;
  for (const Row& r : Rows()) {
    // Compares with the previous row only, so a family whose rows are not adjacent gets a second
    // entry and fails the comparison, even if its total is right.
    if (seen.empty() || seen.back().first != Family(r.dotted)) seen.push_back({Family(r.dotted), 0});
    ++seen.back().second;
  }
  EXPECT_EQ(seen, expected);
}

TEST(HostApiList, TheClientLeavesExactlyThirteenNamesUnbound) {
  const std::set<std::string> expected = {"app.GetFuncHandle",
                                          "var.EditUIEx",
                                          "list.GetList",
                                          "map.GetMap",
                                          "map.GenMipmaps",
                                          "project.GetHeightfieldRange",
                                          "project.GetMap",
                                          "project.GetProjectFilename",
                                          "project.GetSettingsList",
                                          "view.GetSelectedArea",
                                          "calc.AM.GetIDfromColour",
                                          "calc.AM.GetPixelColour",
                                          "qevfunc.Execute"};
  // Whole sets are compared, so both a name missing from a group and an unexpected extra one fail,
  // while row order plays no part.
  std::set<std::string> unbound, handWritten;
  for (const Row& r : Rows()) {
    if (r.client == 0) unbound.insert(r.dotted);
    if (r.client == 2) handWritten.insert(r.dotted);
  }
  EXPECT_EQ(unbound, expected);
  EXPECT_EQ(handWritten, (std::set<std::string>{"app.ReportError", "app.WriteToLog", "var.Delete"}));
}

}  // namespace vorn::test
