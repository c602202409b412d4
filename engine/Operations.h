// The operations of both number modes, one list per mode. Each row is one
// node code, in code order:
//
//   X(Name, Code, Text, Arity, Form, Carrier)
//
// Name makes the enumerator (rc or cc + Name) and the interpreters' label;
// Code is the node code, held here so that a missing or misplaced row fails
// to compile; Text is the keyword or operator that makes the node (empty for
// the variables and the literal); Arity is the number of links it uses
// ("simpson" counts its four expressions, its variable is in VarCode); Form
// says how a program carries it out; Carrier names what does it:
//
//   Call    an instruction that stores Carrier(operands), operands in the
//           order Child1, Child2;
//   Own     an instruction that the interpreter writes out itself; Carrier
//           names the test or x87 operation at its heart;
//   Branch  jumps and integration steps around its operands; Carrier names
//           the flow operation that starts it (ProgramCode.h);
//   Leaf    no instruction: its value has a slot of the frame (Carrier);
//   Unused  no parse makes it; Carrier is what a program makes of it.
//
// A keyword's node code is its index in its mode's keyword table: the
// function keywords come first, then the named constants, then the rows
// without a keyword. Everything that lists node codes (the enums of
// ExprTree.h, the keyword tables of Scanner.h, the arities of the parser and
// the compiler, the interpreters' label tables and their Call rows) is made
// from these lists, so a new operation is one row here and its function.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "NumberMode.h"

#define VELTRIX_REAL_OPERATIONS(X)                          \
  X(Abs,             0, "abs",     1, Own,    fabs)         \
  X(Sqrt,            1, "sqrt",    1, Call,   RealSqrt)     \
  X(Int,             2, "int",     1, Call,   IntOf)        \
  X(U1,              3, "u1",      1, Call,   RealStep)     \
  X(U2,              4, "u2",      1, Call,   RealRamp)     \
  X(Sgn,             5, "sgn",     1, Call,   RealSign)     \
  X(Round,           6, "round",   1, Call,   RoundOf)      \
  X(Trunc,           7, "trunc",   1, Call,   TruncOf)      \
  X(Frac,            8, "frac",    1, Call,   FracOf)       \
  X(Sin,             9, "sin",     1, Call,   fast::SinOf)  \
  X(Cos,            10, "cos",     1, Call,   fast::CosOf)  \
  X(Tan,            11, "tan",     1, Call,   RealTan)      \
  X(Asin,           12, "asin",    1, Call,   RealArcSin)   \
  X(Acos,           13, "acos",    1, Call,   RealArcCos)   \
  X(Atan,           14, "atan",    1, Call,   ArcTangentOf) \
  X(Sinh,           15, "sinh",    1, Call,   RealSinh)     \
  X(Cosh,           16, "cosh",    1, Call,   RealCosh)     \
  X(Tanh,           17, "tanh",    1, Call,   RealTanh)     \
  X(Asinh,          18, "asinh",   1, Call,   RealArcSinh)  \
  X(Acosh,          19, "acosh",   1, Call,   RealArcCosh)  \
  X(Atanh,          20, "atanh",   1, Call,   RealArcTanh)  \
  X(Exp,            21, "exp",     1, Call,   RealExp)      \
  X(Ln,             22, "ln",      1, Call,   RealLn)       \
  X(Log,            23, "log",     1, Call,   RealLog10)    \
  X(Not,            24, "not",     1, Own,    IsFalse)      \
  X(Min,            25, "min",     2, Call,   RealMin)      \
  X(Max,            26, "max",     2, Call,   RealMax)      \
  X(LogX,           27, "logx",    2, Call,   RealLogX)     \
  X(If,             28, "if",      3, Branch, opJumpIfFalse) \
  X(Simpson,        29, "simpson", 4, Branch, opSimpson)    \
  X(Pi,             30, "pi",      0, Leaf,   ShortPi)      \
  X(E,              31, "e",       0, Leaf,   ShortE)       \
  X(Var1,           32, "",        0, Leaf,   Value1)       \
  X(Var2,           33, "",        0, Leaf,   Value2)       \
  X(Var3,           34, "",        0, Leaf,   Value3)       \
  X(Plus,           35, "+",       1, Unused, opMove)       \
  X(Minus,          36, "-",       1, Own,    fchs)         \
  X(Add,            37, "+",       2, Own,    fadd)         \
  X(Sub,            38, "-",       2, Own,    fsub)         \
  X(Mul,            39, "*",       2, Own,    fmul)         \
  X(Div,            40, "/",       2, Call,   RealDiv)      \
  X(Power,          41, "^",       2, Call,   RealPower)    \
  X(Equal,          42, "=",       2, Own,    Compare)      \
  X(And,            43, "&",       2, Own,    IsFalse)      \
  X(Or,             44, "|",       2, Own,    IsTrue)       \
  X(Greater,        45, ">",       2, Own,    Compare)      \
  X(GreaterEqual,   46, ">=",      2, Own,    Compare)      \
  X(Less,           47, "<",       2, Own,    Compare)      \
  X(LessEqual,      48, "<=",      2, Own,    Compare)      \
  X(Number,         49, "",        0, Leaf,   Value)

