// veltrix-cli: one Evaluate command from the command line, on the same
// command as the window.
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "CliOptions.h"
#include "CliWindow.h"
#include "EvaluateCommand.h"
#include "Version.h"

namespace {

std::string ReadStandardInput() {
  std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltrix;
  std::ios::sync_with_stdio(false);

  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  TCliArguments arguments = ParseCliArguments(args);
  switch (arguments.Action) {
    case TCliAction::caHelp: std::cout << CliUsage(); return ceOk;
    case TCliAction::caVersion: std::cout << "veltrix-cli " VELTRIX_VERSION "\n"; return ceOk;
    case TCliAction::caUsageError:
      std::cerr << "veltrix-cli: " << arguments.Error << "\n"
                << "Try 'veltrix-cli --help' for more information.\n";
      return ceUsage;
    case TCliAction::caRun: break;
  }
  if (arguments.Options.ExpressionFromStdin) arguments.Options.Expression = ReadStandardInput();

  TCliWindow window(arguments.Options, std::cout, std::cerr);
  TEvaluateCommand command;
  command.Evaluate(window);
  return window.Finish();
}
