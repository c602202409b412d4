#include "ComplexArith.h"

#include <cmath>

#include "EvalError.h"
#include "Numeric.h"
#include "RealFunctions.h"

namespace veltrix {

double RealPart(TComplex z) { return z.re; }

double ImagPart(TComplex z) { return z.im; }

TComplex ComplexRe(TComplex z) { return MakeComplex(z.re, 0); }

TComplex ComplexIm(TComplex z) { return MakeComplex(z.im, 0); }

TComplex ComplexAbs(TComplex z) { return MakeComplex(StoredModulus(z), 0); }

TComplex ComplexArg(TComplex z) { return MakeComplex(RealAngle(z.re, z.im), 0); }

// The bounds keep every quotient inside the double range: parts of at most
// 1e10 over a divisor whose modulus exceeds Tolerance. A part of exactly 1e10
// passes; a part of exactly Tolerance counts as zero.
TComplex ComplexDiv(TComplex a, TComplex b) {
  const TExtended ar = a.re, ai = a.im, br = b.re, bi = b.im;
  if (std::fabs(ar) > DivisionBound || std::fabs(ai) > DivisionBound)
    return ComplexFault(ecTooBigNumerator);
  if (std::fabs(br) > DivisionBound || std::fabs(bi) > DivisionBound)
    return ComplexFault(ecTooBigDenominator);
  if (std::fabs(br) > Tolerance || std::fabs(bi) > Tolerance) {
    // The squared modulus is stored before it divides.
    const TExtended d = static_cast<double>(br * br + bi * bi);
    const TExtended re = (ar * br + ai * bi) / d;
    const TExtended im = (ai * br - ar * bi) / d;
    return StoreComplex(re, im);
  }
  return ComplexFault(b.re == 0 && b.im == 0 ? ecDivisionByZero : ecTooSmallDenominator);
}

// On equal moduli both return the first operand: max(1, i) is 1, max(i, 1) is i.
TComplex ComplexMin(TComplex a, TComplex b) {
  return StoredModulus(a) > StoredModulus(b) ? b : a;
}

TComplex ComplexMax(TComplex a, TComplex b) {
  return StoredModulus(a) < StoredModulus(b) ? b : a;
}

}  // namespace veltrix
