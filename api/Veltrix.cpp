// The C interface over the engine. Nothing here throws past an entry point,
// writes to a stream or ends the process: a failed allocation gives the
// entry's neutral value. Every entry that computes runs inside a
// TFpEnvironmentScope.
#include <veltrix/veltrix.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "EvalError.h"
#include "EvaluateCommand.h"
#include "EvaluationMonitor.h"
#include "FpEnvironment.h"
#include "FpFaults.h"
#include "ModePieces.h"
#include "ParseErrors.h"
#include "Version.h"

struct vx_expression {
  veltrix::TNumberMode Mode = veltrix::TNumberMode::nmReal;
  // A literal beyond the double range: no messages, every evaluation ends on it.
  veltrix::TFpFault ParseFault = veltrix::TFpFault::fpNone;
  std::vector<std::string> Messages;
  std::vector<long> Positions;
  veltrix::TRealProgram Real;
  veltrix::TComplexProgram Complex;
};

namespace veltrix::api {
namespace {

constexpr int StatusAnswer = 0;
constexpr int StatusEvalError = 1;
constexpr int StatusParseErrors = 3;
constexpr int StatusNoAnswer = 4;

constexpr vx_result ParseErrorsResult{StatusParseErrors, {0, 0}, -1, 0};
constexpr vx_result UnfinishedResult{StatusNoAnswer, {0, 0}, -1, 0};

vx_result FaultResult(TFpFault fault) {
  return {StatusNoAnswer, {0, 0}, -1, static_cast<int>(fault)};
}

int EvalErrorCode(const TEvalError& error) {
  if (!error.Flag) return -1;
  const auto found = std::find(EvalErrorMessages.begin(), EvalErrorMessages.end(),
                               error.Message);
  return found == EvalErrorMessages.end() ? -1 : static_cast<int>(found - EvalErrorMessages.begin());
}

// In real mode the imaginary parts are not looked at.
template <typename Pieces>
bool Finite(const vx_value* v) {
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(v[k].re)) return false;
    if (Pieces::Mode == TNumberMode::nmComplex && !std::isfinite(v[k].im)) return false;
  }
  return true;
}

template <typename Pieces>
TValues<Pieces> ValuesOf(const vx_value* v) {
  if constexpr (Pieces::Mode == TNumberMode::nmReal)
    return {v[0].re, v[1].re, v[2].re};
  else
    return {MakeComplex(v[0].re, v[0].im), MakeComplex(v[1].re, v[1].im),
            MakeComplex(v[2].re, v[2].im)};
}

vx_value ValueOf(double x) { return {x, 0}; }
vx_value ValueOf(const TComplex& z) { return {z.re, z.im}; }

template <typename Pieces>
const typename Pieces::TProgram& ProgramOf(const vx_expression& e) {
  if constexpr (Pieces::Mode == TNumberMode::nmReal)
    return e.Real;
  else
    return e.Complex;
}

// Stops an evaluation once the caller's flag is set; the integrals poll it.
class TStopMonitor final : public TEvaluationMonitor {
 public:
  explicit TStopMonitor(const volatile int* stop) : Stop_(stop) {}
  bool Poll() override {
    // An atomic read, so that another thread may set the flag with an
    // atomic store and a signal handler with a plain one.
    if (Stop_ != nullptr && __atomic_load_n(Stop_, __ATOMIC_RELAXED) != 0) Stopped_ = true;
    return Stopped_;
  }
  bool Stopped() { return Poll(); }

 private:
  const volatile int* Stop_;
  bool Stopped_ = false;
};

// One repetition of the Evaluate command on the thread's frame, in an
// environment that TFpEnvironmentScope has set up, whose flags are clear.
// The program is shared and never written; everything a call writes is in
// the frame. error is the thread's EvalError, looked up once by the caller:
// from a shared library each lookup of a thread-local costs a call.
template <typename Pieces>
vx_result EvaluateRow(const vx_expression& e, typename Pieces::TFrame& frame, TEvalError& error,
                      const vx_value* row) {
  if (e.ParseFault != TFpFault::fpNone) return FaultResult(e.ParseFault);
  if (!Finite<Pieces>(row)) return FaultResult(TFpFault::fpInvalid);
  const TValues<Pieces> values = ValuesOf<Pieces>(row);
  const typename Pieces::TProgram& program = ProgramOf<Pieces>(e);
  error.Flag = false;
  const auto value = EvaluateTree<Pieces>(program, values, frame);
  if (AnyFpFaultFlag()) {
    const TFpFault fault = EvaluationFault<Pieces>(program, values, frame);
    if (fault != TFpFault::fpNone) return FaultResult(fault);
  }
  const int code = EvalErrorCode(error);
  return {code < 0 ? StatusAnswer : StatusEvalError, ValueOf(value), code, 0};
}

