// veltrix-cli: one Evaluate command from the command line, or a session of
// them from a terminal, a file or a pipe, on the same command as the window.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CheckedOutput.h"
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

// Reports a read failure; the status of the run.
int CannotRead(std::string_view input, int error) {
  std::cerr << "veltrix-cli: " << CannotReadMessage(input, error) << '\n';
  return ceUsage;
}

int RunSessionFrom(const TCliOptions& options, TOutputWriter& writer, TCancelToken& cancel,
                   TProgressLine* progress, TCheckedOutput& output) {
  TSession session(options.Settings, writer);
  if (!options.File && isatty(STDIN_FILENO)) {
    std::string why;
    if (TLineEditor::Available(why)) {
      TLineEditor editor(std::cerr, [&session] { return session.Settings().Mode; });
      return DriveSession(session, editor, cancel, progress, std::cerr, &output);
    }
    std::cerr << "veltrix-cli: no line editing: " << why << '\n';
  }
  const bool fromStdin = !options.File || *options.File == "-";
  const std::string name = fromStdin ? std::string(StandardInputName) : *options.File;
  const int fd = fromStdin ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return CannotRead(name, errno);
  TStreamLines lines(fd, name, [&output] { output.Flush(); });
  const int status = DriveSession(session, lines, cancel, progress, std::cerr, &output);
  if (!fromStdin) ::close(fd);
  return status;
}

int Run(const TCliArguments& arguments, TCheckedOutput& output) {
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
      MakeOutputWriter(options.Format, std::cout, std::cerr,
                       !options.HasExpression && !options.File && isatty(STDIN_FILENO));
  // The progress line is for a person watching a terminal, never for a
  // program reading the JSON form.
  std::optional<TProgressLine> progressLine;
  if (options.Format == TOutputFormat::ofText && isatty(STDERR_FILENO))
    progressLine.emplace(std::cerr, "repetitions");
  TProgressLine* const progress = progressLine ? &*progressLine : nullptr;

  TCancelToken cancel{false};
  const TInterruptScope interrupt(cancel);
  if (!options.HasExpression) return RunSessionFrom(options, *writer, cancel, progress, output);

  std::string expression = options.Expression;
  if (options.ExpressionFromStdin) {
    if (const int error = ReadWhole(STDIN_FILENO, expression); error != 0)
      return error == EINTR ? ceCancelled : CannotRead(StandardInputName, error);
    // One line break goes, CR LF as LF, as a session line loses it.
    if (expression.ends_with('\n')) expression.pop_back();
    if (expression.ends_with('\r')) expression.pop_back();
  }
  // The table streams on standard output; the progress line is drawn only
  // where it cannot tear the table's lines apart. Its rows go out as the
  // sweep flushes them.
  if (!options.Sweeps.empty()) {
    output.SetHoldBack(false);
    const bool tableOnTerminal = (!options.Plot || options.FormatGiven) && isatty(STDOUT_FILENO);
    return RunSweepForm(options, expression, cancel, std::cout, std::cerr,
                        isatty(STDERR_FILENO) && !tableOnTerminal);
  }
  TEvaluateCommand command;
  return RunExpressionLine(command, options.Settings, 1, expression, *writer, &cancel, progress);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Standard output through a checked buffer, held back where no person
  // reads it line by line; standard error after it when both are one file.
  TCheckedOutput output(STDOUT_FILENO, std::string(StandardOutputName), !isatty(STDOUT_FILENO));
  TCheckedOutput errors(STDERR_FILENO, "standard error", false,
                        SameFile(STDOUT_FILENO, STDERR_FILENO) ? &output : nullptr);
  std::streambuf* const coutBuffer = std::cout.rdbuf(&output);
  std::streambuf* const cerrBuffer = std::cerr.rdbuf(&errors);

  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = ceOk;
  try {
    status = Run(ParseCliArguments(args), output);
  } catch (const std::bad_alloc&) {
    std::cerr << "veltrix-cli: " << OutOfMemoryText << '\n';
    status = ceUsage;
  }
  // The status is decided once everything is out, so that the last buffered
  // write is checked too.
  if (!output.Flush()) status = ReportCannotWrite(std::cerr, output.Name(), output.Error());
  std::cout.rdbuf(coutBuffer);
  std::cerr.rdbuf(cerrBuffer);
  errors.Flush();
  return status;
}
