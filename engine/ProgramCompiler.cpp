// The compiler of flat programs for both modes. It walks the tree with a
// stack of its own, so chains of any length compile; each node becomes the
// instructions that compute it, in the order in which the tree evaluation
// computes the nodes: real mode from left to right, complex mode right to
// left for the arithmetic and the two-argument functions. A variable, a
// constant or a literal is no instruction: the operation that needs it reads
// its slot. Intermediate values take the slots of a stack whose depth is
// known when the program is built.
#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cmath>
#include <type_traits>
#include <vector>

#include "EvaluatorCore.h"
#include "ExprTree.h"
#include "ProgramCode.h"
#include "RealFunctions.h"
#include "TaskStack.h"

namespace veltrix::program {

namespace {

// What differs between the modes' trees.
struct TRealTraits {
  static constexpr bool Complex = false;
  static constexpr const auto& Operations = RealOperations;
  static constexpr std::uint8_t If = rcIf, Simpson = rcSimpson, And = rcAnd, Or = rcOr;
  static constexpr std::uint8_t Plus = rcPlus, Number = rcNumber;
  static constexpr std::uint8_t Var1 = rcVar1, Var3 = rcVar3;
  static bool IsConstant(std::uint8_t code) { return code == rcPi || code == rcE; }
  static double ConstantValue(std::uint8_t code) {
    return code == rcPi ? evaluator::ShortPi : evaluator::ShortE;
  }
  static double LiteralValue(const TExprNode* node) { return node->Value.Real; }
  // Every node evaluates its operands from left to right.
  static bool RightFirst(std::uint8_t) { return false; }
};

struct TComplexTraits {
  static constexpr bool Complex = true;
  static constexpr const auto& Operations = ComplexOperations;
  static constexpr std::uint8_t If = ccIf, Simpson = ccSimpson, And = ccAnd, Or = ccOr;
  static constexpr std::uint8_t Plus = ccPlus, Number = ccNumber;
  static constexpr std::uint8_t Var1 = ccVar1, Var3 = ccVar3;
  static bool IsConstant(std::uint8_t code) { return code == ccPi || code == ccI || code == ccE; }
  static TComplex ConstantValue(std::uint8_t code) {
    if (code == ccI) return {0, 1};
    return {code == ccPi ? evaluator::ShortPi : evaluator::ShortE, 0};
  }
  static TComplex LiteralValue(const TExprNode* node) { return node->Value.Complex; }
  // The arithmetic and the two-argument functions take their right operand
  // first; equality, the logical operators and the comparisons their left.
  static bool RightFirst(std::uint8_t code) {
    return (code >= ccMin && code <= ccLogX) || (code >= ccAdd && code <= ccPower);
  }
};

// Each compile's code has its own number, so that a frame knows whether it
// was made for the code it is given; 0 is no code's.
std::atomic<std::uint64_t> NextSerial{1};

// Intermediate slots are numbered by stack depth while the program is built
// and placed above the literals at the end.
constexpr std::uint32_t TempFlag = 0x80000000;

template <typename Traits, typename TValue>
class TCompiler {
 public:
  TCode<TValue> Run(const TExprNode* root) {
    Code_.Slots.assign(VariableSlots, TValue{});
    Code_.Serial = NextSerial.fetch_add(1, std::memory_order_relaxed);
    Code_.Empty = root == nullptr;
    if (root == nullptr) return std::move(Code_);
    std::uint32_t result = NoSlot;
    if (!Start(root, 0, result)) {
      while (!Tasks_.empty()) {
        const std::size_t top = Tasks_.size() - 1;
        if (!Advance(top)) continue;  // a child was started
        const std::uint32_t value = Tasks_[top].Result;
        Tasks_.pop_back();
        if (Tasks_.empty()) {
          result = value;
        } else {
          TTask& parent = Tasks_.back();
          parent.Slot[parent.Pending] = value;
        }
      }
    }
    Emit({.Op = opReturn});  // so that the run needs no test of its own for the end
    const std::uint32_t base = static_cast<std::uint32_t>(Code_.Slots.size());
    const auto place = [base](std::uint32_t& slot) {
      if (IsTemp(slot)) slot = base + (slot & ~TempFlag);
    };
    // Jump targets and integral numbers never carry the flag.
    for (TInstruction& in : Code_.Code) {
      for (std::uint32_t* slot : {&in.A, &in.B, &in.Dest}) place(*slot);
    }
    for (TIntegralSite& site : Code_.Sites) {
      for (std::uint32_t* slot : {&site.Lower, &site.Upper, &site.Count, &site.Dest}) place(*slot);
    }
    place(result);
    Code_.Result = result;
    Code_.Slots.resize(base + Depth_, TValue{});
    return std::move(Code_);
  }

