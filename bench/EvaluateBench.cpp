// Evaluation speed: each expression is parsed once and its tree evaluated
// many times, as the repetitions of one Evaluate command are. The time per
// iteration is the time of one evaluation. The simpson cases report the cost
// per sample point as well, to be set against one evaluation of the integrand.
// The real cases run on muparser too, at the same values in the same run, and
// a closing table gives the ratio of each pair and their geometric mean.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

struct TRealBenchCase {
  const char* name;
  const char* text;
  const char* muparserText;  // the same expression in muparser's spelling
  // Veltrix's ns per evaluation before the fast paths of the walk and the
  // numeric library, values fixed and varying, on the machine they were
  // written on: the speed-up column divides them by the time measured now.
  double beforeFixed;
  double beforeVarying;
};

// Typical expressions over x, y, z: arithmetic, functions, the conditional,
// powers by the accumulator and a long mixed one. muparser writes the
// conditional as c ? a : b; its ^ binds to the right as here.
constexpr TRealBenchCase RealCases[] = {
    {"linear", "x*100+y*10+z", "x*100+y*10+z", 41.6, 33.3},
    {"rational", "(x+1)*(x-1)/(x*x+2)", "(x+1)*(x-1)/(x*x+2)", 47.5, 56.7},
    {"trig", "sin(x)*cos(x)+x^2", "sin(x)*cos(x)+x^2", 311.8, 483.6},
    {"hypot", "sqrt(x*x+y*y)", "sqrt(x*x+y*y)", 41.7, 41.0},
    {"gauss", "exp(-x*x/2)/sqrt(2*pi)", "exp(-x*x/2)/sqrt(2*pi)", 119.4, 110.2},
    {"if", "if(x>0.5, ln(x+1), abs(x-3))", "x>0.5 ? ln(x+1) : abs(x-3)", 68.8, 66.6},
    {"minmax", "min(x,y)+max(y,z)", "min(x,y)+max(y,z)", 25.6, 25.3},
    {"powers", "2^3^2+x^3", "2^3^2+x^3", 841.9, 833.2},
    {"long", "((x+y)*(x-y)+z*z)/((x*x)+(y*y)+1)+sin(x)^2+cos(y)^2-tan(z/10)",
     "((x+y)*(x-y)+z*z)/((x*x)+(y*y)+1)+sin(x)^2+cos(y)^2-tan(z/10)", 782.1, 877.5},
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

// muparser with x, y, z bound to the bench's variables and pi as the
// engine's double. A text it rejects, or a value far from the engine's,
// spoils the comparison.
struct TMuparser {
  mu::Parser parser;
  double x = FixedX, y = FixedY, z = FixedZ;
};

bool PrepareMuparser(benchmark::State& state, const TRealBenchCase& c, TMuparser& m) {
  try {
    m.parser.DefineVar("x", &m.x);
    m.parser.DefineVar("y", &m.y);
    m.parser.DefineVar("z", &m.z);
    m.parser.DefineConst("pi", 3.141592653589793);
    m.parser.SetExpr(c.muparserText);
    const double theirs = m.parser.Eval();
    TExprTree tree = ParseExpression(TNumberMode::nmReal, c.text, "xyz");
    const double ours = EvaluateReal(tree.Root, FixedX, FixedY, FixedZ);
    if (!(std::fabs(theirs - ours) <= 1e-9 * (1 + std::fabs(ours)))) {
      state.SkipWithError("muparser's value differs from the engine's");
      return false;
    }
  } catch (const mu::Parser::exception_type& e) {
    state.SkipWithError(e.GetMsg().c_str());
    return false;
  }
  return true;
}

void MuparserFixed(benchmark::State& state, const TRealBenchCase* c) {
  TMuparser m;
  if (!PrepareMuparser(state, *c, m)) return;
  for (auto _ : state) benchmark::DoNotOptimize(m.parser.Eval());
}

void MuparserVarying(benchmark::State& state, const TRealBenchCase* c) {
  TMuparser m;
  if (!PrepareMuparser(state, *c, m)) return;
  const auto values = VaryingValues();
  int k = 0;
  for (auto _ : state) {
    m.x = values[k];
    benchmark::DoNotOptimize(m.parser.Eval());
    k = (k + 1) % VaryingCount;
  }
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
  for (const TRealBenchCase& c : RealCases) {
    benchmark::RegisterBenchmark((std::string("real/fixed/") + c.name).c_str(), RealFixed, c.text);
    benchmark::RegisterBenchmark((std::string("muparser/fixed/") + c.name).c_str(), MuparserFixed, &c);
    benchmark::RegisterBenchmark((std::string("real/varying/") + c.name).c_str(), RealVarying, c.text);
    benchmark::RegisterBenchmark((std::string("muparser/varying/") + c.name).c_str(), MuparserVarying,
                                 &c);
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

// The console report, keeping each benchmark's time per iteration in ns for
// the closing comparison: the least over its repetitions, the one least
// disturbed by whatever else the machine runs.
class TCollectingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Ns;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0 || run.run_type == Run::RT_Aggregate) continue;
      const double ns = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
      const auto [slot, added] = Ns.try_emplace(run.run_name.str(), ns);
      if (!added && ns < slot->second) slot->second = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Per expression: Veltrix ns, muparser ns and their ratio, with the geometric
// mean of the ratios over the set; for fixed and varying values alike.
void PrintComparison(const std::map<std::string, double>& ns) {
  for (const char* values : {"fixed", "varying"}) {
    std::printf("\nVeltrix / muparser, values %s\n%-10s %12s %12s %8s %11s %9s\n", values,
                "expression", "Veltrix ns", "muparser ns", "ratio", "before ns", "speed-up");
    const bool fixed = std::string(values) == "fixed";
    double logSum = 0, logSpeedUp = 0;
    int count = 0;
    for (const TRealBenchCase& c : RealCases) {
      const auto ours = ns.find(std::string("real/") + values + "/" + c.name);
      const auto theirs = ns.find(std::string("muparser/") + values + "/" + c.name);
      if (ours == ns.end() || theirs == ns.end()) continue;
      const double ratio = ours->second / theirs->second;
      const double before = fixed ? c.beforeFixed : c.beforeVarying;
      std::printf("%-10s %12.1f %12.1f %8.2f %11.1f %9.2f\n", c.name, ours->second, theirs->second,
                  ratio, before, before / ours->second);
      logSum += std::log(ratio);
      logSpeedUp += std::log(before / ours->second);
      ++count;
    }
    if (count > 0)
      std::printf("%-10s %12s %12s %8.2f %11s %9.2f\n", "geomean", "", "", std::exp(logSum / count), "",
                  std::exp(logSpeedUp / count));
  }
  std::printf("\n");
  for (const char* mode : {"real", "complex"}) {
    const auto integrand = ns.find(std::string(mode) + "/integrand");
    const auto simpson = ns.find(std::string(mode) + "/simpson");
    if (integrand != ns.end() && simpson != ns.end())
      std::printf("%s simpson per point / one evaluation of the integrand: %.2f\n", mode,
                  simpson->second / SimpsonPoints / integrand->second);
  }
}

}  // namespace
}  // namespace veltrix

int main(int argc, char** argv) {
  veltrix::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  veltrix::TCollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  veltrix::PrintComparison(reporter.Ns);
  return 0;
}
