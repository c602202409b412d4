// The C interface over the engine. Nothing here throws past an entry point,
// writes to a stream or ends the process: a failed allocation gives the
// entry's neutral value. Every entry that computes runs inside a
// TFpEnvironmentScope.
#include <veltrix/veltrix.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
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

// The code of the message that the evaluation raised last.
[[gnu::noinline]] int RaisedErrorCode(const TEvalError& error) {
  const auto found = std::find(EvalErrorMessages.begin(), EvalErrorMessages.end(),
                               error.Message);
  return found == EvalErrorMessages.end() ? -1 : static_cast<int>(found - EvalErrorMessages.begin());
}

int EvalErrorCode(const TEvalError& error) { return error.Flag ? RaisedErrorCode(error) : -1; }

bool Finite(double x) { return std::isfinite(x); }
bool Finite(const TComplex& z) { return std::isfinite(z.re) && std::isfinite(z.im); }

template <typename Pieces>
bool Finite(const TValues<Pieces>& v) {
  return Finite(v[0]) && Finite(v[1]) && Finite(v[2]);
}

// In real mode the imaginary parts are not looked at.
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

// Stops an evaluation once the caller's flag is set, or another worker has
// stopped; the integrals poll it.
class TStopMonitor final : public TEvaluationMonitor {
 public:
  TStopMonitor(const volatile int* stop, const std::atomic<bool>& others)
      : Stop_(stop), Others_(others) {}
  bool Poll() override {
    // An atomic read, so that another thread may set the flag with an
    // atomic store and a signal handler with a plain one.
    if ((Stop_ != nullptr && __atomic_load_n(Stop_, __ATOMIC_RELAXED) != 0) ||
        Others_.load(std::memory_order_relaxed))
      Stopped_ = true;
    return Stopped_;
  }
  bool Stopped() { return Poll(); }
  // Whether a poll said stop, without polling again: after a row, whether
  // an integral of it was cut short.
  bool StoppedInside() const { return Stopped_; }

 private:
  const volatile int* Stop_;
  const std::atomic<bool>& Others_;
  bool Stopped_ = false;
};

template <typename Pieces>
vx_result AnswerResult(const typename Pieces::TValue& value, const TEvalError& error) {
  const int code = EvalErrorCode(error);
  return {code < 0 ? StatusAnswer : StatusEvalError, ValueOf(value), code, 0};
}

// One evaluation of a row whose values are finite, on the thread's frame,
// in an environment that TFpEnvironmentScope has set up; a fault it meets
// is left on the flags for the caller to read. The program is shared and
// never written; everything a call writes is in the frame. error is the
// thread's EvalError, looked up once by the caller: from a shared library
// each lookup of a thread-local costs a call.
template <typename Pieces>
typename Pieces::TValue EvaluateValues(const vx_expression& e, typename Pieces::TFrame& frame,
                                       TEvalError& error, const TValues<Pieces>& values) {
  error.Flag = false;
  return EvaluateTree<Pieces>(ProgramOf<Pieces>(e), values, frame);
}

// One repetition of the Evaluate command, with the fault named, in an
// environment whose fault flags are clear.
template <typename Pieces>
vx_result EvaluateRow(const vx_expression& e, typename Pieces::TFrame& frame, TEvalError& error,
                      const TValues<Pieces>& values) {
  if (e.ParseFault != TFpFault::fpNone) return FaultResult(e.ParseFault);
  if (!Finite<Pieces>(values)) return FaultResult(TFpFault::fpInvalid);
  const auto value = EvaluateValues<Pieces>(e, frame, error, values);
  if (AnyFpFaultFlag()) {
    const TFpFault fault = EvaluationFault<Pieces>(ProgramOf<Pieces>(e), values, frame);
    if (fault != TFpFault::fpNone) return FaultResult(fault);
  }
  return AnswerResult<Pieces>(value, error);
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
  return EvaluateRow<Pieces>(e, ThreadFrame<Pieces>(), ThreadEvalError(), ValuesOf<Pieces>(row));
}

// How many rows go between two readings of the flags and of the stop flag
// (EvaluationsPerFlagReading), and how many rows a worker takes at a time.
// An integral polls the stop flag itself, and its rows, long and uneven, are
// taken a few at a time.
struct TRowPace {
  std::size_t Run = 1;
  std::size_t Take = 16;
};

template <typename Pieces>
TRowPace RowPace(const typename Pieces::TProgram& program) {
  if (program.HoldsIntegral()) return {};
  const std::size_t run = EvaluationsPerFlagReading(program.InstructionCount());
  return {run, 8 * run};
}

