// TBlockStack, a stack of plain records that grows by blocks that never
// move, each twice the one before: nothing is copied as it grows, and each
// memory page is first touched when a record is pushed onto it. The program
// compiler keeps its pending work on such stacks, a million records deep
// for a chain of a million terms.
#pragma once

#include <bit>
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
    for (std::size_t k = 0; k < Blocks_.size(); ++k) {
      ::operator delete(Blocks_[k], BlockCapacity(k) * sizeof(T));
    }
  }

  bool empty() const { return Size_ == 0; }
  std::size_t size() const { return Size_; }
  T& operator[](std::size_t index) {
    const std::size_t shifted = index + FirstCapacity;
    const std::size_t block = static_cast<std::size_t>(std::bit_width(shifted)) - FirstBits - 1;
    return Blocks_[block][shifted - BlockCapacity(block)];
  }
  T& back() { return (*this)[Size_ - 1]; }
  void pop_back() { --Size_; }
  void push_back(const T& item) {
    // The blocks hold FirstCapacity * (2^k - 1) records in all.
    if (Size_ == FirstCapacity * ((std::size_t{1} << Blocks_.size()) - 1)) {
      Blocks_.push_back(static_cast<T*>(::operator new(BlockCapacity(Blocks_.size()) * sizeof(T))));
    }
    new (&(*this)[Size_]) T(item);
    ++Size_;
  }

 private:
  static constexpr std::size_t FirstBits = 6, FirstCapacity = std::size_t{1} << FirstBits;
  static constexpr std::size_t BlockCapacity(std::size_t block) { return FirstCapacity << block; }

  std::vector<T*> Blocks_;
  std::size_t Size_ = 0;
};

}  // namespace veltrix
