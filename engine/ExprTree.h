// The expression tree: TExprNode records and the node codes of both number
// modes. All nodes of one parse live in one TNodePool, so a tree of any depth
// is released in one step, without recursion. Evaluation only reads a tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "Complex.h"
#include "Operations.h"

namespace veltrix {

// The node codes, made from the operation lists (Operations.h): a
// keyword's node code is its index in the keyword table of its mode; the
// variables, the signs, the infix operators and the literal follow.
#define VELTRIX_REAL_ENUMERATOR(Name, Code, Text, Arity, Form, Carrier) rc##Name,
#define VELTRIX_COMPLEX_ENUMERATOR(Name, Code, Text, Arity, Form, Carrier) cc##Name,
enum TRealCode : std::uint8_t { VELTRIX_REAL_OPERATIONS(VELTRIX_REAL_ENUMERATOR) };
enum TComplexCode : std::uint8_t { VELTRIX_COMPLEX_OPERATIONS(VELTRIX_COMPLEX_ENUMERATOR) };
#undef VELTRIX_COMPLEX_ENUMERATOR
#undef VELTRIX_REAL_ENUMERATOR

// One node. Code alone says which other fields are in use; a number literal
// carries its value in place of the links (Value.Real in real mode,
// Value.Complex in complex mode), so its links must not be read. VarCode is
// used by a "simpson" node only. 40 bytes: a long text makes millions.
struct TExprNode {
  TExprNode() : Child1(nullptr), Child2(nullptr), Child3(nullptr), Child4(nullptr) {}

  std::uint8_t Code = 0;
  std::uint8_t VarCode = 0;
  union {
    struct {
      TExprNode* Child1;
      TExprNode* Child2;
      TExprNode* Child3;
      TExprNode* Child4;
    };
    union {
      double Real;
      TComplex Complex;
    } Value;
  };
};
static_assert(sizeof(TExprNode) == 40);

// Owns every node of one parse. Nodes are handed out from fixed-size blocks,
// so their addresses never move and releasing the pool frees whole blocks.
// A block is left unwritten until its nodes are handed out: each memory page
// is touched once, by the parse that fills it.
class TNodePool {
 public:
  TNodePool() = default;
  TNodePool(TNodePool&&) noexcept = default;
  TNodePool& operator=(TNodePool&&) noexcept = default;
  TNodePool(const TNodePool&) = delete;
  TNodePool& operator=(const TNodePool&) = delete;

  // A fresh node with the given code, empty links and VarCode 0. Inline: a
  // parse makes two nodes for every term of a sum.
  TExprNode* NewNode(std::uint8_t code) {
    if (UsedInBlock_ == BlockSize) AddBlock();
    std::byte* place = Blocks_.back().get() + UsedInBlock_++ * sizeof(TExprNode);
    TExprNode* node = new (place) TExprNode;
    node->Code = code;
    return node;
  }

 private:
  void AddBlock();

  static constexpr std::size_t BlockSize = 1024;
  // Raw storage: each node is constructed when it is handed out.
  std::vector<std::unique_ptr<std::byte[]>> Blocks_;
  std::size_t UsedInBlock_ = BlockSize;
};

// The result of one parse: the root (empty when the text made no node) and
// the pool that owns it and every node below it.
struct TExprTree {
  TNodePool Pool;
  TExprNode* Root = nullptr;
};

}  // namespace veltrix
