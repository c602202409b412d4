// The machine code of real-mode programs, made with xbyak. The code keeps
// the frame's base in rbx, the integral states in r12 and the run's state in
// r13 (all kept across calls), and reads and writes the slots at their
// offsets from rbx. Each instruction becomes, in the order of the program:
//
//   + - *       fld A; fadd/fsub/fmul B; fstp Dest (the extended operation,
//               rounded to double on the store, as the interpreter's);
//   / and sqrt  the guard's test on the operand's magnitude, then fdiv or
//               fsqrt; an operand that fails the test, or is not a number,
//               goes to RealDiv or RealSqrt itself, which raises the same
//               message and the same flags as the interpreter;
//   Call rows   a call of the row's carrier (Operations.h), as the
//               interpreter's operation of that row;
//   the rest    the interpreter's own tests as out-of-line helpers, or a
//               bit operation (abs, the sign), and jumps between labels.
//
// In the checked body, every value the interpreter checks is stored and then
// the flags are read by the same CheckFlags.
#include <xbyak/xbyak.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "EvaluationMonitor.h"
#include "EvaluatorCore.h"
#include "FastFunctions.h"
#include "MachineCode.h"
#include "MachineCodeMake.h"
#include "Operations.h"
#include "RealFunctions.h"

namespace veltrix::program {

using namespace evaluator;

namespace {

// What the interpreter does beside its arithmetic, as functions of the slots'
// values, each the interpreter's own expression.
double NotOf(double x) { return Truth(IsFalse(x)); }
double AndOf(double x, double y) { return IsFalse(x) ? 0 : Truth(IsTrue(y)); }
double OrOf(double x, double y) { return IsTrue(x) ? 1 : Truth(IsTrue(y)); }
double TruthOf(double x) { return Truth(IsTrue(x)); }
bool FalseOf(double x) { return IsFalse(x); }
bool TrueOf(double x) { return IsTrue(x); }
double CompareOf(std::uint8_t code, double x, double y) {
  return Truth(real_steps::Compare(code, x, y));
}
double PowerCountOf(double x, int n) { return RealIntegerPower(x, n); }
double DivOf(double x, double y) { return RealDiv(x, y); }
double SqrtOf(double x) { return RealSqrt(x); }
void CheckOf(TRun<true>* run) { CheckFlags(run->First); }
// Where this thread counts its samples down to the monitor's next poll.
std::int32_t* SamplesToPollOf() { return &monitor_detail::SamplesToPoll; }

// The plain body's run holds nothing: it passes none.
template <bool Checked>
void StartOf(TRun<Checked>* run, const TIntegralSite* site, double* f, TIntegral<double>* r) {
  TRun<false> plain;
  if constexpr (Checked) real_steps::StartIntegral(*run, *site, f, *r);
  else real_steps::StartIntegral(plain, *site, f, *r);
}

template <bool Checked>
bool TakeOf(TRun<Checked>* run, const TIntegralSite* site, double value, double* f,
            TIntegral<double>* r) {
  TRun<false> plain;
  if constexpr (Checked) return real_steps::TakeSample(*run, *site, value, f, *r);
  else return real_steps::TakeSample(plain, *site, value, f, *r);
}

#define VELTRIX_REAL_CARRIER(Name, Code, Text, Arity, Form, Carrier) \
  VELTRIX_MACHINE_CARRIER_##Form(double, Code, Arity, Carrier)

struct TCarriers {
  TCarrierTable table{};
  TCarriers() {
    using namespace fast;
    VELTRIX_REAL_OPERATIONS(VELTRIX_REAL_CARRIER)
  }
};

#undef VELTRIX_REAL_CARRIER

const TCarriers& Carriers() {
  static const TCarriers carriers;
  return carriers;
}

// The bytes of code an instruction may take, at most, and those of the
// entry, the exit and the constants.
constexpr std::size_t BytesPerInstruction = 128;
constexpr std::size_t FixedBytes = 4096;

}  // namespace



bool MachineCodeTurnedOff() {
  const char* setting = std::getenv("VELTRIX_JIT");
  return setting != nullptr && std::string_view(setting) == "0";
}

template <>
class TMachineCode<double>::TBody : public Xbyak::CodeGenerator {
 public:
  // Throws Xbyak::Error where the code cannot be made.
  TBody(const TCode<double>& code, bool checked)
      : Xbyak::CodeGenerator(code.Code.size() * BytesPerInstruction + FixedBytes,
                             Xbyak::DontSetProtectRWE),
        Code_(code),
        Checked_(checked) {}

  // False for an operation it has no code for.
  bool Emit();
  TEntry Entry() const { return Entry_; }
  std::size_t Bytes() const { return getSize(); }

 private:
  using Reg = Xbyak::Reg64;

