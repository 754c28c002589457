#pragma once
// Shared bits of the settings tests.
#include <gtest/gtest.h>

#include <string>

#include "support/app/AppFixture.h"

namespace vorn {

// A headless application whose event log starts empty.
class SettingsAppTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    App().Log().GetEventLog().Clear();
  }
  std::string Reported() { return App().Log().GetEventLog().GetPending(); }
};

inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace vorn
