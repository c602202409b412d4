// The machine code of complex-mode programs, made with xbyak as the real
// mode's is (RealMachineCode.cpp): the frame's base in rbx, the integral
// states in r12, the run's state in r13. A value is two doubles, passed and
// returned in two xmm registers. Addition, subtraction, multiplication and
// negation run in place: the parts on the x87 unit as ComplexAdd, ComplexSub
// and ComplexMul compute them (every operand loaded to extended, each part
// rounded to double on its store), the sign bits flipped. A quotient whose
// parts pass ComplexDiv's guards, tested quietly on the doubles, is computed
// in place too, step for step as there; any other, a NaN among its parts
// included, goes to ComplexDiv itself, which raises the same message and
// flags. Every other operation is a call of its function (the list's
// carrier, or the interpreter's own expression as a helper). Each value is
// stored part by part and checked where the interpreter checks it; the flow
// operations are jumps, and every integral takes the general steps.
#include <xbyak/xbyak.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ComplexArith.h"
#include "ComplexFunctions.h"
#include "EvaluatorCore.h"
#include "MachineCode.h"
#include "MachineCodeMake.h"
#include "Operations.h"
#include "RealFunctions.h"

namespace veltrix::program {

using namespace evaluator;

namespace {

TComplex NotOf(TComplex z) { return TruthValue(IsZero(z)); }
TComplex AndOf(TComplex z, TComplex w) { return IsZero(z) ? ComplexZero : TruthValue(!IsZero(w)); }
TComplex OrOf(TComplex z, TComplex w) { return !IsZero(z) ? ComplexOne : TruthValue(!IsZero(w)); }
TComplex TruthOf(TComplex z) { return TruthValue(!IsZero(z)); }
bool ZeroOf(TComplex z) { return IsZero(z); }
bool OrderableOf(TComplex z) { return IsOrderable(z); }
TComplex ComplexArgumentFault() { return ComplexFault(ecComplexArgument); }
TComplex OrderingOf(std::uint8_t code, TComplex z, TComplex w) {
  return complex_steps::Ordering(code, z, w);
}
void CheckOf(TRun<true>* run) { CheckFlags(run->First); }

#define VELTRIX_COMPLEX_CARRIER(Name, Code, Text, Arity, Form, Carrier) \
  VELTRIX_MACHINE_CARRIER_##Form(TComplex, Code, Arity, Carrier)

struct TCarriers {
  TCarrierTable table{};
  TCarriers() {
    VELTRIX_COMPLEX_OPERATIONS(VELTRIX_COMPLEX_CARRIER)
  }
};

#undef VELTRIX_COMPLEX_CARRIER

const TCarriers& Carriers() {
  static const TCarriers carriers;
  return carriers;
}

constexpr std::size_t BytesPerInstruction = 128;
constexpr std::size_t FixedBytes = 4096;

}  // namespace

template <>
class TMachineCode<TComplex>::TBody : public Xbyak::CodeGenerator {
 public:
  TBody(const TCode<TComplex>& code, bool checked)
      : Xbyak::CodeGenerator(code.Code.size() * BytesPerInstruction + FixedBytes,
                             Xbyak::DontSetProtectRWE),
        Code_(code),
        Checked_(checked) {}

  bool Emit();
  TComplexEntry Entry() const { return Entry_; }
  std::size_t Bytes() const { return getSize(); }

