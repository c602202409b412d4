// Evaluation speed: each expression is parsed and compiled once and its
// program evaluated many times, as the repetitions of one Evaluate command
// are. The time per iteration is the time of one evaluation. The same trees
// run on the reference walk (the recursive evaluators the programs replaced)
// in the same run; the real cases run on muparser too, and the complex cases
// as native C++ on std::complex<long double>. The simpson cases time the
// integrand alone and the integral in alternate rounds, for the cost per
// sample point against one evaluation of the integrand; the flat sums the
// time of parse, compilation and one evaluation against their length. Closing tables give the ratios and geometric means.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "CollectingReporter.h"
#include "ComplexArith.h"
#include "EvalError.h"
#include "FpFaults.h"
#include "ParseErrors.h"
#include "Parser.h"
#include "Program.h"
#include "ReferenceWalk.h"
#include "SideBySide.h"

namespace veltrix {
namespace {

struct TRealBenchCase {
  const char* name;
  const char* text;
  const char* muparserText;  // the same expression in muparser's spelling
};

// Typical expressions over x, y, z: arithmetic, functions, the conditional,
// powers by the accumulator and a long mixed one. muparser writes the
// conditional as c ? a : b; its ^ binds to the right as here.
constexpr TRealBenchCase RealCases[] = {
    {"linear", "x*100+y*10+z", "x*100+y*10+z"},
    {"rational", "(x+1)*(x-1)/(x*x+2)", "(x+1)*(x-1)/(x*x+2)"},
    {"trig", "sin(x)*cos(x)+x^2", "sin(x)*cos(x)+x^2"},
    {"hypot", "sqrt(x*x+y*y)", "sqrt(x*x+y*y)"},
    {"gauss", "exp(-x*x/2)/sqrt(2*pi)", "exp(-x*x/2)/sqrt(2*pi)"},
    {"if", "if(x>0.5, ln(x+1), abs(x-3))", "x>0.5 ? ln(x+1) : abs(x-3)"},
    {"minmax", "min(x,y)+max(y,z)", "min(x,y)+max(y,z)"},
    {"powers", "2^3^2+x^3", "2^3^2+x^3"},
    {"long", "((x+y)*(x-y)+z*z)/((x*x)+(y*y)+1)+sin(x)^2+cos(y)^2-tan(z/10)",
     "((x+y)*(x-y)+z*z)/((x*x)+(y*y)+1)+sin(x)^2+cos(y)^2-tan(z/10)"},
};

using TNative = std::complex<long double>;
using TNativeCode = TNative (*)(TNative x, TNative y, TNative z);

struct TComplexBenchCase {
  const char* name;
  const char* text;
  TNativeCode native;  // the same expression written by hand in C++
};

constexpr TNative I{0, 1};

constexpr TComplexBenchCase ComplexCases[] = {
    {"trig", "sin(x)*cos(x)+x^2",
     [](TNative x, TNative, TNative) { return std::sin(x) * std::cos(x) + x * x; }},
    {"exp_ix", "exp(i*x)", [](TNative x, TNative, TNative) { return std::exp(I * x); }},
    {"sqrt_quotient", "sqrt(x*x+1)/(x+i)",
     [](TNative x, TNative, TNative) { return std::sqrt(x * x + 1.0L) / (x + I); }},
    {"linear", "x*100+y*10+z",
     [](TNative x, TNative y, TNative z) { return x * 100.0L + y * 10.0L + z; }},
    {"long", "((x+y)*(x-y)+z*z)/((x*x)+(y*y)+1)+sin(x)^2+cos(y)^2-tan(z/10)",
     [](TNative x, TNative y, TNative z) {
       const TNative s = std::sin(x), c = std::cos(y);
       return ((x + y) * (x - y) + z * z) / ((x * x) + (y * y) + 1.0L) + s * s + c * c -
              std::tan(z / 10.0L);
     }},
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

// Either evaluator of a mode over one parsed tree: the program compiled from
// it, or the reference walk over the tree itself.
struct TRealProgramRun {
  TRealProgram program;
  explicit TRealProgramRun(const TExprNode* root) : program(CompileReal(root)) {}
  double operator()(double x, double y, double z) { return EvaluateReal(program, x, y, z); }
};

struct TRealWalkRun {
  const TExprNode* root;
  explicit TRealWalkRun(const TExprNode* r) : root(r) {}
  double operator()(double x, double y, double z) const {
    return reference::EvaluateReal(root, x, y, z);
  }
};

struct TComplexProgramRun {
  TComplexProgram program;
  explicit TComplexProgramRun(const TExprNode* root) : program(CompileComplex(root)) {}
  TComplex operator()(TComplex x, TComplex y, TComplex z) {
    return EvaluateComplex(program, x, y, z);
  }
};

struct TComplexWalkRun {
  const TExprNode* root;
  explicit TComplexWalkRun(const TExprNode* r) : root(r) {}
  TComplex operator()(TComplex x, TComplex y, TComplex z) const {
    return reference::EvaluateComplex(root, x, y, z);
  }
};

void ReportFaults(benchmark::State& state) {
  if (RaisedFpFault() != TFpFault::fpNone) state.SkipWithError("an unguarded fault was raised");
  else if (EvalError.Flag) state.SkipWithError(EvalError.Message);
}

template <typename TRun>
void RealFixed(benchmark::State& state, const char* text) {
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmReal, text, tree)) return;
  TRun run(tree.Root);
  for (auto _ : state) benchmark::DoNotOptimize(run(FixedX, FixedY, FixedZ));
  ReportFaults(state);
}

template <typename TRun>
void RealVarying(benchmark::State& state, const char* text) {
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmReal, text, tree)) return;
  TRun run(tree.Root);
  const auto values = VaryingValues();
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run(values[k], FixedY, FixedZ));
    k = (k + 1) % VaryingCount;
  }
  ReportFaults(state);
}

