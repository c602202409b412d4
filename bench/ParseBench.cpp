// Parsing speed against the length of the text: the parse is one pass over
// the text, so the time per character stays flat from a thousand characters
// to ten million, for texts that parse (shallow trees and flat chains) and
// for texts refused by the nesting bound alike.
#include <benchmark/benchmark.h>

#include <string>

#include "ParseErrors.h"
#include "Parser.h"

namespace veltrix {
namespace {

// A sum of about `length` characters whose tree stays shallow: each level
// adds two copies of the level below, so the height grows with the logarithm.
std::string BalancedSum(std::size_t length) {
  std::string text = "x*1.5";
  while (text.size() < length) text = "(" + text + ")+(" + text + ")";
  return text;
}

// A chain of about `length` characters, x+x+...+x: a tree as high as it is
// long, made by the parser's loop with no recursion.
std::string FlatSum(std::size_t length) {
  std::string text = "x";
  text.reserve(length + 1);
  while (text.size() < length) text += "+x";
  return text;
}

// Far past the nesting bound: the parse records its message and skips the rest.
std::string DeepNesting(std::size_t length) { return std::string(length, '(') + "1"; }

// One literal, gathered whole.
std::string LongLiteral(std::size_t length) { return "0." + std::string(length, '7'); }

template <std::string (*MakeText)(std::size_t)>
void BM_Parse(benchmark::State& state) {
  const std::string text = MakeText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    TExprTree tree = ParseExpression(TNumberMode::nmReal, text, "x");
    benchmark::DoNotOptimize(tree.Root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_Parse<BalancedSum>)->Name("Parse/BalancedSum")->RangeMultiplier(10)->Range(1000, 10000000)->Complexity(benchmark::oN);
BENCHMARK(BM_Parse<FlatSum>)->Name("Parse/FlatSum")->RangeMultiplier(10)->Range(1000, 10000000)->Complexity(benchmark::oN);
BENCHMARK(BM_Parse<DeepNesting>)->Name("Parse/DeepNesting")->RangeMultiplier(10)->Range(1000, 10000000)->Complexity(benchmark::oN);
BENCHMARK(BM_Parse<LongLiteral>)->Name("Parse/LongLiteral")->RangeMultiplier(10)->Range(1000, 10000000)->Complexity(benchmark::oN);

}  // namespace
}  // namespace veltrix

BENCHMARK_MAIN();
