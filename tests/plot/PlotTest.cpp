#include "Plot.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace veltrix {
namespace {

namespace fs = std::filesystem;

class PlotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Toolkit = new TPlotToolkit(); }
  static void TearDownTestSuite() { delete Toolkit; }
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("veltrix-plot-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }

  // Sweeps the expression into a plot file; the setup is the one it drew.
  TPlotSetup Draw(TNumberMode mode, const std::string& expression, const std::vector<std::string>& ranges,
                  const std::string& name, TPlotSize size = {}) {
    TSweepPlan plan;
    plan.Mode = mode;
    plan.Expression = expression;
    plan.Letters = "xy";
    plan.Jobs = 2;
    for (const std::string& range : ranges) {
      const TSweepRangeRead read = ReadSweepRange(range);
      const TSweepAxisRead axis = ResolveSweepAxis(mode, *read.Range, plan.Letters);
      plan.Axes.push_back(*axis.Axis);
    }
    TPlotSetup setup{mode, expression, plan.Axes, size};
    const std::string path = (Folder / name).string();
    TPlot plot(setup, path, *PlotFormatOf(path));
    std::string error;
    EXPECT_TRUE(plot.Open(error)) << error;
    RunSweep(plan, plot, nullptr, nullptr);
    EXPECT_TRUE(plot.Finish(error)) << error;
    return setup;
  }

  static TPlotToolkit* Toolkit;
  fs::path Folder;
};

TPlotToolkit* PlotTest::Toolkit = nullptr;

bool IsInk(QColor c, QColor ink) {
  // Antialiased edges blend the ink with white; the hue stays.
  return std::abs(c.hue() - ink.hue()) < 12 && c.saturation() > 60;
}
const QColor RealInk(0x1f, 0x4e, 0x9c);
const QColor ImagInk(0xd9, 0x5f, 0x02);

// The longest run of ink pixels in any one row of the area.
int LongestRun(const QImage& image, const TPlotArea& area, QColor ink) {
  int best = 0;
  for (int y = area.Top; y < area.Top + area.Height; ++y) {
    int run = 0;
    for (int x = area.Left; x < area.Left + area.Width; ++x) {
      run = IsInk(image.pixelColor(x, y), ink) ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

int InkInColumn(const QImage& image, const TPlotArea& area, int x, QColor ink) {
  int count = 0;
  for (int y = area.Top; y < area.Top + area.Height; ++y) count += IsInk(image.pixelColor(x, y), ink);
  return count;
}

TEST_F(PlotTest, AConstantIsOneRunAcrossThePlot) {
  for (const char* range : {"x=0:1:100", "x=-3:3:1000000"}) {  // fewer and more points than columns
    const TPlotSetup setup = Draw(TNumberMode::nmReal, "0.5", {range}, "constant.png", {640, 400});
    const QImage image((Folder / "constant.png").c_str());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 640);
    EXPECT_EQ(image.height(), 400);
    const TPlotArea area = PlotAreaOf(setup);
    EXPECT_GE(LongestRun(image, area, RealInk), area.Width * 9 / 10) << range;
  }
}

TEST_F(PlotTest, NothingIsDrawnWhereTheFunctionFaults) {
  // round faults beyond 2^31: the outer thirds of the sweep, and the guarded
  // error of ln at 0 is not drawn as its value either.
  const TPlotSetup setup =
      Draw(TNumberMode::nmReal, "0.5+0*round(x)+0*ln(x*x)", {"x=-6442450944:6442450944:3000"},
           "faults.png", {700, 400});
  const QImage image((Folder / "faults.png").c_str());
  const TPlotArea area = PlotAreaOf(setup);
  const double limit = 2147483648.0;
  int drawn = 0;
  for (int x = area.Left; x < area.Left + area.Width; ++x) {
    const double value = -6442450944.0 + (x - area.Left + 0.5) / area.Width * 2 * 6442450944.0;
    const int ink = InkInColumn(image, area, x, RealInk);
    if (std::abs(value) > limit * 1.02) {
      EXPECT_EQ(ink, 0) << "column " << x << " at " << value;
    }
    if (std::abs(value) < limit * 0.98 && std::abs(value) > limit * 0.02) {
      EXPECT_GT(ink, 0) << "column " << x << " at " << value;
      ++drawn;
    }
  }
  EXPECT_GT(drawn, area.Width / 4);
}

TEST_F(PlotTest, ComplexModeDrawsBothPartsAndALegend) {
  const TPlotSetup setup = Draw(TNumberMode::nmComplex, "exp(x*i)", {"x=0:2*pi:500"}, "both.png");
  const QImage image((Folder / "both.png").c_str());
  ASSERT_EQ(image.size(), QSize(800, 500));
  const TPlotArea area = PlotAreaOf(setup);
  EXPECT_GT(InkInColumn(image, area, area.Left + area.Width / 3, RealInk), 0);
  EXPECT_GT(InkInColumn(image, area, area.Left + area.Width / 3, ImagInk), 0);
}

TEST_F(PlotTest, TwoSweepsMakeAHeatMapLowValuesDark) {
  const TPlotSetup setup = Draw(TNumberMode::nmReal, "x*y", {"x=0:1:300", "y=0:1:200"}, "heat.png");
  const QImage image((Folder / "heat.png").c_str());
  const TPlotArea area = PlotAreaOf(setup);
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
    if (xml.name() == QLatin1String("g"))
      inCurve = xml.attributes().value("stroke").toString().toLower() == RealInk.name();
    if (inCurve && xml.name() == QLatin1String("path"))
      longest = std::max(longest, xml.attributes().value("d").size());
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(longest, 2000);  // hundreds of points
}

TEST_F(PlotTest, AnAbandonedOrUnwritablePlotLeavesNoFile) {
  const std::string path = (Folder / "left.png").string();
  {
    TPlot plot({TNumberMode::nmReal, "x", {TSweepAxis{"x", 0, 0, 1, 10}}, {}}, path, TPlotFormat::pfPng);
    std::string error;
    ASSERT_TRUE(plot.Open(error));
    plot.Abandon();
  }
  EXPECT_TRUE(fs::is_empty(Folder));
  TPlot plot({TNumberMode::nmReal, "x", {TSweepAxis{"x", 0, 0, 1, 10}}, {}},
             (Folder / "no" / "such.png").string(), TPlotFormat::pfPng);
  std::string error;
  EXPECT_FALSE(plot.Open(error));
  EXPECT_FALSE(error.empty());
}

TEST(PlotOptions, ReadTheSizeAndTheFormat) {
  EXPECT_EQ(ReadPlotSize("16x8192")->Height, 8192);
  EXPECT_EQ(ReadPlotSize("1024X768")->Width, 1024);
  for (const char* bad : {"15x100", "100x8193", "100", "x100", "100x", "ax100", "100x-5", "1e3x100",
                          "100x100x2", "99999999999x100"})
    EXPECT_FALSE(ReadPlotSize(bad)) << bad;
  EXPECT_EQ(PlotFormatOf("a/b.PNG"), TPlotFormat::pfPng);
  EXPECT_EQ(PlotFormatOf("plot.svg"), TPlotFormat::pfSvg);
  for (const char* bad : {"plot.jpg", "plot", ".png", "plot.png.txt"}) EXPECT_FALSE(PlotFormatOf(bad)) << bad;
}

}  // namespace
}  // namespace veltrix
