// The progress line of a long job on a terminal: the units done of the total,
// the rate and the time left (a job of one unit shows the time elapsed),
// redrawn in place on one line and erased before anything else is written.
// The line is cut to the terminal's width, so that it never wraps, and drawn
// without control sequences on a terminal that has none (TERM dumb or
// unset). It keeps only the job's start and what stands drawn; the caller
// decides whether the stream is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace veltrix {

struct TTerminalShape {
  int Columns = 0;     // 0: not known, no limit
  bool Plain = false;  // no control sequences: TERM is dumb or unset
};

// Standard error's terminal: its width, asked again after each SIGWINCH.
TTerminalShape StandardErrorShape();

class TProgressLine {
 public:
  using TClock = std::chrono::steady_clock;

  // unitName is the plural noun of the units ("repetitions", "points");
  // shape is asked before each drawing.
  TProgressLine(std::ostream& out, std::string unitName,
                std::function<TTerminalShape()> shape = StandardErrorShape);

  // The job starts now; rates and times count from here.
  void Start();
  void Update(std::int64_t done, std::int64_t total);
  void Erase();

  // "1,204,000 of 5,000,000 repetitions, 1.2M/s, 4 s left", or for a job of
  // one unit "evaluating, 12 s elapsed".
  static std::string Text(std::int64_t done, std::int64_t total, TClock::duration elapsed,
                          const std::string& unitName);

 private:
  std::ostream& Out_;
  std::string UnitName_;
  std::function<TTerminalShape()> Shape_;
  TClock::time_point Start_;
  bool Drawn_ = false;
  std::size_t DrawnSize_ = 0;  // what a plain terminal must blank out
  bool DrawnPlain_ = false;
};

}  // namespace veltrix
