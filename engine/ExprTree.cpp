#include "ExprTree.h"

namespace veltrix {

TExprNode* TNodePool::NewNode(std::uint8_t code) {
  if (UsedInBlock_ == BlockSize) {
    Blocks_.push_back(std::make_unique<TExprNode[]>(BlockSize));
    UsedInBlock_ = 0;
  }
  TExprNode* node = &Blocks_.back()[UsedInBlock_++];
  node->Code = code;
  return node;
}

}  // namespace veltrix
