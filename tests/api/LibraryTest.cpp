// libveltrix through its installed headers only, held to the one-shot form of
// veltrix-cli: the same texts, modes, letters and values give the same
// statuses, answer texts, messages and positions.
#include <veltrix/veltrix.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CliRun.h"

namespace {

using veltrix::test::RunCli;

// One row is run twice, once through the library and once through the CLI, so both spellings of
// each input sit side by side: a null Letters becomes "xyz" on the command line, and Values must
// equal what ValueTexts reads as, since nothing else ties the two together.
struct TCase {
  vx_mode Mode;
  const char* Letters;  // nullptr: the library's default, "xyz"
  std::string Text;
  vx_value Values[3];
  const char* ValueTexts[3];  // the same values as veltrix-cli reads them
  // Number of decimals for both the CLI's -d and vx_format, so that the two answer texts can be
  // compared as strings.
  int Decimals;
  // Expected by hand, because OneShot reads no positions from the CLI's output. A row whose text
  // parses has to leave this empty.
  std::vector<long> Positions;  // of a text that does not parse
};

// Makes a number too large for a double without exponent notation: Big("1") is 1 followed by 400
// zeros, or 10^400, while the largest double is about 1.8 * 10^308.
std::string Big(const char* head) { return head + std::string(400, '0'); }

const std::vector<TCase>& Cases() {
  // Positions count bytes, not characters: in "(\xc3\xa9)+2*" the two bytes of one letter are
  // reported as 1 and 2. For "2*" the position is 2, one past the last byte, and a message about
  // the letters has -1 because it belongs to no place in the text. The row with a NUL gives its
  // length of 4 explicitly, as a plain literal would end at the NUL.
  static const std::vector<TCase> cases = {
      {VX_REAL, "x", "sin(pi/6)^2", {}, {"0", "0", "0"}, 3, {}},
      {VX_REAL, nullptr, "x^y + sqrt(z)", {{2, 0}, {3, 0}, {0.25, 0}}, {"2", "3", "0.25"}, 5, {}},
      {VX_REAL, "x", "1/x", {}, {"0", "0", "0"}, 2, {}},
      {VX_REAL, "x", "asin(x)+ln(-1)", {{2, 0}}, {"2", "0", "0"}, 9, {}},
      {VX_REAL, "x", "exp(1000)*x", {{1, 0}}, {"1", "0", "0"}, 3, {}},
      {VX_REAL, "x", "int(10^300)", {}, {"0", "0", "0"}, 3, {}},
      {VX_REAL, "x", "simpson(x^2, 0, 1, 100, x)", {}, {"0", "0", "0"}, 6, {}},
      {VX_REAL, "x", "1/3", {}, {"0", "0", "0"}, 0, {}},
      {VX_REAL, "x", "2*", {}, {"0", "0", "0"}, 3, {2}},
      {VX_REAL, "x", "  (1+$)*w", {}, {"0", "0", "0"}, 3, {5, 6, 8, 8, 9}},
      {VX_REAL, "x1", "2*", {}, {"0", "0", "0"}, 3, {-1, 2}},
      {VX_REAL, "xe", "x", {}, {"0", "0", "0"}, 3, {-1}},
      {VX_REAL, "x", "(\xc3\xa9)+2*", {}, {"0", "0", "0"}, 3, {1, 2, 6, 6}},
      {VX_REAL, "x", "\xe2\x82\xac\xe2\x82\xac 1..2+foo(1)*", {}, {"0", "0", "0"}, 3, {0, 0, 1}},
      {VX_REAL, "x", "(((((((", {}, {"0", "0", "0"}, 3, {7, 7, 7, 7, 7}},
      {VX_REAL, "x", "", {}, {"0", "0", "0"}, 3, {0}},
      {VX_REAL, "x", std::string("1\0+2", 4), {}, {"0", "0", "0"}, 3, {1, 1}},
      {VX_COMPLEX, "x", "exp(x*i)", {{1, 0}}, {"1", "0", "0"}, 4, {}},
      {VX_COMPLEX, nullptr, "x*y-z", {{2, 3}, {0, 1}, {-1, -1}}, {"2+3*i", "i", "-1-i"}, 3, {}},
      {VX_COMPLEX, "x", "ln(0)+1/x", {}, {"0", "0", "0"}, 3, {}},
      {VX_COMPLEX, "x", "exp(1000)", {}, {"0", "0", "0"}, 3, {}},
      {VX_COMPLEX, "x", "re(x)+", {}, {"0", "0", "0"}, 1, {6}},
      {VX_COMPLEX, "x", "5.+i", {}, {"0", "0", "0"}, 1, {0}},
  };
  return cases;
}

struct TCliAnswer {
  // Starts at -1 so that an answer that was never filled in differs from the statuses the tests
  // expect.
  int Status = -1;
  // Stays empty when the CLI reports a null answer, which keeps "no answer" apart from an empty
  // text.
  std::optional<std::string> Answer;
  std::vector<std::string> Messages;
};

// The text is a separate argument and c.Text is not read here, so a caller can combine the
// settings of one case with another text.
TCliAnswer OneShot(const TCase& c, const std::string& text) {
  std::vector<std::string> args = {"--format", "json", "-n", "1", "-d", std::to_string(c.Decimals),
                                   "-l", c.Letters != nullptr ? c.Letters : "xyz"};
  if (c.Mode == VX_COMPLEX) args.push_back("-c");
  for (int k = 0; k < 3; ++k) {
    // Gives the options -1, -2 and -3 for k = 0, 1 and 2, each followed by its value as text.
    args.push_back("-" + std::to_string(k + 1));
    args.push_back(c.ValueTexts[k]);
  }
  args.push_back("-");  // the text on standard input, NUL bytes and all
  // The newline only ends the input line. The library is given the same text without it, so the
  // CLI must not count it as part of the expression.
  const auto run = RunCli(args, text + "\n");
  // Output that is not JSON throws here, which gtest reports as a failure of the calling test.
  const auto object = nlohmann::json::parse(run.out);
  TCliAnswer answer;
  answer.Status = object["status"];
  if (!object["answer"].is_null()) answer.Answer = object["answer"];
  for (const auto& message : object["messages"]) answer.Messages.push_back(message);
  // The status must be the same in the JSON and in what RunCli returns for the process.
  EXPECT_EQ(answer.Status, run.status);
  return answer;
}

std::string Formatted(vx_mode mode, vx_value value, int decimals) {
  char buffer[128];
  const std::size_t length = vx_format(mode, value, decimals, buffer, sizeof buffer);
  // vx_format returns the length of the full text even when it had to cut it, so this equality
  // also shows that the answer fitted in the 128 bytes.
  EXPECT_EQ(length, std::strlen(buffer));
  return buffer;
}

TEST(LibraryTest, AgreesWithTheOneShotForm) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Text);
    const TCliAnswer expected = OneShot(c, c.Text);
    // Pointer and size are passed instead of a C string, so that the row with a NUL inside reaches
    // the parser whole.
    vx_expression* e = vx_parse(c.Mode, c.Letters, c.Text.data(), c.Text.size());
    ASSERT_NE(e, nullptr);
    const vx_result result = vx_evaluate(e, c.Values[0], c.Values[1], c.Values[2]);
    EXPECT_EQ(result.status, expected.Status);
    // Status 3 is a text that did not parse. The CLI puts a title first, so library message k is
    // compared with CLI message k + 1, and the count is asserted beforehand to keep that index in
    // range.
    if (expected.Status == 3) {
      // The title, then the messages.
      ASSERT_EQ(vx_message_count(e) + 1, static_cast<int>(expected.Messages.size()));
      std::vector<long> positions;
      for (int k = 0; k < vx_message_count(e); ++k) {
        EXPECT_EQ(vx_message(e, k), expected.Messages[static_cast<std::size_t>(k) + 1]);
        positions.push_back(vx_message_position(e, k));
      }
      EXPECT_EQ(positions, c.Positions);
      // An error of -1 and a fault of 0 mean "none". Error numbers start at 0, so 0 could not
      // serve for both.
      EXPECT_EQ(result.error, -1);
      EXPECT_EQ(result.fault, 0);
    } else {
      EXPECT_EQ(vx_message_count(e), 0);
      // Catches a table row that lists positions although its text parses.
      EXPECT_TRUE(c.Positions.empty());
    }
    // Status 1 is an evaluation error that still comes with an answer, so the formatted value is
    // checked for both statuses and only the error number and messages differ.
    if (expected.Status == 0 || expected.Status == 1) {
      ASSERT_TRUE(expected.Answer);
      EXPECT_EQ(Formatted(c.Mode, result.value, c.Decimals), *expected.Answer);
      EXPECT_EQ(result.fault, 0);
      if (expected.Status == 1) {
        ASSERT_EQ(expected.Messages.size(), 2u);
        ASSERT_NE(vx_error_text(result.error), nullptr);
        EXPECT_EQ(expected.Messages[1], std::string("Error :  ") + vx_error_text(result.error));
      } else {
        EXPECT_EQ(result.error, -1);
      }
    }
    // A fault gives no usable value: both parts are 0, and the CLI prints the fault text alone,
    // with no title above it.
    if (expected.Status == 4) {
      ASSERT_EQ(expected.Messages.size(), 1u);
      ASSERT_NE(vx_fault_text(result.fault), nullptr);
      EXPECT_EQ(expected.Messages[0], vx_fault_text(result.fault));
      EXPECT_EQ(result.error, -1);
      EXPECT_EQ(result.value.re, 0);
      EXPECT_EQ(result.value.im, 0);
    }
    vx_free(e);
  }
}

