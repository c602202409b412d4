// What libveltrix adds to an evaluation: the time of one vx_evaluate beside
// the same steps on the engine directly (the program on its frame, the
// evaluation error and the flags cleared, the flags checked after it, as in
// one repetition of the Evaluate command), with the default floating-point environment and with a
// caller's single precision and unmasked overflow, which the library must
// set aside and restore; and vx_evaluate_many's time per row, which pays
// that once per call. The closing table gives the differences.
#include <benchmark/benchmark.h>
#include <veltrix/veltrix.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "CollectingReporter.h"
#include "EvalError.h"
#include "FpFaults.h"
#include "ModePieces.h"

namespace veltrix {
namespace {

struct TCase {
  const char* name;
  const char* text;
};
constexpr TCase Cases[] = {{"tiny", "x*x+1"}, {"trig", "sin(x)*cos(x)+x^2"}};

// The x87 control word and MXCSR of a caller that computes in single
// precision with overflow unmasked on both units.
constexpr std::uint16_t CallerControl = 0x0077;
constexpr std::uint32_t CallerMxcsr = 0x1B80;
constexpr std::uint16_t DefaultControl = 0x037F;
constexpr std::uint32_t DefaultMxcsr = 0x1F80;

void LoadEnvironment(std::uint16_t control, std::uint32_t mxcsr) {
  asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(control), "m"(mxcsr) : "memory");
}

// The steps vx_evaluate takes inside the library, on the engine linked here.
void Engine(benchmark::State& state, const char* text) {
  TCheckedParse parse = ParseChecked(TNumberMode::nmReal, text, "x");
  const TRealProgram program = CompileReal(parse.Tree.Root);
  TRealFrame frame(program);
  const TValues<TRealPieces> values = {0.75, 0, 0};
  for (auto _ : state) {
    EvalError.Flag = false;
    LoadEnvironment(DefaultControl, DefaultMxcsr);  // the flags cleared at least cost
    const double value = EvaluateTree<TRealPieces>(program, values, frame);
    const TFpFault fault =
        AnyFpFaultFlag() ? EvaluationFault<TRealPieces>(program, values, frame) : TFpFault::fpNone;
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(fault);
  }
}

void Library(benchmark::State& state, const char* text, bool caller) {
  vx_expression* e = vx_parse(VX_REAL, "x", text, std::char_traits<char>::length(text));
  const vx_value x{0.75, 0}, zero{0, 0};
  if (caller) LoadEnvironment(CallerControl, CallerMxcsr);
  for (auto _ : state) benchmark::DoNotOptimize(vx_evaluate(e, x, zero, zero));
  LoadEnvironment(DefaultControl, DefaultMxcsr);
  vx_free(e);
}

constexpr std::size_t ManyRows = 1000;
constexpr int Repetitions = 5;

void LibraryMany(benchmark::State& state, const char* text) {
  vx_expression* e = vx_parse(VX_REAL, "x", text, std::char_traits<char>::length(text));
  std::vector<vx_value> values(3 * ManyRows, vx_value{0, 0});
  for (std::size_t k = 0; k < ManyRows; ++k) values[3 * k] = {0.75, 0};
  std::vector<vx_result> results(ManyRows);
  for (auto _ : state)
    benchmark::DoNotOptimize(vx_evaluate_many(e, ManyRows, values.data(), results.data(), 1));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ManyRows));
  vx_free(e);
}

// The least that an evaluation over columns can cost: the engine's program
// on its frame in a plain loop over the column, the flags read once per 32
// points, each point's four fields written (none of its points faults).
void EngineColumns(benchmark::State& state, const char* text) {
  TCheckedParse parse = ParseChecked(TNumberMode::nmReal, text, "x");
  const TRealProgram program = CompileReal(parse.Tree.Root);
  TRealFrame frame(program);
  const std::vector<double> x(ManyRows, 0.75);
  std::vector<double> value(ManyRows);
  std::vector<unsigned char> status(ManyRows), fault(ManyRows);
  std::vector<signed char> error(ManyRows);
  for (auto _ : state) {
    LoadEnvironment(DefaultControl, DefaultMxcsr);
    for (std::size_t run = 0; run < ManyRows; run += 32) {
      for (std::size_t k = run; k < std::min(ManyRows, run + 32); ++k) {
        EvalError.Flag = false;
        value[k] = EvaluateTree<TRealPieces>(program, {x[k], 0, 0}, frame);
        status[k] = EvalError.Flag ? 1 : 0;
        error[k] = EvalError.Flag ? 0 : -1;
        fault[k] = 0;
      }
      benchmark::DoNotOptimize(AnyFpFaultFlag());
    }
    benchmark::DoNotOptimize(value.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ManyRows));
}

