// The parse entry: turns one expression text into a tree for one number mode
// by recursive descent, recording every fault in ParseErrors and parsing on to
// the end of the text. A literal beyond the double range raises the overflow
// flag (FpFaults.h) and stands as 0 in the tree.
#pragma once

#include <string_view>

#include "ExprTree.h"
#include "NumberMode.h"

namespace veltrix {

// The bound on nesting: parentheses, calls, signs and exponents open one
// level each, and a tree is at most this many nodes high from root to leaf.
// A text that would go deeper records "Expression too deeply nested" once and
// the parse ends there, so a tree without messages never exceeds the bound
// and may be walked recursively.
inline constexpr int MaxNestingDepth = 1000;

// The text is UTF-8; letters names the first, second and third variable.
// Neither text has a length limit. ParseErrors holds this parse's messages
// afterwards; the root is empty when the text made no node.
TExprTree ParseExpression(TNumberMode mode, std::string_view text, std::string_view letters);

}  // namespace veltrix
