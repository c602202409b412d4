#include "RowBound.h"

#include <cmath>
#include <cstring>

// As the engine compiles it, so that both copies of the conversion are the same.
#define FMT_HEADER_ONLY
#define FMT_USE_FULL_CACHE_DRAGONBOX 1
#include <fmt/format.h>

#include "DecimalDigits.h"
#include "Format.h"
#include "ShortestText.h"

namespace veltrix {

namespace {

// A number of the forms with no exponent, its point among its digits or
// after "0." and up to three zeros, as the table writes it, the conversion
// inline; whole numbers and every other one by WriteShortest.
char* Shortest(double x, char* out) {
  const double magnitude = std::fabs(x);
  if (magnitude >= 1e-4 && magnitude < 1e17) {
    const auto shortest = fmt::detail::dragonbox::to_decimal(magnitude);
    const int count = decimal::DigitCount(shortest.significand);
    const int exponent = shortest.exponent + count - 1;
    if (exponent >= 0 && exponent < count - 1) {
      if (std::signbit(x)) *out++ = '-';
      const decimal::TDigitField field(shortest.significand);
      const char* const digits = field.Last(count);
      std::memcpy(out, digits, 16);
      out[exponent + 1] = '.';
      std::memcpy(out + exponent + 2, digits + exponent + 1, 16);
      return out + count + 1;
    }
    if (exponent < 0 && -exponent <= 3 + (count > 1 ? 1 : 0)) {
      if (std::signbit(x)) *out++ = '-';
      std::memcpy(out, "0.000000", 8);
      std::memcpy(out + 1 - exponent, decimal::TDigitField(shortest.significand).Last(count), 24);
      return out + 1 - exponent + count;
    }
  }
  return WriteShortest(x, out);
}

}  // namespace

bool BoundRow(const TPointResult& point, int decimals, std::string& row) {
  if (point.Outcome != TCommandOutcome::ocAnswer || !point.Others.empty()) return false;
  char text[4 * ShortestTextRoom + WriteRealRoom];
  char* out = Shortest(point.Coordinates[0], text);
  *out++ = '\t';
  // The answer and the value from the same digits, as the table has them.
  const TShortestDigits value(point.Value.re);
  out = WriteReal(value, decimals, out);
  *out++ = '\t';
  out = WriteShortest(value, out);
  // An answer's status, 0, and no messages.
  std::memcpy(out, "\t0\t\n", 4);
  row.assign(text, static_cast<std::size_t>(out + 4 - text));
  return true;
}

}  // namespace veltrix
