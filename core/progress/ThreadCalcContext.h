#pragma once
// A thread's own calculation context: while set, GetCalcContext() on that
// thread answers it instead of the installed one. The workers of a pooled
// pass (project/calcthread/WorkerPool.h) answer the pass's stand-in, so
// that a calculation's progress reports reach the calculation thread.
namespace vorn {

class ICalcContext;

// Sets this thread's own context (null: none); gives the one it replaces.
ICalcContext* SetThreadCalcContext(ICalcContext* context);

}  // namespace vorn
