// veltrix-cli: one Evaluate command from the command line, or a session of
// them from a terminal, a file or a pipe, on the same command as the window.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CliOptions.h"
#include "EvaluateCommand.h"
#include "Interrupt.h"
#include "IoFailure.h"
#include "LineEditor.h"
#include "LineSource.h"
#include "OutputWriter.h"
#include "ProgressLine.h"
#include "Session.h"
#include "SessionDriver.h"
#include "SweepRun.h"
#include "Version.h"

namespace {

using namespace veltrix;

std::string ReadStandardInput() {
  std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

int RunSessionFrom(const TCliOptions& options, TOutputWriter& writer, TCancelToken& cancel,
                   TProgressLine* progress) {
  TSession session(options.Settings, writer);
  if (!options.File && isatty(STDIN_FILENO)) {
    TLineEditor editor(std::cerr);
    return DriveSession(session, editor, cancel, progress, std::cerr);
  }
  const bool fromStdin = !options.File || *options.File == "-";
  std::FILE* stream = fromStdin ? stdin : std::fopen(options.File->c_str(), "rb");
  if (stream == nullptr) {
    std::cerr << "veltrix-cli: " << CannotReadMessage(*options.File, errno) << '\n';
    return ceUsage;
  }
  TStreamLines lines(stream, fromStdin ? std::string(StandardInputName) : *options.File);
  const int status = DriveSession(session, lines, cancel, progress, std::cerr);
  if (!fromStdin) std::fclose(stream);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);

  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  TCliArguments arguments = ParseCliArguments(args);
  switch (arguments.Action) {
    case TCliAction::caHelp: std::cout << CliUsage(); return ceOk;
    case TCliAction::caVersion: std::cout << "veltrix-cli " VELTRIX_VERSION "\n"; return ceOk;
    case TCliAction::caUsageError:
      std::cerr << "veltrix-cli: " << arguments.Error << "\n";
      if (arguments.ErrorHint) std::cerr << "Try 'veltrix-cli --help' for more information.\n";
      return ceUsage;
    case TCliAction::caRun: break;
  }
  const TCliOptions& options = arguments.Options;
  const std::unique_ptr<TOutputWriter> writer =
      MakeOutputWriter(options.Format, std::cout, std::cerr);
  // The progress line is for a person watching a terminal, never for a
  // program reading the JSON form.
  std::optional<TProgressLine> progressLine;
  if (options.Format == TOutputFormat::ofText && isatty(STDERR_FILENO))
    progressLine.emplace(std::cerr, "repetitions");
  TProgressLine* const progress = progressLine ? &*progressLine : nullptr;

  TCancelToken cancel{false};
  const TInterruptScope interrupt(cancel);
  if (!options.HasExpression) return RunSessionFrom(options, *writer, cancel, progress);

  const std::string expression =
      options.ExpressionFromStdin ? ReadStandardInput() : options.Expression;
  // The table streams on standard output; the progress line is drawn only
  // where it cannot tear the table's lines apart.
  if (!options.Sweeps.empty()) {
    const bool tableOnTerminal = (!options.Plot || options.FormatGiven) && isatty(STDOUT_FILENO);
    return RunSweepForm(options, expression, cancel, std::cout, std::cerr,
                        isatty(STDERR_FILENO) && !tableOnTerminal);
  }
  TEvaluateCommand command;
  return RunExpressionLine(command, options.Settings, 1, expression, *writer, &cancel, progress);
}