 private:
  // Slot[0] to Slot[3] hold Child1 to Child4. The operands of a comparison
  // fused into its "if" take the places of the condition, which then has no
  // value of its own, and of the fourth argument, which "if" has not: a
  // chain of a million terms keeps a million tasks, so each byte counts.
  static constexpr int CompareLeft = 0, CompareRight = 3;

  static bool IsLeaf(std::uint8_t code) {
    return code == Traits::Number || Traits::IsConstant(code) ||
           (code >= Traits::Var1 && code <= Traits::Var3);
  }

  std::uint32_t LeafSlot(const TExprNode* node) {
    const std::uint8_t code = node->Code;
    if (code >= Traits::Var1 && code <= Traits::Var3) return code - Traits::Var1;
    if (code == Traits::Number) return NewSlot(Traits::LiteralValue(node));
    std::uint32_t& shared = Constants_[ConstantIndex(code)];
    if (shared == NoSlot) shared = NewSlot(Traits::ConstantValue(code));
    return shared;
  }

  static std::size_t ConstantIndex(std::uint8_t code) {
    if constexpr (Traits::Complex) return code == ccPi ? 0 : code == ccI ? 1 : 2;
    else return code == rcPi ? 0 : 1;
  }

  std::uint32_t NewSlot(TValue value) {
    Code_.Slots.push_back(value);
    return static_cast<std::uint32_t>(Code_.Slots.size() - 1);
  }

  std::uint32_t Temp(std::uint32_t level) {
    if (level + 1 > Depth_) Depth_ = level + 1;
    return TempFlag | level;
  }
  static bool IsTemp(std::uint32_t slot) { return slot != NoSlot && (slot & TempFlag) != 0; }

  // A leaf delivers its slot at once (true); any other node becomes a task.
  bool Start(const TExprNode* node, std::uint32_t level, std::uint32_t& slot) {
    if (IsLeaf(node->Code)) {
      slot = LeafSlot(node);
      return true;
    }
    TTask task;
    task.Node = node;
    task.Level = level;
    Tasks_.push_back(task);
    return false;
  }

  // Starts a child of the task at the next free depth, to deliver into
  // Slot[index]; true when its slot is known already.
  bool Operand(std::size_t t, int index, const TExprNode* child) {
    Tasks_[t].Pending = static_cast<std::uint8_t>(index);
    std::uint32_t slot = NoSlot;
    const bool ready = Start(child, Tasks_[t].Level + Tasks_[t].Held, slot);
    if (ready) Tasks_[t].Slot[index] = slot;
    return ready;
  }
  bool Operand(std::size_t t, int index) {
    return Operand(t, index, (&Tasks_[t].Node->Child1)[index]);
  }

  // A computed operand holds its slot while its siblings are computed.
  void Hold(std::size_t t, int index) {
    if (IsTemp(Tasks_[t].Slot[index])) ++Tasks_[t].Held;
  }

  std::uint32_t Emit(const TInstruction& in) {
    // Each pending task emits at least one instruction more: a chain of a
    // million terms, all pending before its first instruction, gets its
    // room at once instead of growing by copies.
    std::vector<TInstruction>& code = Code_.Code;
    if (code.size() == code.capacity()) {
      code.reserve(std::max(2 * code.size(), code.size() + Tasks_.size() + 1));
    }
    code.push_back(in);
    return static_cast<std::uint32_t>(code.size() - 1);
  }
  std::uint32_t Here() const { return static_cast<std::uint32_t>(Code_.Code.size()); }

  // One step of the task's script; true when the node is compiled and its
  // Result set, false when it waits for a child just started.
  bool Advance(std::size_t t) {
    const std::uint8_t code = Tasks_[t].Node->Code;
    if (code == Traits::If) return AdvanceIf(t);
    if (code == Traits::And || code == Traits::Or) return AdvanceLogical(t);
    if (code == Traits::Simpson) return AdvanceSimpson(t);
    if constexpr (Traits::Complex)
      if (code >= ccGreater && code <= ccLessEqual) return AdvanceOrdering(t);
    return AdvanceOperation(t);
  }

  // The operands of an instruction that computes the node from them; the
  // leaves and the branching nodes have none here, and neither has a code
  // no parse makes.
  static constexpr std::array<std::uint8_t, 256> OperandCounts = [] {
    std::array<std::uint8_t, 256> counts{};
    for (const TOperation& op : Traits::Operations) {
      const bool computed = op.Form == TOperationForm::Call || op.Form == TOperationForm::Own ||
                            op.Form == TOperationForm::Unused;
      counts[op.Code] = computed ? op.Arity : 0;
    }
    return counts;
  }();
  static int OperandCount(std::uint8_t code) { return OperandCounts[code]; }

