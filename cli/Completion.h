// What Tab offers at the cursor of a session line, without the terminal:
// the session commands after a ":" at the start of the line, the values of
// a command that takes a fixed set (":time on|off", ":decimals 0 to 9"), and
// elsewhere the function names and constants of the current mode, for a
// value command's text too. Case is ignored, as the language ignores it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "NumberMode.h"

namespace veltrix {

struct TCompletion {
  // Typed after the cursor: the rest of the one name (a function's "(", a
  // command's blank included) or of what the names share.
  std::string Insert;
  // When nothing can be inserted and more than one name fits: each, as it
  // is typed (":show" for a command).
  std::vector<std::string> Names;
};

// before is the line up to the cursor.
TCompletion CompleteAt(std::string_view before, TNumberMode mode);

}  // namespace veltrix
