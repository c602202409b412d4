// The arguments of veltrix-cli: options for every field of the window, the
// output format, then the expression or the file of a session. The settings
// are checked as they are read, by the same code that session commands use,
// so that a command never starts from a field the window could not hold.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "EvaluateCommand.h"
#include "NumberMode.h"

namespace veltrix {

// Exit status of veltrix-cli, for one line and for a whole run.
enum TCliExit : int {
  ceOk = ExitStatus(TCommandOutcome::ocAnswer),  // nothing reported (a time report does not count)
  ceReported = ExitStatus(TCommandOutcome::ocAnswerEvalError),  // a value field or an evaluation error
  ceUsage = 2,  // the arguments (or a session command) could not be used
  ceParseErrors = ExitStatus(TCommandOutcome::ocParseFailure),  // no answer
  ceFault = ExitStatus(TCommandOutcome::ocFault),               // no answer
  ceCancelled = ExitStatus(TCommandOutcome::ocCancelled),       // Ctrl-C; no answer
};
static_assert(ceReported == ExitStatus(TCommandOutcome::ocAnswerBadValue));

// How answers and reports are written. Each format has its writer
// (OutputWriter.h) and its name in FormatNames.
enum class TOutputFormat { ofText, ofJson, ofCsv };

struct TFormatName {
  std::string_view Name;
  TOutputFormat Format;
};
inline constexpr TFormatName FormatNames[] = {{"text", TOutputFormat::ofText},
                                              {"json", TOutputFormat::ofJson},
                                              {"csv", TOutputFormat::ofCsv}};  // sweeps only

// The window's fields and switches that a command reads: the window's start
// values unless an option or a session command says otherwise.
struct TCliSettings {
  TNumberMode Mode = TNumberMode::nmReal;
  std::string Letters = "x";
  std::array<std::string, 3> Values = {"0", "0", "0"};
  std::string Times = "1";
  int Decimals = DefaultDecimals;
  bool MeasureTime = false;
};

// The settings that an option and its session command both change.
enum class TSetting { stComplex, stReal, stLetters, stFirst, stSecond, stThird, stTimes,
                      stDecimals, stTime };

// Changes one setting; the message of the usage error when the value cannot
// be used, and then nothing changes. stComplex and stReal take no value;
// stTime takes "on" or "off".
std::optional<std::string> ApplySetting(TCliSettings& settings, TSetting setting,
                                        std::string_view value);

enum class TCliAction { caRun, caHelp, caVersion, caUsageError };

struct TCliOptions {
  TCliSettings Settings;
  TOutputFormat Format = TOutputFormat::ofText;
  bool HasExpression = false;        // else a session runs
  std::string Expression;
  bool ExpressionFromStdin = false;  // EXPRESSION was "-"
  std::vector<std::string> MoreExpressions;  // with --sweep: EXPRESSION 2, 3, ...
  std::optional<std::string> File;   // -f FILE; "-" is standard input
  bool FormatGiven = false;          // --format, also with its default
  bool TimesGiven = false;           // -n, which a sweep refuses
  // A sweep of the expression (SweepRun.h): each -s text as given, the
  // picture and its size as given, the worker threads (0: one per hardware
  // thread of the machine).
  std::vector<std::string> Sweeps;
  std::optional<std::string> Plot;
  std::optional<std::string> PlotSize;
  // The picture's texts, value range, log axes and scale, as given (read
  // when the sweep starts; each needs --plot).
  std::optional<std::string> Title, XLabel, YLabel, YRange, Log, PlotScale;
  int Jobs = 0;
};

inline constexpr int MaxJobs = 1024;

struct TCliArguments {
  TCliAction Action = TCliAction::caRun;
  TCliOptions Options;
  std::string Error;  // for caUsageError
  bool ErrorHint = true;  // the usage error is followed by the pointer to --help
};

// args excludes the program name.
TCliArguments ParseCliArguments(const std::vector<std::string_view>& args);

// The text of --help.
std::string CliUsage();

}  // namespace veltrix
