// Evaluation speed: each expression is parsed and compiled once and its
// program evaluated many times, as the repetitions of one Evaluate command
// are. Each case times, in the same rounds, the program, the reference walk
// (the recursive evaluator the programs replaced) over the same tree, and
// the other: muparser for the real cases, the expression written as native
// C++ on std::complex<long double> for the complex ones; its times are of
// one evaluation. The simpson cases time the integrand alone and the
// integral in alternate rounds, for the cost per sample point against one
// evaluation of the integrand; the flat sums the time of parse, compilation
// and one evaluation against their length. Closing tables give the ratios
// and geometric means.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "CollectingReporter.h"
#include "ComplexArith.h"
#include "ComplexFunctions.h"
#include "EvalError.h"
#include "FastFunctions.h"
#include "FpFaults.h"
#include "ParseErrors.h"
#include "Parser.h"
#include "Program.h"
#include "RealFunctions.h"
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

// The two cases with a constant that muparser computes once, when it
// parses (2^3^2, sqrt(2*pi)), with the constant written out in both texts:
// a third table gives the set as muparser runs it, these in place of the
// originals.
constexpr TRealBenchCase FoldedCases[] = {
    {"powers", "512+x^3", "512+x^3"},
    {"gauss", "exp(-x*x/2)/2.5066282746310002", "exp(-x*x/2)/2.5066282746310002"},
};

bool IsFolded(const char* name) {
  for (const TRealBenchCase& c : FoldedCases)
    if (std::string(c.name) == name) return true;
  return false;
}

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

// The limit: each expression written by hand in C++ with the engine's
// semantics, node for node in the program's order: every node's value
// computed in extended and stored to a double, the engine's own functions,
// the literals read from memory that the compiler cannot see into, nothing
// folded. What the machine code can at best come to.
namespace limit {

// The literals, read through a pointer the compiler knows nothing of.
struct TLiterals {
  double values[8];
};
const TLiterals RealLiterals{{100, 10, 1, 2, 0.5, 3, 3.141592653589793, 0}};
enum : int { L100, L10, L1, L2, LHalf, L3, LPi };

const double* Literals() {
  const double* l = RealLiterals.values;
  asm("" : "+r"(l));
  return l;
}

inline double Add(double a, double b) { return static_cast<double>(TExtended{a} + b); }
inline double Sub(double a, double b) { return static_cast<double>(TExtended{a} - b); }
inline double Mul(double a, double b) { return static_cast<double>(TExtended{a} * b); }

double Linear(double x, double y, double z) {
  const double* l = Literals();
  return Add(Add(Mul(x, l[L100]), Mul(y, l[L10])), z);
}
double Rational(double x, double, double) {
  const double* l = Literals();
  return RealDiv(Mul(Add(x, l[L1]), Sub(x, l[L1])), Add(Mul(x, x), l[L2]));
}
double Trig(double x, double, double) {
  return Add(Mul(fast::SinOf(x), fast::CosOf(x)), RealIntegerPower(x, 2));
}
double Hypot(double x, double y, double) { return RealSqrt(Add(Mul(x, x), Mul(y, y))); }
double Gauss(double x, double, double) {
  const double* l = Literals();
  return RealDiv(RealExp(RealDiv(Mul(-x, x), l[L2])), RealSqrt(Mul(l[L2], l[LPi])));
}
double If(double x, double, double) {
  const double* l = Literals();
  if (TExtended{x} > l[LHalf]) return RealLn(Add(x, l[L1]));
  return std::fabs(Sub(x, l[L3]));
}
double MinMax(double x, double y, double z) { return Add(RealMin(x, y), RealMax(y, z)); }
double Powers(double x, double, double) {
  const double* l = Literals();
  return Add(RealPower(l[L2], RealIntegerPower(l[L3], 2)), RealIntegerPower(x, 3));
}
double Long(double x, double y, double z) {
  const double* l = Literals();
  const double quotient = RealDiv(Add(Mul(Add(x, y), Sub(x, y)), Mul(z, z)),
                                  Add(Add(Mul(x, x), Mul(y, y)), l[L1]));
  return Sub(Add(Add(quotient, RealIntegerPower(fast::SinOf(x), 2)),
                 RealIntegerPower(fast::CosOf(y), 2)),
             RealTan(RealDiv(z, l[L10])));
}

// Complex mode computes the right operand of the arithmetic first.
const TComplex ComplexLiterals[] = {{2, 0}, {0, 1}, {1, 0}, {100, 0}, {10, 0}};
enum : int { C2, CI, C1, C100, C10 };

const TComplex* Constants() {
  const TComplex* c = ComplexLiterals;
  asm("" : "+r"(c));
  return c;
}

TComplex ComplexTrig(TComplex x, TComplex, TComplex) {
  const TComplex* c = Constants();
  const TComplex square = ComplexPower(x, c[C2]);
  const TComplex cosine = ComplexCos(x);
  return ComplexAdd(ComplexMul(ComplexSin(x), cosine), square);
}
TComplex ComplexExpIx(TComplex x, TComplex, TComplex) {
  const TComplex* c = Constants();
  return ComplexExp(ComplexMul(c[CI], x));
}
TComplex ComplexSqrtQuotient(TComplex x, TComplex, TComplex) {
  const TComplex* c = Constants();
  const TComplex denominator = ComplexAdd(x, c[CI]);
  return ComplexDiv(ComplexSqrt(ComplexAdd(ComplexMul(x, x), c[C1])), denominator);
}
TComplex ComplexLinear(TComplex x, TComplex y, TComplex z) {
  const TComplex* c = Constants();
  const TComplex second = ComplexMul(y, c[C10]);
  return ComplexAdd(ComplexAdd(ComplexMul(x, c[C100]), second), z);
}
TComplex ComplexLong(TComplex x, TComplex y, TComplex z) {
  const TComplex* c = Constants();
  const TComplex tangent = ComplexTan(ComplexDiv(z, c[C10]));
  const TComplex cosine = ComplexPower(ComplexCos(y), c[C2]);
  const TComplex sine = ComplexPower(ComplexSin(x), c[C2]);
  const TComplex below = ComplexAdd(ComplexAdd(ComplexMul(x, x), ComplexMul(y, y)), c[C1]);
  const TComplex zz = ComplexMul(z, z);
  const TComplex difference = ComplexSub(x, y);
  const TComplex above = ComplexAdd(ComplexMul(ComplexAdd(x, y), difference), zz);
  return ComplexSub(ComplexAdd(ComplexAdd(ComplexDiv(above, below), sine), cosine), tangent);
}

}  // namespace limit

