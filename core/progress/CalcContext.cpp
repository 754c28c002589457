/*
 * Picks the calculation context for the calling thread: its own pointer wins over the process-wide
 * one, and SetThreadCalcContext returns the replaced pointer so that a caller can put it back.
 */
#include "core/progress/CalcContext.h"

#include <atomic>

#include "core/progress/ThreadCalcContext.h"

namespace vorn {

namespace {
std::atomic<ICalcContext*> g_context{nullptr};
thread_local ICalcContext* t_context = nullptr;
}  // namespace

void SetCalcContext(ICalcContext* context) { g_context.store(context); }
ICalcContext* GetCalcContext() { return t_context ? t_context : g_context.load(); }

ICalcContext* SetThreadCalcContext(ICalcContext* context) {
  ICalcContext* previous = t_context;
  t_context = context;
  return previous;
}

}  // namespace vorn
