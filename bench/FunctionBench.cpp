// The real functions one by one (and the quotient by 1.3), beside the
// library's double functions that a double evaluator would call: "throughput" runs the function over 64
// arguments in 0.05..1.95 that do not depend on one another, "latency" feeds
// each result into the next argument (x + result * 0 is x again), as an
// expression's chain of operations does. Not a test.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "RealFunctions.h"

namespace veltrix {
namespace {

constexpr int ArgumentCount = 64;

std::array<double, ArgumentCount> Arguments() {
  std::array<double, ArgumentCount> values{};
  for (int k = 0; k < ArgumentCount; ++k) values[k] = 0.05 + 1.9 * k / ArgumentCount;
  return values;
}

template <double (*F)(double)>
void Throughput(benchmark::State& state) {
  const auto values = Arguments();
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F(values[k]));
    k = (k + 1) % ArgumentCount;
  }
}

template <double (*F)(double)>
void Latency(benchmark::State& state) {
  const auto values = Arguments();
  double zero = 0;
  benchmark::DoNotOptimize(zero);
  double last = 0;
  int k = 0;
  for (auto _ : state) {
    last = F(values[k] + last * zero);
    k = (k + 1) % ArgumentCount;
  }
  benchmark::DoNotOptimize(last);
}

double Square(double x) { return RealIntegerPower(x, 2); }
double Cube(double x) { return RealIntegerPower(x, 3); }
double SquareRoot(double x) { return RealSqrt(x); }
double Quotient(double x) { return RealDiv(x, 1.3); }
double LibrarySin(double x) { return std::sin(x); }
double LibraryCos(double x) { return std::cos(x); }
double LibraryExp(double x) { return std::exp(x); }
double LibraryLog(double x) { return std::log(x); }
double LibrarySqrt(double x) { return std::sqrt(x); }
double LibraryTan(double x) { return std::tan(x); }
double LibrarySquare(double x) { return x * x; }
double LibraryCube(double x) { return x * x * x; }
double LibraryQuotient(double x) { return x / 1.3; }

#define VELTRIX_FUNCTION(name, f)                      \
  BENCHMARK_TEMPLATE(Throughput, f)->Name("throughput/" name); \
  BENCHMARK_TEMPLATE(Latency, f)->Name("latency/" name)

VELTRIX_FUNCTION("sin", fast::SinOf);
VELTRIX_FUNCTION("cos", fast::CosOf);
VELTRIX_FUNCTION("tan", RealTan);
VELTRIX_FUNCTION("exp", fast::ExpOf);
VELTRIX_FUNCTION("guarded_exp", RealExp);
VELTRIX_FUNCTION("ln", fast::LnOf);
VELTRIX_FUNCTION("guarded_ln", RealLn);
VELTRIX_FUNCTION("sqrt", SquareRoot);
VELTRIX_FUNCTION("square", Square);
VELTRIX_FUNCTION("cube", Cube);
VELTRIX_FUNCTION("quotient", Quotient);
VELTRIX_FUNCTION("library_sin", LibrarySin);
VELTRIX_FUNCTION("library_cos", LibraryCos);
VELTRIX_FUNCTION("library_tan", LibraryTan);
VELTRIX_FUNCTION("library_exp", LibraryExp);
VELTRIX_FUNCTION("library_log", LibraryLog);
VELTRIX_FUNCTION("library_sqrt", LibrarySqrt);
VELTRIX_FUNCTION("library_square", LibrarySquare);
VELTRIX_FUNCTION("library_cube", LibraryCube);
VELTRIX_FUNCTION("library_quotient", LibraryQuotient);

}  // namespace
}  // namespace veltrix

BENCHMARK_MAIN();
