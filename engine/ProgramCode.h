// The instruction set of flat programs, internal to the engine. A node that
// computes one value from its operands keeps its own node code as its
// operation: Dest := code(A, B), A and B the slots of Child1 and Child2
// whatever the order in which they were computed. The operations from
// FirstFlowOp on steer the run or fuse two nodes.
#pragma once

#include <cstdint>

#include "Program.h"

namespace veltrix::program {

inline constexpr std::uint32_t NoSlot = 0xffffffff;
inline constexpr std::uint32_t VariableSlots = 3;  // slots 0 to 2: the three variables

enum TFlowOp : std::uint8_t {
  FirstFlowOp = 64,
  opMove = FirstFlowOp,  // Dest := A
  opJump,                // to Dest
  opJumpIfFalse,         // to Dest when A is false
  opJumpUnless,          // real mode: to Dest unless A Aux B holds (Aux a comparison code)
  opAndTest,             // when A is false: Dest := false, to B
  opOrTest,              // when A is true: Dest := true, to B
  opTruth,               // Dest := the truth of A
  opOrderTest,           // complex mode: when A is not real enough to order, fault, to B
  opSimpson,             // start integral A (its site tells the rest);
                         // Aux: its integrand holds no integral, the start samples it
  opSampleDone,          // integral B: A is the sample; the next point goes to the integrand
  opZero,                // Dest := 0 (a code no parse makes)
  opReturn,              // the end of the program
  opPowerCount,          // real mode: Dest := A ^ n for a literal exponent n, Aux = n + 16
};

// The phases of an integral, in the order its samples are taken.
enum TPhase : std::uint8_t { phLower, phUpper, phInterior };

// Builds a program from a tree without recursion, whatever the tree's height.
template <typename TValue>
TCode<TValue> Compile(const TExprNode* root);

}  // namespace veltrix::program
