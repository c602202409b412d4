// Sweeps: one or more expressions evaluated over evenly spaced values of one
// or two of their variables, each point as one Evaluate command evaluates its
// tree, each text parsed and compiled once. Points run on worker threads that
// share the programs, each with its own frames and engine state; the results
// reach the sink in order, a window of points at a
// time, so that a sweep of any length streams in bounded memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CommandOutcome.h"
#include "Complex.h"
#include "EvaluationMonitor.h"
#include "FpFaults.h"
#include "NumberMode.h"

namespace veltrix {

inline constexpr std::int64_t MaxSweepSteps = 1'000'000'000;
inline constexpr std::size_t MaxSweeps = 2;

// One "LETTER=FROM:TO:N" as written.
struct TSweepRange {
  std::string Letter;
  std::string From;
  std::string To;
  std::int64_t Steps = 0;  // N: the points are N + 1
};

// The range, or a message naming what is wrong.
struct TSweepRangeRead {
  std::optional<TSweepRange> Range;
  std::string Error;
};
TSweepRangeRead ReadSweepRange(std::string_view text);

// A sweep ready to run: its variable and its bounds as numbers.
struct TSweepAxis {
  std::string Letter;
  int Variable = 0;  // 0 to 2: which of the letters
  double From = 0;
  double To = 0;
  std::int64_t Steps = 1;
};

// Value k of 0 to steps: the double nearest to the exact value of
// from + (to - from) * k / steps (ties to even), from itself at 0 and to at
// steps; never out of order, as the exact values are not.
double SweepValue(double from, double to, std::int64_t steps, std::int64_t k);

struct TSweepAxisRead {
  std::optional<TSweepAxis> Axis;
  std::string Error;
};
// The bounds are constant expressions of the mode, read as value fields are;
// a bound must parse, raise no evaluation error nor fault, and be real.
// letters are the variables' letters, as -l gives them.
TSweepAxisRead ResolveSweepAxis(TNumberMode mode, const TSweepRange& range, std::string_view letters);

// A whole sweep: the expressions (each evaluated at every point), their letters, the values of the variables
// that are not swept (the value fields already read), one or two axes, the
// first the slower.
struct TSweepPlan {
  TNumberMode Mode = TNumberMode::nmReal;
  std::vector<std::string> Expressions;
  std::string Letters;
  std::array<TComplex, 3> Values{};  // real mode: the re parts
  std::vector<TSweepAxis> Axes;
  int Jobs = 1;
};

std::int64_t SweepPointCount(const TSweepPlan& plan);

// What one expression gives at a point, as the one-shot command would: an
// answer, an answer with an evaluation error, or a fault that ended it with
// no answer; Status is the outcome's exit status.
struct TExpressionResult {
  TComplex Value{};                     // the stored result; real mode: re
  TCommandOutcome Outcome = TCommandOutcome::ocAnswer;
  int Status = ExitStatus(TCommandOutcome::ocAnswer);
  const char* EvalMessage = nullptr;    // the evaluation error's message (ocAnswerEvalError)
  TFpFault Fault = TFpFault::fpNone;    // ocFault
  bool HasAnswer() const { return veltrix::HasAnswer(Outcome); }
  void SetOutcome(TCommandOutcome outcome) {
    Outcome = outcome;
    Status = ExitStatus(outcome);
  }
};

// One point: the first expression's result, then those of the others.
struct TPointResult : TExpressionResult {
  std::array<double, 2> Coordinates{};  // the swept letters' values
  std::vector<TExpressionResult> Others;  // expressions 2, 3, ...
  std::string Row;                      // the sink's text of the point (TSweepSink::Format)
  std::size_t Count() const { return 1 + Others.size(); }
  const TExpressionResult& Of(std::size_t e) const { return e == 0 ? *this : Others[e - 1]; }
  TExpressionResult& Of(std::size_t e) { return e == 0 ? *this : Others[e - 1]; }
};

// The point's answer text, "" where there is none.
std::string PointAnswer(const TExpressionResult& point, TNumberMode mode, int decimals);
// The messages in the one-shot form's order: the grid title and the error row
// for an evaluation error, the fault's message for a fault.
std::vector<std::string> PointMessages(const TExpressionResult& point, TNumberMode mode);

// A sink runs between the points on the threads that evaluate them, so
// Format and Point must leave the floating-point flags as they found them
// (text by integers and std::to_chars, sums of finite values do).
class TSweepSink {
 public:
  virtual ~TSweepSink() = default;
  // Once the text has parsed, before the first point.
  virtual void Start() {}
  // The point's text into row, on the thread that evaluated it: the workers
  // format while the sink's thread only writes. Must not change the sink.
  virtual void Format(const TPointResult& point, std::string& row) const {
    static_cast<void>(point);
    row.clear();
  }
  // The points in order, on the thread that called RunSweep, each with its Row.
  virtual void Point(const TPointResult& point) = 0;
  // Called when the sweep waits for points and at its end.
  virtual void Flush() {}
};

// How a sweep ended. A text that does not parse runs no point; the first
// such text is reported.
struct TSweepOutcome {
  std::size_t ParseFailed = 0;             // the index of the text reported
  TFpFault ParseFault = TFpFault::fpNone;  // a literal beyond the double range
  std::vector<std::string> ParseMessages;  // the grid title, then the messages
  std::vector<long> ParsePositions;        // of each message after the title (ParseErrors.h)
  bool Cancelled = false;
  std::int64_t Points = 0;                 // given to the sink
  int WorstStatus = ExitStatus(TCommandOutcome::ocAnswer);  // the highest status of the points
};

// Runs the plan's points in order into the sink. A set token stops the sweep
// after the points that completed; the point it interrupted is not given.
// The report gets the points done of the total, as TProgressMonitor reports.
TSweepOutcome RunSweep(const TSweepPlan& plan, TSweepSink& sink, const TCancelToken* cancel,
                       std::function<void(std::int64_t, std::int64_t)> report);

}  // namespace veltrix
