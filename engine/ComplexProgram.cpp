// The complex-mode interpreter of flat programs: one loop over the
// instructions, each a node's operation on the slots of its operands, the
// complex arithmetic and functions computing as they do for the tree.
#include <cmath>
#include <cstdint>

#include "ComplexArith.h"
#include "ComplexFunctions.h"
#include "EvalError.h"
#include "EvaluationMonitor.h"
#include "EvaluatorCore.h"
#include "Program.h"
#include "ProgramCode.h"
#include "RealFunctions.h"

namespace veltrix {

namespace {

using namespace evaluator;
using namespace program;

[[gnu::noinline]] void CheckFlags(TFpFault& first) {
  if (first == TFpFault::fpNone) first = RaisedFpFault();
}

template <bool Checked>
struct TRun {
  TFpFault First = TFpFault::fpNone;

  template <typename T>
  T Check(T value) {
    if constexpr (Checked) {
      KeepValue(value);  // the flags are read only once the value exists
      CheckFlags(First);
    }
    return value;
  }
};

TComplex Negated(TComplex z) { return MakeComplex(-z.re, -z.im); }
TComplex TruthValue(bool b) { return b ? ComplexOne : ComplexZero; }

// A value is zero (false) when both parts are within Tolerance, so i is true.
bool IsZero(TComplex z) { return IsFalse(z.re) && IsFalse(z.im); }

// The rounding and step functions take a value whose imaginary part is below
// Tolerance; the ordering comparisons also take one exactly at it.
bool IsRealArgument(TComplex z) { return std::fabs(TExtended{z.im}) < Tolerance; }
bool IsOrderable(TComplex z) { return std::fabs(TExtended{z.im}) <= Tolerance; }

TComplex RealOnly(double (*f)(double), TComplex z) {
  if (!IsRealArgument(z)) return ComplexFault(ecComplexArgument);
  return MakeComplex(f(z.re), 0);
}

// Equality compares the magnitudes of the parts: -2 = 2 and (3+4i) = (-3-4i) hold.
TComplex Equal(TComplex z, TComplex w) {
  const bool re = Near(std::fabs(TExtended{z.re}), std::fabs(TExtended{w.re}));
  const bool im = Near(std::fabs(TExtended{z.im}), std::fabs(TExtended{w.im}));
  return TruthValue(re && im);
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
bool StartIntegral(TRun<Checked>& run, const TInstruction& in, TComplex* f,
                   TIntegral<TComplex>& r) {
  const TComplex a = f[in.A], b = f[in.B], n = f[in.C];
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
  if (in.D != NoSlot) {
    r.Saved = f[in.D];
    f[in.D] = a;  // the end points go in as they are, negligible imaginary parts included
  }
  return true;
}

// Takes the sample just computed; true when the integrand is to run again at
// the point now in the variable's slot. A sample that is not real ends the
// integration at once with a sum of 0.
template <bool Checked>
bool TakeSample(TRun<Checked>& run, const TInstruction& in, TComplex* f,
                TIntegral<TComplex>& r) {
  const TComplex value = f[in.A];
  TComplex unused{};
  TComplex& point = in.D != NoSlot ? f[in.D] : unused;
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
      const TExtended weight = (r.K & 1) != 0 ? 4.0L : 2.0L;
      r.Sum = run.Check(static_cast<double>(r.Sum + weight * value.re));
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
  if (in.D != NoSlot) f[in.D] = r.Saved;
  f[in.Dest] = MakeComplex(run.Check(static_cast<double>(TExtended{sum} * r.Step * OneThird)), 0);
  return false;
}

template <bool Checked>
TComplex Run(TCode<TComplex>& program, TComplex value1, TComplex value2, TComplex value3,
             TRun<Checked>& run) {
  TComplex* const f = program.Frame.data();
  f[0] = value1;
  f[1] = value2;
  f[2] = value3;
  const TInstruction* const code = program.Code.data();
  const TInstruction* const end = code + program.Code.size();
  const auto check = [&run](TComplex v) { return run.Check(v); };
  for (const TInstruction* ip = code; ip != end;) {
    const TInstruction& in = *ip++;
    const TComplex z = f[in.A];
    switch (in.Op) {
      case ccAbs: f[in.Dest] = check(ComplexAbs(z)); break;
      case ccRe: f[in.Dest] = check(ComplexRe(z)); break;
      case ccIm: f[in.Dest] = check(ComplexIm(z)); break;
      case ccArg: f[in.Dest] = check(ComplexArg(z)); break;
      case ccSqrt: f[in.Dest] = check(ComplexSqrt(z)); break;
      case ccInt: f[in.Dest] = check(RealOnly(IntOf, z)); break;
      case ccU1: f[in.Dest] = check(RealOnly(RealStep, z)); break;
      case ccU2: f[in.Dest] = check(RealOnly(RealRamp, z)); break;
      case ccSgn: f[in.Dest] = check(RealOnly(RealSign, z)); break;
      case ccRound: f[in.Dest] = check(RealOnly(RoundOf, z)); break;
      case ccTrunc: f[in.Dest] = check(RealOnly(TruncOf, z)); break;
      case ccFrac: f[in.Dest] = check(RealOnly(FracOf, z)); break;
      case ccSin: f[in.Dest] = check(ComplexSin(z)); break;
      case ccCos: f[in.Dest] = check(ComplexCos(z)); break;
      case ccTan: f[in.Dest] = check(ComplexTan(z)); break;
      case ccAsin: f[in.Dest] = check(ComplexArcSin(z)); break;
      case ccAcos: f[in.Dest] = check(ComplexArcCos(z)); break;
      case ccAtan: f[in.Dest] = check(ComplexArcTan(z)); break;
      case ccSinh: f[in.Dest] = check(ComplexSinh(z)); break;
      case ccCosh: f[in.Dest] = check(ComplexCosh(z)); break;
      case ccTanh: f[in.Dest] = check(ComplexTanh(z)); break;
      case ccAsinh: f[in.Dest] = check(ComplexArcSinh(z)); break;
      case ccAcosh: f[in.Dest] = check(ComplexArcCosh(z)); break;
      case ccAtanh: f[in.Dest] = check(ComplexArcTanh(z)); break;
      case ccExp: f[in.Dest] = check(ComplexExp(z)); break;
      case ccLn: f[in.Dest] = check(ComplexLn(z)); break;
      case ccLog: f[in.Dest] = check(ComplexLog10(z)); break;
      case ccNot: f[in.Dest] = check(TruthValue(IsZero(z))); break;
      case ccMin: f[in.Dest] = check(ComplexMin(z, f[in.B])); break;
      case ccMax: f[in.Dest] = check(ComplexMax(z, f[in.B])); break;
      case ccLogX: f[in.Dest] = check(ComplexLogX(z, f[in.B])); break;  // base first, then number
      case ccMinus: f[in.Dest] = check(Negated(z)); break;
      case ccAdd: f[in.Dest] = check(ComplexAdd(z, f[in.B])); break;
      case ccSub: f[in.Dest] = check(ComplexSub(z, f[in.B])); break;
      case ccMul: f[in.Dest] = check(ComplexMul(z, f[in.B])); break;
      case ccDiv: f[in.Dest] = check(ComplexDiv(z, f[in.B])); break;
      case ccPower: f[in.Dest] = check(ComplexPower(z, f[in.B])); break;
      case ccEqual: f[in.Dest] = check(Equal(z, f[in.B])); break;
      case ccGreater:
      case ccGreaterEqual:
      case ccLess:
      case ccLessEqual: f[in.Dest] = check(Ordering(in.Op, z, f[in.B])); break;
      // "&" and "|" with a leaf on the right, which is read only when needed.
      case ccAnd: f[in.Dest] = check(IsZero(z) ? ComplexZero : TruthValue(!IsZero(f[in.B]))); break;
      case ccOr: f[in.Dest] = check(!IsZero(z) ? ComplexOne : TruthValue(!IsZero(f[in.B]))); break;
      case opMove: f[in.Dest] = z; break;
      case opJump: ip = code + in.Target; break;
      case opJumpIfFalse:
        if (IsZero(z)) ip = code + in.Target;
        break;
      case opAndTest:
        if (IsZero(z)) {
          f[in.Dest] = check(ComplexZero);
          ip = code + in.Target;
        }
        break;
      case opOrTest:
        if (!IsZero(z)) {
          f[in.Dest] = check(ComplexOne);
          ip = code + in.Target;
        }
        break;
      case opOrderTest:
        if (!IsOrderable(z)) {
          f[in.Dest] = check(ComplexFault(ecComplexArgument));
          ip = code + in.Target;
        }
        break;
      case opTruth: f[in.Dest] = check(TruthValue(!IsZero(z))); break;
      case opSimpson:
        if (!StartIntegral(run, in, f, program.Integrals[in.Record])) {
          f[in.Dest] = check(f[in.Dest]);
          ip = code + in.Target;
        }
        break;
      case opSampleDone:
        if (TakeSample(run, in, f, program.Integrals[in.Record])) ip = code + in.Target;
        break;
      default: f[in.Dest] = ComplexZero; break;  // no parse without messages makes another code
    }
  }
  return f[program.Result];
}

}  // namespace

TComplexProgram CompileComplex(const TExprNode* root) {
  TComplexProgram program;
  program.Code_ = Compile<TComplex>(root);
  return program;
}

TComplex EvaluateComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                         TComplex value3) {
  if (program.Code_.Empty) return ComplexZero;
  TRun<false> run;
  return Run(program.Code_, value1, value2, value3, run);
}

TFpFault FirstFaultComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                           TComplex value3) {
  ClearFpFaults();
  if (program.Code_.Empty) return TFpFault::fpNone;
  TRun<true> run;
  Run(program.Code_, value1, value2, value3, run);
  return run.First;
}

}  // namespace veltrix