#define VELTRIX_COMPLEX_OPERATIONS(X)                             \
  X(Abs,             0, "abs",     1, Call,   ComplexAbs)         \
  X(Re,              1, "re",      1, Call,   ComplexRe)          \
  X(Im,              2, "im",      1, Call,   ComplexIm)          \
  X(Arg,             3, "arg",     1, Call,   ComplexArg)         \
  X(Sqrt,            4, "sqrt",    1, Call,   ComplexSqrt)        \
  X(Int,             5, "int",     1, Call,   RealOnlyOf<IntOf>)    \
  X(U1,              6, "u1",      1, Call,   RealOnlyOf<RealStep>) \
  X(U2,              7, "u2",      1, Call,   RealOnlyOf<RealRamp>) \
  X(Sgn,             8, "sgn",     1, Call,   RealOnlyOf<RealSign>) \
  X(Round,           9, "round",   1, Call,   RealOnlyOf<RoundOf>)  \
  X(Trunc,          10, "trunc",   1, Call,   RealOnlyOf<TruncOf>)  \
  X(Frac,           11, "frac",    1, Call,   RealOnlyOf<FracOf>)   \
  X(Sin,            12, "sin",     1, Call,   ComplexSin)         \
  X(Cos,            13, "cos",     1, Call,   ComplexCos)         \
  X(Tan,            14, "tan",     1, Call,   ComplexTan)         \
  X(Asin,           15, "asin",    1, Call,   ComplexArcSin)      \
  X(Acos,           16, "acos",    1, Call,   ComplexArcCos)      \
  X(Atan,           17, "atan",    1, Call,   ComplexArcTan)      \
  X(Sinh,           18, "sinh",    1, Call,   ComplexSinh)        \
  X(Cosh,           19, "cosh",    1, Call,   ComplexCosh)        \
  X(Tanh,           20, "tanh",    1, Call,   ComplexTanh)        \
  X(Asinh,          21, "asinh",   1, Call,   ComplexArcSinh)     \
  X(Acosh,          22, "acosh",   1, Call,   ComplexArcCosh)     \
  X(Atanh,          23, "atanh",   1, Call,   ComplexArcTanh)     \
  X(Exp,            24, "exp",     1, Call,   ComplexExp)         \
  X(Ln,             25, "ln",      1, Call,   ComplexLn)          \
  X(Log,            26, "log",     1, Call,   ComplexLog10)       \
  X(Not,            27, "not",     1, Own,    IsZero)             \
  X(Min,            28, "min",     2, Call,   ComplexMin)         \
  X(Max,            29, "max",     2, Call,   ComplexMax)         \
  X(LogX,           30, "logx",    2, Call,   ComplexLogX)        \
  X(If,             31, "if",      3, Branch, opJumpIfFalse)      \
  X(Simpson,        32, "simpson", 4, Branch, opSimpson)          \
  X(Pi,             33, "pi",      0, Leaf,   ShortPi)            \
  X(I,              34, "i",       0, Leaf,   ComplexI)           \
  X(E,              35, "e",       0, Leaf,   ShortE)             \
  X(Var1,           36, "",        0, Leaf,   Value1)             \
  X(Var2,           37, "",        0, Leaf,   Value2)             \
  X(Var3,           38, "",        0, Leaf,   Value3)             \
  X(Plus,           39, "+",       1, Unused, opMove)             \
  X(Minus,          40, "-",       1, Call,   Negated)            \
  X(Add,            41, "+",       2, Call,   ComplexAdd)         \
  X(Sub,            42, "-",       2, Call,   ComplexSub)         \
  X(Mul,            43, "*",       2, Call,   ComplexMul)         \
  X(Div,            44, "/",       2, Call,   ComplexDiv)         \
  X(Power,          45, "^",       2, Call,   ComplexPower)       \
  X(Equal,          46, "=",       2, Call,   Equal)              \
  X(And,            47, "&",       2, Own,    IsZero)             \
  X(Or,             48, "|",       2, Own,    IsZero)             \
  X(Greater,        49, ">",       2, Own,    Ordering)           \
  X(GreaterEqual,   50, ">=",      2, Own,    Ordering)           \
  X(Less,           51, "<",       2, Own,    Ordering)           \
  X(LessEqual,      52, "<=",      2, Own,    Ordering)           \
  X(Number,         53, "",        0, Leaf,   Value)

