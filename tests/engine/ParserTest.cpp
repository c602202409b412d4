#include "Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "FpFaults.h"
#include "ParseErrors.h"
#include "Scanner.h"
#include "ShownText.h"

namespace veltrix {
namespace {

constexpr TNumberMode R = TNumberMode::nmReal;
constexpr TNumberMode C = TNumberMode::nmComplex;

// The node codes as numbers, apart from the enums, so that a slip in either
// shows. Complex codes are the real ones plus 4 from the variables on.
std::string CodeName(TNumberMode mode, int code) {
  const bool complex = mode == C;
  const std::size_t keywords = complex ? ComplexKeywords.size() : RealKeywords.size();
  if (static_cast<std::size_t>(code) < keywords) {
    return std::string(complex ? ComplexKeywords[code] : RealKeywords[code]);
  }
  static const std::map<int, std::string> realNames = {
      {32, "v1"}, {33, "v2"}, {34, "v3"}, {35, "plus"}, {36, "neg"}, {37, "+"}, {38, "-"},
      {39, "*"}, {40, "/"}, {41, "^"}, {42, "="}, {43, "&"}, {44, "|"}, {45, ">"},
      {46, ">="}, {47, "<"}, {48, "<="}};
  const auto found = realNames.find(complex ? code - 4 : code);
  return found == realNames.end() ? "?" + std::to_string(code) : found->second;
}

// The links a node code uses, from the code tables.
int Arity(TNumberMode mode, int code) {
  // The first code of each band: two, three, four links, none (constants
  // and variables), one (the signs), two (the infix operators).
  const int realFirst[] = {25, 28, 29, 30, 35, 37};
  const int complexFirst[] = {28, 31, 32, 33, 39, 41};
  const int* first = mode == C ? complexFirst : realFirst;
  const int arity[] = {1, 2, 3, 4, 0, 1, 2};
  int band = 0;
  while (band < 6 && code >= first[band]) ++band;
  return arity[band];
}

// A tree as a prefix text: "(+ 1 (neg v1))"; "_" is an empty link and
// "@32" the VarCode of a simpson node.
std::string Show(TNumberMode mode, const TExprNode* node) {
  if (node == nullptr) return "_";
  if (node->Code == (mode == C ? 53 : 49)) {
    const double value = mode == C ? node->Value.Complex.re : node->Value.Real;
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    if (mode == C && node->Value.Complex.im != 0) return "?im";
    return text;
  }
  std::string text = CodeName(mode, node->Code);
  const int arity = Arity(mode, node->Code);
  if (arity == 0) return text;
  const TExprNode* children[] = {node->Child1, node->Child2, node->Child3, node->Child4};
  for (int i = 0; i < arity; ++i) text += " " + Show(mode, children[i]);
  if (node->Code == (mode == C ? 32 : 29)) text += " @" + std::to_string(node->VarCode);
  return "(" + text + ")";
}

std::vector<std::string> Messages() {
  std::vector<std::string> lines;
  for (int line = 1; line < ParseErrors.Count || (line == 5 && !ParseErrors.Lines[5].empty()); ++line) {
    lines.push_back(ParseErrors.Lines[line]);
  }
  return lines;
}

struct ShapeCase {
  TNumberMode mode;
  std::string text;
  std::string letters;
  std::string tree;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << (c.mode == C ? "complex " : "real ") << '"' << Shown(c.text) << '"';
}

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, BuildTheTreeWithoutMessages) {
  const ShapeCase& c = GetParam();
  const TExprTree tree = ParseExpression(c.mode, c.text, c.letters);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  EXPECT_EQ(Show(c.mode, tree.Root), c.tree);
}

INSTANTIATE_TEST_SUITE_P(Precedence, Shapes, ::testing::Values(
    ShapeCase{R, "1-2-3", "", "(- (- 1 2) 3)"},
    ShapeCase{C, "1-2-3", "", "(- (- 1 2) 3)"},
    ShapeCase{R, "1<2<3", "", "(< (< 1 2) 3)"},
    ShapeCase{R, "1>=2<=3=4>5", "", "(> (= (<= (>= 1 2) 3) 4) 5)"},
    ShapeCase{C, "1>=2<=3=4>5", "", "(> (= (<= (>= 1 2) 3) 4) 5)"},
    ShapeCase{R, "a|b&c", "abc", "(| v1 (& v2 v3))"},
    ShapeCase{C, "a|b&c", "abc", "(| v1 (& v2 v3))"},
    ShapeCase{R, "1+2<3", "", "(< (+ 1 2) 3)"},
    ShapeCase{R, "8/4*2", "", "(* (/ 8 4) 2)"},
    ShapeCase{R, "1+2*3^2", "", "(+ 1 (* 2 (^ 3 2)))"},
    ShapeCase{R, "(1+2)*3", "", "(* (+ 1 2) 3)"},
    ShapeCase{R, "((7))", "", "7"},
    ShapeCase{R, "2^3^2", "", "(^ 2 (^ 3 2))"},
    ShapeCase{C, "2^3^2", "", "(^ 2 (^ 3 2))"},
    ShapeCase{R, "2^(-3)", "", "(^ 2 (neg 3))"}));

INSTANTIATE_TEST_SUITE_P(Signs, Shapes, ::testing::Values(
    ShapeCase{R, "-2^2", "", "(neg (^ 2 2))"},
    ShapeCase{C, "-2^2", "", "(neg (^ 2 2))"},
    ShapeCase{R, "2*-3", "", "(* 2 (neg 3))"},
    ShapeCase{R, "2--3", "", "(- 2 (neg 3))"},
    ShapeCase{R, "1<-1", "", "(< 1 (neg 1))"},
    ShapeCase{R, "-1-1", "", "(- (neg 1) 1)"},
    ShapeCase{R, "+2", "", "2"},
    ShapeCase{C, "|2", "", "2"},
    ShapeCase{R, "2*+x", "x", "(* 2 v1)"}));

INSTANTIATE_TEST_SUITE_P(Calls, Shapes, ::testing::Values(
    ShapeCase{R, "SIN(X)", "X", "(sin v1)"},
    ShapeCase{C, "SIN(X)", "X", "(sin v1)"},
    ShapeCase{R, "min(1,2)+max(3,4)+logx(2,8)", "", "(+ (+ (min 1 2) (max 3 4)) (logx 2 8))"},
    ShapeCase{R, "if(x>0, x, -x)", "x", "(if (> v1 0) v1 (neg v1))"},
    ShapeCase{C, "if(x>0, x, -x)", "x", "(if (> v1 0) v1 (neg v1))"},
    ShapeCase{R, "simpson(x^2, 0, 1, 10, x)", "x", "(simpson (^ v1 2) 0 1 10 @32)"},
    ShapeCase{C, "simpson(x^2, 0, 1, 10, x)", "x", "(simpson (^ v1 2) 0 1 10 @36)"},
    ShapeCase{R, "simpson(y, 0, 1, 10, z)", "xyz", "(simpson v2 0 1 10 @34)"},
    ShapeCase{R, "simpson(x, 0, 1, 10, pi)", "x", "(simpson v1 0 1 10 @30)"},
    ShapeCase{C, "simpson(x, 0, 1, 10, pi)", "x", "(simpson v1 0 1 10 @33)"},
    ShapeCase{C, "simpson(x, 0, 1, 10, i)", "x", "(simpson v1 0 1 10 @34)"},
    ShapeCase{C, "re(2*i)+im(i)-arg(e)", "", "(- (+ (re (* 2 i)) (im i)) (arg e))"},
    ShapeCase{R, "not(abs(sqrt(int(u1(u2(sgn(round(trunc(frac(1))))))))))", "",
              "(not (abs (sqrt (int (u1 (u2 (sgn (round (trunc (frac 1))))))))))"},
    ShapeCase{C, "exp(ln(log(tanh(atanh(acosh(asinh(cosh(sinh(atan(acos(asin(tan(cos(pi))))))))))))))", "",
              "(exp (ln (log (tanh (atanh (acosh (asinh (cosh (sinh (atan (acos (asin (tan (cos pi))))))))))))))"}));

INSTANTIATE_TEST_SUITE_P(Letters, Shapes, ::testing::Values(
    ShapeCase{R, "x+y*z", "xyz", "(+ v1 (* v2 v3))"},
    ShapeCase{C, "x+y*z", "xyz", "(+ v1 (* v2 v3))"},
    ShapeCase{R, "x", "xx", "v1"},
    ShapeCase{R, "x*y", "xyzw", "(* v1 v2)"},
    ShapeCase{C, "x*i", "xi", "(* v1 i)"},
    ShapeCase{R, "i", "xi", "v2"},
    ShapeCase{R, "e*pi", "p", "(* e pi)"},
    ShapeCase{C, "e", "", "e"}));

struct MessageCase {
  TNumberMode mode;
  std::string text;
  std::string letters;
  std::vector<std::string> messages;
  std::string tree;  // the tree built around the faults; "" when not checked
};

void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << (c.mode == C ? "complex " : "real ") << '"' << Shown(c.text) << "\" letters \""
      << Shown(c.letters) << '"';
}

class ParseMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ParseMessages, AreRecordedInOrder) {
  const MessageCase& c = GetParam();
  const TExprTree tree = ParseExpression(c.mode, c.text, c.letters);
  EXPECT_EQ(Messages(), c.messages);
  EXPECT_TRUE(ParseErrors.HasErrors);
  if (!c.tree.empty()) {
    EXPECT_EQ(Show(c.mode, tree.Root), c.tree);
  }
}

const std::string CloseExpected = "Expected : )";
const std::string OpenExpected = "Expected : (";
const std::string CommaExpected = "Expected : ,";
const std::string EndExpected = "Expected : end";
const std::string NoFactor = "Factor expected";

INSTANTIATE_TEST_SUITE_P(Grammar, ParseMessages, ::testing::Values(
    MessageCase{R, "", "", {NoFactor}, "_"},
    MessageCase{C, "   ", "", {NoFactor}, "_"},
    MessageCase{R, "(1", "", {CloseExpected}, "1"},
    MessageCase{R, "(1 2)", "", {CloseExpected, EndExpected}, "1"},
    MessageCase{R, "2 3", "", {EndExpected}, "2"},
    MessageCase{R, ")", "", {NoFactor, EndExpected}, "_"},
    MessageCase{R, "1+", "", {NoFactor}, "(+ 1 _)"},
    MessageCase{R, "--2", "", {NoFactor}, "(- (neg _) 2)"},
    MessageCase{C, "--2", "", {NoFactor}, "(- (neg _) 2)"},
    MessageCase{R, "2^-3", "", {NoFactor}, "(- (^ 2 _) 3)"},
    MessageCase{R, "sin 1", "", {OpenExpected, NoFactor, CloseExpected}, "(sin _)"},
    MessageCase{C, "sin 1", "", {OpenExpected, NoFactor, CloseExpected}, "(sin _)"},
    MessageCase{R, "min(1)", "", {CommaExpected, NoFactor, CloseExpected}, "(min 1 _)"},
    MessageCase{R, "sin(1,2)", "", {CloseExpected, EndExpected}, "(sin 1)"},
    MessageCase{R, "if(1,2)", "", {CommaExpected, NoFactor, CloseExpected}, "(if 1 2 _)"},
    MessageCase{R, "simpson(x, 0, 1, 10, 2)", "x", {"Expected : variable"}, ""},
    MessageCase{C, "simpson(x, 0, 1, 10, 2)", "x", {"Expected : variable"}, ""},
    MessageCase{R, "simpson(x, 0, 1, 10)", "x", {CommaExpected, "Expected : variable", CloseExpected}, ""},
    MessageCase{R, "2x", "x", {EndExpected}, "2"}));