using TRealLimit = double (*)(double, double, double);
using TComplexLimit = TComplex (*)(TComplex, TComplex, TComplex);
// By the cases' names, in the order of RealCases and ComplexCases.
constexpr TRealLimit RealLimits[] = {limit::Linear, limit::Rational, limit::Trig,
                                     limit::Hypot,  limit::Gauss,    limit::If,
                                     limit::MinMax, limit::Powers,   limit::Long};
constexpr TComplexLimit ComplexLimits[] = {limit::ComplexTrig, limit::ComplexExpIx,
                                           limit::ComplexSqrtQuotient, limit::ComplexLinear,
                                           limit::ComplexLong};
static_assert(std::size(RealLimits) == std::size(RealCases));
static_assert(std::size(ComplexLimits) == std::size(ComplexCases));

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

const TComplex FixedComplexX{FixedX, 0.2}, FixedComplexY{FixedY, -0.4}, FixedComplexZ{FixedZ, 0};

// The first variable's value at the k-th evaluation of a round: the fixed
// one, or the varying ones in turn.
struct TValues {
  bool fixed;
  std::array<double, VaryingCount> varying = VaryingValues();
  double X(int k) const { return fixed ? FixedX : varying[k % VaryingCount]; }
  TComplex ComplexX(int k) const { return fixed ? FixedComplexX : MakeComplex(varying[k % VaryingCount], 0.2); }
};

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

// Veltrix's program, the reference walk and the other (muparser or the
// native code) in the same rounds (SideBySide.h), each round
// RoundEvaluations evaluations of each, so that the ratios compare times of
// the same stretch of the machine's time. Kept by benchmark name.
constexpr int RoundEvaluations = 512;
constexpr int VersusRounds = 200;
enum TPiece : std::size_t { pcVeltrix, pcWalk, pcOther, pcLimit };
std::map<std::string, TRounds<4>> Versus;