const TComplex FixedComplexX{FixedX, 0.2}, FixedComplexY{FixedY, -0.4}, FixedComplexZ{FixedZ, 0};

template <typename TRun>
void ComplexFixed(benchmark::State& state, const char* text) {
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmComplex, text, tree)) return;
  TRun run(tree.Root);
  for (auto _ : state) benchmark::DoNotOptimize(run(FixedComplexX, FixedComplexY, FixedComplexZ));
  ReportFaults(state);
}

template <typename TRun>
void ComplexVarying(benchmark::State& state, const char* text) {
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmComplex, text, tree)) return;
  TRun run(tree.Root);
  const auto values = VaryingValues();
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run(MakeComplex(values[k], 0.2), FixedComplexY, FixedComplexZ));
    k = (k + 1) % VaryingCount;
  }
  ReportFaults(state);
}

// The native code takes the doubles of the values, computes in extended and
// rounds to doubles at the end, as a caller of it would store the result.
TNative Native(TComplex z) { return {z.re, z.im}; }
TComplex Stored(TNative z) { return {static_cast<double>(z.real()), static_cast<double>(z.imag())}; }

// The native code's value must lie near the engine's, or the pair compares
// two different computations.
bool PrepareNative(benchmark::State& state, const TComplexBenchCase& c) {
  TExprTree tree = ParseExpression(TNumberMode::nmComplex, c.text, "xyz");
  TComplexProgram program = CompileComplex(tree.Root);
  const TComplex ours = EvaluateComplex(program, FixedComplexX, FixedComplexY, FixedComplexZ);
  const TComplex theirs =
      Stored(c.native(Native(FixedComplexX), Native(FixedComplexY), Native(FixedComplexZ)));
  if (!(std::hypot(ours.re - theirs.re, ours.im - theirs.im) <= 1e-9 * (1 + std::hypot(ours.re, ours.im)))) {
    state.SkipWithError("the native value differs from the engine's");
    return false;
  }
  return true;
}

void NativeFixed(benchmark::State& state, const TComplexBenchCase* c) {
  if (!PrepareNative(state, *c)) return;
  TComplex x = FixedComplexX, y = FixedComplexY, z = FixedComplexZ;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(Stored(c->native(Native(x), Native(y), Native(z))));
  }
}

