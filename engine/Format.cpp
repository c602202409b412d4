#include "Format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "DecimalDigits.h"
#include "ShortestText.h"

namespace veltrix {

namespace {

// From this magnitude up the fixed form would need 37 or more integer digits;
// the scientific form is written instead.
constexpr double ScientificFrom = 0x1p120;

// The fixed form shows this many significant digits; later positions show 0.
constexpr int FixedDigits = 18;

// Enough digits to decide a rounding away from the exact half in nearly every
// case; only a run of zeros after a 5 here asks for the exact expansion.
constexpr int ProbeDigits = 40;

// A double's exact decimal expansion has at most 767 significant digits, so
// this many are the value itself, not a rounding of it.
constexpr int ExactDigits = 770;

// The text shown in place of an infinity or a not-a-number, which the
// Evaluate command never passes in.
constexpr const char* NotFinite = "Error";

// The significant digits of a positive finite magnitude, rounded to nearest
// (ties to even) at the last one, and the decimal exponent of the first.
struct TDigits {
  std::array<char, ExactDigits> digit{};
  int count = 0;
  int exponent = 0;
};

// std::to_chars is exact and ignores the locale. Its scientific text has the
// form "d.ddd…e±xx", so the digits sit at 0 and from 2 on.
void DecimalDigits(double magnitude, int count, TDigits& out) {
  std::array<char, ExactDigits + 16> text;
  const auto end =
      std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::scientific,
                    count - 1)
          .ptr;
  out.count = count;
  out.digit[0] = text[0];
  std::copy(text.data() + 2, text.data() + 1 + count, out.digit.data() + 1);
  const char* e = text.data() + 1 + count;  // at 'e'
  int exponent = 0;
  std::from_chars(e + 2, end, exponent);
  out.exponent = e[1] == '-' ? -exponent : exponent;
}

// Adds one unit in the last place of digits [first, last); true when the
// carry runs out of the first digit (all were 9 and are now 0).
bool IncrementDigits(char* first, char* last) {
  for (char* d = last; d != first;) {
    --d;
    if (*d != '9') {
      ++*d;
      return false;
    }
    *d = '0';
  }
  return true;
}

// The magnitude rounded half away from zero to n significant digits (n at
// most FixedDigits), judged on its exact binary value.
void RoundedAwayFromZero(double magnitude, int n, TDigits& out) {
  DecimalDigits(magnitude, ProbeDigits, out);
  bool up = out.digit[n] > '5';
  if (out.digit[n] == '5') {
    up = std::any_of(out.digit.data() + n + 1, out.digit.data() + ProbeDigits,
                     [](char d) { return d != '0'; });
    // The probe itself may have rounded onto the half: the exact expansion
    // tells a true half (away from zero) from a value just below it.
    if (!up) {
      DecimalDigits(magnitude, ExactDigits, out);
      up = out.digit[n] >= '5';
    }
  }
  out.count = n;
  if (up && IncrementDigits(out.digit.data(), out.digit.data() + n)) {
    out.digit[0] = '1';
    ++out.exponent;
  }
}

// The fixed form's two roundings on the exact binary value, in integers,
// for the magnitudes that most answers have: from 1e-11 up to 10^18, where
// the integer part fits 64 bits and the eighteenth significant digit lies
// at most 28 decimals down. x = m 2^-s with s at most 89: the decimals come
// nine at a time from the fraction f / 2^s, multiplied by 10^9 in 128 bits.
// Below 1e-11 even the first rounding leaves every shown digit 0 (for 9
// decimals or fewer). Writes the text (its sign, no padding) at out and
// returns its end, or nullptr for a magnitude it does not take.
constexpr double FastBelow = 1e18;
constexpr int MaxFastDecimals = 64;
// The integer part, a carry, 36 decimals, and the decimals shown beyond them.
constexpr int FastDigits = 1 + 20 + 36 + MaxFastDecimals + 1;
constexpr double FastZeroBelow = 1e-11;
constexpr int FastZeroDecimals = 9;

char* WriteNineDigits(char* out, std::uint32_t chunk) {
  for (int k = 8; k >= 0; --k) {
    out[k] = static_cast<char>('0' + chunk % 10);
    chunk /= 10;
  }
  return out + 9;
}

// Adds one unit in the last place of [first, last); a carry out of the first
// digit leaves "1" and a 0 more (there is room at last).
char* RoundUp(char* first, char* last) {
  if (!IncrementDigits(first, last)) return last;
  *first = '1';
  *last = '0';
  return last + 1;
}

char* FastFixed(double x, int p, char* out) {
  const double magnitude = std::fabs(x);
  if (!(magnitude < FastBelow)) return nullptr;  // a NaN too
  if (std::signbit(x)) *out++ = '-';
  if (magnitude < FastZeroBelow) {
    if (p > FastZeroDecimals) return nullptr;
    *out++ = '0';
    if (p > 0) {
      *out++ = '.';
      out = std::fill_n(out, p, '0');
    }
    return out;
  }
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = static_cast<int>(bits >> 52) - 1075;
  std::uint64_t integer = 0;
  unsigned __int128 fraction = 0;
  int s = 0;
  if (e >= 0) {
    integer = m << e;
  } else {
    s = -e;
    integer = s < 64 ? m >> s : 0;
    fraction = m & ((static_cast<unsigned __int128>(1) << s) - 1);
  }
  // The digits: the integer part ("0" for none), then decimals until there
  // are eighteen significant digits and the one after them.
  char digits[FastDigits];
  char* const first = digits + 1;  // room for a carry
  char* end = std::to_chars(first, first + 20, integer).ptr;
  const int integerDigits = static_cast<int>(end - first);
  const unsigned __int128 mask = (static_cast<unsigned __int128>(1) << s) - 1;
  char* lead = integer != 0 ? first : end;  // the first significant digit, once known
  do {  // an integer part has at most 18 digits: one more is always needed
    fraction *= 1'000'000'000u;
    end = WriteNineDigits(end, static_cast<std::uint32_t>(fraction >> s));
    fraction &= mask;
    if (integer == 0)
      while (lead < end && *lead == '0') ++lead;
  } while (end - lead <= FixedDigits);
  char* const cut = lead + FixedDigits;
  // Ties to even at the eighteenth significant digit, on the exact rest.
  bool up = *cut > '5';
  if (*cut == '5')
    up = fraction != 0 || std::any_of(cut + 1, end, [](char d) { return d != '0'; }) ||
         ((cut[-1] - '0') & 1) != 0;
  std::fill(cut, end, '0');
  char* top = first;
  if (up && IncrementDigits(first, cut)) *--top = '1';
  const int point = integerDigits + static_cast<int>(first - top);
  // The second rounding, half away from zero at the p-th decimal; beyond
  // the digits written every digit is 0.
  char* last = top + point + p;
  if (end <= last) {
    std::fill(end, last + 1, '0');
    end = last + 1;
  }
  if (*last >= '5') last = RoundUp(top, last);
  const int shownInteger = static_cast<int>(last - top) - p;
  out = std::copy(top, top + shownInteger, out);
  if (p > 0) {
    *out++ = '.';
    out = std::copy(top + shownInteger, last, out);
  }
  return out;
}

// Both roundings at once, for 0 to 9 decimals and magnitudes below
// 10^(17 - p), where the eighteen significant digits reach below the p-th
// decimal. There the first rounding moves y = |x| 10^p by at most
// y 10^-17 / 2, so it can change the second only where y lies that close to
// a whole number and a half. With x = m 2^-s, y's whole part and rest come
// from m 10^p in 128 bits; a rest within y 10^-15 of the half is left to
// FastFixed. For s past 77 (below 2^-24), where the distance times 10^15
// would not fit, only a y under a quarter is taken: it shows 0. Writes as
// FastFixed does, and up to 36 characters past out on the way.
constexpr int MaxExactDecimals = 9;
constexpr int MaxExactShift = 77;
constexpr std::array<double, MaxExactDecimals + 1> ExactBelow = {1e17, 1e16, 1e15, 1e14, 1e13,
                                                                1e12, 1e11, 1e10, 1e9,  1e8};

// count digits (at most 17) with the point before the last p (at most 9).
char* PlacePoint(const char* digits, int count, int p, char* out) {
  std::memcpy(out, digits, 24);
  if (p == 0) return out + count;
  const int whole = count - p;
  out[whole] = '.';
  std::memcpy(out + whole + 1, digits + whole, 16);
  return out + count + 1;
}

char* ExactFixed(double x, int p, char* out) {
  using decimal::PowersOfTen;
  using TWide = unsigned __int128;
  if (p < 0 || p > MaxExactDecimals) return nullptr;
  const double magnitude = std::fabs(x);
  if (!(magnitude < ExactBelow[static_cast<std::size_t>(p)])) return nullptr;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t m =
      (bits & ((std::uint64_t{1} << 52) - 1)) | (biased != 0 ? std::uint64_t{1} << 52 : 0);
  const int e = std::max(biased, 1) - 1075;
  const std::uint64_t scale = PowersOfTen[static_cast<std::size_t>(p)];
  std::uint64_t q = 0;
  if (e >= 0) {
    q = (m << e) * scale;  // a whole number below 10^17
  } else {
    const int s = -e;
    const TWide y = TWide{m} * scale;  // y 2^s
    if (s > MaxExactShift) {
      if (s < 128 && y >= TWide{1} << (s - 2)) return nullptr;
    } else {
      const TWide rest = y & ((TWide{1} << s) - 1), half = TWide{1} << (s - 1);
      const TWide distance = rest >= half ? rest - half : half - rest;
      if (distance * PowersOfTen[15] <= y) return nullptr;
      q = static_cast<std::uint64_t>(y >> s) + (rest > half ? 1 : 0);
    }
  }
  if (std::signbit(x)) *out++ = '-';
  // At least "0" before the point: the field's leading zeros.
  const int count = std::max(decimal::DigitCount(q), p + 1);
  return PlacePoint(decimal::TDigitField(q).Last(count), count, p, out);
}

// The answer from the shortest digits S of x, for 0 to 9 decimals and
// y = |x| 10^p below 10^13. There S and the eighteen-digit rounding of x
// both lie within y 1.2 10^-16 < 0.002 of y (half an ulp, half a unit in
// the 18th digit), so where S's two digits after the p-th decimal are not
// 49 or 50 (a digit S lacks reads as 0), S lies at least 0.01 from every
// half and rounds as that rounding does. Else nullptr. Writes up to 40
// characters.
char* FixedFromShortest(const TShortestDigits& shortest, int p, char* out) {
  if (p < 0 || p > MaxExactDecimals) return nullptr;
  const double x = shortest.Value();
  if (!std::isfinite(x)) return nullptr;
  const int e = shortest.Exponent();
  if (e + p >= 13) return nullptr;
  // The digit of 10^k at Units - k, among zeros.
  constexpr int Units = 30;
  std::array<char, 72> digits;
  digits.fill('0');
  if (shortest.HasDigits() && e >= -p - 2) std::memcpy(digits.data() + Units - e, shortest.Digits(), 24);
  const char next = digits[Units + p + 1], after = digits[Units + p + 2];
  if ((next == '4' && after == '9') || (next == '5' && after == '0')) return nullptr;
  // From one place above the first digit shown, for a carry.
  char* first = digits.data() + Units - std::max(e, 0) - 1;
  if (next >= '5') IncrementDigits(first, digits.data() + Units + p + 1);
  if (*first == '0') ++first;
  if (std::signbit(x)) *out++ = '-';
  const auto whole = static_cast<int>(digits.data() + Units + 1 - first);
  return PlacePoint(first, whole + p, p, out);
}

// The two fast ways to the answer text; nullptr where neither can tell.
char* QuickFixed(double x, int p, char* out) {
  if (char* end = ExactFixed(x, p, out)) return end;
  return FastFixed(x, p, out);
}

std::string Padded(std::string text, int w) {
  if (w > 0 && text.size() < static_cast<std::size_t>(w)) text.insert(0, w - text.size(), ' ');
  return text;
}

}  // namespace

