// Flat programs: a tree compiled once into register code that the evaluators
// of both modes run without recursion. Every call runs every node's
// arithmetic again, in the order of the tree's evaluation; nothing is folded
// or kept between calls.
//
// A program is the code alone (its instructions, literals and integral
// sites) and never changes once compiled, so any number of threads may
// evaluate one program at once. What a call writes lives in a frame: the
// variables, a copy of the literals beside them, the intermediate values and
// the state of each integral. Each thread evaluates with its own frame, so a
// call allocates nothing and integrals nest inside one call on the same
// frame. A frame fits any program: given another program than the one it
// last served, it is made anew for it (an allocation, on that call only).
// A program is also compiled to machine code, which takes the frame as its
// argument and so runs on many threads at once like the instructions.
//
// The calls without a frame use one that the program keeps for them, made
// at the first such call: they are for one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Complex.h"
#include "ExprTree.h"
#include "FpFaults.h"

namespace veltrix {

namespace program {

// One instruction: an operation on frame slots A and B into slot Dest, a
// jump, or a step of an integral. Sixteen bytes, four to a cache line; what
// an integral needs beyond that is in its TIntegralSite. A jump that stores
// nothing keeps its target in Dest; the tests of "&" and "|", which store,
// keep it in B (ProgramCode.h tells each operation's fields).
struct TInstruction {
  std::uint8_t Op = 0;
  std::uint8_t Aux = 0;
  std::uint32_t A = 0, B = 0;
  std::uint32_t Dest = 0;
};
static_assert(sizeof(TInstruction) == 16);

// Where a "simpson" node's integral takes its values from and goes to: the
// slots of the limits, the count, the variable (NoSlot for a constant) and
// the node's value, the integrand's first instruction and the instruction
// after the node's.
struct TIntegralSite {
  std::uint32_t Lower = 0, Upper = 0, Count = 0, Variable = 0;
  std::uint32_t Dest = 0;
  std::uint32_t Integrand = 0, After = 0;
};

// The state of one integral while its integrand is sampled; each "simpson"
// node has its own, since a node never runs inside its own integrand.
template <typename TValue>
struct TIntegral {
  TValue Lower{}, Upper{}, Count{}, Saved{};
  double Step = 0, Sum = 0, AtLower = 0;
  std::int64_t K = 0, Last = 0;
  std::uint8_t Phase = 0;
};

// The code of a program, never written once compiled.
template <typename TValue>
struct TCode {
  std::vector<TInstruction> Code;
  // The first image of every frame: 0 to 2 the variables, then the literals,
  // then the intermediates (zero).
  std::vector<TValue> Slots;
  std::vector<TIntegralSite> Sites;  // one per integral
  std::uint32_t Result = 0;  // the slot of the root's value
  std::uint64_t Serial = 0;  // which compile made it; never 0
  bool Empty = true;
};

// What one call writes: the slots and an integral state per site.
template <typename TValue>
struct TFrame {
  std::vector<TValue> Slots;
  std::vector<TIntegral<TValue>> Integrals;
  std::uint64_t Serial = 0;  // the code it was made for; 0 for none yet

  // Made anew when the code is not the one it was made for.
  void Fit(const TCode<TValue>& code) {
    if (Serial == code.Serial) [[likely]]
      return;
    Slots = code.Slots;
    Integrals.assign(code.Sites.size(), TIntegral<TValue>{});
    Serial = code.Serial;
  }
  std::size_t Bytes() const {
    return Slots.size() * sizeof(TValue) + Integrals.size() * sizeof(TIntegral<TValue>);
  }
};

// A program's machine code (MachineCode.h), shared by its copies, and its
// entry: the values go to slots 0 to 2, the root's value comes back.
template <typename TValue>
class TMachineCode;
using TRealMachineCode = TMachineCode<double>;
using TComplexMachineCode = TMachineCode<TComplex>;
template <typename TValue>
using TEntryOf = TValue (*)(TValue* slots, TIntegral<TValue>* integrals, void* run, TValue value1,
                            TValue value2, TValue value3);
using TRealEntry = TEntryOf<double>;
using TComplexEntry = TEntryOf<TComplex>;

}  // namespace program

// How a compiled program runs: as machine code where it can (the default),
// or always on the interpreter.
enum class TRunKind : std::uint8_t { MachineCode, Interpreter };

class TRealProgram;
class TComplexProgram;

// The working memory of evaluations of real-mode programs, for one thread.
class TRealFrame {
 public:
  TRealFrame() = default;
  explicit TRealFrame(const TRealProgram& program);
  // The memory it holds.
  std::size_t Bytes() const { return Frame_.Bytes(); }

