// Test names carry a case's text; bytes outside printable ASCII are escaped
// so that every name stays one readable line, and a long text keeps its head
// and its tail, which tell the long cases apart.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>

namespace veltrix {

inline std::string Shown(const std::string& text, std::size_t limit = 24) {
  const auto escaped = [](const std::string& part) {
    std::string shown;
    for (unsigned char c : part) {
      if (c >= 0x20 && c < 0x7f) {
        shown += static_cast<char>(c);
      } else {
        static const char* digits = "0123456789abcdef";
        shown += "\\x";
        shown += digits[c >> 4];
        shown += digits[c & 15];
      }
    }
    return shown;
  };
  if (text.size() <= limit) return escaped(text);
  const std::size_t tail = limit / 4;
  return escaped(text.substr(0, limit - tail)) + "..." + escaped(text.substr(text.size() - tail)) +
         " (" + std::to_string(text.size()) + " long)";
}

// The shortest decimal text that reads back as the same double.
inline std::string ShownNumber(double x) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, x);
  return std::string(text, result.ptr);
}

}  // namespace veltrix