void NativeVarying(benchmark::State& state, const TComplexBenchCase* c) {
  if (!PrepareNative(state, *c)) return;
  const auto values = VaryingValues();
  int k = 0;
  for (auto _ : state) {
    const TComplex x = MakeComplex(values[k], 0.2);
    benchmark::DoNotOptimize(Stored(c->native(Native(x), Native(FixedComplexY), Native(FixedComplexZ))));
    k = (k + 1) % VaryingCount;
  }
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
    TRealProgram program = CompileReal(tree.Root);
    const double ours = EvaluateReal(program, FixedX, FixedY, FixedZ);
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
// [0, 1], and the integral, side by side in alternate rounds (SideBySide.h):
// its time per point against one evaluation, both from the same stretch of
// the machine's time. The ratio is the median round's.
std::array<double, SimpsonPoints> SamplePoints() {
  std::array<double, SimpsonPoints> points{};
  for (int k = 0; k < SimpsonPoints; ++k) points[k] = static_cast<double>(k) / (SimpsonPoints - 1);
  return points;
}

constexpr int SimpsonRounds = 500;
TSideBySide RealSimpsonTimes, ComplexSimpsonTimes;  // the integrand's round first

template <typename TRun, typename TValue>
void SimpsonSideBySide(benchmark::State& state, TNumberMode mode, TSideBySide& times) {
  const std::string text =
      "simpson(" + std::string(Integrand) + ", 0, 1, " + std::to_string(SimpsonCount) + ", x)";
  TExprTree integrand, integral;
  if (!Prepare(state, mode, Integrand, integrand) || !Prepare(state, mode, text.c_str(), integral))
    return;
  TRun alone(integrand.Root), whole(integral.Root);
  const auto samples = SamplePoints();
  std::array<TValue, SimpsonPoints> points{};
  for (int k = 0; k < SimpsonPoints; ++k) points[k] = TValue{samples[k]};
  TimeSideBySide(
      state, times,
      [&] {
        for (const TValue& x : points) benchmark::DoNotOptimize(alone(x, TValue{}, TValue{}));
      },
      [&] { benchmark::DoNotOptimize(whole(TValue{}, TValue{}, TValue{})); });
  state.counters["integrand_ns"] = times.FirstNs / SimpsonPoints;
  state.counters["per_point_ns"] = times.SecondNs / SimpsonPoints;
  state.counters["ratio"] = times.Ratio();
  ReportFaults(state);
}

// x+x+...+x of `terms` terms, through the whole course of one command:
// parse, compile, one evaluation. Its time per term stays flat.
constexpr int FlatSumSizes[] = {1000, 10000, 100000, 1000000};

// Fresh memory pages the process took per 1000 terms, by benchmark name: the
// part of a flat sum's time that is the system's, not the engine's. Once the
// freed memory is more than the C library keeps, each parse takes all its
// pages anew (about 120 bytes a term), and a page costs microseconds.
std::map<std::string, double> FlatSumFaults;

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void FlatSum(benchmark::State& state, TNumberMode mode) {
  const int terms = static_cast<int>(state.range(0));
  std::string text = "x";
  text.reserve(2 * static_cast<std::size_t>(terms));
  for (int k = 1; k < terms; ++k) text += "+x";
  const long faultsBefore = MinorFaults();
  for (auto _ : state) {
    TExprTree tree = ParseExpression(mode, text, "x");
    if (mode == TNumberMode::nmReal) {
      TRealProgram program = CompileReal(tree.Root);
      benchmark::DoNotOptimize(EvaluateReal(program, 1, 0, 0));
    } else {
      TComplexProgram program = CompileComplex(tree.Root);
      benchmark::DoNotOptimize(EvaluateComplex(program, {1, 1}, {}, {}));
    }
  }
  const double faults = 1000.0 * static_cast<double>(MinorFaults() - faultsBefore) /
                        (static_cast<double>(state.iterations()) * terms);
  const char* modeName = mode == TNumberMode::nmReal ? "real" : "complex";
  FlatSumFaults[std::string("flatsum/") + modeName + "/" + std::to_string(terms)] = faults;
  state.counters["faults_per_1000"] = faults;
  state.counters["per_term"] = benchmark::Counter(
      terms, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RegisterAll() {
  for (const TRealBenchCase& c : RealCases) {
    for (const char* values : {"fixed", "varying"}) {
      const bool fixed = std::string(values) == "fixed";
      const std::string tail = std::string(values) + "/" + c.name;
      benchmark::RegisterBenchmark(("real/" + tail).c_str(),
                                   fixed ? RealFixed<TRealProgramRun> : RealVarying<TRealProgramRun>,
                                   c.text);
      benchmark::RegisterBenchmark(("walk/" + tail).c_str(),
                                   fixed ? RealFixed<TRealWalkRun> : RealVarying<TRealWalkRun>, c.text);
      benchmark::RegisterBenchmark(("muparser/" + tail).c_str(),
                                   fixed ? MuparserFixed : MuparserVarying, &c);
    }
  }
  for (const TComplexBenchCase& c : ComplexCases) {
    for (const char* values : {"fixed", "varying"}) {
      const bool fixed = std::string(values) == "fixed";
      const std::string tail = std::string(values) + "/" + c.name;
      benchmark::RegisterBenchmark(
          ("complex/" + tail).c_str(),
          fixed ? ComplexFixed<TComplexProgramRun> : ComplexVarying<TComplexProgramRun>, c.text);
      benchmark::RegisterBenchmark(
          ("complexwalk/" + tail).c_str(),
          fixed ? ComplexFixed<TComplexWalkRun> : ComplexVarying<TComplexWalkRun>, c.text);
      benchmark::RegisterBenchmark(("native/" + tail).c_str(), fixed ? NativeFixed : NativeVarying,
                                   &c);
    }
  }
  benchmark::RegisterBenchmark("real/simpson", SimpsonSideBySide<TRealProgramRun, double>,
                               TNumberMode::nmReal, std::ref(RealSimpsonTimes))
      ->Iterations(SimpsonRounds)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("complex/simpson", SimpsonSideBySide<TComplexProgramRun, TComplex>,
                               TNumberMode::nmComplex, std::ref(ComplexSimpsonTimes))
      ->Iterations(SimpsonRounds)
      ->Unit(benchmark::kMicrosecond);
  for (const int terms : FlatSumSizes) {
    benchmark::RegisterBenchmark("flatsum/real", FlatSum, TNumberMode::nmReal)->Arg(terms);
    benchmark::RegisterBenchmark("flatsum/complex", FlatSum, TNumberMode::nmComplex)->Arg(terms);
  }
}

// One closing table: per expression Veltrix's ns, the other's ns and their
// ratio, the reference walk's ns and the speed-up over it, and the geometric
// means of the ratio and the speed-up over the set.
template <typename TCase, std::size_t N>
void PrintTable(const std::map<std::string, double>& ns, const TCase (&cases)[N],
                const char* ours, const char* walk, const char* other, const char* otherName) {
  for (const char* values : {"fixed", "varying"}) {
    std::printf("\nVeltrix %s / %s, values %s\n%-14s %11s %11s %7s %10s %9s\n", ours, otherName,
                values, "expression", "Veltrix ns", (std::string(otherName) + " ns").c_str(),
                "ratio", "walk ns", "speed-up");
    double logRatio = 0, logSpeedUp = 0;
    int count = 0;
    for (const TCase& c : cases) {
      const std::string tail = std::string("/") + values + "/" + c.name;
      const auto a = ns.find(ours + tail), b = ns.find(other + tail), w = ns.find(walk + tail);
      if (a == ns.end() || b == ns.end() || w == ns.end()) continue;
      const double ratio = a->second / b->second, speedUp = w->second / a->second;
      std::printf("%-14s %11.1f %11.1f %7.2f %10.1f %9.2f\n", c.name, a->second, b->second, ratio,
                  w->second, speedUp);
      logRatio += std::log(ratio);
      logSpeedUp += std::log(speedUp);
      ++count;
    }
    if (count > 0)
      std::printf("%-14s %11s %11s %7.2f %10s %9.2f\n", "geomean", "", "", std::exp(logRatio / count),
                  "", std::exp(logSpeedUp / count));
  }
}

void PrintComparison(const std::map<std::string, double>& ns) {
  PrintTable(ns, RealCases, "real", "walk", "muparser", "muparser");
  PrintTable(ns, ComplexCases, "complex", "complexwalk", "native", "native");
  std::printf("\n");
  for (const auto& [mode, times] :
       {std::pair{"real", &RealSimpsonTimes}, std::pair{"complex", &ComplexSimpsonTimes}}) {
    if (!times->Ratios.empty())
      std::printf("%s simpson per point / one evaluation of the integrand: %.2f\n", mode,
                  times->Ratio());
  }
  std::printf("\nflat sums x+x+...+x, parse + compile + evaluate, ns per term"
              " (and fresh memory pages per 1000 terms)\n%-8s", "terms");
  for (const int terms : FlatSumSizes) std::printf(" %9d", terms);
  for (const char* mode : {"real", "complex"}) {
    for (const bool faults : {false, true}) {
      std::printf("\n%-8s", faults ? "  pages" : mode);
      for (const int terms : FlatSumSizes) {
        const std::string name = std::string("flatsum/") + mode + "/" + std::to_string(terms);
        if (faults) {
          const auto f = FlatSumFaults.find(name);
          std::printf(" %9.1f", f == FlatSumFaults.end() ? 0.0 : f->second);
        } else {
          const auto t = ns.find(name);
          std::printf(" %9.1f", t == ns.end() ? 0.0 : t->second / terms);
        }
      }
    }
  }
  std::printf("\n");
}

}  // namespace
}  // namespace veltrix

int main(int argc, char** argv) {
  return veltrix::RunWithClosingTable(argc, argv, veltrix::RegisterAll, veltrix::PrintComparison);
}