std::string FixedText(double x, int w, int p) {
  p = std::max(p, 0);
  if (p <= MaxFastDecimals) {
    char text[MaxFastDecimals + 64];
    if (const char* end = QuickFixed(x, p, text)) return Padded(std::string(text, static_cast<std::size_t>(end - text)), w);
  }
  if (!std::isfinite(x)) return Padded(NotFinite, w);
  const double magnitude = std::fabs(x);
  if (magnitude >= ScientificFrom) return ScientificText(x, w);
  p = std::max(p, 0);

  // Zero comes out of to_chars as "0.000…e+00": eighteen zeros at exponent 0.
  TDigits rounded;
  DecimalDigits(magnitude, FixedDigits, rounded);
  // The digit at the position of 10^k; 0 outside the eighteen shown.
  const auto digitAt = [&rounded](std::int64_t k) {
    const std::int64_t i = rounded.exponent - k;
    return i >= 0 && i < FixedDigits ? rounded.digit[i] : '0';
  };

  const int top = std::max(rounded.exponent, 0);
  std::string text;
  text.reserve(static_cast<std::size_t>(top) + p + 3);
  if (std::signbit(x)) text.push_back('-');
  const std::size_t first = text.size();
  for (std::int64_t k = top; k >= -static_cast<std::int64_t>(p); --k) text.push_back(digitAt(k));
  // The second rounding: half away from zero at the p-th decimal.
  if (digitAt(-static_cast<std::int64_t>(p) - 1) >= '5' &&
      IncrementDigits(text.data() + first, text.data() + text.size()))
    text.insert(first, 1, '1');
  if (p > 0) text.insert(text.size() - p, 1, '.');
  return Padded(std::move(text), w);
}

