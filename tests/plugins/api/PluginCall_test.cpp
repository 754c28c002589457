// The guarded call of registered functions: a throw stops at the boundary
// as one report in the plug-in's words, and the call fails.
#include "plugins/api/PluginCall.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FakeHost.h"

namespace vorn::test {

using PluginCall = ClientTest;

// A body that returns false fails the call silently; only a throw adds a report. The exception's
// own text, "inner", does not appear in it.
TEST_F(PluginCall, AThrowIsReportedOnceAndFailsTheCall) {
  const struct {
    bool throws;
    bool result;
    bool expect;
    std::vector<std::string> reports;
  } cases[] = {
      {false, true, true, {}},
      {false, false, false, {}},
      {true, true, false, {"Fennmark::Blend error:\r\n - the operation has thrown an exception"}},
  };
  for (const auto& c : cases) {
    // Without this, a report from an earlier case would count against the next one.
    host.reports.clear();
    const bool got = GuardedFunc("Fennmark", "Blend", "the operation has thrown an exception", [&] {
      if (c.throws) throw std::runtime_error("inner");
      return c.result;
    });
    EXPECT_EQ(got, c.expect);
    EXPECT_EQ(host.reports, c.reports);
  }
}

TEST_F(PluginCall, FailReportsInThePluginsWordsAndMissingArgumentsAreRefused) {
  const CPluginCall call("Fennmark", "Blend", nullptr, nullptr);
  int32_t value = 7;
  EXPECT_EQ(call.Item(0), nullptr);
  EXPECT_FALSE(call.Get(0, QEV_TYPE_INT, &value));
  // A refused Get leaves the caller's variable as it was, so a default set beforehand survives.
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(call.SetRval(QEV_TYPE_INT, &value));
  // Fail itself returns false, so a function body can report and fail in one return statement. The
  // refusals above add no report of their own.
  EXPECT_FALSE(call.Fail("cannot get Flags arg"));
  EXPECT_EQ(host.reports, (std::vector<std::string>{"Fennmark::Blend error:\r\n - cannot get Flags arg"}));
}

}  // namespace vorn::test
