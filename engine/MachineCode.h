// Machine code for programs of both modes, internal to the engine. Each program
// is compiled once more, from its instructions into x86-64 code that does
// what the interpreter does for each of them, operation for operation: in
// real mode the arithmetic on the x87 unit with every result stored to its
// double slot and the division and the square root inline behind their
// guards; every other function of the operation list called where the
// interpreter calls it, and the flow operations as jumps. The code takes the frame (and the run's
// state) as arguments and writes nothing else, so one program's code runs on
// many threads at once. The checked run, which reads the flags after each
// node, is a second body, made on its first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Program.h"
#include "ProgramCode.h"
#include "ProgramRun.h"

namespace veltrix::program {

// The machine code of a program of either mode (TValue double or TComplex);
// each mode's file gives its TBody, the generator of its code.
template <typename TValue>
class TMachineCode {
 public:
  using TEntry = TEntryOf<TValue>;

  // The code of a program, or none: VELTRIX_JIT=0, a program beyond
  // MaxMachineCodeInstructions, an operation it has no code for, or
  // executable memory refused.
  static std::shared_ptr<const TMachineCode> Make(const TCode<TValue>& code);
  ~TMachineCode();

  // Runs the program on a frame made for it, the values going to the
  // variables' slots, and returns the root's value. The plain body takes
  // no run state (nullptr will do).
  TValue RunPlain(TFrame<TValue>& frame, TValue value1, TValue value2, TValue value3) const {
    return PlainEntry_(frame.Slots.data(), frame.Integrals.data(), nullptr, value1, value2, value3);
  }
  TEntry PlainEntry() const { return PlainEntry_; }
  // The checked run; false when its code cannot be made (the interpreter
  // runs it then).
  bool RunChecked(const TCode<TValue>& code, TFrame<TValue>& frame, TRun<true>& run) const;
  std::size_t Bytes() const;

  class TBody;

 private:
  explicit TMachineCode(std::unique_ptr<TBody> plain);
  static std::unique_ptr<TBody> MakeBody(const TCode<TValue>& code, bool checked);

  std::unique_ptr<TBody> Plain_;
  TEntry PlainEntry_;
  mutable std::once_flag CheckedMade_;
  mutable std::unique_ptr<TBody> Checked_;
};

// A program's runs in either mode, on its machine code where it has one and
// on the interpreter otherwise; the frame is fitted to the program first.
template <typename TValue>
TValue RunFitting(const TCode<TValue>& code, const TMachineCode<TValue>* machine,
                  TFrame<TValue>& frame, TValue value1, TValue value2, TValue value3) {
  if (machine != nullptr) {
    frame.Fit(code);
    return machine->RunPlain(frame, value1, value2, value3);
  }
  return EvaluatePlain<TMachine<TValue>>(code, frame, value1, value2, value3);
}

// The first fault of one evaluation, by the checked run.
template <typename TValue>
TFpFault FirstFaultOf(const TCode<TValue>& code, const TMachineCode<TValue>* machine,
                      TFrame<TValue>& frame, TValue value1, TValue value2, TValue value3) {
  if (machine != nullptr) {
    ClearFpFaults();
    frame.Fit(code);
    frame.Slots[0] = value1;
    frame.Slots[1] = value2;
    frame.Slots[2] = value3;
    TRun<true> run;
    if (machine->RunChecked(code, frame, run)) return run.First;
  }
  return EvaluateChecked<TMachine<TValue>>(code, frame, value1, value2, value3);
}

// Whether VELTRIX_JIT=0 turns machine code off.
bool MachineCodeTurnedOff();

// The interpreters' steps that the machine code calls (RealProgram.cpp,
// ComplexProgram.cpp).
namespace real_steps {
bool Compare(std::uint8_t code, double x, double y);
template <bool Checked>
void StartIntegral(TRun<Checked>& run, const TIntegralSite& site, double* f, TIntegral<double>& r);
template <bool Checked>
bool TakeSample(TRun<Checked>& run, const TIntegralSite& site, double value, double* f,
                TIntegral<double>& r);
}  // namespace real_steps

namespace complex_steps {
TComplex Ordering(std::uint8_t code, TComplex z, TComplex w);
template <bool Checked>
bool StartIntegral(TRun<Checked>& run, const TIntegralSite& site, TComplex* f,
                   TIntegral<TComplex>& r);
template <bool Checked>
bool TakeSample(TRun<Checked>& run, const TIntegralSite& site, TComplex value, TComplex* f,
                TIntegral<TComplex>& r);
}  // namespace complex_steps

}  // namespace veltrix::program
