// Sessions end to end: a table of session files, each with what every line
// gives, run once in the text form (stdout, stderr and status compared whole)
// and once with --format json (each object parsed and compared field by
// field), so that both writers answer the same lines the same way.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ShownText.h"

namespace {

using veltrix::Shown;
using veltrix::test::ReadFile;
using veltrix::test::RunCli;
using veltrix::test::TempFile;
using veltrix::test::TRun;

// What one line of a session gives. A command line has `command` set; one
// that succeeds writes nothing but its listing (text form only).
struct TLine {
  int line;
  std::string text;  // the expression as it stands, or the command trimmed
  bool command = false;
  std::string mode = "real";
  // Unset when the line must show no answer at all, as for a parse error or an overflow. An
  // evaluation error can still have one: 1/0 gives "0.000" along with its messages.
  std::optional<std::string> answer;
  // The status of this line alone; the exit status of the run is in TSessionCase.
  int status = 0;
  std::vector<std::string> messages;
  // Carries its own line breaks, unlike answer, to which TextOut adds one.
  std::string listing;
};

// The answer has no default, so a line without one must say std::nullopt. What follows it defaults
// to a line that succeeds in Real mode.
TLine Expr(int line, std::string text, std::optional<std::string> answer, int status = 0,
           std::vector<std::string> messages = {}, std::string mode = "real") {
  return {line, std::move(text), false, std::move(mode), std::move(answer), status,
          std::move(messages), ""};
}
// A refused command has status 2 and one message. The mode stays empty because the JSON test never
// compares it for commands.
TLine Bad(int line, std::string command, std::string message) {
  return {line, std::move(command), true, "", std::nullopt, 2, {std::move(message)}, ""};
}
// Status 0 together with the command flag is what makes the JSON test leave this line out, while
// TextOut still expects the text.
TLine Listing(int line, std::string command, std::string text) {
  return {line, std::move(command), true, "", std::nullopt, 0, {}, std::move(text)};
}

// One run of the program: args on its command line, input on its standard input. Lines that write
// nothing in either form, such as comments, blanks and settings that succeed, get no entry in
// lines, though they still count in the line numbers.
struct TSessionCase {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  std::vector<TLine> lines;
  // Written out by hand, not computed from lines, so that the rule is tested too: lines with 3, 1
  // and 0 end in 3, and 1 followed by a bad command's 2 ends in 2.
  int status;
};

// GoogleTest finds this by argument type and prints the name with a failing case. It has to stay
// in the namespace of TSessionCase for that.
void PrintTo(const TSessionCase& c, std::ostream* os) { *os << c.name; }

// A line with neither answer nor listing adds nothing, since its listing is empty.
std::string TextOut(const TSessionCase& c) {
  std::string out;
  for (const TLine& l : c.lines) out += l.answer ? *l.answer + "\n" : l.listing;
  return out;
}

std::string TextErr(const TSessionCase& c) {
  std::string err;
  for (const TLine& l : c.lines)
    for (const std::string& m : l.messages)
      err += l.command ? "veltrix-cli: line " + std::to_string(l.line) + ": " + m + "\n" : m + "\n";
  return err;
}

// Fits a double itself, but its square, 1e600, is beyond the largest double of about 1.8e308, so
// x*x overflows.
const std::string Big = "1" + std::string(300, '0');  // 1e300

// Must be defined above Sessions, as must Big: objects in one source file are initialized in
// order, and the table copies both.
const std::string ShowDefaults =
    ":real\n:letters x\n:first 0\n:second 0\n:third 0\n:times 1\n:decimals 3\n:time off\n";

// With :times 0 nothing is evaluated and the stored result is shown, which is how rows look at
// what was stored. In StoredResultsPerMode, 5 is stored in Real and 1+i in Complex, and each comes
// back in its own mode. In AFaultStoresNothing the 7 survives the overflow. Cases are numbered by
// position, so a row put in the middle renumbers those after it.
const TSessionCase Sessions[] = {
    {"Empty", {}, "", {}, 0},
    {"OnlyCommentsAndBlanks", {}, "# one\n\n   \n\t# two\n \t \n", {}, 0},
    {"LastLineWithoutBreak", {}, "1+1", {Expr(1, "1+1", "2.000")}, 0},
    {"CrLfEndings", {}, "# c\r\n2*3\r\n  :decimals 1  \r\n\r\n1/3\r\n",
     {Expr(2, "2*3", "6.000"), Expr(5, "1/3", "0.3")}, 0},
    {"ExpressionKeepsItsBlanks", {}, "  1 + 2  \n", {Expr(1, "  1 + 2  ", "3.000")}, 0},
    {"StoredResultsPerMode", {},
     ":times 5\n2+3\n:complex\n1+i\n:times 0\nx\n:real\nx\n",
     {Expr(2, "2+3", "5.000"), Expr(4, "1+i", "1.000 + 1.000 * i", 0, {}, "complex"),
      Expr(6, "x", "1.000 + 1.000 * i", 0, {}, "complex"), Expr(8, "x", "5.000")},
     0},
    {"AStoredResultStartsAtZero", {"-c", "-n", "0"}, "1\n:real\n1\n",
     {Expr(1, "1", "0.000 + 0.000 * i", 0, {}, "complex"), Expr(3, "1", "0.000")}, 0},
    {"AFaultStoresNothing", {}, "7\n:first " + Big + "\nx*x\n:times 0\n1\n",
     {Expr(1, "7", "7.000"), Expr(3, "x*x", std::nullopt, 4, {"Floating point overflow"}),
      Expr(5, "1", "7.000")},
     4},
    {"ParseErrorsStoreNothing", {}, "4\n(1\n:times 0\n1\n",
     {Expr(1, "4", "4.000"), Expr(2, "(1", std::nullopt, 3, {"Parsing errors", "Expected : )"}),
      Expr(4, "1", "4.000")},
     3},
    {"SettingsAndTheirEffect", {},
     ":letters xy\n:first 2\n:second 3\nx^y\n:decimals 0\nx*y\n:letters\nx\n",
     {Expr(4, "x^y", "8.000"), Expr(6, "x*y", "6"),
      Expr(8, "x", std::nullopt, 3, {"Parsing errors", "Unknown variable", "Factor expected"})},
     3},
    // i parses in Complex mode only: a value for either mode, bad in Real.
    {"BadValueField", {}, ":first i\nx+1\n:first 1\nx+1\n",
     {Expr(2, "x+1", "1.000", 1, {"ERROR: Bad variable 1"}), Expr(4, "x+1", "2.000")}, 1},
    // A value that parses in neither mode is refused when it is given, and
    // the earlier value stands; its evaluation errors are not looked at.
    {"AValueThatCannotParseIsRefused", {},
     ":first 5\n:first (\n:second x\n:THIRD 1/0\n:letters xyz\n:complex\n:first i\nx+y+z\n",
     {Bad(2, ":first (", "command ':first': '(' does not parse (Factor expected)"),
      Bad(3, ":second x", "command ':second': 'x' does not parse (Unknown variable)"),
      Expr(8, "x+y+z", "0.000 + 1.000 * i", 0, {}, "complex")},
     2},
    {"EvaluationError", {}, "1/0\n", {Expr(1, "1/0", "0.000", 1, {"Evaluation errors",
                                                                    "Error :  Division by zero"})},
     1},
    {"BadCommandsAndTheSessionGoesOn", {},
     ":frob\n:times abc\n:times\n:decimals 10\n:time maybe\n:complex now\n:first\n"
     ":show x\n:Frob 2\n:\n  :DECIMALS   7  \n1\n",
     {Bad(1, ":frob", "unknown command ':frob'"),
      Bad(2, ":times abc", "'abc' is not a valid integer value"),
      Bad(3, ":times", "command ':times' needs a value"),
      Bad(4, ":decimals 10", "decimals must be 0 to 9, not '10'"),
      Bad(5, ":time maybe", "time must be on or off, not 'maybe'"),
      Bad(6, ":complex now", "command ':complex' takes no value"),
      Bad(7, ":first", "command ':first' needs a value"),
      Bad(8, ":show x", "command ':show' takes no value"),
      Bad(9, ":Frob 2", "unknown command ':Frob'"), Bad(10, ":", "unknown command ':'"),
      Expr(12, "1", "1.0000000")},
     2},
    {"TheLargestStatusStands", {}, "(1\n1/0\n1\n", {Expr(1, "(1", std::nullopt, 3,
                                                          {"Parsing errors", "Expected : )"}),
                                                     Expr(2, "1/0", "0.000", 1,
                                                          {"Evaluation errors",
                                                           "Error :  Division by zero"}),
                                                     Expr(3, "1", "1.000")},
     3},
    {"ABadCommandCountsAsTwo", {}, "1/0\n:nope\n",
     {Expr(1, "1/0", "0.000", 1, {"Evaluation errors", "Error :  Division by zero"}),
      Bad(2, ":nope", "unknown command ':nope'")},
     2},
    {"QuitEndsTheSession", {}, "(1\n:quit\n2\n",
     {Expr(1, "(1", std::nullopt, 3, {"Parsing errors", "Expected : )"})}, 3},
    {"ShowListsTheSettingsAsCommands", {"-c", "-l", "ab", "-2", "i", "-n", "$10", "-d", "5", "-t"},
     ":show\n:real\n:letters\n:time off\n:show\n",
     {Listing(1, ":show",
              ":complex\n:letters ab\n:first 0\n:second i\n:third 0\n:times $10\n:decimals 5\n"
              ":time on\n"),
      Listing(5, ":show",
              ":real\n:letters\n:first 0\n:second i\n:third 0\n:times $10\n:decimals 5\n"
              ":time off\n")},
     0},
    {"ShowOfTheDefaults", {}, ":show\n:SHOW\n",
     {Listing(1, ":show", ShowDefaults), Listing(2, ":SHOW", ShowDefaults)}, 0},
};

class SessionText : public ::testing::TestWithParam<TSessionCase> {};

// Standard output and standard error are compared separately, so the order in which the two
// interleave is not tested.
TEST_P(SessionText, WritesEachLineAsTheOneShotFormDoes) {
  const TSessionCase& c = GetParam();
  const TRun run = RunCli(c.args, c.input);
  EXPECT_EQ(run.out, TextOut(c));
  EXPECT_EQ(run.err, TextErr(c));
  EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Files, SessionText, ::testing::ValuesIn(Sessions));

class SessionJson : public ::testing::TestWithParam<TSessionCase> {};

// Reads the output line by line, in step with the entries that should give an object. Each
// object's fields are counted as well as compared, so an unexpected extra field fails too.
TEST_P(SessionJson, GivesOneObjectPerLineAndNothingElse) {
  const TSessionCase& c = GetParam();
  std::vector<std::string> args = c.args;
  args.insert(args.begin(), {"--format", "json"});
  const TRun run = RunCli(args, c.input);
  // Even failing lines leave this empty: in this form their messages travel inside the objects.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, c.status);

  std::vector<TLine> expected;
  // Keeps every expression but only the commands that fail. ShowOfTheDefaults is left with no
  // entries, so its run must write nothing.
  std::copy_if(c.lines.begin(), c.lines.end(), std::back_inserter(expected),
               [](const TLine& l) { return !l.command || l.status != 0; });
  std::istringstream out(run.out);
  std::size_t k = 0;
  // The increment sits in the loop header so that the continue for commands advances k too.
  for (std::string text; std::getline(out, text); ++k) {
    // Has to be an ASSERT: going on would index past the end of expected.
    ASSERT_LT(k, expected.size()) << "an object too many: " << text;
    const TLine& l = expected[k];
    const nlohmann::json object = nlohmann::json::parse(text);
    EXPECT_EQ(object.at("line"), l.line) << text;
    EXPECT_EQ(object.at("status"), l.status) << text;
    // An empty vector becomes [], so a line without messages must still have the field, as an
    // empty array and not null.
    EXPECT_EQ(object.at("messages"), nlohmann::json(l.messages)) << text;
    // No row evaluates an expression with timing on; the one that passes -t holds only commands.
    EXPECT_FALSE(object.contains("time_ms")) << text;
    if (l.command) {
      EXPECT_EQ(object.at("command"), l.text) << text;
      // line, status, messages and command.
      EXPECT_EQ(object.size(), 4u) << text;
      continue;
    }
    EXPECT_EQ(object.at("expression"), l.text) << text;
    EXPECT_EQ(object.at("mode"), l.mode) << text;
    // The key must be there even without an answer, holding null, because at() throws when it is
    // missing.
    EXPECT_EQ(object.at("answer"), l.answer ? nlohmann::json(*l.answer) : nlohmann::json())
        << text;
    // One position per message of a line that does not parse, none for others.
    const nlohmann::json& positions = object.at("positions");
    // Status 3 marks a line that does not parse: "(1" has two messages and so needs two positions.
    // Only their number is checked, not their values.
    if (l.status == 3) {
      ASSERT_TRUE(positions.is_array()) << text;
      EXPECT_EQ(positions.size(), l.messages.size()) << text;
    } else {
      EXPECT_TRUE(positions.is_null()) << text;
    }
    // line, status, messages, expression, mode, answer and positions.
    EXPECT_EQ(object.size(), 7u) << text;
  }
  // The loop catches only surplus objects; this catches missing ones, including a run that wrote
  // nothing.
  EXPECT_EQ(k, expected.size());
}

// The same table as for SessionText, so a case has the same number in both suites.
INSTANTIATE_TEST_SUITE_P(Files, SessionJson, ::testing::ValuesIn(Sessions));

}  // namespace