 private:
  friend class TRealProgram;
  friend double EvaluateReal(const TRealProgram& program, TRealFrame& frame, double value1,
                             double value2, double value3);
  friend double EvaluateRealFitting(const TRealProgram& program, TRealFrame& frame,
                                    double value1, double value2, double value3);
  friend TFpFault FirstFaultReal(const TRealProgram& program, TRealFrame& frame, double value1,
                                 double value2, double value3);
  program::TFrame<double> Frame_;
};

class TComplexFrame {
 public:
  TComplexFrame() = default;
  explicit TComplexFrame(const TComplexProgram& program);
  std::size_t Bytes() const { return Frame_.Bytes(); }

 private:
  friend class TComplexProgram;
  friend TComplex EvaluateComplex(const TComplexProgram& program, TComplexFrame& frame,
                                  TComplex value1, TComplex value2, TComplex value3);
  friend TComplex EvaluateComplexFitting(const TComplexProgram& program, TComplexFrame& frame,
                                         TComplex value1, TComplex value2, TComplex value3);
  friend TFpFault FirstFaultComplex(const TComplexProgram& program, TComplexFrame& frame,
                                    TComplex value1, TComplex value2, TComplex value3);
  program::TFrame<TComplex> Frame_;
};

// A compiled real-mode tree; an empty one has no value of its own.
class TRealProgram {
 public:
  bool Empty() const { return Code_.Empty; }
  std::size_t InstructionCount() const { return Code_.Code.size(); }
  // The memory of its code, and that of each frame made for it.
  std::size_t CodeBytes() const;
  std::size_t FrameBytes() const;
  // Whether it runs as machine code, and the bytes of that code.
  bool RunsMachineCode() const { return Machine_ != nullptr; }
  // Whether it holds a "simpson" node, whose samples multiply its work.
  bool HoldsIntegral() const { return !Code_.Sites.empty(); }
  std::size_t MachineCodeBytes() const;

 private:
  friend class TRealFrame;
  friend TRealProgram CompileReal(const TExprNode* root, TRunKind kind);
  friend double EvaluateReal(const TRealProgram& program, TRealFrame& frame, double value1,
                             double value2, double value3);
  friend double EvaluateReal(TRealProgram& program, double value1, double value2, double value3);
  friend double EvaluateRealFitting(const TRealProgram& program, TRealFrame& frame,
                                    double value1, double value2, double value3);
  friend TFpFault FirstFaultReal(const TRealProgram& program, TRealFrame& frame, double value1,
                                 double value2, double value3);
  friend TFpFault FirstFaultReal(TRealProgram& program, double value1, double value2,
                                 double value3);
  program::TCode<double> Code_;
  std::shared_ptr<const program::TRealMachineCode> Machine_;  // none: the interpreter runs it
  program::TRealEntry Entry_ = nullptr;                        // Machine_'s, while it has one
  TRealFrame Own_;  // the frame of the calls without one
};

class TComplexProgram {
 public:
  bool Empty() const { return Code_.Empty; }
  std::size_t InstructionCount() const { return Code_.Code.size(); }
  std::size_t CodeBytes() const;
  std::size_t FrameBytes() const;
  bool HoldsIntegral() const { return !Code_.Sites.empty(); }
  bool RunsMachineCode() const { return Machine_ != nullptr; }
  std::size_t MachineCodeBytes() const;

