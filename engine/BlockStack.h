// TBlockStack, a stack of plain records that grows by blocks that never
// move, each twice the one before: nothing is copied as it grows, and each
// memory page is first touched when a record is pushed onto it. The program
// compiler keeps its pending work on such stacks, a million records deep
// for a chain of a million terms. Blocks are kept until the stack goes.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace veltrix {

template <typename T>
class TBlockStack {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  TBlockStack() = default;
  TBlockStack(const TBlockStack&) = delete;
  TBlockStack& operator=(const TBlockStack&) = delete;
  ~TBlockStack() {
    for (T* block : Blocks_) ::operator delete(block);
  }

  bool empty() const { return Size_ == 0; }
  std::size_t size() const { return Size_; }
  // While the stack holds anything, the top lies in the current block.
  T& back() { return Next_[-1]; }
  void push_back(const T& item) {
    if (Next_ == End_) EnterBlock(Blocks_.empty() ? 0 : Current_ + 1);
    new (Next_++) T(item);
    ++Size_;
  }
  void pop_back() {
    --Next_;
    --Size_;
    if (Next_ == Blocks_[Current_] && Current_ > 0) {
      --Current_;
      End_ = Next_ = Blocks_[Current_] + BlockCapacity(Current_);
    }
  }

 private:
  static constexpr std::size_t FirstCapacity = 64;
  static constexpr std::size_t BlockCapacity(std::size_t block) { return FirstCapacity << block; }

  void EnterBlock(std::size_t block) {
    if (block == Blocks_.size()) {
      Blocks_.push_back(static_cast<T*>(::operator new(BlockCapacity(block) * sizeof(T))));
    }
    Current_ = block;
    Next_ = Blocks_[block];
    End_ = Next_ + BlockCapacity(block);
  }

  std::vector<T*> Blocks_;
  std::size_t Current_ = 0;
  T* Next_ = nullptr;  // where the next record goes
  T* End_ = nullptr;   // the end of the current block
  std::size_t Size_ = 0;
};

}  // namespace veltrix
