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

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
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
// b^n for each literal n from -9 to 9 (0 never comes: it is 1), the
// exponent a constant in each, so that the accumulator's steps are unrolled
// and the tests on n fall away; indexed by n + 9.
template <int N>
double PowerOf(double b) {
  return RealIntegerPower(b, N);
}
template <int... K>
constexpr auto PowerTable(std::integer_sequence<int, K...>) {
  return std::array<double (*)(double), sizeof...(K)>{&PowerOf<K - 9>...};
}
constexpr auto PowersOf = PowerTable(std::make_integer_sequence<int, 19>{});
double DivOf(double x, double y) { return RealDiv(x, y); }
double SqrtOf(double x) { return RealSqrt(x); }
void CheckOf(TRun<true>* run) { CheckFlags(run->First); }
// Where this thread counts its samples down to the monitor's next poll.
std::int32_t* SamplesToPollOf() { return &monitor_detail::SamplesToPoll; }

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

// The bytes of code an instruction may take, at most, those an integral
// adds for its inline samples, and those of the entry, the exit and the
// constants.
constexpr std::size_t BytesPerInstruction = 128;
constexpr std::size_t BytesPerIntegral = 512;
constexpr std::size_t FixedBytes = 4096;

// The stack slots beside the registers kept: a scratch value, and the inline
// samples' point formed ahead, countdown at k = 0, index to load and sample
// held.
constexpr int ScratchSlot = 0, AheadSlot = 8, CountdownSlot = 16, IndexSlot = 24, HeldSlot = 32;
constexpr int StackSlotBytes = 40;  // with six registers kept, 16-byte aligned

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
      : Xbyak::CodeGenerator(code.Code.size() * BytesPerInstruction +
                                 code.Sites.size() * BytesPerIntegral + FixedBytes,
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
  bool Inline(const TIntegralSite& site) const;
  Xbyak::Address Field(std::uint32_t integral, std::size_t offset);
  void FormPoint(std::uint32_t integral, int ahead);
  void AddHeld(std::uint32_t integral);
  void Start(const TInstruction& in);
  void Sample(const TInstruction& in);
  void Divide(const TInstruction& in);
  void Root(const TInstruction& in);
  bool Operation(const TInstruction& in);
  void Call(const TInstruction& in, int arity, const void* function);

  const TCode<double>& Code_;
  const bool Checked_;
  std::vector<Xbyak::Label> Labels_;
  std::vector<Xbyak::Label> Resumes_;  // of each integral sampled inline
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

// The samples of an integral, its state in the frame. The plain body takes
// the interior samples of an integral whose integrand holds no integral
// itself inline, with its place in registers: r13 the index k of the point
// in the variable's slot, rbp the first k that TakeSample is to take (the
// last two, and the one at which the monitor is polled), r15 the weight of
// the sample held (it points at 2 or 4 and flips between them; 0 while none
// is held), and on the stack the point of k + 1 and the sample held, that of
// k - 1, and the count that the monitor's countdown would reach at k = 0.
// Each inline sample adds the one held to the sum, Stored(Sum + weight *
// value), as TakeSample adds each: one sample late, when that value is long
// there, so that the sum does not hold back the next sample. It then holds
// its own, passes on the point formed ahead and forms the next,
// Stored((k + 2) * Step + Lower), from k anew (its flags raised even where
// the integrand names no variable), so that no sample waits for its point.
// The sums and the points are the interpreter's; the flags end the same, as
// nothing reads them in between, and every point formed ahead is one that
// the integral samples, inside the limits.
//
// Every other sample (the end points, the last two, a poll, those of an
// integral around another, whose place the monitor reads at the inner one's
// polls, and every sample of the checked body) goes to TakeSample itself,
// once the sample held is in the sum, and k and the countdown are back in
// their places; the registers are read again from there after.
bool TMachineCode<double>::TBody::Inline(const TIntegralSite& site) const {
  return !Checked_ && Code_.Code[site.Integrand - 1].Aux != 0;  // its start says so
}

Xbyak::Address TMachineCode<double>::TBody::Field(std::uint32_t integral, std::size_t offset) {
  return qword[r12 + std::size_t{integral} * sizeof(TIntegral<double>) + offset];
}

// ST0 := Stored((k + ahead) * Step + Lower) to come, from r13.
void TMachineCode<double>::TBody::FormPoint(std::uint32_t integral, int ahead) {
  lea(rax, ptr[r13 + ahead]);
  mov(qword[rsp + IndexSlot], rax);
  fild(qword[rsp + IndexSlot]);
  fmul(Field(integral, offsetof(TIntegral<double>, Step)));
  fadd(Field(integral, offsetof(TIntegral<double>, Lower)));
}

// Sum := Stored(Sum + weight * the sample held).
void TMachineCode<double>::TBody::AddHeld(std::uint32_t integral) {
  fld(qword[rsp + HeldSlot]);
  fmul(qword[r15]);
  fadd(Field(integral, offsetof(TIntegral<double>, Sum)));
  fstp(Field(integral, offsetof(TIntegral<double>, Sum)));
}

void TMachineCode<double>::TBody::Start(const TInstruction& in) {
  const TIntegralSite& site = Code_.Sites[in.A];
  if (Checked_) mov(rdi, r13);
  else xor_(edi, edi);  // the plain body's run holds nothing
  mov(rsi, reinterpret_cast<std::uintptr_t>(&site));
  mov(rdx, rbx);
  lea(rcx, ptr[r12 + std::size_t{in.A} * sizeof(TIntegral<double>)]);
  if (Checked_) CallFunction(&StartOf<double, true>);
  else CallFunction(&StartOf<double, false>);
  if (Inline(site)) jmp(Resumes_[in.A], T_NEAR);
}

void TMachineCode<double>::TBody::Sample(const TInstruction& in) {
  using T = TIntegral<double>;
  const TIntegralSite& site = Code_.Sites[in.B];
  const bool inline_ = Inline(site);
  Xbyak::Label general, first, held, ended;
  if (inline_) {
    cmp(r13, rbp);
    jge(general, T_NEAR);
    test(r15, r15);
    jz(first, T_NEAR);
    AddHeld(in.B);
    xor_(r15, 8);
    L(held);
    // The copies through the integer unit, which the sample's own work
    // leaves free.
    mov(rax, Slot(in.A));  // before the point: its slot may be the variable's
    mov(qword[rsp + HeldSlot], rax);
    if (site.Variable != NoSlot) {
      mov(rcx, qword[rsp + AheadSlot]);
      mov(Slot(site.Variable), rcx);
    }
    FormPoint(in.B, 2);
    fstp(qword[rsp + AheadSlot]);
    inc(r13);
    jmp(Labels_[site.Integrand], T_NEAR);
    // The first inline sample after TakeSample's: nothing held yet, and
    // its own weight, 4 for odd k and 2 for even, with the next.
    L(first);
    mov(eax, r13d);
    and_(eax, 1);
    lea(r15, ptr[rip + Weights_]);
    lea(r15, ptr[r15 + rax * 8]);
    jmp(held, T_NEAR);
    L(general);
    Xbyak::Label added;
    test(r15, r15);
    jz(added, T_NEAR);
    AddHeld(in.B);
    L(added);
    mov(Field(in.B, offsetof(T, K)), r13);
    mov(rax, qword[rsp + CountdownSlot]);
    sub(rax, r13);
    mov(dword[r14], eax);
  }
  if (Checked_) mov(rdi, r13);
  else xor_(edi, edi);
  mov(rsi, reinterpret_cast<std::uintptr_t>(&site));
  movsd(xmm0, Slot(in.A));
  mov(rdx, rbx);
  lea(rcx, ptr[r12 + std::size_t{in.B} * sizeof(T)]);
  if (Checked_) CallFunction(&TakeOf<double, true>);
  else CallFunction(&TakeOf<double, false>);
  test(al, al);
  if (!inline_) {
    jnz(Labels_[site.Integrand], T_NEAR);
    return;
  }
  jz(ended, T_NEAR);
  // After TakeSample's start or sample, with the next point in place: the
  // registers from the integral's state, and the inline samples to come.
  L(Resumes_[in.B]);
  mov(r13, Field(in.B, offsetof(T, K)));
  movsxd(rax, dword[r14]);
  add(rax, r13);
  mov(qword[rsp + CountdownSlot], rax);
  xor_(r15d, r15d);
  mov(rbp, r13);  // none, unless
  cmp(byte[r12 + std::size_t{in.B} * sizeof(T) + offsetof(T, Phase)], phInterior);
  jne(Labels_[site.Integrand], T_NEAR);
  // TakeSample takes k once the countdown is down to 1, and the last two.
  dec(rax);
  mov(rcx, Field(in.B, offsetof(T, Last)));
  dec(rcx);
  cmp(rax, rcx);
  cmovg(rax, rcx);
  cmp(r13, rax);
  jge(Labels_[site.Integrand], T_NEAR);
  mov(rbp, rax);
  FormPoint(in.B, 1);
  fstp(qword[rsp + AheadSlot]);
  jmp(Labels_[site.Integrand], T_NEAR);
  L(ended);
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
      CallFunction(PowersOf.at(in.Aux - 16 + 9));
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
        movsd(qword[rsp + ScratchSlot], xmm0);
        Check();
        mov(rax, qword[rsp + ScratchSlot]);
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
    case opSimpson: Start(in); return true;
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
  Resumes_.resize(Code_.Sites.size());
  // Six registers kept and the stack slots. Without integrals and checks
  // the frame's base is all it keeps.
  const bool lean = !Checked_ && Code_.Sites.empty();
  push(rbx);
  if (!lean) {
    push(r12);
    push(r13);
    push(r14);
    push(r15);
    push(rbp);
    sub(rsp, StackSlotBytes);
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
    add(rsp, StackSlotBytes);
    pop(rbp);
    pop(r15);
    pop(r14);
    pop(r13);
    pop(r12);
  }
  pop(rbx);
  ret();
  align(16);
  L(Weights_);  // of even and odd samples, 16-byte aligned: one bit flips them
  dq(std::bit_cast<std::uint64_t>(2.0));
  dq(std::bit_cast<std::uint64_t>(4.0));
  EmitSignMasks(*this, AbsMask_, SignMask_);
  L(ToleranceBelow_);
  dq(std::bit_cast<std::uint64_t>(ToleranceBelow));
  dq(0);
  L(Zero_);
  dq(0);
  dq(0);
  L(One_);
  dq(std::bit_cast<std::uint64_t>(1.0));
  ready();
  setProtectModeRE();  // throws where the system refuses executable memory
  Entry_ = getCode<TEntry>();
  return true;
}

template class TMachineCode<double>;

}  // namespace veltrix::program
