// The parse entry: turns one expression text into a tree for one number mode
// by recursive descent, recording every fault in ParseErrors and parsing on to
// the end of the text. A literal beyond the double range raises the overflow
// flag (FpFaults.h) and stands as 0 in the tree.
#pragma once

#include <string_view>

#include "ExprTree.h"
#include "NumberMode.h"

namespace veltrix {

// The text is UTF-8; letters names the first, second and third variable.
// Neither text has a length limit. Nesting deeper than MaxNestingDepth
// records "Expression too deeply nested" once.
TExprTree ParseExpression(TNumberMode mode, std::string_view text, std::string_view letters);

inline constexpr int MaxNestingDepth = 1000;

}  // namespace veltrix