  // Dest := code(operands), the operands computed in the mode's order.
  bool AdvanceOperation(std::size_t t) {
    const std::uint8_t code = Tasks_[t].Node->Code;
    const int count = OperandCount(code);
    const bool rightFirst = count == 2 && Traits::RightFirst(code);
    while (Tasks_[t].Step < count) {
      const int step = Tasks_[t].Step;
      if (step > 0) Hold(t, rightFirst ? 1 : 0);
      ++Tasks_[t].Step;
      if (!Operand(t, rightFirst ? 1 - step : step)) return false;
    }
    TTask& task = Tasks_[t];
    task.Result = Temp(task.Level);
    TInstruction in;
    in.Op = count == 0 ? std::uint8_t{opZero} : code == Traits::Plus ? std::uint8_t{opMove} : code;
    in.A = count == 0 ? 0 : task.Slot[0];
    in.B = task.Slot[1];
    in.Dest = task.Result;
    if constexpr (!Traits::Complex) {
      // A literal integer exponent picks the accumulator's path now.
      const TExprNode* exponent = task.Node->Child2;
      if (code == rcPower && exponent->Code == rcNumber) {
        if (const int n = AccumulatorCount(exponent->Value.Real); n != 0) {
          in.Op = opPowerCount;
          in.Aux = static_cast<std::uint8_t>(n + 16);
        }
      }
    }
    Emit(in);
    return true;
  }

  // In real mode a comparison as the condition of "if" becomes one jump.
  static bool IsFusedCondition(const TExprNode* node) {
    if constexpr (Traits::Complex) return false;
    else return node->Code == rcEqual || (node->Code >= rcGreater && node->Code <= rcLessEqual);
  }

  // if(c, a, b): the condition, a jump over the first branch when it is
  // false, the first branch, a jump over the second, the second; both
  // branches leave their value in the node's slot.
  bool AdvanceIf(std::size_t t) {
    const TExprNode* condition = Tasks_[t].Node->Child1;
    const bool fused = IsFusedCondition(condition);
    switch (Tasks_[t].Step) {
      case 0:
        // A fused comparison computes its two operands (steps 0 and 1), any
        // other condition its own value (step 0 alone).
        Tasks_[t].Step = fused ? 1 : 2;
        if (!Operand(t, fused ? CompareLeft : 0, fused ? condition->Child1 : condition))
          return false;
        [[fallthrough]];
      case 1:
        if (fused) {
          Hold(t, CompareLeft);
          Tasks_[t].Step = 2;
          if (!Operand(t, CompareRight, condition->Child2)) return false;
        }
        [[fallthrough]];
      case 2: {
        TTask& task = Tasks_[t];
        TInstruction in;
        if (fused) {
          in.Op = opJumpUnless;
          in.Aux = condition->Code;
          in.A = task.Slot[CompareLeft];
          in.B = task.Slot[CompareRight];
        } else {
          in.Op = opJumpIfFalse;
          in.A = task.Slot[0];
        }
        task.Jump = Emit(in);
        task.Result = Temp(task.Level);
        task.Held = 0;  // the condition is spent
        task.Step = 3;
        if (!Operand(t, 1)) return false;
      }
        [[fallthrough]];
      case 3: {
        MoveInto(t, 1);
        const std::uint32_t over = Emit({.Op = opJump});
        Code_.Code[Tasks_[t].Jump].Dest = Here();
        Tasks_[t].Jump = over;
        Tasks_[t].Step = 4;
        if (!Operand(t, 2)) return false;
      }
        [[fallthrough]];
      default:
        MoveInto(t, 2);
        Code_.Code[Tasks_[t].Jump].Dest = Here();
        return true;
    }
  }

  void MoveInto(std::size_t t, int index) {
    const TTask& task = Tasks_[t];
    if (task.Slot[index] == task.Result) return;
    Emit({.Op = opMove, .A = task.Slot[index], .Dest = task.Result});
  }

