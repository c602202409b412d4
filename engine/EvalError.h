// EvalError, the evaluation error channel: a flag and the message of the last
// fault raised. Guarded operations raise a code and return 0; evaluation goes
// on, and only the last message survives. Only the Evaluate command clears it.
// Each thread has its own, so that evaluations on different threads never meet.
#pragma once

#include <array>
#include <cstdint>

namespace veltrix {

struct TEvalError {
  bool Flag = false;
  const char* Message = "";  // replaced by every raise, never cleared
};

// Defined here, so that every use reaches the thread's own copy directly.
inline thread_local TEvalError EvalError;

enum TEvalErrorCode : std::uint8_t {
  ecTooBigNumber, ecTooSmallNumber, ecTooBigNumerator, ecTooBigDenominator,
  ecDivisionByZero, ecTooSmallDenominator, ecOverflowLn, ecOverflowLog10,
  ecOverflowLogX, ecOverflowTan, ecComplexArgument, ecNonIntegerArgument,
  ecArgumentBiggerThan1, ecArgumentSmallerThan1, ecNegativeArgument,
  ecInfiniteResult, ecNegativePower, ecInvalidBaseOne, ecInvalidBaseNotPositive,
  ecCodeCount  // not a code: the number of them
};

extern const std::array<const char*, ecCodeCount> EvalErrorMessages;

void RaiseEvalError(TEvalErrorCode code);

}  // namespace veltrix
