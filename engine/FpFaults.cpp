#include "FpFaults.h"

#include <cfenv>
#include <cstdint>

namespace veltrix {

// What feclearexcept(FE_ALL_EXCEPT) does, without its store and reload of
// the whole x87 environment, which cost a short evaluation more than the
// evaluation itself: fnclex clears the x87 flags, and MXCSR is written only
// when one of its flags is up.
void ClearFpFaults() {
  asm volatile("fnclex" : : : "memory");
  std::uint32_t csr;
  asm volatile("stmxcsr %0" : "=m"(csr) : : "memory");
  constexpr std::uint32_t Flags = 0x3F;
  if ((csr & Flags) != 0) {
    csr &= ~Flags;
    asm volatile("ldmxcsr %0" : : "m"(csr) : "memory");
  }
}

TFpFault RaisedFpFault() {
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  if (raised & FE_DIVBYZERO) return TFpFault::fpDivisionByZero;
  if (raised & FE_OVERFLOW) return TFpFault::fpOverflow;
  if (raised & FE_INVALID) return TFpFault::fpInvalid;
  return TFpFault::fpNone;
}

void RaiseFpFault(TFpFault fault) {
  switch (fault) {
    case TFpFault::fpNone: break;
    case TFpFault::fpDivisionByZero: std::feraiseexcept(FE_DIVBYZERO); break;
    case TFpFault::fpInvalid: std::feraiseexcept(FE_INVALID); break;
    case TFpFault::fpOverflow: std::feraiseexcept(FE_OVERFLOW); break;
  }
}

const char* FpFaultMessage(TFpFault fault) {
  switch (fault) {
    case TFpFault::fpNone: return "";
    case TFpFault::fpDivisionByZero: return "Floating point division by zero";
    case TFpFault::fpInvalid: return "Invalid floating point operation";
    case TFpFault::fpOverflow: return "Floating point overflow";
  }
  return "";
}

}  // namespace veltrix
