// Evaluation speed: each expression is parsed once and its tree evaluated
// many times, as the repetitions of one Evaluate command are. The time per
// iteration is the time of one evaluation. The simpson cases report the cost
// per sample point as well, to be set against one evaluation of the integrand.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>

#include "ComplexArith.h"
#include "EvalError.h"
#include "Evaluator.h"
#include "FpFaults.h"
#include "ParseErrors.h"
#include "Parser.h"

namespace veltrix {
namespace {

struct TBenchCase {
  const char* name;
  const char* text;
};

// Typical expressions over x, y, z: arithmetic, functions, the conditional,
// powers by the accumulator and a long mixed one.
constexpr TBenchCase RealCases[] = {
    {"linear", "x*100+y*10+z"},
    {"rational", "(x+1)*(x-1)/(x*x+2)"},
    {"trig", "sin(x)*cos(x)+x^2"},
    {"hypot", "sqrt(x*x+y*y)"},
    {"gauss", "exp(-x*x/2)/sqrt(2*pi)"},
    {"if", "if(x>0.5, ln(x+1), abs(x-3))"},
    {"minmax", "min(x,y)+max(y,z)"},
    {"powers", "2^3^2+x^3"},
    {"long", "((x+y)*(x-y)+z*z)/((x*x)+(y*y)+1)+sin(x)^2+cos(y)^2-tan(z/10)"},
};

constexpr TBenchCase ComplexCases[] = {
    {"trig", "sin(x)*cos(x)+x^2"},
    {"exp_ix", "exp(i*x)"},
    {"sqrt_quotient", "sqrt(x*x+1)/(x+i)"},
    {"linear", "x*100+y*10+z"},
    {"long", "((x+y)*(x-y)+z*z)/((x*x)+(y*y)+1)+sin(x)^2+cos(y)^2-tan(z/10)"},
};

// The integrand of the simpson cases, alone and integrated with 2n+1 points.
constexpr const char* Integrand = "sin(x)*x";
constexpr int SimpsonCount = 1000;
constexpr int SimpsonPoints = 2 * SimpsonCount + 1;

constexpr double FixedX = 0.7, FixedY = 1.3, FixedZ = 2.1;

// Values that change every iteration, so that nothing about one fixed
// argument (a branch, a fast path of a function) is all that is measured.
constexpr int VaryingCount = 64;
std::array<double, VaryingCount> VaryingValues() {
  std::array<double, VaryingCount> values{};
  for (int k = 0; k < VaryingCount; ++k) values[k] = 0.05 + 1.9 * k / VaryingCount;
  return values;
}

// Parses once; a text that does not parse, or an evaluation that leaves a
// fault behind, spoils the measurement and is reported as an error.
bool Prepare(benchmark::State& state, TNumberMode mode, const char* text, TExprTree& tree) {
  tree = ParseExpression(mode, text, "xyz");
  if (ParseErrors.HasErrors || tree.Root == nullptr) {
    state.SkipWithError(("does not parse: " + std::string(text)).c_str());
    return false;
  }
  EvalError = {};
  ClearFpFaults();
  return true;
}

void ReportFaults(benchmark::State& state) {
  if (RaisedFpFault() != TFpFault::fpNone) state.SkipWithError("an unguarded fault was raised");
  else if (EvalError.Flag) state.SkipWithError(EvalError.Message);
}

void RealFixed(benchmark::State& state, const char* text) {
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmReal, text, tree)) return;
  for (auto _ : state) benchmark::DoNotOptimize(EvaluateReal(tree.Root, FixedX, FixedY, FixedZ));
  ReportFaults(state);
}

void RealVarying(benchmark::State& state, const char* text) {
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmReal, text, tree)) return;
  const auto values = VaryingValues();
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EvaluateReal(tree.Root, values[k], FixedY, FixedZ));
    k = (k + 1) % VaryingCount;
  }
  ReportFaults(state);
}