template <typename FVeltrix, typename FWalk, typename FOther, typename FLimit>
void TimeVersus(benchmark::State& state, TRounds<4>& rounds, FVeltrix veltrix, FWalk walk, FOther other,
                FLimit limit) {
  const auto round = [](auto& one) {
    return [&one] {
      for (int k = 0; k < RoundEvaluations; ++k) one(k);
    };
  };
  TimeInRounds(state, rounds, round(veltrix), round(walk), round(other), round(limit));
  state.counters["veltrix_ns"] = rounds.Median(pcVeltrix) / RoundEvaluations;
  state.counters["other_ns"] = rounds.Median(pcOther) / RoundEvaluations;
  state.counters["ratio"] = rounds.MedianRatio(pcVeltrix, pcOther);
  state.counters["speed_up"] = rounds.MedianRatio(pcWalk, pcVeltrix);
  state.counters["limit_ratio"] = rounds.MedianRatio(pcVeltrix, pcLimit);
  ReportFaults(state);
}

// The hand-written code of a case, or none (the folded cases have none).
template <typename TCase, std::size_t N, typename TLimit>
TLimit LimitOf(const TCase* c, const TCase (&cases)[N], const TLimit (&limits)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (c == &cases[i]) return limits[i];
  return nullptr;
}

// The hand-written value must be the engine's to the bit, or the two
// compute different things.
template <typename TValue>
bool SameLimit(benchmark::State& state, TValue ours, TValue theirs) {
  if (std::memcmp(&ours, &theirs, sizeof ours) == 0) return true;
  state.SkipWithError("the hand-written value differs from the engine's");
  return false;
}

void RealVersus(benchmark::State& state, const TRealBenchCase* c, bool fixed, TRounds<4>* rounds) {
  TExprTree tree;
  TMuparser m;
  if (!Prepare(state, TNumberMode::nmReal, c->text, tree) || !PrepareMuparser(state, *c, m)) return;
  TRealProgramRun program(tree.Root);
  const TRealWalkRun walk(tree.Root);
  const TValues values{fixed};
  const TRealLimit limit = LimitOf(c, RealCases, RealLimits);
  if (limit != nullptr && !SameLimit(state, program(FixedX, FixedY, FixedZ), limit(FixedX, FixedY, FixedZ)))
    return;
  TimeVersus(
      state, *rounds, [&](int k) { benchmark::DoNotOptimize(program(values.X(k), FixedY, FixedZ)); },
      [&](int k) { benchmark::DoNotOptimize(walk(values.X(k), FixedY, FixedZ)); },
      [&](int k) {
        m.x = values.X(k);
        benchmark::DoNotOptimize(m.parser.Eval());
      },
      [&](int k) {
        if (limit != nullptr) benchmark::DoNotOptimize(limit(values.X(k), FixedY, FixedZ));
      });
}

