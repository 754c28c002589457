#pragma once
// While a CReportList lives, the errors its thread reports go to the log
// only and are kept in it one by one, for another thread to report later
// in an order of its choosing (a pooled pass reports its items' errors in
// item order). A CReportGather made inside it gathers as always.
#include <string>
#include <vector>

namespace vorn {

class CReportGather;

class CReportList {
 public:
  CReportList();
  ~CReportList();
  CReportList(const CReportList&) = delete;
  CReportList& operator=(const CReportList&) = delete;
  void Add(const char* text) { m_items.emplace_back(text); }
  std::vector<std::string>& Items() { return m_items; }

 private:
  CReportList* m_outerList;
  CReportGather* m_outerGather;
  std::vector<std::string> m_items;
};

}  // namespace vorn
