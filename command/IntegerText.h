// The text-to-integer conversion of the repeat count: optional leading blanks,
// then an optional sign and decimal digits, or "$" and hexadecimal digits;
// nothing after the digits; the signed 32-bit range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

std::optional<std::int32_t> TextToInteger(std::string_view text);

// "'TEXT' is not a valid integer value"
std::string NotAnIntegerMessage(std::string_view text);

}  // namespace veltrix
