#pragma once
#include <string>

namespace vorn::test {

// Why the program has no QApplication ("" when it has one).
const std::string& CorvaleGlAppMissing();

}  // namespace vorn::test