// The thread's EvalError, reached once per run of rows. Kept out of
// interprocedural analysis, which would otherwise put the lookup back into
// every row.
[[gnu::noipa]] TEvalError& ThreadEvalError() { return EvalError; }

// The frame of single calls on this thread, kept from call to call: it is
// made anew only when the thread turns to another expression.
template <typename Pieces>
typename Pieces::TFrame& ThreadFrame() {
  thread_local typename Pieces::TFrame frame;
  return frame;
}

template <typename Pieces>
vx_result EvaluateOne(const vx_expression& e, const vx_value* row) {
  return EvaluateRow<Pieces>(e, ThreadFrame<Pieces>(), ThreadEvalError(), row);
}

// The rows from next on, taken a few at a time by each worker, until none
// is left or stop is set. A row that a stop interrupted keeps the
// unfinished result written before.
template <typename Pieces>
void EvaluateRows(const vx_expression& e, std::size_t count, const vx_value* values,
                  vx_result* results, std::atomic<std::size_t>& next, const volatile int* stop,
                  std::atomic<bool>& stopped) {
  const TFpEnvironmentScope environment;
  TStopMonitor monitor(stop);
  const TMonitorScope scope(&monitor);
  typename Pieces::TFrame frame(ProgramOf<Pieces>(e));
  TEvalError& error = ThreadEvalError();
  constexpr std::size_t Batch = 16;
  for (;;) {
    const std::size_t first = next.fetch_add(Batch, std::memory_order_relaxed);
    if (first >= count) return;
    const std::size_t last = std::min(count, first + Batch);
    for (std::size_t row = first; row < last; ++row) {
      if (monitor.Stopped() || stopped.load(std::memory_order_relaxed)) {
        stopped.store(true, std::memory_order_relaxed);
        return;
      }
      // Only the faults' flags are read within the scope, so the others
      // may stay up from row to row; clearing them every row would cost
      // more than a short evaluation.
      if (AnyFpFaultFlag()) TFpEnvironmentScope::ClearFlags();
      const vx_result result = EvaluateRow<Pieces>(e, frame, error, values + 3 * row);
      if (monitor.Stopped()) {
        stopped.store(true, std::memory_order_relaxed);
        return;
      }
      results[row] = result;
    }
  }
}

int Workers(int jobs, std::size_t count) {
  unsigned wanted = jobs > 0 ? static_cast<unsigned>(jobs) : 1;
  if (jobs == 0) wanted = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::min<std::size_t>(wanted, count));
}

template <typename Pieces>
int EvaluateManyIn(const vx_expression& e, std::size_t count, const vx_value* values,
                   vx_result* results, int jobs, const volatile int* stop) {
  std::fill(results, results + count, UnfinishedResult);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  const auto work = [&] { EvaluateRows<Pieces>(e, count, values, results, next, stop, stopped); };
  std::vector<std::thread> threads;
  const int workers = Workers(jobs, count);
  // The calling thread is one of the workers; a thread that cannot be
  // started leaves its share to the others.
  for (int k = 1; k < workers; ++k) {
    try {
      threads.emplace_back(work);
    } catch (...) {
      break;
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
  return stopped.load() ? 1 : 0;
}

int EvaluateMany(const vx_expression* e, std::size_t count, const vx_value* values,
                 vx_result* results, int jobs, const volatile int* stop) {
  if (e == nullptr || !e->Messages.empty()) return -1;
  if (count == 0) return 0;
  if (values == nullptr || results == nullptr) return -1;
  try {
    return e->Mode == TNumberMode::nmReal
               ? EvaluateManyIn<TRealPieces>(*e, count, values, results, jobs, stop)
               : EvaluateManyIn<TComplexPieces>(*e, count, values, results, jobs, stop);
  } catch (...) {
    return -1;
  }
}

}  // namespace
}  // namespace veltrix::api

