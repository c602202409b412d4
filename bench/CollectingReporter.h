// The console report of a bench, keeping each benchmark's time per iteration
// in ns for the bench's closing table: the least over its repetitions, the
// one least disturbed by whatever else the machine runs.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace veltrix {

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

// The main of a bench with a closing table: registers its benchmarks, runs
// the ones asked for, then prints the table from their times.
inline int RunWithClosingTable(int argc, char** argv, void (*registerAll)(),
                               void (*closingTable)(const std::map<std::string, double>& ns)) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TCollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  closingTable(reporter.Ns);
  return 0;
}

}  // namespace veltrix
