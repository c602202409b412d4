#include "ShortestText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The conversion compiled here, with nothing of libfmt to link, and with its
// whole table of powers of ten (10 kB), which saves a third of its work.
#define FMT_HEADER_ONLY
#define FMT_USE_FULL_CACHE_DRAGONBOX 1
#include <fmt/format.h>

#include "DecimalDigits.h"

namespace veltrix {

namespace {

using decimal::DigitCount;
using decimal::TDigitField;

// "d.ddde+XX": the first digit, the point and the others (no point for one
// digit); two exponent digits, three from 100 up.
char* Scientific(const char* digits, int count, int exponent, char* out) {
  out[0] = digits[0];
  out[1] = '.';
  std::memcpy(out + 2, digits + 1, 16);
  out += count > 1 ? count + 1 : 1;
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  auto e = static_cast<std::uint32_t>(std::abs(exponent));
  if (e >= 100) {
    *out++ = static_cast<char>('0' + e / 100);
    e %= 100;
  }
  decimal::WritePair(out, e);
  return out + 2;
}

// A whole number's exact digits, which from 2^53 up may go on past the
// shortest ones (2^55 is 36028797018963968, not 36028797018963970). The fixed
// form is only the shorter one below 10^22, so the value fits 128 bits.
char* Whole(double magnitude, char* out) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int exponent = static_cast<int>(bits >> 52) - 1075;
  const unsigned __int128 value = exponent >= 0 ? static_cast<unsigned __int128>(significand) << exponent
                                                : significand >> -exponent;
  if (value < TDigitField::Below) {
    const auto v = static_cast<std::uint64_t>(value);
    const int count = DigitCount(v);
    std::memcpy(out, TDigitField(v).Last(count), 24);
    return out + count;
  }
  constexpr std::uint64_t Split = decimal::PowersOfTen[17];
  const auto high = static_cast<std::uint64_t>(value / Split);
  const int count = DigitCount(high);
  decimal::WriteDigits(out + count, high, count);
  std::memcpy(out + count, TDigitField(static_cast<std::uint64_t>(value % Split)).Last(17), 24);
  return out + count + 17;
}

// The digits in the shorter form, a whole number's fixed form aside.
char* Place(const char* digits, int count, int exponent, char* out) {
  if (exponent < 0) {
    // "0." and at most three zeros: from four on the scientific form is
    // shorter.
    if (count + 1 - exponent > count + (count > 1 ? 1 : 0) + 4) return Scientific(digits, count, exponent, out);
    std::memcpy(out, "0.000000", 8);
    std::memcpy(out + 1 - exponent, digits, 24);
    return out + 1 - exponent + count;
  }
  if (exponent >= count - 1) return Scientific(digits, count, exponent, out);
  // The whole part, the point, the rest.
  std::memcpy(out, digits, 16);
  out[exponent + 1] = '.';
  std::memcpy(out + exponent + 2, digits + exponent + 1, 16);
  return out + count + 1;
}

}  // namespace

TShortestDigits::TShortestDigits(double x) : Value_(x) {
  const double magnitude = std::fabs(x);
  if (!std::isfinite(x) || magnitude == 0) return;
  // The fewest digits that read back to x, the nearest to it among those.
  const auto shortest = fmt::detail::dragonbox::to_decimal(magnitude);
  Count_ = DigitCount(shortest.significand);
  Exponent_ = shortest.exponent + Count_ - 1;
  Field_.Write(shortest.significand);
}

char* WriteShortest(const TShortestDigits& digits, char* out) {
  const double x = digits.Value();
  if (!std::isfinite(x)) return std::to_chars(out, out + ShortestTextRoom, x).ptr;
  if (std::signbit(x)) *out++ = '-';
  if (!digits.HasDigits()) {
    *out = '0';
    return out + 1;
  }
  const int count = digits.Count(), exponent = digits.Exponent();
  if (exponent >= count - 1) {
    // A whole number: its digits in full unless the scientific form is shorter.
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (exponent >= 100 ? 3 : 2);
    if (exponent + 1 <= scientificLength) return Whole(std::fabs(x), out);
  }
  return Place(digits.Digits(), count, exponent, out);
}

char* WriteShortest(double x, char* out) { return WriteShortest(TShortestDigits(x), out); }

std::string ShortestText(double x) {
  char text[ShortestTextRoom];
  return std::string(text, WriteShortest(x, text));
}

}  // namespace veltrix
