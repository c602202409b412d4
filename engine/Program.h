// Flat programs: a tree compiled once into register code that the evaluators
// of both modes run without recursion. Every call runs every node's
// arithmetic again, in the order of the tree's evaluation; nothing is folded
// or kept between calls. A program owns its working frame (the variables, the
// literals and the intermediate values), so a call allocates nothing; one
// program is evaluated by one thread at a time (compile one per thread), and
// integrals nest inside one call on the same frame.
#pragma once

#include <cstdint>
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

template <typename TValue>
struct TCode {
  std::vector<TInstruction> Code;
  std::vector<TValue> Frame;  // 0 to 2: the variables; then literals; then intermediates
  std::vector<TIntegral<TValue>> Integrals;
  std::vector<TIntegralSite> Sites;  // one per integral, as Integrals
  std::uint32_t Result = 0;  // the slot of the root's value
  bool Empty = true;
};

}  // namespace program

// A compiled real-mode tree; an empty one has no value of its own.
class TRealProgram {
 public:
  bool Empty() const { return Code_.Empty; }
  std::size_t InstructionCount() const { return Code_.Code.size(); }

 private:
  friend TRealProgram CompileReal(const TExprNode* root);
  friend double EvaluateReal(TRealProgram& program, double value1, double value2, double value3);
  friend TFpFault FirstFaultReal(TRealProgram& program, double value1, double value2,
                                 double value3);
  program::TCode<double> Code_;
};

class TComplexProgram {
 public:
  bool Empty() const { return Code_.Empty; }
  std::size_t InstructionCount() const { return Code_.Code.size(); }

 private:
  friend TComplexProgram CompileComplex(const TExprNode* root);
  friend TComplex EvaluateComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                                  TComplex value3);
  friend TFpFault FirstFaultComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                                    TComplex value3);
  program::TCode<TComplex> Code_;
};

// The tree of a parse without messages (or an empty root). The program
// refers to nothing of the tree afterwards.
TRealProgram CompileReal(const TExprNode* root);
TComplexProgram CompileComplex(const TExprNode* root);

// The value of the program's tree for the three values of its variables.
// Guarded faults go to EvalError, which is neither cleared nor read; an empty
// program yields zero.
double EvaluateReal(TRealProgram& program, double value1, double value2, double value3);
TComplex EvaluateComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                         TComplex value3);

// Evaluate once more, testing the flags after every node's operation, and
// return the first of the three unguarded faults to appear (fpNone when none
// does). It clears the flags first and may leave them set; it changes
// EvalError as an evaluation does.
TFpFault FirstFaultReal(TRealProgram& program, double value1, double value2, double value3);
TFpFault FirstFaultComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                           TComplex value3);

}  // namespace veltrix