// Where the values of point k come from and its result goes to: rows of
// three values and a vx_result each, or a column per variable at a byte
// stride and one array per field of the result.
template <typename Pieces>
struct TRowLayout {
  const vx_value* Values;
  vx_result* Results;

  TValues<Pieces> ValuesAt(std::size_t k) const { return ValuesOf<Pieces>(Values + 3 * k); }
  void Write(std::size_t k, const vx_result& r) const { Results[k] = r; }
  void Fill(std::size_t first, std::size_t last, const vx_result& r) const {
    std::fill(Results + first, Results + last, r);
  }
};

// A column without values is read as a zero that does not move.
template <typename Pieces>
struct TColumnLayout {
  static constexpr bool Complex = Pieces::Mode == TNumberMode::nmComplex;
  std::array<const char*, 3> Data;
  std::array<std::ptrdiff_t, 3> Strides;
  double* Value;
  unsigned char* Status;
  signed char* Error;
  unsigned char* Fault;

  typename Pieces::TValue At(int v, std::size_t k) const {
    const char* at = Data[v] + static_cast<std::ptrdiff_t>(k) * Strides[v];
    double parts[2];
    std::memcpy(parts, at, (Complex ? 2 : 1) * sizeof(double));
    if constexpr (Complex)
      return MakeComplex(parts[0], parts[1]);
    else
      return parts[0];
  }
  TValues<Pieces> ValuesAt(std::size_t k) const { return {At(0, k), At(1, k), At(2, k)}; }
  void Write(std::size_t k, const vx_result& r) const {
    if constexpr (Complex) {
      Value[2 * k] = r.value.re;
      Value[2 * k + 1] = r.value.im;
    } else {
      Value[k] = r.value.re;
    }
    Status[k] = static_cast<unsigned char>(r.status);
    Error[k] = static_cast<signed char>(r.error);
    Fault[k] = static_cast<unsigned char>(r.fault);
  }
  void Fill(std::size_t first, std::size_t last, const vx_result& r) const {
    for (std::size_t k = first; k < last; ++k) Write(k, r);
  }
};

// The rows [first, last) of a worker, in runs whose flags are read once. A
// run that raised a fault is evaluated again row by row, which names each
// row's fault; so is the run after it, since faults come in clusters. False
// when a stop interrupted a row: the rows from it on, and those of its run
// that were not checked, are left unfinished.
template <typename Pieces, typename TLayout>
bool EvaluateSpan(const vx_expression& e, typename Pieces::TFrame& frame, TEvalError& error,
                  TStopMonitor& monitor, const TRowPace& pace, const TLayout& layout,
                  std::size_t first, std::size_t last) {
  bool checkRows = false;
  for (std::size_t run = first; run < last; run += pace.Run) {
    const std::size_t end = std::min(last, run + pace.Run);
    if (monitor.Stopped()) {
      layout.Fill(run, last, UnfinishedResult);
      return false;
    }
    if (!checkRows) {
      for (std::size_t row = run; row < end; ++row) {
        const TValues<Pieces> v = layout.ValuesAt(row);
        if (!Finite<Pieces>(v)) {
          layout.Write(row, FaultResult(TFpFault::fpInvalid));
          continue;
        }
        const auto value = EvaluateValues<Pieces>(e, frame, error, v);
        if (monitor.StoppedInside()) {
          layout.Fill(AnyFpFaultFlag() ? run : row, last, UnfinishedResult);
          return false;
        }
        layout.Write(row, AnswerResult<Pieces>(value, error));
      }
      if (!AnyFpFaultFlag()) continue;
      TFpEnvironmentScope::ClearFlags();
    }
    checkRows = false;
    for (std::size_t row = run; row < end; ++row) {
      // Only the faults' flags are read within the scope, so the others
      // may stay up from row to row.
      if (AnyFpFaultFlag()) {
        TFpEnvironmentScope::ClearFlags();
        checkRows = true;
      }
      const vx_result result = EvaluateRow<Pieces>(e, frame, error, layout.ValuesAt(row));
      if (monitor.StoppedInside()) {
        layout.Fill(row, last, UnfinishedResult);
        return false;
      }
      layout.Write(row, result);
    }
    if (AnyFpFaultFlag()) {
      TFpEnvironmentScope::ClearFlags();
      checkRows = true;
    }
  }
  return true;
}

