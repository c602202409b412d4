// The axes' arithmetic alone: ranges, ticks and labels for the cases that a
// picture shows.
#include "PlotTicks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrix {
namespace {

struct RangeCase {
  long double low, high;
  bool widen;
  TAxis axis;
  std::vector<std::string> labels;
};

TEST(PlotTicks, RoundRangesAndTheirTicks) {
  const std::vector<RangeCase> cases = {
      {0, 1, false, {0, 1, 0.2}, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
      {-1.05L, 1.05L, true, {-1.5, 1.5, 0.5}, {"-1.5", "-1", "-0.5", "0", "0.5", "1", "1.5"}},
      {0, 6.283185307179586L, false, {0, 6.283185307179586, 2}, {"0", "2", "4", "6"}},
      {3, 3, false, {2, 4, 0.5}, {"2", "2.5", "3", "3.5", "4"}},  // one value: opened around it
      {-0.3L, 0.7L, true, {-0.4, 0.8, 0.2}, {"-0.4", "-0.2", "0", "0.2", "0.4", "0.6", "0.8"}},
  };
  for (const RangeCase& c : cases) {
    const TAxis axis = RoundAxis(c.low, c.high, c.widen);
    EXPECT_DOUBLE_EQ(axis.Low, c.axis.Low) << static_cast<double>(c.low);
    EXPECT_DOUBLE_EQ(axis.High, c.axis.High) << static_cast<double>(c.low);
    EXPECT_DOUBLE_EQ(axis.Step, c.axis.Step) << static_cast<double>(c.low);
    std::vector<std::string> labels;
    for (const double t : Ticks(axis)) labels.push_back(TickLabel(t));
    EXPECT_EQ(labels, c.labels) << static_cast<double>(c.low);  // 0 is 0, never -0 or 1e-17
  }
  const TAxis axis{-2, 6, 1};
  EXPECT_DOUBLE_EQ(Fraction(axis, -2), 0);
  EXPECT_DOUBLE_EQ(Fraction(axis, 0), 0.25);
  EXPECT_DOUBLE_EQ(Fraction(axis, 6), 1);
}

}  // namespace
}  // namespace veltrix