// A literal beyond the double range ends the parse on the overflow fault,
// even after messages: no messages, and every evaluation gives that fault.
TEST(LibraryTest, LiteralBeyondTheRangeEndsOnOverflow) {
  // The braced list lives until the loop ends, so the reference to each temporary string stays
  // valid. The second text has a syntax error before the literal, the third a variable.
  for (const std::string& text : {Big("1"), "(2*)+" + Big("2"), Big("x*1")}) {
    for (const vx_mode mode : {VX_REAL, VX_COMPLEX}) {
      // The cast relies on veltrix::Mode and vx_mode using the same numbers.
      const auto e = veltrix::Expression::Parse(text, static_cast<veltrix::Mode>(mode), "x");
      EXPECT_TRUE(e.Messages().empty());
      const vx_result result = e.Evaluate();
      EXPECT_EQ(result.status, 4);
      EXPECT_EQ(result.fault, 3);
      EXPECT_EQ(result.error, -1);
    }
  }
  // Only the mode, letters, values and decimals of this case are used; its empty text is replaced
  // by the argument below.
  const TCase c{VX_REAL, "x", "", {}, {"0", "0", "0"}, 3, {}};
  const TCliAnswer expected = OneShot(c, "(2*)+" + Big("2"));
  EXPECT_EQ(expected.Status, 4);
  EXPECT_EQ(expected.Messages, std::vector<std::string>{vx_fault_text(3)});
}

