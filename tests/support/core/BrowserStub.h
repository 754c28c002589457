#pragma once
// Window services that record the web links and documents they are asked
// to open:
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
  bool OpenDocument(const std::string& path) override {
    documents.push_back(path);
    return true;
  }
  std::vector<std::string> opened;
  std::vector<std::string> documents;
};

}  // namespace vorn
