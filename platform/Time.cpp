/*
 * Reads a monotonic clock in milliseconds and puts the calling thread to sleep.
 */
#include "platform/Time.h"

#include <chrono>
#include <thread>

namespace vorn {

uint32_t GetTickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  // Keeps the low 32 bits; unsigned subtraction still gives the elapsed time across one wrap.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace vorn