using namespace veltrix;
using namespace veltrix::api;

extern "C" {

vx_expression* vx_parse(vx_mode mode, const char* letters, const char* text, size_t length) {
  if (text == nullptr || (mode != VX_REAL && mode != VX_COMPLEX)) return nullptr;
  try {
    const TFpEnvironmentScope environment;
    auto e = std::make_unique<vx_expression>();
    e->Mode = mode == VX_REAL ? TNumberMode::nmReal : TNumberMode::nmComplex;
    const TCheckedParse parse =
        ParseChecked(e->Mode, std::string_view(text, length), letters != nullptr ? letters : "xyz");
    if (parse.Fault != TFpFault::fpNone) {
      e->ParseFault = parse.Fault;
    } else if (ParseErrors.HasErrors) {
      for (int line = 1; line < static_cast<int>(ParseErrors.Lines.size()); ++line) {
        if (ParseErrors.Lines[line].empty()) continue;
        e->Messages.push_back(ParseErrors.Lines[line]);
        e->Positions.push_back(ParseErrors.Positions[line]);
      }
    } else if (e->Mode == TNumberMode::nmReal) {
      e->Real = CompileReal(parse.Tree.Root);
    } else {
      e->Complex = CompileComplex(parse.Tree.Root);
    }
    return e.release();
  } catch (...) {
    return nullptr;
  }
}

int vx_message_count(const vx_expression* e) {
  return e == nullptr ? 0 : static_cast<int>(e->Messages.size());
}

const char* vx_message(const vx_expression* e, int k) {
  if (k < 0 || k >= vx_message_count(e)) return nullptr;
  return e->Messages[static_cast<std::size_t>(k)].c_str();
}

long vx_message_position(const vx_expression* e, int k) {
  if (k < 0 || k >= vx_message_count(e)) return -1;
  return e->Positions[static_cast<std::size_t>(k)];
}

vx_result vx_evaluate(const vx_expression* e, vx_value v1, vx_value v2, vx_value v3) {
  if (e == nullptr || !e->Messages.empty()) return ParseErrorsResult;
  try {
    const TFpEnvironmentScope environment;
    const vx_value row[3] = {v1, v2, v3};
    return e->Mode == TNumberMode::nmReal ? EvaluateOne<TRealPieces>(*e, row)
                                          : EvaluateOne<TComplexPieces>(*e, row);
  } catch (...) {
    return UnfinishedResult;
  }
}

int vx_evaluate_many(const vx_expression* e, size_t count, const vx_value* values,
                     vx_result* results, int jobs) {
  return EvaluateMany(e, count, values, results, jobs, nullptr);
}

int vx_evaluate_until(const vx_expression* e, size_t count, const vx_value* values,
                      vx_result* results, int jobs, const volatile int* stop) {
  return EvaluateMany(e, count, values, results, jobs, stop);
}

size_t vx_format(vx_mode mode, vx_value value, int decimals, char* buffer, size_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  if (decimals < MinDecimals || decimals > MaxDecimals || (mode != VX_REAL && mode != VX_COMPLEX))
    return 0;
  try {
    std::string text;
    {
      const TFpEnvironmentScope environment;
      text = mode == VX_REAL ? FormatReal(value.re, decimals)
                             : FormatComplex(MakeComplex(value.re, value.im), decimals);
    }
    if (buffer != nullptr && size > 0) {
      const std::size_t copied = std::min(text.size(), size - 1);
      std::memcpy(buffer, text.data(), copied);
      buffer[copied] = '\0';
    }
    return text.size();
  } catch (...) {
    return 0;
  }
}

const char* vx_error_text(int code) {
  if (code < 0 || code >= static_cast<int>(EvalErrorMessages.size())) return nullptr;
  return EvalErrorMessages[static_cast<std::size_t>(code)];
}

const char* vx_fault_text(int fault) {
  if (fault < 1 || fault > static_cast<int>(TFpFault::fpOverflow)) return nullptr;
  return FpFaultMessage(static_cast<TFpFault>(fault));
}

void vx_free(vx_expression* e) { delete e; }

const char* vx_version(void) { return VELTRIX_VERSION; }

}  // extern "C"