 private:
  friend class TComplexFrame;
  friend TComplexProgram CompileComplex(const TExprNode* root, TRunKind kind);
  friend TComplex EvaluateComplex(const TComplexProgram& program, TComplexFrame& frame,
                                  TComplex value1, TComplex value2, TComplex value3);
  friend TComplex EvaluateComplexFitting(const TComplexProgram& program, TComplexFrame& frame,
                                         TComplex value1, TComplex value2, TComplex value3);
  friend TComplex EvaluateComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                                  TComplex value3);
  friend TFpFault FirstFaultComplex(const TComplexProgram& program, TComplexFrame& frame,
                                    TComplex value1, TComplex value2, TComplex value3);
  friend TFpFault FirstFaultComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                                    TComplex value3);
  program::TCode<TComplex> Code_;
  std::shared_ptr<const program::TComplexMachineCode> Machine_;
  program::TComplexEntry Entry_ = nullptr;
  TComplexFrame Own_;
};

// The tree of a parse without messages (or an empty root). The program
// refers to nothing of the tree afterwards. A program runs as machine
// code unless the kind says otherwise, VELTRIX_JIT=0 is set, the program is
// longer than MaxMachineCodeInstructions, or the system refuses executable
// memory; the interpreter runs it then, with the same values, messages and
// faults to the bit.
inline constexpr std::size_t MaxMachineCodeInstructions = 50000;
TRealProgram CompileReal(const TExprNode* root, TRunKind kind = TRunKind::MachineCode);
TComplexProgram CompileComplex(const TExprNode* root, TRunKind kind = TRunKind::MachineCode);

// The value of the program's tree for the three values of its variables.
// Guarded faults go to EvalError, which is neither cleared nor read; an empty
// program yields zero.
// The rest of EvaluateReal: a frame to be made for the program, or the
// interpreter.
double EvaluateRealFitting(const TRealProgram& program, TRealFrame& frame, double value1,
                           double value2, double value3);
// Inline, so that machine code on a frame made for it is one call away.
inline double EvaluateReal(const TRealProgram& program, TRealFrame& frame, double value1,
                           double value2, double value3) {
  program::TFrame<double>& f = frame.Frame_;
  if (program.Entry_ != nullptr && f.Serial == program.Code_.Serial) [[likely]]
    return program.Entry_(f.Slots.data(), f.Integrals.data(), nullptr, value1, value2, value3);
  return EvaluateRealFitting(program, frame, value1, value2, value3);
}
TComplex EvaluateComplexFitting(const TComplexProgram& program, TComplexFrame& frame,
                                TComplex value1, TComplex value2, TComplex value3);
inline TComplex EvaluateComplex(const TComplexProgram& program, TComplexFrame& frame,
                                TComplex value1, TComplex value2, TComplex value3) {
  program::TFrame<TComplex>& f = frame.Frame_;
  if (program.Entry_ != nullptr && f.Serial == program.Code_.Serial) [[likely]]
    return program.Entry_(f.Slots.data(), f.Integrals.data(), nullptr, value1, value2, value3);
  return EvaluateComplexFitting(program, frame, value1, value2, value3);
}

// Evaluate once more, testing the flags after every node's operation, and
// return the first of the three unguarded faults to appear (fpNone when none
// does). It clears the flags first and may leave them set; it changes
// EvalError as an evaluation does.
TFpFault FirstFaultReal(const TRealProgram& program, TRealFrame& frame, double value1,
                        double value2, double value3);
TFpFault FirstFaultComplex(const TComplexProgram& program, TComplexFrame& frame, TComplex value1,
                           TComplex value2, TComplex value3);

// The same on the program's own frame: one thread at a time.
inline double EvaluateReal(TRealProgram& program, double value1, double value2, double value3) {
  return EvaluateReal(program, program.Own_, value1, value2, value3);
}
inline TComplex EvaluateComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                                TComplex value3) {
  return EvaluateComplex(program, program.Own_, value1, value2, value3);
}
TFpFault FirstFaultReal(TRealProgram& program, double value1, double value2, double value3);
TFpFault FirstFaultComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                           TComplex value3);

}  // namespace veltrix
