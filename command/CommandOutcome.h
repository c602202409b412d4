// How one Evaluate command (or one point of a sweep) ended, as the command
// knows it: the one enum that the window, veltrix-cli, sweeps and the JSON
// writers share, with the exit status each outcome gives.
#pragma once

#include <cstdint>

namespace veltrix {

enum class TCommandOutcome : std::uint8_t {
  ocAnswer,           // an answer, nothing reported (a time box does not count)
  ocAnswerBadValue,   // an answer; a value field did not parse
  ocAnswerEvalError,  // an answer; the evaluation raised an evaluation error
  ocParseFailure,     // the expression does not parse; no answer
  ocFault,            // a floating-point fault (or a repeat count that is no integer) ended it
  ocCancelled,        // cancelled before it finished; no answer
};

// The exit status of veltrix-cli for the outcome; a session's status is the
// highest of its lines'.
constexpr int ExitStatus(TCommandOutcome outcome) {
  switch (outcome) {
    case TCommandOutcome::ocAnswer: return 0;
    case TCommandOutcome::ocAnswerBadValue:
    case TCommandOutcome::ocAnswerEvalError: return 1;
    case TCommandOutcome::ocParseFailure: return 3;
    case TCommandOutcome::ocFault: return 4;
    case TCommandOutcome::ocCancelled: return 130;
  }
  return 4;
}

constexpr bool HasAnswer(TCommandOutcome outcome) {
  return outcome == TCommandOutcome::ocAnswer || outcome == TCommandOutcome::ocAnswerBadValue ||
         outcome == TCommandOutcome::ocAnswerEvalError;
}

}  // namespace veltrix
