/*
 * Runs the scanner alone, with no parser behind it, and checks what it leaves in the globals Scan
 * and ParseErrors. ClearParseErrors and StartScan set that shared state up, then calls to
 * NextToken move through the text one token at a time. The table suites turn the token after each
 * call into a short text and compare the whole list, then the messages gathered on the way. The
 * literal suites instead read the value itself and the floating-point flags, which have to be
 * cleared before a scan because they persist between calls.
 */
#include "Scanner.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "FpFaults.h"
#include "ParseErrors.h"
#include "ShownText.h"

namespace veltrix {
namespace {

constexpr TNumberMode R = TNumberMode::nmReal;
constexpr TNumberMode C = TNumberMode::nmComplex;

// The current token as a short text, its kind and the name of its code:
// "num:1.5", "fn:Sin", "var:Var1", "add:Sub", "(", "end", ...
std::string Describe() {
  const TOperation* op = FindOperation(Scan.Mode, Scan.TokenValue.Code);
  // A code that the mode's table lacks becomes "?" and its number, so a wrong token shows up as a
  // readable mismatch instead of a null dereference.
  const std::string code =
      op != nullptr ? std::string(op->Name) : "?" + std::to_string(Scan.TokenValue.Code);
  switch (Scan.TokenKind) {
    case tkRelation: return "rel:" + code;
    case tkAddOp: return "add:" + code;
    case tkMulOp: return "mul:" + code;
    case tkPower: return "pow:" + code;
    case tkFunction: return "fn:" + code;
    case tkVariable: return "var:" + code;
    case tkComma: return ",";
    case tkEnd: return "end";
    case tkOpenParen: return "(";
    case tkCloseParen: return ")";
    case tkNumber: {
      char text[40];
      // In complex mode only the real part is shown; LiteralValues checks that the imaginary part
      // is 0.
      const double value =
          Scan.Mode == TNumberMode::nmComplex ? Scan.TokenValue.Complex.re : Scan.TokenValue.Real;
      // Seventeen significant digits tell any two doubles apart, which is why 0.1 is listed as
      // 0.10000000000000001. The longest such text, with its prefix and terminator, takes 29
      // characters, so it fits the buffer.
      std::snprintf(text, sizeof text, "num:%.17g", value);
      return text;
    }
  }
  return "?";
}

std::vector<std::string> Messages() {
  std::vector<std::string> lines;
  for (int line = 1; line <= 5; ++line) {
    if (!ParseErrors.Lines[line].empty()) lines.push_back(ParseErrors.Lines[line]);
  }
  return lines;
}

// Every token that NextToken reports, up to the end of the text. A fault
// leaves the kind as it was, so the token before shows up once more.
std::vector<std::string> ScanAll(TNumberMode mode, const std::string& text, const std::string& letters) {
  ClearParseErrors();
  StartScan(mode, text, letters);
  std::vector<std::string> tokens;
  // The bound turns a scan that stops advancing into a failed comparison instead of an endless
  // loop. A listed text has to need fewer tokens than this.
  for (int guard = 0; guard < 10000; ++guard) {
    NextToken();
    tokens.push_back(Describe());
    // The kind alone does not prove the end: in "$2" the fault on "$" leaves the initial tkEnd
    // while "2" is still unread. The position alone does not either: in "1e5" the fault on "e5"
    // reaches the end of the text with the kind still tkNumber, and one more call is needed to
    // report the end.
    if (Scan.TokenKind == tkEnd && Scan.ScanPos == Scan.ScanText.size()) break;
  }
  return tokens;
}

// One text with the tokens and messages it must give. The place of a character in letters decides
// its variable: with "xyz", y is Var2. Both lists are compared whole, so order and repeats count.
struct ScanCase {
  TNumberMode mode;
  std::string text;
  std::string letters;
  std::vector<std::string> tokens;
  std::vector<std::string> messages;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in a failure.
void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << (c.mode == C ? "complex " : "real ") << '"' << Shown(c.text) << '"';
  if (!c.letters.empty()) *os << " letters " << c.letters;
}

class Tokens : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Tokens, ScanAsListedWithTheirMessages) {
  const ScanCase& c = GetParam();
  // This has to come before Messages, because the scan is what fills the lines.
  EXPECT_EQ(ScanAll(c.mode, c.text, c.letters), c.tokens);
  EXPECT_EQ(Messages(), c.messages);
}

// The run "<<=>>=" checks that a relation takes a following "=" and nothing else: the first "<" is
// followed by "<" and stands alone, then come "<=", ">" and ">=".
INSTANTIATE_TEST_SUITE_P(Operators, Tokens, ::testing::Values(
    ScanCase{R, "+-|*/&^=<<=>>=(),", "",
             {"add:Add", "add:Sub", "add:Or", "mul:Mul", "mul:Div", "mul:And", "pow:Power", "rel:Equal",
              "rel:Less", "rel:LessEqual", "rel:Greater", "rel:GreaterEqual", "(", ")", ",", "end"}, {}},
    ScanCase{C, "+-|*/&^=<<=>>=(),", "",
             {"add:Add", "add:Sub", "add:Or", "mul:Mul", "mul:Div", "mul:And", "pow:Power", "rel:Equal",
              "rel:Less", "rel:LessEqual", "rel:Greater", "rel:GreaterEqual", "(", ")", ",", "end"}, {}},
    // Only "<=" and ">=" pair up; a blank between splits them.
    ScanCase{R, "< =", "", {"rel:Less", "rel:Equal", "end"}, {}},
    ScanCase{R, "> =", "", {"rel:Greater", "rel:Equal", "end"}, {}},
    ScanCase{R, "=<", "", {"rel:Equal", "rel:Less", "end"}, {}},
    ScanCase{R, "<>", "", {"rel:Less", "rel:Greater", "end"}, {}},
    ScanCase{R, "==", "", {"rel:Equal", "rel:Equal", "end"}, {}}));

// Space and tab separate tokens and are skipped, but a line feed is an unknown symbol. A blank
// also ends a literal, so "1 000" is the number 1 and then the number 0.
INSTANTIATE_TEST_SUITE_P(Blanks, Tokens, ::testing::Values(
    ScanCase{R, " \t1 +\t2  ", "", {"num:1", "add:Add", "num:2", "end"}, {}},
    ScanCase{R, "1 000", "", {"num:1", "num:0", "end"}, {}},
    ScanCase{R, "1\n2", "", {"num:1", "num:1", "num:2", "end"}, {"Unknown Symbol"}},
    ScanCase{R, "", "", {"end"}, {}}));

// A single character is looked up as a constant and then as a variable, while a longer name must
// be a known word; hence "w" and "xx" fail with different messages. Digits continue a name but
// cannot start one, so "x2" is one unknown name and "2x" is a number and a variable. Only the
// first three letters name variables, so a fourth, as in "xyzw", is still unknown.
INSTANTIATE_TEST_SUITE_P(Identifiers, Tokens, ::testing::Values(
    ScanCase{R, "SIN(X)", "x", {"fn:Sin", "(", "var:Var1", ")", "end"}, {}},
    ScanCase{C, "SIN(X)", "x", {"fn:Sin", "(", "var:Var1", ")", "end"}, {}},
    ScanCase{R, "abs simpson pi e", "", {"fn:Abs", "fn:Simpson", "var:Pi", "var:E", "end"}, {}},
    ScanCase{C, "abs re arg simpson pi i e", "",
             {"fn:Abs", "fn:Re", "fn:Arg", "fn:Simpson", "var:Pi", "var:I", "var:E", "end"}, {}},
    // Keywords come before variable letters.
    ScanCase{R, "e", "e", {"var:E", "end"}, {}},
    ScanCase{C, "i", "i", {"var:I", "end"}, {}},
    ScanCase{R, "i", "i", {"var:Var1", "end"}, {}},
    ScanCase{R, "pi", "p", {"var:Pi", "end"}, {}},
    ScanCase{R, "x y z", "xyz", {"var:Var1", "var:Var2", "var:Var3", "end"}, {}},
    ScanCase{C, "x y z", "XYZ", {"var:Var1", "var:Var2", "var:Var3", "end"}, {}},
    ScanCase{R, "w", "xyz", {"end"}, {"Unknown variable"}},
    ScanCase{R, "w", "xyzw", {"end"}, {"Unknown variable"}},
    ScanCase{R, "x", "", {"end"}, {"Unknown variable"}},
    ScanCase{R, "xx", "xx", {"end"}, {"Unknown function"}},
    // Places in the letters are counted in characters, not bytes.
    ScanCase{R, "x", "\xc3\xa9x", {"var:Var2", "end"}, {}},
    ScanCase{R, "x2", "x", {"end"}, {"Unknown function"}},
    ScanCase{R, "2x", "x", {"num:2", "var:Var1", "end"}, {}},
    ScanCase{R, "1e5", "", {"num:1", "num:1", "end"}, {"Unknown function"}},
    ScanCase{R, "1+foo", "", {"num:1", "add:Add", "add:Add", "end"}, {"Unknown function"}},
    ScanCase{R, std::string(400, 'q'), "", {"end"}, {"Unknown function"}}));

// A surplus point is reported and dropped, and the literal goes on: "1.2.3" is gathered as 1.23. A
// malformed literal still yields a number token, with value 0. The two modes spell the message
// differently, "Bad Constant" in real and "Bad constant" in complex, so the case of the letter
// matters here.
INSTANTIATE_TEST_SUITE_P(Literals, Tokens, ::testing::Values(
    ScanCase{R, "12 1.5 .5 0.1", "", {"num:12", "num:1.5", "num:0.5", "num:0.10000000000000001", "end"}, {}},
    ScanCase{C, "2.25", "", {"num:2.25", "end"}, {}},
    ScanCase{R, "1..5", "", {"num:1.5", "end"}, {"Too many decimal points"}},
    ScanCase{R, "1.2.3", "", {"num:1.23", "end"}, {"Too many decimal points"}},
    ScanCase{R, "1.2.3.4", "", {"num:1.234", "end"},
             {"Too many decimal points", "Too many decimal points"}},
    ScanCase{R, "5.", "", {"num:0", "end"}, {"Bad Constant"}},
    ScanCase{C, "5.", "", {"num:0", "end"}, {"Bad constant"}},
    ScanCase{R, ".", "", {"num:0", "end"}, {"Bad Constant"}},
    // A dropped point at the very end: the literal stops before the end.
    ScanCase{R, "1..", "", {"num:0", "end"}, {"Too many decimal points", "Bad Constant"}},
    // The character after a dropped point is taken whatever it is; only
    // then can an exponent arise.
    ScanCase{R, "1..e5", "", {"num:100000", "end"}, {"Too many decimal points"}},
    ScanCase{R, "1..e", "", {"num:0", "end"}, {"Too many decimal points", "Bad Constant"}},
    // No digit before the exponent still has the valid form: zero.
    ScanCase{R, "..e5", "", {"num:0", "end"}, {"Too many decimal points"}},
    ScanCase{R, "1.. 2", "", {"num:0", "end"}, {"Too many decimal points", "Bad Constant"}},
    ScanCase{C, "1..\xc3\xa9", "", {"num:0", "end"}, {"Too many decimal points", "Bad constant"}}));

// Bytes that form no valid UTF-8 character are reported one by one: the cut-off pair gives two
// messages and the encoded surrogate three. The kind is still the initial tkEnd after each fault,
// which is why "end" is repeated.
INSTANTIATE_TEST_SUITE_P(UnknownSymbols, Tokens, ::testing::Values(
    ScanCase{R, "$2", "", {"end", "num:2", "end"}, {"Unknown Symbol"}},
    // One message per character, whatever its length in bytes.
    ScanCase{R, "\xc3\xa9", "", {"end"}, {"Unknown Symbol"}},
    ScanCase{R, "\xc3\x89", "", {"end"}, {"Unknown Symbol"}},
    ScanCase{R, "\xf0\x9f\x99\x82", "", {"end"}, {"Unknown Symbol"}},
    ScanCase{R, "\xff", "", {"end"}, {"Unknown Symbol"}},
    ScanCase{R, "\xe2\x82", "", {"end", "end"}, {"Unknown Symbol", "Unknown Symbol"}},
    ScanCase{R, "\xed\xa0\x80", "", {"end", "end", "end"},
             {"Unknown Symbol", "Unknown Symbol", "Unknown Symbol"}},
    // A zero byte inside the text is a character, not its end.
    ScanCase{R, std::string("1\0" "2", 3), "", {"num:1", "num:1", "num:2", "end"}, {"Unknown Symbol"}}));

TEST(Scanner, EndOfTextRepeatsWithoutMoving) {
  ClearParseErrors();
  StartScan(R, "7 ", "");
  NextToken();
  for (int i = 0; i < 3; ++i) {
    NextToken();
    EXPECT_EQ(Scan.TokenKind, tkEnd);
    // The text has two characters: the first of these calls skips the blank and arrives at 2, and
    // the later ones must stay there.
    EXPECT_EQ(Scan.ScanPos, 2u);
  }
  EXPECT_FALSE(ParseErrors.HasErrors);
}

TEST(Scanner, LowerCasesOnlyAsciiLetters) {
  // "@" and "[" are the neighbours of "A" and "Z" in ASCII and catch a range that is one too wide.
  // The two-byte capital must keep its bytes, although a lower-case form of it follows.
  std::string text = "AZaz09\xc3\x89\xc3\xa9[]@";
  LowerCase(text);
  EXPECT_EQ(text, "azaz09\xc3\x89\xc3\xa9[]@");
}

struct ValueCase {
  std::string literal;
  double value;
  TFpFault fault;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << '"' << Shown(c.literal) << '"'; }

class LiteralValues : public ::testing::TestWithParam<ValueCase> {};

// The value is the correctly rounded double in both modes; beyond the range
// the overflow flag is raised and the value is 0, below it the nearest double.
TEST_P(LiteralValues, AreCorrectlyRoundedDoubles) {
  const ValueCase& c = GetParam();
  for (TNumberMode mode : {R, C}) {
    ClearFpFaults();
    ClearParseErrors();
    StartScan(mode, c.literal, "");
    NextToken();
    // Read straight after the scan, before the assertions can do any arithmetic that touches the
    // flags.
    const TFpFault fault = RaisedFpFault();
    EXPECT_EQ(Scan.TokenKind, tkNumber);
    // A value out of range is not a syntax error: even the overflowing literals leave ParseErrors
    // empty and report through the flags alone.
    EXPECT_FALSE(ParseErrors.HasErrors);
    // The whole literal must be taken as one token, including those of more than 100000
    // characters.
    EXPECT_EQ(Scan.ScanPos, c.literal.size());
    if (mode == R) {
      EXPECT_EQ(Scan.TokenValue.Real, c.value);
    } else {
      EXPECT_EQ(Scan.TokenValue.Complex.re, c.value);
      EXPECT_EQ(Scan.TokenValue.Complex.im, 0.0);
    }
    EXPECT_EQ(fault, c.fault);
  }
  // The overflow cases leave their flag raised, and it would otherwise carry over into the next
  // test.
  ClearFpFaults();
}

// The largest finite double with all its digits written out, so its conversion must give DBL_MAX
// without an overflow.
const std::string MaxDouble =
    "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
    "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
    "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
    "168738177180919299881250404026184124858368";

// The tie is 2^53 + 1, halfway between the doubles 2^53 and 2^53 + 2; the even significand belongs
// to 2^53. On the small side, 319 zeros after the point and then a 1 make 1e-320, which is still
// held as a subnormal.
INSTANTIATE_TEST_SUITE_P(Conversion, LiteralValues, ::testing::Values(
    ValueCase{"0.1", 0.1, TFpFault::fpNone},
    ValueCase{"0.30000000000000004", 0.30000000000000004, TFpFault::fpNone},
    ValueCase{"9007199254740993", 9007199254740992.0, TFpFault::fpNone},  // a tie, to even
    ValueCase{"123456789012345678901234567890", 1.2345678901234568e29, TFpFault::fpNone},
    // Longer than any working text: gathered whole.
    ValueCase{"1" + std::string(299, '0') + ".5", 1e299, TFpFault::fpNone},
    ValueCase{"0." + std::string(400, '0'), 0.0, TFpFault::fpNone},
    ValueCase{MaxDouble, DBL_MAX, TFpFault::fpNone},
    ValueCase{"1" + std::string(309, '0'), 0.0, TFpFault::fpOverflow},
    ValueCase{"1" + std::string(100000, '0'), 0.0, TFpFault::fpOverflow},
    // Below the range: a subnormal, or zero, and no fault.
    ValueCase{"0." + std::string(319, '0') + "1", 1e-320, TFpFault::fpNone},
    ValueCase{"0." + std::string(400, '0') + "1", 0.0, TFpFault::fpNone},
    ValueCase{"0." + std::string(100000, '0') + "7", 0.0, TFpFault::fpNone}));

TEST(Scanner, ExponentAfterADroppedPointIsRangeChecked) {
  ClearFpFaults();
  ClearParseErrors();
  // The second point is dropped and the "e" after it is taken unchecked, which leaves
  // 1.e99999999999999999999. The exponent itself is too large for a 64-bit integer, yet the result
  // must be the ordinary overflow with value 0.
  StartScan(R, "1..e99999999999999999999", "");
  NextToken();
  EXPECT_EQ(RaisedFpFault(), TFpFault::fpOverflow);
  EXPECT_EQ(Scan.TokenValue.Real, 0.0);
  // Two dropped points let a sign into the exponent: 1.e-...
  ClearFpFaults();
  ClearParseErrors();
  StartScan(R, "1..e.-99999999999999999999", "");
  NextToken();
  // The huge negative exponent underflows to 0, which counts as no fault, unlike the positive one
  // above.
  EXPECT_EQ(RaisedFpFault(), TFpFault::fpNone);
  EXPECT_EQ(Scan.TokenValue.Real, 0.0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Too many decimal points", "Too many decimal points"}));
  ClearParseErrors();
  StartScan(R, "1..e.+2", "");
  NextToken();
  // Dropping the second and third points leaves 1.e+2, which is 100.
  EXPECT_EQ(Scan.TokenValue.Real, 100.0);
  EXPECT_EQ(Scan.TokenKind, tkNumber);
}

}  // namespace
}  // namespace veltrix
