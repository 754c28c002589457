#pragma once
// CBatchDef: the record of type 330. Only the factory creates and deletes
// it; it has no copy, comparison, text or XML form.
#include <cstdint>
#include <string>

#include "core/VarList.h"

namespace vorn {

class CBatchDef {
 public:
  CBatchDef() = default;
  virtual ~CBatchDef() = default;
  CBatchDef(const CBatchDef&) = delete;
  CBatchDef& operator=(const CBatchDef&) = delete;

  std::string Text1;
  std::string Text2;
  int32_t Flag = 1;
  CVarList List;
  std::string Text3;
};

}  // namespace vorn