  // "&" and "|": the left operand, a test that may decide and jump past the
  // right one, the right operand and its truth. With a leaf on the right one
  // operation does it all.
  bool AdvanceLogical(std::size_t t) {
    switch (Tasks_[t].Step) {
      case 0:
        Tasks_[t].Step = 1;
        if (!Operand(t, 0)) return false;
        [[fallthrough]];
      case 1: {
        TTask& task = Tasks_[t];
        task.Result = Temp(task.Level);
        const TExprNode* right = task.Node->Child2;
        if (IsLeaf(right->Code)) {
          Emit({.Op = task.Node->Code, .A = task.Slot[0], .B = LeafSlot(right),
                .Dest = task.Result});
          return true;
        }
        const std::uint8_t op = task.Node->Code == Traits::And ? opAndTest : opOrTest;
        task.Jump = Emit({.Op = op, .A = task.Slot[0], .Dest = task.Result});
        task.Step = 2;
        // The left value is spent: the right one may take its slot.
        if (!Operand(t, 1)) return false;
      }
        [[fallthrough]];
      default: {
        Emit({.Op = opTruth, .A = Tasks_[t].Slot[1], .Dest = Tasks_[t].Result});
        Code_.Code[Tasks_[t].Jump].B = Here();
        return true;
      }
    }
  }

  // Complex ordering: a left operand that is not real enough ends the node
  // before the right one is computed.
  bool AdvanceOrdering(std::size_t t) {
    switch (Tasks_[t].Step) {
      case 0:
        Tasks_[t].Step = 1;
        if (!Operand(t, 0)) return false;
        [[fallthrough]];
      case 1: {
        TTask& task = Tasks_[t];
        task.Result = Temp(task.Level);
        task.Jump = NoSlot;
        if (!IsLeaf(task.Node->Child2->Code)) {
          task.Jump = Emit({.Op = opOrderTest, .A = task.Slot[0], .Dest = task.Result});
        }
        Hold(t, 0);
        task.Step = 2;
        if (!Operand(t, 1)) return false;
      }
        [[fallthrough]];
      default: {
        const TTask& task = Tasks_[t];
        Emit({.Op = task.Node->Code, .A = task.Slot[0], .B = task.Slot[1], .Dest = task.Result});
        if (task.Jump != NoSlot) Code_.Code[task.Jump].B = Here();
        return true;
      }
    }
  }

  // simpson(f, a, b, n, v): the limits and the count (real mode a, b, n;
  // complex mode n, b, a), the start of the integral, the integrand, and the
  // instruction that takes each sample and sends the run back for the next.
  bool AdvanceSimpson(std::size_t t) {
    static constexpr int RealOrder[3] = {1, 2, 3};
    static constexpr int ComplexOrder[3] = {3, 2, 1};
    const int* order = Traits::Complex ? ComplexOrder : RealOrder;
    while (Tasks_[t].Step < 3) {
      const int step = Tasks_[t].Step;
      if (step > 0) Hold(t, order[step - 1]);
      ++Tasks_[t].Step;
      if (!Operand(t, order[step])) return false;
    }
    if (Tasks_[t].Step == 3) {
      TTask& task = Tasks_[t];
      task.Result = Temp(task.Level);
      const std::uint8_t var = task.Node->VarCode;
      TIntegralSite site;
      site.Lower = task.Slot[1];
      site.Upper = task.Slot[2];
      site.Count = task.Slot[3];
      // A constant in the variable's place replaces no variable.
      site.Variable = var >= Traits::Var1 && var <= Traits::Var3 ? var - Traits::Var1 : NoSlot;
      site.Dest = task.Result;
      const auto record = static_cast<std::uint32_t>(Code_.Sites.size());
      task.Jump = Emit({.Op = opSimpson, .A = record, .Dest = task.Result});
      site.Integrand = Here();
      Code_.Sites.push_back(site);
      task.Held = 0;  // the start copies the limits and the count
      task.Step = 4;
      if (!Operand(t, 0)) return false;
    }
    TTask& task = Tasks_[t];
    const std::uint32_t record = Code_.Code[task.Jump].A;
    // No integral started inside the integrand: the start takes the samples
    // itself, one run of the integrand's instructions each.
    Code_.Code[task.Jump].Aux = record + 1 == Code_.Sites.size() ? 1 : 0;
    Emit({.Op = opSampleDone, .A = task.Slot[0], .B = record, .Dest = task.Result});
    Code_.Sites[record].After = Here();  // where an integral that ends at once goes on
    return true;
  }

  TCode<TValue> Code_;
  TTaskStack Tasks_;
  std::uint32_t Depth_ = 0;
  std::uint32_t Constants_[3] = {NoSlot, NoSlot, NoSlot};
};

}  // namespace

template <>
TCode<double> Compile<double>(const TExprNode* root) {
  return TCompiler<TRealTraits, double>().Run(root);
}

template <>
TCode<TComplex> Compile<TComplex>(const TExprNode* root) {
  return TCompiler<TComplexTraits, TComplex>().Run(root);
}

}  // namespace veltrix::program
