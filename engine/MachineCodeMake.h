// What the machine code of both modes does alike around its generator: the
// table of the list's carriers, making the plain body, the checked one on
// its first use, and falling back to the interpreter where the system
// refuses executable memory. Internal to the two mode files, each of which
// gives its TBody and instantiates TMachineCode for its value.
#pragma once

#include <xbyak/xbyak.h>

#include <memory>
#include <mutex>

#include "MachineCode.h"

namespace veltrix::program {

// The carriers of an operation list's Call rows by node code: a row added
// there is called by the machine code too. A mode's file fills its table
// with VELTRIX_MACHINE_CARRIER(TValue) over its list.
struct TCarrier {
  int Arity = 0;
  const void* Function = nullptr;
};
using TCarrierTable = TCarrier[128];

template <typename TValue, int Arity>
struct TCarrierType;
template <typename TValue>
struct TCarrierType<TValue, 1> {
  using Type = TValue (*)(TValue);
};
template <typename TValue>
struct TCarrierType<TValue, 2> {
  using Type = TValue (*)(TValue, TValue);
};

#define VELTRIX_MACHINE_CARRIER_Call(TValue, Code, Arity, Carrier) \
  table[Code] = {Arity, reinterpret_cast<const void*>(              \
                            static_cast<TCarrierType<TValue, Arity>::Type>(&Carrier))};
#define VELTRIX_MACHINE_CARRIER_Own(TValue, Code, Arity, Carrier)
#define VELTRIX_MACHINE_CARRIER_Branch(TValue, Code, Arity, Carrier)
#define VELTRIX_MACHINE_CARRIER_Leaf(TValue, Code, Arity, Carrier)
#define VELTRIX_MACHINE_CARRIER_Unused(TValue, Code, Arity, Carrier)

// The integrals' steps as the machine code calls them, for both modes. The
// plain body's run holds nothing: it passes none.
template <typename TValue, bool Checked>
auto StartOf(TRun<Checked>* run, const TIntegralSite* site, TValue* f, TIntegral<TValue>* r) {
  using complex_steps::StartIntegral;
  using real_steps::StartIntegral;
  TRun<false> plain;
  if constexpr (Checked) return StartIntegral(*run, *site, f, *r);
  else return StartIntegral(plain, *site, f, *r);
}

template <typename TValue, bool Checked>
bool TakeOf(TRun<Checked>* run, const TIntegralSite* site, TValue value, TValue* f,
            TIntegral<TValue>* r) {
  using complex_steps::TakeSample;
  using real_steps::TakeSample;
  TRun<false> plain;
  if constexpr (Checked) return TakeSample(*run, *site, value, f, *r);
  else return TakeSample(plain, *site, value, f, *r);
}

// The masks of a double's magnitude and of its sign, two lanes each, at
// their labels: for andpd and xorpd with a 16-byte operand.
inline void EmitSignMasks(Xbyak::CodeGenerator& code, Xbyak::Label& magnitude, Xbyak::Label& sign) {
  code.L(magnitude);
  code.dq(0x7fffffffffffffff);
  code.dq(0x7fffffffffffffff);
  code.L(sign);
  code.dq(0x8000000000000000);
  code.dq(0x8000000000000000);
}

template <typename TValue>
TMachineCode<TValue>::TMachineCode(std::unique_ptr<TBody> plain)
    : Plain_(std::move(plain)), PlainEntry_(Plain_->Entry()) {}

template <typename TValue>
TMachineCode<TValue>::~TMachineCode() = default;

template <typename TValue>
std::unique_ptr<typename TMachineCode<TValue>::TBody> TMachineCode<TValue>::MakeBody(
    const TCode<TValue>& code, bool checked) {
  try {
    auto body = std::make_unique<TBody>(code, checked);
    if (!body->Emit()) return nullptr;
    return body;
  } catch (const Xbyak::Error&) {
    return nullptr;  // no executable memory: the interpreter runs it
  }
}

template <typename TValue>
std::shared_ptr<const TMachineCode<TValue>> TMachineCode<TValue>::Make(const TCode<TValue>& code) {
  if (code.Empty || code.Code.size() > MaxMachineCodeInstructions || MachineCodeTurnedOff())
    return nullptr;
  std::unique_ptr<TBody> plain = MakeBody(code, false);
  if (plain == nullptr) return nullptr;
  return std::shared_ptr<const TMachineCode>(new TMachineCode(std::move(plain)));
}

template <typename TValue>
bool TMachineCode<TValue>::RunChecked(const TCode<TValue>& code, TFrame<TValue>& frame,
                                      TRun<true>& run) const {
  std::call_once(CheckedMade_, [&] { Checked_ = MakeBody(code, true); });
  if (Checked_ == nullptr) return false;
  Checked_->Entry()(frame.Slots.data(), frame.Integrals.data(), &run, frame.Slots[0],
                    frame.Slots[1], frame.Slots[2]);
  return true;
}

template <typename TValue>
std::size_t TMachineCode<TValue>::Bytes() const {
  return Plain_->Bytes();
}

}  // namespace veltrix::program
