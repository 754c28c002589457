#pragma once
// The program's one document. Opening only records the file here: the
// deferred opening and the document's full role come with the project's
// loading.
#include <string>

namespace vorn {

class CVornDoc {
 public:
  bool OnNewDocument() {
    m_path.clear();
    return true;
  }
  bool OnOpenDocument(const std::string& path) {
    m_path = path;
    return true;
  }
  const std::string& GetOpenedPath() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace vorn
