// TComplex is the value of complex mode: the real part, then the imaginary
// part, each an IEEE double. A plain value, copied on every call and return.
// Its operations live in ComplexArith.h and ComplexFunctions.h.
#pragma once

namespace veltrix {

struct TComplex {
  double re = 0;
  double im = 0;
};

inline constexpr TComplex ComplexZero{0, 0};
inline constexpr TComplex ComplexOne{1, 0};

}  // namespace veltrix
