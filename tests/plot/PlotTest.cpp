/*
 * Sweeps expressions into PNG and SVG plots in a temporary folder, reads the files back and checks
 * them by pixel colour or by XML element. Draw carries each picture through the whole path: the
 * ranges become axes, plan and setup share them, the plot is opened, the sweep feeds it, and
 * Finish completes the file before a test reads it. The plot area it returns tells the tests where
 * to look for ink, and NotDrawn keeps the count of gaps from the latest Draw. The closing test
 * needs no picture and checks how the option texts are read.
 */
#include "Plot.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {
namespace {

namespace fs = std::filesystem;

class PlotTest : public ::testing::Test {
 protected:
  // One toolkit serves the whole suite: it exists before the first test draws and goes after the
  // last one.
  static void SetUpTestSuite() { Toolkit = new TPlotToolkit(); }
  static void TearDownTestSuite() { delete Toolkit; }
  void SetUp() override {
    // The process number keeps test processes that run at the same time out of each other's
    // folder. Tests within one process reuse the name, and since TearDown removes the folder, each
    // starts with an empty one.
    Folder = fs::temp_directory_path() / ("veltrix-plot-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }

  // Sweeps the expressions into a plot file; the plot area it drew. adjust
  // sets the picture's options.
  TPlotArea Draw(TNumberMode mode, const std::vector<std::string>& expressions,
                 const std::vector<std::string>& ranges, const std::string& name, TPlotSize size = {},
                 const std::function<void(TPlotSetup&)>& adjust = nullptr) {
    TSweepPlan plan;
    plan.Mode = mode;
    plan.Expressions = expressions;
    plan.Letters = "xy";
    plan.Jobs = 2;
    for (const std::string& range : ranges) {
      const TSweepRangeRead read = ReadSweepRange(range);
      const TSweepAxisRead axis = ResolveSweepAxis(mode, *read.Range, plan.Letters);
      plan.Axes.push_back(*axis.Axis);
    }
    // The plot gets the same mode, expressions and axes as the plan, so the points that arrive are
    // those its axes were made for. adjust runs last and can override any of it, but a change to
    // the axes here would not reach the sweep.
    TPlotSetup setup;
    setup.Mode = mode;
    setup.Expressions = expressions;
    setup.Axes = plan.Axes;
    setup.Size = size;
    if (adjust) adjust(setup);
    const std::string path = (Folder / name).string();
    TPlot plot(setup, path, *PlotFormatOf(path));
    EXPECT_EQ(plot.Open(), 0);
    RunSweep(plan, plot, nullptr, nullptr);
    const auto failure = plot.Finish();
    EXPECT_FALSE(failure) << failure->Error;
    // Points left out for either reason, no value or not positive on a log axis, are added up.
    // Each Draw overwrites the sum, so a test has to read it before drawing again.
    NotDrawn = plot.NoValue() + plot.NotPositive();
    return plot.Area();
  }
  TPlotArea Draw(TNumberMode mode, const std::string& expression, const std::vector<std::string>& ranges,
                 const std::string& name, TPlotSize size = {},
                 const std::function<void(TPlotSetup&)>& adjust = nullptr) {
    return Draw(mode, std::vector<std::string>{expression}, ranges, name, size, adjust);
  }
  // A file that is missing or cannot be decoded gives a null image, not an error.
  QImage Image(const std::string& name) const { return QImage((Folder / name).c_str()); }

  static TPlotToolkit* Toolkit;
  fs::path Folder;
  std::int64_t NotDrawn = 0;
};

TPlotToolkit* PlotTest::Toolkit = nullptr;

// White and greys have saturation 0 and fail the second condition; a RealInk pixel over white
// passes it from about two fifths coverage. The inks tested here have hues near 217, 26 and 134,
// so a tolerance of 12 never takes one for another. The hue difference does not wrap at 360, which
// matters for an ink close to pure red.
bool IsInk(QColor c, QColor ink) {
  // Antialiased edges blend the ink with white; the hue stays.
  return std::abs(c.hue() - ink.hue()) < 12 && c.saturation() > 60;
}
// The colours of the first two curves: the real and imaginary parts in complex mode, the first and
// second expression where a real plot has several.
const QColor RealInk(0x1f, 0x4e, 0x9c);
const QColor ImagInk(0xd9, 0x5f, 0x02);

// The longest run of ink pixels in any one row of the area.
int LongestRun(const QImage& image, const TPlotArea& area, QColor ink) {
  int best = 0;
  for (int y = area.Top; y < area.Top + area.Height; ++y) {
    int run = 0;
    for (int x = area.Left; x < area.Left + area.Width; ++x) {
      // A single pixel without ink starts the count again, so even a one-column break in a level
      // line shows up as a shorter run.
      run = IsInk(image.pixelColor(x, y), ink) ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

// Counts only within the plot area, so a legend beside it adds nothing.
int InkInColumn(const QImage& image, const TPlotArea& area, int x, QColor ink) {
  int count = 0;
  for (int y = area.Top; y < area.Top + area.Height; ++y) count += IsInk(image.pixelColor(x, y), ink);
  return count;
}

TEST_F(PlotTest, AConstantIsOneRunAcrossThePlot) {
  for (const char* range : {"x=0:1:100", "x=-3:3:1000000"}) {  // fewer and more points than columns
    const TPlotArea area = Draw(TNumberMode::nmReal, "0.5", {range}, "constant.png", {640, 400});
    const QImage image = Image("constant.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 640);
    EXPECT_EQ(image.height(), 400);
    // One break near the middle would leave at most about half the width, well under nine tenths;
    // the remaining tenth allows for the ends of the line.
    EXPECT_GE(LongestRun(image, area, RealInk), area.Width * 9 / 10) << range;
  }
}

TEST_F(PlotTest, NothingIsDrawnWhereTheFunctionFaults) {
  // round faults beyond 2^31: the outer thirds of the sweep, and the guarded
  // error of ln at 0 is not drawn as its value either.
  const TPlotArea area = Draw(TNumberMode::nmReal, "0.5+0*round(x)+0*ln(x*x)",
                              {"x=-6442450944:6442450944:3000"}, "faults.png", {700, 400});
  const QImage image = Image("faults.png");
  const double limit = 2147483648.0;
  int drawn = 0;
  for (int x = area.Left; x < area.Left + area.Width; ++x) {
    // The sweep's value at the middle of the pixel column. The sweep spans 3 * 2^31 on each side
    // of 0, so the part where round has a value is the middle third.
    const double value = -6442450944.0 + (x - area.Left + 0.5) / area.Width * 2 * 6442450944.0;
    const int ink = InkInColumn(image, area, x, RealInk);
    // The 2% margin is ten steps of the sweep (12884901888 / 3000 is about 4.3 million a step), so
    // columns that straddle the limit are not judged.
    if (std::abs(value) > limit * 1.02) {
      EXPECT_EQ(ink, 0) << "column " << x << " at " << value;
    }
    // The columns around 0 are left out as well, because the point x = 0 is a gap where ln faults.
    if (std::abs(value) < limit * 0.98 && std::abs(value) > limit * 0.02) {
      EXPECT_GT(ink, 0) << "column " << x << " at " << value;
      ++drawn;
    }
  }
  // Shows that the check for ink really ran: the judged band is (0.98 - 0.02) / 3, about 32% of
  // the columns, so a quarter is reached with room to spare.
  EXPECT_GT(drawn, area.Width / 4);
}

TEST_F(PlotTest, ComplexModeDrawsBothPartsAndALegend) {
  const TPlotArea area = Draw(TNumberMode::nmComplex, "exp(x*i)", {"x=0:2*pi:500"}, "both.png");
  const QImage image = Image("both.png");
  ASSERT_EQ(image.size(), QSize(800, 500));
  // A third of the way along, x is about 2*pi/3, where the parts are cos = -0.5 and sin = 0.87:
  // far enough apart for each to show its own ink in the column.
  EXPECT_GT(InkInColumn(image, area, area.Left + area.Width / 3, RealInk), 0);
  EXPECT_GT(InkInColumn(image, area, area.Left + area.Width / 3, ImagInk), 0);
}

TEST_F(PlotTest, TwoSweepsMakeAHeatMapLowValuesDark) {
  const TPlotArea area = Draw(TNumberMode::nmReal, "x*y", {"x=0:1:300", "y=0:1:200"}, "heat.png");
  const QImage image = Image("heat.png");
  // Image rows grow downwards, so the low corner is at the largest y. The samples lie a few pixels
  // inside the area to stay off its edge.
  const QColor low = image.pixelColor(area.Left + 3, area.Top + area.Height - 4);
  const QColor high = image.pixelColor(area.Left + area.Width - 4, area.Top + 3);
  EXPECT_LT(low.lightness(), 80);    // x*y near 0 at the bottom left
  EXPECT_GT(high.lightness(), 140);  // near 1 at the top right
  EXPECT_GT(high.red(), 200);
}

TEST_F(PlotTest, TheSvgIsXmlWithTheCurveInIt) {
  Draw(TNumberMode::nmReal, "sin(x)", {"x=0:2*pi:400"}, "curve.svg", {500, 300});
  QFile file((Folder / "curve.svg").c_str());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  bool inCurve = false;
  qsizetype longest = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    // A path takes its colour from the group opened last before it, so the flag is set anew at
    // each g element.
    if (xml.name() == QLatin1String("g"))
      inCurve = xml.attributes().value("stroke").toString().toLower() == RealInk.name();
    if (inCurve && xml.name() == QLatin1String("path"))
      longest = std::max(longest, xml.attributes().value("d").size());
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // The length is in characters of path data: 401 points at about five characters each come to
  // 2000, which a curve cut into short pieces would not reach.
  EXPECT_GT(longest, 2000);  // hundreds of points
}

TEST_F(PlotTest, AnAbandonedOrUnwritablePlotLeavesNoFile) {
  const std::string path = (Folder / "left.png").string();
  {
    TPlot plot({TNumberMode::nmReal, {"x"}, {TSweepAxis{"x", 0, 0, 1, 10}}}, path, TPlotFormat::pfPng);
    ASSERT_EQ(plot.Open(), 0);
    plot.Abandon();
  }
  // The plot has been destroyed by now, so an empty folder means that neither the picture nor a
  // temporary file outlived it.
  EXPECT_TRUE(fs::is_empty(Folder));
  TPlot plot({TNumberMode::nmReal, {"x"}, {TSweepAxis{"x", 0, 0, 1, 10}}},
             (Folder / "no" / "such.png").string(), TPlotFormat::pfPng);
  // The failure comes from Open as an errno value, before any sweep has run.
  EXPECT_EQ(plot.Open(), ENOENT);
}

int InkInRow(const QImage& image, const TPlotArea& area, int y, QColor ink) {
  int count = 0;
  for (int x = area.Left; x < area.Left + area.Width; ++x) count += IsInk(image.pixelColor(x, y), ink);
  return count;
}

// The row of the curve's ink in column x, -1 where there is none.
double InkRow(const QImage& image, int x, QColor ink) {
  // The mean of the inked rows gives the middle of a thick line: ink in rows 100, 101 and 102
  // gives 101. The whole image height is searched, so legend ink of the same colour in that column
  // would shift the result.
  double sum = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    if (IsInk(image.pixelColor(x, y), ink)) sum += y, ++count;
  return count > 0 ? sum / count : -1;
}

TEST_F(PlotTest, AFixedRangeClipsTheCurveAtTheFrame) {
  const TPlotArea area = Draw(TNumberMode::nmReal, "x^2", {"x=-3:3:2000"}, "clipped.png", {600, 400},
                              [](TPlotSetup& setup) { setup.YRange = TPlotRange{0, 4}; });
  const QImage image = Image("clipped.png");
  // x^2 reaches 9 at the ends but the range stops at 4, so the curve has to be cut at x = -2 and
  // 2. Every pixel outside the area is searched, and the first stray one ends the test instead of
  // reporting thousands.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const bool inside = x >= area.Left && x < area.Left + area.Width && y >= area.Top && y < area.Top + area.Height;
      if (!inside) {
        ASSERT_FALSE(IsInk(image.pixelColor(x, y), RealInk)) << x << "," << y;
      }
    }
  EXPECT_GT(InkInRow(image, area, area.Top + 1, RealInk), 0);  // the curve leaves through the top
  EXPECT_GT(InkInRow(image, area, area.Top + area.Height - 2, RealInk), 0);  // and touches 0
}

TEST_F(PlotTest, APointThatStandsAloneIsADot) {
  struct Case {
    const char* expression;
    const char* range;
  };
  // Between two gaps; a sweep whose FROM is its TO.
  for (const Case c : {Case{"if(x=0, 1, sqrt(-1))", "x=-1:1:2"}, Case{"x", "x=2:2:3"}}) {
    const TPlotArea area = Draw(TNumberMode::nmReal, c.expression, {c.range}, "dot.png", {400, 300});
    const QImage image = Image("dot.png");
    int ink = 0;
    // Both dots belong at the centre: the first sweep has the points -1, 0 and 1 with a value only
    // at 0, the second has nothing but x = 2. Nine inked pixels within 13 columns amount to a dot
    // of about 3 by 3.
    for (int x = area.Left + area.Width / 2 - 6; x <= area.Left + area.Width / 2 + 6; ++x)
      ink += InkInColumn(image, area, x, RealInk);
    EXPECT_GE(ink, 9) << c.expression;
  }
  // This is the count of the second case alone, where each point has a value.
  EXPECT_EQ(NotDrawn, 0);
  Draw(TNumberMode::nmReal, "sqrt(-1-x*x)", {"x=-1:1:10"}, "none.png", {400, 300});
  // Ten steps make eleven points, and the root's argument is negative at all of them.
  EXPECT_EQ(NotDrawn, 11);  // no point drawn, and the picture still written
  EXPECT_FALSE(Image("none.png").isNull());
}

TEST_F(PlotTest, EachHeatMapCellIsCentredOnItsPoint) {
  // x = 0..4: five cells of equal width, the x = 0 cell from -0.5 to 0.5.
  const TPlotArea area = Draw(TNumberMode::nmReal, "x", {"x=0:4:4", "y=0:1:1"}, "cells.png", {600, 300});
  const QImage image = Image("cells.png");
  const int y = area.Top + area.Height / 2;
  // Positions are in cells from the left edge, so k + 0.5 is the middle of cell k. If the area ran
  // from 0 to 4 instead of -0.5 to 4.5, the first border would fall at 0.5 / 4 * 5 = 0.625 cells,
  // and the sample at 0.9 would show the next colour.
  const auto at = [&](double cells) { return image.pixelColor(area.Left + static_cast<int>(area.Width * cells / 5), y); };
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(at(k + 0.1), at(k + 0.5)) << k;
    EXPECT_EQ(at(k + 0.9), at(k + 0.5)) << k;
    if (k > 0) {
      EXPECT_NE(at(k - 0.5), at(k + 0.5)) << k;
    }
  }
}

TEST_F(PlotTest, OnALogAxisHeatMapCellsAreCentredInLogAndZeroIsAGap) {
  // x = 1, 2, 3 on a log axis: cell edges at the geometric means, so the
  // cells take 42%, 33% and 25% of the width (not a third each); x = 0 is a gap.
  const TPlotArea area = Draw(TNumberMode::nmReal, "x", {"x=0:3:3", "y=0:1:1"}, "logcells.png", {600, 300},
                              [](TPlotSetup& setup) { setup.Log.X = true; });
  // x = 0 is a gap in both rows of the map, y = 0 and y = 1.
  EXPECT_EQ(NotDrawn, 2);
  const QImage image = Image("logcells.png");
  const int y = area.Top + area.Height / 2;
  const auto at = [&](double f) { return image.pixelColor(area.Left + static_cast<int>(area.Width * f), y); };
  // The inner edges are sqrt(2) and sqrt(6), and the outer cells extend as far beyond their points
  // as within: from 1/sqrt(2) to 3*sqrt(1.5). The widths go as ln 2, ln sqrt(3) and ln 1.5, which
  // puts the borders at 0.42 and 0.75 of the width, between the samples at 0.40 and 0.44 and those
  // at 0.73 and 0.77.
  EXPECT_EQ(at(0.02), at(0.40));
  EXPECT_NE(at(0.40), at(0.44));
  EXPECT_EQ(at(0.44), at(0.73));
  EXPECT_NE(at(0.73), at(0.77));
  EXPECT_EQ(at(0.77), at(0.98));
}

TEST_F(PlotTest, MorePointsThanPixelsShowPointsNotTheirMeans) {
  // cos(pi*x) at the integers is 1 and -1 in turn: each pixel shows one
  // point, in one of the scale's two end colours; means would be grey-green.
  const TPlotArea area = Draw(TNumberMode::nmReal, "cos(pi*x)", {"x=0:2000:2000", "y=0:1:1"}, "dense.png", {300, 200});
  const QImage image = Image("dense.png");
  const QColor low(0x44, 0x01, 0x54), high(0xfd, 0xe7, 0x25);
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 12;
  };
  const int y = area.Top + area.Height / 2;
  // With 2001 points on fewer than 300 columns, each pixel stands for several points of both
  // signs, so averaging would show in nearly all of them. Two columns at each side are left out to
  // stay off the edge.
  for (int x = area.Left + 2; x < area.Left + area.Width - 2; ++x) {
    const QColor c = image.pixelColor(x, y);
    EXPECT_TRUE(near(c, low) || near(c, high)) << x << " " << c.name().toStdString();
  }
}

TEST_F(PlotTest, SeveralExpressionsDrawInDistinctColours) {
  const TPlotArea area = Draw(TNumberMode::nmReal, {"x", "x+1", "x+2"}, {"x=0:1:100"}, "three.png", {500, 300});
  const QImage image = Image("three.png");
  const QColor third(0x1b, 0x9e, 0x3a);
  const int x = area.Left + area.Width / 2;
  // A curve with no ink in this column gives -1, which makes one of the comparisons below fail, so
  // they also prove that all three are drawn.
  const double rows[3] = {InkRow(image, x, RealInk), InkRow(image, x, ImagInk), InkRow(image, x, third)};
  EXPECT_GT(rows[0], rows[1]);  // lower values lower in the picture
  EXPECT_GT(rows[1], rows[2]);
  EXPECT_GT(rows[2], area.Top);
}

TEST_F(PlotTest, TheLegendCoversNoCurve) {
  // sqrt's real part ends at the top right, where a legend used to sit.
  TPlotArea area = Draw(TNumberMode::nmComplex, "sqrt(x)", {"x=-2:2:1000"}, "corner.png");
  QImage image = Image("corner.png");
  int ink = 0;
  // Ten columns just short of the right edge, where the real part nears sqrt(2). One pixel of ink
  // in each is enough for the limit of 10.
  for (int x = area.Left + area.Width - 12; x < area.Left + area.Width - 2; ++x) ink += InkInColumn(image, area, x, RealInk);
  EXPECT_GE(ink, 10);
  // Curves through every corner: the legend goes beside the plot area.
  area = Draw(TNumberMode::nmReal, {"sin(x)", "cos(x)", "sin(x)*cos(x)"}, {"x=-10:10:2000"}, "beside.png");
  // 800 is the default picture width, so more than 80 pixels to the right of the area are left for
  // the legend.
  EXPECT_LT(area.Left + area.Width, 800 - 80);
  image = Image("beside.png");
  int legend = 0;
  for (int y = area.Top; y < area.Top + 30; ++y)
    for (int x = area.Left + area.Width + 4; x < 800; ++x) legend += IsInk(image.pixelColor(x, y), RealInk);
  EXPECT_GT(legend, 10);  // the first swatch
}

TEST_F(PlotTest, ALogAxisDrawsAnExponentialStraight) {
  const TPlotArea area = Draw(TNumberMode::nmReal, "exp(x)", {"x=0:10:1000"}, "log.png", {600, 400},
                              [](TPlotSetup& setup) { setup.Log.Y = true; });
  const QImage image = Image("log.png");
  const int x[3] = {area.Left + area.Width / 5, area.Left + area.Width / 2, area.Left + area.Width * 4 / 5};
  const double y[3] = {InkRow(image, x[0], RealInk), InkRow(image, x[1], RealInk), InkRow(image, x[2], RealInk)};
  ASSERT_GT(y[0], 0);
  // On a log axis exp(x) is a line, so the slope from 20% to 50% of the width equals that from 50%
  // to 80%. On a linear axis the second would be many times the first.
  EXPECT_NEAR((y[1] - y[0]) / (x[1] - x[0]), (y[2] - y[1]) / (x[2] - x[1]), 0.02);
  // Values that are not positive are gaps on a log axis.
  Draw(TNumberMode::nmReal, "x", {"x=-1:1:200"}, "half.png", {600, 400}, [](TPlotSetup& setup) { setup.Log.Y = true; });
  // The sweep has 201 points in steps of 0.01: 100 negative ones and 0 itself are gaps.
  EXPECT_EQ(NotDrawn, 101);
}

// The texts of an SVG, element by element, and its root's attributes.
struct TSvgText {
  // The sizes stay as text, so a unit after the number would not pass for plain pixels. Valid is
  // true only when the whole file was read without an XML error.
  std::string Title, Width, Height;
  std::vector<std::pair<std::string, std::string>> Texts;  // font size, text
  bool Valid = false;
};

TSvgText ReadSvg(const fs::path& path) {
  QFile file(path.c_str());
  TSvgText svg;
  if (!file.open(QIODevice::ReadOnly)) return svg;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("svg")) {
      svg.Width = xml.attributes().value("width").toString().toStdString();
      svg.Height = xml.attributes().value("height").toString().toStdString();
    } else if (xml.name() == QLatin1String("title")) {
      // Reading the text also moves past the element's end tag, and undoes the escapes. An element
      // nested inside would count as an error and leave Valid false.
      svg.Title = xml.readElementText().toStdString();
    } else if (xml.name() == QLatin1String("text")) {
      const std::string size = xml.attributes().value("font-size").toString().toStdString();
      svg.Texts.emplace_back(size, xml.readElementText().toStdString());
    }
  }
  svg.Valid = !xml.hasError();
  return svg;
}

TEST_F(PlotTest, TheSvgIsSizedInPixelsWithItsTextsEscaped) {
  Draw(TNumberMode::nmReal, "x<1&x>0", {"x=0:2:100"}, "escaped.svg", {500, 300});
  TSvgText svg = ReadSvg(Folder / "escaped.svg");
  EXPECT_TRUE(svg.Valid);
  // Without a title of its own the picture takes the expression. The reader has turned the
  // entities back, so the text compares as it was typed; a bare < or & in the file would have made
  // it invalid.
  EXPECT_EQ(svg.Title, "x<1&x>0");
  EXPECT_EQ(svg.Width, "500");
  EXPECT_EQ(svg.Height, "300");
  Draw(TNumberMode::nmReal, "x", {"x=0:1:10"}, "named.svg", {500, 300}, [](TPlotSetup& setup) {
    setup.Title = "a \"<b>\" & c\x01";
    setup.XLabel = "<x>";
  });
  svg = ReadSvg(Folder / "named.svg");
  EXPECT_TRUE(svg.Valid);
  EXPECT_EQ(svg.Title, "a \"<b>\" & c ");  // a control character would be no XML
  EXPECT_NE(std::find_if(svg.Texts.begin(), svg.Texts.end(), [](const auto& t) { return t.second == "<x>"; }),
            svg.Texts.end());
}

TEST_F(PlotTest, TextGrowsWithThePictureOrTheScale) {
  struct Case {
    TPlotSize size;
    std::optional<double> scale;
    std::string labelSize;  // of the tick labels
  };
  // The text follows the side that grows less: 4000 / 800 = 5 and 3000 / 500 = 6, so 12 becomes 12
  // * 5 = 60. A given scale multiplies the same 12, and 2.0 makes it 24.
  for (const Case& c : {Case{{800, 500}, std::nullopt, "12"}, Case{{4000, 3000}, std::nullopt, "60"},
                        Case{{800, 500}, 2.0, "24"}}) {
    Draw(TNumberMode::nmReal, "sin(x)", {"x=0:6:100"}, "sized.svg", c.size,
         [&](TPlotSetup& setup) { setup.Scale = c.scale; });
    const TSvgText svg = ReadSvg(Folder / "sized.svg");
    EXPECT_EQ(svg.Width, std::to_string(c.size.Width));
    const auto label = std::find_if(svg.Texts.begin(), svg.Texts.end(), [](const auto& t) { return t.second == "0.0"; });
    // The label is dereferenced next, so the test must stop here if it was not found.
    ASSERT_NE(label, svg.Texts.end());
    EXPECT_EQ(label->first, c.labelSize);
  }
  // The smallest picture is drawn too, without text.
  Draw(TNumberMode::nmReal, "sin(x)", {"x=0:6:100"}, "small.png", {16, 16});
  EXPECT_EQ(Image("small.png").size(), QSize(16, 16));
}

TEST(PlotOptions, ReadTheSizeAndTheFormat) {
  // Both bounds are included: 16 and 8192 are read, 15 and 8193 are refused. The x between the
  // numbers may be a capital, and a number too large for an int is refused instead of wrapping
  // round.
  EXPECT_EQ(ReadPlotSize("16x8192")->Height, 8192);
  EXPECT_EQ(ReadPlotSize("1024X768")->Width, 1024);
  for (const char* bad : {"15x100", "100x8193", "100", "x100", "100x", "ax100", "100x-5", "1e3x100",
                          "100x100x2", "99999999999x100"})
    EXPECT_FALSE(ReadPlotSize(bad)) << bad;
  EXPECT_EQ(PlotFormatOf("a/b.PNG"), TPlotFormat::pfPng);
  EXPECT_EQ(PlotFormatOf("plot.svg"), TPlotFormat::pfSvg);
  // The last extension decides, in either case, and needs a name before it, so ".png" alone has no
  // format.
  for (const char* bad : {"plot.jpg", "plot", ".png", "plot.png.txt"}) EXPECT_FALSE(PlotFormatOf(bad)) << bad;
  // A range needs two finite decimal numbers, the first strictly below the second, with nothing
  // before, between or after them but the colon.
  EXPECT_EQ(ReadPlotRange("-1.5:2e3")->High, 2000);
  for (const char* bad : {"1:1", "2:1", "a:1", "1:", ":1", "1", "0:inf", "nan:1", "0:1:2", "0x1:2", " 0:1"})
    EXPECT_FALSE(ReadPlotRange(bad)) << bad;
  EXPECT_TRUE(ReadPlotLog("xy")->Y);
  EXPECT_TRUE(ReadPlotLog("c")->Colour);
  // Each axis letter may come once, in lower case, and at least one is required.
  for (const char* bad : {"", "z", "xx", "x y", "X"}) EXPECT_FALSE(ReadPlotLog(bad)) << bad;
  EXPECT_EQ(ReadPlotScale("2.5"), 2.5);
  for (const char* bad : {"0.1", "9", "-1", "two", ""}) EXPECT_FALSE(ReadPlotScale(bad)) << bad;
}

}  // namespace
}  // namespace veltrix
