// Reading and writing a variable tree of 100,000 variables in nested lists,
// and dotted-path lookups in it. The reading time is printed next to a
// general XML parser (pugixml) reading the same text in the same run, as a
// baseline: alternating rounds with the heap pinned (no trimming, no mmap
// for large blocks), since the parser's time moves fivefold with the heap
// state the read before it leaves. Last, a 500 KB text of nested comment
// halves, beside a text of the same size without comments.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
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
      std::snprintf(name, sizeof name, "Group%d.Sub%d.Item%d", (k * 37) % kGroups, (k * 7) % kSubs, (k * 13) % kItems);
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

// Nested halves: "<!<!...<!<!--x-->--y-->--y-->...": each cut forms the next
// comment, to the outermost.
std::string NestedHalves(size_t bytes) {
  const size_t levels = (bytes - 80) / 8;
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string name=\"s\">a";
  for (size_t i = 0; i < levels; ++i) s += "<!";
  s += "<!--x-->";
  for (size_t i = 0; i < levels; ++i) s += "--y-->";
  s += "b</string>\r\n";
  return s;
}

std::string PlainOfSize(size_t bytes) {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string name=\"s\">";
  s.append(bytes - s.size() - 11, 'y');
  s += "</string>\r\n";
  return s;
}

void BM_NestedCommentHalves500K(benchmark::State& state) {
  const std::string text = NestedHalves(500 * 1000);
  for (auto _ : state) {
    CVarList list;
    if (!Vornxml_ReadString(text, &list) || list.ValueOr("s", std::string()) != "ab")
      state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_NestedCommentHalves500K)->Unit(benchmark::kMillisecond);

using vorn::bench::Median;
using vorn::bench::Seconds;

void PrintComparison() {
  const Tree& t = TheTree();
  constexpr int kRounds = 15;
  std::vector<double> ours, base;
  for (int round = 0; round < kRounds; ++round) {
    ours.push_back(Seconds([&] {
      CVarList list;
      Vornxml_ReadString(t.text, &list);
    }));
#ifdef VORN_HAVE_PUGIXML
    base.push_back(Seconds([&] {
      pugi::xml_document doc;
      doc.load_buffer(t.text.data(), t.text.size());
    }));
#endif
  }
  std::printf("\nTree of %d variables, %zu bytes of XML; heap pinned, %d alternating rounds, medians\n",
              kGroups * kSubs * (kItems + 1) + kGroups, t.text.size(), kRounds);
  std::printf("Vorn XML read (into variables): %8.2f ms\n", Median(ours) * 1e3);
#ifdef VORN_HAVE_PUGIXML
  std::printf("Baseline pugixml parse (DOM):   %8.2f ms\n", Median(base) * 1e3);
  std::printf("XML read / pugixml parse:       %8.2fx\n", Median(ours) / Median(base));
#else
  std::printf("Baseline pugixml parse: not built (pugixml not found)\n");
#endif
  const std::string halves = NestedHalves(500 * 1000), plain = PlainOfSize(halves.size());
  std::vector<double> nested, flat;
  for (int round = 0; round < 5; ++round) {
    nested.push_back(Seconds([&] {
      CVarList list;
      Vornxml_ReadString(halves, &list);
    }));
    flat.push_back(Seconds([&] {
      CVarList list;
      Vornxml_ReadString(plain, &list);
    }));
  }
  std::printf("\n%zu bytes of nested comment halves (%zu levels): %8.2f ms\n", halves.size(), (halves.size() - 80) / 8,
              Median(nested) * 1e3);
  std::printf("Baseline: the same size without comments:        %8.2f ms\n", Median(flat) * 1e3);
}

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
  // The heap pinned: no trimming back to the system, no mmap for big blocks.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  return vorn::bench::RunWithComparison(argc, argv, nullptr, vorn::PrintComparison);
}
