/*
 * Runs one input line of a session and gives its kind and status. RunLine skips blank lines and
 * comments, hands lines that begin with a colon to RunSessionCommand, which may change the stored
 * settings, and evaluates the rest through RunExpressionLine. There the command evaluates on a
 * window made for that line, whose outcome goes to the writer.
 */
#include "Session.h"

#include <string>

#include "CliWindow.h"
#include "ProgressLine.h"
#include "SessionCommands.h"
#include "TextTrim.h"

namespace veltrix {

int RunExpressionLine(TEvaluateCommand& command, const TCliSettings& settings, int line,
                      std::string_view expression, TOutputWriter& writer,
                      const TCancelToken* cancel, TProgressLine* progress) {
  TCliWindow window(settings, std::string(expression), writer, progress);
  // The clock starts anew for each expression, so its rate does not count time spent on earlier
  // lines.
  if (progress != nullptr) progress->Start();
  command.Evaluate(window, cancel);
  const TLineOutcome outcome = window.Finish();
  writer.Expression({line, expression, settings.Mode, &outcome});
  return outcome.Status;
}

TSession::TLineResult TSession::RunLine(int number, std::string_view line,
                                        const TCancelToken* cancel, TProgressLine* progress) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::string_view trimmed = TrimBlanks(line);
  if (trimmed.empty() || trimmed.front() == '#') return {};
  // The expression is passed on with its outer blanks; the trimmed text only decides the kind of
  // line.
  if (trimmed.front() != ':')
    return {TLineKind::lkExpression,
            RunExpressionLine(Command_, Settings_, number, line, Writer_, cancel, progress)};

  TCommandResult result = RunSessionCommand(trimmed, Settings_);
  switch (result.Kind) {
    case TCommandResult::ckDone: break;
    case TCommandResult::ckListing: Writer_.Listing(result.Text); break;
    case TCommandResult::ckQuit: return {TLineKind::lkQuit, ceOk};
    case TCommandResult::ckFailed:
      Writer_.CommandFailed(number, trimmed, result.Text);
      return {TLineKind::lkCommand, ceUsage};
  }
  return {TLineKind::lkCommand, ceOk};
}

}  // namespace veltrix
