// A Quenta loop of 100,000 passes of incr and islt (200,000 calls) beside
// the same 200,000 calls made straight through qevfunc.Execute2 with
// prepared argument lists. The interpreter's share should stay within 2x.
#include <benchmark/benchmark.h>

#include "QuentaBenchHost.h"
#include "plugins/Quenta/QuentaLib.h"

namespace vorn::bench {
namespace {

constexpr int kPasses = 100000;

void BM_QuentaLoopIncrIsLt(benchmark::State& state) {
  BenchHost();
  CVar result;
  const char* script = "int i\ndo\nincr i\nwhile <islt i 100000>\nreturn i";
  for (auto _ : state) {
    if (!quenta::RunScript2(&result, script, nullptr)) state.SkipWithError("run failed");
  }
  state.counters["calls"] = benchmark::Counter(2.0 * kPasses, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QuentaLoopIncrIsLt)->Unit(benchmark::kMillisecond);

void BM_Execute2IncrIsLt(benchmark::State& state) {
  BenchHost();
  QevHVar incr = g_ExtAPI.qevfunc_GetFunc("Quenta.stdlib.incr");
  QevHVar islt = g_ExtAPI.qevfunc_GetFunc("Quenta.stdlib.islt");
  // incr (varref var); islt (variant i, variant 100000)
  CVar counter, incrArgs, isltArgs, incrResult, isltResult;
  counter.Create(VarID_int, "i");
  incrArgs.Create(VarID_varlist, "args");
  CVar* ref = nullptr;
  incrArgs.As<CVarList>()->Create(VarID_varref, "var", &ref);
  CVar* counterPtr = &counter;
  ref->SetValue2(VarID_varref, &counterPtr);
  isltArgs.Create(VarID_varlist, "args");
  CVar* arg1 = nullptr;
  CVar* arg2 = nullptr;
  isltArgs.As<CVarList>()->Create(VarID_variant, "arg1", &arg1);
  isltArgs.As<CVarList>()->Create(VarID_variant, "arg2", &arg2);
  arg1->As<CVar>()->Create(VarID_int, "i");
  arg2->As<CVar>()->Create(VarID_int64, "n");
  const int64_t limit = kPasses;
  arg2->As<CVar>()->SetValue2(VarID_int64, &limit);
  incrResult.Create(VarID_int64, "r");
  isltResult.Create(VarID_bool, "r");
  QevHVar incrSlot = &incrResult, isltSlot = &isltResult;
  for (auto _ : state) {
    int32_t zero = 0;
    counter.SetValue2(VarID_int, &zero);
    bool again = true;
    for (int pass = 0; pass < kPasses && again; ++pass) {
      g_ExtAPI.qevfunc_Execute2(incr, &incrArgs, &incrSlot);
      // The loop's own copy of i into the variant, as the interpreter makes.
      arg1->As<CVar>()->SetValue2(VarID_int, counter.GetDataPtr());
      g_ExtAPI.qevfunc_Execute2(islt, &isltArgs, &isltSlot);
      isltResult.GetValue2(VarID_bool, &again);
    }
    benchmark::DoNotOptimize(again);
  }
  state.counters["calls"] = benchmark::Counter(2.0 * kPasses, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Execute2IncrIsLt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorn::bench

BENCHMARK_MAIN();
