// The complex-mode interpreter of flat programs: one loop over the
// instructions, each a node's operation on the slots of its operands, the
// complex arithmetic and functions computing as they do for the tree.
#include <array>
#include <cmath>
#include <cstdint>

#include "ComplexArith.h"
#include "ComplexFunctions.h"
#include "EvalError.h"
#include "EvaluationMonitor.h"
#include "EvaluatorCore.h"
#include "MachineCode.h"
#include "Program.h"
#include "ProgramCode.h"
#include "ProgramRun.h"
#include "RealFunctions.h"

namespace veltrix {

namespace {

using namespace evaluator;
using namespace program;

// A value into its slot part by part: copied whole, the two parts returned
// in registers would pass through the stack, where the 16-byte load of two
// 8-byte stores waits for both to retire.
[[gnu::always_inline]] inline void Put(TComplex& slot, double re, double im) {
  asm("movsd %2, %0\n\tmovsd %3, %1" : "=m"(slot.re), "=m"(slot.im) : "x"(re), "x"(im));
}

bool Compare(std::uint8_t code, double x, double y) {
  switch (code) {
    case ccGreater: return x > y;
    case ccGreaterEqual: return x > y || Near(x, y);
    case ccLess: return x < y;
    case ccLessEqual: return x < y || Near(x, y);
  }
  return false;
}

// A complex left operand ends the comparison; the right one was computed
// only when the left passed (ProgramCompiler).
TComplex Ordering(std::uint8_t code, TComplex z, TComplex w) {
  if (!IsOrderable(z)) return ComplexFault(ecComplexArgument);
  if (!IsOrderable(w)) return ComplexFault(ecComplexArgument);
  return TruthValue(Compare(code, z.re, w.re));
}

// Unlike real mode, the count is checked before anything is sampled and the
// step comes from N. False when the integral ends here with its value in Dest.
template <bool Checked>
bool StartIntegral(TRun<Checked>& run, const TIntegralSite& in, TComplex* f,
                   TIntegral<TComplex>& r) {
  const TComplex a = f[in.Lower], b = f[in.Upper], n = f[in.Count];
  if (!IsRealArgument(a) || !IsRealArgument(b) || !IsRealArgument(n)) {
    f[in.Dest] = ComplexFault(ecComplexArgument);
    return false;
  }
  if (!IsNearInteger(n.re)) {
    f[in.Dest] = ComplexFault(ecNonIntegerArgument);
    return false;
  }
  std::int32_t count = 0;
  if (!ToInt32(std::nearbyint(TExtended{n.re}), count)) {
    f[in.Dest] = ComplexZero;
    return false;
  }
  // N = 0 divides by zero here, unguarded: the command ends on it.
  r.Step = run.Check(static_cast<double>((TExtended{b.re} - a.re) / (2.0L * count)));
  r.Lower = a;
  r.Upper = b;
  r.Last = 2 * std::int64_t{count} - 1;
  r.Phase = phLower;
  if (in.Variable != NoSlot) {
    r.Saved = f[in.Variable];
    f[in.Variable] = a;  // the end points go in as they are, negligible imaginary parts included
  }
  r.K = 0;  // no interior point yet, for the monitor
  IntegralBegins(&r.K, &r.Last);
  return true;
}

// Takes the sample just computed; true when the integrand is to run again at
// the point now in the variable's slot. A sample that is not real ends the
// integration at once with a sum of 0.
template <bool Checked>
bool TakeSample(TRun<Checked>& run, const TIntegralSite& in, TComplex value, TComplex* f,
                TIntegral<TComplex>& r) {
  TComplex unused{};
  TComplex& point = in.Variable != NoSlot ? f[in.Variable] : unused;
  double sum = 0;
  if (!IsRealArgument(value)) {
    sum = RealFault(ecComplexArgument);
    goto finish;
  }
  switch (r.Phase) {
    case phLower:
      r.AtLower = value.re;
      r.Phase = phUpper;
      point = r.Upper;
      return true;
    case phUpper:
      r.Sum = run.Check(static_cast<double>(TExtended{r.AtLower} + value.re));
      r.K = 1;
      r.Phase = phInterior;
      break;
    default: {
      r.Sum = run.Check(static_cast<double>(r.Sum + SimpsonWeight(r.K) * value.re));
      ++r.K;
      break;
    }
  }
  if (r.K > r.Last) {
    sum = r.Sum;
    goto finish;
  }
  if (StopSampling()) goto finish;  // the command discards the value
  point = MakeComplex(
      run.Check(static_cast<double>(static_cast<TExtended>(r.K) * r.Step + r.Lower.re)), 0);
  return true;
finish:
  IntegralEnds();
  if (in.Variable != NoSlot) f[in.Variable] = r.Saved;
  f[in.Dest] = MakeComplex(run.Check(static_cast<double>(TExtended{sum} * r.Step * OneThird)), 0);
  return false;
}

}  // namespace

// The mode's interpreter, declared in ProgramRun.h.
namespace program {

template <>
template <bool Checked, bool Inner>
TComplex TMachine<TComplex>::Run(const TCode<TComplex>& program, TFrame<TComplex>& frame,
                                 const TInstruction* begin, TRun<Checked>& run, TComplex value1,
                                 TComplex value2, TComplex value3) {
  static constexpr const void* CodeLabels[] = {VELTRIX_COMPLEX_OPERATIONS(VELTRIX_COMPLEX_LABEL)};
  static constexpr const void* FlowLabels[] = {
      VELTRIX_FLOW_OPERATIONS(VELTRIX_COMPLEX_FLOW_LABEL)};
  static constexpr std::array<const void*, 128> Labels =
      LabelTable(CodeLabels, FlowLabels, &&Other, Inner ? &&InPlaceSample : &&opSampleDone);
  TComplex* const f = frame.Slots.data();
  if constexpr (!Inner) {
    Put(f[0], value1.re, value1.im);
    Put(f[1], value2.re, value2.im);
    Put(f[2], value3.re, value3.im);
  }
  const TInstruction* const code = program.Code.data();
  const TInstruction* ip = begin;
  const TInstruction* in = nullptr;
  const auto check = [&run](TComplex v) { return run.Check(v); };
  // The in-place integral's state; the point's slot is a local when the
  // integrand names no variable.
  TComplex a{}, b{}, saved{}, unused{};
  TComplex* point = &unused;
  double h = 0, atA = 0, sum = 0;
  double held = 0;  // the plain run's last interior sample, not yet in the sum
  std::int64_t k = 0, last = 0;
  TPhase phase = phLower;
  const auto addHeld = [&] {
    if constexpr (!Checked)
      if (phase == phInterior && k > 1)
        sum = static_cast<double>(sum + SimpsonWeight(k - 1) * held);
  };
  if constexpr (Inner) {
    const TIntegralSite& start = program.Sites[begin[-1].A];
    a = f[start.Lower];
    b = f[start.Upper];
    const TComplex n = f[start.Count];
    TComplex& slot = f[start.Dest];
    if (!IsRealArgument(a) || !IsRealArgument(b) || !IsRealArgument(n)) {
      slot = check(ComplexFault(ecComplexArgument));
      return {};
    }
    if (!IsNearInteger(n.re)) {
      slot = check(ComplexFault(ecNonIntegerArgument));
      return {};
    }
    std::int32_t count = 0;
    if (!ToInt32(std::nearbyint(TExtended{n.re}), count)) {
      slot = check(ComplexZero);
      return {};
    }
    // N = 0 divides by zero here, unguarded: the command ends on it.
    h = run.Check(static_cast<double>((TExtended{b.re} - a.re) / (2.0L * count)));
    // The step comes from N once N is known to be an integer, before the
    // first sample: N = 0 divides by zero here, ahead of any fault of the
    // integrand. The compiler would otherwise move it, and its faults, past
    // the samples.
    KeepValue(h);
    last = 2 * std::int64_t{count} - 1;
    if (start.Variable != NoSlot) point = f + start.Variable;
    saved = *point;
    *point = a;  // the end points go in as they are, negligible imaginary parts included
  }
#define VELTRIX_Z f[in->A]
#define VELTRIX_W f[in->B]
#define VELTRIX_A VELTRIX_Z
#define VELTRIX_B VELTRIX_W
#define VELTRIX_NEXT()          \
  do {                          \
    in = ip++;                  \
    goto* Labels[in->Op];       \
  } while (false)
#define VELTRIX_SET(value)      \
  do {                          \
    const TComplex v_ = (value);  \
    Put(f[in->Dest], v_.re, v_.im);  \
    VELTRIX_NEXT();             \
  } while (false)
  VELTRIX_NEXT();
  // The Call rows of the list: Dest := Carrier(operands), checked.
  VELTRIX_COMPLEX_OPERATIONS(VELTRIX_COMPLEX_CALL)
ccNot: VELTRIX_SET(check(TruthValue(IsZero(VELTRIX_Z))));
ccGreater:
ccGreaterEqual:
ccLess:
ccLessEqual: VELTRIX_SET(check(Ordering(in->Op, VELTRIX_Z, VELTRIX_W)));
// "&" and "|" with a leaf on the right, which is read only when needed.
ccAnd: VELTRIX_SET(check(IsZero(VELTRIX_Z) ? ComplexZero : TruthValue(!IsZero(VELTRIX_W))));
ccOr: VELTRIX_SET(check(!IsZero(VELTRIX_Z) ? ComplexOne : TruthValue(!IsZero(VELTRIX_W))));
opMove: VELTRIX_SET(VELTRIX_Z);
opJump:
  ip = code + in->Dest;
  VELTRIX_NEXT();
opJumpIfFalse:
  if (IsZero(VELTRIX_Z)) ip = code + in->Dest;
  VELTRIX_NEXT();
opAndTest:
  if (IsZero(VELTRIX_Z)) {
    f[in->Dest] = check(ComplexZero);
    ip = code + in->B;
  }
  VELTRIX_NEXT();
opOrTest:
  if (!IsZero(VELTRIX_Z)) {
    f[in->Dest] = check(ComplexOne);
    ip = code + in->B;
  }
  VELTRIX_NEXT();
opOrderTest:
  if (!IsOrderable(VELTRIX_Z)) {
    f[in->Dest] = check(ComplexFault(ecComplexArgument));
    ip = code + in->B;
  }
  VELTRIX_NEXT();
opTruth: VELTRIX_SET(check(TruthValue(!IsZero(VELTRIX_Z))));
opSimpson:
  if constexpr (!Inner) {
    if (in->Aux != 0) {
      IntegrateSimple<TMachine<TComplex>>(program, frame, *in, run);
      ip = code + program.Sites[in->A].After;
    } else if (!StartIntegral(run, program.Sites[in->A], f, frame.Integrals[in->A])) {
      f[in->Dest] = check(f[in->Dest]);
      ip = code + program.Sites[in->A].After;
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
    // A sample that is not real ends the integration at once with a sum of 0.
    const TComplex value = f[in->A];
    if (!IsRealArgument(value)) [[unlikely]] {
      addHeld();
      sum = RealFault(ecComplexArgument);
      goto finish;
    }
    if (phase == phInterior) [[likely]] {
      if constexpr (Checked) {
        sum = run.Check(static_cast<double>(sum + SimpsonWeight(k) * value.re));
      } else {
        // The plain run adds each sample one sample late, as real mode's does.
        if (k > 1) sum = static_cast<double>(sum + SimpsonWeight(k - 1) * held);
        held = value.re;
      }
      ++k;
    } else if (phase == phLower) {
      atA = value.re;
      phase = phUpper;
      *point = b;
      ip = begin;
      VELTRIX_NEXT();
    } else {
      sum = run.Check(static_cast<double>(TExtended{atA} + value.re));
      k = 1;
      phase = phInterior;
    }
    if (k > last) {
      addHeld();
      goto finish;
    }
    if (StopSampling(k, last)) {  // the command discards the value
      addHeld();
      sum = 0;
      goto finish;
    }
    Put(*point, run.Check(static_cast<double>(static_cast<TExtended>(k) * h + a.re)), 0);
    ip = begin;
    VELTRIX_NEXT();
  finish:
    *point = saved;
    f[program.Sites[begin[-1].A].Dest] =
        MakeComplex(run.Check(static_cast<double>(TExtended{sum} * h * OneThird)), 0);
    return {};
  }
opZero:
Other:
  VELTRIX_SET(ComplexZero);  // no parse without messages makes another code
opReturn:
#undef VELTRIX_SET
#undef VELTRIX_NEXT
#undef VELTRIX_B
#undef VELTRIX_A
#undef VELTRIX_W
#undef VELTRIX_Z
  return f[program.Result];
}

}  // namespace program

TComplexFrame::TComplexFrame(const TComplexProgram& program) { Frame_.Fit(program.Code_); }

std::size_t TComplexProgram::CodeBytes() const { return program::CodeBytes(Code_); }
std::size_t TComplexProgram::FrameBytes() const { return program::FrameBytes(Code_); }

namespace program::complex_steps {

TComplex Ordering(std::uint8_t code, TComplex z, TComplex w) { return veltrix::Ordering(code, z, w); }

template <bool Checked>
bool StartIntegral(TRun<Checked>& run, const TIntegralSite& site, TComplex* f,
                   TIntegral<TComplex>& r) {
  return veltrix::StartIntegral(run, site, f, r);
}

template <bool Checked>
bool TakeSample(TRun<Checked>& run, const TIntegralSite& site, TComplex value, TComplex* f,
                TIntegral<TComplex>& r) {
  return veltrix::TakeSample(run, site, value, f, r);
}

template bool StartIntegral<false>(TRun<false>&, const TIntegralSite&, TComplex*,
                                   TIntegral<TComplex>&);
template bool StartIntegral<true>(TRun<true>&, const TIntegralSite&, TComplex*,
                                  TIntegral<TComplex>&);
template bool TakeSample<false>(TRun<false>&, const TIntegralSite&, TComplex, TComplex*,
                                TIntegral<TComplex>&);
template bool TakeSample<true>(TRun<true>&, const TIntegralSite&, TComplex, TComplex*,
                               TIntegral<TComplex>&);

}  // namespace program::complex_steps

std::size_t TComplexProgram::MachineCodeBytes() const { return Machine_ ? Machine_->Bytes() : 0; }

TComplexProgram CompileComplex(const TExprNode* root, TRunKind kind) {
  TComplexProgram program;
  program.Code_ = Compile<TComplex>(root);
  if (kind == TRunKind::MachineCode && !program.Code_.Empty) {
    program.Machine_ = TComplexMachineCode::Make(program.Code_);
    if (program.Machine_ != nullptr) program.Entry_ = program.Machine_->PlainEntry();
  }
  return program;
}

TComplex EvaluateComplexFitting(const TComplexProgram& program, TComplexFrame& frame,
                                TComplex value1, TComplex value2, TComplex value3) {
  return RunFitting(program.Code_, program.Machine_.get(), frame.Frame_, value1, value2, value3);
}

TFpFault FirstFaultComplex(const TComplexProgram& program, TComplexFrame& frame, TComplex value1,
                           TComplex value2, TComplex value3) {
  return FirstFaultOf(program.Code_, program.Machine_.get(), frame.Frame_, value1, value2, value3);
}

TFpFault FirstFaultComplex(TComplexProgram& program, TComplex value1, TComplex value2, TComplex value3) {
  return FirstFaultComplex(program, program.Own_, value1, value2, value3);
}

}  // namespace veltrix
