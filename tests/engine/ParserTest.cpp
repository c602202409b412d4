/*
 * Checks what ParseExpression makes of a text in the real and the complex number mode: the tree it
 * builds, the messages it records and the depth of nesting it accepts. Show turns a tree into a
 * prefix text and Messages turns the shared ParseErrors into a list, so the tables compare plain
 * strings. A parse clears ParseErrors before adding to it, so messages have to be read before the
 * next parse. The floating-point flags are shared state too, but there the test clears them
 * itself.
 */
#include "Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// A tree as a prefix text of the operations' names: "(Add 1 (Minus Var1))";
// "_" is an empty link and "@Var1" the VarCode of a simpson node.
std::string Show(TNumberMode mode, const TExprNode* node) {
  if (node == nullptr) return "_";
  const TOperation* op = FindOperation(mode, node->Code);
  // An operation the mode does not know shows as its bare code, which matches no expected text, so
  // the test fails instead of reading op->Name through a null pointer.
  if (op == nullptr) return "?" + std::to_string(node->Code);
  if (op->Name == "Number") {
    const double value = mode == C ? node->Value.Complex.re : node->Value.Real;
    char text[40];
    // Seventeen digits keep neighbouring doubles apart, while 2 and 1.5 still show as "2" and
    // "1.5". A literal without an exact double would show its rounding, 0.1 as
    // 0.10000000000000001, so expected trees are simplest with exact values.
    std::snprintf(text, sizeof text, "%.17g", value);
    // A plain literal has no imaginary part; a stray one has to spoil the comparison rather than
    // be dropped.
    if (mode == C && node->Value.Complex.im != 0) return "?im";
    return text;
  }
  std::string text(op->Name);
  if (op->Arity == 0) return text;
  const TExprNode* children[] = {node->Child1, node->Child2, node->Child3, node->Child4};
  for (int i = 0; i < op->Arity; ++i) text += " " + Show(mode, children[i]);
  if (op->Name == "Simpson") {
    // The integration variable is not a child: the four children are the integrand, the two bounds
    // and the count, and the fifth argument is kept as an operation code.
    const TOperation* var = FindOperation(mode, node->VarCode);
    text += " @" + (var != nullptr ? std::string(var->Name) : std::to_string(node->VarCode));
  }
  return "(" + text + ")";
}

std::vector<std::string> Messages() {
  std::vector<std::string> lines;
  for (int line = 1; line < ParseErrors.Count || (line == 5 && !ParseErrors.Lines[5].empty()); ++line) {
    lines.push_back(ParseErrors.Lines[line]);
  }
  return lines;
}

