#pragma once
// Millisecond tick count (wraps after 49.7 days, as callers expect) and sleep.
#include <cstdint>

namespace vorn {

uint32_t GetTickCount();
void SleepMs(uint32_t ms);

}  // namespace vorn
