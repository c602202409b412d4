// The complex elementary functions of the language. Most are fixed
// compositions of complex arithmetic, performed step by step so that every
// guard takes effect and the last message raised is the one that remains: a
// faulting step gives (0, 0) and the composition goes on with it.
#pragma once

#include "Complex.h"

namespace veltrix {

TComplex ComplexSqrt(TComplex z);
TComplex ComplexExp(TComplex z);
TComplex ComplexLn(TComplex z);
TComplex ComplexLog10(TComplex z);
TComplex ComplexLogX(TComplex b, TComplex z);  // base first
TComplex ComplexPower(TComplex z, TComplex w);  // base first
TComplex ComplexSin(TComplex z);
TComplex ComplexCos(TComplex z);
TComplex ComplexTan(TComplex z);
TComplex ComplexSinh(TComplex z);
TComplex ComplexCosh(TComplex z);
TComplex ComplexTanh(TComplex z);
TComplex ComplexArcSin(TComplex z);
TComplex ComplexArcCos(TComplex z);
TComplex ComplexArcTan(TComplex z);
TComplex ComplexArcSinh(TComplex z);
TComplex ComplexArcCosh(TComplex z);
TComplex ComplexArcTanh(TComplex z);

}  // namespace veltrix
