#include "maps/PatchFile.h"

namespace vorn {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool SplitPatchLine(const std::string& line, std::vector<std::string>& fields, int& badField) {
  fields.clear();
  badField = -1;
  // A comment runs to the end of the line, also when it stands inside quotes.
  std::string text = line.substr(0, line.find("//"));
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) break;
    std::string field;
    if (text[i] == '"') {
      size_t close = text.find('"', i + 1);
      if (close == std::string::npos) close = n;
      field = text.substr(i + 1, close - i - 1);
      i = close + 1;
      if (field.empty()) continue;  // an empty quoted field is no field
    } else {
      size_t end = i;
      while (end < n && !IsBlank(text[end])) ++end;
      field = text.substr(i, end - i);
      i = end;
    }
    if (fields.size() == 4) {
      badField = 4;
      return false;
    }
    fields.push_back(std::move(field));
  }
  return true;
}

}  // namespace vorn
