#include "core/progress/CalcContext.h"

#include <atomic>

namespace vorn {

namespace {
std::atomic<ICalcContext*> g_context{nullptr};
}

void SetCalcContext(ICalcContext* context) { g_context.store(context); }
ICalcContext* GetCalcContext() { return g_context.load(); }

}  // namespace vorn
