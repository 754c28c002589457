#pragma once
// The pooled passes' comparison: each step timed with one worker and with
// all cores back to back in rounds of the same run, printed as medians;
// beside them the all-cores turn's CPU time over the one worker's ("cpu x":
// above the speed-up, the threads waited) and the time its threads waited
// for a core the neighbours held ("queued"), which a loaded machine adds.
#include <dirent.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn::bench {

struct SPoolStep {
  const char* name;
  std::function<bool()> run;
  // Measured on flat maps only.
  bool flatOnly = false;
  std::vector<double> one{}, all{};
  // Of the all-cores turns: the process's CPU time over one worker's, and
  // the time its threads waited for a core (the neighbours' share).
  std::vector<double> cpuRatio{}, queued{};
};

// The process's threads' time on a core and waiting for one, in seconds
// (zero where the system does not tell).
struct SSchedTimes {
  double run = 0, wait = 0;
};
inline SSchedTimes ProcessSchedTimes() {
  SSchedTimes t;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return t;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + e->d_name + "/schedstat";
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      unsigned long long run = 0, wait = 0;
      if (std::fscanf(f, "%llu %llu", &run, &wait) == 2) t.run += double(run) * 1e-9, t.wait += double(wait) * 1e-9;
      std::fclose(f);
    }
  }
  closedir(dir);
  return t;
}

// Times each step with one worker and with cores workers, the two turns
// back to back, for rounds rounds and then more while the step's turns
// have taken less than a second and a half in all (at most 25 rounds): on
// a shared machine a neighbour's burst then falls on both turns of a short
// step alike instead of on one of them. prepare (if any) runs untimed
// before each turn. False once a step (or prepare) fails.
inline bool TimePoolRounds(std::vector<SPoolStep>& steps, bool mosaic, int cores, int rounds,
                           const std::function<bool()>& prepare = {}) {
  constexpr double kMinSeconds = 1.5;
  constexpr int kMaxRounds = 25;
  bool ok = true;
  const char* failed = nullptr;
  for (SPoolStep& s : steps) s.one.clear(), s.all.clear(), s.cpuRatio.clear(), s.queued.clear();
  for (SPoolStep& s : steps) {
    if (mosaic && s.flatOnly) continue;
    double spent = 0;
    for (int round = 0; ok && round < kMaxRounds && (round < rounds || spent < kMinSeconds); ++round) {
      double oneCpu = 0;
      for (int turn = 0; turn < 2 && ok; ++turn) {
        CPoolSizeScope pool(turn == 0 ? 1 : cores);
        ok = ok && (!prepare || prepare());
        const SSchedTimes before = ProcessSchedTimes();
        const double t = Seconds([&] { ok = ok && s.run(); });
        const SSchedTimes after = ProcessSchedTimes();
        (turn == 0 ? s.one : s.all).push_back(t);
        spent += t;
        if (turn == 0) {
          oneCpu = after.run - before.run;
        } else {
          s.cpuRatio.push_back(oneCpu > 0 ? (after.run - before.run) / oneCpu : 0);
          s.queued.push_back(after.wait - before.wait);
        }
      }
    }
    if (!ok) {
      failed = s.name;
      break;
    }
  }
  if (!ok) std::printf("%s: %s failed\n", mosaic ? "mosaic" : "flat", failed ? failed : "a step");
  return ok;
}

// The medians per step, and (total) their sums as one more row; title
// (optional) instead of the layout's name.
inline void PrintPoolTable(const std::vector<SPoolStep>& steps, bool mosaic, const char* total,
                           const char* title = nullptr) {
  std::printf("\n%s\n%-24s %10s %10s %8s %7s %8s %10s\n",
              title ? title : mosaic ? "Mosaic, 512-pixel tiles" : "Flat maps", "step", "1 core", "all cores",
              "speed-up", "rounds", "cpu x", "queued");
  double one = 0, all = 0;
  for (const SPoolStep& s : steps) {
    if (s.one.empty()) continue;
    const double a = Median(s.one), b = Median(s.all);
    one += a, all += b;
    std::printf("%-24s %8.0f ms %8.0f ms %7.2fx %7zu %7.2fx %7.1f ms%s\n", s.name, a * 1e3, b * 1e3, a / b,
                s.one.size(), Median(s.cpuRatio), Median(s.queued) * 1e3, total || title ? "" : "   (aim >= 4x on 8 cores)");
  }
  if (total)
    std::printf("%-24s %8.0f ms %8.0f ms %7.2fx   (aim >= 4x on 8 cores)\n", total, one * 1e3, all * 1e3, one / all);
}

}  // namespace vorn::bench
