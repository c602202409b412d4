// The machine code of complex-mode programs, made with xbyak as the real
// mode's is (RealMachineCode.cpp): the frame's base in rbx, the integral
// states in r12, the run's state in r13. A value is two doubles, passed and
// returned in two xmm registers. Every operation is a call of its function
// (the list's carrier, or the interpreter's own expression as a helper), its
// value stored part by part and checked where the interpreter checks it;
// the flow operations are jumps, and every integral takes the general steps.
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

template <bool Checked>
bool StartOf(TRun<Checked>* run, const TIntegralSite* site, TComplex* f, TIntegral<TComplex>* r) {
  TRun<false> plain;
  if constexpr (Checked) return complex_steps::StartIntegral(*run, *site, f, *r);
  else return complex_steps::StartIntegral(plain, *site, f, *r);
}

template <bool Checked>
bool TakeOf(TRun<Checked>* run, const TIntegralSite* site, TComplex value, TComplex* f,
            TIntegral<TComplex>* r) {
  TRun<false> plain;
  if constexpr (Checked) return complex_steps::TakeSample(*run, *site, value, f, *r);
  else return complex_steps::TakeSample(plain, *site, value, f, *r);
}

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
  bool Operation(const TInstruction& in);

  const TCode<TComplex>& Code_;
  const bool Checked_;
  std::vector<Xbyak::Label> Labels_;
  TComplexEntry Entry_ = nullptr;
};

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
      if (Checked_) CallFunction(&StartOf<true>);
      else CallFunction(&StartOf<false>);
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
      if (Checked_) CallFunction(&TakeOf<true>);
      else CallFunction(&TakeOf<false>);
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
  push(rbx);
  push(r12);
  push(r13);
  push(r14);
  sub(rsp, 8);
  mov(rbx, rdi);
  mov(r12, rsi);
  mov(r13, rdx);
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
  add(rsp, 8);
  pop(r14);
  pop(r13);
  pop(r12);
  pop(rbx);
  ret();
  ready();
  setProtectModeRE();  // throws where the system refuses executable memory
  Entry_ = getCode<TComplexEntry>();
  return true;
}

template class TMachineCode<TComplex>;

}  // namespace veltrix::program
