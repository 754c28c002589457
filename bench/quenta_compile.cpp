// Compiling Quenta scripts of 1,000 and 10,000 lines: the time per line
// should not grow with the script (aim: the larger at most 12x the smaller).
#include <benchmark/benchmark.h>

#include <string>

#include "QuentaBenchHost.h"
#include "plugins/Quenta/QuentaCodeBlock.h"
#include "plugins/Quenta/QuentaCompiler.h"
#include "plugins/Quenta/QuentaParser.h"

namespace vorn::bench {
namespace {

// A script of about `lines` lines: a few declarations, then statements,
// nested commands, if chains and loops in turn.
std::string MakeScript(int lines) {
  std::string text = "int a b c\ndouble x\nstring s\n";
  int made = 3;
  for (int k = 0; made < lines; ++k) {
    switch (k % 4) {
      case 0: text += "set a <add a 1>\n", made += 1; break;
      case 1: text += "set x <mul x 1.5>\n// a comment\n", made += 2; break;
      case 2:
        text += "if <islt a 10>\nincr b\nelseif <iseq a 10>\nset s \"ten\"\nelse\ndecr b\nendif\n", made += 7;
        break;
      default: text += "do\nincr c\nwhile <islt c 3>\n", made += 3; break;
    }
  }
  return text;
}

void BM_QuentaCompile(benchmark::State& state) {
  BenchHost();
  const std::string text = MakeScript(int(state.range(0)));
  for (auto _ : state) {
    quenta::CqScript script;
    auto main = quenta::ParseScriptLines(text, script) ? quenta::CqCodeBlock::CreateMain(script) : nullptr;
    if (!main || !quenta::CompileScript(*main)) state.SkipWithError("compile failed");
  }
  state.counters["lines"] = double(state.range(0));
  state.counters["per_line"] = benchmark::Counter(
      double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QuentaCompile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorn::bench

BENCHMARK_MAIN();
