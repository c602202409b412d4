// Two pieces of work timed side by side: each iteration of a benchmark is a
// round that runs the one and then the other. Timed in separate benchmarks,
// the two would each take the machine's pace of their own moment, and a
// shared machine's pace changes by a third between two benchmarks, or two
// repetitions of one; within a round both see the same pace. Keeps each one's
// least time, and each round's ratio, over the rounds and the repetitions.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace veltrix {

struct TSideBySide {
  double FirstNs = 0, SecondNs = 0;  // the least round of each, 0 before any
  std::vector<double> Ratios;        // the second's time over the first's, per round

  // The median round's ratio: a round that an interruption spoiled on either
  // side lies at one end, whatever the pace of the others.
  double Ratio() const {
    if (Ratios.empty()) return 0;
    std::vector<double> sorted = Ratios;
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle;
  }
};

template <typename TFirst, typename TSecond>
void TimeSideBySide(benchmark::State& state, TSideBySide& times, TFirst first, TSecond second) {
  using TClock = std::chrono::steady_clock;
  const auto keepLeast = [](double& slot, double ns) {
    if (slot == 0 || ns < slot) slot = ns;
  };
  for (auto _ : state) {
    const auto start = TClock::now();
    first();
    const auto middle = TClock::now();
    second();
    const auto end = TClock::now();
    const double firstNs = std::chrono::duration<double, std::nano>(middle - start).count();
    const double secondNs = std::chrono::duration<double, std::nano>(end - middle).count();
    keepLeast(times.FirstNs, firstNs);
    keepLeast(times.SecondNs, secondNs);
    if (firstNs > 0) times.Ratios.push_back(secondNs / firstNs);
  }
}

}  // namespace veltrix
