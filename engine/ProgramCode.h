// The instruction set of flat programs, internal to the engine. A node that
// computes one value from its operands keeps its own node code as its
// operation: Dest := code(A, B), A and B the slots of Child1 and Child2
// whatever the order in which they were computed. The operations from
// FirstFlowOp on steer the run or fuse two nodes.
#pragma once

#include <cstdint>
#include <iterator>

#include "Operations.h"
#include "Program.h"

namespace veltrix::program {

inline constexpr std::uint32_t NoSlot = 0xffffffff;
inline constexpr std::uint32_t VariableSlots = 3;  // slots 0 to 2: the three variables

// The flow operations, in their order from FirstFlowOp: X(Name, Modes), the
// modes that have it (Both, Real, Complex).
#define VELTRIX_FLOW_OPERATIONS(X)                                                         \
  X(Move, Both)        /* Dest := A */                                                     \
  X(Jump, Both)        /* to Dest */                                                       \
  X(JumpIfFalse, Both) /* to Dest when A is false */                                       \
  X(JumpUnless, Real)  /* to Dest unless A Aux B holds (Aux a comparison code) */          \
  X(AndTest, Both)     /* when A is false: Dest := false, to B */                          \
  X(OrTest, Both)      /* when A is true: Dest := true, to B */                            \
  X(Truth, Both)       /* Dest := the truth of A */                                        \
  X(OrderTest, Complex) /* when A is not real enough to order, fault, to B */              \
  X(Simpson, Both)     /* start integral A (its site tells the rest); Aux: its integrand   \
                          holds no integral, the start samples it */                       \
  X(SampleDone, Both)  /* integral B: A is the sample; the next point goes to the         \
                          integrand */                                                     \
  X(Zero, Both)        /* Dest := 0 (a code no parse makes) */                             \
  X(Return, Both)      /* the end of the program */                                        \
  X(PowerCount, Real)  /* Dest := A ^ n for a literal exponent n, Aux = n + 16 */

inline constexpr std::uint8_t FirstFlowOp = 64;

#define VELTRIX_FLOW_INDEX(Name, Modes) fi##Name,
enum TFlowIndex : std::uint8_t { VELTRIX_FLOW_OPERATIONS(VELTRIX_FLOW_INDEX) FlowOpCount };
#undef VELTRIX_FLOW_INDEX

#define VELTRIX_FLOW_OP(Name, Modes) op##Name = FirstFlowOp + fi##Name,
enum TFlowOp : std::uint8_t { VELTRIX_FLOW_OPERATIONS(VELTRIX_FLOW_OP) };
#undef VELTRIX_FLOW_OP

// The node codes and the flow operations share one byte, below 128.
static_assert(std::size(RealOperations) <= FirstFlowOp &&
              std::size(ComplexOperations) <= FirstFlowOp && FirstFlowOp + FlowOpCount <= 128);

// The phases of an integral, in the order its samples are taken.
enum TPhase : std::uint8_t { phLower, phUpper, phInterior };

// Builds a program from a tree without recursion, whatever the tree's height.
template <typename TValue>
TCode<TValue> Compile(const TExprNode* root);

}  // namespace veltrix::program
