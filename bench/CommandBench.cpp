// The repeat loop of the Evaluate command: one command of many repetitions
// through a window that only holds its fields, timed per repetition, so that
// what the loop adds to each evaluation (the cancel check, the progress
// count) shows against the evaluation itself. One iteration is a command of a
// million repetitions: its milliseconds are the nanoseconds of one.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "EvaluateCommand.h"

namespace veltrix {
namespace {

class TBenchWindow : public TCalculatorWindow {
 public:
  std::map<TField, std::string> Fields;
  TNumberMode ModeValue = TNumberMode::nmReal;

  std::string FieldText(TField field) const override { return Fields.at(field); }
  void SetFieldText(TField field, const std::string& text) override { Fields[field] = text; }
  TNumberMode Mode() const override { return ModeValue; }
  bool MeasureTime() const override { return false; }
  int Decimals() const override { return 3; }
  void SetGridRow(int, const std::string&) override {}
  void ShowMessage(const std::string&, const std::string&) override {}
  void ShowErrorBox(const std::string&) override {}
};

constexpr int Repetitions = 1000000;

void RepeatLoop(benchmark::State& state, TNumberMode mode, const char* text) {
  TBenchWindow window;
  window.ModeValue = mode;
  window.Fields = {{TField::fdExpression, text}, {TField::fdValue1, "0.7"},
                   {TField::fdValue2, "1.3"},    {TField::fdValue3, "2.1"},
                   {TField::fdAnswer, "0"},      {TField::fdRepeatCount, std::to_string(Repetitions)},
                   {TField::fdLetters, "xyz"}};
  TEvaluateCommand command;
#ifndef VELTRIX_BENCH_NO_CANCEL
  TCancelToken cancel{false};
#endif
  for (auto _ : state) {
#ifndef VELTRIX_BENCH_NO_CANCEL
    command.Evaluate(window, &cancel);
#else
    command.Evaluate(window);
#endif
  }
}

BENCHMARK_CAPTURE(RepeatLoop, real_linear, TNumberMode::nmReal, "x*100+y*10+z")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RepeatLoop, real_trig, TNumberMode::nmReal, "sin(x)*cos(x)+x^2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RepeatLoop, complex_linear, TNumberMode::nmComplex, "x*100+y*10+z")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltrix

BENCHMARK_MAIN();
