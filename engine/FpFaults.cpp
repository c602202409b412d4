#include "FpFaults.h"

#include <cfenv>

namespace veltrix {

void ClearFpFaults() { std::feclearexcept(FE_ALL_EXCEPT); }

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
