// The value of a sweep's point k: the double nearest to the exact
// from + (to - from) * k / steps, the bounds being the doubles they read as.
// The exact value is (from * (steps - k) + to * k) / steps; its numerator is
// an integer times a power of two, held whole in a wide integer, so that
// dividing it gives as many correct bits as rounding needs.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "Sweep.h"

namespace veltrix {

namespace {

// A magnitude of up to 72 limbs of 32 bits, lowest first: room for a
// significand (53 bits) times a step count (30 bits) shifted across the
// whole exponent range of a double (2097 bits), with bits to spare.
class TWide {
 public:
  explicit TWide(std::uint64_t value) {
    Limbs_[0] = static_cast<std::uint32_t>(value);
    Limbs_[1] = static_cast<std::uint32_t>(value >> 32);
    Size_ = Limbs_[1] != 0 ? 2 : Limbs_[0] != 0 ? 1 : 0;
  }

  bool IsZero() const { return Size_ == 0; }

  int Bits() const {
    if (Size_ == 0) return 0;
    return 32 * (Size_ - 1) + (32 - __builtin_clz(Limbs_[static_cast<std::size_t>(Size_ - 1)]));
  }

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < Size_; ++i) {
      const std::uint64_t product = std::uint64_t{Limbs_[At(i)]} * factor + carry;
      Limbs_[At(i)] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) Limbs_[At(Size_++)] = static_cast<std::uint32_t>(carry);
    Trim();
  }

  void ShiftLeft(int bits) {
    if (Size_ == 0 || bits == 0) return;
    const int limbs = bits / 32, rest = bits % 32;
    const int size = Size_ + limbs + 1;
    for (int i = size - 1; i >= 0; --i) {
      const int from = i - limbs;
      const std::uint64_t high = from >= 0 && from < Size_ ? Limbs_[At(from)] : 0;
      const std::uint64_t low = from >= 1 && from - 1 < Size_ ? Limbs_[At(from - 1)] : 0;
      Limbs_[At(i)] = rest == 0 ? static_cast<std::uint32_t>(high)
                                : static_cast<std::uint32_t>((high << rest) | (low >> (32 - rest)));
    }
    Size_ = size;
    Trim();
  }

  // -1, 0 or 1 as a is below, equal to or above b.
  static int Compare(const TWide& a, const TWide& b) {
    if (a.Size_ != b.Size_) return a.Size_ < b.Size_ ? -1 : 1;
    for (int i = a.Size_ - 1; i >= 0; --i)
      if (a.Limbs_[At(i)] != b.Limbs_[At(i)]) return a.Limbs_[At(i)] < b.Limbs_[At(i)] ? -1 : 1;
    return 0;
  }

