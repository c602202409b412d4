// What the interpreters of both modes share around their operations: the
// checked run's flag test, the label table of the dispatch, made from the
// operation lists, the operations that only call a function of their
// operands, the integral run in place, and the entries. Internal to the
// engine; each interpreter (RealProgram.cpp, ComplexProgram.cpp) defines
// its mode's TMachine<TValue>::Run.
#pragma once

#include <array>
#include <cstddef>

#include "EvaluationMonitor.h"
#include "FpFaults.h"
#include "Operations.h"
#include "Program.h"
#include "ProgramCode.h"

namespace veltrix::program {

// The run that looks for the first unguarded fault reads the flags once each
// node, and each step of an integration, has computed its value. Out of line,
// so that the plain run's loop stays as it is.
[[gnu::noinline]] inline void CheckFlags(TFpFault& first) {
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

// The interpreter of the mode whose values are TValue.
template <typename TValue_>
struct TMachine {
  using TValue = TValue_;
  // Runs the instructions from begin on the frame. One indirect jump per
  // instruction, at the end of the one before: each operation's own jump
  // learns what usually follows it. Inner integrates in place: begin follows
  // the start of an integral whose integrand holds no integral, and the run
  // goes through the integrand once per sample, up to its sample's
  // instruction, with the integral's state in locals: the steps of
  // StartIntegral and TakeSample, in the same order, without a call or a
  // return between two samples. It never calls on, so nothing recurses.
  template <bool Checked, bool Inner = false>
  static TValue Run(const TCode<TValue>& program, TFrame<TValue>& frame,
                    const TInstruction* begin, TRun<Checked>& run, TValue value1 = {},
                    TValue value2 = {}, TValue value3 = {});
};

// The dispatch table of an interpreter: one label per node code, in code
// order, and one per flow operation, in theirs, each list made from its
// X-list so that neither can fall short; every other byte goes to other. The
// run in place takes each sample at its own label.
template <std::size_t Codes>
constexpr std::array<const void*, 128> LabelTable(const void* const (&codes)[Codes],
                                                  const void* const (&flow)[FlowOpCount],
                                                  const void* other, const void* sampleDone) {
  std::array<const void*, 128> table{};
  for (const void*& label : table) label = other;
  for (std::size_t i = 0; i < Codes; ++i) table[i] = codes[i];
  for (std::size_t i = 0; i < FlowOpCount; ++i) table[FirstFlowOp + i] = flow[i];
  table[opSampleDone] = sampleDone;
  return table;
}

// An integral whose integrand holds no integral, out of the run's loop: the
// integrand's instructions follow its start, up to its sample's instruction.
template <typename TMachine, bool Checked>
[[gnu::noinline]] void IntegrateSimple(const TCode<typename TMachine::TValue>& program,
                                       TFrame<typename TMachine::TValue>& frame,
                                       const TInstruction& start, TRun<Checked>& run) {
  IntegralBegins();
  TMachine::template Run<Checked, true>(program, frame, &start + 1, run);
  IntegralEnds();
}

template <typename TMachine, bool Checked>
typename TMachine::TValue Evaluate(const TCode<typename TMachine::TValue>& program,
                                   TFrame<typename TMachine::TValue>& frame,
                                   typename TMachine::TValue value1,
                                   typename TMachine::TValue value2,
                                   typename TMachine::TValue value3, TRun<Checked>& run) {
  frame.Fit(program);
  return TMachine::template Run<Checked, false>(program, frame, program.Code.data(), run, value1,
                                                value2, value3);
}

// The entries: an empty program yields zero; the checked run clears the flags
// first and returns the first fault it saw.
template <typename TMachine>
typename TMachine::TValue EvaluatePlain(const TCode<typename TMachine::TValue>& program,
                                        TFrame<typename TMachine::TValue>& frame,
                                        typename TMachine::TValue value1,
                                        typename TMachine::TValue value2,
                                        typename TMachine::TValue value3) {
  if (program.Empty) return {};
  TRun<false> run;
  return Evaluate<TMachine>(program, frame, value1, value2, value3, run);
}

template <typename TMachine>
TFpFault EvaluateChecked(const TCode<typename TMachine::TValue>& program,
                         TFrame<typename TMachine::TValue>& frame,
                         typename TMachine::TValue value1, typename TMachine::TValue value2,
                         typename TMachine::TValue value3) {
  ClearFpFaults();
  if (program.Empty) return TFpFault::fpNone;
  TRun<true> run;
  Evaluate<TMachine>(program, frame, value1, value2, value3, run);
  return run.First;
}

// The memory of a program's code, and that of each frame made for it.
template <typename TValue>
std::size_t CodeBytes(const TCode<TValue>& code) {
  return code.Code.size() * sizeof(TInstruction) + code.Slots.size() * sizeof(TValue) +
         code.Sites.size() * sizeof(TIntegralSite);
}

template <typename TValue>
std::size_t FrameBytes(const TCode<TValue>& code) {
  return code.Slots.size() * sizeof(TValue) + code.Sites.size() * sizeof(TIntegral<TValue>);
}

}  // namespace veltrix::program

// Pieces of the interpreters' label tables and operations, made from the
// rows of an operation list (Operations.h) and of the flow list
// (ProgramCode.h). An interpreter names its labels after the enumerators
// (rcAdd:, ccAdd:, opMove:) and has a label Other for what no program holds.
#define VELTRIX_LABEL_Call(label) &&label,
#define VELTRIX_LABEL_Own(label) &&label,
#define VELTRIX_LABEL_Branch(label) &&Other,
#define VELTRIX_LABEL_Leaf(label) &&Other,
#define VELTRIX_LABEL_Unused(label) &&Other,
#define VELTRIX_REAL_LABEL(Name, Code, Text, Arity, Form, Carrier) VELTRIX_LABEL_##Form(rc##Name)
#define VELTRIX_COMPLEX_LABEL(Name, Code, Text, Arity, Form, Carrier) \
  VELTRIX_LABEL_##Form(cc##Name)

#define VELTRIX_FLOW_LABEL_Both_Real(label) &&label,
#define VELTRIX_FLOW_LABEL_Real_Real(label) &&label,
#define VELTRIX_FLOW_LABEL_Complex_Real(label) &&Other,
#define VELTRIX_FLOW_LABEL_Both_Complex(label) &&label,
#define VELTRIX_FLOW_LABEL_Real_Complex(label) &&Other,
#define VELTRIX_FLOW_LABEL_Complex_Complex(label) &&label,
#define VELTRIX_REAL_FLOW_LABEL(Name, Modes) VELTRIX_FLOW_LABEL_##Modes##_Real(op##Name)
#define VELTRIX_COMPLEX_FLOW_LABEL(Name, Modes) VELTRIX_FLOW_LABEL_##Modes##_Complex(op##Name)

// A Call row's operation: its label, then Dest := Carrier(operands), checked.
// The interpreter defines VELTRIX_SET(value) and the operands VELTRIX_A and
// VELTRIX_B (the slots of A and B).
#define VELTRIX_OPERANDS_1(Carrier) Carrier(VELTRIX_A)
#define VELTRIX_OPERANDS_2(Carrier) Carrier(VELTRIX_A, VELTRIX_B)
#define VELTRIX_CALL_Call(label, Arity, Carrier) \
  label:                                         \
  VELTRIX_SET(check(VELTRIX_OPERANDS_##Arity(Carrier)));
#define VELTRIX_CALL_Own(label, Arity, Carrier)
#define VELTRIX_CALL_Branch(label, Arity, Carrier)
#define VELTRIX_CALL_Leaf(label, Arity, Carrier)
#define VELTRIX_CALL_Unused(label, Arity, Carrier)
#define VELTRIX_REAL_CALL(Name, Code, Text, Arity, Form, Carrier) \
  VELTRIX_CALL_##Form(rc##Name, Arity, Carrier)
#define VELTRIX_COMPLEX_CALL(Name, Code, Text, Arity, Form, Carrier) \
  VELTRIX_CALL_##Form(cc##Name, Arity, Carrier)
