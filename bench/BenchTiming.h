#pragma once
// Helpers of the benchmark programs whose closing table compares the code
// measured with its baseline in alternating rounds of the same run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace vorn::bench {

template <class Fn>
double Seconds(Fn fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The calling thread's CPU time (or that of another clock, e.g. the
// process's, which also counts helper threads): on a shared machine wall
// time measures the neighbours as much as the code.
template <class Fn>
double CpuSeconds(Fn fn, clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
  timespec t0{}, t1{};
  clock_gettime(clock, &t0);
  fn();
  clock_gettime(clock, &t1);
  return double(t1.tv_sec - t0.tv_sec) + 1e-9 * double(t1.tv_nsec - t0.tv_nsec);
}

// The side of the benchmarks' square maps: VORN_BENCH_SIDE when it is at
// least 256, otherwise fallback.
inline int SideFromEnv(int fallback) {
  const char* env = std::getenv("VORN_BENCH_SIDE");
  const int side = env ? std::atoi(env) : 0;
  return side >= 256 ? side : fallback;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// main(): the comparison table before (before) or after (after) the
// benchmark rows; either may be null.
inline int RunWithComparison(int argc, char** argv, void (*before)(), void (*after)()) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (before) before();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (after) after();
  return 0;
}

}  // namespace vorn::bench
