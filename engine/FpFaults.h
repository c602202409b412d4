// The faults that no guard catches: division by zero, invalid operation and
// overflow, left to the IEEE sticky flags of the floating-point unit (both the
// x87 and the SSE flags). Underflow and inexact results are ignored.
//
// g++ does not honour FENV_ACCESS: read the flags only after the value under
// test is certainly computed, e.g. after passing it through KeepValue.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrix {

enum class TFpFault : std::uint8_t { fpNone, fpDivisionByZero, fpInvalid, fpOverflow };

void ClearFpFaults();

// The fault among the three whose flag is set, fpNone when none is. When
// several are set this is a guess (division by zero, then overflow, then
// invalid, which usually follows from the others); the checked evaluation
// finds the first one exactly.
TFpFault RaisedFpFault();

// Whether the flag of any of the three faults is up, in the x87 status word
// or in MXCSR: what RaisedFpFault reads, without the library call, which
// would cost a sweep's short point a tenth of its time. The three flags sit
// at the same bits in both (invalid 0, division by zero 2, overflow 3).
inline bool AnyFpFaultFlag() {
  std::uint16_t status;
  std::uint32_t csr;
  asm volatile("fnstsw %0" : "=am"(status));
  asm volatile("stmxcsr %0" : "=m"(csr));
  return ((status | csr) & 0b1101u) != 0;
}

// How many evaluations of a program of this many instructions go between
// two readings of the flags. Reading them waits for every operation before
// it, so that read after each evaluation would keep one evaluation's
// arithmetic from overlapping the next one's: short programs are read in
// runs of up to 32, and runs shorten as programs grow, so that a run stays
// short enough not to put off a stop.
inline std::size_t EvaluationsPerFlagReading(std::size_t instructions) {
  constexpr std::size_t LongestRun = 32, RunInstructions = 2048;
  const std::size_t run = RunInstructions / (instructions > 0 ? instructions : 1);
  return run < 1 ? 1 : run > LongestRun ? LongestRun : run;
}

// Sets the flag of the fault, as the failing operation would have.
void RaiseFpFault(TFpFault fault);

// "Floating point division by zero", "Invalid floating point operation",
// "Floating point overflow"; "" for fpNone.
const char* FpFaultMessage(TFpFault fault);

// A compiler barrier: the value is computed before anything after this call.
template <typename T>
inline void KeepValue(const T& value) {
  asm volatile("" : : "m"(value) : "memory");
}

}  // namespace veltrix
