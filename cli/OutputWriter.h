// What one line of veltrix-cli gave, and the writers that put it on the
// output streams: one per format. A writer only formats; it keeps no state
// of the session and decides nothing about statuses.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CliOptions.h"
#include "NumberMode.h"

namespace veltrix {

// The report of one Evaluate command.
struct TLineOutcome {
  std::optional<std::string> Answer;
  // The message boxes and error boxes as they were shown ("CAPTION: TEXT" or
  // the box's text), the time box left out; then the grid's title and rows
  // when a row below the title holds text.
  std::vector<std::string> Boxes;
  std::vector<std::string> Grid;
  std::optional<std::int64_t> TimeMs;  // when the time box was shown
  // When the expression did not parse: the position of each message row of
  // the grid (Grid[1] on), in characters from 0, NoPosition for a message
  // about the letters.
  std::optional<std::vector<long>> Positions;
  TCommandOutcome Outcome = TCommandOutcome::ocAnswer;
  int Status = ceOk;  // ExitStatus(Outcome)
};

struct TExpressionLine {
  int Line = 1;
  std::string_view Expression;
  TNumberMode Mode = TNumberMode::nmReal;
  const TLineOutcome* Outcome = nullptr;
};

class TOutputWriter {
 public:
  virtual ~TOutputWriter() = default;
  // A box as the command shows it, before its line has ended, so that a box
  // is seen before a long evaluation that follows it.
  virtual void BoxShown(const std::string& text) = 0;
  // The end of an expression line: its grid, answer or object.
  virtual void Expression(const TExpressionLine& line) = 0;
  // A session command that could not be used; message says why.
  virtual void CommandFailed(int line, std::string_view command, const std::string& message) = 0;
  // The text of :show or :help.
  virtual void Listing(const std::string& text) = 0;
  // Ctrl-C ended a batch where no line was being evaluated.
  virtual void Interrupted() {}
};

// The format's writer on the two streams; every call flushes what it wrote,
// so that a pipe sees each answer as it comes. carets: the text form shows a
// line that does not parse with a caret under each message's position, for
// a person typing at a terminal.
std::unique_ptr<TOutputWriter> MakeOutputWriter(TOutputFormat format, std::ostream& out,
                                                std::ostream& err, bool carets = false);

}  // namespace veltrix