// The rows from next on, taken a few at a time by each worker, until none
// is left or stop is set.
template <typename Pieces, typename TLayout>
void EvaluateRows(const vx_expression& e, std::size_t count, const TLayout& layout,
                  std::atomic<std::size_t>& next, const volatile int* stop,
                  std::atomic<bool>& stopped) {
  const TFpEnvironmentScope environment;
  TStopMonitor monitor(stop, stopped);
  const TMonitorScope scope(&monitor);
  typename Pieces::TFrame frame(ProgramOf<Pieces>(e));
  TEvalError& error = ThreadEvalError();
  const TRowPace pace = RowPace<Pieces>(ProgramOf<Pieces>(e));
  for (;;) {
    const std::size_t first = next.fetch_add(pace.Take, std::memory_order_relaxed);
    if (first >= count) return;
    const std::size_t last = std::min(count, first + pace.Take);
    if (!EvaluateSpan<Pieces>(e, frame, error, monitor, pace, layout, first, last)) {
      stopped.store(true, std::memory_order_relaxed);
      return;
    }
  }
}

int Workers(int jobs, std::size_t count) {
  unsigned wanted = jobs > 0 ? static_cast<unsigned>(jobs) : 1;
  if (jobs == 0) wanted = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::min<std::size_t>(wanted, count));
}

template <typename Pieces, typename TLayout>
int EvaluateManyIn(const vx_expression& e, std::size_t count, const TLayout& layout, int jobs,
                   const volatile int* stop) {
  // Known before any row: no row is evaluated.
  if (e.ParseFault != TFpFault::fpNone) {
    layout.Fill(0, count, FaultResult(e.ParseFault));
    return 0;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false}, failed{false};
  const auto work = [&]() noexcept {
    try {
      EvaluateRows<Pieces>(e, count, layout, next, stop, stopped);
    } catch (...) {  // std::bad_alloc making the frame
      failed.store(true);
      stopped.store(true);
    }
  };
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
  if (failed.load()) return -1;
  if (!stopped.load()) return 0;
  // The rows that no worker took; those taken are finished or marked.
  layout.Fill(std::min(next.load(), count), count, UnfinishedResult);
  return 1;
}

int EvaluateMany(const vx_expression* e, std::size_t count, const vx_value* values,
                 vx_result* results, int jobs, const volatile int* stop) {
  if (e == nullptr || !e->Messages.empty()) return -1;
  if (count == 0) return 0;
  if (values == nullptr || results == nullptr) return -1;
  try {
    if (e->Mode == TNumberMode::nmReal)
      return EvaluateManyIn<TRealPieces>(*e, count, TRowLayout<TRealPieces>{values, results}, jobs,
                                         stop);
    return EvaluateManyIn<TComplexPieces>(*e, count, TRowLayout<TComplexPieces>{values, results},
                                          jobs, stop);
  } catch (...) {
    return -1;
  }
}

template <typename Pieces>
int EvaluateColumnsIn(const vx_expression& e, std::size_t count, const double* const values[3],
                      const std::ptrdiff_t strides[3], double* value, unsigned char* status,
                      signed char* error, unsigned char* fault, int jobs,
                      const volatile int* stop) {
  static constexpr double Zero[2] = {0, 0};
  TColumnLayout<Pieces> columns{{}, {}, value, status, error, fault};
  for (int v = 0; v < 3; ++v) {
    columns.Data[v] = reinterpret_cast<const char*>(values[v] != nullptr ? values[v] : Zero);
    columns.Strides[v] = values[v] != nullptr ? strides[v] : 0;
  }
  return EvaluateManyIn<Pieces>(e, count, columns, jobs, stop);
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

int vx_evaluate_columns(const vx_expression* e, size_t count, const double* const values[3],
                        const ptrdiff_t strides[3], double* value, unsigned char* status,
                        signed char* error, unsigned char* fault, int jobs,
                        const volatile int* stop) {
  if (e == nullptr || !e->Messages.empty()) return -1;
  if (count == 0) return 0;
  if (values == nullptr || strides == nullptr || value == nullptr || status == nullptr ||
      error == nullptr || fault == nullptr)
    return -1;
  try {
    return e->Mode == TNumberMode::nmReal
               ? EvaluateColumnsIn<TRealPieces>(*e, count, values, strides, value, status, error,
                                                fault, jobs, stop)
               : EvaluateColumnsIn<TComplexPieces>(*e, count, values, strides, value, status,
                                                   error, fault, jobs, stop);
  } catch (...) {
    return -1;
  }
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