 private:
  Xbyak::Address Part(std::uint32_t slot, int part) {
    return qword[rbx + std::size_t{slot} * 16 + static_cast<std::size_t>(part) * 8];
  }
  void Load(std::uint32_t slot, const Xbyak::Xmm& re, const Xbyak::Xmm& im) {
    movsd(re, Part(slot, 0));
    movsd(im, Part(slot, 1));
  }
  void CallFunction(const void* function) {
    mov(rax, reinterpret_cast<std::uintptr_t>(function));
    call(rax);
  }
  template <typename F>
  void CallFunction(F* function) {
    CallFunction(reinterpret_cast<const void*>(function));
  }
  void Check() {
    if (!Checked_) return;
    mov(rdi, r13);
    CallFunction(&CheckOf);
  }
  // The value in xmm0 and xmm1 to Dest, checked where the interpreter checks it.
  void Store(std::uint32_t dest, bool check) {
    movsd(Part(dest, 0), xmm0);
    movsd(Part(dest, 1), xmm1);
    if (check) Check();
  }
  // Dest := function(A) or function(A, B), checked.
  void Call(const TInstruction& in, int arity, const void* function) {
    Load(in.A, xmm0, xmm1);
    if (arity == 2) Load(in.B, xmm2, xmm3);
    CallFunction(function);
    Store(in.Dest, true);
  }
  // A constant value to Dest, checked, and a jump to the instruction target.
  void StoreAndJump(const TInstruction& in, TComplex value, std::uint32_t target);
  void Arithmetic(const TInstruction& in);
  void Multiply(const TInstruction& in);
  void Divide(const TInstruction& in);
  bool Operation(const TInstruction& in);

