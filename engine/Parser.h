// The parse entry: turns one expression text into a tree for one number mode
// by recursive descent, recording every fault in ParseErrors and parsing on to
// the end of the text. A literal beyond the double range raises the overflow
// flag (FpFaults.h) and stands as 0 in the tree.
#pragma once

#include <string_view>

#include "ExprTree.h"
#include "NumberMode.h"

namespace veltrix {

// The bound on the parser's own recursion: parentheses, calls, signs and
// exponents open one level each. A text that would go deeper records
// "Expression too deeply nested" once and the parse ends there. Chains of
// sums, products and relations open no level: they loop in the parser and
// may make a tree of any height, which nothing walks recursively (the
// evaluators run compiled programs, the pool frees the nodes in blocks).
inline constexpr int MaxNestingDepth = 1000;

// The text is UTF-8; letters names the first, second and third variable.
// Neither text has a length limit. ParseErrors holds this parse's messages
// afterwards; the root is empty when the text made no node.
TExprTree ParseExpression(TNumberMode mode, std::string_view text, std::string_view letters);

}  // namespace veltrix
