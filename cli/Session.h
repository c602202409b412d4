// A session: lines of input, numbered from 1, each an expression, a session
// command, a comment or blank. Every expression runs one Evaluate command of
// the session's own, so the stored results carry over from line to line as
// they do in the window; its report goes to the writer exactly as the
// one-shot form writes it. The session keeps its settings, its command and
// the largest status so far; reading lines and Ctrl-C are the driver's
// (SessionDriver.h).
#pragma once

#include <string_view>

#include "CliOptions.h"
#include "EvaluateCommand.h"
#include "OutputWriter.h"

namespace veltrix {

class TProgressLine;

// One Evaluate command on the settings and the expression, reported through
// the writer as line number `line`; gives its status. The one-shot form is
// this with line 1.
int RunExpressionLine(TEvaluateCommand& command, const TCliSettings& settings, int line,
                      std::string_view expression, TOutputWriter& writer,
                      const TCancelToken* cancel, TProgressLine* progress);

class TSession {
 public:
  enum class TLineKind { lkSkipped, lkCommand, lkExpression, lkQuit };
  struct TLineResult {
    TLineKind Kind = TLineKind::lkSkipped;
    int Status = ceOk;
  };

  TSession(const TCliSettings& settings, TOutputWriter& writer) : Settings_(settings), Writer_(writer) {}

  // One line without its line break; a trailing carriage return goes too.
  TLineResult RunLine(int number, std::string_view line, const TCancelToken* cancel = nullptr,
                      TProgressLine* progress = nullptr);

  // Ctrl-C ended a batch between two lines, or after a line's answer.
  void Interrupted() { Writer_.Interrupted(); }

  const TCliSettings& Settings() const { return Settings_; }

 private:
  TCliSettings Settings_;
  TOutputWriter& Writer_;
  TEvaluateCommand Command_;
};

}  // namespace veltrix
