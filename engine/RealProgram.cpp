// The real-mode interpreter of flat programs: one loop over the
// instructions, each a node's operation on the slots of its operands. Every
// intermediate value is a double in the frame, as every node rounds its
// result to double; the arithmetic happens in the extended format.
#include <array>
#include <cmath>
#include <cstdint>

#include "EvalError.h"
#include "EvaluationMonitor.h"
#include "EvaluatorCore.h"
#include "FastFunctions.h"
#include "MachineCode.h"
#include "Program.h"
#include "ProgramCode.h"
#include "ProgramRun.h"
#include "RealFunctions.h"

namespace veltrix {

namespace {

using namespace evaluator;
using namespace program;

double Stored(TExtended v) { return static_cast<double>(v); }

// "=", ">=" and "<=" take values closer than Tolerance as equal; ">" and "<"
// compare exactly. Out of line: the jump of "if" then picks its target
// without a branch of its own, which measured faster than each comparison
// inline (a third off if(x>0.5, ln(x+1), abs(x-3))).
[[gnu::noinline]] bool Compare(std::uint8_t code, double x, double y) {
  switch (code) {
    case rcEqual: return Near(x, y);
    case rcGreater: return TExtended{x} > y;
    case rcGreaterEqual: return TExtended{x} > y || Near(x, y);
    case rcLess: return TExtended{x} < y;
    case rcLessEqual: return TExtended{x} < y || Near(x, y);
  }
  return false;
}

// The first sample of an integral: the lower limit. Sets the step first:
// n = 0 divides by zero there, unguarded, and the command ends on it.
template <bool Checked>
void StartIntegral(TRun<Checked>& run, const TIntegralSite& in, double* f,
                   TIntegral<double>& r) {
  const double a = f[in.Lower], b = f[in.Upper], n = f[in.Count];
  r.Lower = a;
  r.Upper = b;
  r.Count = n;
  r.Step = run.Check(Stored((TExtended{b} - a) / (2.0L * n)));
  r.Phase = phLower;
  r.K = r.Last = 0;  // no interior point yet, for the monitor
  if (in.Variable != NoSlot) {
    r.Saved = f[in.Variable];
    f[in.Variable] = a;
  }
  IntegralBegins(&r.K, &r.Last);
}

// Takes the sample just computed; true when the integrand is to run again at
// the point now in the variable's slot, false when the integral's value is in
// Dest and the variable has its own value back. The end points are sampled
// before n is checked, so their faults come before "Non Integer Argument";
// each interior point is formed anew from k, never by adding h repeatedly.
template <bool Checked>
bool TakeSample(TRun<Checked>& run, const TIntegralSite& in, double value, double* f,
                TIntegral<double>& r) {
  double unused = 0;
  double& point = in.Variable != NoSlot ? f[in.Variable] : unused;
  double result = 0;
  switch (r.Phase) {
    case phLower:
      r.AtLower = value;
      r.Phase = phUpper;
      point = r.Upper;
      return true;
    case phUpper: {
      r.Sum = run.Check(Stored(TExtended{r.AtLower} + value));
      if (!IsNearInteger(r.Count)) {
        RaiseEvalError(ecNonIntegerArgument);
        goto finish;
      }
      std::int32_t count = 0;
      if (!ToInt32(std::nearbyint(TExtended{r.Count}), count)) goto finish;
      // 2N - 1 does not fit 32 bits from N = 2^30 on.
      r.Last = 2 * std::int64_t{count} - 1;
      r.K = 1;
      r.Phase = phInterior;
      break;
    }
    default: {
      r.Sum = run.Check(Stored(r.Sum + SimpsonWeight(r.K) * value));
      ++r.K;
      break;
    }
  }
  if (r.K > r.Last) {
    result = run.Check(Stored(TExtended{r.Sum} * r.Step * OneThird));
    goto finish;
  }
  if (StopSampling()) goto finish;  // the command discards the value
  point = run.Check(Stored(static_cast<TExtended>(r.K) * r.Step + r.Lower));
  return true;
finish:
  IntegralEnds();
  if (in.Variable != NoSlot) f[in.Variable] = r.Saved;
  f[in.Dest] = run.Check(result);  // the node's own check, as every node's
  return false;
}

}  // namespace

// The mode's interpreter, declared in ProgramRun.h.
namespace program {

template <>
template <bool Checked, bool Inner>
double TMachine<double>::Run(const TCode<double>& program, TFrame<double>& frame,
                             const TInstruction* begin, TRun<Checked>& run, double value1,
                             double value2, double value3) {
  static constexpr const void* CodeLabels[] = {VELTRIX_REAL_OPERATIONS(VELTRIX_REAL_LABEL)};
  static constexpr const void* FlowLabels[] = {VELTRIX_FLOW_OPERATIONS(VELTRIX_REAL_FLOW_LABEL)};
  static constexpr std::array<const void*, 128> Labels =
      LabelTable(CodeLabels, FlowLabels, &&Other, Inner ? &&InPlaceSample : &&opSampleDone);
  double* const f = frame.Slots.data();
  if constexpr (!Inner) {
    f[0] = value1;
    f[1] = value2;
    f[2] = value3;
  }
  const TInstruction* const code = program.Code.data();
  const TInstruction* ip = begin;
  const TInstruction* in = nullptr;
  const auto check = [&run](double v) { return run.Check(v); };
  // The in-place integral's state; the point's slot is a local when the
  // integrand names no variable.
  double a = 0, b = 0, n = 0, h = 0, saved = 0, atA = 0, sum = 0, result = 0, unused = 0;
  double ahead = 0;  // the plain run's next point
  double held = 0;   // the plain run's last interior sample, not yet in the sum
  double* point = &unused;
  std::int64_t k = 0, last = 0;
  TPhase phase = phLower;
  const auto addHeld = [&] {
    if constexpr (!Checked)
      if (phase == phInterior && k > 1) sum = Stored(sum + SimpsonWeight(k - 1) * held);
  };
  if constexpr (Inner) {
    const TIntegralSite& start = program.Sites[begin[-1].A];
    a = f[start.Lower];
    b = f[start.Upper];
    n = f[start.Count];
    h = run.Check(Stored((TExtended{b} - a) / (2.0L * n)));
    // The step comes first, from n itself, before the end points are sampled
    // and n is tested, even where no point uses it (n not an integer): n = 0
    // divides by zero here. The compiler would otherwise move it, and its
    // faults, into the loop.
    KeepValue(h);
    if (start.Variable != NoSlot) point = f + start.Variable;
    saved = *point;
    *point = a;
  }
  // The operands are read where they are used: an x87 operation loads them
  // straight from the frame.
#define VELTRIX_X f[in->A]
#define VELTRIX_Y f[in->B]
#define VELTRIX_A VELTRIX_X
#define VELTRIX_B VELTRIX_Y
#define VELTRIX_NEXT()          \
  do {                          \
    in = ip++;                  \
    goto* Labels[in->Op];       \
  } while (false)
#define VELTRIX_SET(value)      \
  do {                          \
    f[in->Dest] = (value);      \
    VELTRIX_NEXT();             \
  } while (false)
  VELTRIX_NEXT();
  // The Call rows of the list: Dest := Carrier(operands), checked.
  VELTRIX_REAL_OPERATIONS(VELTRIX_REAL_CALL)
rcAbs: VELTRIX_SET(std::fabs(VELTRIX_X));
rcNot: VELTRIX_SET(check(Truth(IsFalse(VELTRIX_X))));
rcMinus: VELTRIX_SET(-VELTRIX_X);
rcAdd: VELTRIX_SET(check(Stored(TExtended{VELTRIX_X} + VELTRIX_Y)));
rcSub: VELTRIX_SET(check(Stored(TExtended{VELTRIX_X} - VELTRIX_Y)));
rcMul: VELTRIX_SET(check(Stored(TExtended{VELTRIX_X} * VELTRIX_Y)));
opPowerCount: VELTRIX_SET(check(RealIntegerPower(VELTRIX_X, int{in->Aux} - 16)));
rcEqual:
rcGreater:
rcGreaterEqual:
rcLess:
rcLessEqual: VELTRIX_SET(check(Truth(Compare(in->Op, VELTRIX_X, VELTRIX_Y))));
// "&" and "|" with a leaf on the right, which is read only when needed.
rcAnd: VELTRIX_SET(check(IsFalse(VELTRIX_X) ? 0 : Truth(IsTrue(VELTRIX_Y))));
rcOr: VELTRIX_SET(check(IsTrue(VELTRIX_X) ? 1 : Truth(IsTrue(VELTRIX_Y))));
opMove: VELTRIX_SET(VELTRIX_X);
opJump:
  ip = code + in->Dest;
  VELTRIX_NEXT();
opJumpIfFalse:
  if (IsFalse(VELTRIX_X)) ip = code + in->Dest;
  VELTRIX_NEXT();
opJumpUnless:
  if (IsFalse(check(Truth(Compare(in->Aux, VELTRIX_X, VELTRIX_Y))))) ip = code + in->Dest;
  VELTRIX_NEXT();
opAndTest:
  if (IsFalse(VELTRIX_X)) {
    f[in->Dest] = check(0);
    ip = code + in->B;
  }
  VELTRIX_NEXT();
opOrTest:
  if (IsTrue(VELTRIX_X)) {
    f[in->Dest] = check(1);
    ip = code + in->B;
  }
  VELTRIX_NEXT();
opTruth: VELTRIX_SET(check(Truth(IsTrue(VELTRIX_X))));
opSimpson:
  if constexpr (!Inner) {
    if (in->Aux != 0) {
      IntegrateSimple<TMachine<double>>(program, frame, *in, run);
      ip = code + program.Sites[in->A].After;
    } else {
      StartIntegral(run, program.Sites[in->A], f, frame.Integrals[in->A]);
    }
  }
  VELTRIX_NEXT();
opSampleDone:
  if (TakeSample(run, program.Sites[in->B], f[in->A], f, frame.Integrals[in->B])) {
    ip = code + program.Sites[in->B].Integrand;
  }
  VELTRIX_NEXT();
InPlaceSample:
  if constexpr (Inner) {
    const double value = f[in->A];
    if (phase == phInterior) [[likely]] {
      if constexpr (Checked) {
        sum = check(Stored(sum + SimpsonWeight(k) * value));
      } else {
        // The plain run adds each sample one sample late, when it is long
        // there: added at once, the sum's steps would wait on the sample and
        // hold back the next one. The sums are the same, and so are the flags
        // at the end, as nothing reads them in between.
        if (k > 1) sum = Stored(sum + SimpsonWeight(k - 1) * held);
        held = value;
      }
      ++k;
    } else if (phase == phLower) {
      atA = value;
      phase = phUpper;
      *point = b;
      ip = begin;
      VELTRIX_NEXT();
    } else {
      sum = check(Stored(TExtended{atA} + value));
      std::int32_t count = 0;
      if (!IsNearInteger(n)) {
        RaiseEvalError(ecNonIntegerArgument);
        goto finish;
      }
      if (!ToInt32(std::nearbyint(TExtended{n}), count)) goto finish;
      last = 2 * std::int64_t{count} - 1;
      k = 1;
      phase = phInterior;
    }
    if (k > last) {
      addHeld();
      result = check(Stored(TExtended{sum} * h * OneThird));
      goto finish;
    }
    if (StopSampling(k, last)) {  // the command discards the value
      addHeld();
      goto finish;
    }
    if constexpr (Checked) {
      *point = check(Stored(static_cast<TExtended>(k) * h + a));
    } else {
      // The next point is formed while this sample runs, so that a sample
      // need not wait for its point; the flags end the same, as nothing
      // reads them in between, and a point formed for a sample that never
      // runs (the integral stopped) lies inside the limits.
      *point = k == 1 ? Stored(static_cast<TExtended>(k) * h + a) : ahead;
      if (k < last) ahead = Stored(static_cast<TExtended>(k + 1) * h + a);
    }
    ip = begin;
    VELTRIX_NEXT();
  finish:
    *point = saved;
    f[program.Sites[begin[-1].A].Dest] = check(result);
    return 0;
  }
opZero:
Other:
  VELTRIX_SET(0);  // no parse without messages makes another code
opReturn:
#undef VELTRIX_SET
#undef VELTRIX_NEXT
#undef VELTRIX_B
#undef VELTRIX_A
#undef VELTRIX_Y
#undef VELTRIX_X
  return f[program.Result];
}

}  // namespace program

namespace program::real_steps {

bool Compare(std::uint8_t code, double x, double y) { return veltrix::Compare(code, x, y); }

template <bool Checked>
void StartIntegral(TRun<Checked>& run, const TIntegralSite& site, double* f, TIntegral<double>& r) {
  veltrix::StartIntegral(run, site, f, r);
}

template <bool Checked>
bool TakeSample(TRun<Checked>& run, const TIntegralSite& site, double value, double* f,
                TIntegral<double>& r) {
  return veltrix::TakeSample(run, site, value, f, r);
}

template void StartIntegral<false>(TRun<false>&, const TIntegralSite&, double*, TIntegral<double>&);
template void StartIntegral<true>(TRun<true>&, const TIntegralSite&, double*, TIntegral<double>&);
template bool TakeSample<false>(TRun<false>&, const TIntegralSite&, double, double*,
                                TIntegral<double>&);
template bool TakeSample<true>(TRun<true>&, const TIntegralSite&, double, double*,
                               TIntegral<double>&);

}  // namespace program::real_steps

TRealFrame::TRealFrame(const TRealProgram& program) { Frame_.Fit(program.Code_); }

std::size_t TRealProgram::CodeBytes() const { return program::CodeBytes(Code_); }
std::size_t TRealProgram::FrameBytes() const { return program::FrameBytes(Code_); }

std::size_t TRealProgram::MachineCodeBytes() const { return Machine_ ? Machine_->Bytes() : 0; }

TRealProgram CompileReal(const TExprNode* root, TRunKind kind) {
  TRealProgram program;
  program.Code_ = Compile<double>(root);
  if (kind == TRunKind::MachineCode && !program.Code_.Empty) {
    program.Machine_ = TRealMachineCode::Make(program.Code_);
    if (program.Machine_ != nullptr) program.Entry_ = program.Machine_->PlainEntry();
  }
  return program;
}

double EvaluateRealFitting(const TRealProgram& program, TRealFrame& frame, double value1,
                           double value2, double value3) {
  return RunFitting(program.Code_, program.Machine_.get(), frame.Frame_, value1, value2, value3);
}

TFpFault FirstFaultReal(const TRealProgram& program, TRealFrame& frame, double value1,
                        double value2, double value3) {
  return FirstFaultOf(program.Code_, program.Machine_.get(), frame.Frame_, value1, value2, value3);
}

TFpFault FirstFaultReal(TRealProgram& program, double value1, double value2, double value3) {
  return FirstFaultReal(program, program.Own_, value1, value2, value3);
}

}  // namespace veltrix