// A character's place in letters decides its variable: with "abc", b is Var2. The tree is the text
// Show has to give.
struct ShapeCase {
  TNumberMode mode;
  std::string text;
  std::string letters;
  std::string tree;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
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

// Equal precedence groups to the left, except for powers: 1-2-3 is (1-2)-3, but 2^3^2 is 2^(3^2).
// The comparisons share one level, below the sums, and & binds tighter than |. A negative exponent
// needs its parentheses; without them 2^-3 is a fault, as the Grammar cases show.
INSTANTIATE_TEST_SUITE_P(Precedence, Shapes, ::testing::Values(
    ShapeCase{R, "1-2-3", "", "(Sub (Sub 1 2) 3)"},
    ShapeCase{C, "1-2-3", "", "(Sub (Sub 1 2) 3)"},
    ShapeCase{R, "1<2<3", "", "(Less (Less 1 2) 3)"},
    ShapeCase{R, "1>=2<=3=4>5", "", "(Greater (Equal (LessEqual (GreaterEqual 1 2) 3) 4) 5)"},
    ShapeCase{C, "1>=2<=3=4>5", "", "(Greater (Equal (LessEqual (GreaterEqual 1 2) 3) 4) 5)"},
    ShapeCase{R, "a|b&c", "abc", "(Or Var1 (And Var2 Var3))"},
    ShapeCase{C, "a|b&c", "abc", "(Or Var1 (And Var2 Var3))"},
    ShapeCase{R, "1+2<3", "", "(Less (Add 1 2) 3)"},
    ShapeCase{R, "8/4*2", "", "(Mul (Div 8 4) 2)"},
    ShapeCase{R, "1+2*3^2", "", "(Add 1 (Mul 2 (Power 3 2)))"},
    ShapeCase{R, "(1+2)*3", "", "(Mul (Add 1 2) 3)"},
    ShapeCase{R, "((7))", "", "7"},
    ShapeCase{R, "2^3^2", "", "(Power 2 (Power 3 2))"},
    ShapeCase{C, "2^3^2", "", "(Power 2 (Power 3 2))"},
    ShapeCase{R, "2^(-3)", "", "(Power 2 (Minus 3))"}));

// A leading minus covers the whole power, so -2^2 is -(2^2). One sign may precede an operand, also
// after an operator: in 2--3 the first minus subtracts and the second negates. A leading + or | is
// accepted and leaves no node.
INSTANTIATE_TEST_SUITE_P(Signs, Shapes, ::testing::Values(
    ShapeCase{R, "-2^2", "", "(Minus (Power 2 2))"},
    ShapeCase{C, "-2^2", "", "(Minus (Power 2 2))"},
    ShapeCase{R, "2*-3", "", "(Mul 2 (Minus 3))"},
    ShapeCase{R, "2--3", "", "(Sub 2 (Minus 3))"},
    ShapeCase{R, "1<-1", "", "(Less 1 (Minus 1))"},
    ShapeCase{R, "-1-1", "", "(Sub (Minus 1) 1)"},
    ShapeCase{R, "+2", "", "2"},
    ShapeCase{C, "|2", "", "2"},
    ShapeCase{R, "2*+x", "x", "(Mul 2 Var1)"}));

// Names and letters match in upper case too. The last argument of simpson may be a constant such
// as pi, or i in complex mode, and then its code takes the variable's place.
INSTANTIATE_TEST_SUITE_P(Calls, Shapes, ::testing::Values(
    ShapeCase{R, "SIN(X)", "X", "(Sin Var1)"},
    ShapeCase{C, "SIN(X)", "X", "(Sin Var1)"},
    ShapeCase{R, "min(1,2)+max(3,4)+logx(2,8)", "", "(Add (Add (Min 1 2) (Max 3 4)) (LogX 2 8))"},
    ShapeCase{R, "if(x>0, x, -x)", "x", "(If (Greater Var1 0) Var1 (Minus Var1))"},
    ShapeCase{C, "if(x>0, x, -x)", "x", "(If (Greater Var1 0) Var1 (Minus Var1))"},
    ShapeCase{R, "simpson(x^2, 0, 1, 10, x)", "x", "(Simpson (Power Var1 2) 0 1 10 @Var1)"},
    ShapeCase{C, "simpson(x^2, 0, 1, 10, x)", "x", "(Simpson (Power Var1 2) 0 1 10 @Var1)"},
    ShapeCase{R, "simpson(y, 0, 1, 10, z)", "xyz", "(Simpson Var2 0 1 10 @Var3)"},
    ShapeCase{R, "simpson(x, 0, 1, 10, pi)", "x", "(Simpson Var1 0 1 10 @Pi)"},
    ShapeCase{C, "simpson(x, 0, 1, 10, pi)", "x", "(Simpson Var1 0 1 10 @Pi)"},
    ShapeCase{C, "simpson(x, 0, 1, 10, i)", "x", "(Simpson Var1 0 1 10 @I)"},
    ShapeCase{C, "re(2*i)+im(i)-arg(e)", "", "(Sub (Add (Re (Mul 2 I)) (Im I)) (Arg E))"},
    ShapeCase{R, "not(abs(sqrt(int(u1(u2(sgn(round(trunc(frac(1))))))))))", "",
              "(Not (Abs (Sqrt (Int (U1 (U2 (Sgn (Round (Trunc (Frac 1))))))))))"},
    ShapeCase{C, "exp(ln(log(tanh(atanh(acosh(asinh(cosh(sinh(atan(acos(asin(tan(cos(pi))))))))))))))", "",
              "(Exp (Ln (Log (Tanh (Atanh (Acosh (Asinh (Cosh (Sinh (Atan (Acos (Asin (Tan (Cos Pi))))))))))))))"}));

// A repeated letter stands for its first place, so x with "xx" is Var1. The name pi wins over a
// variable p. In complex mode i is the constant even when it is listed as a letter, while in real
// mode it is an ordinary variable.
INSTANTIATE_TEST_SUITE_P(Letters, Shapes, ::testing::Values(
    ShapeCase{R, "x+y*z", "xyz", "(Add Var1 (Mul Var2 Var3))"},
    ShapeCase{C, "x+y*z", "xyz", "(Add Var1 (Mul Var2 Var3))"},
    ShapeCase{R, "x", "xx", "Var1"},
    ShapeCase{R, "x*y", "xyzw", "(Mul Var1 Var2)"},
    ShapeCase{C, "x*i", "xi", "(Mul Var1 I)"},
    ShapeCase{R, "i", "xi", "Var2"},
    ShapeCase{R, "e*pi", "p", "(Mul E Pi)"},
    ShapeCase{C, "e", "", "E"}));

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
  // A null root shows as "_", so the empty string is free to mean that the tree is not compared.
  if (!c.tree.empty()) {
    EXPECT_EQ(Show(c.mode, tree.Root), c.tree);
  }
}

