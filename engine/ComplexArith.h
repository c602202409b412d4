// Complex arithmetic: construction, parts, modulus and argument, the four
// operations with a guarded division, and minimum and maximum by modulus.
// Each part of a result is computed in extended and rounded to double once.
#pragma once

#include <cmath>

#include "Complex.h"
#include "Numeric.h"

namespace veltrix {

inline TComplex MakeComplex(double re, double im) { return TComplex{re, im}; }

// Building blocks of the complex functions too: a value whose parts were
// computed in extended, each rounded to double once; |z| in extended, before
// it is stored; |z| as the stored double that comparisons and logarithms use.
inline TComplex StoreComplex(TExtended re, TExtended im) {
  return MakeComplex(static_cast<double>(re), static_cast<double>(im));
}
inline TExtended ExtendedModulus(TComplex z) {
  const TExtended re = z.re;
  const TExtended im = z.im;
  return std::sqrt(re * re + im * im);
}
// Minimum and maximum compare the moduli as stored values, so two operands
// whose extended moduli differ in the last bits can still tie.
inline double StoredModulus(TComplex z) { return static_cast<double>(ExtendedModulus(z)); }

// Beyond this a part of a quotient's operands is refused. A power of ten far
// below 2^53, so the literal is held exactly, in a double too.
inline constexpr TExtended DivisionBound = 1e10L;

double RealPart(TComplex z);
double ImagPart(TComplex z);
TComplex ComplexRe(TComplex z);
TComplex ComplexIm(TComplex z);
TComplex ComplexAbs(TComplex z);
TComplex ComplexArg(TComplex z);
TComplex ComplexDiv(TComplex a, TComplex b);
TComplex ComplexMin(TComplex a, TComplex b);
TComplex ComplexMax(TComplex a, TComplex b);

// The three operations without a guard, inline: the evaluator's programs run
// them in place.
inline TComplex ComplexAdd(TComplex a, TComplex b) {
  const TExtended re = static_cast<TExtended>(a.re) + b.re;
  const TExtended im = static_cast<TExtended>(a.im) + b.im;
  return StoreComplex(re, im);
}

inline TComplex ComplexSub(TComplex a, TComplex b) {
  const TExtended re = static_cast<TExtended>(a.re) - b.re;
  const TExtended im = static_cast<TExtended>(a.im) - b.im;
  return StoreComplex(re, im);
}

inline TComplex ComplexMul(TComplex a, TComplex b) {
  const TExtended ar = a.re, ai = a.im, br = b.re, bi = b.im;
  const TExtended re = ar * br - ai * bi;
  const TExtended im = ar * bi + ai * br;
  return StoreComplex(re, im);
}

}  // namespace veltrix
