#include <cmath>
#include <cstdint>

#include "EvalError.h"
#include "EvaluationMonitor.h"
#include "EvaluatorCore.h"
#include "FastFunctions.h"
#include "RealFunctions.h"
#include "ReferenceWalk.h"
#include "WalkPolicies.h"

namespace veltrix::reference {

namespace {

using namespace evaluator;

// The values of the leaves other than numbers, by code from rcPi on: the two
// constants, then the three variables.
constexpr unsigned LeafCount = 5;

struct TRealValues {
  double Leaf[LeafCount];
};

static_assert(rcE == rcPi + 1 && rcVar1 == rcPi + 2 && rcVar3 == rcPi + LeafCount - 1);

TRealValues MakeValues(double value1, double value2, double value3) {
  return {{ShortPi, ShortE, value1, value2, value3}};
}

// Between the nodes a value travels in an extended register, where the
// arithmetic of its parent happens; it always holds a double, since every
// node rounds its result to double as it is stored.
using TValue = TExtended;

TValue Stored(TExtended v) { return static_cast<double>(v); }

template <typename P>
TValue Walk(const TExprNode* node, const TRealValues& v);
template <typename P>
TValue Node(const TExprNode* node, const TRealValues& v);

bool IsLeaf(const TExprNode* node) {
  return node->Code == rcNumber || static_cast<unsigned>(node->Code - rcPi) < LeafCount;
}

template <typename P>
double Integrate(const TExprNode* integrand, std::uint8_t varCode, double a, double b, double n,
                 const TRealValues& outer);

// Only the last fault's message survives, so the order is behaviour: every
// node evaluates its operands from left to right.
//
// While the right operand's walk runs, the left value waits in memory as the
// double it is: an extended register would be saved and restored in full.
template <typename P, TValue (*Op)(TValue, TValue)>
TValue LeftToRight(const TExprNode* node, const TRealValues& v) {
  const TValue x = Walk<P>(node->Child1, v);
  if (IsLeaf(node->Child2)) return Op(x, Walk<P>(node->Child2, v));
  double left = static_cast<double>(x);
  asm("" : "+m"(left));
  const TValue y = Walk<P>(node->Child2, v);
  return Op(left, y);
}

// A guarded function of the library on two operands.
template <double (*F)(double, double)>
TValue Call(TValue x, TValue y) {
  return F(static_cast<double>(x), static_cast<double>(y));
}

TValue Sum(TValue x, TValue y) { return Stored(x + y); }
TValue Difference(TValue x, TValue y) { return Stored(x - y); }
TValue Product(TValue x, TValue y) { return Stored(x * y); }

// RealDiv, with its fault paths left to it.
TValue Quotient(TValue x, TValue y) {
  if (std::fabs(y) <= Tolerance) return RealDiv(static_cast<double>(x), static_cast<double>(y));
  return Stored(x / y);
}

// "=", ">=" and "<=" take values closer than Tolerance as equal; ">" and "<"
// compare exactly, so both 1+1e-11 > 1 and 1+1e-11 = 1 hold.
TValue Equal(TValue x, TValue y) { return Truth(Near(x, y)); }
TValue Greater(TValue x, TValue y) { return Truth(x > y); }
TValue GreaterEqual(TValue x, TValue y) { return Truth(x > y || Near(x, y)); }
TValue Less(TValue x, TValue y) { return Truth(x < y); }
TValue LessEqual(TValue x, TValue y) { return Truth(x < y || Near(x, y)); }

double Sine(double x) { return fast::SinOf(x); }
double Cosine(double x) { return fast::CosOf(x); }

// One operand, both functions of it: tan(pi/2) is "Too small denominator".
double Tangent(double x) { return RealDiv(Sine(x), Cosine(x)); }

// The logical operators stop as soon as the left operand decides.
template <typename P>
TValue And(const TExprNode* node, const TRealValues& v) {
  if (IsFalse(Walk<P>(node->Child1, v))) return 0;
  return Truth(IsTrue(Walk<P>(node->Child2, v)));
}

template <typename P>
TValue Or(const TExprNode* node, const TRealValues& v) {
  if (IsTrue(Walk<P>(node->Child1, v))) return 1;
  return Truth(IsTrue(Walk<P>(node->Child2, v)));
}

// The branch not taken is not evaluated, so its faults are not raised.
template <typename P>
TValue If(const TExprNode* node, const TRealValues& v) {
  if (IsFalse(Walk<P>(node->Child1, v))) return Walk<P>(node->Child3, v);
  return Walk<P>(node->Child2, v);
}

// Out of line: the integration's frame stays off the common path of the walk.
template <typename P>
[[gnu::noinline]] TValue SimpsonNode(const TExprNode* node, const TRealValues& v) {
  const double a = static_cast<double>(Walk<P>(node->Child2, v));
  const double b = static_cast<double>(Walk<P>(node->Child3, v));
  const double n = static_cast<double>(Walk<P>(node->Child4, v));
  return Integrate<P>(node->Child1, node->VarCode, a, b, n, v);
}

template <typename P>
TValue Node(const TExprNode* node, const TRealValues& v) {
  const auto x = [&] { return static_cast<double>(Walk<P>(node->Child1, v)); };
  switch (node->Code) {
    case rcAbs: return std::fabs(Walk<P>(node->Child1, v));
    case rcSqrt: return RealSqrt(x());
    case rcInt: return IntOf(x());
    case rcU1: return RealStep(x());
    case rcU2: return RealRamp(x());
    case rcSgn: return RealSign(x());
    case rcRound: return RoundOf(x());
    case rcTrunc: return TruncOf(x());
    case rcFrac: return FracOf(x());
    case rcSin: return Sine(x());
    case rcCos: return Cosine(x());
    case rcTan: return Tangent(x());
    case rcAsin: return RealArcSin(x());
    case rcAcos: return RealArcCos(x());
    case rcAtan: return ArcTangentOf(x());
    case rcSinh: return RealSinh(x());
    case rcCosh: return RealCosh(x());
    case rcTanh: return RealTanh(x());
    case rcAsinh: return RealArcSinh(x());
    case rcAcosh: return RealArcCosh(x());
    case rcAtanh: return RealArcTanh(x());
    case rcExp: return RealExp(x());
    case rcLn: return RealLn(x());
    case rcLog: return RealLog10(x());
    case rcNot: return Truth(IsFalse(Walk<P>(node->Child1, v)));
    case rcMin: return LeftToRight<P, Call<RealMin>>(node, v);
    case rcMax: return LeftToRight<P, Call<RealMax>>(node, v);
    case rcLogX: return LeftToRight<P, Call<RealLogX>>(node, v);  // number first, then base
    case rcIf: return If<P>(node, v);
    case rcSimpson: return SimpsonNode<P>(node, v);
    case rcPi: return ShortPi;
    case rcE: return ShortE;
    case rcVar1: return v.Leaf[rcVar1 - rcPi];
    case rcVar2: return v.Leaf[rcVar2 - rcPi];
    case rcVar3: return v.Leaf[rcVar3 - rcPi];
    case rcPlus: return Walk<P>(node->Child1, v);
    case rcMinus: return -Walk<P>(node->Child1, v);
    case rcAdd: return LeftToRight<P, Sum>(node, v);
    case rcSub: return LeftToRight<P, Difference>(node, v);
    case rcMul: return LeftToRight<P, Product>(node, v);
    case rcDiv: return LeftToRight<P, Quotient>(node, v);
    case rcPower: return LeftToRight<P, Call<RealPower>>(node, v);
    case rcEqual: return LeftToRight<P, Equal>(node, v);
    case rcAnd: return And<P>(node, v);
    case rcOr: return Or<P>(node, v);
    case rcGreater: return LeftToRight<P, Greater>(node, v);
    case rcGreaterEqual: return LeftToRight<P, GreaterEqual>(node, v);
    case rcLess: return LeftToRight<P, Less>(node, v);
    case rcLessEqual: return LeftToRight<P, LessEqual>(node, v);
    case rcNumber: return node->Value.Real;
  }
  return 0;  // no parse without messages makes another code
}

// A variable, a number or a constant is read where its parent needs it,
// without a call of its own; it is still visited, every evaluation.
template <typename P>
[[gnu::always_inline]] inline TValue Walk(const TExprNode* node, const TRealValues& v) {
  const unsigned code = node->Code;
  if (code == rcNumber) return P::Check(TValue{node->Value.Real});
  if (code - rcPi < LeafCount) return P::Check(TValue{v.Leaf[code - rcPi]});
  return P::Check(Node<P>(node, v));
}

// The loop's values stay doubles in memory across the integrand's call:
// extended registers do not survive a call, and saving them costs more.
void InMemory(double& a, double& b) { asm("" : "+m"(a), "+m"(b)); }

// v rounded to double straight into memory, not through an SSE register.
void StoreRounded(TExtended v, double& target) { asm("fstpl %0" : "=m"(target) : "t"(v) : "st"); }

// The composite Simpson rule with 2N subintervals. The step comes from n
// itself, and the end points are sampled before n is checked, so their faults
// come before "Non Integer Argument".
template <typename P>
[[gnu::noinline]] double Integrate(const TExprNode* integrand, std::uint8_t varCode, double a,
                                   double b, double n, const TRealValues& outer) {
  TRealValues values = outer;
  // A code that names a constant ("pi", "e") replaces no variable: the
  // integrand is sampled with the three values unchanged.
  double unused = 0;
  double& point = varCode >= rcVar1 && varCode <= rcVar3 ? values.Leaf[varCode - rcPi] : unused;
  const auto sample = [&](double p) {
    point = p;
    return static_cast<double>(Walk<P>(integrand, values));
  };

  // n = 0 divides by zero here, unguarded: the command ends on it.
  const double h = P::Check(static_cast<double>((TExtended{b} - a) / (2.0L * n)));
  // Formed here even where no point uses it (n not an integer): the compiler
  // would otherwise move it into the loop, and its faults with it.
  KeepValue(h);
  const double atA = sample(a);
  const double atB = sample(b);
  double sum = P::Check(static_cast<double>(TExtended{atA} + atB));
  if (!IsNearInteger(n)) {
    RaiseEvalError(ecNonIntegerArgument);
    return 0;
  }
  std::int32_t count = 0;
  if (!ToInt32(std::nearbyint(TExtended{n}), count)) return 0;

  // 2N - 1 does not fit 32 bits from N = 2^30 on. Each point is formed anew
  // from k, never by adding h repeatedly.
  const std::int64_t last = 2 * std::int64_t{count} - 1;
  double step = h, start = a;
  for (std::int64_t k = 1; k <= last; ++k) {
    if (StopSampling()) return 0;  // the command discards the value
    InMemory(step, start);
    const double x = P::Check(static_cast<double>(static_cast<TExtended>(k) * step + start));
    point = x;
    const TValue value = Walk<P>(integrand, values);
    InMemory(step, start);
    const TExtended weight = (k & 1) != 0 ? 4.0L : 2.0L;
    StoreRounded(sum + weight * value, sum);
    sum = P::Check(sum);
  }
  return P::Check(static_cast<double>(TExtended{sum} * h * OneThird));
}

}  // namespace

double EvaluateReal(const TExprNode* tree, double value1, double value2, double value3) {
  return static_cast<double>(Walk<TFastWalk>(tree, MakeValues(value1, value2, value3)));
}

double SimpsonReal(const TExprNode* integrand, std::uint8_t varCode, double a, double b, double n,
                   double value1, double value2, double value3) {
  return Integrate<TFastWalk>(integrand, varCode, a, b, n, MakeValues(value1, value2, value3));
}

TFpFault FirstFaultReal(const TExprNode* tree, double value1, double value2, double value3) {
  ClearFpFaults();
  TCheckedWalk::First = TFpFault::fpNone;
  Walk<TCheckedWalk>(tree, MakeValues(value1, value2, value3));
  return TCheckedWalk::First;
}

}  // namespace veltrix::reference
