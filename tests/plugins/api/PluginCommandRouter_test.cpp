// The client library's command records: what the router takes, runs by id
// and name, binds to keys and refreshes.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "plugins/api/PluginCommandRouter.h"

namespace vorn {

namespace {

// Builds a row whose handler appends the row's name to *ran, so tests can see what ran and in
// which order. The vector must outlive the row and its copies, as the handler keeps the pointer.
SPluginCommand Row(int id, std::string name, std::vector<std::string>* ran) {
  SPluginCommand row;
  row.id = id;
  row.name = std::move(name);
  // The capture copies row.name, because the parameter has already been moved from.
  row.run = [ran, n = row.name] { ran->push_back(n); };
  return row;
}

}  // namespace

TEST(PluginCommandRouter, RefusesRowsWithoutIdNameOrHandlerAndRepeatedIdsOrNames) {
  std::vector<std::string> ran;
  CPluginCommandRouter commands;
  // The accepted row that the last two cases collide with, one by id and one by name.
  ASSERT_TRUE(commands.Add(Row(100, "test.one", &ran)));
  struct SCase {
    const char* what;
    SPluginCommand row;
  };
  // Row() sets a handler on its result, so this case has to clear it afterwards. Its id and name
  // are unused, which leaves the missing handler as the one reason to refuse it.
  SPluginCommand noHandler = Row(103, "test.three", &ran);
  noHandler.run = nullptr;
  const SCase cases[] = {
      {"id 0", Row(0, "test.zero", &ran)},
      {"negative id", Row(-5, "test.negative", &ran)},
      {"empty name", Row(101, "", &ran)},
      {"no handler", noHandler},
      {"the id again", Row(100, "test.other", &ran)},
      {"the name again", Row(102, "test.one", &ran)},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(commands.Add(c.row));
  }
  // A refused row must leave the table unchanged.
  EXPECT_EQ(commands.Rows().size(), 1u);
}

TEST(PluginCommandRouter, RunsByIdAndByNameAndReportsUnknownOnes) {
  std::vector<std::string> ran;
  CPluginCommandRouter commands;
  ASSERT_TRUE(commands.Add(Row(100, "test.one", &ran)));
  ASSERT_TRUE(commands.Add(Row(200, "test.two", &ran)));
  EXPECT_TRUE(commands.Execute(200));
  EXPECT_TRUE(commands.Execute(std::string_view("test.one")));
  EXPECT_FALSE(commands.Execute(300));
  EXPECT_FALSE(commands.Execute(std::string_view("test.three")));
  // Names appear in the order of the calls, and the two unknown commands ran nothing.
  EXPECT_EQ(ran, (std::vector<std::string>{"test.two", "test.one"}));
  EXPECT_EQ(commands.IdOf("test.two"), 200);
  // 0 can mean "unknown" because Add refuses a row with id 0.
  EXPECT_EQ(commands.IdOf("test.three"), 0);
}

TEST(PluginCommandRouter, AKeyRunsItsCommandsInRowOrderAndNoKeyRunsNone) {
  std::vector<std::string> ran;
  CPluginCommandRouter commands;
  // Only the first element spells out std::tuple; the braced ones are converted to its type.
  for (auto [id, name, key] : {std::tuple{1, "a", "K.x"}, {2, "b", ""}, {3, "c", "K.x"}, {4, "d", "K.y"}}) {
    SPluginCommand row = Row(id, name, &ran);
    row.keys = key;
    ASSERT_TRUE(commands.Add(row));
  }
  std::vector<int> ids;
  for (const SPluginCommand* row : commands.OfKey("K.x")) ids.push_back(row->id);
  EXPECT_EQ(ids, (std::vector<int>{1, 3}));
  // Row 2 has an empty key, yet looking up the empty key does not find it: no key means unbound,
  // not a key that such rows share.
  EXPECT_TRUE(commands.OfKey("").empty());
  EXPECT_TRUE(commands.OfKey("K.z").empty());
}

TEST(PluginCommandRouter, ARefreshHandsOnlyTheRowsWithAStateTheirState) {
  std::vector<std::string> ran;
  CPluginCommandRouter commands;
  bool on = false;
  SPluginCommand checked = Row(1, "test.checked", &ran);
  // The state is a function holding a reference to the flag, so it is read at refresh time. The
  // flag turns true only after the row was added, and the refresh still sees true.
  checked.state = [&on] { return SPluginCommandState{on, true}; };
  SPluginCommand greyed = Row(2, "test.greyed", &ran);
  greyed.state = [] { return SPluginCommandState{false, false}; };
  ASSERT_TRUE(commands.Add(checked));
  ASSERT_TRUE(commands.Add(Row(3, "test.plain", &ran)));
  ASSERT_TRUE(commands.Add(greyed));
  struct SSeen {
    int id;
    bool checked, enabled;
    // Comparing the vectors below needs equality on their elements.
    bool operator==(const SSeen&) const = default;
  };
  std::vector<SSeen> seen;
  on = true;
  commands.Refresh([&](int id, SPluginCommandState s) { seen.push_back({id, s.checked, s.enabled}); });
  // Row 3 has no state function and is passed over; the other two arrive in the order they were
  // added.
  EXPECT_EQ(seen, (std::vector<SSeen>{{1, true, true}, {2, false, false}}));
}

TEST(PluginCommandRouter, TheCaptionSplitsAtItsTabIntoTextAndKeyText) {
  // Without a tab the whole caption is the text and the key text is empty.
  const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
      {"Pause\tP", {"Pause", "P"}},
      {"Undo\tCTRL+Z", {"Undo", "CTRL+Z"}},
      {"Backup", {"Backup", ""}},
      {"", {"", ""}},
  };
  for (const auto& [caption, expected] : cases) {
    SCOPED_TRACE(caption);
    SPluginCommand row;
    row.caption = caption;
    EXPECT_EQ(row.Text(), expected.first);
    EXPECT_EQ(row.KeyText(), expected.second);
  }
}

}  // namespace vorn
