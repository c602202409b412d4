// Blanks of a session line: spaces and tabs.
#pragma once

#include <string_view>

namespace veltrix {

inline constexpr std::string_view Blanks = " \t";

inline std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(Blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

}  // namespace veltrix
