// Decimal digits of unsigned integers for the number texts. A number below
// 10^17 is written as a field of seventeen digits, leading zeros included,
// eight at a time as the bytes of a word; its text is then copied from the
// field in pieces of fixed length, which compile to a few moves (the field
// has room to read past its digits, and a text's place has room to be
// written past its end).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace veltrix::decimal {

inline constexpr char Pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr std::array<std::uint64_t, 20> PowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// The number of digits of v, 1 for 0.
inline int DigitCount(std::uint64_t v) {
  v |= 1;
  // 1233 / 4096 is just above log10(2): the estimate is the count or one more.
  const int estimate = ((64 - std::countl_zero(v)) * 1233) >> 12;
  return estimate + 1 - (v < PowersOfTen[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

inline void WritePair(char* at, std::uint64_t v) { std::memcpy(at, Pairs + 2 * v, 2); }

// The eight digits of v (below 10^8, leading zeros written) at out, made
// as the bytes of a word and stored at once: the two halves of four digits
// in 32-bit lanes, divided by 100 in each lane together (times 10486 /
// 2^20), the four pairs in 16-bit lanes divided by 10 (times 103 / 2^10).
// Exact for every v below 10^8 (checked for all of them).
inline void WriteEight(char* out, std::uint32_t v) {
  std::uint64_t lanes = (v / 10000) | (std::uint64_t{v % 10000} << 32);
  const std::uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000'007F'0000'007F;
  lanes = hundreds | ((lanes - hundreds * 100) << 16);
  const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F'000F'000F'000F;
  lanes = tens | ((lanes - tens * 10) << 8);
  lanes += 0x3030'3030'3030'3030;
  std::memcpy(out, &lanes, 8);
}

// The digits of a number below 10^17, leading zeros written, then 24 more
// zeros, so that a text can be copied from them in pieces of fixed length.
class TDigitField {
 public:
  static constexpr int Width = 17;
  static constexpr std::uint64_t Below = PowersOfTen[Width];

  TDigitField() { std::memcpy(Text_.data(), Zeros, sizeof Text_); }
  explicit TDigitField(std::uint64_t v) : TDigitField() { Write(v); }

  // Numbers of eight digits or fewer, most of the answers, take one half.
  void Write(std::uint64_t v) {
    if (v < PowersOfTen[8]) {
      WriteEight(Text_.data() + 9, static_cast<std::uint32_t>(v));
      return;
    }
    const std::uint64_t high = v / 100'000'000;
    Text_[0] = static_cast<char>('0' + high / 100'000'000);
    WriteEight(Text_.data() + 1, static_cast<std::uint32_t>(high % 100'000'000));
    WriteEight(Text_.data() + 9, static_cast<std::uint32_t>(v % 100'000'000));
  }

  // The last count digits (count from 1 to Width).
  const char* Last(int count) const { return Text_.data() + Width - count; }

 private:
  // A copy of constant length, made by a few moves where a fill would call memset.
  static constexpr char Zeros[] = "000000000000000000000000000000000000000000000000";
  std::array<char, 48> Text_;
  static_assert(sizeof Text_ >= Width + 24 && sizeof Zeros > sizeof Text_);
};

// The last `count` digits of v, leading zeros written, ending at end: for
// the numbers past the field.
inline void WriteDigits(char* end, std::uint64_t v, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    WritePair(end, v % 100);
    v /= 100;
  }
  if (count == 1) *--end = static_cast<char>('0' + v % 10);
}

}  // namespace veltrix::decimal
