// End-to-end cases: the built veltrix-cli run as a process, with its output
// streams and exit status checked against what a script may rely on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ShownText.h"
#include "Version.h"

namespace {

using veltrix::Shown;
using veltrix::test::RunCli;
using veltrix::test::TRun;

// One run: the arguments without the program name, and the exact text of both streams. In the
// cases below status 0 is an answer without complaint, 1 an answer with reports on standard error,
// 2 wrong usage, 3 an expression that does not parse and 4 a floating point failure; the last
// three leave standard output empty.
struct CliCase {
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// The arguments as a shell would take them, each cut to a readable length.
void PrintTo(const CliCase& c, std::ostream* os) {
  if (c.args.empty()) *os << "no arguments";
  for (std::size_t k = 0; k < c.args.size(); ++k) {
    const std::string arg = Shown(c.args[k]);
    // Without quotes an empty argument would vanish from the message and one with a blank would
    // read as two, so (1 2) is printed as '(1 2)'.
    const bool quoted = arg.empty() || arg.find(' ') != std::string::npos;
    *os << (k > 0 ? " " : "") << (quoted ? "'" + arg + "'" : arg);
  }
}

// Literals have no exponent part.
const std::string Huge = "1" + std::string(400, '0');  // beyond the double range
// Finite in itself, but its square, 1e600, is beyond the largest double of about 1.8e308. It thus
// makes the evaluation overflow, where Huge overflows as a number already.
const std::string Big = "1" + std::string(300, '0');   // 1e300

class CliOutput : public ::testing::TestWithParam<CliCase> {};

// The checks are EXPECTs, so one failure shows the status and both streams together, each with the
// arguments, which the generated test name does not tell.
TEST_P(CliOutput, PrintsTheAnswerAndReportsAsTheWindowWould) {
  const CliCase& c = GetParam();
  const TRun run = RunCli(c.args);
  const std::string shown = ::testing::PrintToString(c);
  EXPECT_EQ(run.status, c.status) << shown;
  EXPECT_EQ(run.out, c.out) << shown;
  EXPECT_EQ(run.err, c.err) << shown;
}

// Three decimals are the default, and a half is rounded away from zero: 2.5 with none gives 3. The
// -l letters name the variables in order, so xy with 2 and 3 makes x^y 8. Options may follow the
// expression, and "--" is needed before -2, which is otherwise the option for the second value. A
// count of 0 or below gives 0.000 and still status 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, CliOutput,
    ::testing::Values(
        CliCase{{"1+2"}, "3.000\n", "", 0},
        CliCase{{"-d", "0", "2.5"}, "3\n", "", 0},
        CliCase{{"-d2", "1/3"}, "0.33\n", "", 0},
        CliCase{{"--decimals=9", "1/3"}, "0.333333333\n", "", 0},
        CliCase{{"-l", "xy", "-1", "2", "-2", "3", "x^y"}, "8.000\n", "", 0},
        CliCase{{"--letters=xyz", "--first", "2", "--second=3", "--third", "4", "x*y+z"},
                "10.000\n", "", 0},
        CliCase{{"-1", "-2.5", "x"}, "-2.500\n", "", 0},
        CliCase{{"--", "-2"}, "-2.000\n", "", 0},
        CliCase{{"2^10", "-n", "$A"}, "1024.000\n", "", 0},
        CliCase{{"-n", "0", "5"}, "0.000\n", "", 0},
        CliCase{{"-n", "-3", "5"}, "0.000\n", "", 0},
        CliCase{{"1" + std::string(40, '0')}, " 1.0E+0040\n", "", 0}));

// With -c a value may itself be complex: (2+3*i)*i is -3+2*i. The same "-1 i" without -c is a bad
// variable. The headings here have a capital "Errors" where the real mode's cases have "errors",
// and a negative imaginary part is printed without blanks around its sign. For ln(0) + 1/0 this
// mode reports the logarithm, the real one the division.
INSTANTIATE_TEST_SUITE_P(
    Complex, CliOutput,
    ::testing::Values(
        CliCase{{"-c", "1+2*i"}, "1.000 + 2.000 * i\n", "", 0},
        CliCase{{"--complex", "-d", "2", "1.5-2.25*i"}, "1.50-2.25 * i\n", "", 0},
        CliCase{{"-c", "-1", "2+3*i", "-2", "i", "-l", "xy", "x*y"},
                "-3.000 + 2.000 * i\n", "", 0},
        CliCase{{"-c", "-n", "0", "1"}, "0.000 + 0.000 * i\n", "", 0},
        CliCase{{"-c", "-1", "i", "x"}, "0.000 + 1.000 * i\n", "", 0},
        CliCase{{"-1", "i", "x"}, "0.000\n", "ERROR: Bad variable 1\n", 1},
        CliCase{{"-c", "ln(0) + 1/0"}, "0.000 + 0.000 * i\n",
                "Evaluation Errors\nError :  Overflow (Ln)\n", 1},
        CliCase{{"-c", "(1 2)"}, "", "Parsing Errors\nExpected : )\nExpected : end\n", 3},
        CliCase{{"-c", "-1", Big, "x*x*i"}, "", "Floating point overflow\n", 4}));

// A bad variable counts as 0 and the evaluation goes on, so x+1 still answers 1.000 with status 1;
// a later parsing error or overflow decides the status instead. A value such as 1/0 also counts as
// 0, but without a report and with status 0. Five open parentheses give four messages before the
// list is cut short. An overflowing number is reported even where the expression is incomplete as
// well.
INSTANTIATE_TEST_SUITE_P(
    Reports, CliOutput,
    ::testing::Values(
        CliCase{{"-1", "x", "-3", "", "x+1"}, "1.000\n",
                "ERROR: Bad variable 1\nERROR: Bad variable 3\n", 1},
        CliCase{{"-1", "1/0", "x+1"}, "1.000\n", "", 0},
        CliCase{{"ln(0) + 1/0"}, "0.000\n", "Evaluation errors\nError :  Division by zero\n", 1},
        CliCase{{"(1 2)"}, "", "Parsing errors\nExpected : )\nExpected : end\n", 3},
        CliCase{{"((((("}, "",
                "Parsing errors\nFactor expected\nExpected : )\nExpected : )\nExpected : )\n"
                "Too many Parsing Errors\n",
                3},
        CliCase{{"-1", "x", "2+"}, "", "ERROR: Bad variable 1\nParsing errors\nFactor expected\n",
                3},
        CliCase{{"-1", Big, "x*x"}, "", "Floating point overflow\n", 4},
        CliCase{{"round(10000000000)"}, "", "Invalid floating point operation\n", 4},
        CliCase{{"simpson(x, 0, 1, 0, x)"}, "", "Floating point division by zero\n", 4},
        CliCase{{"-1", "x", "-2", Huge, "x"}, "",
                "ERROR: Bad variable 1\nFloating point overflow\n", 4},
        CliCase{{Huge + " +"}, "", "Floating point overflow\n", 4}));

const std::string TryHelp = "Try 'veltrix-cli --help' for more information.\n";

// Each case expects one complaint on standard error, as plain text even after --format=json. An
// option that needs a value takes the next argument whatever it looks like, so "-d -1" complains
// about the range and not about a missing value. Integers must match whole: "7 " with its trailing
// blank is refused. The two --jobs cases end without the TryHelp line.
INSTANTIATE_TEST_SUITE_P(
    UsageErrors, CliOutput,
    ::testing::Values(
        CliCase{{"--format", "xml", "1"}, "",
                "veltrix-cli: format must be text, json or csv, not 'xml'\n" + TryHelp, 2},
        CliCase{{"--format=json", "-d", "10", "1"}, "",
                "veltrix-cli: decimals must be 0 to 9, not '10'\n" + TryHelp, 2},
        CliCase{{"-f", "x.txt", "1"}, "",
                "veltrix-cli: an EXPRESSION and a session file cannot go together: '1'\n" +
                    TryHelp,
                2},
        CliCase{{"-f"}, "", "veltrix-cli: option '-f' needs a value\n" + TryHelp, 2},
        CliCase{{"-x", "1"}, "", "veltrix-cli: unknown option '-x'\n" + TryHelp, 2},
        CliCase{{"--exact", "1"}, "", "veltrix-cli: unknown option '--exact'\n" + TryHelp, 2},
        CliCase{{"-2"}, "", "veltrix-cli: option '-2' needs a value\n" + TryHelp, 2},
        CliCase{{"--time=1", "1"}, "",
                "veltrix-cli: option '--time' takes no value\n" + TryHelp, 2},
        CliCase{{"-d", "10", "1"}, "",
                "veltrix-cli: decimals must be 0 to 9, not '10'\n" + TryHelp, 2},
        CliCase{{"-d", "-1", "1"}, "",
                "veltrix-cli: decimals must be 0 to 9, not '-1'\n" + TryHelp, 2},
        CliCase{{"-n", "abc", "1"}, "",
                "veltrix-cli: -n: 'abc' is not a valid integer value\n" + TryHelp, 2},
        CliCase{{"-n", "7 ", "1"}, "",
                "veltrix-cli: -n: '7 ' is not a valid integer value\n" + TryHelp, 2},
        CliCase{{"--times=1.5", "1"}, "",
                "veltrix-cli: --times: '1.5' is not a valid integer value\n" + TryHelp, 2},
        CliCase{{"-j", "2", "1"}, "", "veltrix-cli: -j/--jobs needs --sweep\n", 2},
        CliCase{{"--jobs=2"}, "", "veltrix-cli: -j/--jobs needs --sweep\n", 2},
        CliCase{{"1", "+", "2"}, "",
                "veltrix-cli: more than one EXPRESSION: '+' (quote an expression that holds "
                "blanks)\n" + TryHelp,
                2}));

// In "-tn" the t takes no value, so the n bundled with it takes the 1000. The division by zero is
// there to put the error lines after the time on the same stream.
TEST(CliTest, MeasureTimeReportsWholeMillisecondsBeforeTheGrid) {
  const TRun run = RunCli({"-tn", "1000", "1/0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "0.000\n");
  // The time varies; its form does not: whole milliseconds in decimal digits.
  const std::string head = "Evaluation Time: ";
  const std::string tail = " msec\nEvaluation errors\nError :  Division by zero\n";
  // Ensures at least one character between head and tail. With shorter text the length computed
  // for msec would wrap around, and an empty msec would pass the digit check.
  ASSERT_GT(run.err.size(), head.size() + tail.size()) << run.err;
  EXPECT_EQ(run.err.substr(0, head.size()), head);
  EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail);
  const std::string msec = run.err.substr(head.size(), run.err.size() - head.size() - tail.size());
  EXPECT_EQ(msec.find_first_not_of("0123456789"), std::string::npos) << run.err;
}

TEST(CliTest, HelpAndVersion) {
  const TRun version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "veltrix-cli " VELTRIX_VERSION "\n");

  for (const char* option : {"-h", "--help"}) {
    const TRun help = RunCli({option});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // Only key words are looked for, so the help's wording and layout can change without breaking
    // the test.
    for (const char* text : {"Usage: veltrix-cli [OPTIONS] [--] EXPRESSION",
                             "veltrix-cli [OPTIONS] [-f FILE]", "--file", "--format", ":help",
                             "\"line\": 1", "--complex",
                             "--letters", "--first", "--second", "--third", "--times",
                             "--decimals", "--time", "--version", "Exit status", "Examples"})
      EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
}

TEST(CliTest, ADashReadsTheExpressionFromStandardInput) {
  struct Case {
    std::string input;
    std::string out;
    int status;
  };
  // Longer than one argument of a command line may be.
  const std::string spaced = "1" + std::string(200000, ' ') + "+2";
  // Input with and without its final newline must give the same answer. Empty input counts as an
  // expression that does not parse, status 3, and not as wrong usage.
  for (const Case& c : {Case{"2*3\n", "6.000\n", 0}, Case{"2*3", "6.000\n", 0},
                        Case{spaced + "\n", "3.000\n", 0},
                        // Only one trailing newline goes; the next is an unknown symbol.
                        Case{"2*3\n\n", "", 3}, Case{"", "", 3}}) {
    // The messages show only the first 20 bytes of the input, which keeps the 200000 blanks out of
    // the log.
    const TRun run = RunCli({"-"}, c.input);
    EXPECT_EQ(run.status, c.status) << c.input.substr(0, 20);
    EXPECT_EQ(run.out, c.out) << c.input.substr(0, 20);
  }
}

TEST(CliTest, ArbitraryBytesNeverCrashIt) {
  // Nesting this deep tests that the parser gives up with an ordinary status instead of exhausting
  // the stack.
  const std::string deep(5000, '(');
  const std::vector<std::vector<std::string>> cases = {
      {"\xff\xfe\x01"}, {"-l", "\xc3\xa9\x80", "x"}, {"-1", "\x80\x81", "x"},
      {"-n", "\xff", "1"}, {"-d", "\xff", "1"}, {"--\xff", "1"}, {"-\xff", "1"},
      {std::string("1+2\x7f")}, {deep + "1"}, {"sin(" + deep}};
  for (const auto& args : cases) {
    const TRun run = RunCli(args);
    // RunCli gives -1 for a death by signal, so the lower bound is the check for a crash. The
    // upper bound also catches the 127 of a program that could not be started.
    EXPECT_GE(run.status, 0) << args.front().substr(0, 20);
    EXPECT_LE(run.status, 4) << args.front().substr(0, 20);
    EXPECT_EQ(run.err.find("nan"), std::string::npos);
    EXPECT_EQ(run.out.find("inf"), std::string::npos);
  }
}

}  // namespace