INSTANTIATE_TEST_SUITE_P(ScannerFaults, ParseMessages, ::testing::Values(
    // The fault leaves the kind tkEnd, so the final expectation is met.
    MessageCase{R, "$2", "", {"Unknown Symbol", NoFactor}, "_"},
    MessageCase{R, "2+foo", "", {"Unknown function", NoFactor}, "(+ 2 _)"},
    MessageCase{R, "w", "xyzw", {"Unknown variable", NoFactor}, "_"},
    MessageCase{R, "1..5+", "", {"Too many decimal points", NoFactor}, "(+ 1.5 _)"},
    MessageCase{R, "5.", "", {"Bad Constant"}, ""},
    MessageCase{C, "5.", "", {"Bad constant"}, ""},
    // The number's kind stays current after the fault and meets the end.
    MessageCase{C, "2\xc3\xa9", "", {"Unknown Symbol", EndExpected}, "2"}));

INSTANTIATE_TEST_SUITE_P(VariableLetters, ParseMessages, ::testing::Values(
    MessageCase{C, "x", "x1", {"Invalid Variable ( 1 )"}, "v1"},
    MessageCase{R, "x", "x1", {"Invalid variable Invalida ( 1 )"}, "v1"},
    MessageCase{C, "x", "xe", {"Preasigned constant (e)"}, "v1"},
    MessageCase{R, "x", "xE", {"Preasigned Constant (e)"}, "v1"},
    // A character is one code point, or one byte that is no UTF-8.
    MessageCase{C, "1", "\xc3\xa9", {"Invalid Variable ( \xc3\xa9 )"}, "1"},
    MessageCase{R, "1", "\xff", {"Invalid variable Invalida ( \xff )"}, "1"},
    MessageCase{R, "1", " \t", {"Invalid variable Invalida (   )", "Invalid variable Invalida ( \t )"}, ""},
    // The letters are tested first, so their messages come first.
    MessageCase{C, "$", "1e", {"Invalid Variable ( 1 )", "Preasigned constant (e)", "Unknown Symbol", NoFactor}, ""}));

