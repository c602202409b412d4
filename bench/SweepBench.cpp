// Sweeps: the cost of a point against one evaluation, and the speed-up of
// the worker threads. A single-job sweep of the long mixed expression is
// timed per point, with no table and with the text table's formatting, beside
// one evaluation of the same expression as the Evaluate command runs it (and
// all three side by side in the same rounds, with the bound of a text row,
// RowBound.h); a
// sweep of a Simpson integrand is timed with 1, 2, 4, 8 and all jobs. A
// closing table gives the ratio per point and the speed-up per job count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CollectingReporter.h"
#include "EvalError.h"
#include "ModePieces.h"
#include "ParseErrors.h"
#include "RowBound.h"
#include "SideBySide.h"
#include "Sweep.h"
#include "SweepTable.h"

namespace veltrix {
namespace {

// The long mixed expression of the evaluation bench, and its y and z.
constexpr const char* LongText = "((x+y)*(x-y)+z*z)/((x*x)+(y*y)+1)+sin(x)^2+cos(y)^2-tan(z/10)";
constexpr double FixedY = -0.7, FixedZ = 2.5;
constexpr std::int64_t LongPoints = 200000;

constexpr const char* SimpsonText = "simpson(sin(t*x)*exp(-t*t),0,2,100,t)";
constexpr std::int64_t SimpsonPoints = 20000;

// One evaluation as the command runs a repetition, x varying over the range
// the sweep covers.
void LongEvaluation(benchmark::State& state) {
  const TCheckedParse parse = ParseChecked(TNumberMode::nmReal, LongText, "xyz");
  TRealProgram program = TRealPieces::Compile(parse.Tree.Root);
  constexpr int Count = 64;
  std::array<double, Count> xs{};
  for (int k = 0; k < Count; ++k) xs[k] = -2 + 4.0 * k / Count;
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EvaluateTree<TRealPieces>(program, {xs[k], FixedY, FixedZ}));
    k = (k + 1) % Count;
  }
}

TSweepPlan Plan(const char* text, const char* letters, double from, double to, std::int64_t steps,
                int jobs) {
  TSweepPlan plan;
  plan.Mode = TNumberMode::nmReal;
  plan.Expressions = {text};
  plan.Letters = letters;
  plan.Values = {TComplex{0, 0}, TComplex{FixedY, 0}, TComplex{FixedZ, 0}};
  plan.Axes.push_back(TSweepAxis{"x", 0, from, to, steps});
  plan.Jobs = jobs;
  return plan;
}

// Takes the points and keeps nothing; with a table, formats each row as the
// table would and drops it.
class TDiscard final : public TSweepSink {
 public:
  explicit TDiscard(const TSweepTable* table) : Table_(table) {}
  void Format(const TPointResult& point, std::string& row) const override {
    if (Table_ != nullptr) Table_->Format(point, row);
  }
  void Point(const TPointResult& point) override { benchmark::DoNotOptimize(point.Row.size()); }

 private:
  const TSweepTable* Table_;
};

