/*
 * Runs the evaluate command against a recording window and compares what the window was told with
 * what the case expects. Input goes in as text through the window's fields, with mode, decimals
 * and time measuring as plain members; results come back through its log, grid, answer field,
 * boxes and outcomes. Table cases start from a fresh window and command, while the sequence and
 * fault tests keep one pair across several commands, because stored results, grid and fields carry
 * over. A repeat count of 0 is the recurring probe: nothing is evaluated, so the answer shows the
 * stored result.
 */
#include "EvaluateCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "EvalError.h"
#include "RecordingWindow.h"

namespace veltrix {
namespace {

// Rows are written by position, so the member order is part of the tables: optional settings stand
// last and can be left out. A row ending in "x", {"1/2+2"} sets the letters and value 1 and leaves
// values 2 and 3 null.
struct CommandCase {
  const char* expression;
  std::vector<std::string> log;
  // Optional field settings; an empty letters or count text keeps the start value.
  const char* letters = "";
  // An empty string is a setting, not an omission: it is written to the field, and in the
  // "x+y+z+1" case it makes value 2 fail.
  std::array<const char*, 3> values = {};  // nullptr: the start value
  const char* count = "";
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. It prints just the settings a case makes.
void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << "'" << c.expression << "'";
  if (*c.letters) *os << " letters " << c.letters;
  for (const char* value : c.values)
    if (value != nullptr) *os << " '" << value << "'";
  if (*c.count) *os << " count " << c.count;
}

// Writes what the case sets and leaves the window's start values elsewhere. The expression is
// written even when empty, because the empty expression is a case of its own.
void Prepare(TRecordingWindow& window, const CommandCase& c) {
  window.Fields[TField::fdExpression] = c.expression;
  if (*c.letters) window.Fields[TField::fdLetters] = c.letters;
  const TField valueFields[] = {TField::fdValue1, TField::fdValue2, TField::fdValue3};
  for (int i = 0; i < 3; ++i)
    if (c.values[i] != nullptr) window.Fields[valueFields[i]] = c.values[i];
  if (*c.count) window.Fields[TField::fdRepeatCount] = c.count;
}

// Each case is one command of a fresh program (stored results 0).
struct ModeCase {
  TNumberMode mode;
  CommandCase c;
};

void PrintTo(const ModeCase& m, std::ostream* os) {
  *os << (m.mode == TNumberMode::nmReal ? "real " : "complex ");
  PrintTo(m.c, os);
}

class CommandLog : public ::testing::TestWithParam<ModeCase> {};

// The whole log is compared, so an extra, missing or misplaced entry fails the case. Clearing the
// rows is counted apart in RowsCleared and has no log entry: five rows, which is the grid of six
// without its title, also when the parse fails.
TEST_P(CommandLog, ReportsInTheWindowsOrder) {
  const auto& [mode, c] = GetParam();
  TRecordingWindow window;
  window.ModeValue = mode;
  Prepare(window, c);
  TEvaluateCommand command;
  command.Evaluate(window);
  EXPECT_EQ(window.RowsCleared, 5);
  EXPECT_EQ(window.Log, c.log) << "expression: " << c.expression;
}

// Takes the cases by value so that each can be moved into its row; the same table form then serves
// both modes.
std::vector<ModeCase> InMode(TNumberMode mode, std::vector<CommandCase> cases) {
  std::vector<ModeCase> result;
  for (auto& c : cases) result.push_back({mode, std::move(c)});
  return result;
}

// Values replace letters before the arithmetic: "x*y-z" with 2, 3 and 5 gives 2*3-5 = 1.000, and
// with "i" failing in real mode "x+y+z" is 1+0+7 = 8.000. Three repetitions of "1/0" still give
// one error row, while counts 0 and -5 evaluate nothing and show the initial 0. "(((((" lacks one
// factor and five closing brackets, but the first four messages take rows 1 to 4 and row 5 reports
// the limit.
INSTANTIATE_TEST_SUITE_P(
    Real, CommandLog,
    ::testing::ValuesIn(InMode(
        TNumberMode::nmReal,
        {
            {"1+2", {"row 0 = Evaluation errors", "answer = 3.000"}},
            {"x*y-z", {"row 0 = Evaluation errors", "answer = 1.000"}, "xyz", {"2", "3", "5"}},
            {"x", {"row 0 = Evaluation errors", "answer = 2.500"}, "x", {"1/2+2"}},
            // Value fields have no variables; a field that fails gives its variable 0.
            {"x+y+z+1",
             {"box ERROR: Bad variable 1", "value 1 = Error", "box ERROR: Bad variable 2",
              "value 2 = Error", "box ERROR: Bad variable 3", "value 3 = Error",
              "row 0 = Evaluation errors", "answer = 1.000"},
             "xyz", {"x", "", "Error"}},
            {"x+y+z", {"box ERROR: Bad variable 2", "value 2 = Error", "row 0 = Evaluation errors",
                       "answer = 8.000"}, "xyz", {"1", "i", "7"}},
            // The guarded fault of a value field is never reported.
            {"x+5", {"row 0 = Evaluation errors", "answer = 5.000"}, "x", {"1/0"}},
            {"1/0", {"row 0 = Evaluation errors", "row 1 = Error :  Division by zero",
                     "answer = 0.000"}},
            // Only the last message survives; real mode evaluates left to right.
            {"ln(0) + 1/0", {"row 0 = Evaluation errors", "row 1 = Error :  Division by zero",
                             "answer = 0.000"}},
            {"1/0", {"row 0 = Evaluation errors", "row 1 = Error :  Division by zero",
                     "answer = 0.000"}, "", {}, "3"},
            {"1+2", {"row 0 = Evaluation errors", "answer = 0.000"}, "", {}, "0"},
            {"1/0", {"row 0 = Evaluation errors", "answer = 0.000"}, "", {}, "-5"},
            {"(1", {"row 0 = Parsing errors", "row 1 = Expected : )"}},
            {"(1 2)",
             {"row 0 = Parsing errors", "row 1 = Expected : )", "row 2 = Expected : end"}},
            {"(((((",
             {"row 0 = Parsing errors", "row 1 = Factor expected", "row 2 = Expected : )",
              "row 3 = Expected : )", "row 4 = Expected : )",
              "row 5 = Too many Parsing Errors"}},
            {"", {"row 0 = Parsing errors", "row 1 = Factor expected"}},
            {"i", {"row 0 = Parsing errors", "row 1 = Unknown variable",
                   "row 2 = Factor expected"}},
            // The value fields come first, also when the expression then fails.
            {"2+", {"box ERROR: Bad variable 1", "value 1 = Error", "row 0 = Parsing errors",
                    "row 1 = Factor expected"}, "x", {"x"}},
        })));

// The titles differ from real mode in one capital, "Errors" against "errors", and the match is
// exact. For "x*y", (2+3i)*i = 2i-3, shown as -3.000 + 2.000 * i. A failed value counts as 0 here
// too, so "x+y" with "Error" and "i" leaves i alone.
INSTANTIATE_TEST_SUITE_P(
    Complex, CommandLog,
    ::testing::ValuesIn(InMode(
        TNumberMode::nmComplex,
        {
            {"1+2*i", {"row 0 = Evaluation Errors", "answer = 1.000 + 2.000 * i"}},
            {"x*y", {"row 0 = Evaluation Errors", "answer = -3.000 + 2.000 * i"}, "xy",
             {"2+3*i", "i"}},
            {"x+y", {"box ERROR: Bad variable 1", "value 1 = Error", "row 0 = Evaluation Errors",
                     "answer = 0.000 + 1.000 * i"}, "xy", {"Error", "i"}},
            {"1/0", {"row 0 = Evaluation Errors", "row 1 = Error :  Division by zero",
                     "answer = 0.000 + 0.000 * i"}},
            // Complex mode evaluates the right operand first.
            {"ln(0) + 1/0", {"row 0 = Evaluation Errors", "row 1 = Error :  Overflow (Ln)",
                             "answer = 0.000 + 0.000 * i"}},
            {"1", {"row 0 = Evaluation Errors", "answer = 0.000 + 0.000 * i"}, "", {}, "0"},
            {"(1 2)",
             {"row 0 = Parsing Errors", "row 1 = Expected : )", "row 2 = Expected : end"}},
        })));

// Runs commands one after another on one program.
class CommandSequence : public ::testing::Test {
 protected:
  // Clear comes just before Evaluate so that the log holds this command's entries alone. It leaves
  // the grid and the fields as they are, which the tests on carried-over state need.
  void Run(TNumberMode mode, const char* expression, const char* count = "1") {
    window.ModeValue = mode;
    window.Fields[TField::fdExpression] = expression;
    window.Fields[TField::fdRepeatCount] = count;
    window.Clear();
    command.Evaluate(window);
  }
  // Reads the field and not the log, so after a command that writes no answer it returns the text
  // of an earlier one.
  std::string Answer() const { return window.Fields.at(TField::fdAnswer); }