// Five "(" alone: six messages, of which the fifth line shows the overflow.
INSTANTIATE_TEST_SUITE_P(Limit, ParseMessages, ::testing::Values(
    MessageCase{R, "(((((", "", {NoFactor, CloseExpected, CloseExpected, CloseExpected, "Too many Parsing Errors"}, ""},
    MessageCase{C, "(((((", "", {NoFactor, CloseExpected, CloseExpected, CloseExpected, "Too many Parsing Errors"}, ""},
    MessageCase{R, "(((", "", {NoFactor, CloseExpected, CloseExpected, CloseExpected}, ""}));

TEST(ParseErrors, CountAndLinesFollowTheMessages) {
  ParseExpression(R, "(((((", "");
  EXPECT_EQ(ParseErrors.Count, 5);
  EXPECT_EQ(ParseErrors.Lines[5], "Too many Parsing Errors");

  ParseExpression(R, "(1", "");
  EXPECT_TRUE(ParseErrors.HasErrors);
  EXPECT_EQ(ParseErrors.Count, 2);
  EXPECT_EQ(ParseErrors.Lines[1], "Expected : )");
  EXPECT_EQ(ParseErrors.Lines[2], "");

  // Each parse starts clean.
  ParseExpression(C, "sqrt(2)", "");
  EXPECT_FALSE(ParseErrors.HasErrors);
  EXPECT_EQ(ParseErrors.Count, 1);
  for (const std::string& line : ParseErrors.Lines) EXPECT_EQ(line, "");
}

TEST(ParseErrors, FifthAndLaterMessagesLeaveTheFirstFour) {
  ClearParseErrors();
  for (const char* message : {"a", "b", "c", "d", "e", "f"}) AddParseError(message);
  EXPECT_EQ(ParseErrors.Count, 5);
  EXPECT_EQ((std::vector<std::string>(ParseErrors.Lines.begin() + 1, ParseErrors.Lines.end())),
            (std::vector<std::string>{"a", "b", "c", "d", "Too many Parsing Errors"}));
}

TEST(Parser, NumberNodesCarryTheValueOfTheirMode) {
  TExprTree real = ParseExpression(R, "2.5", "");
  ASSERT_NE(real.Root, nullptr);
  EXPECT_EQ(real.Root->Code, 49);
  EXPECT_EQ(real.Root->Value.Real, 2.5);

  TExprTree complex = ParseExpression(C, "2.5", "");
  ASSERT_NE(complex.Root, nullptr);
  EXPECT_EQ(complex.Root->Code, 53);
  EXPECT_EQ(complex.Root->Value.Complex.re, 2.5);
  EXPECT_EQ(complex.Root->Value.Complex.im, 0.0);
}

