// A call by dotted name through the function registry against a direct C++
// call of the same function, in one run: the direct call is the baseline.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/VornApp.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "extensions/registry/Registry.h"

namespace vorn {
namespace {

bool AddInts(CVar* rval, CVar* args) {
  CVarList* list = args->As<CVarList>();
  const int32_t* a = list->At(0)->As<int32_t>();
  const int32_t* b = list->At(1)->As<int32_t>();
  *rval->As<int32_t>() = *a + *b;
  return true;
}

struct SBenchApp {
  SBenchApp() {
    std::string root = "/tmp/vorn-bench-" + std::to_string(getpid());
    SVornAppFolders folders{root, root + "/user", root + "/log", root + "/temp"};
    app = std::make_unique<CVornApp>(folders);
    auto proto = MakeQevProto({{VarID_int, "a"}, {VarID_int, "b"}});
    // Deep enough to be a typical host name ("calc.HF.Perlin").
    CQevRegistry::LoadQevFuncLocal(&AddInts, "calc.bench.Add", VarID_int, proto.get());
    for (int i = 0; i < 150; ++i) {
      std::string name = "fam" + std::to_string(i % 12) + ".F" + std::to_string(i);
      CQevRegistry::LoadQevFuncLocal(&AddInts, name.c_str(), VarID_int, proto.get());
    }
    args.Create(VarID_varlist, "ArgList");
    args.As<CVarList>()->AddValueT<int32_t>("a", 2);
    args.As<CVarList>()->AddValueT<int32_t>("b", 40);
    rval.Create(VarID_int, "rval");
  }
  std::unique_ptr<CVornApp> app;
  CVar args, rval;
};

SBenchApp& Bench() {
  static SBenchApp bench;
  return bench;
}

void BM_DirectCall(benchmark::State& state) {
  SBenchApp& b = Bench();
  for (auto _ : state) {
    AddInts(&b.rval, &b.args);
    benchmark::DoNotOptimize(*b.rval.As<int32_t>());
  }
}
BENCHMARK(BM_DirectCall);

void BM_CallByDottedName(benchmark::State& state) {
  SBenchApp& b = Bench();
  for (auto _ : state) {
    CQevRegistry::CallByName("calc.bench.Add", &b.args, &b.rval);
    benchmark::DoNotOptimize(*b.rval.As<int32_t>());
  }
}
BENCHMARK(BM_CallByDottedName);

void BM_CallLookedUpOnce(benchmark::State& state) {
  SBenchApp& b = Bench();
  CQevFunc* func = nullptr;
  CQevRegistry::GetQevFunc("calc.bench.Add", &func);
  for (auto _ : state) {
    func->CallFunction(&b.args, &b.rval);
    benchmark::DoNotOptimize(*b.rval.As<int32_t>());
  }
}
BENCHMARK(BM_CallLookedUpOnce);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
