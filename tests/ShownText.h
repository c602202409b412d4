// Test names carry a case's text; bytes outside printable ASCII are escaped
// so that every name stays one readable line.
#pragma once

#include <cstddef>
#include <string>

namespace veltrix {

inline std::string Shown(const std::string& text, std::size_t limit = 40) {
  std::string shown;
  for (unsigned char c : text.substr(0, limit)) {
    if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      static const char* digits = "0123456789abcdef";
      shown += "\\x";
      shown += digits[c >> 4];
      shown += digits[c & 15];
    }
  }
  return text.size() > limit ? shown + "..." : shown;
}

}  // namespace veltrix
