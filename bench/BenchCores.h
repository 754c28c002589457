#pragma once
// A run of Vorn's beside a peer that runs on one thread: Vorn's side timed
// on one worker (the shared pool fixed at size 1: the per-core ratio) and
// on all the machine's cores (the all-cores ratio), in the same round, so
// that a pooled pass is never set against a one-thread peer as if it ran
// on one core. On a shared machine the all-cores figure also carries the
// neighbours' share of the cores.
#include <cstdio>
#include <vector>

#include "bench/BenchTiming.h"
#include "project/calcthread/WorkerPool.h"

namespace vorn::bench {

// The cores a pass takes when no size is fixed.
inline int AllCores() { return CWorkerPool::DefaultSize(); }

// Wall seconds of rounds at one worker and at all cores.
struct SCoreRounds {
  std::vector<double> one, all;
  // One round: fn on one worker, then on all cores.
  template <class Fn>
  void Add(Fn fn) {
    {
      CPoolSizeScope pool(1);
      one.push_back(Seconds(fn));
    }
    all.push_back(Seconds(fn));
  }
  double One() const { return one.empty() ? 0.0 : Median(one); }
  double All() const { return all.empty() ? 0.0 : Median(all); }
};

// "  1.52x <peer> per core, 6.10x on 15 cores": the peer's seconds over
// ours, on one worker and on all cores.
inline void PrintPeerRatios(double peer, double one, double all, const char* peerName) {
  std::printf("  %.2fx %s per core, %.2fx on %d cores", one > 0 ? peer / one : 0.0, peerName,
              all > 0 ? peer / all : 0.0, AllCores());
}

}  // namespace vorn::bench