  void Add(const TWide& other) {
    std::uint64_t carry = 0;
    const int size = std::max(Size_, other.Size_);
    for (int i = 0; i < size; ++i) {
      const std::uint64_t sum = std::uint64_t{Limb(i)} + other.Limb(i) + carry;
      Limbs_[At(i)] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    Size_ = size;
    if (carry != 0) Limbs_[At(Size_++)] = static_cast<std::uint32_t>(carry);
  }

  // other must not be larger.
  void Subtract(const TWide& other) {
    std::int64_t borrow = 0;
    for (int i = 0; i < Size_; ++i) {
      std::int64_t difference = std::int64_t{Limbs_[At(i)]} - other.Limb(i) - borrow;
      borrow = difference < 0 ? 1 : 0;
      if (difference < 0) difference += std::int64_t{1} << 32;
      Limbs_[At(i)] = static_cast<std::uint32_t>(difference);
    }
    Trim();
  }

  // The quotient in place; the remainder returned.
  std::uint32_t DivideBy(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = Size_ - 1; i >= 0; --i) {
      const std::uint64_t part = (remainder << 32) | Limbs_[At(i)];
      Limbs_[At(i)] = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    Trim();
    return static_cast<std::uint32_t>(remainder);
  }

  // The 64 bits from bit `low` up; whether any bit below `low` is set.
  std::uint64_t BitsFrom(int low, bool& below) const {
    std::uint64_t bits = 0;
    for (int k = 63; k >= 0; --k) bits = (bits << 1) | Bit(low + k);
    below = false;
    for (int i = 0; i < low / 32 && !below; ++i) below = Limbs_[At(i)] != 0;
    if (low % 32 != 0) below = below || (Limbs_[At(low / 32)] & ((1u << (low % 32)) - 1)) != 0;
    return bits;
  }

 private:
  static constexpr std::size_t Capacity = 72;
  static std::size_t At(int i) { return static_cast<std::size_t>(i); }
  std::uint32_t Limb(int i) const { return i < Size_ ? Limbs_[At(i)] : 0; }
  std::uint64_t Bit(int i) const { return (Limb(i / 32) >> (i % 32)) & 1u; }
  void Trim() {
    while (Size_ > 0 && Limbs_[At(Size_ - 1)] == 0) --Size_;
  }

  std::array<std::uint32_t, Capacity> Limbs_{};
  int Size_ = 0;
};

// x = significand * 2^exponent, the significand an integer below 2^53.
struct TSplit {
  std::uint64_t Significand = 0;
  int Exponent = 0;
  bool Negative = false;
};

TSplit Split(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const bool negative = (bits >> 63) != 0;
  if (biased == 0) return {fraction, -1074, negative};
  return {fraction | (std::uint64_t{1} << 52), biased - 1075, negative};
}

// top * 2^exponent to the nearest double; top's lowest bit already tells
// whether anything was dropped below it (rounded to odd), so that rounding
// its 64 bits once more to a double's 53 (or fewer, below the normal range)
// is the rounding of the exact value.
double Rounded(std::uint64_t top, int exponent, bool negative) {
  const double value = static_cast<double>(std::scalbn(static_cast<long double>(top), exponent));
  return negative ? -value : value;
}

using TUnsigned128 = unsigned __int128;

int BitsOf(TUnsigned128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  const auto low = static_cast<std::uint64_t>(x);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

// The common case: both terms of the numerator fit in 128 bits.
double NarrowValue(const TSplit& a, const TSplit& b, int exponent, std::uint64_t steps,
                   std::uint64_t k) {
  const TUnsigned128 left = TUnsigned128{a.Significand} * (steps - k) << (a.Exponent - exponent);
  const TUnsigned128 right = TUnsigned128{b.Significand} * k << (b.Exponent - exponent);
  TUnsigned128 numerator = left + right;
  bool negative = a.Negative;
  if (a.Negative != b.Negative) {
    numerator = left >= right ? left - right : right - left;
    negative = left >= right ? a.Negative : b.Negative;
  }
  if (numerator == 0) return 0;
  const TUnsigned128 quotient = numerator / steps, remainder = numerator % steps;
  const int bits = BitsOf(quotient);
  if (bits >= 64) {
    const int low = bits - 64;
    const bool dropped = remainder != 0 || (quotient & ((TUnsigned128{1} << low) - 1)) != 0;
    return Rounded(static_cast<std::uint64_t>(quotient >> low) | (dropped ? 1 : 0), exponent + low,
                   negative);
  }
  // Fewer than 64 bits: the next ones from the remainder (below 2^30, so
  // shifted by up to 64 it still fits).
  const int more = 64 - bits;
  const TUnsigned128 rest = remainder << more;
  const auto top = static_cast<std::uint64_t>((quotient << more) | (rest / steps));
  return Rounded(top | (rest % steps != 0 ? 1 : 0), exponent - more, negative);
}

}  // namespace

double SweepValue(double from, double to, std::int64_t steps, std::int64_t k) {
  if (k <= 0) return from;
  if (k >= steps) return to;
  TSplit a = Split(from), b = Split(to);
  if (a.Significand == 0) a.Exponent = b.Exponent;
  if (b.Significand == 0) b.Exponent = a.Exponent;
  int exponent = std::min(a.Exponent, b.Exponent);
  // 53 bits of significand, 30 of the step count, the shift and a carry.
  if (std::max(a.Exponent, b.Exponent) - exponent <= 44)
    return NarrowValue(a, b, exponent, static_cast<std::uint64_t>(steps),
                       static_cast<std::uint64_t>(k));
  // The numerator from * (steps - k) + to * k in units of 2^exponent.
  TWide left(a.Significand), right(b.Significand);
  left.MultiplyBy(static_cast<std::uint32_t>(steps - k));
  left.ShiftLeft(a.Exponent - exponent);
  right.MultiplyBy(static_cast<std::uint32_t>(k));
  right.ShiftLeft(b.Exponent - exponent);
  bool negative = a.Negative;
  if (a.Negative == b.Negative) {
    left.Add(right);
  } else if (TWide::Compare(left, right) >= 0) {
    left.Subtract(right);
  } else {
    right.Subtract(left);
    left = right;
    negative = b.Negative;
  }
  if (left.IsZero()) return 0;
  // Enough bits that the quotient has 64 of them.
  const int extra = std::max(0, 64 + 33 - left.Bits());
  left.ShiftLeft(extra);
  exponent -= extra;
  const bool inexact = left.DivideBy(static_cast<std::uint32_t>(steps)) != 0;
  const int low = left.Bits() - 64;
  bool below = false;
  const std::uint64_t top = left.BitsFrom(low, below);
  return Rounded(top | (below || inexact ? 1 : 0), exponent + low, negative);
}

}  // namespace veltrix
