// The axes' arithmetic alone, over the ranges that made unreadable axes:
// every case must give distinct labels in one notation that keep apart
// along the axis, with the factor and offset shown once.
#include "PlotTicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace veltrix {
namespace {

// A label 7 pixels a character wide (horizontal) or 14 high (vertical).
double Width(const std::string& label) { return 7.0 * static_cast<double>(label.size()); }
// The text is ignored: stacked labels all take the same 14 pixels, so on a vertical axis only the
// number of labels decides whether they fit.
double Height(const std::string&) { return 14; }

// One request and the axis expected for it. FitTicks takes request, length and direction; the
// remaining fields are compared with its result.
struct TickCase {
  const char* what;
  // Low end, high end, then two flags that default when left out: a log axis, and widening the
  // ends to whole steps. With both set, 0.5..20 becomes 0.1..100.
  TAxisRequest request;
  double length;  // pixels
  bool horizontal;
  // Ticks without a label are left out, so a case says nothing here about minor ticks.
  std::vector<std::string> labels;  // the labelled ticks, in order
  // Empty when the labels are the values themselves, with neither factor nor offset.
  std::string corner;
  // These differ from the request where the axis was widened or opened: 0..0.97 ends at 1, and
  // 3..3 becomes 2.7..3.3.
  long double low, high;  // the axis' ends
};

std::vector<std::string> Labels(const TAxisTicks& axis) {
  std::vector<std::string> labels;
  for (const TTick& tick : axis.Ticks)
    if (!tick.Label.empty()) labels.push_back(tick.Label);
  return labels;
}

TEST(PlotTicks, LabelsAreDistinctInOneNotationAndKeepApart) {
  const long double e12 = 1e12L;
  const std::vector<TickCase> cases = {
      {"unit range", {0, 1}, 600, true, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}, "", 0, 1},
      {"sin fills its ticks, unpadded", {-1, 1, false, true}, 400, false,
       {"-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, "", -1, 1},
      {"a non-negative function starts at 0", {0, 0.97L, false, true}, 200, false,
       {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, "", 0, 1},
      {"span tiny beside the value", {1, 1 + 1e-12}, 600, true,
       {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, "×1e-12 + 1", 1, 1 + 1e-12},
      {"x^2 over 1000000..1000001", {e12, e12 + 2000001, false, true}, 400, false,
       {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5"}, "×1e6 + 1e12", e12, e12 + 2500000},
      {"1e9..1e9+10 at 400x250", {1e9L, 1e9L + 10}, 300, true,
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "+ 1e9", 1e9L, 1e9L + 10},
      {"small negative values share a factor", {-1e-4L, 0}, 300, true,
       {"-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0.0"}, "×1e-4", -1e-4L, 0},
      {"huge negative values", {-1.5e300L, -1e300L}, 500, true,
       {"-1.50", "-1.45", "-1.40", "-1.35", "-1.30", "-1.25", "-1.20", "-1.15", "-1.10", "-1.05", "-1.00"},
       "×1e300", -1.5e300L, -1e300L},
      {"the whole double range", {-1.7976931348623157e308L, 1.7976931348623157e308L}, 500, true,
       {"-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5"}, "×1e308", -1.7976931348623157e308L, 1.7976931348623157e308L},
      {"an offset counts up from 0", {123456, 123457}, 200, true, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"},
       "+ 123456", 123456, 123457},
      {"long labels: fewer ticks", {0, 90000}, 200, true, {"0", "20000", "40000", "60000", "80000"}, "", 0, 90000},
      {"one value is opened around it", {3, 3}, 400, true,
       {"2.7", "2.8", "2.9", "3.0", "3.1", "3.2", "3.3"}, "", 2.7L, 3.3L},
      {"log decades", {1, 1000, true, false}, 400, true, {"1", "10", "100", "1000"}, "", 1, 1000},
      {"log decades widened", {0.5L, 20, true, true}, 400, false, {"0.1", "1", "10", "100"}, "", 0.1L, 100},
      {"log, far apart: one notation", {1e-5L, 1e5L, true, false}, 700, true,
       {"1e-5", "1e-4", "1e-3", "1e-2", "1e-1", "1e0", "1e1", "1e2", "1e3", "1e4", "1e5"}, "", 1e-5L, 1e5L},
      {"log, many decades: every few", {1e-300L, 1e300L, true, false}, 600, true,
       {"1e-275", "1e-220", "1e-165", "1e-110", "1e-55", "1e0", "1e55", "1e110", "1e165", "1e220", "1e275"}, "",
       1e-300L, 1e300L},
      {"log within a decade", {2, 5, true, false}, 400, true, {"2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0"}, "", 2, 5},
      {"log over one decade and a bit", {0.135L, 7.39L, true, false}, 400, false, {"0.2", "0.5", "1", "2", "5"}, "",
       0.135L, 7.39L},
  };
  // Expectations rather than assertions, so one failing case doesn't hide the later ones; the
  // streamed name tells which case failed.
  for (const TickCase& c : cases) {
    const TAxisTicks axis = FitTicks(c.request, c.length, c.horizontal ? Width : Height, 6);
    EXPECT_EQ(Labels(axis), c.labels) << c.what;
    EXPECT_EQ(axis.Corner, c.corner) << c.what;
    // Dividing by the span makes the tolerance relative, so one bound serves both 1e-12 and 1e300
    // ranges. It must not be zero, which is why the single-value case lists its opened ends.
    const long double span = c.high - c.low;
    EXPECT_NEAR(static_cast<double>((axis.Low - c.low) / span), 0, 1e-9) << c.what;
    EXPECT_NEAR(static_cast<double>((axis.High - c.high) / span), 0, 1e-9) << c.what;
    const std::vector<std::string> labels = Labels(axis);
    // A set drops duplicates, so the sizes agree only if no label repeats.
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size()) << c.what;
    const auto scientific = [](const std::string& l) { return l.find('e') != std::string::npos; };
    // Either every label has an exponent or none has; a mix such as "1" beside "1e5" fails.
    EXPECT_TRUE(std::all_of(labels.begin(), labels.end(), scientific) ||
                std::none_of(labels.begin(), labels.end(), scientific))
        << c.what;
    // In order inside the ends, each label its own width apart from the next.
    double before = -1;
    // Empty until the first labelled tick, which has no neighbour to be measured against.
    std::string beforeLabel;
    for (const TTick& tick : axis.Ticks) {
      const double at = AxisFraction(axis, tick.Value);
      EXPECT_GE(at, -1e-9) << c.what;
      EXPECT_LE(at, 1 + 1e-9) << c.what;
      // The position compared with is that of the last labelled tick, since unlabelled ones leave
      // the loop body before it is updated.
      EXPECT_GT(at, before) << c.what;
      if (tick.Label.empty()) continue;
      if (!beforeLabel.empty()) {
        const auto extent = c.horizontal ? Width : Height;
        // Labels are taken as centred on their ticks, so two neighbours need half of each extent
        // between them. On the unit range "0.9" and "1.0" are 21 pixels wide each and need 21;
        // they stand 0.1 × 600 = 60 apart.
        EXPECT_GE((at - before) * c.length, (extent(tick.Label) + extent(beforeLabel)) / 2) << c.what;
      }
      before = at;
      beforeLabel = tick.Label;
    }
  }
}

TEST(PlotTicks, TickValuesAreWhereTheLabelsSay) {
  // Value = label × factor + offset, read back from the texts.
  const TAxisTicks axis = MakeTicks({1e9L, 1e9L + 10}, 5);
  // Asserted, because the loop below adds exactly this offset and applies no factor.
  ASSERT_EQ(axis.Corner, "+ 1e9");
  for (const TTick& tick : axis.Ticks) EXPECT_EQ(tick.Value, 1e9L + std::stold(tick.Label)) << tick.Label;
  const TAxisTicks scaled = MakeTicks({-3e-5L, 3e-5L}, 6);
  ASSERT_EQ(scaled.Corner, "×1e-5");
  // The bound is absolute: about three double steps at 3e-5, enough for the rounding of label
  // times factor.
  for (const TTick& tick : scaled.Ticks)
    EXPECT_NEAR(static_cast<double>(tick.Value), std::stod(tick.Label) * 1e-5, 1e-20) << tick.Label;
  // A log axis has minor ticks between its decades, unlabelled.
  const TAxisTicks log = MakeTicks({1, 100, true}, 10);
  EXPECT_EQ(log.Ticks.size(), 19u);  // 1, 2..9, 10, 20..90, 100
  // Position follows the logarithm: 10 is one of two decades, hence halfway, where a linear axis
  // would put it near 0.09.
  EXPECT_EQ(AxisFraction(log, 10), 0.5);
}

}  // namespace
}  // namespace veltrix