// Beyond the double range: no message, but the overflow flag for the caller
// and 0 in the tree.
TEST(Parser, LiteralBeyondTheRangeRaisesOverflow) {
  for (TNumberMode mode : {R, C}) {
    ClearFpFaults();
    TExprTree tree = ParseExpression(mode, "1+1" + std::string(400, '0'), "");
    const TFpFault fault = RaisedFpFault();
    EXPECT_EQ(fault, TFpFault::fpOverflow);
    EXPECT_FALSE(ParseErrors.HasErrors);
    EXPECT_EQ(Show(mode, tree.Root), "(+ 1 0)");
  }
  ClearFpFaults();
}

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int depth) {
  return Repeat(open, depth) + inner + Repeat(close, depth);
}

std::string Sum(int terms) { return "1" + Repeat("+1", terms - 1); }

struct DepthCase {
  std::string name;
  std::string text;
  bool accepted;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class NestingBound : public ::testing::TestWithParam<DepthCase> {};

// At the bound a text parses; one level more records the one message. Flat
// chains open no level, however long.
TEST_P(NestingBound, HoldsAtOneThousandLevels) {
  const DepthCase& c = GetParam();
  for (TNumberMode mode : {R, C}) {
    const TExprTree tree = ParseExpression(mode, c.text, "x");
    if (c.accepted) {
      EXPECT_EQ(Messages(), std::vector<std::string>{});
      EXPECT_NE(tree.Root, nullptr);
    } else {
      EXPECT_EQ(Messages(), std::vector<std::string>{"Expression too deeply nested"});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depth, NestingBound, ::testing::Values(
    DepthCase{"parentheses_1000", Nested("(", "1", ")", 1000), true},
    DepthCase{"parentheses_1001", Nested("(", "1", ")", 1001), false},
    DepthCase{"calls_1000", Nested("sin(", "x", ")", 1000), true},
    DepthCase{"calls_1001", Nested("sin(", "x", ")", 1001), false},
    DepthCase{"exponents_1000", Repeat("2^", 1000) + "2", true},
    DepthCase{"exponents_1001", Repeat("2^", 1001) + "2", false},
    // A sign and a parenthesis are two levels of nesting.
    DepthCase{"signs_500", Nested("-(", "1", ")", 500), true},
    DepthCase{"signs_501", Nested("-(", "1", ")", 501), false},
    DepthCase{"simpson_333", Nested("simpson(", "x", ",0,1,2,x)", 333), true},
    DepthCase{"million_parentheses", std::string(1'000'000, '('), false},
    DepthCase{"sum_of_1001_terms", Sum(1001), true},
    DepthCase{"sum_of_a_million_terms", Sum(1'000'000), true},
    DepthCase{"product_of_a_million_factors", "x" + Repeat("*x", 999'999), true},
    DepthCase{"relations_of_a_million", "x" + Repeat("<x", 999'999), true},
    DepthCase{"chains_inside_1000_parentheses", Nested("(1+", "x", "*2)", 1000), true},
    DepthCase{"chains_inside_1001_parentheses", Nested("(1+", "x", "*2)", 1001), false},
    DepthCase{"million_parentheses_closed", Nested("(", "x", ")", 1'000'000), false}));

// Text after the bound is left unread: its faults are not reported.
TEST(Parser, AbandonsTheRestOfATooDeepText) {
  ParseExpression(R, "1+$" + Nested("(", "1", ")", 1001) + "$$$", "");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Unknown Symbol", "Expression too deeply nested"}));
}

TEST(Parser, LongChainsOfSignsEndCleanly) {
  for (TNumberMode mode : {R, C}) {
    ParseExpression(mode, std::string(100'000, '-') + "1", "");
    EXPECT_TRUE(ParseErrors.HasErrors);
    EXPECT_EQ(ParseErrors.Lines[5], "Too many Parsing Errors");
  }
}

}  // namespace
}  // namespace veltrix