  Xbyak::Address Slot(std::uint32_t slot) { return qword[rbx + std::size_t{slot} * 8]; }
  void CallFunction(const void* function) {
    mov(rax, reinterpret_cast<std::uintptr_t>(function));
    call(rax);
  }
  template <typename F>
  void CallFunction(F* function) {
    CallFunction(reinterpret_cast<const void*>(function));
  }
  // The value in xmm0 to Dest, checked where the interpreter checks it.
  void Store(std::uint32_t dest, bool check) {
    movsd(Slot(dest), xmm0);
    if (check) Check();
  }
  void Check() {
    if (!Checked_) return;
    mov(rdi, r13);
    CallFunction(&CheckOf);
  }
  void Arithmetic(const TInstruction& in);
  bool Ordering(const TInstruction& in, std::uint8_t code, const Xbyak::Label* unless);
  void Sample(const TInstruction& in);
  void Divide(const TInstruction& in);
  void Root(const TInstruction& in);
  bool Operation(const TInstruction& in);
  void Call(const TInstruction& in, int arity, const void* function);

  const TCode<double>& Code_;
  const bool Checked_;
  std::vector<Xbyak::Label> Labels_;
  Xbyak::Label AbsMask_, SignMask_, ToleranceBelow_, Zero_, One_, Weights_;
  TEntry Entry_ = nullptr;
};

void TMachineCode<double>::TBody::Arithmetic(const TInstruction& in) {
  fld(Slot(in.A));
  switch (in.Op) {
    case rcAdd: fadd(Slot(in.B)); break;
    case rcSub: fsub(Slot(in.B)); break;
    default: fmul(Slot(in.B)); break;
  }
  fstp(Slot(in.Dest));
  Check();
}

// RealDiv: a divisor whose magnitude is above ToleranceBelow takes the x87
// quotient; any other (a NaN too, as the test is unordered) RealDiv itself.
void TMachineCode<double>::TBody::Divide(const TInstruction& in) {
  Xbyak::Label guarded, done;
  movsd(xmm1, Slot(in.B));
  andpd(xmm1, ptr[rip + AbsMask_]);
  ucomisd(xmm1, ptr[rip + ToleranceBelow_]);
  jbe(guarded, T_NEAR);
  fld(Slot(in.A));
  fdiv(Slot(in.B));
  fstp(Slot(in.Dest));
  jmp(done, T_NEAR);
  L(guarded);
  movsd(xmm0, Slot(in.A));
  movsd(xmm1, Slot(in.B));
  CallFunction(&DivOf);
  movsd(Slot(in.Dest), xmm0);
  L(done);
  Check();
}

// RealSqrt: an operand not below zero takes fsqrt; a negative one or a NaN
// RealSqrt itself.
void TMachineCode<double>::TBody::Root(const TInstruction& in) {
  Xbyak::Label guarded, done;
  movsd(xmm0, Slot(in.A));
  ucomisd(xmm0, ptr[rip + Zero_]);
  jb(guarded, T_NEAR);  // below, or unordered
  fld(Slot(in.A));
  fsqrt();
  fstp(Slot(in.Dest));
  jmp(done, T_NEAR);
  L(guarded);
  CallFunction(&SqrtOf);
  movsd(Slot(in.Dest), xmm0);
  L(done);
  Check();
}

// ">" and "<" as the interpreter's Compare makes them: one ordered compare
// of the doubles (a NaN raises the invalid flag, as there), here without a
// call; "=", ">=" and "<=" and every comparison of the checked body take the
// helper. With unless, a jump there when the comparison fails; without, its
// truth to Dest. False when the helper is to do it.
bool TMachineCode<double>::TBody::Ordering(const TInstruction& in, std::uint8_t code,
                                       const Xbyak::Label* unless) {
  if (Checked_ || (code != rcGreater && code != rcLess)) return false;
  const std::uint32_t left = code == rcGreater ? in.A : in.B;
  const std::uint32_t right = code == rcGreater ? in.B : in.A;
  movsd(xmm1, Slot(left));
  comisd(xmm1, Slot(right));
  if (unless != nullptr) {
    jbe(*unless, T_NEAR);  // not above, or unordered
    return true;
  }
  Xbyak::Label done;
  xorpd(xmm0, xmm0);
  jbe(done);
  movsd(xmm0, ptr[rip + One_]);
  L(done);
  movsd(Slot(in.Dest), xmm0);
  return true;
}

// A sample of an integral, its state in the frame. An interior sample of an
// integral whose integrand holds no integral, after which it goes on, with
// no poll of the monitor due, is taken here: the sum and the next point as
// TakeSample forms them (where the monitor reads the place of an integral,
// at a poll, TakeSample tells it). Every other sample (the end points, the
// last one, a poll, those of an integral around another, whose place the
// monitor reads at the inner one's polls, and every sample of the checked
// body) goes to TakeSample itself.
void TMachineCode<double>::TBody::Sample(const TInstruction& in) {
  const TIntegralSite& site = Code_.Sites[in.B];
  const std::size_t at = std::size_t{in.B} * sizeof(TIntegral<double>);
  const auto field = [&](std::size_t offset) { return r12 + at + offset; };
  Xbyak::Label general;
  const bool simple = Code_.Code[site.Integrand - 1].Aux != 0;  // its start says so
  if (!Checked_ && simple) {
    cmp(byte[field(offsetof(TIntegral<double>, Phase))], phInterior);
    jne(general, T_NEAR);
    mov(rax, qword[field(offsetof(TIntegral<double>, K))]);
    cmp(rax, qword[field(offsetof(TIntegral<double>, Last))]);
    jge(general, T_NEAR);  // the last sample
    cmp(dword[r14], 1);
    jle(general, T_NEAR);  // the monitor's poll is due
    dec(dword[r14]);
    // The sample held on the stack (its slot may be the variable's), then
    // the next point, so that the next sample need not wait for the sum
    // (nothing reads the flags in between): Stored((K + 1) * Step + Lower),
    // from K anew, rounded to double (and its flags raised) even where the
    // integrand names no variable.
    fld(Slot(in.A));
    inc(qword[field(offsetof(TIntegral<double>, K))]);
    fild(qword[field(offsetof(TIntegral<double>, K))]);
    fmul(qword[field(offsetof(TIntegral<double>, Step))]);
    fadd(qword[field(offsetof(TIntegral<double>, Lower))]);
    if (site.Variable != NoSlot) fstp(Slot(site.Variable));
    else fstp(qword[rsp]);
    // Sum := Stored(Sum + weight(K) * value), K before the step: weight 4
    // for odd K, 2 for even.
    and_(eax, 1);
    lea(rcx, ptr[rip + Weights_]);
    fmul(qword[rcx + rax * 8]);
    fadd(qword[field(offsetof(TIntegral<double>, Sum))]);
    fstp(qword[field(offsetof(TIntegral<double>, Sum))]);
    jmp(Labels_[site.Integrand], T_NEAR);
  }
  L(general);
  mov(rdi, r13);
  mov(rsi, reinterpret_cast<std::uintptr_t>(&site));
  movsd(xmm0, Slot(in.A));
  mov(rdx, rbx);
  lea(rcx, ptr[field(0)]);
  if (Checked_) CallFunction(&TakeOf<true>);
  else CallFunction(&TakeOf<false>);
  test(al, al);
  jnz(Labels_[site.Integrand], T_NEAR);
}

bool TMachineCode<double>::TBody::Operation(const TInstruction& in) {
  const auto load = [&](const Xbyak::Xmm& reg, std::uint32_t slot) { movsd(reg, Slot(slot)); };
  switch (in.Op) {
    case rcAdd:
    case rcSub:
    case rcMul: Arithmetic(in); return true;
    case rcDiv: Divide(in); return true;
    case rcSqrt: Root(in); return true;
    case rcAbs:
      load(xmm0, in.A);
      andpd(xmm0, ptr[rip + AbsMask_]);
      Store(in.Dest, false);
      return true;
    case rcMinus:
      load(xmm0, in.A);
      xorpd(xmm0, ptr[rip + SignMask_]);
      Store(in.Dest, false);
      return true;
    case rcNot: Call(in, 1, reinterpret_cast<const void*>(&NotOf)); return true;
    case rcAnd:
    case rcOr: Call(in, 2, reinterpret_cast<const void*>(in.Op == rcAnd ? &AndOf : &OrOf)); return true;
    case rcMin:
    case rcMax:
      // RealMin and RealMax are minsd and maxsd: the second on equal or
      // unordered operands.
      load(xmm0, in.A);
      if (in.Op == rcMin) minsd(xmm0, Slot(in.B));
      else maxsd(xmm0, Slot(in.B));
      Store(in.Dest, true);
      return true;
    case rcEqual:
    case rcGreater:
    case rcGreaterEqual:
    case rcLess:
    case rcLessEqual:
      if (Ordering(in, in.Op, nullptr)) return true;
      mov(edi, in.Op);
      load(xmm0, in.A);
      load(xmm1, in.B);
      CallFunction(&CompareOf);
      Store(in.Dest, true);
      return true;
    case opPowerCount:
      load(xmm0, in.A);
      mov(edi, int{in.Aux} - 16);
      CallFunction(&PowerCountOf);
      Store(in.Dest, true);
      return true;
    case opMove:
      load(xmm0, in.A);
      Store(in.Dest, false);
      return true;
    case opZero:
      xorpd(xmm0, xmm0);
      Store(in.Dest, false);
      return true;
    case opJump: jmp(Labels_[in.Dest], T_NEAR); return true;
    case opJumpIfFalse:
      load(xmm0, in.A);
      CallFunction(&FalseOf);
      test(al, al);
      jnz(Labels_[in.Dest], T_NEAR);
      return true;
    case opJumpUnless:
      if (Ordering(in, in.Aux, &Labels_[in.Dest])) return true;
      // The comparison's truth, checked, then its test: 0 is the only false.
      mov(edi, in.Aux);
      load(xmm0, in.A);
      load(xmm1, in.B);
      CallFunction(&CompareOf);
      if (Checked_) {  // kept in the scratch slot across the check
        movsd(qword[rsp], xmm0);
        Check();
        mov(rax, qword[rsp]);
      } else {
        movq(rax, xmm0);
      }
      test(rax, rax);
      jz(Labels_[in.Dest], T_NEAR);
      return true;
    case opAndTest:
    case opOrTest: {
      Xbyak::Label goOn;
      load(xmm0, in.A);
      CallFunction(in.Op == opAndTest ? &FalseOf : &TrueOf);
      test(al, al);
      jz(goOn, T_NEAR);
      mov(rax, std::bit_cast<std::uint64_t>(in.Op == opAndTest ? 0.0 : 1.0));
      movq(xmm0, rax);
      Store(in.Dest, true);
      jmp(Labels_[in.B], T_NEAR);
      L(goOn);
      return true;
    }
    case opTruth: Call(in, 1, reinterpret_cast<const void*>(&TruthOf)); return true;
    case opSimpson: {
      // Every integral takes the general steps: its state in the frame.
      mov(rdi, r13);
      mov(rsi, reinterpret_cast<std::uintptr_t>(&Code_.Sites[in.A]));
      mov(rdx, rbx);
      lea(rcx, ptr[r12 + std::size_t{in.A} * sizeof(TIntegral<double>)]);
      if (Checked_) CallFunction(&StartOf<true>);
      else CallFunction(&StartOf<false>);
      return true;
    }
    case opSampleDone: Sample(in); return true;
    case opReturn: jmp(Labels_.back(), T_NEAR); return true;
    default: break;
  }
  const TCarrier& carrier = Carriers().table[in.Op & 127];
  if (in.Op >= 128 || carrier.Function == nullptr) return false;
  Call(in, carrier.Arity, carrier.Function);
  return true;
}

// Dest := function(A) or function(A, B), checked.
void TMachineCode<double>::TBody::Call(const TInstruction& in, int arity, const void* function) {
  movsd(xmm0, Slot(in.A));
  if (arity == 2) movsd(xmm1, Slot(in.B));
  CallFunction(function);
  Store(in.Dest, true);
}

bool TMachineCode<double>::TBody::Emit() {
  Labels_.resize(Code_.Code.size() + 1);
  // Four registers kept and one scratch slot: the stack stays 16-byte
  // aligned. Without integrals and checks the frame's base is all it keeps.
  const bool lean = !Checked_ && Code_.Sites.empty();
  push(rbx);
  if (!lean) {
    push(r12);
    push(r13);
    push(r14);
    sub(rsp, 8);
  }
  mov(rbx, rdi);
  movsd(qword[rbx], xmm0);
  movsd(qword[rbx + 8], xmm1);
  movsd(qword[rbx + 16], xmm2);
  if (!lean) {
    mov(r12, rsi);
    mov(r13, rdx);
    if (!Code_.Sites.empty()) {
      CallFunction(&SamplesToPollOf);
      mov(r14, rax);
    }
  }
  for (std::size_t i = 0; i < Code_.Code.size(); ++i) {
    L(Labels_[i]);
    if (!Operation(Code_.Code[i])) return false;
  }
  L(Labels_.back());
  movsd(xmm0, Slot(Code_.Result));
  if (!lean) {
    add(rsp, 8);
    pop(r14);
    pop(r13);
    pop(r12);
  }
  pop(rbx);
  ret();
  align(16);
  L(AbsMask_);
  dq(0x7fffffffffffffff);
  dq(0x7fffffffffffffff);
  L(SignMask_);
  dq(0x8000000000000000);
  dq(0x8000000000000000);
  L(ToleranceBelow_);
  dq(std::bit_cast<std::uint64_t>(ToleranceBelow));
  dq(0);
  L(Zero_);
  dq(0);
  dq(0);
  L(One_);
  dq(std::bit_cast<std::uint64_t>(1.0));
  L(Weights_);  // of even and odd samples
  dq(std::bit_cast<std::uint64_t>(2.0));
  dq(std::bit_cast<std::uint64_t>(4.0));
  ready();
  setProtectModeRE();  // throws where the system refuses executable memory
  Entry_ = getCode<TEntry>();
  return true;
}

template class TMachineCode<double>;

}  // namespace veltrix::program