  const TCode<TComplex>& Code_;
  const bool Checked_;
  std::vector<Xbyak::Label> Labels_;
  Xbyak::Label AbsMask_, SignMask_, DivisionBound_, ToleranceBelow_;
  TComplexEntry Entry_ = nullptr;
};

// Dest := A + B or A - B: each part's sum or difference in extended, the
// right operand's part from memory, as ComplexAdd and ComplexSub take it.
void TMachineCode<TComplex>::TBody::Arithmetic(const TInstruction& in) {
  for (int part = 0; part < 2; ++part) {
    fld(Part(in.A, part));
    if (in.Op == ccAdd) fadd(Part(in.B, part));
    else fsub(Part(in.B, part));
  }
  fstp(Part(in.Dest, 1));
  fstp(Part(in.Dest, 0));
  Check();
}

// Dest := A * B as ComplexMul computes it: the four parts loaded, then
// re = ar br - ai bi and im = ar bi + ai br on the unit's registers, in its
// order of operands (which decides which of two NaNs goes on).
void TMachineCode<TComplex>::TBody::Multiply(const TInstruction& in) {
  fld(Part(in.A, 0));
  fld(Part(in.A, 1));
  fld(Part(in.B, 0));
  fld(Part(in.B, 1));  // bi, br, ai, ar
  fld(st3);
  fmul(st0, st2);      // ar br
  fld(st3);
  fmul(st0, st2);      // ai bi
  fsubp(st1, st0);     // ar br - ai bi
  fstp(Part(in.Dest, 0));
  fmulp(st3, st0);     // ar bi
  fmulp(st1, st0);     // ai br
  faddp(st1, st0);
  fstp(Part(in.Dest, 1));
  Check();
}

// Dest := A / B where every part is at most DivisionBound in magnitude and
// one of B's exceeds Tolerance (quiet tests: a NaN fails them): the squared
// modulus stored, then each part's quotient, as ComplexDiv computes them
// (no operand is a NaN here, so the order of operands changes no bit).
// Anything else goes to ComplexDiv.
void TMachineCode<TComplex>::TBody::Divide(const TInstruction& in) {
  Xbyak::Label guarded, inside, done;
  movsd(xmm5, ptr[rip + DivisionBound_]);
  movapd(xmm4, ptr[rip + AbsMask_]);
  const Xbyak::Xmm parts[4] = {xmm0, xmm1, xmm2, xmm3};
  for (int k = 0; k < 4; ++k) {
    movsd(parts[k], Part(k < 2 ? in.A : in.B, k % 2));
    andpd(parts[k], xmm4);
    ucomisd(xmm5, parts[k]);
    jb(guarded, T_NEAR);  // beyond the bound, or unordered
  }
  movsd(xmm5, ptr[rip + ToleranceBelow_]);
  ucomisd(xmm2, xmm5);
  ja(inside, T_NEAR);
  ucomisd(xmm3, xmm5);
  jbe(guarded, T_NEAR);
  L(inside);
  fld(Part(in.B, 0));
  fmul(st0, st0);
  fld(Part(in.B, 1));
  fmul(st0, st0);
  faddp(st1, st0);
  fstp(qword[rsp]);  // the squared modulus, stored
  fld(Part(in.A, 0));
  fmul(Part(in.B, 0));
  fld(Part(in.A, 1));
  fmul(Part(in.B, 1));
  faddp(st1, st0);
  fdiv(qword[rsp]);  // (ar br + ai bi) / d
  fld(Part(in.A, 1));
  fmul(Part(in.B, 0));
  fld(Part(in.A, 0));
  fmul(Part(in.B, 1));
  fsubp(st1, st0);
  fdiv(qword[rsp]);  // (ai br - ar bi) / d
  fstp(Part(in.Dest, 1));
  fstp(Part(in.Dest, 0));
  jmp(done, T_NEAR);
  L(guarded);
  Load(in.A, xmm0, xmm1);
  Load(in.B, xmm2, xmm3);
  CallFunction(&ComplexDiv);
  movsd(Part(in.Dest, 0), xmm0);
  movsd(Part(in.Dest, 1), xmm1);
  L(done);
  Check();
}

void TMachineCode<TComplex>::TBody::StoreAndJump(const TInstruction& in, TComplex value,
                                              std::uint32_t target) {
  mov(rax, std::bit_cast<std::uint64_t>(value.re));
  movq(xmm0, rax);
  mov(rax, std::bit_cast<std::uint64_t>(value.im));
  movq(xmm1, rax);
  Store(in.Dest, true);
  jmp(Labels_[target], T_NEAR);
}

bool TMachineCode<TComplex>::TBody::Operation(const TInstruction& in) {
  switch (in.Op) {
    case ccAdd:
    case ccSub: Arithmetic(in); return true;
    case ccMul: Multiply(in); return true;
    case ccDiv: Divide(in); return true;
    case ccMinus:
      movupd(xmm0, Part(in.A, 0));
      xorpd(xmm0, ptr[rip + SignMask_]);
      movupd(Part(in.Dest, 0), xmm0);
      Check();
      return true;
    case ccNot: Call(in, 1, reinterpret_cast<const void*>(&NotOf)); return true;
    case ccAnd:
    case ccOr:
      Call(in, 2, reinterpret_cast<const void*>(in.Op == ccAnd ? &AndOf : &OrOf));
      return true;
    case ccGreater:
    case ccGreaterEqual:
    case ccLess:
    case ccLessEqual:
      mov(edi, in.Op);
      Call(in, 2, reinterpret_cast<const void*>(&OrderingOf));
      return true;
    case opMove:
      Load(in.A, xmm0, xmm1);
      Store(in.Dest, false);
      return true;
    case opZero:
      xorpd(xmm0, xmm0);
      xorpd(xmm1, xmm1);
      Store(in.Dest, false);
      return true;
    case opJump: jmp(Labels_[in.Dest], T_NEAR); return true;
    case opJumpIfFalse:
      Load(in.A, xmm0, xmm1);
      CallFunction(&ZeroOf);
      test(al, al);
      jnz(Labels_[in.Dest], T_NEAR);
      return true;
    case opAndTest:
    case opOrTest: {
      Xbyak::Label goOn;
      Load(in.A, xmm0, xmm1);
      CallFunction(&ZeroOf);
      test(al, al);
      if (in.Op == opAndTest) jz(goOn, T_NEAR);
      else jnz(goOn, T_NEAR);
      StoreAndJump(in, in.Op == opAndTest ? ComplexZero : ComplexOne, in.B);
      L(goOn);
      return true;
    }
    case opOrderTest: {
      Xbyak::Label goOn;
      Load(in.A, xmm0, xmm1);
      CallFunction(&OrderableOf);
      test(al, al);
      jnz(goOn, T_NEAR);
      CallFunction(&ComplexArgumentFault);
      Store(in.Dest, true);
      jmp(Labels_[in.B], T_NEAR);
      L(goOn);
      return true;
    }
    case opTruth: Call(in, 1, reinterpret_cast<const void*>(&TruthOf)); return true;
    case opSimpson: {
      // The general steps; an integral that ends at its start has its value
      // in Dest, checked, and goes on after its node.
      Xbyak::Label sampling;
      mov(rdi, r13);
      mov(rsi, reinterpret_cast<std::uintptr_t>(&Code_.Sites[in.A]));
      mov(rdx, rbx);
      lea(rcx, ptr[r12 + std::size_t{in.A} * sizeof(TIntegral<TComplex>)]);
      if (Checked_) CallFunction(&StartOf<TComplex, true>);
      else CallFunction(&StartOf<TComplex, false>);
      test(al, al);
      jnz(sampling, T_NEAR);
      Check();
      jmp(Labels_[Code_.Sites[in.A].After], T_NEAR);
      L(sampling);
      return true;
    }
    case opSampleDone: {
      const TIntegralSite& site = Code_.Sites[in.B];
      mov(rdi, r13);
      mov(rsi, reinterpret_cast<std::uintptr_t>(&site));
      Load(in.A, xmm0, xmm1);
      mov(rdx, rbx);
      lea(rcx, ptr[r12 + std::size_t{in.B} * sizeof(TIntegral<TComplex>)]);
      if (Checked_) CallFunction(&TakeOf<TComplex, true>);
      else CallFunction(&TakeOf<TComplex, false>);
      test(al, al);
      jnz(Labels_[site.Integrand], T_NEAR);
      return true;
    }
    case opReturn: jmp(Labels_.back(), T_NEAR); return true;
    default: break;
  }
  const TCarrier& carrier = Carriers().table[in.Op & 127];
  if (in.Op >= 128 || carrier.Function == nullptr) return false;
  Call(in, carrier.Arity, carrier.Function);
  return true;
}

bool TMachineCode<TComplex>::TBody::Emit() {
  Labels_.resize(Code_.Code.size() + 1);
  // Four registers kept and a scratch slot, or, without integrals and
  // checks, the frame's base alone and a scratch slot: the stack stays
  // 16-byte aligned either way.
  const bool lean = !Checked_ && Code_.Sites.empty();
  push(rbx);
  if (lean) {
    sub(rsp, 16);
  } else {
    push(r12);
    push(r13);
    push(r14);
    sub(rsp, 8);
    mov(r12, rsi);
    mov(r13, rdx);
  }
  mov(rbx, rdi);
  const Xbyak::Xmm values[6] = {xmm0, xmm1, xmm2, xmm3, xmm4, xmm5};
  for (int v = 0; v < 3; ++v) {
    movsd(Part(static_cast<std::uint32_t>(v), 0), values[2 * v]);
    movsd(Part(static_cast<std::uint32_t>(v), 1), values[2 * v + 1]);
  }
  for (std::size_t i = 0; i < Code_.Code.size(); ++i) {
    L(Labels_[i]);
    if (!Operation(Code_.Code[i])) return false;
  }
  L(Labels_.back());
  Load(Code_.Result, xmm0, xmm1);
  if (lean) {
    add(rsp, 16);
  } else {
    add(rsp, 8);
    pop(r14);
    pop(r13);
    pop(r12);
  }
  pop(rbx);
  ret();
  align(16);
  EmitSignMasks(*this, AbsMask_, SignMask_);
  L(DivisionBound_);
  dq(std::bit_cast<std::uint64_t>(static_cast<double>(DivisionBound)));
  dq(0);
  L(ToleranceBelow_);
  dq(std::bit_cast<std::uint64_t>(ToleranceBelow));
  dq(0);
  ready();
  setProtectModeRE();  // throws where the system refuses executable memory
  Entry_ = getCode<TComplexEntry>();
  return true;
}

template class TMachineCode<TComplex>;

}  // namespace veltrix::program
