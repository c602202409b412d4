#include "CliOptions.h"

#include <optional>

#include "IntegerText.h"

namespace veltrix {

namespace {

enum class TOption { opComplex, opLetters, opFirst, opSecond, opThird, opTimes, opDecimals,
                     opTime, opHelp, opVersion };

struct TOptionName {
  char Short;  // '\0' when the option has no short form
  std::string_view Long;
  TOption Option;
  bool TakesValue;
};

constexpr TOptionName kOptions[] = {
    {'c', "complex", TOption::opComplex, false}, {'l', "letters", TOption::opLetters, true},
    {'1', "first", TOption::opFirst, true},      {'2', "second", TOption::opSecond, true},
    {'3', "third", TOption::opThird, true},      {'n', "times", TOption::opTimes, true},
    {'d', "decimals", TOption::opDecimals, true}, {'t', "time", TOption::opTime, false},
    {'h', "help", TOption::opHelp, false},       {'\0', "version", TOption::opVersion, false},
};

const TOptionName* FindShort(char c) {
  for (const TOptionName& name : kOptions)
    if (name.Short != '\0' && name.Short == c) return &name;
  return nullptr;
}

const TOptionName* FindLong(std::string_view text) {
  for (const TOptionName& name : kOptions)
    if (name.Long == text) return &name;
  return nullptr;
}

class TArgumentReader {
 public:
  explicit TArgumentReader(const std::vector<std::string_view>& args) : Args_(args) {}

  TCliArguments Read() {
    bool optionsEnded = false;
    std::vector<std::string_view> operands;
    for (Next_ = 0; Next_ < Args_.size() && Result_.Action == TCliAction::caRun;) {
      const std::string_view arg = Args_[Next_++];
      if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
        operands.push_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (arg.starts_with("--")) {
        ReadLong(arg.substr(2));
      } else {
        ReadShorts(arg.substr(1));
      }
    }
    if (Result_.Action != TCliAction::caRun) return Result_;
    if (operands.empty()) return Fail("missing EXPRESSION");
    if (operands.size() > 1)
      return Fail("more than one EXPRESSION: '" + std::string(operands[1]) +
                  "' (quote an expression that holds blanks)");
    if (operands[0] == "-")
      Result_.Options.ExpressionFromStdin = true;
    else
      Result_.Options.Expression = operands[0];
    return Result_;
  }

 private:
  TCliArguments Fail(std::string message) {
    Result_.Action = TCliAction::caUsageError;
    Result_.Error = std::move(message);
    return Result_;
  }

  // --name VALUE or --name=VALUE
  void ReadLong(std::string_view text) {
    const std::size_t equals = text.find('=');
    const TOptionName* name = FindLong(text.substr(0, equals));
    if (name == nullptr) {
      Fail("unknown option '--" + std::string(text.substr(0, equals)) + "'");
      return;
    }
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) {
      if (!name->TakesValue) {
        Fail("option '--" + std::string(name->Long) + "' takes no value");
        return;
      }
      value = text.substr(equals + 1);
    }
    Apply(*name, "--" + std::string(name->Long), value);
  }

  // -t, -ct (flags together), -d 2 or -d2
  void ReadShorts(std::string_view text) {
    for (std::size_t i = 0; i < text.size() && Result_.Action == TCliAction::caRun; ++i) {
      const TOptionName* name = FindShort(text[i]);
      if (name == nullptr) {
        Fail("unknown option '-" + std::string(1, text[i]) + "'");
        return;
      }
      if (name->TakesValue && i + 1 < text.size()) {
        Apply(*name, "-" + std::string(1, name->Short), text.substr(i + 1));
        return;
      }
      Apply(*name, "-" + std::string(1, name->Short), std::nullopt);
    }
  }

  // A value that is not attached is the next argument, whatever it starts
  // with, so "-1 -2.5" gives the first variable the value -2.5.
  void Apply(const TOptionName& name, const std::string& spelled,
             std::optional<std::string_view> value) {
    if (name.TakesValue && !value) {
      if (Next_ >= Args_.size()) {
        Fail("option '" + spelled + "' needs a value");
        return;
      }
      value = Args_[Next_++];
    }
    TCliOptions& options = Result_.Options;
    switch (name.Option) {
      case TOption::opComplex: options.Mode = TNumberMode::nmComplex; break;
      case TOption::opLetters: options.Letters = *value; break;
      case TOption::opFirst: options.Values[0] = *value; break;
      case TOption::opSecond: options.Values[1] = *value; break;
      case TOption::opThird: options.Values[2] = *value; break;
      case TOption::opTimes:
        if (!TextToInteger(*value)) Fail(NotAnIntegerMessage(*value));
        options.Times = *value;
        break;
      case TOption::opDecimals: {
        const auto decimals = TextToInteger(*value);
        if (!decimals || *decimals < 0 || *decimals > 9)
          Fail("decimals must be 0 to 9, not '" + std::string(*value) + "'");
        else
          options.Decimals = *decimals;
        break;
      }
      case TOption::opTime: options.MeasureTime = true; break;
      case TOption::opHelp: Result_.Action = TCliAction::caHelp; break;
      case TOption::opVersion: Result_.Action = TCliAction::caVersion; break;
    }
  }

  const std::vector<std::string_view>& Args_;
  std::size_t Next_ = 0;
  TCliArguments Result_;
};

}  // namespace

TCliArguments ParseCliArguments(const std::vector<std::string_view>& args) {
  return TArgumentReader(args).Read();
}

std::string CliUsage() {
  return R"usage(Usage: veltrix-cli [OPTIONS] [--] EXPRESSION

Evaluates EXPRESSION once, or as many times as asked, and prints the answer.
An EXPRESSION of "-" is read from standard input (one trailing newline is
removed); an expression that begins with "-" goes after "--".

Options:
  -c, --complex          complex arithmetic (default: real)
  -l, --letters TEXT     the variable letters, first to third (default: x)
  -1, --first TEXT       value of the first variable, a constant expression (default: 0)
  -2, --second TEXT      value of the second variable (default: 0)
  -3, --third TEXT       value of the third variable (default: 0)
  -n, --times N          times to evaluate; decimal, or hexadecimal after "$" (default: 1)
  -d, --decimals D       decimals of the answer, 0 to 9 (default: 3)
  -t, --time             report the evaluation time
  -h, --help             show this text
      --version          show the version

Output: the answer on standard output; message boxes ("ERROR: Bad variable 1",
"Evaluation Time: 12 msec"), parse and evaluation errors and faults on
standard error.

Exit status:
  0  an answer, nothing reported (a time report does not count)
  1  an answer, and a bad value or an evaluation error was reported
  2  a usage error
  3  the expression does not parse; no answer
  4  a floating-point fault ended the command; no answer

Examples:
  veltrix-cli "sin(pi/6)^2"
  veltrix-cli -l xy -1 2 -2 3 -d 5 "x^y + sqrt(y)"
  veltrix-cli -c -1 "2+3*i" -- "-x*i"
  veltrix-cli -n 100000 -t "simpson(x^2, 0, 1, 100, x)"
)usage";
}

}  // namespace veltrix