void ComplexVersus(benchmark::State& state, const TComplexBenchCase* c, bool fixed, TRounds<4>* rounds) {
  TExprTree tree;
  if (!Prepare(state, TNumberMode::nmComplex, c->text, tree) || !PrepareNative(state, *c)) return;
  TComplexProgramRun program(tree.Root);
  const TComplexWalkRun walk(tree.Root);
  const TValues values{fixed};
  const TComplexLimit limit = LimitOf(c, ComplexCases, ComplexLimits);
  if (!SameLimit(state, program(FixedComplexX, FixedComplexY, FixedComplexZ),
                 limit(FixedComplexX, FixedComplexY, FixedComplexZ)))
    return;
  TimeVersus(
      state, *rounds,
      [&](int k) { benchmark::DoNotOptimize(program(values.ComplexX(k), FixedComplexY, FixedComplexZ)); },
      [&](int k) { benchmark::DoNotOptimize(walk(values.ComplexX(k), FixedComplexY, FixedComplexZ)); },
      [&](int k) {
        // Kept opaque, or the compiler would compute the fixed case once.
        TComplex x = values.ComplexX(k);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(Stored(c->native(Native(x), Native(FixedComplexY), Native(FixedComplexZ))));
      },
      [&](int k) { benchmark::DoNotOptimize(limit(values.ComplexX(k), FixedComplexY, FixedComplexZ)); });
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
  TimeInRounds(
      state, times,
      [&] {
        for (const TValue& x : points) benchmark::DoNotOptimize(alone(x, TValue{}, TValue{}));
      },
      [&] { benchmark::DoNotOptimize(whole(TValue{}, TValue{}, TValue{})); });
  state.counters["integrand_ns"] = times.Least(0) / SimpsonPoints;
  state.counters["per_point_ns"] = times.Least(1) / SimpsonPoints;
  state.counters["ratio"] = times.MedianRatio(1, 0);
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

// Parse and compile of each bench expression as a command does it before
// its clock starts: the tree, the program and (in real mode) its machine
// code. Kept by benchmark name with the machine code's bytes.
struct TCompileFigures {
  double parseNs = 0, compileNs = 0;
  std::size_t machineBytes = 0;
};
std::map<std::string, TCompileFigures> CompileTimes;
constexpr int CompileRounds = 2000;

void CompileTime(benchmark::State& state, TNumberMode mode, const char* text, const std::string& name) {
  using TClock = std::chrono::steady_clock;
  std::vector<double> parse, compile;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const TClock::time_point start = TClock::now();
    TExprTree tree = ParseExpression(mode, text, "xyz");
    const TClock::time_point parsed = TClock::now();
    if (mode == TNumberMode::nmReal) {
      TRealProgram program = CompileReal(tree.Root);
      benchmark::DoNotOptimize(program);
      bytes = program.MachineCodeBytes();
    } else {
      TComplexProgram program = CompileComplex(tree.Root);
      benchmark::DoNotOptimize(program);
      bytes = program.MachineCodeBytes();
    }
    const TClock::time_point compiled = TClock::now();
    parse.push_back(std::chrono::duration<double, std::nano>(parsed - start).count());
    compile.push_back(std::chrono::duration<double, std::nano>(compiled - parsed).count());
  }
  const auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  CompileTimes[name] = {median(parse), median(compile), bytes};
}

void RegisterAll() {
  // Registered with a map's node, which never moves.
  const auto versus = [](const std::string& name, auto run, const auto* c, bool fixed) {
    benchmark::RegisterBenchmark(name.c_str(), run, c, fixed, &Versus[name])
        ->Iterations(VersusRounds)
        ->Unit(benchmark::kMicrosecond);
  };
  for (const char* values : {"fixed", "varying"}) {
    const bool fixed = std::string(values) == "fixed";
    for (const TRealBenchCase& c : RealCases)
      versus(std::string("real/") + values + "/" + c.name, RealVersus, &c, fixed);
    for (const TRealBenchCase& c : FoldedCases)
      versus(std::string("folded/") + values + "/" + c.name, RealVersus, &c, fixed);
    for (const TComplexBenchCase& c : ComplexCases)
      versus(std::string("complex/") + values + "/" + c.name, ComplexVersus, &c, fixed);
  }
  benchmark::RegisterBenchmark("real/simpson", SimpsonSideBySide<TRealProgramRun, double>,
                               TNumberMode::nmReal, std::ref(RealSimpsonTimes))
      ->Iterations(SimpsonRounds)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("complex/simpson", SimpsonSideBySide<TComplexProgramRun, TComplex>,
                               TNumberMode::nmComplex, std::ref(ComplexSimpsonTimes))
      ->Iterations(SimpsonRounds)
      ->Unit(benchmark::kMicrosecond);
  for (const TRealBenchCase& c : RealCases) {
    const std::string name = std::string("compile/real/") + c.name;
    benchmark::RegisterBenchmark(name.c_str(), CompileTime, TNumberMode::nmReal, c.text, name)
        ->Iterations(CompileRounds);
  }
  for (const TComplexBenchCase& c : ComplexCases) {
    const std::string name = std::string("compile/complex/") + c.name;
    benchmark::RegisterBenchmark(name.c_str(), CompileTime, TNumberMode::nmComplex, c.text, name)
        ->Iterations(CompileRounds);
  }
  for (const int terms : FlatSumSizes) {
    benchmark::RegisterBenchmark("flatsum/real", FlatSum, TNumberMode::nmReal)->Arg(terms);
    benchmark::RegisterBenchmark("flatsum/complex", FlatSum, TNumberMode::nmComplex)->Arg(terms);
  }
}