TEST(LibraryTest, ValuesThatAreNotFiniteEndOnInvalid) {
  const double inf = 1.0 / 0.0 * 0 + __builtin_inf();
  const double nan = __builtin_nan("");
  const auto real = veltrix::Expression::Parse("x+y", veltrix::Mode::Real, "xy");
  const auto complex = veltrix::Expression::Parse("x+y", veltrix::Mode::Complex, "xy");
  for (const vx_value bad : {vx_value{nan, 0}, vx_value{inf, 0}, vx_value{-inf, 0}}) {
    for (const auto* e : {&real, &complex}) {
      // The bad value goes in as y beside a finite x, so a single such value is enough to end the
      // evaluation.
      const vx_result result = e->Evaluate({1, 0}, bad, {0, 0});
      EXPECT_EQ(result.status, 4);
      EXPECT_EQ(result.fault, 2);
      EXPECT_EQ(result.value.re, 0);
    }
  }
  // The imaginary part is not looked at in real mode.
  EXPECT_EQ(real.Evaluate({1, nan}, {2, inf}, {0, 0}).status, 0);
  // The same imaginary part of x that real mode ignores ends the evaluation here, because complex
  // mode reads both parts.
  EXPECT_EQ(complex.Evaluate({1, nan}, {2, 0}, {0, 0}).status, 4);
}

