/*
 * Tests the sweep from the text of a range to the finished rows of a table. Plan turns range texts
 * into axes, RunSweep evaluates the points and hands them to a sink, and the sink writes,
 * collects, compares or cancels. What comes out is held to something worked out another way:
 * literal tables, rows rebuilt from their parts, points rounded from exact arithmetic, or the
 * window's own command run at one value. Runs with several workers must give the same points in
 * the same order as a run with one.
 */
#include "Sweep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EvaluateCommand.h"
#include "ShortestText.h"
#include "SweepTable.h"

namespace veltrix {
namespace {

// Builds a plan for one expression. Each range is first read as text and then resolved against the
// mode and the letters, and the axes keep the order of the ranges, so the first one given is the
// slowest. A range that fails either step is reported and left out, so the plan then has fewer
// axes than ranges.
TSweepPlan Plan(TNumberMode mode, const std::string& expression, const std::string& letters,
                const std::vector<std::string>& ranges, int jobs = 1) {
  TSweepPlan plan;
  plan.Mode = mode;
  plan.Expressions = {expression};
  plan.Letters = letters;
  plan.Jobs = jobs;
  for (const std::string& text : ranges) {
    const TSweepRangeRead read = ReadSweepRange(text);
    EXPECT_TRUE(read.Range) << text << ": " << read.Error;
    // EXPECT_TRUE does not leave the function, so a failed read has to be skipped here before
    // Range is dereferenced.
    if (!read.Range) continue;
    const TSweepAxisRead axis = ResolveSweepAxis(mode, *read.Range, letters);
    EXPECT_TRUE(axis.Axis) << text << ": " << axis.Error;
    if (axis.Axis) plan.Axes.push_back(*axis.Axis);
  }
  return plan;
}

// Runs the whole plan into a string. The column letters are taken from the axes, not from
// plan.Letters, because an unswept letter has no column. The outcome is copied out only when the
// caller passes a place for it.
std::string Table(const TSweepPlan& plan, TTableFormat format, int decimals = 3,
                  TSweepOutcome* outcome = nullptr) {
  std::ostringstream out;
  std::vector<std::string> letters;
  for (const TSweepAxis& axis : plan.Axes) letters.push_back(axis.Letter);
  TSweepTable table(out, format, plan.Mode, decimals, letters);
  const TSweepOutcome result = RunSweep(plan, table, nullptr, nullptr);
  if (outcome != nullptr) *outcome = result;
  return out.str();
}

// The csv member holds the complete expected text, head row and line ends included. The worst
// member is the status expected for the sweep as a whole, which in these cases is the highest
// status among the rows.
struct TableCase {
  TNumberMode mode;
  const char* expression;
  const char* letters;
  std::vector<std::string> sweeps;
  std::string csv;
  int worst;
};

constexpr TNumberMode R = TNumberMode::nmReal;
constexpr TNumberMode C = TNumberMode::nmComplex;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TableCase. A failing case is then named as "real ln(x) x=-1:1:4" rather than as a dump of bytes.
void PrintTo(const TableCase& c, std::ostream* os) {
  *os << (c.mode == TNumberMode::nmReal ? "real " : "complex ") << c.expression;
  for (const std::string& sweep : c.sweeps) *os << " " << sweep;
}

class SweepCsv : public ::testing::TestWithParam<TableCase> {};

// The answer column is checked at three decimals, while the value column does not depend on them:
// ln(0.5) stands as -0.693 beside -0.6931471805599453.
TEST_P(SweepCsv, GivesEachPointAsTheCommandWould) {
  const TableCase& c = GetParam();
  TSweepOutcome outcome;
  EXPECT_EQ(Table(Plan(c.mode, c.expression, c.letters, c.sweeps), TTableFormat::tfCsv, 3, &outcome),
            c.csv);
  EXPECT_EQ(outcome.WorstStatus, c.worst);
  EXPECT_FALSE(outcome.Cancelled);
}

// The rows of a CSV table, each ended by CR LF.
std::string Csv(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

// The last number of a range counts steps, so there is one point more: x=-1:1:4 gives the five
// rows -1, -0.5, 0, 0.5 and 1, and a grid of one step each way gives 2 * 2 = 4. A complex row has
// two value columns, so a fault leaves three empty fields there and two in a real row.
INSTANTIATE_TEST_SUITE_P(
    BothModes, SweepCsv,
    ::testing::Values(
        // Guarded errors give an answer, status 1 and the grid's two rows.
        TableCase{R, "ln(x)", "x", {"x=-1:1:4"},
                  Csv({"x,answer,value,status,messages",
                       "-1,0.000,0,1,Evaluation errors | Error :  Overflow (Ln)",
                       "-0.5,0.000,0,1,Evaluation errors | Error :  Overflow (Ln)",
                       "0,0.000,0,1,Evaluation errors | Error :  Infinite Result",
                       "0.5,-0.693,-0.6931471805599453,0,", "1,0.000,0,0,"}),
                  1},
        // A fault ends its point only: no answer, no value, status 4.
        TableCase{R, "round(x)", "x", {"x=0:20000000000:2"},
                  Csv({"x,answer,value,status,messages", "0,0.000,0,0,",
                       "1e+10,,,4,Invalid floating point operation",
                       "2e+10,,,4,Invalid floating point operation"}),
                  4},
        // A grid: the first letter the slower, the unswept letter at its value.
        TableCase{R, "x/y+z", "xyz", {"x=1:2:1", "y=0:0.5:1"},
                  Csv({"x,y,answer,value,status,messages",
                       "1,0,0.000,0,1,Evaluation errors | Error :  Division by zero",
                       "1,0.5,2.000,2,0,",
                       "2,0,0.000,0,1,Evaluation errors | Error :  Division by zero",
                       "2,0.5,4.000,4,0,"}),
                  1},
        TableCase{C, "sqrt(x)", "x", {"x=-1:1:2"},
                  Csv({"x,answer,re,im,status,messages", "-1,0.000 + 1.000 * i,0,1,0,",
                       "0,0.000 + 0.000 * i,0,0,0,", "1,1.000 + 0.000 * i,1,0,0,"}),
                  0},
        TableCase{C, "ln(x)+x*i", "x", {"x=0:1:1"},
                  Csv({"x,answer,re,im,status,messages",
                       "0,0.000 + 0.000 * i,0,0,1,Evaluation Errors | Error :  Overflow (Ln)",
                       "1,0.000 + 1.000 * i,0,1,0,"}),
                  1},
        TableCase{C, "round(x)+y", "yx", {"x=2*pi:20000000000:1"},
                  Csv({"x,answer,re,im,status,messages",
                       "6.283185307179586,6.000 + 0.000 * i,6,0,0,",
                       "2e+10,,,,4,Invalid floating point operation"}),
                  4}));


// A text or CSV row put together from its parts the plain way: std::to_chars
// for the numbers, the one-shot answer and messages, std::to_string for the
// status; CSV quotes what holds a comma or a quote.
std::string RowOfParts(const TPointResult& point, std::size_t letters, TNumberMode mode, int decimals,
                       bool csv) {
  // Without a format, to_chars writes the shortest text that reads back as the same double, which
  // fits easily in 64 characters. It writes no terminating null, so the string is built from the
  // returned end pointer.
  const auto number = [](double x) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
  };
  // A quote inside a quoted field is doubled, so a"b becomes "a""b" between its outer quotes. Only
  // the joined messages pass through here; the answers and numbers are added as they are.
  const auto field = [csv](const std::string& text) {
    if (!csv || text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
  };
  std::vector<std::string> fields;
  for (std::size_t a = 0; a < letters; ++a) fields.push_back(number(point.Coordinates[a]));
  // The expressions share the coordinates at the front of the row, and each then adds its own run
  // of answer, value, status and messages.
  for (std::size_t e = 0; e < point.Count(); ++e) {
    const TExpressionResult& result = point.Of(e);
    fields.push_back(PointAnswer(result, mode, decimals));
    // A result without an answer still adds an empty field; leaving the field out would shift the
    // columns after it.
    fields.push_back(result.HasAnswer() ? number(result.Value.re) : "");
    if (mode == TNumberMode::nmComplex) fields.push_back(result.HasAnswer() ? number(result.Value.im) : "");
    fields.push_back(std::to_string(result.Status));
    std::string joined;
    for (const std::string& message : PointMessages(result, mode)) joined += (joined.empty() ? "" : " | ") + message;
    fields.push_back(field(joined));
  }
  std::string row;
  // The separator is left out while the row is still empty. This relies on the first field having
  // text, which a coordinate always has; an empty first field would lose the separator after it.
  for (const std::string& text : fields) row += (row.empty() ? "" : csv ? "," : "\t") + text;
  return row + (csv ? "\r\n" : "\n");
}

// Holds each row of a table to RowOfParts.
class TRowsOfParts final : public TSweepSink {
 public:
  // The plan is kept by reference and must outlive this sink. Its expressions must be complete by
  // now, since the table is told their number here.
  TRowsOfParts(const TSweepPlan& plan, TTableFormat format, int decimals)
      : Plan_(plan), Format_(format), Decimals_(decimals),
        Table_(Unused_, format, plan.Mode, decimals, Letters(plan), plan.Expressions.size()) {}
  // The real table writes the row, and Point expects to find that text in point.Row. RowOfParts
  // shares no formatting of the row with it, only PointAnswer and PointMessages.
  void Format(const TPointResult& point, std::string& row) const override { Table_.Format(point, row); }
  void Point(const TPointResult& point) override {
    const std::string want =
        RowOfParts(point, Plan_.Axes.size(), Plan_.Mode, Decimals_, Format_ == TTableFormat::tfCsv);
    // The counter is reached only when the rows differ, so it counts each difference while no more
    // than the first three are printed.
    if (point.Row != want && ++Differences <= 3) ADD_FAILURE() << point.Row << " for " << want;
  }
  int Differences = 0;

 private:
  static std::vector<std::string> Letters(const TSweepPlan& plan) {
    std::vector<std::string> letters;
    for (const TSweepAxis& axis : plan.Axes) letters.push_back(axis.Letter);
    return letters;
  }
  const TSweepPlan& Plan_;
  TTableFormat Format_;
  int Decimals_;
  // Must be declared before Table_, whose constructor takes it: members are initialised in the
  // order of their declaration.
  std::ostringstream Unused_;
  TSweepTable Table_;
};

// The rows the table writes in place are those of their parts, in both
// modes, for every count of decimals, over answers of every size, faults,
// evaluation errors, a grid and several expressions.
TEST(SweepTableRows, AreThoseOfTheirParts) {
  struct TRowsCase {
    TNumberMode mode;
    std::vector<std::string> expressions;
    const char* letters;
    std::vector<std::string> sweeps;
  };
  // The ranges are chosen by what they pass through. With x=-30:30:6000 the step is 0.01, so x = 0
  // is a point and makes 1/x and ln(x) raise errors, and at x = 10 the last expression rounds
  // 1e10, which is a fault. In the second case the product grows huge towards the ends while
  // x/3000000000 stays below 0.0001.
  const std::vector<TRowsCase> cases = {
      {R, {"x^3/7", "1/x", "ln(x)", "exp(x)*1000000000", "round(x*1000000000)"}, "x", {"x=-30:30:6000"}},
      {R, {"x*x*x*x*x*x*x*x*x*x*x*x*x*x*x*x", "x/3000000000"}, "x", {"x=-100000:100000:2000"}},
      {R, {"x/y+sin(x*y)"}, "xy", {"x=-2:2:60", "y=-1:1:40"}},
      {C, {"sqrt(x)+x*i/7", "ln(x)", "round(x*1000000000)+i"}, "x", {"x=-3:3:3000"}},
  };
  for (const TRowsCase& c : cases)
    for (const int decimals : {0, 3, 9})
      for (const TTableFormat format : {TTableFormat::tfText, TTableFormat::tfCsv}) {
        TSweepPlan plan = Plan(c.mode, c.expressions[0], c.letters, c.sweeps);
        // Plan takes a single expression, so the full list replaces it here. The axes are
        // unaffected, as they come from the mode, the letters and the ranges alone. This has to
        // happen before the sink is constructed.
        plan.Expressions = c.expressions;
        TRowsOfParts rows(plan, format, decimals);
        RunSweep(plan, rows, nullptr, nullptr);
        EXPECT_EQ(rows.Differences, 0) << c.expressions[0] << " with " << decimals << " decimals";
      }
}

// Each point is the double nearest to the exact from + (to - from) * k / n,
// ties to even; the expected values were worked out in exact rational
// arithmetic.
TEST(SweepValue, IsTheDoubleNearestToTheExactPoint) {
  // K runs from 0 to Steps. In the last row, from 1 to -1 in 4 steps, k = 1 gives 1 + (-2) * 1/4 =
  // 0.5.
  struct TPoint {
    double From, To;
    std::int64_t Steps, K;
    double Value;
  };
  // The largest finite double. Between Max and -Max the difference To - From overflows in double
  // arithmetic, so those rows fail if the formula is computed directly in doubles.
  constexpr double Max = 0x1.fffffffffffffp+1023;
  // Bounds and results are hexadecimal so that each one names a double exactly. In the two halfway
  // rows the midpoint lies between neighbours whose last digits are 0 and 1, then 1 and 2; the
  // even digit wins, so the first rounds down and the second up.
  const TPoint points[] = {
      {0x1.999999999999ap-4, 0x1.6666666666666p-1, 3, 1, 0x1.3333333333333p-2},
      {0x1.999999999999ap-4, 0x1.6666666666666p-1, 3, 2, 0x1.0000000000000p-1},
      {0x1.56e1fc2f8f359p-997, 0x1.7e43c8800759cp+996, 3, 1, 0x1.fdafb60009cd0p+994},
      {-0x1.7e43c8800759cp+996, 0x0.0000000000001p-1022, 7, 3, -0x1.b4dfc092518b2p+995},
      // Halfway between two doubles: the even one.
      {0x1.0000000000000p+0, 0x1.0000000000001p+0, 2, 1, 0x1.0000000000000p+0},
      {0x1.0000000000001p+0, 0x1.0000000000002p+0, 2, 1, 0x1.0000000000002p+0},
      {-0x1.0000000000000p+0, 0x1.0000000000000p+0, 3, 1, -0x1.5555555555555p-2},
      {Max, -Max, 1000000000, 1, 0x1.ffffffeed1f40p+1023},
      {Max, -Max, 1000000000, 999999999, -0x1.ffffffeed1f40p+1023},
      {Max, -Max, 1000000000, 500000000, 0},
      {0x0.0p+0, 0x1.921fb54442d18p+2, 7, 3, 0x1.58ad76cccb8f0p+1},
      {0x1.3333333333333p-2, 0x1.3333333333333p-2, 5, 2, 0x1.3333333333333p-2},
      // Below the normal range, and across the whole exponent range.
      {0x0.0000000000001p-1022, 0x0.0000000000014p-1022, 3, 1, 0x0.0000000000007p-1022},
      {-0x0.02e055c9a3f6cp-1022, 0x1.56e1fc2f8f359p-997, 1000, 999, 0x1.568a350586c31p-997},
      {0x1.0000000000000p-1022, 0x1.0000000000000p-1021, 3, 1, 0x1.5555555555555p-1022},
      {-0x1.0000000000000p+2, 0x0.00000000007e8p-1022, 11, 5, -0x1.1745d1745d174p+1},
      {0x1.1ccf385ebc8a0p+1023, 0x1.e42d130773b76p+1023, 999999937, 123456789, 0x1.356c30afbfbc9p+1023},
      {-0x0.0p+0, 0x1.0000000000000p+0, 3, 1, 0x1.5555555555555p-2},
      {0x1.edd2f1a9fbe77p+6, -0x1.4aee3adb9e20ep-14, 1000000000, 333333333, 0x1.493744e4745cfp+6},
      {1, -1, 4, 1, 0.5},  // a sweep may run downwards
  };
  // EXPECT_EQ compares the doubles with ==, so there is no tolerance, but a negative zero passes
  // for zero.
  for (const TPoint& p : points) {
    EXPECT_EQ(SweepValue(p.From, p.To, p.Steps, p.K), p.Value)
        << p.From << ":" << p.To << ":" << p.Steps << " k=" << p.K;
    // The bounds themselves, exactly.
    EXPECT_EQ(SweepValue(p.From, p.To, p.Steps, 0), p.From);
    EXPECT_EQ(SweepValue(p.From, p.To, p.Steps, p.Steps), p.To);
  }
}

// Where the bounds are integers the exact points are decimals, and the
// nearest double is what the decimal reads as (strtod rounds correctly):
// every point of x=0:1:1000000 (0.002877, not 0.0028770000000000002) and of
// x=-2:2:400. The points never go backwards, in either direction.
TEST(SweepValue, AgreesWithTheDecimalOfEveryPointAndStaysInOrder) {
  constexpr std::int64_t Steps = 1000000;
  // Lies below the first point, 0, so the order check holds at k = 0 without a special case.
  double before = -1;
  for (std::int64_t k = 0; k <= Steps; ++k) {
    const double x = SweepValue(0, 1, Steps, k);
    // For k = 2877 the text is "2877e-6", which strtod reads as the double nearest to 0.002877.
    // ASSERT ends the test at the first wrong point instead of reporting up to a million of them.
    ASSERT_EQ(x, std::strtod((std::to_string(k) + "e-6").c_str(), nullptr)) << k;
    ASSERT_GE(x, before) << k;
    before = x;
  }
  EXPECT_EQ(ShortestText(SweepValue(0, 1, Steps, 2877)), "0.002877");
  // The step is 4/400 = 0.01, so point k is (k - 200) hundredths: k = 0 reads "-200e-2", which is
  // -2, and k = 200 reads as 0.
  for (std::int64_t k = 0; k <= 400; ++k)
    ASSERT_EQ(SweepValue(-2, 2, 400, k), std::strtod((std::to_string(k - 200) + "e-2").c_str(), nullptr)) << k;
  for (const auto& [from, to] : {std::pair{0.1, 0.7}, std::pair{0.7, -1e-300}, std::pair{-1e300, 1e300}}) {
    // Turns a downward sweep into an upward one for the check below, so one comparison serves both
    // directions. Equal neighbours are allowed; only a step backwards fails.
    const double sign = to >= from ? 1 : -1;
    double last = from;
    for (std::int64_t k = 1; k <= 100000; ++k) {
      const double x = SweepValue(from, to, 100000, k);
      ASSERT_GE(sign * (x - last), 0) << from << ":" << to << " k=" << k;
      last = x;
    }
  }
}

// The window's command, given each point's value as the exact decimal
// expansion of the double, answers exactly as the sweep did.
class TOneShotWindow : public TCalculatorWindow {
 public:
  std::string Expression, Value, Answer, Letters = "x";
  TNumberMode ModeValue = R;
  // Both flags are set by the callbacks and not reset, so each evaluation needs a fresh window.
  bool Listed = false, Fault = false;
  std::string FieldText(TField field) const override {
    switch (field) {
      case TField::fdExpression: return Expression;
      case TField::fdValue1: return Value;
      case TField::fdLetters: return Letters;
      // One repetition, so that the command evaluates the expression once, as the sweep does at a
      // point.
      case TField::fdRepeatCount: return "1";
      default: return "0";
    }
  }
  void SetFieldText(TField field, const std::string& text) override {
    if (field == TField::fdAnswer) Answer = text;
  }
  TNumberMode Mode() const override { return ModeValue; }
  bool MeasureTime() const override { return false; }
  // Must equal the number of decimals the test passes to PointAnswer, or the two answers differ in
  // length.
  int Decimals() const override { return 6; }
  // Notes that some row below row 0 received text. Empty texts only clear a row and do not count,
  // and once set the flag survives later clears.
  void SetGridRow(int row, const std::string& text) override { Listed = Listed || (row > 0 && !text.empty()); }
  void ShowMessage(const std::string&, const std::string&) override {}
  void ShowErrorBox(const std::string&) override { Fault = true; }
};

// A double is a binary fraction, so its decimal expansion ends, after 1074 places at the latest;
// 1100 places therefore lose nothing. The buffer leaves just under a hundred characters for the
// sign and the integer digits, so x must not be enormous.
std::string ExactDecimal(double x) {
  char buffer[1200];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 1100).ptr;
  std::string text(buffer, end);
  // The fixed format always has a point here, so only zeros of the fraction are cut, never those
  // of an integer such as 10. An integer keeps its bare point, "3.", which the next line removes.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

// Keeps a copy of each point, in the order of delivery, for checks after the sweep has ended.
struct TCollected final : TSweepSink {
  std::vector<TPointResult> Points;
  void Point(const TPointResult& point) override { Points.push_back(point); }
};

TEST(SweepPoints, EqualTheOneShotCommandAtTheExactValue) {
  for (const TNumberMode mode : {R, C}) {
    for (const char* expression : {"sin(x)*x^2-ln(x)", "1/(x-1)+sqrt(x)", "round(x*10000000000)"}) {
      // The step is 5/70 = 1/14, so most points have no short decimal, yet x = 0 (k = 28) and x =
      // 1 (k = 42) are hit exactly. These bring in ln(0), the division by x - 1 = 0 and the
      // rounding of 1e10.
      const TSweepPlan plan = Plan(mode, expression, "x", {"x=-2:3:70"}, 3);
      TCollected points;
      RunSweep(plan, points, nullptr, nullptr);
      ASSERT_EQ(points.Points.size(), 71u);
      for (const TPointResult& point : points.Points) {
        TOneShotWindow window;
        window.ModeValue = mode;
        window.Expression = expression;
        // A rounded text could read back as a neighbouring double, and the two sides would then be
        // evaluated at different points.
        window.Value = ExactDecimal(point.Coordinates[0]);
        TEvaluateCommand().Evaluate(window);
        // The fault is tested first because it outranks listed messages, just as status 4 outranks
        // 1.
        const int status = window.Fault ? 4 : window.Listed ? 1 : 0;
        EXPECT_EQ(point.Status, status) << expression << " at " << window.Value;
        // A faulted point has an empty answer, whatever the window's answer field holds by then.
        EXPECT_EQ(PointAnswer(point, mode, 6), window.Fault ? "" : window.Answer)
            << expression << " at " << window.Value;
      }
    }
  }
}

TEST(SweepJobs, GiveTheSameBytesOnOneOrEightWorkers) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> sweeps = {
      {"ln(x)+round(x*x*x)/x", {"x=-3000:3000:100000"}},  // errors and faults in runs
      {"x/y+ln(y)+round(y*100000000000)", {"x=-1:1:200", "y=-0.2:0.2:300"}},
  };
  for (const TNumberMode mode : {R, C}) {
    for (const auto& [expression, ranges] : sweeps) {
      const std::string one = Table(Plan(mode, expression, "xy", ranges, 1), TTableFormat::tfJson);
      const std::string eight = Table(Plan(mode, expression, "xy", ranges, 8), TTableFormat::tfJson);
      // These three checks keep the comparison meaningful: the table must be large and must
      // contain both faults and evaluation errors, or equal texts would show little.
      EXPECT_GT(one.size(), 1000000u);
      EXPECT_NE(one.find("\"status\": 4"), std::string::npos);
      EXPECT_NE(one.find("\"status\": 1"), std::string::npos);
      // Compared as a plain truth value, since EXPECT_EQ would print both texts, each over a
      // megabyte, on a difference.
      EXPECT_TRUE(one == eight) << expression;
    }
  }
}

// Points are evaluated many at a time: the one point in the middle of a long
// sweep that faults, or raises an evaluation error, keeps it to itself, and
// its neighbours keep theirs, on one worker or several.
TEST(SweepPoints, KeepTheirOwnFaultsAmongNeighbours) {
  struct TCase {
    TNumberMode Mode;
    const char* Expression;
    int Middle;  // the status at x = 1/2, 0 elsewhere
    const char* MiddleMessage;
  };
  // In the first two cases x = 1/2 leaves 1/10000000000 as the divisor, so round gets 1e10 and
  // faults. A neighbour is 1/20000 away: its square, 2.5e-9, plus 1e-10 gives a quotient of about
  // 3.8e8, which still rounds. In the other two the divisor is exactly zero at the middle point
  // only.
  const TCase cases[] = {
      {R, "round(1/((x-1/2)*(x-1/2)+1/10000000000))", 4, "Invalid floating point operation"},
      {C, "round(1/((x-1/2)*(x-1/2)+1/10000000000))", 4, "Invalid floating point operation"},
      {R, "round(x*1000)+1/(x-1/2)", 1, "Error :  Division by zero"},
      {C, "round(x*1000)+1/(x-1/2)", 1, "Error :  Division by zero"},
  };
  // Must be even, so that k = Steps / 2 falls exactly on x = 1/2.
  constexpr int Steps = 20000;
  for (const TCase& c : cases) {
    for (const int jobs : {1, 4}) {
      TCollected points;
      RunSweep(Plan(c.Mode, c.Expression, "x", {"x=0:1:" + std::to_string(Steps)}, jobs), points,
               nullptr, nullptr);
      ASSERT_EQ(points.Points.size(), Steps + 1u);
      for (int k = 0; k <= Steps; ++k) {
        const TPointResult& point = points.Points[static_cast<std::size_t>(k)];
        const std::vector<std::string> messages = PointMessages(point, c.Mode);
        const std::string trace = std::string(c.Expression) + " jobs " + std::to_string(jobs) +
                                  " at " + std::to_string(point.Coordinates[0]);
        if (k == Steps / 2) {
          ASSERT_EQ(point.Status, c.Middle) << trace;
          // Must hold before messages.back() is called, which is undefined on an empty vector. The
          // last message is the one to look at, since an evaluation error is preceded by a
          // heading.
          ASSERT_FALSE(messages.empty()) << trace;
          EXPECT_NE(messages.back().find(c.MiddleMessage), std::string::npos) << trace;
        } else {
          ASSERT_EQ(point.Status, 0) << trace;
          ASSERT_TRUE(point.HasAnswer() && messages.empty()) << trace;
        }
      }
    }
  }
}

// Stops the sweep once it has seen enough points.
struct TStopper final : TSweepSink {
  // Held by reference, so the token set in Point is the one RunSweep was given.
  TCancelToken& Token;
  std::int64_t StopAt;
  std::vector<double> Seen;
  TStopper(TCancelToken& token, std::int64_t stopAt) : Token(token), StopAt(stopAt) {}
  void Point(const TPointResult& point) override {
    Seen.push_back(point.Coordinates[0]);
    // Equality sets the token once, from inside the sweep. Points delivered afterwards are still
    // recorded, so Seen may grow beyond StopAt.
    if (static_cast<std::int64_t>(Seen.size()) == StopAt) Token = true;
  }
};

TEST(SweepCancel, KeepsThePointsDoneInOrderAndStops) {
  for (const int jobs : {1, 4}) {
    TCancelToken token{false};
    TStopper stopper(token, 5000);
    const TSweepPlan plan = Plan(R, "simpson(sin(t*x),0,1,50,t)", "xt", {"x=0:1:1000000"}, jobs);
    const TSweepOutcome outcome = RunSweep(plan, stopper, &token, nullptr);
    EXPECT_TRUE(outcome.Cancelled);
    // Cancelling need not take effect at the very point that asks for it, so the count may pass
    // 5000. The upper bound, a tenth of the sweep's million steps, shows that it did stop early.
    EXPECT_GE(outcome.Points, 5000);
    EXPECT_LT(outcome.Points, 100000);
    ASSERT_EQ(static_cast<std::int64_t>(stopper.Seen.size()), outcome.Points);
    // The k-th point seen must be the k-th of the sweep, so with four workers too the points kept
    // form an unbroken run from the start.
    for (std::size_t k = 0; k < stopper.Seen.size(); ++k)
      ASSERT_EQ(stopper.Seen[k], SweepValue(0, 1, 1000000, static_cast<std::int64_t>(k)));
  }
}

TEST(SweepParse, ATextThatDoesNotParseRunsNoPoint) {
  std::ostringstream out;
  TSweepTable table(out, TTableFormat::tfCsv, R, 3, {"x"});
  const TSweepOutcome outcome = RunSweep(Plan(R, "2*", "x", {"x=0:1:4"}), table, nullptr, nullptr);
  // Status 3 stands for the whole sweep here, as no point ran to have a status. The output stays
  // empty, so not even the head row is written.
  EXPECT_EQ(outcome.WorstStatus, 3);
  EXPECT_EQ(outcome.ParseMessages, (std::vector<std::string>{"Parsing errors", "Factor expected"}));
  EXPECT_EQ(outcome.ParsePositions, std::vector<long>{2});
  EXPECT_EQ(outcome.Points, 0);
  EXPECT_EQ(out.str(), "");
}

// The error is the full message expected, from whichever of the two steps refuses the range.
struct RefusedCase {
  TNumberMode mode;
  const char* range;
  const char* letters;
  std::string error;
};

TEST(SweepRange, RefusesWhatCannotBeSwept) {
  // The bounds are expressions evaluated in the sweep's mode, so they can fail to parse, raise an
  // error, fault or, in complex mode, give a value that is not real. N is plain digits only, and
  // one too long for 64 bits gets the ordinary range message instead of wrapping round.
  const std::vector<RefusedCase> cases = {
      {R, "x0:1:10", "x", "expected LETTER=FROM:TO:N, not 'x0:1:10'"},
      {R, "x=0:1", "x", "expected LETTER=FROM:TO:N, not 'x=0:1'"},
      {R, "x=0:1:2:3", "x", "expected LETTER=FROM:TO:N, not 'x=0:1:2:3'"},
      {R, "x=0:1:", "x", "N '' is not written in decimal digits"},
      {R, "x=0:1:1e3", "x", "N '1e3' is not written in decimal digits"},
      {R, "x=0:1:-5", "x", "N '-5' is not written in decimal digits"},
      {R, "x=0:1:0", "x", "N '0' is not from 1 to 1000000000"},
      {R, "x=0:1:1000000001", "x", "N '1000000001' is not from 1 to 1000000000"},
      {R, "x=0:1:99999999999999999999999", "x", "N '99999999999999999999999' is not from 1 to 1000000000"},
      {R, "w=0:1:10", "xyz", "letter 'w' is not among the letters 'xyz'"},
      {R, "xy=0:1:10", "xyz", "letter 'xy' is not among the letters 'xyz'"},
      {R, "x=(1:2:10", "x", "FROM '(1' does not parse (Expected : ))"},
      {R, "x=0::10", "x", "TO '' does not parse (Factor expected)"},
      {R, "x=ln(0):1:10", "x", "FROM 'ln(0)' raises an evaluation error (Infinite Result)"},
      {R, "x=0:round(10000000000):10", "x",
       "TO 'round(10000000000)' ends in a fault (Invalid floating point operation)"},
      {C, "x=0:1+i:10", "x", "TO '1+i' is not real"},
      {C, "x=x:1:10", "x", "FROM 'x' does not parse (Unknown variable)"},
  };
  for (const RefusedCase& c : cases) {
    const TSweepRangeRead read = ReadSweepRange(c.range);
    std::string error = read.Error;
    // A range that reads well must then be refused by ResolveSweepAxis, whose message replaces the
    // empty one.
    if (read.Range) {
      const TSweepAxisRead axis = ResolveSweepAxis(c.mode, *read.Range, c.letters);
      EXPECT_FALSE(axis.Axis) << c.range;
      error = axis.Error;
    }
    EXPECT_EQ(error, c.error) << c.range;
  }
  // Within range, and the letter matched whatever its case.
  const TSweepRangeRead read = ReadSweepRange("Y=-pi:2*pi:0001000000000");
  ASSERT_TRUE(read.Range);
  const TSweepAxisRead axis = ResolveSweepAxis(R, *read.Range, "xy");
  ASSERT_TRUE(axis.Axis) << axis.Error;
  // The index counts from 0 within "xy", so Y is 1. The leading zeros of N are accepted, and its
  // value, 1000000000, is the largest allowed.
  EXPECT_EQ(axis.Axis->Variable, 1);
  EXPECT_EQ(axis.Axis->Steps, 1000000000);
  EXPECT_EQ(axis.Axis->From, -3.141592653589793);
}

}  // namespace
}  // namespace veltrix
