#include "ExprTree.h"

#include <new>
#include <type_traits>

namespace veltrix {

// Releasing a block must not need to visit its nodes.
static_assert(std::is_trivially_destructible_v<TExprNode>);

TExprNode* TNodePool::NewNode(std::uint8_t code) {
  if (UsedInBlock_ == BlockSize) {
    Blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(BlockSize * sizeof(TExprNode)));
    UsedInBlock_ = 0;
  }
  std::byte* place = Blocks_.back().get() + UsedInBlock_++ * sizeof(TExprNode);
  TExprNode* node = new (place) TExprNode;
  node->Code = code;
  return node;
}

}  // namespace veltrix