std::string ScientificText(double x, int w) {
  if (!std::isfinite(x)) return Padded(NotFinite, w);
  const int n = std::clamp(w - 8, 2, FixedDigits);
  const double magnitude = std::fabs(x);

  TDigits rounded;
  if (magnitude == 0) {
    std::fill_n(rounded.digit.data(), n, '0');
  } else {
    RoundedAwayFromZero(magnitude, n, rounded);
  }

  std::string text;
  text.reserve(n + 8);
  text.push_back(std::signbit(x) ? '-' : ' ');
  text.push_back(rounded.digit[0]);
  text.push_back('.');
  text.append(rounded.digit.data() + 1, n - 1);
  text.push_back('E');
  text.push_back(rounded.exponent < 0 ? '-' : '+');
  // A double's decimal exponent lies within ±324: four digits always suffice.
  const int e = std::abs(rounded.exponent);
  text.push_back(static_cast<char>('0' + e / 1000));
  text.push_back(static_cast<char>('0' + e / 100 % 10));
  text.push_back(static_cast<char>('0' + e / 10 % 10));
  text.push_back(static_cast<char>('0' + e % 10));
  return Padded(std::move(text), w);
}

std::string FormatReal(double x, int decimals) {
  // The field is only ever narrower than a finite answer: the stand-in text
  // for a non-finite one is not padded either.
  if (!std::isfinite(x)) return NotFinite;
  return FixedText(x, decimals, decimals);
}

char* WriteReal(double x, int decimals, char* out) {
  // No field padding to mind: a finite answer's text is longer than its decimals.
  if (decimals >= 0 && decimals <= MaxExactDecimals) {
    if (char* end = QuickFixed(x, decimals, out)) return end;
  }
  const std::string text = FormatReal(x, decimals);
  return std::copy(text.begin(), text.end(), out);
}

char* WriteReal(const TShortestDigits& shortest, int decimals, char* out) {
  if (char* end = FixedFromShortest(shortest, decimals, out)) return end;
  return WriteReal(shortest.Value(), decimals, out);
}

std::string FormatComplex(TComplex z, int decimals) {
  if (!std::isfinite(z.re) || !std::isfinite(z.im)) return NotFinite;
  const bool fixed = decimals >= 1;
  std::string text = fixed ? FixedText(z.re, 0, decimals) : ScientificText(z.re, 6);
  // A negative zero is not below zero: it is joined with " + " and keeps its "-".
  if (!(z.im < 0)) text += " + ";
  text += fixed ? FixedText(z.im, 0, decimals) : ScientificText(z.im, 6);
  text += " * i";
  return text;
}

}  // namespace veltrix