const std::string CloseExpected = "Expected : )";
const std::string OpenExpected = "Expected : (";
const std::string CommaExpected = "Expected : ,";
const std::string EndExpected = "Expected : end";
const std::string NoFactor = "Factor expected";

// A token that fails an expectation is passed over, but a missing factor consumes nothing. In
// "min(1)" the parenthesis is taken in place of the comma, so the end of the text then lacks both
// a factor and a closing parenthesis: three messages. In "2^-3" the minus stays unread after the
// missing factor and becomes a subtraction, giving (2^_)-3.
INSTANTIATE_TEST_SUITE_P(Grammar, ParseMessages, ::testing::Values(
    MessageCase{R, "", "", {NoFactor}, "_"},
    MessageCase{C, "   ", "", {NoFactor}, "_"},
    MessageCase{R, "(1", "", {CloseExpected}, "1"},
    MessageCase{R, "(1 2)", "", {CloseExpected, EndExpected}, "1"},
    MessageCase{R, "2 3", "", {EndExpected}, "2"},
    MessageCase{R, ")", "", {NoFactor, EndExpected}, "_"},
    MessageCase{R, "1+", "", {NoFactor}, "(Add 1 _)"},
    MessageCase{R, "--2", "", {NoFactor}, "(Sub (Minus _) 2)"},
    MessageCase{C, "--2", "", {NoFactor}, "(Sub (Minus _) 2)"},
    MessageCase{R, "2^-3", "", {NoFactor}, "(Sub (Power 2 _) 3)"},
    MessageCase{R, "sin 1", "", {OpenExpected, NoFactor, CloseExpected}, "(Sin _)"},
    MessageCase{C, "sin 1", "", {OpenExpected, NoFactor, CloseExpected}, "(Sin _)"},
    MessageCase{R, "min(1)", "", {CommaExpected, NoFactor, CloseExpected}, "(Min 1 _)"},
    MessageCase{R, "sin(1,2)", "", {CloseExpected, EndExpected}, "(Sin 1)"},
    MessageCase{R, "if(1,2)", "", {CommaExpected, NoFactor, CloseExpected}, "(If 1 2 _)"},
    MessageCase{R, "simpson(x, 0, 1, 10, 2)", "x", {"Expected : variable"}, ""},
    MessageCase{C, "simpson(x, 0, 1, 10, 2)", "x", {"Expected : variable"}, ""},
    MessageCase{R, "simpson(x, 0, 1, 10)", "x", {CommaExpected, "Expected : variable", CloseExpected}, ""},
    MessageCase{R, "2x", "x", {EndExpected}, "2"}));

// The fourth letter w is a fault once it is used; merely listing it, as in the Letters cases, is
// not. The second point in "1..5+" is reported and dropped, so the number is 1.5 and the + is
// still read.
INSTANTIATE_TEST_SUITE_P(ScannerFaults, ParseMessages, ::testing::Values(
    // The fault leaves the kind tkEnd, so the final expectation is met.
    MessageCase{R, "$2", "", {"Unknown Symbol", NoFactor}, "_"},
    MessageCase{R, "2+foo", "", {"Unknown function", NoFactor}, "(Add 2 _)"},
    MessageCase{R, "w", "xyzw", {"Unknown variable", NoFactor}, "_"},
    MessageCase{R, "1..5+", "", {"Too many decimal points", NoFactor}, "(Add 1.5 _)"},
    MessageCase{R, "5.", "", {"Bad Constant"}, ""},
    MessageCase{C, "5.", "", {"Bad constant"}, ""},
    // The number's kind stays current after the fault and meets the end.
    MessageCase{C, "2\xc3\xa9", "", {"Unknown Symbol", EndExpected}, "2"}));

