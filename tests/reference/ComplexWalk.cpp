#include <cmath>
#include <cstdint>

#include "ComplexArith.h"
#include "ComplexFunctions.h"
#include "EvalError.h"
#include "EvaluationMonitor.h"
#include "EvaluatorCore.h"
#include "RealFunctions.h"
#include "ReferenceWalk.h"
#include "WalkPolicies.h"

namespace veltrix::reference {

namespace {

using namespace evaluator;

struct TComplexValues {
  TComplex Var[3];
};

template <typename P>
TComplex Walk(const TExprNode* node, const TComplexValues& v);

template <typename P>
TComplex Integrate(const TExprNode* integrand, std::uint8_t varCode, TComplex a, TComplex b,
                   TComplex n, const TComplexValues& outer);

using TBinary = TComplex (*)(TComplex, TComplex);

// Only the last fault's message survives, so the order is behaviour: the
// arithmetic and the two-argument functions evaluate their right operand
// first, equality its left. Either way F gets the operands as written.
template <typename P, TBinary F>
TComplex RightToLeft(const TExprNode* node, const TComplexValues& v) {
  const TComplex w = Walk<P>(node->Child2, v);
  const TComplex z = Walk<P>(node->Child1, v);
  return F(z, w);
}

template <typename P, TBinary F>
TComplex LeftToRight(const TExprNode* node, const TComplexValues& v) {
  const TComplex z = Walk<P>(node->Child1, v);
  const TComplex w = Walk<P>(node->Child2, v);
  return F(z, w);
}

enum class TOrder { Greater, GreaterEqual, Less, LessEqual };

bool Compare(TOrder order, double x, double y) {
  switch (order) {
    case TOrder::Greater: return x > y;
    case TOrder::GreaterEqual: return x > y || Near(x, y);
    case TOrder::Less: return x < y;
    case TOrder::LessEqual: return x < y || Near(x, y);
  }
  return false;
}

// A complex left operand stops the comparison before the right one is evaluated.
template <typename P>
TComplex Ordering(TOrder order, const TExprNode* node, const TComplexValues& v) {
  const TComplex z = Walk<P>(node->Child1, v);
  if (!IsOrderable(z)) return ComplexFault(ecComplexArgument);
  const TComplex w = Walk<P>(node->Child2, v);
  if (!IsOrderable(w)) return ComplexFault(ecComplexArgument);
  return TruthValue(Compare(order, z.re, w.re));
}

template <typename P>
TComplex And(const TExprNode* node, const TComplexValues& v) {
  if (IsZero(Walk<P>(node->Child1, v))) return ComplexZero;
  return TruthValue(!IsZero(Walk<P>(node->Child2, v)));
}

template <typename P>
TComplex Or(const TExprNode* node, const TComplexValues& v) {
  if (!IsZero(Walk<P>(node->Child1, v))) return ComplexOne;
  return TruthValue(!IsZero(Walk<P>(node->Child2, v)));
}

template <typename P>
TComplex If(const TExprNode* node, const TComplexValues& v) {
  if (IsZero(Walk<P>(node->Child1, v))) return Walk<P>(node->Child3, v);
  return Walk<P>(node->Child2, v);
}

// The count first, then the upper and the lower limit.
template <typename P>
[[gnu::noinline]] TComplex SimpsonNode(const TExprNode* node, const TComplexValues& v) {
  const TComplex n = Walk<P>(node->Child4, v);
  const TComplex b = Walk<P>(node->Child3, v);
  const TComplex a = Walk<P>(node->Child2, v);
  return Integrate<P>(node->Child1, node->VarCode, a, b, n, v);
}

template <typename P>
TComplex Node(const TExprNode* node, const TComplexValues& v) {
  const auto z = [&] { return Walk<P>(node->Child1, v); };
  switch (node->Code) {
    case ccAbs: return ComplexAbs(z());
    case ccRe: return ComplexRe(z());
    case ccIm: return ComplexIm(z());
    case ccArg: return ComplexArg(z());
    case ccSqrt: return ComplexSqrt(z());
    case ccInt: return RealOnly(IntOf, z());
    case ccU1: return RealOnly(RealStep, z());
    case ccU2: return RealOnly(RealRamp, z());
    case ccSgn: return RealOnly(RealSign, z());
    case ccRound: return RealOnly(RoundOf, z());
    case ccTrunc: return RealOnly(TruncOf, z());
    case ccFrac: return RealOnly(FracOf, z());
    case ccSin: return ComplexSin(z());
    case ccCos: return ComplexCos(z());
    case ccTan: return ComplexTan(z());
    case ccAsin: return ComplexArcSin(z());
    case ccAcos: return ComplexArcCos(z());
    case ccAtan: return ComplexArcTan(z());
    case ccSinh: return ComplexSinh(z());
    case ccCosh: return ComplexCosh(z());
    case ccTanh: return ComplexTanh(z());
    case ccAsinh: return ComplexArcSinh(z());
    case ccAcosh: return ComplexArcCosh(z());
    case ccAtanh: return ComplexArcTanh(z());
    case ccExp: return ComplexExp(z());
    case ccLn: return ComplexLn(z());
    case ccLog: return ComplexLog10(z());
    case ccNot: return TruthValue(IsZero(z()));
    case ccMin: return RightToLeft<P, ComplexMin>(node, v);
    case ccMax: return RightToLeft<P, ComplexMax>(node, v);
    case ccLogX: return RightToLeft<P, ComplexLogX>(node, v);  // base first, then number
    case ccIf: return If<P>(node, v);
    case ccSimpson: return SimpsonNode<P>(node, v);
    case ccPi: return MakeComplex(ShortPi, 0);
    case ccI: return MakeComplex(0, 1);
    case ccE: return MakeComplex(ShortE, 0);
    case ccVar1: return v.Var[0];
    case ccVar2: return v.Var[1];
    case ccVar3: return v.Var[2];
    case ccPlus: return z();
    case ccMinus: return Negated(z());
    case ccAdd: return RightToLeft<P, ComplexAdd>(node, v);
    // The same bits as adding the negated operand, NaN signs aside.
    case ccSub: return RightToLeft<P, ComplexSub>(node, v);
    case ccMul: return RightToLeft<P, ComplexMul>(node, v);
    case ccDiv: return RightToLeft<P, ComplexDiv>(node, v);
    case ccPower: return RightToLeft<P, ComplexPower>(node, v);
    case ccEqual: return LeftToRight<P, Equal>(node, v);
    case ccAnd: return And<P>(node, v);
    case ccOr: return Or<P>(node, v);
    case ccGreater: return Ordering<P>(TOrder::Greater, node, v);
    case ccGreaterEqual: return Ordering<P>(TOrder::GreaterEqual, node, v);
    case ccLess: return Ordering<P>(TOrder::Less, node, v);
    case ccLessEqual: return Ordering<P>(TOrder::LessEqual, node, v);
    case ccNumber: return node->Value.Complex;
  }
  return ComplexZero;  // no parse without messages makes another code
}

template <typename P>
TComplex Walk(const TExprNode* node, const TComplexValues& v) {
  return P::Check(Node<P>(node, v));
}

// The weighted sum of the samples; a sample that is not real ends the
// integration at once with a sum of 0. The end points go in as they are,
// negligible imaginary parts included; interior points are real.
template <typename P, typename F>
double WeightedSum(const F& sample, TComplex a, TComplex b, double h, std::int32_t count) {
  const TComplex atA = sample(a);
  if (!IsRealArgument(atA)) return RealFault(ecComplexArgument);
  const TComplex atB = sample(b);
  if (!IsRealArgument(atB)) return RealFault(ecComplexArgument);
  double sum = P::Check(static_cast<double>(TExtended{atA.re} + atB.re));
  const std::int64_t last = 2 * std::int64_t{count} - 1;
  for (std::int64_t k = 1; k <= last; ++k) {
    if (StopSampling()) return 0;  // the command discards the value
    const double x = P::Check(static_cast<double>(static_cast<TExtended>(k) * h + a.re));
    const TComplex atX = sample(MakeComplex(x, 0));
    if (!IsRealArgument(atX)) return RealFault(ecComplexArgument);
    const TExtended weight = (k & 1) != 0 ? 4.0L : 2.0L;
    sum = P::Check(static_cast<double>(sum + weight * atX.re));
  }
  return sum;
}

// The Simpson rule for real integrands over real limits; the result is always
// real. Unlike real mode, the step comes from N, the count is checked before
// anything is sampled, and a non-real sample ends the integration with a sum of 0.
template <typename P>
[[gnu::noinline]] TComplex Integrate(const TExprNode* integrand, std::uint8_t varCode, TComplex a,
                                     TComplex b, TComplex n, const TComplexValues& outer) {
  if (!IsRealArgument(a) || !IsRealArgument(b) || !IsRealArgument(n))
    return ComplexFault(ecComplexArgument);
  if (!IsNearInteger(n.re)) return ComplexFault(ecNonIntegerArgument);
  std::int32_t count = 0;
  if (!ToInt32(std::nearbyint(TExtended{n.re}), count)) return ComplexZero;

  TComplexValues values = outer;
  // A code that names a constant ("pi", "i", "e") replaces no variable: the
  // integrand is sampled with the three values unchanged.
  TComplex unused{};
  TComplex& point = varCode >= ccVar1 && varCode <= ccVar3 ? values.Var[varCode - ccVar1] : unused;
  const auto sample = [&](TComplex p) {
    point = p;
    return Walk<P>(integrand, values);
  };

  // N = 0 divides by zero here, unguarded: the command ends on it.
  const double h = P::Check(static_cast<double>((TExtended{b.re} - a.re) / (2.0L * count)));
  const double sum = WeightedSum<P>(sample, a, b, h, count);
  return MakeComplex(P::Check(static_cast<double>(TExtended{sum} * h * OneThird)), 0);
}

}  // namespace

TComplex EvaluateComplex(const TExprNode* tree, TComplex value1, TComplex value2, TComplex value3) {
  return Walk<TFastWalk>(tree, TComplexValues{{value1, value2, value3}});
}

TComplex SimpsonComplex(const TExprNode* integrand, std::uint8_t varCode, TComplex a, TComplex b,
                        TComplex n, TComplex value1, TComplex value2, TComplex value3) {
  return Integrate<TFastWalk>(integrand, varCode, a, b, n,
                              TComplexValues{{value1, value2, value3}});
}

TFpFault FirstFaultComplex(const TExprNode* tree, TComplex value1, TComplex value2,
                           TComplex value3) {
  ClearFpFaults();
  TCheckedWalk::First = TFpFault::fpNone;
  Walk<TCheckedWalk>(tree, TComplexValues{{value1, value2, value3}});
  return TCheckedWalk::First;
}

}  // namespace veltrix::reference
