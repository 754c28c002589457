/*
 * Adds yes-or-no checks over the lists that the base class records. HasError, HasLog and HasNotice
 * need an entry equal to the whole text, while ErrorContains accepts a part.
 */
#pragma once
// CReportCapture with membership tests for the resource tests.
#include <algorithm>
#include <string>

#include "support/core/ReportCapture.h"

namespace vorn {

class CResCapture : public CReportCapture {
 public:
  bool HasError(const std::string& text) const { return Has(Errors(), text); }
  bool HasLog(const std::string& text) const { return Has(Logs(), text); }
  bool HasNotice(const std::string& text) const { return Has(Notes(), text); }
  // Searches the joined errors, so a fragment with a newline can span two entries.
  bool ErrorContains(const std::string& fragment) const { return AllErrors().find(fragment) != std::string::npos; }

 private:
  static bool Has(const Msgs& v, const std::string& text) { return std::find(v.begin(), v.end(), text) != v.end(); }
};

}  // namespace vorn
