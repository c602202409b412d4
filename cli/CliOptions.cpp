/*
 * Turns the argument list into a TCliArguments in two passes. The first walks the arguments in
 * order, applies each option as it is met and collects the operands; the second, run only when no
 * option has ended the parse, checks which options and operands can go together. A table maps
 * option names to what they change, and the reader's Next_ and Result_ are shared by its methods.
 * ApplySetting checks and stores a single setting and stands outside the reader so that other
 * callers can use it too.
 */
#include "CliOptions.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "EvaluateCommand.h"
#include "IntegerText.h"

namespace veltrix {

namespace {

enum class TOption { opSetting, opFormat, opFile, opSweep, opPlot, opPlotSize, opPlotText, opJobs,
                     opHelp, opVersion };

// One row of the option table. Setting counts only for opSetting and Field only for opPlotText; in
// other rows they keep a value that nothing should read.
struct TOptionName {
  char Short;  // '\0' when the option has no short form
  std::string_view Long;
  TOption Option;
  bool TakesValue;
  TSetting Setting = TSetting::stComplex;  // for opSetting
  std::optional<std::string> TCliOptions::*Field = nullptr;  // for opPlotText
};

// The rows are filled by position, so the picture texts carry a filler stComplex just to reach
// Field. An opPlotText row must name a Field, because Apply and PlotOnlyOption go through it
// without a null test. The order also decides which option PlotOnlyOption reports.
constexpr TOptionName OptionNames[] = {
    {'c', "complex", TOption::opSetting, false, TSetting::stComplex},
    {'l', "letters", TOption::opSetting, true, TSetting::stLetters},
    {'1', "first", TOption::opSetting, true, TSetting::stFirst},
    {'2', "second", TOption::opSetting, true, TSetting::stSecond},
    {'3', "third", TOption::opSetting, true, TSetting::stThird},
    {'n', "times", TOption::opSetting, true, TSetting::stTimes},
    {'d', "decimals", TOption::opSetting, true, TSetting::stDecimals},
    {'t', "time", TOption::opSetting, false, TSetting::stTime},
    {'\0', "format", TOption::opFormat, true},
    {'f', "file", TOption::opFile, true},
    {'s', "sweep", TOption::opSweep, true},
    {'\0', "plot", TOption::opPlot, true},
    {'\0', "plot-size", TOption::opPlotSize, true},
    {'\0', "title", TOption::opPlotText, true, TSetting::stComplex, &TCliOptions::Title},
    {'\0', "xlabel", TOption::opPlotText, true, TSetting::stComplex, &TCliOptions::XLabel},
    {'\0', "ylabel", TOption::opPlotText, true, TSetting::stComplex, &TCliOptions::YLabel},
    {'\0', "yrange", TOption::opPlotText, true, TSetting::stComplex, &TCliOptions::YRange},
    {'\0', "log", TOption::opPlotText, true, TSetting::stComplex, &TCliOptions::Log},
    {'\0', "plot-scale", TOption::opPlotText, true, TSetting::stComplex, &TCliOptions::PlotScale},
    {'j', "jobs", TOption::opJobs, true},
    {'h', "help", TOption::opHelp, false},
    {'\0', "version", TOption::opVersion, false},
};

// Long-only rows hold '\0' as their short form, so the first test keeps a zero character in an
// argument from matching one of them.
const TOptionName* FindShort(char c) {
  for (const TOptionName& name : OptionNames)
    if (name.Short != '\0' && name.Short == c) return &name;
  return nullptr;
}

// The whole name must match, case included: "decimals" is found, "dec" is not.
const TOptionName* FindLong(std::string_view text) {
  for (const TOptionName& name : OptionNames)
    if (name.Long == text) return &name;
  return nullptr;
}

std::optional<TOutputFormat> FindFormat(std::string_view text) {
  for (const TFormatName& name : FormatNames)
    if (name.Name == text) return name.Format;
  return std::nullopt;
}

// "text or json", "text, json or csv"
std::string FormatChoices() {
  std::string choices;
  const std::size_t count = std::size(FormatNames);
  // The separator depends on the position: nothing before the first name, " or " before the last,
  // a comma between. A format added to FormatNames therefore shows up in the error message without
  // a change here.
  for (std::size_t k = 0; k < count; ++k)
    choices += (k == 0 ? "" : k + 1 == count ? " or " : ", ") + std::string(FormatNames[k].Name);
  return choices;
}

// Holds the state of one parse. Args_ is a reference, so the vector must live as long as the
// reader, and Result_ is not reset, so a reader is good for one Read.
class TArgumentReader {
 public:
  explicit TArgumentReader(const std::vector<std::string_view>& args) : Args_(args) {}

