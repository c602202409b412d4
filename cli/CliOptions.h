// The arguments of veltrix-cli: options for every field of the window, then
// the expression. Reading them checks the repeat count and the decimals, so
// that a command never starts from a field the window could not hold.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "NumberMode.h"

namespace veltrix {

// Exit status of veltrix-cli.
enum TCliExit : int {
  ceOk = 0,           // an answer, nothing reported (a time report does not count)
  ceReported = 1,     // an answer, and a value field or an evaluation error was reported
  ceUsage = 2,        // the arguments could not be used
  ceParseErrors = 3,  // the expression does not parse; no answer
  ceFault = 4,        // a floating-point fault ended the command; no answer
};

enum class TCliAction { caRun, caHelp, caVersion, caUsageError };

// The window's design values unless an option says otherwise.
struct TCliOptions {
  TNumberMode Mode = TNumberMode::nmReal;
  std::string Letters = "x";
  std::array<std::string, 3> Values = {"0", "0", "0"};
  std::string Times = "1";
  int Decimals = 3;
  bool MeasureTime = false;
  std::string Expression;
  bool ExpressionFromStdin = false;  // EXPRESSION was "-"
};

struct TCliArguments {
  TCliAction Action = TCliAction::caRun;
  TCliOptions Options;
  std::string Error;  // for caUsageError
};

// args excludes the program name.
TCliArguments ParseCliArguments(const std::vector<std::string_view>& args);

// The text of --help.
std::string CliUsage();

}  // namespace veltrix
