// The number format of the engine. Every intermediate value and constant is
// held in the x87 80-bit extended format and rounded to double only where a
// value is stored or returned.
#pragma once

#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "Veltrix computes in the 80-bit extended format (64-bit significand)");

namespace veltrix {

using TExtended = long double;

}  // namespace veltrix
