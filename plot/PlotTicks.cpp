#include "PlotTicks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltrix {

TAxis RoundAxis(long double low, long double high, bool widen) {
  if (!(high > low)) {
    const long double pad = std::max<long double>(1, std::fabs(low) / 10);
    low -= pad;
    high += pad;
  }
  const long double raw = (high - low) / 5;
  const long double power = std::pow(10.0L, std::floor(std::log10(raw)));
  long double step = power;
  for (const long double f : {1.0L, 2.0L, 5.0L, 10.0L})
    if (raw <= f * power) {
      step = f * power;
      break;
    }
  TAxis axis;
  axis.Step = static_cast<double>(step);
  if (widen) {
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
  }
  axis.Low = static_cast<double>(std::max<long double>(low, -1.7e308L));
  axis.High = static_cast<double>(std::min<long double>(high, 1.7e308L));
  return axis;
}

std::vector<double> Ticks(const TAxis& axis) {
  std::vector<double> ticks;
  const long double first = std::ceil(static_cast<long double>(axis.Low) / axis.Step - 1e-9L);
  for (long double i = first; ticks.size() < 50; ++i) {
    const long double v = i * axis.Step;
    if (v > axis.High + axis.Step * 1e-9L) break;
    ticks.push_back(std::fabs(v) < axis.Step * 1e-9L ? 0.0 : static_cast<double>(v));
  }
  return ticks;
}

std::string TickLabel(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

double Fraction(const TAxis& axis, double v) {
  return static_cast<double>((static_cast<long double>(v) - axis.Low) /
                             (static_cast<long double>(axis.High) - axis.Low));
}

}  // namespace veltrix
