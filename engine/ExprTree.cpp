#include "ExprTree.h"

#include <type_traits>

namespace veltrix {

// Releasing a block must not need to visit its nodes.
static_assert(std::is_trivially_destructible_v<TExprNode>);

void TNodePool::AddBlock() {
  Blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(BlockSize * sizeof(TExprNode)));
  UsedInBlock_ = 0;
}

}  // namespace veltrix
