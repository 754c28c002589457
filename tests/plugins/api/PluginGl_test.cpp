/*
 * Tests ReportGlErrors, which reads errors through a function pointer until none is left or its
 * limit is reached, and sends them to the host's reporter under a stage name. NextError takes the
 * place of glGetError, so no OpenGL context is needed. The queue is shared by the tests, so each
 * one sets it before the call.
 */
#include "plugins/api/PluginGl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHost.h"

namespace vorn::test {

namespace {

// The OpenGL error queue the check reads.
std::vector<GLenum> s_queue;
// Like glGetError, takes one error off per call and answers GL_NO_ERROR once nothing is left,
// which ends the loop.
GLenum NextError() {
  if (s_queue.empty()) return GL_NO_ERROR;
  const GLenum e = s_queue.front();
  s_queue.erase(s_queue.begin());
  return e;
}

}  // namespace

using PluginGl = ClientTest;

TEST_F(PluginGl, EmptyQueueReportsNothing) {
  s_queue.clear();
  EXPECT_TRUE(ReportGlErrors("Stage", &NextError));
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(PluginGl, EachErrorIsReportedByName) {
  s_queue = {
      GL_INVALID_ENUM, GL_INVALID_VALUE, GL_INVALID_OPERATION, GL_STACK_OVERFLOW, GL_STACK_UNDERFLOW, GL_OUT_OF_MEMORY,
      0x9999};
  EXPECT_FALSE(ReportGlErrors("Stage", &NextError));
  const std::string h = "Stage error:\r\n - ";
  EXPECT_EQ(host.reports,
            (std::vector<std::string>{h + "GL_INVALID_ENUM", h + "GL_INVALID_VALUE", h + "GL_INVALID_OPERATION",
                                      h + "GL_STACK_OVERFLOW", h + "GL_STACK_UNDERFLOW", h + "GL_OUT_OF_MEMORY",
                                      h + "unknown OpenGL error code"}));
  EXPECT_TRUE(s_queue.empty());
}

// A queue that never empties ends after sixteen reports and the limit.
TEST_F(PluginGl, SixteenReportsThenTheLimit) {
  s_queue.assign(40, GL_INVALID_VALUE);
  EXPECT_FALSE(ReportGlErrors("Draw", &NextError));
  ASSERT_EQ(host.reports.size(), 17u);
  EXPECT_EQ(host.reports[15], "Draw error:\r\n - GL_INVALID_VALUE");
  EXPECT_EQ(host.reports[16], "Draw error:\r\n - OpenGL error count exceeds limit");
  // 40 - 16 = 24: hitting the limit takes no seventeenth error from the queue.
  EXPECT_EQ(s_queue.size(), 24u);
}

}  // namespace vorn::test