namespace veltrix {

enum class TOperationForm : std::uint8_t { Call, Own, Branch, Leaf, Unused };

// One row of a list, as data: for the parser, the compiler, the tests and
// whatever generates code from it.
struct TOperation {
  std::string_view Name;
  std::string_view Text;
  std::uint8_t Code;
  std::uint8_t Arity;
  TOperationForm Form;
  std::string_view Carrier;
};

#define VELTRIX_OPERATION_ROW(Name, Code, Text, Arity, Form, Carrier) \
  TOperation{#Name, Text, Code, Arity, TOperationForm::Form, #Carrier},

inline constexpr TOperation RealOperations[] = {VELTRIX_REAL_OPERATIONS(VELTRIX_OPERATION_ROW)};
inline constexpr TOperation ComplexOperations[] = {
    VELTRIX_COMPLEX_OPERATIONS(VELTRIX_OPERATION_ROW)};

#undef VELTRIX_OPERATION_ROW

namespace operations {

template <std::size_t N>
constexpr bool InCodeOrder(const TOperation (&list)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (list[i].Code != i) return false;
  return true;
}

// The keywords are the rows before the first one without a text, and the
// functions among them those before the first leaf: the constants.
template <std::size_t N>
constexpr std::size_t KeywordCount(const TOperation (&list)[N]) {
  std::size_t count = 0;
  while (count < N && !list[count].Text.empty()) ++count;
  return count;
}

template <std::size_t N>
constexpr std::size_t FunctionCount(const TOperation (&list)[N]) {
  std::size_t count = 0;
  while (count < N && list[count].Form != TOperationForm::Leaf) ++count;
  return count;
}

// The keywords hold together: functions, then constants, nothing between.
template <std::size_t N>
constexpr bool KeywordsInPlace(const TOperation (&list)[N]) {
  const std::size_t functions = FunctionCount(list), keywords = KeywordCount(list);
  if (functions > keywords) return false;
  for (std::size_t i = 0; i < keywords; ++i) {
    if ((i < functions) != (list[i].Arity > 0)) return false;
  }
  return true;
}

template <std::size_t Count, std::size_t N>
constexpr std::array<std::string_view, Count> Keywords(const TOperation (&list)[N]) {
  std::array<std::string_view, Count> texts{};
  for (std::size_t i = 0; i < Count; ++i) texts[i] = list[i].Text;
  return texts;
}

}  // namespace operations

static_assert(operations::InCodeOrder(RealOperations), "a real row is missing or out of place");
static_assert(operations::InCodeOrder(ComplexOperations),
              "a complex row is missing or out of place");
static_assert(operations::KeywordsInPlace(RealOperations));
static_assert(operations::KeywordsInPlace(ComplexOperations));

// The two modes share their language: a row named in both has the same text
// and arity in both.
constexpr bool SameLanguage() {
  for (const TOperation& real : RealOperations) {
    bool found = false;
    for (const TOperation& complex : ComplexOperations) {
      if (complex.Name != real.Name) continue;
      found = true;
      if (complex.Text != real.Text || complex.Arity != real.Arity) return false;
    }
    if (!found) return false;
  }
  return true;
}
static_assert(SameLanguage(), "a real row differs from its complex row");

// A node code's row; codes beyond the list (no parse makes them) have none.
constexpr const TOperation* FindOperation(TNumberMode mode, std::uint8_t code) {
  if (mode == TNumberMode::nmComplex)
    return code < std::size(ComplexOperations) ? &ComplexOperations[code] : nullptr;
  return code < std::size(RealOperations) ? &RealOperations[code] : nullptr;
}

}  // namespace veltrix
