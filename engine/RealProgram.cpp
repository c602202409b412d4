// The real-mode interpreter of flat programs: one loop over the
// instructions, each a node's operation on the slots of its operands. Every
// intermediate value is a double in the frame, as every node rounds its
// result to double; the arithmetic happens in the extended format.
#include <cmath>
#include <cstdint>

#include "EvalError.h"
#include "EvaluationMonitor.h"
#include "EvaluatorCore.h"
#include "FastFunctions.h"
#include "Program.h"
#include "ProgramCode.h"
#include "RealFunctions.h"

namespace veltrix {

namespace {

using namespace evaluator;
using namespace program;

// The run that looks for the first unguarded fault reads the flags once each
// node, and each step of an integration, has computed its value. Out of line,
// so that the plain run's loop stays as it is.
[[gnu::noinline]] void CheckFlags(TFpFault& first) {
  if (first == TFpFault::fpNone) first = RaisedFpFault();
}

template <bool Checked>
struct TRun {
  TFpFault First = TFpFault::fpNone;

  double Check(double value) {
    if constexpr (Checked) {
      KeepValue(value);  // the flags are read only once the value exists
      CheckFlags(First);
    }
    return value;
  }
};

double Stored(TExtended v) { return static_cast<double>(v); }

// RealDiv, with its fault paths left to it.
double Quotient(double x, double y) {
  if (std::fabs(TExtended{y}) <= Tolerance) return RealDiv(x, y);
  return Stored(TExtended{x} / y);
}

double ArcTangent(double x) { return static_cast<double>(std::atan(TExtended{x})); }

// One operand, both functions of it: tan(pi/2) is "Too small denominator".
double Tangent(double x) { return RealDiv(fast::SinOf(x), fast::CosOf(x)); }

// "=", ">=" and "<=" take values closer than Tolerance as equal; ">" and "<"
// compare exactly.
bool Compare(std::uint8_t code, double x, double y) {
  switch (code) {
    case rcEqual: return Near(x, y);
    case rcGreater: return TExtended{x} > y;
    case rcGreaterEqual: return TExtended{x} > y || Near(x, y);
    case rcLess: return TExtended{x} < y;
    case rcLessEqual: return TExtended{x} < y || Near(x, y);
  }
  return false;
}

// As RealMin and RealMax: the second on equal arguments.
double Min(double a, double b) { return a < b ? a : b; }
double Max(double a, double b) { return a > b ? a : b; }

// The first sample of an integral: the lower limit. Sets the step first:
// n = 0 divides by zero there, unguarded, and the command ends on it.
template <bool Checked>
void StartIntegral(TRun<Checked>& run, const TInstruction& in, double* f,
                   TIntegral<double>& r) {
  const double a = f[in.A], b = f[in.B], n = f[in.C];
  r.Lower = a;
  r.Upper = b;
  r.Count = n;
  r.Step = run.Check(Stored((TExtended{b} - a) / (2.0L * n)));
  r.Phase = phLower;
  if (in.D != NoSlot) {
    r.Saved = f[in.D];
    f[in.D] = a;
  }
}

// Takes the sample just computed; true when the integrand is to run again at
// the point now in the variable's slot, false when the integral's value is in
// Dest and the variable has its own value back. The end points are sampled
// before n is checked, so their faults come before "Non Integer Argument";
// each interior point is formed anew from k, never by adding h repeatedly.
template <bool Checked>
bool TakeSample(TRun<Checked>& run, const TInstruction& in, double* f, TIntegral<double>& r) {
  const double value = f[in.A];
  double unused = 0;
  double& point = in.D != NoSlot ? f[in.D] : unused;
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
      const TExtended weight = (r.K & 1) != 0 ? 4.0L : 2.0L;
      r.Sum = run.Check(Stored(r.Sum + weight * value));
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
  if (in.D != NoSlot) f[in.D] = r.Saved;
  f[in.Dest] = run.Check(result);  // the node's own check, as every node's
  return false;
}

template <bool Checked>
double Run(TCode<double>& program, double value1, double value2, double value3,
           TRun<Checked>& run) {
  double* const f = program.Frame.data();
  f[0] = value1;
  f[1] = value2;
  f[2] = value3;
  const TInstruction* const code = program.Code.data();
  const TInstruction* const end = code + program.Code.size();
  const auto check = [&run](double v) { return run.Check(v); };
  for (const TInstruction* ip = code; ip != end;) {
    const TInstruction& in = *ip++;
    const double x = f[in.A];
    switch (in.Op) {
      case rcAbs: f[in.Dest] = std::fabs(x); break;
      case rcSqrt: f[in.Dest] = check(RealSqrt(x)); break;
      case rcInt: f[in.Dest] = check(IntOf(x)); break;
      case rcU1: f[in.Dest] = check(RealStep(x)); break;
      case rcU2: f[in.Dest] = check(RealRamp(x)); break;
      case rcSgn: f[in.Dest] = check(RealSign(x)); break;
      case rcRound: f[in.Dest] = check(RoundOf(x)); break;
      case rcTrunc: f[in.Dest] = check(TruncOf(x)); break;
      case rcFrac: f[in.Dest] = check(FracOf(x)); break;
      case rcSin: f[in.Dest] = check(fast::SinOf(x)); break;
      case rcCos: f[in.Dest] = check(fast::CosOf(x)); break;
      case rcTan: f[in.Dest] = check(Tangent(x)); break;
      case rcAsin: f[in.Dest] = check(RealArcSin(x)); break;
      case rcAcos: f[in.Dest] = check(RealArcCos(x)); break;
      case rcAtan: f[in.Dest] = check(ArcTangent(x)); break;
      case rcSinh: f[in.Dest] = check(RealSinh(x)); break;
      case rcCosh: f[in.Dest] = check(RealCosh(x)); break;
      case rcTanh: f[in.Dest] = check(RealTanh(x)); break;
      case rcAsinh: f[in.Dest] = check(RealArcSinh(x)); break;
      case rcAcosh: f[in.Dest] = check(RealArcCosh(x)); break;
      case rcAtanh: f[in.Dest] = check(RealArcTanh(x)); break;
      case rcExp: f[in.Dest] = check(RealExp(x)); break;
      case rcLn: f[in.Dest] = check(RealLn(x)); break;
      case rcLog: f[in.Dest] = check(RealLog10(x)); break;
      case rcNot: f[in.Dest] = check(Truth(IsFalse(x))); break;
      case rcMin: f[in.Dest] = check(Min(x, f[in.B])); break;
      case rcMax: f[in.Dest] = check(Max(x, f[in.B])); break;
      case rcLogX: f[in.Dest] = check(RealLogX(x, f[in.B])); break;  // number first, then base
      case rcMinus: f[in.Dest] = -x; break;
      case rcAdd: f[in.Dest] = check(Stored(TExtended{x} + f[in.B])); break;
      case rcSub: f[in.Dest] = check(Stored(TExtended{x} - f[in.B])); break;
      case rcMul: f[in.Dest] = check(Stored(TExtended{x} * f[in.B])); break;
      case rcDiv: f[in.Dest] = check(Quotient(x, f[in.B])); break;
      case rcPower: f[in.Dest] = check(RealPower(x, f[in.B])); break;
      case rcEqual:
      case rcGreater:
      case rcGreaterEqual:
      case rcLess:
      case rcLessEqual: f[in.Dest] = check(Truth(Compare(in.Op, x, f[in.B]))); break;
      // "&" and "|" with a leaf on the right, which is read only when needed.
      case rcAnd: f[in.Dest] = check(IsFalse(x) ? 0 : Truth(IsTrue(f[in.B]))); break;
      case rcOr: f[in.Dest] = check(IsTrue(x) ? 1 : Truth(IsTrue(f[in.B]))); break;
      case opMove: f[in.Dest] = x; break;
      case opJump: ip = code + in.Target; break;
      case opJumpIfFalse:
        if (IsFalse(x)) ip = code + in.Target;
        break;
      case opJumpUnless:
        if (IsFalse(check(Truth(Compare(in.Aux, x, f[in.B]))))) ip = code + in.Target;
        break;
      case opAndTest:
        if (IsFalse(x)) {
          f[in.Dest] = check(0);
          ip = code + in.Target;
        }
        break;
      case opOrTest:
        if (IsTrue(x)) {
          f[in.Dest] = check(1);
          ip = code + in.Target;
        }
        break;
      case opTruth: f[in.Dest] = check(Truth(IsTrue(x))); break;
      case opSimpson: StartIntegral(run, in, f, program.Integrals[in.Record]); break;
      case opSampleDone:
        if (TakeSample(run, in, f, program.Integrals[in.Record])) ip = code + in.Target;
        break;
      default: f[in.Dest] = 0; break;  // no parse without messages makes another code
    }
  }
  return f[program.Result];
}

}  // namespace

TRealProgram CompileReal(const TExprNode* root) {
  TRealProgram program;
  program.Code_ = Compile<double>(root);
  return program;
}

double EvaluateReal(TRealProgram& program, double value1, double value2, double value3) {
  if (program.Code_.Empty) return 0;
  TRun<false> run;
  return Run(program.Code_, value1, value2, value3, run);
}

TFpFault FirstFaultReal(TRealProgram& program, double value1, double value2, double value3) {
  ClearFpFaults();
  if (program.Code_.Empty) return TFpFault::fpNone;
  TRun<true> run;
  Run(program.Code_, value1, value2, value3, run);
  return run.First;
}

}  // namespace veltrix
