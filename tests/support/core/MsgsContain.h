#pragma once
// Whether any recorded message contains a text (for CReportCapture lists).
#include <string>
#include <vector>

namespace vorn {

inline bool MsgsContain(const std::vector<std::string>& msgs, const std::string& part) {
  for (const std::string& m : msgs)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace vorn
