// Reading and writing a variable tree of 100,000 variables in nested lists,
// and dotted-path lookups in it. The reading rate is printed next to a
// general XML parser reading the same text in the same run, as a baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/Xml.h"

#ifdef VORN_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace vorn {
namespace {

constexpr int kGroups = 100, kSubs = 10, kItems = 99;  // 100 groups of 10 lists of 99 values: 100,100 variables

struct Tree {
  CVar root;
  std::string text;
  std::vector<std::string> paths;
  Tree() {
    root.Create(VarID_varlist, "Root");
    CVarList* l = root.As<CVarList>();
    char name[64];
    for (int g = 0; g < kGroups; ++g)
      for (int s = 0; s < kSubs; ++s) {
        std::snprintf(name, sizeof name, "Group%d.Sub%d", g, s);
        CVarList* sub = nullptr;
        l->GetOrCreateDataEx(VarID_varlist, name, &sub);
        for (int i = 0; i < kItems; ++i) {
          std::snprintf(name, sizeof name, "Item%d", i);
          switch (i % 3) {
            case 0: sub->AddValueT(name, int32_t(i * g)); break;
            case 1: sub->AddValueT(name, float(i) * 0.5f); break;
            default: sub->AddValueT(name, std::string("value text ") + name); break;
          }
        }
      }
    Vornxml_WriteString(&root, text);
    for (int k = 0; k < 1000; ++k) {
      std::snprintf(name, sizeof name, "Group%d.Sub%d.Item%d", (k * 37) % kGroups, (k * 7) % kSubs,
                    (k * 13) % kItems);
      paths.push_back(name);
    }
  }
};

const Tree& TheTree() {
  static const Tree t;
  return t;
}

void BM_WriteTree(benchmark::State& state) {
  const Tree& t = TheTree();
  std::string out;
  for (auto _ : state) {
    out.clear();
    Vornxml_WriteString(&t.root, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.text.size()));
}
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);

void BM_ReadTree(benchmark::State& state) {
  const Tree& t = TheTree();
  for (auto _ : state) {
    CVarList list;
    if (!Vornxml_ReadString(t.text, &list)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(list.GetCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.text.size()));
}
BENCHMARK(BM_ReadTree)->Unit(benchmark::kMillisecond);

#ifdef VORN_HAVE_PUGIXML
void BM_BaselineParse(benchmark::State& state) {
  const Tree& t = TheTree();
  for (auto _ : state) {
    pugi::xml_document doc;
    if (!doc.load_buffer(t.text.data(), t.text.size())) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.text.size()));
}
BENCHMARK(BM_BaselineParse)->Unit(benchmark::kMillisecond);
#endif

void BM_DottedLookup(benchmark::State& state) {
  const Tree& t = TheTree();
  const CVarList* l = t.root.As<CVarList>();
  size_t k = 0;
  for (auto _ : state) {
    CVar* v = nullptr;
    benchmark::DoNotOptimize(l->GetItemA(t.paths[k].c_str(), &v));
    k = (k + 1) % t.paths.size();
  }
}
BENCHMARK(BM_DottedLookup);

// Megabytes per second of one whole-text operation, best of a few runs.
template <class Fn>
double Rate(size_t bytes, Fn fn) {
  double best = 1e30;
  for (int i = 0; i < 5; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return double(bytes) / best / 1e6;
}

void PrintComparison() {
  const Tree& t = TheTree();
  const double ours = Rate(t.text.size(), [&] {
    CVarList list;
    Vornxml_ReadString(t.text, &list);
  });
  std::printf("\nTree of %d variables, %zu bytes of XML\n", kGroups * kSubs * (kItems + 1) + kGroups,
              t.text.size());
  std::printf("Vorn XML read (into variables): %8.1f MB/s\n", ours);
#ifdef VORN_HAVE_PUGIXML
  const double base = Rate(t.text.size(), [&] {
    pugi::xml_document doc;
    doc.load_buffer(t.text.data(), t.text.size());
  });
  std::printf("Baseline pugixml parse (DOM):   %8.1f MB/s\n", base);
#else
  std::printf("Baseline pugixml parse: not built (pugixml not found)\n");
#endif
}

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vorn::PrintComparison();
  return 0;
}
