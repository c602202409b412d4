// The arithmetic of a plot's axes, apart from the painting and free of Qt:
// the ends of an axis, its ticks and their labels, and where a value falls
// along it. A linear axis has round ticks (a step of 1, 2 or 5 times a power
// of ten) labelled in one notation, all fixed or all scaled by one common
// factor, and, when the span is small beside the values, less a common
// offset; factor and offset are shown once, at the axis' end. A log axis has
// a tick at each decade (or every few decades) and minor ticks between.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace veltrix {

struct TTick {
  long double Value = 0;
  std::string Label;   // "" for a minor tick
};

struct TAxisTicks {
  long double Low = 0, High = 1;  // the axis' ends; both positive on a log axis
  bool Log = false;
  std::vector<TTick> Ticks;       // from Low to High
  std::string Corner;             // the factor and offset ("×1e-13 + 1"), "" when none
};

// What an axis must show: the range of its values, whether it is
// logarithmic, and whether its ends may grow to the next whole tick (the
// value axis of a curve; a range the user fixed or a swept one stays).
struct TAxisRequest {
  long double Low = 0, High = 1;
  bool Log = false;
  bool Widen = false;
};

// The axis with about `intervals` steps between its ticks (at least 1). A
// range with no width is opened around its value; a log axis keeps to
// positive values.
TAxisTicks MakeTicks(const TAxisRequest& request, int intervals);

// The extent of a label along the axis, in pixels: its width on a
// horizontal axis, its height on a vertical one.
using TLabelExtent = std::function<double(const std::string&)>;

// The most ticks (ten intervals at most) whose labels, centred on their
// ticks along an axis of `length` pixels, keep `gap` pixels apart; when not
// even two labels fit, only the first keeps its label.
TAxisTicks FitTicks(const TAxisRequest& request, double length, const TLabelExtent& extent, double gap);

// Position of v on the axis, 0 at Low to 1 at High (log10 of both on a log axis).
double AxisFraction(const TAxisTicks& axis, long double v);

}  // namespace veltrix
