#pragma once
// The four report functions every part of the program uses. They forward to
// the application object through a sink it installs at start-up; without a
// sink (early start-up, bare unit tests) entries are dropped, questions get
// their default answer.
#include <string>

#include "platform/MsgBox.h"

namespace vorn {

// Implemented by the application object (CVornApp).
class CReportSink {
 public:
  virtual ~CReportSink() = default;
  virtual void WriteLogStr(const char* text) = 0;
  virtual void ReportError(const char* text) = 0;
  virtual void Notify(const char* text, unsigned style) = 0;
  virtual int Query(const char* text, unsigned style, int defaultAnswer) = 0;
  virtual void WriteFileToLog(const char* path) = 0;
};

// Installs the sink (null removes it). Not thread-safe against concurrent
// reports: set once at start-up and cleared at shutdown.
void SetReportSink(CReportSink* sink);
CReportSink* GetReportSink();

void WriteLogStr(const char* text);
void ReportError(const char* text);
void ShowNotification(const char* text, unsigned style = MB_OK);
int QueryUser(const char* text, unsigned style, int defaultAnswer);
int QuerySaveChanges();
void WriteFileToLog(const char* path);

inline void WriteLogStr(const std::string& text) { WriteLogStr(text.c_str()); }
inline void ReportError(const std::string& text) { ReportError(text.c_str()); }
inline void ShowNotification(const std::string& text, unsigned style = MB_OK) { ShowNotification(text.c_str(), style); }
inline int QueryUser(const std::string& text, unsigned style, int defaultAnswer) {
  return QueryUser(text.c_str(), style, defaultAnswer);
}

// While one lives, the errors this thread reports go to the log only and
// are kept here: an operation that reports its own failure once, with
// these as its causes, gathers them. Scopes nest; the innermost gathers.
class CReportGather {
 public:
  CReportGather();
  ~CReportGather();
  CReportGather(const CReportGather&) = delete;
  CReportGather& operator=(const CReportGather&) = delete;
  void Add(const char* text);
  // The gathered errors, each on its own lines, in the order reported.
  const std::string& Text() const { return m_text; }

 private:
  CReportGather* m_outer;
  std::string m_text;
};

// Formatting shorthands: ReportErrorF("CFoo::Bar error:\r\n - bad '%s'", name).
void WriteLogStrF(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void ReportErrorF(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vorn
