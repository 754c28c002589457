// A call by dotted name through the function registry against a direct C++
// call of the same function, in one run: the direct call is the baseline,
// and the walk of the dotted path in the settings tree under the locks (the
// lookup before the name index) is printed beside the indexed call. The
// call by a literal name lets the compiler know the name's length; a name
// made at run time adds its strlen, printed as a row of its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "app/VornApp.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/settings/SettingsTree.h"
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

constexpr const char* kName = "calc.bench.Add";

struct SBenchApp {
  SBenchApp() {
    std::string root = "/tmp/vorn-bench-" + std::to_string(getpid());
    SVornAppFolders folders{root, root + "/user", root + "/log", root + "/temp"};
    app = std::make_unique<CVornApp>(folders);
    auto proto = MakeQevProto({{VarID_int, "a"}, {VarID_int, "b"}});
    // Deep enough to be a typical host name ("calc.HF.Perlin").
    CQevRegistry::LoadQevFuncLocal(&AddInts, kName, VarID_int, proto.get());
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

// The lookup before the index: the registry's shared lock, the tree's lock
// for the registry list, and a walk of the dotted path on every call.
std::shared_mutex g_walkLock;
bool CallByWalk(const char* fullName, CVar* args, CVar* rval) {
  CQevFunc* func = nullptr;
  {
    std::shared_lock lock(g_walkLock);
    CVarList* list = GetSettingsTree()->GetList(kQevFuncListPath, true);
    CVar* var = list ? list->Find(fullName) : nullptr;
    func = var ? var->As<CQevFunc>() : nullptr;
  }
  return func && func->CallFunction(args, rval);
}

void BM_CallByWalk(benchmark::State& state) {
  SBenchApp& b = Bench();
  for (auto _ : state) {
    CallByWalk(kName, &b.args, &b.rval);
    benchmark::DoNotOptimize(*b.rval.As<int32_t>());
  }
}
BENCHMARK(BM_CallByWalk);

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
    CQevRegistry::CallByName(kName, &b.args, &b.rval);
    benchmark::DoNotOptimize(*b.rval.As<int32_t>());
  }
}
BENCHMARK(BM_CallByDottedName);

// The name as a caller with a name made at run time has it (a plug-in, a
// script): its length and hash are not known to the compiler.
const char* OpaqueName(const std::string& name) {
  const char* text = name.c_str();
  benchmark::DoNotOptimize(text);
  return text;
}

void BM_CallByNameMadeAtRunTime(benchmark::State& state) {
  SBenchApp& b = Bench();
  const std::string name = kName;
  for (auto _ : state) {
    CQevRegistry::CallByName(OpaqueName(name), &b.args, &b.rval);
    benchmark::DoNotOptimize(*b.rval.As<int32_t>());
  }
}
BENCHMARK(BM_CallByNameMadeAtRunTime);

void BM_CallLookedUpOnce(benchmark::State& state) {
  SBenchApp& b = Bench();
  CQevFunc* func = nullptr;
  CQevRegistry::GetQevFunc(kName, &func);
  for (auto _ : state) {
    func->CallFunction(&b.args, &b.rval);
    benchmark::DoNotOptimize(*b.rval.As<int32_t>());
  }
}
BENCHMARK(BM_CallLookedUpOnce);

// Nanoseconds per call of fn, median of alternating rounds.
constexpr int kCalls = 1 << 20;
constexpr int kRounds = 9;

template <class Fn>
double NsPerCall(Fn fn) {
  return bench::Seconds([&] {
           for (int i = 0; i < kCalls; ++i) fn();
         }) *
         1e9 / kCalls;
}

void PrintComparison() {
  SBenchApp& b = Bench();
  CQevFunc* func = nullptr;
  CQevRegistry::GetQevFunc(kName, &func);
  const std::string runTimeName = kName;
  std::vector<double> direct, handle, byName, byRunTimeName, byWalk;
  for (int round = 0; round < kRounds; ++round) {
    direct.push_back(NsPerCall([&] {
      AddInts(&b.rval, &b.args);
      benchmark::DoNotOptimize(*b.rval.As<int32_t>());
    }));
    handle.push_back(NsPerCall([&] {
      func->CallFunction(&b.args, &b.rval);
      benchmark::DoNotOptimize(*b.rval.As<int32_t>());
    }));
    byName.push_back(NsPerCall([&] {
      CQevRegistry::CallByName(kName, &b.args, &b.rval);
      benchmark::DoNotOptimize(*b.rval.As<int32_t>());
    }));
    byRunTimeName.push_back(NsPerCall([&] {
      CQevRegistry::CallByName(OpaqueName(runTimeName), &b.args, &b.rval);
      benchmark::DoNotOptimize(*b.rval.As<int32_t>());
    }));
    byWalk.push_back(NsPerCall([&] {
      CallByWalk(kName, &b.args, &b.rval);
      benchmark::DoNotOptimize(*b.rval.As<int32_t>());
    }));
  }
  const double d = bench::Median(direct), h = bench::Median(handle), n = bench::Median(byName),
               r = bench::Median(byRunTimeName), w = bench::Median(byWalk);
  std::printf("\nCall of \"%s\" among 151 functions (median of %d alternating rounds)\n", kName, kRounds);
  std::printf("direct C++ call               %8.2f ns\n", d);
  std::printf("walk of the path (before)     %8.2f ns   %.2fx the direct call\n", w, w / d);
  std::printf("CQevRegistry::CallByName      %8.2f ns   %.2fx the direct call (aim: <= 5x)\n", n, n / d);
  std::printf("  the name made at run time   %8.2f ns   %.2fx the direct call\n", r, r / d);
  std::printf("CQevFunc* looked up once      %8.2f ns   %.2fx the direct call (aim: <= 1.5x)\n", h, h / d);
}

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) { return vorn::bench::RunWithComparison(argc, argv, nullptr, vorn::PrintComparison); }