  TCliArguments Read() {
    bool optionsEnded = false;
    std::vector<std::string_view> operands;
    // The loop has no step of its own, because Apply may also move Next_ past a value. It ends
    // once Action leaves caRun, so the first decisive argument wins: "--help --bogus" shows the
    // help, while "--bogus --help" is a usage error.
    for (Next_ = 0; Next_ < Args_.size() && Result_.Action == TCliAction::caRun;) {
      const std::string_view arg = Args_[Next_++];
      // An empty argument, a single character and a lone "-" are operands, not options. After "--"
      // everything is an operand, so "-x*i" can be given as an expression.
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
    // Help, version and errors leave here, so "--plot FILE --help" is not refused for its missing
    // sweep.
    if (Result_.Action != TCliAction::caRun) return Result_;
    // This comes before the operand checks, so with "--plot FILE a b" the message is about the
    // missing --sweep and not about the second expression.
    if (const auto error = SweepConflict(operands.empty())) return FailPlain(*error);
    if (operands.size() > 1 && Result_.Options.Sweeps.empty())
      return Fail("more than one EXPRESSION: '" + std::string(operands[1]) +
                  "' (quote an expression that holds blanks)");
    if (operands.size() > 1 && Result_.Options.Sweeps.size() > 1)
      return FailPlain("several EXPRESSIONs cannot go with two sweeps: a heat map shows one");
    // A "-" in any place is refused once there are several operands. With just one it means
    // standard input, even when it comes after "--".
    if (operands.size() > 1 && std::find(operands.begin(), operands.end(), "-") != operands.end())
      return FailPlain("an EXPRESSION of \"-\" cannot go with other EXPRESSIONs");
    // The first operand is stored as Expression below, so this starts at 1. The texts are copied
    // into strings, and the result does not depend on the arguments afterwards.
    for (std::size_t k = 1; k < operands.size(); ++k) Result_.Options.MoreExpressions.emplace_back(operands[k]);
    // No sweep can be set here, since SweepConflict has already refused one without an operand.
    if (operands.empty()) return Result_;  // a session
    // Together with the session check in SweepConflict this also keeps -f and --sweep apart:
    // without an operand the sweep is refused there, with one the file is refused here.
    if (Result_.Options.File)
      return Fail("an EXPRESSION and a session file cannot go together: '" +
                  std::string(operands[0]) + "'");
    Result_.Options.HasExpression = true;
    // Expression stays empty in this case; HasExpression and ExpressionFromStdin together mark the
    // text as still to be read.
    if (operands[0] == "-")
      Result_.Options.ExpressionFromStdin = true;
    else
      Result_.Options.Expression = operands[0];
    return Result_;
  }

 private:
  // Setting Action is what stops the loops in Read and ReadShorts. The return value only serves
  // Read, which hands it straight on; the other methods ignore it. Options stored before the error
  // stay in the result.
  TCliArguments Fail(std::string message) {
    Result_.Action = TCliAction::caUsageError;
    Result_.Error = std::move(message);
    return Result_;
  }
  // A value that is wrong for a sweep: its one line says it all.
  TCliArguments FailPlain(std::string message) {
    Fail(std::move(message));
    Result_.ErrorHint = false;
    return Result_;
  }

  // The first option given of those that only a picture takes.
  std::optional<std::string> PlotOnlyOption() const {
    const TCliOptions& o = Result_.Options;
    // The size is looked at first and the texts follow in table order, not in the order typed:
    // "--log x --title T" reports --title.
    if (o.PlotSize) return "--plot-size";
    // The kind is tested before Field is used, since the other rows hold a null member pointer
    // there.
    for (const TOptionName& name : OptionNames)
      if (name.Option == TOption::opPlotText && o.*name.Field) return "--" + std::string(name.Long);
    return std::nullopt;
  }

  // The options that only a sweep takes, and those a sweep cannot take.
  std::optional<std::string> SweepConflict(bool session) const {
    const TCliOptions& o = Result_.Options;
    const std::optional<std::string> plotOnly = PlotOnlyOption();
    // Without a sweep, any option that depends on one is an error. The order picks the message
    // when several apply: --plot is named before the options that refine it.
    if (o.Sweeps.empty()) {
      if (o.Format == TOutputFormat::ofCsv) return "--format csv needs --sweep";
      if (o.Plot) return "--plot needs --sweep";
      if (plotOnly) return *plotOnly + " needs --sweep and --plot";
      // A Jobs of 0 means the option was not given, because Apply refuses values below 1.
      if (o.Jobs > 0) return "-j/--jobs needs --sweep";
      return std::nullopt;
    }
    // A session here means that there was no operand at all, whether or not a file was named.
    if (session) return "--sweep needs an EXPRESSION; a session cannot sweep";
    if (o.Sweeps.size() > 2) return "--sweep: more than two sweeps ('" + o.Sweeps[2] + "')";
    // The flag is tested and not the count, so "-n 1" is refused too although it equals the
    // default.
    if (o.TimesGiven) return "-n/--times cannot be used with --sweep: each point is evaluated once";
    if (plotOnly && !o.Plot) return *plotOnly + " needs --plot";
    return std::nullopt;
  }

  // --name VALUE or --name=VALUE
  void ReadLong(std::string_view text) {
    // Only the first '=' separates, so "--title=a=b" gives the title "a=b". Without one, find
    // returns npos and substr takes the whole text as the name.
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
      // "--title=" gives a value that is empty but present, so Apply does not go on to take the
      // next argument.
      value = text.substr(equals + 1);
    }
    Apply(*name, "--" + std::string(name->Long), value);
  }