// One closing table: per expression the median round's ns of Veltrix and of
// the other, the median of their ratio over the rounds, the reference
// walk's ns and the median speed-up over it, and the geometric means of the
// ratio and the speed-up over the set. Folded, the cases of FoldedCases run
// in their folded form.
template <typename TCase, std::size_t N>
void PrintTable(const TCase (&cases)[N], const char* ours, const char* otherName, bool folded = false,
                TPiece other = pcOther) {
  for (const char* values : {"fixed", "varying"}) {
    std::printf("\nVeltrix %s / %s, values %s, in the same rounds%s\n%-16s %11s %11s %7s %10s %9s\n", ours,
                otherName, values, folded ? ", the constants muparser folds written out" : "", "expression",
                "Veltrix ns", (std::string(otherName) + " ns").c_str(), "ratio", "walk ns", "speed-up");
    double logRatio = 0, logSpeedUp = 0;
    int count = 0;
    for (const TCase& c : cases) {
      const bool substituted = folded && IsFolded(c.name);
      const auto found = Versus.find(std::string(substituted ? "folded" : ours) + "/" + values + "/" + c.name);
      if (found == Versus.end() || found->second.Empty()) continue;
      const TRounds<4>& rounds = found->second;
      const double ratio = rounds.MedianRatio(pcVeltrix, other);
      const double speedUp = rounds.MedianRatio(pcWalk, pcVeltrix);
      std::printf("%-16s %11.1f %11.1f %7.2f %10.1f %9.2f\n",
                  substituted ? (std::string(c.name) + " (folded)").c_str() : c.name,
                  rounds.Median(pcVeltrix) / RoundEvaluations, rounds.Median(other) / RoundEvaluations, ratio,
                  rounds.Median(pcWalk) / RoundEvaluations, speedUp);
      logRatio += std::log(ratio);
      logSpeedUp += std::log(speedUp);
      ++count;
    }
    if (count > 0)
      std::printf("%-16s %11s %11s %7.2f %10s %9.2f\n", "geomean", "", "", std::exp(logRatio / count),
                  "", std::exp(logSpeedUp / count));
  }
}

// How near the hand-written limit comes to the native code, in the same
// rounds: the bound on Veltrix complex / native with the engine's functions.
void PrintLimitAgainstNative() {
  for (const char* values : {"fixed", "varying"}) {
    double logRatio = 0;
    int count = 0;
    std::string each;
    for (const TComplexBenchCase& c : ComplexCases) {
      const auto found = Versus.find(std::string("complex/") + values + "/" + c.name);
      if (found == Versus.end() || found->second.Empty()) continue;
      const double ratio = found->second.MedianRatio(pcLimit, pcOther);
      char text[64];
      std::snprintf(text, sizeof text, "%s%s %.2f", count > 0 ? ", " : "", c.name, ratio);
      each += text;
      logRatio += std::log(ratio);
      ++count;
    }
    if (count > 0)
      std::printf("\ncomplex limit / native, values %s, in the same rounds: %.2f (%s)\n", values,
                  std::exp(logRatio / count), each.c_str());
  }
}

void PrintComparison(const std::map<std::string, double>& ns) {
  PrintTable(RealCases, "real", "muparser");
  PrintTable(RealCases, "real", "muparser", true);
  PrintTable(ComplexCases, "complex", "native");
  PrintTable(RealCases, "real", "limit", false, pcLimit);
  PrintTable(ComplexCases, "complex", "limit", false, pcLimit);
  PrintLimitAgainstNative();
  std::printf("\n");
  for (const auto& [mode, times] :
       {std::pair{"real", &RealSimpsonTimes}, std::pair{"complex", &ComplexSimpsonTimes}}) {
    if (!times->Empty())
      std::printf("%s simpson per point / one evaluation of the integrand: %.2f\n", mode,
                  times->MedianRatio(1, 0));
  }
  if (!CompileTimes.empty()) {
    std::printf("\ncompile time of each expression, the median of %d: parse, compile (with its "
                "machine code), the machine code's bytes\n%-24s %9s %11s %13s\n",
                CompileRounds, "expression", "parse ns", "compile ns", "machine bytes");
    for (const auto& [name, figures] : CompileTimes)
      std::printf("%-24s %9.0f %11.0f %13zu\n", name.substr(std::string("compile/").size()).c_str(),
                  figures.parseNs, figures.compileNs, figures.machineBytes);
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
