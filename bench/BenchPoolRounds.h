#pragma once
// The pooled passes' comparison: each step timed with one worker and with
// all cores in alternating rounds of the same run, printed as medians.
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/BenchTiming.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn::bench {

struct SPoolStep {
  const char* name;
  std::function<bool()> run;
  // Measured on flat maps only.
  bool flatOnly = false;
  std::vector<double> one, all;
};

// Times the steps in rounds of one worker then cores workers; prepare (if
// any) runs untimed before each step. False once a step (or prepare) fails.
inline bool TimePoolRounds(std::vector<SPoolStep>& steps, bool mosaic, int cores, int rounds,
                           const std::function<bool()>& prepare = {}) {
  bool ok = true;
  const char* failed = nullptr;
  for (SPoolStep& s : steps) s.one.clear(), s.all.clear();
  for (int round = 0; round < rounds && ok; ++round)
    for (int turn = 0; turn < 2 && ok; ++turn) {
      CPoolSizeScope pool(turn == 0 ? 1 : cores);
      for (SPoolStep& s : steps) {
        if (mosaic && s.flatOnly) continue;
        ok = ok && (!prepare || prepare());
        const double t = Seconds([&] { ok = ok && s.run(); });
        (turn == 0 ? s.one : s.all).push_back(t);
        if (!ok && !failed) failed = s.name;
      }
    }
  if (!ok) std::printf("%s: %s failed\n", mosaic ? "mosaic" : "flat", failed ? failed : "a step");
  return ok;
}

// The medians per step, and (total) their sums as one more row.
inline void PrintPoolTable(const std::vector<SPoolStep>& steps, bool mosaic, const char* total) {
  std::printf("\n%s\n%-24s %10s %10s %8s\n", mosaic ? "Mosaic, 512-pixel tiles" : "Flat maps", "step", "1 core",
              "all cores", "speed-up");
  double one = 0, all = 0;
  for (const SPoolStep& s : steps) {
    if (s.one.empty()) continue;
    const double a = Median(s.one), b = Median(s.all);
    one += a, all += b;
    std::printf("%-24s %8.0f ms %8.0f ms %7.2fx%s\n", s.name, a * 1e3, b * 1e3, a / b,
                total ? "" : "   (aim >= 4x on 8 cores)");
  }
  if (total)
    std::printf("%-24s %8.0f ms %8.0f ms %7.2fx   (aim >= 4x on 8 cores)\n", total, one * 1e3, all * 1e3, one / all);
}

}  // namespace vorn::bench
