/*
 * Routes each error to one receiver: the thread's innermost gather, else its list, else the
 * installed sink. Gathers and lists register themselves in thread-local pointers and restore the
 * previous ones when destroyed, so they must end in reverse order of creation. Errors they take
 * are still logged through the sink.
 */
#include "core/Report.h"

#include <atomic>
#include <cstdarg>

#include "core/ReportList.h"
#include "core/StrFormat.h"

namespace vorn {

namespace {
std::atomic<CReportSink*> g_sink{nullptr};
thread_local CReportGather* t_gather = nullptr;
thread_local CReportList* t_list = nullptr;
}  // namespace

// A list takes the thread's errors from the gathers outside it.
CReportList::CReportList() : m_outerList(t_list), m_outerGather(t_gather) {
  t_list = this;
  // ReportError looks at the gather first, so an outer one left in place would take the errors
  // meant for this list.
  t_gather = nullptr;
}
CReportList::~CReportList() {
  t_list = m_outerList;
  t_gather = m_outerGather;
}

CReportGather::CReportGather() : m_outer(t_gather) { t_gather = this; }
CReportGather::~CReportGather() { t_gather = m_outer; }
void CReportGather::Add(const char* text) {
  if (!m_text.empty()) m_text += "\r\n";
  m_text += text;
}

void SetReportSink(CReportSink* sink) {
  // The platform's message box logs through the report functions.
  SetMessageBoxLogger([](const char* line) { WriteLogStr(line); });
  g_sink.store(sink);
}
CReportSink* GetReportSink() { return g_sink.load(); }

void WriteLogStr(const char* text) {
  // The pointer is loaded once, so the test and the call use the same sink.
  if (auto* s = g_sink.load()) s->WriteLogStr(text);
}

void ReportError(const char* text) {
  if (CReportGather* gather = t_gather) {
    // Empty texts are dropped here, while the sink below receives them unfiltered.
    if (!text || !*text) return;
    gather->Add(text);
    WriteLogStr(text);
    return;
  }
  if (CReportList* list = t_list) {
    if (!text || !*text) return;
    list->Add(text);
    WriteLogStr(text);
    return;
  }
  if (auto* s = g_sink.load()) s->ReportError(text);
}

void ShowNotification(const char* text, unsigned style) {
  if (auto* s = g_sink.load()) s->Notify(text, style);
}

int QueryUser(const char* text, unsigned style, int defaultAnswer) {
  if (auto* s = g_sink.load()) return s->Query(text, style, defaultAnswer);
  return defaultAnswer;
}

// Without a sink the answer is IDYES.
int QuerySaveChanges() { return QueryUser("Save changes?", MB_YESNOCANCEL | MB_ICONQUESTION, IDYES); }

void WriteFileToLog(const char* path) {
  if (auto* s = g_sink.load()) s->WriteFileToLog(path);
}

void WriteLogStrF(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = StrFormatV(fmt, args);
  va_end(args);
  WriteLogStr(text.c_str());
}

void ReportErrorF(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = StrFormatV(fmt, args);
  va_end(args);
  ReportError(text.c_str());
}

}  // namespace vorn
