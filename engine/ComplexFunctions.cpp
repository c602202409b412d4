#include "ComplexFunctions.h"

#include <cmath>

#include "ComplexArith.h"
#include "EvalError.h"
#include "FastFunctions.h"
#include "Numeric.h"
#include "RealFunctions.h"

namespace veltrix {

namespace {

// The tangent's denominator from this bound up is refused, and near a pole
// the real part is clamped to it.
constexpr TExtended TanBound = 1e10L;

double Angle(TComplex z) { return RealAngle(z.re, z.im); }

constexpr TComplex MinusOne{-1, 0};
constexpr TComplex I{0, 1};
constexpr TComplex MinusI{0, -1};
constexpr TComplex Half{0.5, 0};
constexpr TComplex HalfI{0, 0.5};

}  // namespace

// The real part is never negative; the imaginary part takes the sign of the
// angle, so both zeros of the negative real axis give a positive imaginary root.
TComplex ComplexSqrt(TComplex z) {
  const TExtended modulus = ExtendedModulus(z);
  const TExtended re = std::sqrt((modulus + z.re) * 0.5L);
  const double angle = Angle(z);
  const double half = angle * 0.5;  // exact unless subnormal
  TExtended sine = 0;
  double im = 0;
  if (TExtended{half} == TExtended{angle} * 0.5L && fast::SinExtended(half, sine) &&
      fast::RoundsSafely(std::sqrt(modulus) * sine, im))
    return MakeComplex(static_cast<double>(re), im);
  return StoreComplex(re, std::sqrt(modulus) * std::sin(static_cast<TExtended>(angle) * 0.5L));
}

// Out of the exponential's range both calls raise, and both parts are zero.
// The fast sine and cosine serve where the products' rounding is certain.
TComplex ComplexExp(TComplex z) {
  const TExtended scale = RealExp(z.re);
  TExtended sine = 0, cosine = 0;
  double re = 0, im = 0;
  if (fast::SinCosExtended(z.im, sine, cosine) && fast::RoundsSafely(cosine * scale, re) &&
      fast::RoundsSafely(sine * scale, im))
    return MakeComplex(re, im);
  return StoreComplex(std::cos(static_cast<TExtended>(z.im)) * scale,
                      std::sin(static_cast<TExtended>(z.im)) * scale);
}

// Zero itself is an "Overflow (Ln)" here, not an infinite result.
TComplex ComplexLn(TComplex z) {
  const double m = StoredModulus(z);
  if (m <= Tolerance) return ComplexFault(ecOverflowLn);
  return MakeComplex(fast::LnOf(m), Angle(z));  // the extended logarithm rounded to double
}

// ln 10 in full extended precision, not the real common logarithm's factor.
TComplex ComplexLog10(TComplex z) {
  const double m = StoredModulus(z);
  if (m <= Tolerance) return ComplexFault(ecOverflowLog10);
  const TExtended ln10 = std::log(10.0L);
  return StoreComplex(std::log(static_cast<TExtended>(m)) / ln10, Angle(z) / ln10);
}

// The base must be real, positive and not 1; only its real part is used.
TComplex ComplexLogX(TComplex b, TComplex z) {
  const TExtended baseRe = b.re;
  const TExtended baseIm = b.im;
  if (std::fabs(baseIm) >= Tolerance || baseRe <= Tolerance ||
      std::fabs(baseRe - 1) <= Tolerance)
    return ComplexFault(ecOverflowLogX);
  const double m = StoredModulus(z);
  if (m <= Tolerance) return ComplexFault(ecOverflowLogX);
  const TExtended lnBase = std::log(baseRe);
  return StoreComplex(std::log(static_cast<TExtended>(m)) / lnBase, Angle(z) / lnBase);
}

// 0 to any power is 0, even 0^0. A non-zero base within Tolerance of zero
// raises "Overflow (Ln)" and, from the zero logarithm, gives exp(0) = 1.
TComplex ComplexPower(TComplex z, TComplex w) {
  if (z.re == 0 && z.im == 0) return ComplexZero;
  const TComplex l = ComplexLn(z);
  const TComplex p = ComplexMul(w, l);
  return ComplexExp(p);
}

// For |b| at or beyond the exponential's range the hyperbolic factors are 0.
// The fast sine and cosine serve where the products' rounding is certain.
TComplex ComplexSin(TComplex z) {
  const TExtended a = z.re;
  const TExtended plus = RealExp(z.im);
  const TExtended minus = RealExp(-z.im);
  TExtended sine = 0, cosine = 0;
  double re = 0, im = 0;
  if (fast::SinCosExtended(z.re, sine, cosine) &&
      fast::RoundsSafely(sine * 0.5L * (plus + minus), re) &&
      fast::RoundsSafely(cosine * 0.5L * (plus - minus), im))
    return MakeComplex(re, im);
  return StoreComplex(std::sin(a) * 0.5L * (plus + minus), std::cos(a) * 0.5L * (plus - minus));
}

TComplex ComplexCos(TComplex z) {
  const TExtended a = z.re;
  const TExtended plus = RealExp(z.im);
  const TExtended minus = RealExp(-z.im);
  TExtended sine = 0, cosine = 0;
  double re = 0, im = 0;
  if (fast::SinCosExtended(z.re, sine, cosine) &&
      fast::RoundsSafely(cosine * 0.5L * (plus + minus), re) &&
      fast::RoundsSafely(sine * 0.5L * (minus - plus), im))
    return MakeComplex(re, im);
  return StoreComplex(std::cos(a) * 0.5L * (plus + minus), std::sin(a) * 0.5L * (minus - plus));
}

// tan z = (sin 2a + i sinh 2b) / (cos 2a + cosh 2b), numerator and denominator
// doubled and written with exponentials. Near a pole the real part is clamped
// to +-1e10 and the imaginary part keeps only its sign.
//
// The denominator is e^2b + e^-2b + 2 cos 2a and the real part's numerator
// 4 sin a cos a. Both come from the fast sine and cosine of 2a (exact in
// double for |a| up to 2^19; 4 sin a cos a is 2 sin 2a) where their
// rounding is certain: for the denominator where it is at least 1, so that
// the errors of the two cosines, at most about 2^-60 of 2, stay below its
// margin.
TComplex ComplexTan(TComplex z) {
  const TExtended a = z.re;
  const double twoB = static_cast<double>(2 * static_cast<TExtended>(z.im));
  const double minusTwoB = static_cast<double>(-2 * static_cast<TExtended>(z.im));
  const TExtended ePlus = RealExp(twoB);
  const TExtended eMinus = RealExp(minusTwoB);
  TExtended sine = 0, cosine = 0;
  double fastD = 0, re = 0;
  if (std::islessequal(std::fabs(z.re), 0x1p19) && fast::SinCosExtended(2 * z.re, sine, cosine)) {
    const TExtended sum = ePlus + eMinus + 2 * cosine;
    if (sum >= 1 && fast::RoundsSafely(sum, fastD) && fastD < TanBound &&
        fast::RoundsSafely(2 * sine / fastD, re))
      return MakeComplex(re, static_cast<double>((ePlus - eMinus) / fastD));
  }
  const double d = static_cast<double>(ePlus + eMinus + 2 * std::cos(2 * a));
  if (Tolerance < d && d < TanBound) {
    const TExtended re = 4 * std::sin(a) * std::cos(a) / d;
    const TExtended im = (ePlus - eMinus) / d;
    return StoreComplex(re, im);
  }
  if (d >= TanBound) return ComplexFault(ecOverflowTan);
  const double sinCos = static_cast<double>(std::sin(a) * std::cos(a));
  const double sinh2b = static_cast<double>(ePlus - eMinus);
  return StoreComplex(RealSign(sinCos) * TanBound, RealSign(sinh2b));
}

TComplex ComplexSinh(TComplex z) {
  const TComplex n = MakeComplex(-z.re, -z.im);
  const TComplex p = ComplexExp(n);
  const TComplex q = ComplexExp(z);
  const TComplex d = ComplexSub(q, p);
  return StoreComplex(RealPart(d) * 0.5L, ImagPart(d) * 0.5L);
}

TComplex ComplexCosh(TComplex z) {
  const TComplex n = MakeComplex(-z.re, -z.im);
  const TComplex p = ComplexExp(n);
  const TComplex q = ComplexExp(z);
  const TComplex d = ComplexAdd(q, p);
  return StoreComplex(RealPart(d) * 0.5L, ImagPart(d) * 0.5L);
}

// The hyperbolic cosine is computed before the sine; the division then sees
// a zero cosine, from an exponential out of range, as "Division by zero".
TComplex ComplexTanh(TComplex z) {
  const TComplex p = ComplexCosh(z);
  const TComplex q = ComplexSinh(z);
  return ComplexDiv(q, p);
}

// arcsin z = -i ln(i z + sqrt(1 - z^2))
TComplex ComplexArcSin(TComplex z) {
  const TComplex q = ComplexMul(z, z);
  const TComplex r = ComplexSub(ComplexOne, q);
  const TComplex s = ComplexSqrt(r);
  const TComplex t = ComplexMul(I, z);
  const TComplex u = ComplexAdd(t, s);
  const TComplex l = ComplexLn(u);
  return ComplexMul(MinusI, l);
}

// arccos z = -i ln(z + i sqrt(1 - z^2))
TComplex ComplexArcCos(TComplex z) {
  const TComplex q = ComplexMul(z, z);
  const TComplex r = ComplexSub(ComplexOne, q);
  const TComplex s = ComplexSqrt(r);
  const TComplex t = ComplexMul(I, s);
  const TComplex u = ComplexAdd(z, t);
  const TComplex l = ComplexLn(u);
  return ComplexMul(MinusI, l);
}

// arctan z = (i/2) ln((i + z) / (i - z)). At z = i the division fails first
// and the logarithm of its zero result leaves "Overflow (Ln)".
TComplex ComplexArcTan(TComplex z) {
  const TComplex q = ComplexSub(I, z);
  const TComplex r = ComplexAdd(I, z);
  const TComplex d = ComplexDiv(r, q);
  const TComplex l = ComplexLn(d);
  return ComplexMul(HalfI, l);
}

// arsinh z = ln(z + sqrt(z^2 + 1))
TComplex ComplexArcSinh(TComplex z) {
  const TComplex q = ComplexMul(z, z);
  const TComplex r = ComplexAdd(q, ComplexOne);
  const TComplex s = ComplexSqrt(r);
  const TComplex u = ComplexAdd(z, s);
  return ComplexLn(u);
}

// arcosh z = ln(z + sqrt(z^2 - 1))
TComplex ComplexArcCosh(TComplex z) {
  const TComplex q = ComplexMul(z, z);
  const TComplex r = ComplexAdd(q, MinusOne);
  const TComplex s = ComplexSqrt(r);
  const TComplex u = ComplexAdd(z, s);
  return ComplexLn(u);
}

// artanh z = 1/2 ln((1 + z) / (1 - z)). At z = 1 as at z = i for the
// arctangent: "Division by zero", then "Overflow (Ln)".
TComplex ComplexArcTanh(TComplex z) {
  const TComplex q = ComplexSub(ComplexOne, z);
  const TComplex r = ComplexAdd(ComplexOne, z);
  const TComplex d = ComplexDiv(r, q);
  const TComplex l = ComplexLn(d);
  return ComplexMul(Half, l);
}

}  // namespace veltrix