// The two modes word and capitalise these messages differently, and the strings are compared
// exactly, odd spellings included. A bad letter does not stop the parse: x remains Var1 beside it.
INSTANTIATE_TEST_SUITE_P(VariableLetters, ParseMessages, ::testing::Values(
    MessageCase{C, "x", "x1", {"Invalid Variable ( 1 )"}, "Var1"},
    MessageCase{R, "x", "x1", {"Invalid variable Invalida ( 1 )"}, "Var1"},
    MessageCase{C, "x", "xe", {"Preasigned constant (e)"}, "Var1"},
    MessageCase{R, "x", "xE", {"Preasigned Constant (e)"}, "Var1"},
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
  // Six messages were raised, yet Count stays at 5.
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
  // Messages left by an earlier test would shift the lines, as no parse clears them here.
  ClearParseErrors();
  for (const char* message : {"a", "b", "c", "d", "e", "f"}) AddParseError(message);
  EXPECT_EQ(ParseErrors.Count, 5);
  EXPECT_EQ((std::vector<std::string>(ParseErrors.Lines.begin() + 1, ParseErrors.Lines.end())),
            (std::vector<std::string>{"a", "b", "c", "d", "Too many Parsing Errors"}));
}

TEST(Parser, NumberNodesCarryTheValueOfTheirMode) {
  TExprTree real = ParseExpression(R, "2.5", "");
  ASSERT_NE(real.Root, nullptr);
  // The modes have separate codes for a number, and the code and the member of Value have to
  // agree.
  EXPECT_EQ(real.Root->Code, rcNumber);
  EXPECT_EQ(real.Root->Value.Real, 2.5);

  TExprTree complex = ParseExpression(C, "2.5", "");
  ASSERT_NE(complex.Root, nullptr);
  EXPECT_EQ(complex.Root->Code, ccNumber);
  EXPECT_EQ(complex.Root->Value.Complex.re, 2.5);
  EXPECT_EQ(complex.Root->Value.Complex.im, 0.0);
}

// Beyond the double range: no message, but the overflow flag for the caller
// and 0 in the tree.
TEST(Parser, LiteralBeyondTheRangeRaisesOverflow) {
  for (TNumberMode mode : {R, C}) {
    ClearFpFaults();
    // A 1 with 400 zeros is 1e400, while the largest double is about 1.8e308.
    TExprTree tree = ParseExpression(mode, "1+1" + std::string(400, '0'), "");
    // Read the flag directly after the parse, before the checks and the number formatting in Show
    // can do floating-point work of their own.
    const TFpFault fault = RaisedFpFault();
    EXPECT_EQ(fault, TFpFault::fpOverflow);
    EXPECT_FALSE(ParseErrors.HasErrors);
    EXPECT_EQ(Show(mode, tree.Root), "(Add 1 0)");
  }
  // The flags are sticky, so the overflow would otherwise reach later tests in the same process.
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

// The first term stands outside the repetition, so terms has to be at least 1.
std::string Sum(int terms) { return "1" + Repeat("+1", terms - 1); }

struct DepthCase {
  std::string name;
  std::string text;
  bool accepted;
};

// The name is printed instead of the text, which can be millions of characters long.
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
      // Show is no option here: it recurses once per tree level, and a sum of a million terms
      // leans left about a million levels deep, which could exhaust the stack.
      EXPECT_NE(tree.Root, nullptr);
    } else {
      // The list has to hold this message alone: the parentheses still open must not add their own
      // "Expected : )".
      EXPECT_EQ(Messages(), std::vector<std::string>{"Expression too deeply nested"});
    }
  }
}

// Parentheses, calls and exponents cost one level apiece, so 500 pairs of sign and parenthesis
// reach 1000 and 501 pairs reach 1002. Terms, factors and comparisons in a row cost none, inside
// parentheses or out.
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
  // The first $ comes before the nesting, so its message is kept ahead of the one for depth.
  ParseExpression(R, "1+$" + Nested("(", "1", ")", 1001) + "$$$", "");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Unknown Symbol", "Expression too deeply nested"}));
}

TEST(Parser, LongChainsOfSignsEndCleanly) {
  for (TNumberMode mode : {R, C}) {
    // As with "--2", every second minus stands where a factor is due and is then read as a
    // subtraction. The fifth message thus comes at the tenth sign, and the remaining faults must
    // leave the lines as they are.
    ParseExpression(mode, std::string(100'000, '-') + "1", "");
    EXPECT_TRUE(ParseErrors.HasErrors);
    EXPECT_EQ(ParseErrors.Lines[5], "Too many Parsing Errors");
  }
}

}  // namespace
}  // namespace veltrix