  TRecordingWindow window;
  TEvaluateCommand command;
};

TEST_F(CommandSequence, EachModeKeepsItsOwnStoredResult) {
  Run(TNumberMode::nmReal, "2");
  Run(TNumberMode::nmComplex, "3*i");
  // "1/0" would log an error and replace the result if it were evaluated; with count 0 it parses
  // and the stored 2 is shown, untouched by the complex command in between.
  Run(TNumberMode::nmReal, "1/0", "0");
  EXPECT_EQ(Answer(), "2.000");
  Run(TNumberMode::nmComplex, "1/0", "0");
  EXPECT_EQ(Answer(), "0.000 + 3.000 * i");
  EXPECT_EQ(command.RealResult(), 2.0);
  EXPECT_EQ(command.ComplexResult().re, 0.0);
  EXPECT_EQ(command.ComplexResult().im, 3.0);
}

// A parse error ends the command before an answer is written, even with count 0, so the field
// still shows 7.000 from the first run.
TEST_F(CommandSequence, ParseErrorsLeaveTheAnswerAndTheStoredResult) {
  Run(TNumberMode::nmReal, "7");
  Run(TNumberMode::nmReal, "1+");
  EXPECT_EQ(window.Log, (std::vector<std::string>{"row 0 = Parsing errors",
                                                  "row 1 = Factor expected"}));
  Run(TNumberMode::nmReal, "1+", "0");
  EXPECT_EQ(Answer(), "7.000");
  EXPECT_EQ(command.RealResult(), 7.0);
}

TEST_F(CommandSequence, SyntaxMessagesFillTheGridFromRowOne) {
  Run(TNumberMode::nmReal, "sin 1");
  // One missing bracket gives three messages. Comparing the full array also proves that rows 4 and
  // 5 stay empty.
  EXPECT_EQ(window.Grid, (std::array<std::string, 6>{"Parsing errors", "Expected : (",
                                                     "Factor expected", "Expected : )", "",
                                                     ""}));
  // A later command clears the rows below the title before anything else.
  Run(TNumberMode::nmReal, "1/0");
  EXPECT_EQ(window.Grid, (std::array<std::string, 6>{"Evaluation errors",
                                                     "Error :  Division by zero", "", "", "",
                                                     ""}));
  // A command without errors writes no row below the title, so an empty row 1 can come only from
  // the clearing.
  Run(TNumberMode::nmReal, "1");
  EXPECT_EQ(window.Grid[1], "");
}

TEST_F(CommandSequence, TheTimeBoxComesBeforeTheGridAndTheAnswer) {
  window.MeasureTimeValue = true;
  // The order of the counts matters: the 1000 repetitions store 1024, which the command with count
  // 0 then shows. A count of 0 still brings up the time box. The log holds the letter N in place
  // of the measured figure, so the comparison does not depend on speed.
  for (const char* count : {"1000", "0"}) {
    Run(TNumberMode::nmReal, "2^10", count);
    EXPECT_EQ(window.Log, (std::vector<std::string>{"box Evaluation Time: N msec",
                                                    "row 0 = Evaluation errors",
                                                    "answer = 1024.000"}))
        << "count " << count;
  }
  // No evaluation, no time.
  Run(TNumberMode::nmReal, "2^");
  EXPECT_EQ(window.Log, (std::vector<std::string>{"row 0 = Parsing errors",
                                                  "row 1 = Factor expected"}));
}

// The setting is read anew by each command. Real mode with 0 decimals rounds 2.5 to 3, but complex
// mode with 0 decimals switches to exponent form with one decimal, where 2.25 becomes 2.3.
TEST_F(CommandSequence, DecimalsComeFromTheSpinner) {
  window.DecimalsValue = 0;
  Run(TNumberMode::nmReal, "2.5");
  EXPECT_EQ(Answer(), "3");
  window.DecimalsValue = 9;
  Run(TNumberMode::nmReal, "1/3");
  EXPECT_EQ(Answer(), "0.333333333");
  window.DecimalsValue = 0;
  Run(TNumberMode::nmComplex, "1.5+2.25*i");
  EXPECT_EQ(Answer(), " 1.5E+0000 +  2.3E+0000 * i");
}

// The first command replaces the text "x" by "Error". That text is no valid value either, so the
// second command, in the other mode, reads it, fails and reports it again. The field is read
// although the expression "1" has no use for it.
TEST_F(CommandSequence, AFailedValueFieldIsReportedAgainNextTime) {
  window.Fields[TField::fdValue1] = "x";
  Run(TNumberMode::nmReal, "1");
  Run(TNumberMode::nmComplex, "1");
  EXPECT_EQ(window.Log.front(), "box ERROR: Bad variable 1");
  EXPECT_EQ(window.Fields[TField::fdValue1], "Error");
}

TEST_F(CommandSequence, TheRepeatCountIsReadAtTheStart) {
  // A dollar sign marks hexadecimal, so "$A" is 10, and a leading blank is accepted. The pair with
  // 0 must stay last, because the check after the failed text expects the count that it leaves.
  for (const auto& [text, count] : std::vector<std::pair<const char*, std::int32_t>>{
           {"$A", 10}, {" 7", 7}, {"-3", -3}, {"0", 0}}) {
    Run(TNumberMode::nmReal, "1", text);
    EXPECT_EQ(command.RepeatCount(), count) << text;
  }
  // A count that is not an integer ends the command before the grid is touched.
  window.Grid[1] = "left alone";
  // A trailing blank makes the text invalid, unlike a leading one. The marker in row 1 survives
  // because the count is read before the rows are cleared, and RepeatCount keeps its old value.
  Run(TNumberMode::nmReal, "1", "7 ");
  EXPECT_EQ(window.Log, (std::vector<std::string>{"error box: '7 ' is not a valid integer value"}));
  EXPECT_EQ(window.Grid[1], "left alone");
  EXPECT_EQ(command.RepeatCount(), 0);
}

// Unlike Evaluate, this handler shows no error for bad text but puts 1 in both the count and the
// field. Valid text stays as typed: "$A" counts 10 and is not rewritten as "10", and "-0" counts
// 0.
TEST(RepeatCountChanged, KeepsAnIntegerAndReplacesAnythingElseByOne) {
  struct Case {
    const char* text;
    std::int32_t count;
    const char* fieldAfter;
  };
  for (const Case& c : {Case{"5", 5, "5"}, Case{"$A", 10, "$A"}, Case{" 7", 7, " 7"},
                        Case{"7 ", 1, "1"}, Case{"-", 1, "1"}, Case{"", 1, "1"},
                        Case{"a", 1, "1"}, Case{"-0", 0, "-0"}}) {
    TRecordingWindow window;
    window.Fields[TField::fdRepeatCount] = c.text;
    TEvaluateCommand command;
    command.RepeatCountChanged(window);
    EXPECT_EQ(command.RepeatCount(), c.count) << c.text;
    EXPECT_EQ(window.Fields[TField::fdRepeatCount], c.fieldAfter) << c.text;
  }
}

// Literals have no exponent part.
const std::string Huge = "1" + std::string(400, '0');  // beyond the double range
// Fits in a double by itself, but its square, 1e600, does not, so it makes a product overflow
// where Huge fails as a literal.
const std::string Big = "1" + std::string(300, '0');   // 1e300

// Each of these logs has a single entry, so comparing with one also proves that no title, row or
// answer was written.
const std::vector<std::string> Overflow = {"error box: Floating point overflow"};
const std::vector<std::string> Invalid = {"error box: Invalid floating point operation"};
const std::vector<std::string> Division = {"error box: Floating point division by zero"};

// Faults that no guard catches end the command at once with the standard
// error box; what was done before stays, and nothing after happens.
struct FaultCase {
  // Stands for the expression in test output, because an expression may be a literal of 401
  // digits.
  const char* name;
  TNumberMode mode;
  std::string expression;
  // All three are written to the window for every case, so a value that plays no part must be a
  // harmless "0".
  std::array<std::string, 3> values;
  std::vector<std::string> log;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << (c.mode == TNumberMode::nmReal ? "real " : "complex ") << c.name;
}

class UnguardedFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(UnguardedFault, EndsTheCommandAndKeepsWhatWasDone) {
  const FaultCase& c = GetParam();
  TRecordingWindow window;
  window.Fields[TField::fdLetters] = "xyz";
  TEvaluateCommand command;