void LongSweep(benchmark::State& state, bool formatted) {
  const TSweepPlan plan = Plan(LongText, "xyz", -2, 2, LongPoints - 1, 1);
  std::ostringstream unused;
  const TSweepTable table(unused, TTableFormat::tfText, TNumberMode::nmReal, 3, {"x"});
  TDiscard sink(formatted ? &table : nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(RunSweep(plan, sink, nullptr, nullptr).Points);
  state.SetItemsProcessed(state.iterations() * LongPoints);
}

// The rows of the bound (RowBound.h), for the points it takes.
class TBoundRows final : public TSweepSink {
 public:
  explicit TBoundRows(const TSweepTable& table) : Table_(table) {}
  void Format(const TPointResult& point, std::string& row) const override {
    if (!BoundRow(point, 3, row)) Table_.Format(point, row);
  }
  void Point(const TPointResult& point) override { benchmark::DoNotOptimize(point.Row.size()); }

 private:
  const TSweepTable& Table_;
};

// Counts the points whose bound row is not the table's.
class TCompareRows final : public TSweepSink {
 public:
  explicit TCompareRows(const TSweepTable& table) : Table_(table) {}
  void Format(const TPointResult& point, std::string& row) const override {
    Table_.Format(point, row);
    std::string bound;
    if (BoundRow(point, 3, bound) && bound != row) ++Differences;
  }
  void Point(const TPointResult&) override {}
  mutable std::int64_t Differences = 0;

 private:
  const TSweepTable& Table_;
};

// The four side by side: rounds of as many evaluations as the sweep has
// points, then the sweep, then the sweep with its text rows, then with the
// bound's rows, so that a change of the machine's pace between two
// benchmarks cannot tilt the ratios.
constexpr std::int64_t SideBySidePoints = 20000;
enum TSidePiece : std::size_t { spEvaluations, spSweep, spRows, spBoundRows };
TRounds<4> SideBySide;

void LongSideBySide(benchmark::State& state) {
  constexpr std::int64_t Points = SideBySidePoints;
  const TSweepPlan plan = Plan(LongText, "xyz", -2, 2, Points - 1, 1);
  const TCheckedParse parse = ParseChecked(TNumberMode::nmReal, LongText, "xyz");
  TRealProgram program = TRealPieces::Compile(parse.Tree.Root);
  TDiscard sink(nullptr);
  std::ostringstream unused;
  const TSweepTable table(unused, TTableFormat::tfText, TNumberMode::nmReal, 3, {"x"});
  TDiscard rows(&table);
  TBoundRows boundRows(table);
  TCompareRows compare(table);
  RunSweep(plan, compare, nullptr, nullptr);
  if (compare.Differences != 0) {
    state.SkipWithError("the bound's rows differ from the table's");
    return;
  }
  TimeInRounds(
      state, SideBySide,
      [&] {
        for (std::int64_t k = 0; k < Points; ++k)
          benchmark::DoNotOptimize(EvaluateTree<TRealPieces>(
              program, {SweepValue(-2, 2, Points - 1, k), FixedY, FixedZ}));
      },
      [&] { benchmark::DoNotOptimize(RunSweep(plan, sink, nullptr, nullptr).Points); },
      [&] { benchmark::DoNotOptimize(RunSweep(plan, rows, nullptr, nullptr).Points); },
      [&] { benchmark::DoNotOptimize(RunSweep(plan, boundRows, nullptr, nullptr).Points); });
  state.counters["evaluation_ns"] = SideBySide.Least(spEvaluations) / Points;
  state.counters["point_ns"] = SideBySide.Least(spSweep) / Points;
  state.counters["row_ns"] = SideBySide.Least(spRows) / Points;
  state.counters["bound_row_ns"] = SideBySide.Least(spBoundRows) / Points;
}

void SimpsonSweep(benchmark::State& state) {
  const TSweepPlan plan = Plan(SimpsonText, "xt", 0, 4, SimpsonPoints - 1, static_cast<int>(state.range(0)));
  TDiscard sink(nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(RunSweep(plan, sink, nullptr, nullptr).Points);
  state.SetItemsProcessed(state.iterations() * SimpsonPoints);
}

int AllJobs() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

std::vector<int> JobCounts() {
  std::vector<int> counts;
  for (const int k : {1, 2, 4, 8})
    if (k <= AllJobs()) counts.push_back(k);
  if (AllJobs() > 8) counts.push_back(AllJobs());
  return counts;
}

void PrintSummary(const std::map<std::string, double>& ns) {
  // A name and whatever options the library appended to it.
  const auto at = [&ns](const std::string& name) {
    for (const auto& [run, time] : ns)
      if (run == name || run.starts_with(name + "/")) return time;
    return 0.0;
  };
  const double evaluation = at("long/evaluation");
  const double point = at("long/sweep/1") / LongPoints;
  const double formatted = at("long/sweep-table/1") / LongPoints;
  // A filter may leave out what a line compares: it is left out then.
  if (evaluation > 0 && point > 0 && formatted > 0)
    std::printf("\nlong mixed expression, one job: one evaluation %.1f ns, a sweep point %.1f ns "
                "(%.2f times), a point with its text row %.1f ns (%.2f times)\n",
                evaluation, point, point / evaluation, formatted, formatted / evaluation);
  if (!SideBySide.Empty()) {
    std::printf("side by side, the least of each over the rounds: one evaluation %.1f ns, a sweep "
                "point %.1f ns: %.2f times (at most 1.20)\n",
                SideBySide.Least(spEvaluations) / SideBySidePoints,
                SideBySide.Least(spSweep) / SideBySidePoints,
                SideBySide.Least(spSweep) / SideBySide.Least(spEvaluations));
    // A point written as a text row, the median over the rounds of its
    // round's ratio.
    std::printf("text row / one evaluation: %.2f\n", SideBySide.MedianRatio(spRows, spEvaluations));
    std::printf("text row of the bound / one evaluation: %.2f\n",
                SideBySide.MedianRatio(spBoundRows, spEvaluations));
  }
  const double one = at("simpson/jobs:1");
  if (one <= 0) return;
  std::printf("\nSimpson integrand sweep, %lld points, %d hardware threads\n%6s %14s %9s %11s\n",
              static_cast<long long>(SimpsonPoints), AllJobs(), "jobs", "points/s", "speed-up",
              "speed-up/k");
  for (const int k : JobCounts()) {
    const double t = at("simpson/jobs:" + std::to_string(k));
    if (t <= 0 || one <= 0) continue;
    std::printf("%6d %14.0f %9.2f %11.2f\n", k, SimpsonPoints * 1e9 / t, one / t, one / t / k);
  }
}

void RegisterAll() {
  benchmark::RegisterBenchmark("long/evaluation", LongEvaluation);
  benchmark::RegisterBenchmark("long/sweep", LongSweep, false)->Arg(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("long/sweep-table", LongSweep, true)->Arg(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("long/side-by-side", LongSideBySide)->Iterations(200)->Unit(benchmark::kMillisecond);
  auto* simpson = benchmark::RegisterBenchmark("simpson", SimpsonSweep);
  simpson->ArgName("jobs")->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
  for (const int k : JobCounts()) simpson->Arg(k);
}

}  // namespace
}  // namespace veltrix

int main(int argc, char** argv) {
  return veltrix::RunWithClosingTable(argc, argv, veltrix::RegisterAll, veltrix::PrintSummary);
}