// The same points as LibraryMany's, held in a column with their results in
// an array per field, as the Python module hands NumPy's buffers over.
void LibraryColumns(benchmark::State& state, const char* text) {
  vx_expression* e = vx_parse(VX_REAL, "x", text, std::char_traits<char>::length(text));
  const std::vector<double> x(ManyRows, 0.75);
  const double* values[3] = {x.data(), nullptr, nullptr};
  const std::ptrdiff_t strides[3] = {sizeof(double), 0, 0};
  std::vector<double> value(ManyRows);
  std::vector<unsigned char> status(ManyRows), fault(ManyRows);
  std::vector<signed char> error(ManyRows);
  for (auto _ : state)
    benchmark::DoNotOptimize(vx_evaluate_columns(e, ManyRows, values, strides, value.data(),
                                                 status.data(), error.data(), fault.data(), 1,
                                                 nullptr));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ManyRows));
  vx_free(e);
}

std::string Name(const char* what, const TCase& c) { return std::string(what) + "/" + c.name; }

void RegisterAll() {
  for (const TCase& c : Cases) {
    benchmark::RegisterBenchmark(Name("engine", c).c_str(), Engine, c.text)->Repetitions(Repetitions);
    benchmark::RegisterBenchmark(Name("vx_evaluate", c).c_str(), Library, c.text, false)
        ->Repetitions(Repetitions);
    benchmark::RegisterBenchmark(Name("vx_evaluate_caller_env", c).c_str(), Library, c.text, true)
        ->Repetitions(Repetitions);
    benchmark::RegisterBenchmark(Name("vx_evaluate_many_1000", c).c_str(), LibraryMany, c.text)
        ->Repetitions(Repetitions);
    benchmark::RegisterBenchmark(Name("vx_evaluate_columns_1000", c).c_str(), LibraryColumns,
                                 c.text)
        ->Repetitions(Repetitions);
    benchmark::RegisterBenchmark(Name("engine_columns_1000", c).c_str(), EngineColumns, c.text)
        ->Repetitions(Repetitions);
  }
}

void ClosingTable(const std::map<std::string, double>& ns) {
  std::printf("\nns per evaluation (least of the repetitions); the library's cost over the engine\n");
  std::printf("%-6s %9s %12s %14s %12s %14s %12s %16s %16s\n", "case", "engine", "vx_evaluate",
              "over engine", "caller env", "over engine", "many (row)", "columns (point)",
              "engine's loop");
  for (const TCase& c : Cases) {
    const auto at = [&](const char* what) {
      const auto found = ns.find(Name(what, c) + "/repeats:" + std::to_string(Repetitions));
      return found == ns.end() ? 0.0 : found->second;
    };
    const double engine = at("engine"), one = at("vx_evaluate"), caller = at("vx_evaluate_caller_env");
    const double row = at("vx_evaluate_many_1000") / ManyRows;
    const double point = at("vx_evaluate_columns_1000") / ManyRows;
    const double loop = at("engine_columns_1000") / ManyRows;
    std::printf("%-6s %9.1f %12.1f %+14.1f %12.1f %+14.1f %12.1f %16.1f %16.1f\n", c.name, engine,
                one, one - engine, caller, caller - engine, row, point, loop);
  }
}

}  // namespace
}  // namespace veltrix

int main(int argc, char** argv) {
  return veltrix::RunWithClosingTable(argc, argv, veltrix::RegisterAll, veltrix::ClosingTable);
}