  // -t, -ct (flags together), -d 2 or -d2
  void ReadShorts(std::string_view text) {
    // Flags are applied one by one until an option that takes a value, which claims the rest of
    // the text. In "-td2", t is applied as a flag and d gets "2"; in "-td 2", d is the last letter
    // and Apply fetches the "2". The digits 1 to 3 are option letters as well, so "-12" sets the
    // first variable to "2". An '=' has no special role here: "-d=2" passes "=2" as the value.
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
    // Past this block an option that takes a value has one, which is what lets the cases below
    // dereference it without a test.
    if (name.TakesValue && !value) {
      if (Next_ >= Args_.size()) {
        Fail("option '" + spelled + "' needs a value");
        return;
      }
      // Moving Next_ on keeps Read from seeing the value again as an option or an operand. Even
      // "--" is used up as a value here.
      value = Args_[Next_++];
    }
    TCliOptions& options = Result_.Options;
    switch (name.Option) {
      case TOption::opSetting: {
        // A flag option turns its setting on.
        const std::string_view settingValue = name.TakesValue ? *value : "on";
        // Settings.Times alone cannot tell a given "1" from the default, and SweepConflict needs
        // to know.
        if (name.Setting == TSetting::stTimes) options.TimesGiven = true;
        if (auto error = ApplySetting(options.Settings, name.Setting, settingValue)) {
          // The count's message is the conversion's own, which names no option.
          Fail(name.Setting == TSetting::stTimes ? spelled + ": " + *error : std::move(*error));
        }
        break;
      }
      case TOption::opFormat:
        if (const auto format = FindFormat(*value)) {
          options.Format = *format;
          // Kept apart from Format so that an explicit "--format text" can be told from the
          // default.
          options.FormatGiven = true;
        } else {
          Fail("format must be " + FormatChoices() + ", not '" + std::string(*value) + "'");
        }
        break;
      case TOption::opFile: options.File = std::string(*value); break;
      // Sweeps pile up in the order given, so SweepConflict can count them. The options that hold
      // a single text keep the last one given.
      case TOption::opSweep: options.Sweeps.emplace_back(*value); break;
      case TOption::opPlot: options.Plot = std::string(*value); break;
      case TOption::opPlotSize: options.PlotSize = std::string(*value); break;
      case TOption::opPlotText: options.*name.Field = std::string(*value); break;
      case TOption::opJobs: {
        // The checks come before std::stoi, which would throw on an empty text or a number too
        // large for int. Four digits reach at most 9999, enough for MaxJobs; a larger limit would
        // need more. "0016" gives 16, while "00016" and "+4" become 0 and fail the range test
        // below.
        const bool digits = !value->empty() && value->size() <= 4 &&
                            value->find_first_not_of("0123456789") == std::string_view::npos;
        const int jobs = digits ? std::stoi(std::string(*value)) : 0;
        if (jobs < 1 || jobs > MaxJobs) {
          FailPlain(spelled + ": N must be from 1 to " + std::to_string(MaxJobs) + ", not '" +
                    std::string(*value) + "'");
          break;
        }
        options.Jobs = jobs;
        break;
      }
      // Changing Action ends the parse as an error does, so later arguments are not looked at.
      case TOption::opHelp: Result_.Action = TCliAction::caHelp; break;
      case TOption::opVersion: Result_.Action = TCliAction::caVersion; break;
    }
  }

