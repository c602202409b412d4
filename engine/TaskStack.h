// The compiler's pending work: a task per node whose instructions are not
// all emitted yet, kept on a stack whose only working entry is the top one.
// Internal to the program compiler (ProgramCompiler.cpp).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "BlockStack.h"
#include "ExprTree.h"
#include "ProgramCode.h"

namespace veltrix::program {

// A node being compiled. Slot[0] to Slot[3] hold the slots of Child1 to
// Child4 once computed.
struct TTask {
  const TExprNode* Node = nullptr;
  std::uint32_t Level = 0;  // the depth of the node's own intermediate slot
  std::uint8_t Step = 0;
  std::uint8_t Pending = 0;  // the operand a started child delivers to
  std::uint32_t Slot[4] = {NoSlot, NoSlot, NoSlot, NoSlot};
  std::uint32_t Held = 0;  // intermediate slots its computed operands hold
  std::uint32_t Jump = 0;  // an instruction whose target is still to be set
  std::uint32_t Result = NoSlot;
};

// The tasks still to finish. Only the top one is worked on: every other
// waits for the child above it and is kept packed, its node, level and
// step with only the fields that differ from a fresh task's. A chain of a
// million terms keeps a million tasks at 16 to 20 bytes each.
class TTaskStack {
 public:
  bool empty() const { return Size_ == 0; }
  std::size_t size() const { return Size_; }
  // The compiler reaches only the top task: after it starts a child it
  // returns before it looks at its own task again.
  TTask& operator[]([[maybe_unused]] std::size_t index) {
    assert(index + 1 == Size_);
    return Top_;
  }
  TTask& back() { return Top_; }
  void push_back(const TTask& task) {
    if (Size_ > 0) Pack();
    Top_ = task;
    ++Size_;
  }
  void pop_back() {
    if (--Size_ > 0) Unpack();
  }

 private:
  struct TPacked {
    const TExprNode* Node;
    std::uint32_t Level;
    std::uint8_t Step, Pending;
    std::uint8_t Stored;  // one bit for each field kept in Fields_
  };

  static constexpr TTask Fresh{};

  // Slot[0] to Slot[3], Held, Jump and Result, in this order, each kept
  // only when it differs from a fresh task's.
  void Pack() {
    TPacked packed{Top_.Node, Top_.Level, Top_.Step, Top_.Pending, 0};
    std::uint8_t bit = 1;
    const auto keep = [&](std::uint32_t value, std::uint32_t fresh) {
      if (value != fresh) {
        packed.Stored |= bit;
        Fields_.push_back(value);
      }
      bit = static_cast<std::uint8_t>(bit << 1);
    };
    for (int k = 0; k < 4; ++k) keep(Top_.Slot[k], Fresh.Slot[k]);
    keep(Top_.Held, Fresh.Held);
    keep(Top_.Jump, Fresh.Jump);
    keep(Top_.Result, Fresh.Result);
    Packed_.push_back(packed);
  }
  void Unpack() {
    const TPacked packed = Packed_.back();
    Packed_.pop_back();
    Top_ = Fresh;
    Top_.Node = packed.Node;
    Top_.Level = packed.Level;
    Top_.Step = packed.Step;
    Top_.Pending = packed.Pending;
    if (packed.Stored == 0) return;
    std::uint8_t bit = 1 << 7;
    const auto take = [&](std::uint32_t& field) {
      bit = static_cast<std::uint8_t>(bit >> 1);
      if ((packed.Stored & bit) != 0) {
        field = Fields_.back();
        Fields_.pop_back();
      }
    };
    take(Top_.Result);
    take(Top_.Jump);
    take(Top_.Held);
    for (int k = 3; k >= 0; --k) take(Top_.Slot[k]);
  }

  TTask Top_;
  TBlockStack<TPacked> Packed_;
  TBlockStack<std::uint32_t> Fields_;
  std::size_t Size_ = 0;
};

}  // namespace veltrix::program
