#include "PlotTicks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace veltrix {

namespace {

// Beyond this many ticks an axis is unreadable in any picture.
constexpr int MaxTicks = 100;
// Labels need an offset when the values are this many times the span.
constexpr long double OffsetRatio = 1e4L;
// Labels are fixed-point from 1e-3 to below 1e5; outside it they share a factor.
constexpr long double FixedLow = 1e-3L, FixedHigh = 1e5L;
// Slack for a value that lies on a tick but not exactly, after a division.
constexpr long double OnTick = 1e-9L;
constexpr long double DoubleEpsilon = 2.220446049250313e-16L;

long double Pow10(int e) { return std::pow(10.0L, static_cast<long double>(e)); }

// floor(log10(x)) for x > 0, right at the powers of ten themselves.
int Decade(long double x) {
  int e = static_cast<int>(std::floor(std::log10(x)));
  if (Pow10(e) > x) --e;
  if (Pow10(e + 1) <= x) ++e;
  return e;
}

// A round step: Factor (1, 2 or 5) times ten to the Power.
struct TStep {
  int Factor = 1;
  int Power = 0;
  long double Size() const { return Factor * Pow10(Power); }
};

// The least round step of at least raw.
TStep RoundStep(long double raw) {
  const int e = Decade(raw);
  for (const int f : {1, 2, 5})
    if (f * Pow10(e) >= raw * (1 - OnTick)) return {f, e};
  return {1, e + 1};
}

int DigitCount(std::uint64_t n) {
  int count = 1;
  while (n >= 10) n /= 10, ++count;
  return count;
}

// n times ten to the e, in decimals with `decimals` digits after the point
// (at least -e when e is negative).
std::string FixedText(std::int64_t n, int e, int decimals) {
  const bool negative = n < 0;
  std::string digits = std::to_string(negative ? -static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
  if (e >= 0) {
    if (n != 0) digits.append(static_cast<std::size_t>(e), '0');
    if (decimals > 0) digits += "." + std::string(static_cast<std::size_t>(decimals), '0');
  } else {
    const std::size_t shift = static_cast<std::size_t>(-e);
    if (digits.size() <= shift) digits.insert(0, shift + 1 - digits.size(), '0');
    digits.insert(digits.size() - shift, ".");
    digits.append(static_cast<std::size_t>(decimals) - shift, '0');
  }
  return (negative && n != 0 ? "-" : "") + digits;
}

// n times ten to the e, in the shorter of the two notations, fixed where
// they are about as long: "1e9", "1.5e300", "0.002", "123456".
std::string ShortText(std::int64_t n, int e) {
  if (n == 0) return "0";
  while (n % 10 == 0) n /= 10, ++e;
  const std::uint64_t magnitude = n < 0 ? -static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::string scientific = std::to_string(magnitude);
  if (scientific.size() > 1) scientific.insert(1, ".");
  scientific = (n < 0 ? "-" : "") + scientific + "e" + std::to_string(e + DigitCount(magnitude) - 1);
  const std::string fixed = std::abs(e) < 40 ? FixedText(n, e, std::max(0, -e)) : scientific;
  return fixed.size() <= scientific.size() + 1 ? fixed : scientific;
}

// The roundest multiple of ten to the p from low - 10^p to high: the one
// with the most trailing zeros, so that the offset reads short; of equals,
// the greatest at or below low, so that the labels count up from 0.
std::int64_t RoundestMultiple(long double low, long double high, int p) {
  const long double unit = Pow10(p);
  const auto first = static_cast<std::int64_t>(std::ceil((low - unit) / unit));
  const auto last = static_cast<std::int64_t>(std::floor(high / unit));
  std::int64_t best = first;
  int bestZeros = -1;
  for (std::int64_t k = first; k <= last; ++k) {
    int zeros = 0;
    if (k == 0) {
      zeros = 99;
    } else {
      for (std::int64_t m = k; m % 10 == 0; m /= 10) ++zeros;
    }
    if (zeros > bestZeros || (zeros == bestZeros && k * unit <= low)) best = k, bestZeros = zeros;
  }
  return best;
}

TAxisTicks LinearTicks(long double low, long double high, bool widen, int intervals) {
  TAxisTicks axis;
  if (!(high > low)) {
    const long double pad = low != 0 ? std::fabs(low) / 10 : 1;
    low -= pad;
    high += pad;
  }
  const long double span = high - low;
  // The offset: a round value near the range, taken from every label.
  std::int64_t offsetUnits = 0;
  int offsetPower = 0;
  long double offset = 0;
  if (std::max(std::fabs(low), std::fabs(high)) >= span * OffsetRatio) {
    offsetPower = Decade(span);
    if (Pow10(offsetPower) < span) ++offsetPower;
    offsetUnits = RoundestMultiple(low, high, offsetPower);
    offset = offsetUnits * Pow10(offsetPower);
  }
  long double from = low - offset, to = high - offset;
  const TStep step = RoundStep(span / std::max(intervals, 1));
  const long double size = step.Size();
  // A value within a few units of a double's last place of a tick is on it:
  // the ends are doubles, the ticks exact.
  const long double magnitude = std::max(std::fabs(low), std::fabs(high));
  const long double slack = std::max(OnTick, 4 * DoubleEpsilon * magnitude / size);
  if (widen) {
    from = std::floor(from / size + slack) * size;
    to = std::ceil(to / size - slack) * size;
  }
  axis.Low = from + offset;
  axis.High = to + offset;
  const auto first = static_cast<std::int64_t>(std::ceil(from / size - slack));
  const auto last = static_cast<std::int64_t>(std::floor(to / size + slack));
  std::vector<std::int64_t> units;  // of ten to the step's power
  for (std::int64_t k = first; k <= last && units.size() < MaxTicks; ++k) units.push_back(k * step.Factor);
  std::uint64_t largest = 0;
  for (const std::int64_t u : units) largest = std::max<std::uint64_t>(largest, static_cast<std::uint64_t>(std::llabs(u)));
  // One notation for the axis: fixed, or every label divided by one power of ten.
  int shift = 0;
  if (largest > 0) {
    const int exponent = DigitCount(largest) - 1 + step.Power;
    if (Pow10(exponent) < FixedLow || Pow10(exponent) >= FixedHigh) shift = exponent;
  }
  const int power = step.Power - shift;
  for (const std::int64_t u : units)
    axis.Ticks.push_back({offset + u * Pow10(step.Power), FixedText(u, power, std::max(0, -power))});
  if (shift != 0) axis.Corner = "×1e" + std::to_string(shift);
  if (offsetUnits != 0) {
    const std::string text = ShortText(std::llabs(offsetUnits), offsetPower);
    axis.Corner += (axis.Corner.empty() ? "" : " ") + std::string(offsetUnits < 0 ? "- " : "+ ") + text;
  }
  return axis;
}

TAxisTicks LogTicks(long double low, long double high, bool widen, int intervals) {
  if (!(low > 0)) low = high > 0 ? high / 10 : 1;
  if (!(high > low)) {
    low /= 3;
    high = low * 10;
  }
  long double lowLog = std::log10(low), highLog = std::log10(high);
  if (widen && std::floor(lowLog + OnTick) < std::ceil(highLog - OnTick) - 1) {
    lowLog = std::floor(lowLog + OnTick);
    highLog = std::ceil(highLog - OnTick);
    low = Pow10(static_cast<int>(lowLog));
    high = Pow10(static_cast<int>(highLog));
  }
  const int firstDecade = static_cast<int>(std::ceil(lowLog - OnTick));
  const int lastDecade = static_cast<int>(std::floor(highLog + OnTick));
  if (lastDecade - firstDecade < 1) {
    // Within about one decade: 1, 2 and 5 times the powers of ten, or
    // fewer of them, else round ticks placed along the log scale.
    for (const std::vector<int>& factors : {std::vector<int>{1, 2, 5}, std::vector<int>{1, 3}}) {
      TAxisTicks axis;
      axis.Log = true;
      axis.Low = low;
      axis.High = high;
      for (int d = static_cast<int>(std::floor(lowLog)); d <= static_cast<int>(std::ceil(highLog)); ++d)
        for (const int f : factors) {
          const long double v = f * Pow10(d);
          if (v >= low * (1 - OnTick) && v <= high * (1 + OnTick))
            axis.Ticks.push_back({v, ShortText(f, d)});
        }
      if (axis.Ticks.size() >= 3 && static_cast<int>(axis.Ticks.size()) <= intervals + 1) return axis;
    }
    TAxisTicks axis = LinearTicks(low, high, false, intervals);
    std::erase_if(axis.Ticks, [](const TTick& t) { return !(t.Value > 0); });
    axis.Low = low;
    axis.High = high;
    axis.Log = true;
    return axis;
  }
  TAxisTicks axis;
  axis.Log = true;
  axis.Low = low;
  axis.High = high;
  const int decades = lastDecade - firstDecade + 1;
  const int stride = std::max(1, (decades + intervals) / (intervals + 1));
  bool fixed = true;
  for (int d = firstDecade; d <= lastDecade; ++d)
    if (Pow10(d) < FixedLow || Pow10(d) >= FixedHigh) fixed = false;
  for (int d = static_cast<int>(std::floor(lowLog)); d <= lastDecade && axis.Ticks.size() < MaxTicks; ++d) {
    const long double decade = Pow10(d);
    if (d >= firstDecade && d % stride == 0)
      axis.Ticks.push_back({decade, fixed ? FixedText(1, d, std::max(0, -d)) : "1e" + std::to_string(d)});
    if (stride == 1)
      for (int j = 2; j <= 9; ++j)
        if (j * decade >= low * (1 - OnTick) && j * decade <= high * (1 + OnTick))
          axis.Ticks.push_back({j * decade, ""});
  }
  std::sort(axis.Ticks.begin(), axis.Ticks.end(), [](const TTick& a, const TTick& b) { return a.Value < b.Value; });
  return axis;
}

}  // namespace

TAxisTicks MakeTicks(const TAxisRequest& request, int intervals) {
  return request.Log ? LogTicks(request.Low, request.High, request.Widen, intervals)
                     : LinearTicks(request.Low, request.High, request.Widen, intervals);
}

TAxisTicks FitTicks(const TAxisRequest& request, double length, const TLabelExtent& extent, double gap) {
  for (int intervals = 10; intervals >= 1; --intervals) {
    TAxisTicks axis = MakeTicks(request, intervals);
    bool fits = true;
    const TTick* before = nullptr;
    for (const TTick& tick : axis.Ticks) {
      if (tick.Label.empty()) continue;
      if (before != nullptr) {
        const double apart = length * (AxisFraction(axis, tick.Value) - AxisFraction(axis, before->Value));
        if (apart < (extent(before->Label) + extent(tick.Label)) / 2 + gap) fits = false;
      }
      before = &tick;
    }
    if (fits) return axis;
  }
  TAxisTicks axis = MakeTicks(request, 1);
  bool first = true;
  for (TTick& tick : axis.Ticks)
    if (!tick.Label.empty()) {
      if (!first) tick.Label.clear();
      first = false;
    }
  return axis;
}

double AxisFraction(const TAxisTicks& axis, long double v) {
  if (axis.Log)
    return static_cast<double>((std::log10(v) - std::log10(axis.Low)) /
                               (std::log10(axis.High) - std::log10(axis.Low)));
  return static_cast<double>((v - axis.Low) / (axis.High - axis.Low));
}

}  // namespace veltrix
