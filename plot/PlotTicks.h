// The arithmetic of a plot's axes, apart from the painting and free of Qt: a
// range with round ticks (a step of 1, 2 or 5 times a power of ten), the
// ticks inside it, their labels, and where a value falls along the axis.
#pragma once

#include <string>
#include <vector>

namespace veltrix {

struct TAxis {
  double Low = 0, High = 1, Step = 0.2;
};

// A range over low..high with about five steps; widen rounds its ends out to
// whole steps. An empty range is opened around its value.
TAxis RoundAxis(long double low, long double high, bool widen);

// The multiples of the step from Low to High, at most 50.
std::vector<double> Ticks(const TAxis& axis);

std::string TickLabel(double v);

// Position of v on the axis, 0 at Low to 1 at High.
double Fraction(const TAxis& axis, double v);

}  // namespace veltrix