void ComplexFixed(benchmark::State& state, const char* text, double xImag) {
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmComplex, text, tree)) return;
  const TComplex x = MakeComplex(FixedX, xImag), y = MakeComplex(FixedY, -0.4), z = MakeComplex(FixedZ, 0);
  for (auto _ : state) benchmark::DoNotOptimize(EvaluateComplex(tree.Root, x, y, z));
  ReportFaults(state);
}

void ComplexVarying(benchmark::State& state, const char* text) {
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmComplex, text, tree)) return;
  const auto values = VaryingValues();
  const TComplex y = MakeComplex(FixedY, -0.4), z = MakeComplex(FixedZ, 0);
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EvaluateComplex(tree.Root, MakeComplex(values[k], 0.2), y, z));
    k = (k + 1) % VaryingCount;
  }
  ReportFaults(state);
}

// The integrand alone, evaluated in turn at the integral's sample points over
// [0, 1], so that its time compares with the integral's time per point.
std::array<double, SimpsonPoints> SamplePoints() {
  std::array<double, SimpsonPoints> points{};
  for (int k = 0; k < SimpsonPoints; ++k) points[k] = static_cast<double>(k) / (SimpsonPoints - 1);
  return points;
}

void RealIntegrand(benchmark::State& state) {
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmReal, Integrand, tree)) return;
  const auto points = SamplePoints();
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EvaluateReal(tree.Root, points[k], 0, 0));
    k = k + 1 == SimpsonPoints ? 0 : k + 1;
  }
  ReportFaults(state);
}

void ComplexIntegrand(benchmark::State& state) {
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmComplex, Integrand, tree)) return;
  const auto points = SamplePoints();
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EvaluateComplex(tree.Root, MakeComplex(points[k], 0), {}, {}));
    k = k + 1 == SimpsonPoints ? 0 : k + 1;
  }
  ReportFaults(state);
}

// The integral's time per sample point, shown as "per_point" beside the time
// of the whole integration.
void PerPoint(benchmark::State& state) {
  state.counters["per_point"] = benchmark::Counter(
      SimpsonPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RealSimpson(benchmark::State& state) {
  const std::string text =
      "simpson(" + std::string(Integrand) + ", 0, 1, " + std::to_string(SimpsonCount) + ", x)";
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmReal, text.c_str(), tree)) return;
  for (auto _ : state) benchmark::DoNotOptimize(EvaluateReal(tree.Root, 0, 0, 0));
  PerPoint(state);
  ReportFaults(state);
}

void ComplexSimpson(benchmark::State& state) {
  const std::string text =
      "simpson(" + std::string(Integrand) + ", 0, 1, " + std::to_string(SimpsonCount) + ", x)";
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmComplex, text.c_str(), tree)) return;
  for (auto _ : state) benchmark::DoNotOptimize(EvaluateComplex(tree.Root, {}, {}, {}));
  PerPoint(state);
  ReportFaults(state);
}

void RegisterAll() {
  for (const TBenchCase& c : RealCases) {
    benchmark::RegisterBenchmark((std::string("real/fixed/") + c.name).c_str(), RealFixed, c.text);
    benchmark::RegisterBenchmark((std::string("real/varying/") + c.name).c_str(), RealVarying, c.text);
  }
  for (const TBenchCase& c : ComplexCases) {
    benchmark::RegisterBenchmark((std::string("complex/fixed/") + c.name).c_str(), ComplexFixed, c.text,
                                 0.2);
    benchmark::RegisterBenchmark((std::string("complex/varying/") + c.name).c_str(), ComplexVarying,
                                 c.text);
  }
  benchmark::RegisterBenchmark("real/integrand", RealIntegrand);
  benchmark::RegisterBenchmark("real/simpson", RealSimpson);
  benchmark::RegisterBenchmark("complex/integrand", ComplexIntegrand);
  benchmark::RegisterBenchmark("complex/simpson", ComplexSimpson);
}

}  // namespace
}  // namespace veltrix

int main(int argc, char** argv) {
  veltrix::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
