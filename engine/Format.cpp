#include "Format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace veltrix {

namespace {

// From this magnitude up the fixed form would need 37 or more integer digits;
// the scientific form is written instead.
constexpr double kScientificFrom = 0x1p120;

// The fixed form shows this many significant digits; later positions show 0.
constexpr int kFixedDigits = 18;

// Enough digits to decide a rounding away from the exact half in nearly every
// case; only a run of zeros after a 5 here asks for the exact expansion.
constexpr int kProbeDigits = 40;

// A double's exact decimal expansion has at most 767 significant digits, so
// this many are the value itself, not a rounding of it.
constexpr int kExactDigits = 770;

// The text shown in place of an infinity or a not-a-number, which the
// Evaluate command never passes in.
constexpr const char* kNotFinite = "Error";

// The significant digits of a positive finite magnitude, rounded to nearest
// (ties to even) at the last one, and the decimal exponent of the first.
struct TDigits {
  std::array<char, kExactDigits> digit{};
  int count = 0;
  int exponent = 0;
};

// std::to_chars is exact and ignores the locale. Its scientific text has the
// form "d.ddd…e±xx", so the digits sit at 0 and from 2 on.
void DecimalDigits(double magnitude, int count, TDigits& out) {
  std::array<char, kExactDigits + 16> text;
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
// most kFixedDigits), judged on its exact binary value.
void RoundedAwayFromZero(double magnitude, int n, TDigits& out) {
  DecimalDigits(magnitude, kProbeDigits, out);
  bool up = out.digit[n] > '5';
  if (out.digit[n] == '5') {
    up = std::any_of(out.digit.data() + n + 1, out.digit.data() + kProbeDigits,
                     [](char d) { return d != '0'; });
    // The probe itself may have rounded onto the half: the exact expansion
    // tells a true half (away from zero) from a value just below it.
    if (!up) {
      DecimalDigits(magnitude, kExactDigits, out);
      up = out.digit[n] >= '5';
    }
  }
  out.count = n;
  if (up && IncrementDigits(out.digit.data(), out.digit.data() + n)) {
    out.digit[0] = '1';
    ++out.exponent;
  }
}

std::string Padded(std::string text, int w) {
  if (w > 0 && text.size() < static_cast<std::size_t>(w)) text.insert(0, w - text.size(), ' ');
  return text;
}

}  // namespace

std::string FixedText(double x, int w, int p) {
  if (!std::isfinite(x)) return Padded(kNotFinite, w);
  const double magnitude = std::fabs(x);
  if (magnitude >= kScientificFrom) return ScientificText(x, w);
  p = std::max(p, 0);

  // Zero comes out of to_chars as "0.000…e+00": eighteen zeros at exponent 0.
  TDigits rounded;
  DecimalDigits(magnitude, kFixedDigits, rounded);
  // The digit at the position of 10^k; 0 outside the eighteen shown.
  const auto digitAt = [&rounded](std::int64_t k) {
    const std::int64_t i = rounded.exponent - k;
    return i >= 0 && i < kFixedDigits ? rounded.digit[i] : '0';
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
  if (!std::isfinite(x)) return Padded(kNotFinite, w);
  const int n = std::clamp(w - 8, 2, kFixedDigits);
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
  if (!std::isfinite(x)) return kNotFinite;
  return FixedText(x, decimals, decimals);
}

std::string FormatComplex(TComplex z, int decimals) {
  if (!std::isfinite(z.re) || !std::isfinite(z.im)) return kNotFinite;
  const bool fixed = decimals >= 1;
  std::string text = fixed ? FixedText(z.re, 0, decimals) : ScientificText(z.re, 6);
  // A negative zero is not below zero: it is joined with " + " and keeps its "-".
  if (!(z.im < 0)) text += " + ";
  text += fixed ? FixedText(z.im, 0, decimals) : ScientificText(z.im, 6);
  text += " * i";
  return text;
}

}  // namespace veltrix
