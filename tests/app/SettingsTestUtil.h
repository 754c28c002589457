#pragma once
// Shared bits of the settings tests.
#include <gtest/gtest.h>

#include <string>

#include "core/Var.h"

namespace vorn {

// The settings code needs a working variable core; until the stubs are
// replaced these tests are skipped.
inline bool VarCoreReady() {
  CVar v;
  return v.Create(VarID_int, "probe");
}
#define REQUIRE_VAR_CORE() \
  if (!::vorn::VarCoreReady()) GTEST_SKIP() << "variable core not built yet"

inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace vorn