TEST(LibraryTest, BadArgumentsGiveNeutralValues) {
  const char text[] = "1+";
  EXPECT_EQ(vx_parse(VX_REAL, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(vx_parse(static_cast<vx_mode>(2), nullptr, text, 2), nullptr);
  // A text that does not parse still yields a handle, which carries the messages and must be
  // freed. Only unusable arguments, as in the two calls above, give null.
  vx_expression* e = vx_parse(VX_REAL, nullptr, text, 2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(vx_message_count(nullptr), 0);
  EXPECT_EQ(vx_message(nullptr, 0), nullptr);
  EXPECT_EQ(vx_message(e, -1), nullptr);
  EXPECT_EQ(vx_message(e, 1), nullptr);
  // -1 is also the position of a real message about the letters, so it cannot tell by itself that
  // the index is out of range; a null vx_message can.
  EXPECT_EQ(vx_message_position(e, 1), -1);
  EXPECT_EQ(vx_message_position(nullptr, 0), -1);
  // A null handle and one that did not parse must behave alike. The casts give both list elements
  // one type, which the braced list needs.
  for (const vx_expression* bad : {static_cast<const vx_expression*>(nullptr),
                                   static_cast<const vx_expression*>(e)}) {
    const vx_result result = vx_evaluate(bad, {1, 0}, {0, 0}, {0, 0});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.error, -1);
    EXPECT_EQ(result.fault, 0);
    vx_value values[3] = {};
    vx_result results[1];
    EXPECT_EQ(vx_evaluate_many(bad, 1, values, results, 1), -1);
  }
  vx_free(e);
  vx_free(nullptr);

  e = vx_parse(VX_REAL, nullptr, "x", 1);
  EXPECT_EQ(vx_evaluate_many(e, 1, nullptr, nullptr, 1), -1);
  // With no rows there is nothing to read or write, so null arrays are accepted and the call
  // succeeds.
  EXPECT_EQ(vx_evaluate_many(e, 0, nullptr, nullptr, 1), 0);
  vx_free(e);

  // Filled beforehand so that the empty string checked below proves that the refused call wrote a
  // terminator.
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(vx_format(VX_REAL, {1, 0}, 10, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(vx_format(VX_REAL, {1, 0}, -1, nullptr, 0), 0u);
  EXPECT_EQ(vx_format(static_cast<vx_mode>(5), {1, 0}, 3, buffer, sizeof buffer), 0u);
  EXPECT_EQ(vx_error_text(-1), nullptr);
  // One end of each table is probed from outside: errors at -1 and 19, faults at 0, which means no
  // fault, and 4.
  EXPECT_EQ(vx_error_text(19), nullptr);
  EXPECT_STREQ(vx_error_text(4), "Division by zero");
  EXPECT_EQ(vx_fault_text(0), nullptr);
  EXPECT_EQ(vx_fault_text(4), nullptr);
  EXPECT_STREQ(vx_fault_text(1), "Floating point division by zero");
  // Has to be changed together with the library's version string.
  EXPECT_STREQ(vx_version(), "0.2.0");
}

TEST(LibraryTest, FormatMeasuresAndCutsAsSnprintf) {
  const vx_value z{-1.5, 2.25};
  // With no buffer the call only measures: "-1.50 + 2.25 * i" has 16 characters, the terminator
  // not counted.
  const std::size_t length = vx_format(VX_COMPLEX, z, 2, nullptr, 0);
  EXPECT_EQ(length, std::string("-1.50 + 2.25 * i").size());
  // Six bytes hold five characters and the terminator, so the text is cut to "-1.50" while the
  // returned length remains 16.
  char small[6];
  EXPECT_EQ(vx_format(VX_COMPLEX, z, 2, small, sizeof small), length);
  EXPECT_STREQ(small, "-1.50");
  EXPECT_EQ(veltrix::Format(veltrix::Mode::Real, z, 2), "-1.50");  // im ignored
  EXPECT_EQ(veltrix::Format(veltrix::Mode::Real, {__builtin_inf(), 0}, 2), "Error");
  // One part that is not finite turns the whole complex answer into "Error".
  EXPECT_EQ(veltrix::Format(veltrix::Mode::Complex, {1, __builtin_nan("")}, 2), "Error");
  EXPECT_EQ(veltrix::Format(veltrix::Mode::Real, z, 12), "");
}

// Rows whose unguarded faults come alone, in clusters and across the
// runs that the flags are read after, beside evaluation errors and values
// that are not finite.
std::vector<vx_value> MixedRows(std::size_t count) {
  const double inf = __builtin_inf(), nan = __builtin_nan("");
  std::vector<vx_value> rows;
  for (std::size_t k = 0; k < count; ++k) {
    // True for rows 5, 102, 199 and so on, and for the 41 rows from 400 to 440. There y is 1e200,
    // and y*y would be 1e400, beyond a double.
    const bool overflows = k % 97 == 5 || (k >= 400 && k < 441);
    // x rises from -40 in steps of 1/8, which a double holds exactly, so it hits the poles of the
    // texts precisely: x is 0 at row 320 and 2 at row 336, and x+30 is negative before row 80. The
    // imaginary part cycles through -1, 0 and 1.
    const vx_value x{k / 8.0 - 40, k % 3 - 1.0};
    const vx_value y{overflows ? 1e200 : 1.5, k % 2 * 0.5};
    vx_value z{k % 10 * 0.25, 0};
    if (k % 101 == 7) z.re = nan;
    if (k % 211 == 9) z.im = -inf;  // looked at in complex mode only
    // Rows lie flat, three values each, so row k starts at index 3 * k. Both tests below index by
    // this layout.
    rows.insert(rows.end(), {x, y, z});
  }
  return rows;
}

// The text with Big ends on the overflow fault for every row. At over 400 characters it is also
// the only one of 100 or more, which the test of many rows uses to recognise it.
const std::vector<std::pair<veltrix::Mode, std::string>>& MixedTexts() {
  static const std::vector<std::pair<veltrix::Mode, std::string>> texts = {
      {veltrix::Mode::Real, "1/x + simpson(z, 0, x, 10, z)"},
      {veltrix::Mode::Real, "y*y + 1/(x-2) + ln(x+30) + z"},
      {veltrix::Mode::Real, "round(x*y) + 1/(x-2) + ln(x+30)"},  // beyond 32 bits: invalid
      {veltrix::Mode::Real, "x*100+y*10+" + Big("1")},
      {veltrix::Mode::Complex, "y*y + ln(x-1) + z"},
      {veltrix::Mode::Complex, "simpson(exp(z*y), 0, x, 4, z) + 1/(x-1)"},
  };
  return texts;
}

// Compares the value bit by bit, so 0 and -0 differ and identical NaNs match, which == would get
// the other way round. Only the value is compared as memory; the other members go one by one,
// leaving any padding out.
bool Same(const vx_result& a, const vx_result& b) {
  return a.status == b.status && std::memcmp(&a.value, &b.value, sizeof a.value) == 0 &&
         a.error == b.error && a.fault == b.fault;
}

TEST(LibraryTest, ManyRowsGiveWhatOneEvaluationGives) {
  const std::vector<vx_value> values = MixedRows(2000);
  for (const auto& [mode, text] : MixedTexts()) {
    SCOPED_TRACE(text);
    const auto e = veltrix::Expression::Parse(text, mode);
    ASSERT_TRUE(e.Parsed());
    // One counter for each status from 0 to 4, used as an index below.
    std::vector<int> statuses(5);
    // The number of jobs must not change any result, not even in its last bit.
    for (const int jobs : {0, 1, 3}) {
      const std::vector<vx_result> results = e.EvaluateMany(values, jobs);
      ASSERT_EQ(results.size(), values.size() / 3);
      for (std::size_t k = 0; k < results.size(); ++k) {
        const vx_result one = e.Evaluate(values[3 * k], values[3 * k + 1], values[3 * k + 2]);
        EXPECT_TRUE(Same(results[k], one)) << k;
        ++statuses[static_cast<std::size_t>(one.status)];
      }
    }
    // Every text meets answers and faults; all but the literal's, errors.
    EXPECT_GT(statuses[4], 0);
    if (text.size() < 100) {
      EXPECT_GT(statuses[0], 0);
      EXPECT_GT(statuses[1], 0);
    }
  }
  const auto e = veltrix::Expression::Parse("x", veltrix::Mode::Real);
  std::vector<vx_result> results(2);
  // Five values are not a whole number of rows of three, so the call must be refused although
  // there is room for two results.
  EXPECT_FALSE(e.EvaluateMany(std::span<const vx_value>(values).first(5), results));
}

// Columns as arrays hold them: x reversed (a negative stride), y one value
// for every point (stride 0) in the first pass and its own column in the
// second, z either none (0 everywhere) or its own column.
TEST(LibraryTest, ColumnsGiveWhatOneEvaluationGives) {
  const std::size_t count = 1500;
  const std::vector<vx_value> rows = MixedRows(count);
  std::vector<vx_value> x(count), y(count), z(count);
  for (std::size_t k = 0; k < count; ++k) {
    // Row k is stored at count - 1 - k, so reading from the last element backwards gives the rows
    // in their order again.
    x[count - 1 - k] = rows[3 * k];
    y[k] = rows[3 * k + 1];
    z[k] = rows[3 * k + 2];
  }
  for (const auto& [mode, text] : MixedTexts()) {
    SCOPED_TRACE(text);
    const auto e = veltrix::Expression::Parse(text, mode);
    const bool complex = mode == veltrix::Mode::Complex;
    // Real mode reads one double per point: the columns hold re alone.
    std::vector<double> xs, ys, zs;
    for (std::size_t k = 0; k < count; ++k) {
      for (auto [column, from] :
           {std::pair{&xs, x[k]}, std::pair{&ys, y[k]}, std::pair{&zs, z[k]}}) {
        column->push_back(from.re);
        if (complex) column->push_back(from.im);
      }
    }
    // Strides are in bytes: 8 for a double in real mode, 16 for a pair of re and im in complex
    // mode.
    const std::ptrdiff_t item = (complex ? 2 : 1) * static_cast<std::ptrdiff_t>(sizeof(double));
    const double* lastX = xs.data() + (count - 1) * (complex ? 2 : 1);  // x[0]
    for (const bool ownColumns : {false, true}) {
      const std::array<const double*, 3> values = {lastX, ys.data(),
                                                   ownColumns ? zs.data() : nullptr};
      // With -item, point k reads x at lastX minus k items. A stride of 0 makes every point read
      // the first y. The z stride is given even when its column is null.
      const std::array<std::ptrdiff_t, 3> strides = {-item, ownColumns ? item : 0, item};
      for (const int jobs : {1, 3}) {
        // The outputs start at -1 and 9, so an entry the call failed to write shows up in the
        // comparison.
        std::vector<double> value(count * (complex ? 2 : 1), -1);
        std::vector<unsigned char> status(count, 9), fault(count, 9);
        std::vector<signed char> error(count, 9);
        ASSERT_EQ(e.EvaluateColumns(count, values, strides, value.data(), status.data(),
                                    error.data(), fault.data(), nullptr, jobs),
                  0);
        for (std::size_t k = 0; k < count; ++k) {
          const vx_value zero{0, 0};
          // In the first pass each point is expected to use y of row 0, which is rows[1], and a z
          // of zero.
          const vx_result one = e.Evaluate(rows[3 * k], ownColumns ? rows[3 * k + 1] : rows[1],
                                           ownColumns ? rows[3 * k + 2] : zero);
          // Real mode writes one double per point, so the imaginary part is taken as 0, as a
          // single evaluation gives it.
          const vx_value got{value[complex ? 2 * k : k], complex ? value[2 * k + 1] : 0};
          EXPECT_TRUE(Same({status[k], got, error[k], fault[k]}, one)) << k;
        }
      }
    }
  }
  const auto e = veltrix::Expression::Parse("x+1", veltrix::Mode::Real);
  const auto unparsed = veltrix::Expression::Parse("x+", veltrix::Mode::Real);
  const double one = 1;
  double value = 0;
  unsigned char status = 9, fault = 9;
  signed char error = 9;
  const double* values[3] = {&one, nullptr, nullptr};
  const std::ptrdiff_t strides[3] = {0, 0, 0};
  // Captures by reference, so each call writes to the same four outputs and the checks after it
  // see what was or was not written.
  const auto call = [&](const veltrix::Expression& of, std::size_t count, signed char* errors,
                        const double* const* columns, const volatile int* stop) {
    return vx_evaluate_columns(of.Handle(), count, columns, strides, &value, &status, errors,
                               &fault, 1, stop);
  };
  EXPECT_EQ(call(e, 1, nullptr, values, nullptr), -1);
  EXPECT_EQ(call(e, 1, &error, nullptr, nullptr), -1);
  EXPECT_EQ(call(unparsed, 1, &error, values, nullptr), -1);
  // Still the starting 9: the three refused calls wrote no status.
  EXPECT_EQ(status, 9);
  EXPECT_EQ(vx_evaluate_columns(e.Handle(), 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 1, nullptr),
            0);
  // A stop set before the call leaves every point unfinished.
  const volatile int stop = 1;
  EXPECT_EQ(call(e, 1, &error, values, &stop), 1);
  // Status 4 with fault 0 is how an unfinished point differs from one that ended on a fault, whose
  // number is not 0.
  EXPECT_EQ(status, 4);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(fault, 0);
  // The same arguments without a stop finish the point and replace what the stopped call left: 1 +
  // 1 = 2.
  EXPECT_EQ(call(e, 1, &error, values, nullptr), 0);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(status, 0);
}

TEST(LibraryTest, ExpressionMovesAndListsItsMessages) {
  auto e = veltrix::Expression::Parse("2*", veltrix::Mode::Real, "x1");
  EXPECT_FALSE(e.Parsed());
  const std::vector<veltrix::Message> expected = {{"Invalid variable Invalida ( 1 )", -1},
                                                  {"Factor expected", 2}};
  EXPECT_EQ(e.Messages(), expected);
  veltrix::Expression moved = std::move(e);
  EXPECT_EQ(moved.Messages(), expected);
  // The object moved from must remain usable: it has no messages and evaluates to status 3, as a
  // null handle does.
  EXPECT_TRUE(e.Messages().empty());
  EXPECT_EQ(e.Evaluate().status, 3);
  // Assigns over an object that still holds an expression, the failed one, whose messages and
  // state must give way to the new one.
  moved = veltrix::Expression::Parse("x+1");
  EXPECT_TRUE(moved.Parsed());
  EXPECT_EQ(moved.Evaluate(2).value.re, 3);
}

}  // namespace
