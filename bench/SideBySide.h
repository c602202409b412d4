// Pieces of work timed side by side: each iteration of a benchmark is a round
// that runs each piece once, one after the other. Timed in separate
// benchmarks, the pieces would each take the machine's pace of their own
// moment, and a shared machine's pace changes by a third between two
// benchmarks, or two repetitions of one; within a round all see the same
// pace. Keeps each piece's time per round, over the rounds and the
// repetitions.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

namespace veltrix {

template <std::size_t N>
struct TRounds {
  std::array<std::vector<double>, N> Ns;  // each piece's ns, per round

  bool Empty() const { return Ns[0].empty(); }

  // The least round of a piece, 0 before any.
  double Least(std::size_t piece) const {
    return Empty() ? 0 : *std::min_element(Ns[piece].begin(), Ns[piece].end());
  }

  // The median round of a piece: a round that an interruption spoiled lies
  // at one end, whatever the pace of the others.
  double Median(std::size_t piece) const { return MedianOf(Ns[piece]); }

  // The median over the rounds of one piece's time over another's.
  double MedianRatio(std::size_t over, std::size_t under) const {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < Ns[0].size(); ++r)
      if (Ns[under][r] > 0) ratios.push_back(Ns[over][r] / Ns[under][r]);
    return MedianOf(std::move(ratios));
  }

 private:
  static double MedianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
  }
};

// Two pieces, as the Simpson and sweep benches time them.
using TSideBySide = TRounds<2>;

template <std::size_t N, typename... TWork>
void TimeInRounds(benchmark::State& state, TRounds<N>& rounds, TWork... work) {
  static_assert(sizeof...(TWork) == N);
  using TClock = std::chrono::steady_clock;
  for (auto _ : state) {
    std::array<TClock::time_point, N + 1> marks;
    std::size_t piece = 0;
    marks[0] = TClock::now();
    ((work(), marks[++piece] = TClock::now()), ...);
    for (std::size_t k = 0; k < N; ++k)
      rounds.Ns[k].push_back(std::chrono::duration<double, std::nano>(marks[k + 1] - marks[k]).count());
  }
}

}  // namespace veltrix
