#pragma once
// Window services that record the web links they are asked to open:
//   CBrowserStub browser;  SetHostUi(&browser);  ...  SetHostUi(nullptr);
#include <string>
#include <vector>

#include "core/hostui/HostUi.h"

namespace vorn {

class CBrowserStub : public CHeadlessUi {
 public:
  bool OpenUrl(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

}  // namespace vorn