  const std::vector<std::string_view>& Args_;
  // Index of the next unread argument, moved on by Read and by Apply.
  std::size_t Next_ = 0;
  TCliArguments Result_;
};

}  // namespace

// The variable letters and values are stored as given, with no check at this point; the count, the
// decimals and the time switch are checked before they are stored, so a refused value leaves the
// old one in place.
std::optional<std::string> ApplySetting(TCliSettings& settings, TSetting setting,
                                        std::string_view value) {
  switch (setting) {
    case TSetting::stComplex: settings.Mode = TNumberMode::nmComplex; break;
    case TSetting::stReal: settings.Mode = TNumberMode::nmReal; break;
    case TSetting::stLetters: settings.Letters = value; break;
    case TSetting::stFirst: settings.Values[0] = value; break;
    case TSetting::stSecond: settings.Values[1] = value; break;
    case TSetting::stThird: settings.Values[2] = value; break;
    case TSetting::stTimes:
      // The conversion serves only as a check. Times keeps the text itself, because the window
      // hands the count to the command as a field text.
      if (!TextToInteger(value)) return NotAnIntegerMessage(value);
      settings.Times = value;
      break;
    case TSetting::stDecimals: {
      const auto decimals = TextToInteger(value);
      // The empty result is tested first, since the range tests dereference it. With the limits 0
      // and 9, "9" is stored and "10" gives the message.
      if (!decimals || *decimals < MinDecimals || *decimals > MaxDecimals)
        return "decimals must be 0 to 9, not '" + std::string(value) + "'";
      settings.Decimals = *decimals;
      break;
    }
    case TSetting::stTime:
      if (value != "on" && value != "off")
        return "time must be on or off, not '" + std::string(value) + "'";
      settings.MeasureTime = value == "on";
      break;
  }
  return std::nullopt;
}

// The arguments need to live only for the duration of this call, as the result holds its own
// strings.
TCliArguments ParseCliArguments(const std::vector<std::string_view>& args) {
  return TArgumentReader(args).Read();
}

// The decimals message above and the usage text below spell the range and the default.
static_assert(MinDecimals == 0 && MaxDecimals == 9 && DefaultDecimals == 3);

// The raw string has the delimiter "usage" because the text itself contains a parenthesis followed
// by a quote, as in "sin(x)", which would end a plain raw string. Backslashes stay as typed, so
// the printf example shows \n as two characters. The text is kept by hand: a new row in
// OptionNames needs its line here.
std::string CliUsage() {
  return R"usage(Usage: veltrix-cli [OPTIONS] [--] EXPRESSION
       veltrix-cli [OPTIONS] [-f FILE]
       veltrix-cli [OPTIONS] -s LETTER=FROM:TO:N [-s ...] [--plot FILE] EXPRESSION...

Evaluates EXPRESSION once, or as many times as asked, and prints the answer.
An EXPRESSION of "-" is read from standard input (one trailing newline is
removed); an expression that begins with "-" goes after "--".

With no EXPRESSION, runs a session: one line after another from FILE, from
standard input, or typed at the terminal (prompt "> ", line editing, history,
Tab completion). Each line is an expression, answered as EXPRESSION would be,
or a session command (":help" lists them: ":complex", ":times N", ":show",
":quit", ...); blank lines and lines that begin with "#" are skipped. The
options set the session's starting settings, and each mode's stored result
(what a count of 0 shows) carries over from line to line.

A number is decimal digits with at most one point, not last (12, 0.5, .5);
there is no exponent form (1.5e-3 does not parse: write 1.5/1000), and a
negative exponent needs parentheses (2^(-1)). Case does not matter. The
exponential, and the powers whose exponent is fractional or at least 10, keep
to about 1e-10..1e10 and give 0 with "Too big number" outside it (exp(100),
2^34, 10^10, exp(-30)); products have no such limit (100000*100000). More
than 1000 levels of nesting give "Expression too deeply nested".

Options:
  -c, --complex          complex arithmetic (default: real)
  -l, --letters TEXT     the variable letters, first to third (default: x)
  -1, --first TEXT       value of the first variable, a constant expression (default: 0)
  -2, --second TEXT      value of the second variable (default: 0)
  -3, --third TEXT       value of the third variable (default: 0)
  -n, --times N          times to evaluate; decimal, or hexadecimal after "$" (default: 1)
  -d, --decimals D       decimals of the answer, 0 to 9 (default: 3)
  -t, --time             report the evaluation time
  -f, --file FILE        run a session from FILE ("-" is standard input)
      --format FORMAT    text or json, and csv for a sweep (default: text)
  -s, --sweep LETTER=FROM:TO:N
                         evaluate at N+1 evenly spaced values of LETTER from FROM
                         to TO (constant expressions); a second sweep makes a grid
      --plot FILE        draw the sweep into FILE, a .png or an .svg picture
      --plot-size WxH    the picture's size, 16 to 8192 each (default: 800x500)
      --title TEXT       the picture's title (default: the EXPRESSIONs, joined by ", ")
      --xlabel TEXT      the x axis' title (default: the swept letter)
      --ylabel TEXT      the y axis' title (default: "value"; a heat map: the second letter)
      --yrange LO:HI     the value axis' range (a heat map: the colour's), numbers
                         with LO below HI; a curve is clipped at the frame
      --log AXES         log scale for x, y or xy, and c (a heat map's colour)
      --plot-scale F     text sizes and line widths times F, 0.25 to 8 (default: from
                         the size, 1 up to 800x500)
  -j, --jobs N           worker threads of a sweep (default: one per hardware thread)
  -h, --help             show this text
      --version          show the version

Output: the answer on standard output; message boxes ("ERROR: Bad variable 1",
"Evaluation Time: 12 msec"), parse and evaluation errors and faults on
standard error; a bad session command as "veltrix-cli: line N: MESSAGE". On a
terminal, a long evaluation shows its progress on standard error, and Ctrl-C
stops it ("Evaluation cancelled"). Standard output is written in blocks when
it is not a terminal, and before each wait for input. A read or a write that
fails ends the run with one line on standard error, in every format, and
status 2 ("veltrix-cli: cannot write standard output: No space left on
device", "veltrix-cli: cannot read FILE: REASON"), as does memory running out
("veltrix-cli: out of memory", in a session "line N: out of memory" and the
session goes on); a closed pipe ends it at once (SIGPIPE).

With --format json, every expression gives one JSON object on a line of its
own on standard output, and nothing goes to standard error but the lines of
a failed read or write or of memory running out, and a plot's line on the
points it did not draw:
  {"line": 1, "expression": "1/0", "mode": "real", "answer": "0.000", "status": 1,
   "messages": ["Evaluation errors", "Error :  Division by zero"], "positions": null}
"answer" is null when there is none; "time_ms" is there when the time is
reported. A text that does not parse has "positions": one per message, the
character (from 0) of the token it was recorded at, or null. A bad session command gives {"line": N, "command": ..., "status": 2,
"messages": [...]}; Ctrl-C between two lines of a batch gives {"status": 130,
"messages": ["Evaluation cancelled"]}.

With --sweep, EXPRESSION is parsed once and evaluated at every point, as one
evaluation of the one-shot form; standard output gets a table, one line per
point as it comes: each swept letter's value, answer, value (complex: re and
im), status and messages (joined by " | "). Text separates the columns by a
tab, csv is RFC 4180, json gives one object per point. With --plot the table
is written only when --format is given too. -t reports the sweep's time; -n
cannot be given. A point's status is the one-shot form's for it (0, 1 or 4);
the sweep's is the largest. Several EXPRESSIONs (with one sweep) are each
evaluated at every point: the table repeats the columns after the letters
for each, suffixed answer2, value2, ...; the plot draws a curve for each.
The plot says on standard error how many points it could not draw. A bad
sweep, plot or job option is refused with one line before any point runs:
  veltrix-cli --format csv -s x=0:2*pi:100 "sin(x)"
  veltrix-cli -l xy -s x=-2:2:400 -s y=-2:2:400 --plot grid.png "exp(-x^2-y^2)"

Exit status (of a session: the largest of its lines, 0 when it has none):
  0    an answer, nothing reported (a time report does not count)
  1    an answer, and a bad value or an evaluation error was reported
  2    a usage error, a bad session command, a failed read or write, or
       memory running out
  3    the expression does not parse; no answer
  4    a floating-point fault ended the command; no answer
  130  Ctrl-C stopped an evaluation or a sweep (not at the terminal's prompt)

Examples:
  veltrix-cli "sin(pi/6)^2"
  veltrix-cli -l xy -1 2 -2 3 -d 5 "x^y + sqrt(y)"
  veltrix-cli -c -1 "2+3*i" -- "-x*i"
  veltrix-cli -n 100000 -t "simpson(x^2, 0, 1, 100, x)"
  printf '1/3\n:decimals 6\n1/3\n' | veltrix-cli
  veltrix-cli --format json -f expressions.txt
)usage";
}

}  // namespace veltrix