  // A first command leaves a title, an answer and a stored result.
  window.ModeValue = c.mode;
  // "4" leaves a stored result and an answer; the bad "(1 2)" then leaves a parsing title and
  // fills rows 1 and 2. In this order both traces exist at once, because a parse error does not
  // touch the answer.
  window.Fields[TField::fdExpression] = "4";
  command.Evaluate(window);
  const std::string answer = window.Fields[TField::fdAnswer];
  window.Fields[TField::fdExpression] = "(1 2)";
  command.Evaluate(window);

  window.Fields[TField::fdValue1] = c.values[0];
  window.Fields[TField::fdValue2] = c.values[1];
  window.Fields[TField::fdValue3] = c.values[2];
  window.Fields[TField::fdExpression] = c.expression;
  // The log is the same for 1 and 3 repetitions, since the first fault ends them all. In the
  // second round a value 1 that failed as "x" already reads "Error", which fails with the same
  // entries.
  for (const char* count : {"1", "3"}) {
    window.Fields[TField::fdRepeatCount] = count;
    window.Clear();
    command.Evaluate(window);
    EXPECT_EQ(window.Log, c.log) << c.expression.substr(0, 40) << ", count " << count;
    // The old parsing title shows that the fault came before a new title was written, and the
    // empty rows show that the clearing had already happened.
    EXPECT_EQ(window.Grid, (std::array<std::string, 6>{c.mode == TNumberMode::nmReal
                                                           ? "Parsing errors"
                                                           : "Parsing Errors",
                                                       "", "", "", "", ""}));
    EXPECT_EQ(window.Fields[TField::fdAnswer], answer);
  }
  // The stored result is the one from before the fault.
  window.Fields[TField::fdValue1] = "0";
  // The values must be reset, or a faulting one would end this last command before it shows the
  // stored result.
  window.Fields[TField::fdValue2] = "0";
  window.Fields[TField::fdValue3] = "0";
  window.Fields[TField::fdExpression] = "1";
  window.Fields[TField::fdRepeatCount] = "0";
  command.Evaluate(window);
  EXPECT_EQ(window.Fields[TField::fdAnswer], answer);
  // The result of the other mode was never set and is still its initial 0.
  EXPECT_EQ(command.RealResult(), c.mode == TNumberMode::nmReal ? 4.0 : 0.0);
  EXPECT_EQ(command.ComplexResult().re, c.mode == TNumberMode::nmComplex ? 4.0 : 0.0);
}

std::vector<FaultCase> FaultCases() {
  std::vector<FaultCase> cases;
  // Nine faults in two modes make 18 cases with the same expected logs in both.
  // "HugeLiteralBeforeAParseError" lacks a factor at its end, but the literal faults first and no
  // syntax message appears. 10000000000 exceeds 2147483647, the largest signed 32-bit integer.
  for (TNumberMode mode : {TNumberMode::nmReal, TNumberMode::nmComplex}) {
    const std::vector<FaultCase> inMode = {
        // The expression's faults, during the parse and during the repetitions.
        {"HugeLiteral", mode, Huge, {"0", "0", "0"}, Overflow},
        {"HugeLiteralBeforeAParseError", mode, Huge + " +", {"0", "0", "0"}, Overflow},
        {"SquareOverflows", mode, "x*x", {Big, "0", "0"}, Overflow},
        {"RoundBeyond32Bits", mode, "round(x)", {"10000000000", "0", "0"}, Invalid},
        {"SimpsonCountZero", mode, "simpson(x, 0, 1, 0, x)", {"0", "0", "0"}, Division},
        // A value field's faults end the command there; an earlier failed
        // field already reads "Error", a later one is never looked at.
        {"ValueHugeLiteral", mode, "x", {Huge, "x", "0"}, Overflow},
        {"ValueOverflowsAfterAFailedOne", mode, "x", {"x", Big + "*" + Big, "x"},
         {"box ERROR: Bad variable 1", "value 1 = Error", Overflow[0]}},
        {"ValueTruncBeyond32Bits", mode, "x", {"0", "0", "trunc(-10000000000)"}, Invalid},
        {"ValueSimpsonCountZero", mode, "x", {"0", "simpson(1, 0, 1, 0, pi)", "0"}, Division},
    };
    cases.insert(cases.end(), inMode.begin(), inMode.end());
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BothModes, UnguardedFault, ::testing::ValuesIn(FaultCases()));

TEST(UnguardedFaultTest, TheFirstFaultOfTheEvaluationIsNamed) {
  // An overflow and an invalid operation in one evaluation: the box names the
  // one that came first, whatever flags the rest of the evaluation left. Real
  // mode evaluates the left operand of "+" first, complex mode the right one.
  for (TNumberMode mode : {TNumberMode::nmReal, TNumberMode::nmComplex}) {
    TRecordingWindow window;
    window.ModeValue = mode;
    window.Fields[TField::fdExpression] = Big + "*" + Big + " + round(10000000000)";
    TEvaluateCommand command;
    command.Evaluate(window);
    EXPECT_EQ(window.Log, mode == TNumberMode::nmReal ? Overflow : Invalid);
    window.Clear();
    // Swapping the operands swaps the expected boxes. This tells evaluation order apart from a
    // fixed ranking of the faults, which would name the same one both times.
    window.Fields[TField::fdExpression] = "round(10000000000) + " + Big + "*" + Big;
    command.Evaluate(window);
    EXPECT_EQ(window.Log, mode == TNumberMode::nmReal ? Invalid : Overflow);
  }
}

// The command tells the window how it ended and what each box is about as
// values, once per command, whatever the window does with the texts.
const char* OutcomeName(TCommandOutcome outcome) {
  // There is no default label, so a compiler that warns about switches can point out an enumerator
  // without a name here.
  switch (outcome) {
    case TCommandOutcome::ocAnswer: return "Answer";
    case TCommandOutcome::ocAnswerBadValue: return "AnswerBadValue";
    case TCommandOutcome::ocAnswerEvalError: return "AnswerEvalError";
    case TCommandOutcome::ocParseFailure: return "ParseFailure";
    case TCommandOutcome::ocFault: return "Fault";
    case TCommandOutcome::ocCancelled: return "Cancelled";
  }
  return "?";
}

// Adds to the kind the detail that a test can predict: the number of the value field, counted from
// 1, or the message of the fault. The milliseconds vary between runs and are left out.
std::string BoxName(const TCommandBox& box) {
  switch (box.Kind) {
    case TBoxKind::bkBadVariable: return "BadVariable " + std::to_string(box.Field);
    case TBoxKind::bkEvaluationTime: return "EvaluationTime";
    case TBoxKind::bkFault: return std::string("Fault ") + FpFaultMessage(box.Fault);
    case TBoxKind::bkRepeatCount: return "RepeatCount";
    case TBoxKind::bkCancelled: return "Cancelled";
  }
  return "?";
}

// The log inside c stays empty and is not compared; this table looks at the outcome and the boxes.
// The flag for cancelling comes last so that most rows can omit it.
struct OutcomeCase {
  CommandCase c;
  const char* outcome;
  std::vector<std::string> boxes;
  bool cancel = false;
};

TEST(CommandOutcome, IsReportedOnceWithTheKindsOfItsBoxes) {
  // An evaluation error outranks a bad value: "ln(0)" with value 1 = "(" ends as AnswerEvalError,
  // though its box still reports the variable. A repeat count of "many" ends as a Fault but has a
  // box kind of its own.
  const OutcomeCase cases[] = {
      {{"1+1", {}}, "Answer", {}},
      {{"x", {}, "x", {"(", nullptr, "$"}}, "AnswerBadValue", {"BadVariable 1", "BadVariable 3"}},
      {{"ln(0)", {}}, "AnswerEvalError", {}},
      {{"ln(0)", {}, "x", {"("}}, "AnswerEvalError", {"BadVariable 1"}},
      {{"(", {}}, "ParseFailure", {}},
      {{"round(10000000000)", {}}, "Fault", {"Fault Invalid floating point operation"}},
      {{"x", {}, "x", {"round(10000000000)"}}, "Fault", {"Fault Invalid floating point operation"}},
      {{"1", {}, "x", {}, "many"}, "Fault", {"RepeatCount"}},
      {{"1", {}}, "Cancelled", {"Cancelled"}, true},
  };
  for (const OutcomeCase& oc : cases) {
    TRecordingWindow window;
    Prepare(window, oc.c);
    // The token is set before the command starts, so the last case covers a cancel that is already
    // requested on entry.
    const TCancelToken token{oc.cancel};
    TEvaluateCommand().Evaluate(window, &token);
    std::vector<std::string> boxes;
    for (const TCommandBox& box : window.Boxes) boxes.push_back(BoxName(box));
    // Names the case in a failure message, since the loop runs all of them inside one test.
    SCOPED_TRACE(::testing::PrintToString(oc.c));
    // Must be an assertion that stops the test, because the next check reads element 0.
    ASSERT_EQ(window.Outcomes.size(), 1u);
    EXPECT_STREQ(OutcomeName(window.Outcomes[0]), oc.outcome);
    EXPECT_EQ(boxes, oc.boxes);
  }
}

// The time box carries the milliseconds it shows.
TEST(CommandOutcome, TheTimeBoxCarriesItsMilliseconds) {
  TRecordingWindow window;
  window.Fields[TField::fdExpression] = "simpson(sin(x), 0, 1, 1000, x)";
  window.Fields[TField::fdRepeatCount] = "200";
  window.MeasureTimeValue = true;
  TEvaluateCommand().Evaluate(window);
  ASSERT_EQ(window.Boxes.size(), 1u);
  const TCommandBox& box = window.Boxes[0];
  EXPECT_EQ(box.Kind, TBoxKind::bkEvaluationTime);
  EXPECT_EQ(box.Caption, "Evaluation Time");
  // The elapsed time is unknown beforehand, so the text is checked against the figure in the same
  // box. A time of 0 is accepted as well.
  EXPECT_EQ(box.Text, std::to_string(box.Milliseconds) + " msec");
  EXPECT_GE(box.Milliseconds, 0);
  ASSERT_EQ(window.Outcomes.size(), 1u);
  EXPECT_EQ(window.Outcomes[0], TCommandOutcome::ocAnswer);
}

}  // namespace
}  // namespace veltrix
