// Complex arithmetic: construction, parts, modulus and argument, the four
// operations with a guarded division, and minimum and maximum by modulus.
// Each part of a result is computed in extended and rounded to double once.
#pragma once

#include "Complex.h"
#include "Numeric.h"

namespace veltrix {

TComplex MakeComplex(double re, double im);

// Building blocks of the complex functions too: a value whose parts were
// computed in extended, each rounded to double once; |z| in extended, before
// it is stored; |z| as the stored double that comparisons and logarithms use.
TComplex StoreComplex(TExtended re, TExtended im);
TExtended ExtendedModulus(TComplex z);
double StoredModulus(TComplex z);

double RealPart(TComplex z);
double ImagPart(TComplex z);
TComplex ComplexRe(TComplex z);
TComplex ComplexIm(TComplex z);
TComplex ComplexAbs(TComplex z);
TComplex ComplexArg(TComplex z);
TComplex ComplexAdd(TComplex a, TComplex b);
TComplex ComplexSub(TComplex a, TComplex b);
TComplex ComplexMul(TComplex a, TComplex b);
TComplex ComplexDiv(TComplex a, TComplex b);
TComplex ComplexMin(TComplex a, TComplex b);
TComplex ComplexMax(TComplex a, TComplex b);

}  // namespace veltrix
