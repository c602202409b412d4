#include "IntegerText.h"

namespace veltrix {

namespace {

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// Accumulates in 64 bits and gives up as soon as the magnitude leaves the
// range, so a text of any length cannot overflow the accumulator.
std::optional<std::int64_t> Magnitude(std::string_view digits, int base, std::int64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::int32_t> TextToInteger(std::string_view text) {
  constexpr std::int64_t Largest = 2147483647;
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  text.remove_prefix(pos);
  if (text.empty()) return std::nullopt;

  // Hexadecimal is unsigned: $7FFFFFFF is the largest, $80000000 is too big.
  if (text.front() == '$') {
    const auto value = Magnitude(text.substr(1), 16, Largest);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
  }
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const auto value = Magnitude(text, 10, negative ? Largest + 1 : Largest);
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -*value : *value);
}

std::string NotAnIntegerMessage(std::string_view text) {
  std::string message = "'";
  message += text;
  message += "' is not a valid integer value";
  return message;
}

}  // namespace veltrix
