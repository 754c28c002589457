/*
 * Checks that the host's entry table matches the published entry list row by row, and that lookup
 * by name returns exactly the handler stored in the table.
 */
#include "extensions/hostapi/HostApi.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn {
namespace {

TEST(HostApiTable, OneRowPerEntryInTheListsOrder) {
  const auto table = HostApiTable();
  ASSERT_EQ(table.size(), size_t(QEV_HOST_API_COUNT));
  size_t row = 0;
// Expands to one check per entry of the list; row moves on once each time, so a swapped pair fails
// too.
#define VORN_EXPECT_ROW(id, dotted, ...) EXPECT_STREQ(table[row++].name, dotted);
  QEV_HOST_API(VORN_EXPECT_ROW)
#undef VORN_EXPECT_ROW
  int handlers = 0;
  for (const SHostApiEntry& entry : table) {
    EXPECT_NE(entry.proc, nullptr) << entry.name;  // every entry has its handler
    EXPECT_EQ(HostApiFind(entry.name), entry.proc) << entry.name;
    handlers += entry.proc != nullptr;
  }
  EXPECT_EQ(handlers, 160);
  EXPECT_EQ(HostApiHandlerCount(), 160);
}

TEST(HostApiTable, FindsExactNamesOnly) {
  EXPECT_EQ(HostApiFind("var.Create"), reinterpret_cast<QevProc>(&ExtFunc_var_Create));
  EXPECT_EQ(HostApiFind("qevfunc.Execute2"), reinterpret_cast<QevProc>(&ExtFunc_qevfunc_Execute2));
  // Near misses in case, blanks, prefix and separator: no normalising, no partial match.
  for (const char* name : {"VAR.CREATE", "var.Create ", "var", "var_Create", "", "app.GetFuncHandle."})
    EXPECT_EQ(HostApiFind(name), nullptr) << name;
  EXPECT_EQ(HostApiFind(nullptr), nullptr);
}

}  // namespace
}  // namespace vorn
