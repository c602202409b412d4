#include "Plot.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QSvgGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "PlotFile.h"
#include "PlotTicks.h"

namespace veltrix {

namespace {

// Cells kept per side of a heat map: a picture wider than this takes each
// pixel from the nearest of these many evenly chosen points.
constexpr int MaxHeatCells = 2048;
// Up to this many cells a side, an SVG heat map draws each cell as a
// rectangle; beyond it, one image scaled without smoothing.
constexpr int MaxSvgCells = 256;

const QColor Ink(0x30, 0x30, 0x30);
const QColor GridInk(0xe4, 0xe4, 0xe4);
const QColor NoValue(0xd8, 0xd8, 0xd8);
// The curves' colours in turn: Complex mode takes two per expression.
const QColor CurveInks[] = {{0x1f, 0x4e, 0x9c}, {0xd9, 0x5f, 0x02}, {0x1b, 0x9e, 0x3a}, {0xc4, 0x1e, 0x3a},
                            {0x75, 0x4c, 0xb8}, {0x8c, 0x56, 0x2d}, {0xd4, 0x4f, 0xa8}, {0x6b, 0x6b, 0x6b},
                            {0x9a, 0x9a, 0x12}, {0x12, 0x9a, 0xb0}};

// Columns of the collector per pixel of the picture's width: where points
// share a column they are drawn at its place, a quarter pixel at most from
// their own, so that a smooth curve stays smooth.
constexpr std::size_t ColumnsPerPixel = 4;

constexpr long double MaxValue = 1.7976931348623157e308L;

// A text as the picture shows it: valid UTF-8 (bad bytes replaced), no
// control characters, and no more than a title line can hold.
QString Shown(const std::string& text) {
  const std::size_t shown = std::min<std::size_t>(text.size(), 1000);
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(shown));
  for (QChar& c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
  return s;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (std::size_t k = 0; k < texts.size(); ++k) joined += (k > 0 ? ", " : "") + texts[k];
  return joined;
}

// One pixel column of one curve: its values and where the curve comes from.
struct TColumn {
  bool Any = false;
  double First = 0, Last = 0, Min = 0, Max = 0;
  int JoinColumn = -1;  // the column of the good point before, with no gap between
  double JoinValue = 0;
};

struct TCurve {
  QString Name;
  QColor Colour;
  std::vector<TColumn> Columns;
  int LastColumn = -1;  // of the last good point
  double LastValue = 0;
  bool Broken = true;   // a gap since the last good point

  void Add(int column, bool good, double v) {
    if (!good) {
      Broken = true;
      return;
    }
    TColumn& c = Columns[static_cast<std::size_t>(column)];
    if (!c.Any) {
      c = TColumn{true, v, v, v, v, -1, 0};
      if (!Broken && LastColumn >= 0 && LastColumn != column) {
        c.JoinColumn = LastColumn;
        c.JoinValue = LastValue;
      }
    } else {
      c.Min = std::min(c.Min, v);
      c.Max = std::max(c.Max, v);
      c.Last = v;
    }
    LastColumn = column;
    LastValue = v;
    Broken = false;
  }
};

// One side of a heat map: the steps whose points are kept, in order. With
// no more points than cells all are kept; else the point nearest the centre
// of each of the cells.
struct THeatSide {
  TSweepAxis Axis;
  std::vector<std::int64_t> Kept;
  long double Low = 0, High = 1;  // the axis: each point's cell centred on it

  bool Log = false;  // cells placed by log10 of their points; non-positive points are gaps

  THeatSide(const TSweepAxis& axis, int cells, bool log) : Axis(axis), Log(log) {
    const std::int64_t points = axis.Steps + 1;
    const long double from = std::min(axis.From, axis.To), to = std::max(axis.From, axis.To);
    const long double half = (to - from) / axis.Steps / 2;
    if (half > 0) {
      Low = from - half;
      High = to + half;
    } else {
      const long double pad = from != 0 ? std::fabs(from) / 10 : 1;
      Low = from - pad;
      High = from + pad;
    }
    if (points <= cells) {
      for (std::int64_t k = 0; k < points; ++k) Kept.push_back(k);
    } else {
      KeepNearest(points, cells);
    }
    if (Log) LogEnds();
  }

  void KeepNearest(std::int64_t points, int cells) {
    for (int c = 0; c < cells; ++c) {
      // Cell c's centre lies in the cell of step floor((c + 1/2) * points / cells), low values first.
      std::int64_t k = static_cast<std::int64_t>((2 * static_cast<long double>(c) + 1) * points / (2 * cells));
      k = std::clamp<std::int64_t>(k, 0, Axis.Steps);
      if (Kept.empty() || Kept.back() != k) Kept.push_back(k);
    }
  }

  // On a log axis the ends lie half a neighbour's distance (in log10) beyond
  // the least and greatest positive kept points; with none, 1..10.
  void LogEnds() {
    int first = 0;
    while (first < Cells() && At(first) <= 0) ++first;
    if (first == Cells()) {
      Low = 1, High = 10;
      return;
    }
    const long double lo = std::log10(At(first)), hi = std::log10(At(Cells() - 1));
    const long double half = first + 1 < Cells() ? (std::log10(At(first + 1)) - lo) / 2 : 0.5L;
    const long double top = first + 1 < Cells() ? (hi - std::log10(At(Cells() - 2))) / 2 : 0.5L;
    Low = std::pow(10.0L, lo - half);
    High = std::pow(10.0L, hi + top);
  }
  // Whether slot s has no place on the axis (a non-positive point on a log axis).
  bool Gap(int s) const { return Log && At(s) <= 0; }
  // The same for the sweep's step (kept or not).
  bool GapAt(std::int64_t step) const {
    return Log && Axis.From + (Axis.To - Axis.From) * step / Axis.Steps <= 0;
  }

  // The step's place among the kept ones, counted from low values; -1 when not kept.
  int Slot(std::int64_t step) const {
    if (Axis.From > Axis.To) step = Axis.Steps - step;
    const auto at = std::lower_bound(Kept.begin(), Kept.end(), step);
    return at != Kept.end() && *at == step ? static_cast<int>(at - Kept.begin()) : -1;
  }
  int Cells() const { return static_cast<int>(Kept.size()); }
  // The value of the letter at kept slot s (from low values).
  long double At(int s) const {
    const long double from = std::min(Axis.From, Axis.To), to = std::max(Axis.From, Axis.To);
    return from + (to - from) * Kept[static_cast<std::size_t>(s)] / Axis.Steps;
  }
};

struct TCell {
  double Value = 0;
  bool Any = false;
};

void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// The svg element's size in pixels, where Qt writes millimetres from its
// resolution; the heat map's image, if any, scaled without smoothing.
QByteArray PixelSized(QByteArray svg, int width, int height, bool crisp) {
  const qsizetype start = svg.indexOf("<svg");
  const qsizetype end = start < 0 ? -1 : svg.indexOf('>', start);
  if (end < 0) return svg;
  QByteArray head = svg.mid(start, end - start);
  for (const auto& [name, value] : {std::pair{QByteArray("width=\""), width}, std::pair{QByteArray("height=\""), height}}) {
    const qsizetype at = head.indexOf(" " + name);
    if (at < 0) continue;
    const qsizetype valueEnd = head.indexOf('"', at + 1 + name.size());
    head.replace(at + 1, valueEnd + 1 - (at + 1), name + QByteArray::number(value) + "\"");
  }
  // Cells drawn as rectangles meet without seams.
  if (crisp) head += " shape-rendering=\"crispEdges\"";
  svg.replace(start, end - start, head);
  svg.replace("<image ", "<image style=\"image-rendering:pixelated\" image-rendering=\"optimizeSpeed\" ");
  return svg;
}

// The picture's bytes as the encoders write them: each write goes through
// until Ctrl-C, after which every write fails, so that a picture of any size
// stops within one buffer of the encoder.
class TCancellableDevice final : public QIODevice {
 public:
  TCancellableDevice(QIODevice& target, const TCancelToken* cancel) : Target_(target), Cancel_(cancel) {
    open(QIODevice::WriteOnly);
  }
  bool Cancelled() const { return Cancel_ != nullptr && Cancel_->load(); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (Cancelled()) return -1;
    return Target_.write(data, size);
  }

 private:
  QIODevice& Target_;
  const TCancelToken* Cancel_;
};

// libpng writes "libpng error: ..." on standard error by itself when a
// write fails; the run reports the failure once, in its own words, so the
// encoder's standard error goes to /dev/null while it runs (nothing else
// writes then: the sweep is over).
class TQuietStandardError {
 public:
  TQuietStandardError() : Saved_(::dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (Saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~TQuietStandardError() {
    if (Saved_ < 0) return;
    ::dup2(Saved_, STDERR_FILENO);
    ::close(Saved_);
  }
  TQuietStandardError(const TQuietStandardError&) = delete;
  TQuietStandardError& operator=(const TQuietStandardError&) = delete;

 private:
  int Saved_;
};

}  // namespace

struct TPlotToolkit::TState {
  std::unique_ptr<QGuiApplication> App;
  int Argc = 1;
  char Name[12] = "veltrix-cli";
  char* Argv[2] = {Name, nullptr};
};

TPlotToolkit::TPlotToolkit() : State_(std::make_unique<TState>()) {
  if (QCoreApplication::instance() != nullptr) return;
  // No display is needed, and none is used even where there is one.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietMessages);
  State_->App = std::make_unique<QGuiApplication>(State_->Argc, State_->Argv);
}

TPlotToolkit::~TPlotToolkit() = default;

struct TPlot::TState {
  TPlotSetup Setup;
  TPlotFormat Format;
  TPlotFile File;
  bool Heat = false;
  double Scale = 1;
  QString Title, XTitle, YTitle;
  // One sweep: the curves, each over a few columns per pixel of the picture's width.
  std::vector<TCurve> Curves;
  long double XLow = 0, XHigh = 1;  // the x axis; positive on a log axis
  // Two sweeps: the kept points, the first letter across.
  std::optional<THeatSide> Across, Up;
  std::vector<TCell> Cells;
  std::int64_t Index = 0;  // of the next point
  std::int64_t Values = 0, NoValue = 0, NotPositive = 0;

  TState(const TPlotSetup& setup, const std::string& path, TPlotFormat format)
      : Setup(setup), Format(format), File(path) {
    Heat = Setup.Axes.size() > 1;
    const double fit = std::min(Setup.Size.Width / 800.0, Setup.Size.Height / 500.0);
    Scale = Setup.Scale ? *Setup.Scale : std::max(1.0, fit);
    Title = Shown(Setup.Title ? *Setup.Title : Joined(Setup.Expressions));
    XTitle = Shown(Setup.XLabel ? *Setup.XLabel : Setup.Axes[0].Letter);
    YTitle = Shown(Setup.YLabel ? *Setup.YLabel : Heat ? Setup.Axes[1].Letter : "value");
    if (Heat) {
      Across.emplace(Setup.Axes[0], std::min(Setup.Size.Width, MaxHeatCells), Setup.Log.X);
      Up.emplace(Setup.Axes[1], std::min(Setup.Size.Height, MaxHeatCells), Setup.Log.Y);
      Cells.resize(static_cast<std::size_t>(Across->Cells()) * static_cast<std::size_t>(Up->Cells()));
      return;
    }
    const TSweepAxis& a = Setup.Axes[0];
    XLow = std::min(a.From, a.To);
    XHigh = std::max(a.From, a.To);
    if (Setup.Log.X) {
      if (XHigh <= 0) {
        XLow = 1, XHigh = 10;
      } else if (XLow <= 0) {
        // The least positive point of the sweep.
        const long double step = (XHigh - XLow) / a.Steps;
        std::int64_t k = static_cast<std::int64_t>(std::floor(-XLow / step));
        while (k < a.Steps && XLow + step * k <= 0) ++k;
        XLow = XLow + step * k;
      }
    }
    const bool complex = Setup.Mode == TNumberMode::nmComplex;
    const std::size_t columns = static_cast<std::size_t>(Setup.Size.Width) * ColumnsPerPixel;
    for (std::size_t e = 0; e < Setup.Expressions.size(); ++e)
      for (int part = 0; part < (complex ? 2 : 1); ++part) {
        TCurve curve;
        const QString text = Shown(Setup.Expressions[e]);
        curve.Name = !complex ? text : (part == 0 ? "re " : "im ") + text;
        if (complex && Setup.Expressions.size() == 1) curve.Name = part == 0 ? "re" : "im";
        curve.Colour = CurveInks[Curves.size() % std::size(CurveInks)];
        curve.Columns.resize(columns);
        Curves.push_back(std::move(curve));
      }
  }

  // The column of x: 0 at the axis' low end to the last at its high end.
  int ColumnOf(double x) const {
    const int columns = static_cast<int>(Curves[0].Columns.size());
    if (!(XHigh > XLow)) return columns / 2;
    const long double f = Setup.Log.X ? (std::log10(static_cast<long double>(x)) - std::log10(XLow)) /
                                            (std::log10(XHigh) - std::log10(XLow))
                                      : (static_cast<long double>(x) - XLow) / (XHigh - XLow);
    return std::clamp(static_cast<int>(std::floor(f * (columns - 1) + 0.5L)), 0, columns - 1);
  }

  void Add(const TPointResult& point) {
    if (!Heat) {
      const double x = point.Coordinates[0];
      const bool onAxis = !Setup.Log.X || x > 0;
      const int column = onAxis ? ColumnOf(x) : 0;
      std::size_t k = 0;
      bool noValue = false, notPositive = false;
      for (std::size_t e = 0; e < point.Count(); ++e) {
        const TExpressionResult& result = point.Of(e);
        const bool good = onAxis && result.Status == 0;
        bool positive = onAxis;
        const double parts[2] = {result.Value.re, result.Value.im};
        for (int part = 0; part < (Setup.Mode == TNumberMode::nmComplex ? 2 : 1); ++part, ++k) {
          const bool shown = good && (!Setup.Log.Y || parts[part] > 0);
          if (result.Status == 0 && !shown) positive = false;
          Curves[k].Add(column, shown, parts[part]);
        }
        noValue = noValue || result.Status != 0;
        notPositive = notPositive || (result.Status == 0 && !positive);
      }
      ++Values;
      if (noValue)
        ++NoValue;
      else if (notPositive)
        ++NotPositive;
    } else {
      const std::int64_t inner = Setup.Axes[1].Steps + 1;
      const int cx = Across->Slot(Index / inner);
      const int cy = Up->Slot(Index % inner);
      const long double v = Setup.Mode == TNumberMode::nmComplex
                                ? std::hypot(static_cast<long double>(point.Value.re),
                                             static_cast<long double>(point.Value.im))
                                : static_cast<long double>(point.Value.re);
      const bool placed = !Across->GapAt(Index / inner) && !Up->GapAt(Index % inner);
      const bool good = point.Status == 0 && (!Setup.Log.Colour || v > 0) && placed;
      ++Values;
      if (point.Status != 0)
        ++NoValue;
      else if (!good)
        ++NotPositive;
      if (good && cx >= 0 && cy >= 0) {
        TCell& cell = Cells[static_cast<std::size_t>(cy) * Across->Cells() + cx];
        cell.Value = static_cast<double>(std::min(v, MaxValue));
        cell.Any = true;
      }
    }
    ++Index;
  }

  QFont Font(double pixels) const {
    QFont font("DejaVu Sans");
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * Scale))));
    return font;
  }
  double S(double pixels) const { return pixels * Scale; }

  // The picture's parts: the plot area, the colour scale, and the ticks of
  // each axis, with margins measured from the labels they hold.
  struct TLayout {
    QRectF Plot;
    QRectF Scale;
    bool Text = false;
    TAxisTicks X, Y, Colour;
    QRectF Legend;  // empty when there is none
  };

  // The least and greatest of some values.
  struct TSpan {
    bool Any = false;
    long double Low = 0, High = 1;
    void Add(long double v) {
      Low = Any ? std::min(Low, v) : v;
      High = Any ? std::max(High, v) : v;
      Any = true;
    }
  };

  // An axis over the values of the span, or over the range the user fixed;
  // with no value, 0..1 (1..10 on a log axis).
  TAxisRequest RangeRequest(const TSpan& span, bool log, bool widen) const {
    if (Setup.YRange) return {Setup.YRange->Low, Setup.YRange->High, log, false};
    if (!span.Any) return log ? TAxisRequest{1, 10, true, widen} : TAxisRequest{0, 1, false, widen};
    return {span.Low, span.High, log, widen};
  }

  TAxisRequest ValueRequest() const {
    TSpan span;
    for (const TCurve& curve : Curves)
      for (const TColumn& c : curve.Columns)
        if (c.Any) span.Add(c.Min), span.Add(c.Max);
    return RangeRequest(span, Setup.Log.Y, true);
  }

  TAxisRequest ColourRequest() const {
    TSpan span;
    for (const TCell& cell : Cells)
      if (cell.Any) span.Add(cell.Value);
    return RangeRequest(span, Setup.Log.Colour, false);
  }

  TAxisRequest AcrossRequest() const {
    if (Heat) return {Across->Low, Across->High, Setup.Log.X, false};
    return {XLow, XHigh, Setup.Log.X, false};
  }
  TAxisRequest UpRequest() const {
    if (Heat) return {Up->Low, Up->High, Setup.Log.Y, false};
    return ValueRequest();
  }

  static double Widest(const QFontMetricsF& metrics, const TAxisTicks& axis) {
    double widest = 0;
    for (const TTick& t : axis.Ticks) widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(t.Label)));
    return widest;
  }

  // The layout, with the legend in the corner of the plot area where it
  // covers no point, else beside the plot area on the right.
  TLayout MakeLayout() const {
    TLayout layout = MakeLayout(0);
    if (!layout.Text || Curves.size() < 2) return layout;
    const QSizeF size = LegendSize(Setup.Size.Width / 3.0);
    const auto [box, covered] = LegendBox(layout, size);
    if (covered == 0 || size.width() > Setup.Size.Width / 3.0) {
      layout.Legend = box;
      return layout;
    }
    layout = MakeLayout(size.width() + S(12));
    layout.Legend = QRectF(QPointF(layout.Plot.right() + S(12), layout.Plot.top()), size);
    return layout;
  }

  // The layout with `beside` pixels kept free right of the plot area.
  TLayout MakeLayout(double beside) const {
    const double w = Setup.Size.Width, h = Setup.Size.Height;
    TLayout layout;
    layout.Text = w >= S(240) && h >= S(160);
    if (!layout.Text) {
      layout.Plot = QRectF(1, 1, w - 2, h - 2);
      layout.X = MakeTicks(AcrossRequest(), 5);
      layout.Y = MakeTicks(UpRequest(), 5);
      return layout;
    }
    const QFontMetricsF label(Font(12)), title(Font(15));
    const double line = label.height();
    const auto across = [&](const std::string& t) { return label.horizontalAdvance(QString::fromStdString(t)); };
    const auto up = [&](const std::string&) { return line; };
    const double tick = S(5), gap = S(8);
    double left = S(76), right = S(24), top = S(36), bottom = S(50);
    for (int pass = 0; pass < 3; ++pass) {
      const double plotW = std::max(S(20), w - left - right), plotH = std::max(S(20), h - top - bottom);
      layout.X = FitTicks(AcrossRequest(), plotW, across, gap);
      layout.Y = FitTicks(UpRequest(), plotH, up, gap / 2);
      if (Heat) layout.Colour = FitTicks(ColourRequest(), plotH, up, gap / 2);
      // Left: the y title (turned), its labels, the ticks; and half the
      // first x label, which is centred on the axis' start.
      const double firstX = layout.X.Ticks.empty() ? 0 : across(layout.X.Ticks.front().Label);
      left = std::max(S(6) + line + S(6) + Widest(label, layout.Y) + S(4) + tick, firstX / 2 + S(4));
      const double lastX = layout.X.Ticks.empty() ? 0 : across(layout.X.Ticks.back().Label);
      right = std::max({S(16), lastX / 2 + S(6), beside + S(8)});
      if (Heat) {
        const double colour = std::max(Widest(label, layout.Colour), label.horizontalAdvance(ColourTitle()) / 2);
        right = std::max(right, S(22) + S(16) + S(4) + S(3) + colour + S(8));
        if (!layout.Colour.Corner.empty())
          right = std::max(right, S(22) + label.horizontalAdvance(QString::fromStdString(layout.Colour.Corner)) + S(8));
      }
      top = S(6) + (Title.isEmpty() ? 0 : title.height() + S(6)) + line + S(4);
      // Below: ticks, labels, the x corner if any, the title.
      bottom = tick + S(3) + line + (layout.X.Corner.empty() ? 0 : line) + S(4) + line + S(6);
    }
    layout.Plot = QRectF(left, top, std::max(S(20), w - left - right), std::max(S(20), h - top - bottom));
    if (Heat) layout.Scale = QRectF(layout.Plot.right() + S(22), top, S(16), layout.Plot.height());
    return layout;
  }

  QString ColourTitle() const {
    if (Setup.Mode == TNumberMode::nmComplex) return "|value|";
    return "value";
  }

  void DrawTitle(QPainter& p) const {
    if (Title.isEmpty()) return;
    p.setFont(Font(15));
    p.setPen(Ink);
    const QFontMetricsF metrics(p.font());
    const QRectF band(S(8), S(6), Setup.Size.Width - S(16), metrics.height());
    p.drawText(band, Qt::AlignCenter, metrics.elidedText(Title, Qt::ElideRight, band.width()));
  }

  static double Along(const QRectF& r, const TAxisTicks& axis, long double v, bool vertical) {
    const double f = AxisFraction(axis, v);
    return vertical ? r.bottom() - r.height() * f : r.left() + r.width() * f;
  }

  // The ticks, labels and grid lines of both axes, their corners and titles.
  void DrawAxes(QPainter& p, const TLayout& layout, bool grid) const {
    const QRectF& r = layout.Plot;
    p.setFont(Font(12));
    const QFontMetricsF metrics(p.font());
    const double line = metrics.height(), tick = S(5);
    const QPen gridPen(GridInk, S(1)), inkPen(Ink, S(1));
    for (const TTick& t : layout.X.Ticks) {
      const double px = Along(r, layout.X, t.Value, false);
      const double length = t.Label.empty() ? tick / 2 : tick;
      if (grid && !t.Label.empty()) {
        p.setPen(gridPen);
        p.drawLine(QPointF(px, r.top()), QPointF(px, r.bottom()));
      }
      p.setPen(inkPen);
      p.drawLine(QPointF(px, r.bottom()), QPointF(px, r.bottom() + length));
      if (!t.Label.empty())
        p.drawText(QRectF(px - S(200), r.bottom() + tick + S(3), S(400), line), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromStdString(t.Label));
    }
    for (const TTick& t : layout.Y.Ticks) {
      const double py = Along(r, layout.Y, t.Value, true);
      const double length = t.Label.empty() ? tick / 2 : tick;
      if (grid && !t.Label.empty()) {
        p.setPen(gridPen);
        p.drawLine(QPointF(r.left(), py), QPointF(r.right(), py));
      }
      p.setPen(inkPen);
      p.drawLine(QPointF(r.left() - length, py), QPointF(r.left(), py));
      if (!t.Label.empty())
        p.drawText(QRectF(0, py - line / 2, r.left() - tick - S(4), line), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(t.Label));
    }
    double below = r.bottom() + tick + S(3) + line;
    if (!layout.X.Corner.empty()) {
      p.drawText(QRectF(0, below, r.right(), line), Qt::AlignRight | Qt::AlignTop,
                 QString::fromStdString(layout.X.Corner));
      below += line;
    }
    p.drawText(QRectF(r.left(), below + S(4), r.width(), line), Qt::AlignHCenter | Qt::AlignTop,
               metrics.elidedText(XTitle, Qt::ElideRight, r.width()));
    if (!layout.Y.Corner.empty())
      p.drawText(QRectF(r.left(), r.top() - line - S(4), Setup.Size.Width - r.left(), line),
                 Qt::AlignLeft | Qt::AlignBottom, QString::fromStdString(layout.Y.Corner));
    p.save();
    p.translate(S(6) + line / 2, r.top() + r.height() / 2.0);
    p.rotate(-90);
    p.drawText(QRectF(-r.height() / 2.0, -line / 2, r.height(), line), Qt::AlignCenter,
               metrics.elidedText(YTitle, Qt::ElideRight, r.height()));
    p.restore();
  }

  void DrawFrame(QPainter& p, const TLayout& layout) const {
    p.setPen(QPen(Ink, S(1)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(layout.Plot);
  }

  // Where column i of the collector and value v fall in the picture; far
  // values are held a little outside the frame, which clips them.
  QPointF At(const TLayout& layout, int column, double v) const {
    const QRectF& r = layout.Plot;
    const int columns = static_cast<int>(Curves[0].Columns.size());
    const double x = r.left() + (columns > 1 ? r.width() * column / (columns - 1) : r.width() / 2);
    const double y = Along(r, layout.Y, v, true);
    return {x, std::clamp(y, r.top() - 4 * r.height(), r.bottom() + 4 * r.height())};
  }

  // The curve as lines, and its points that stand alone (no good
  // neighbour joined to them) as dots.
  void CurvePaths(const TLayout& layout, const TCurve& curve, QPainterPath& lines,
                  std::vector<QPointF>& dots) const {
    QPointF pen(-1, -1);
    int runStart = -1;  // the column where the current piece of the curve began
    bool runSpread = false;
    const auto endRun = [&] {
      if (runStart >= 0 && !runSpread) dots.push_back(pen);
    };
    for (std::size_t i = 0; i < curve.Columns.size(); ++i) {
      const TColumn& c = curve.Columns[i];
      if (!c.Any) continue;
      const int column = static_cast<int>(i);
      const QPointF first = At(layout, column, c.First);
      if (c.JoinColumn >= 0) {
        const QPointF from = At(layout, c.JoinColumn, c.JoinValue);
        if (from != pen) lines.moveTo(from);
        lines.lineTo(first);
        runSpread = true;
      } else {
        endRun();
        lines.moveTo(first);
        runStart = column;
        runSpread = false;
      }
      // The column's spread, where it shows: a smooth curve's points in one
      // column lie within a pixel, and vertical strokes there would jag it.
      const QPointF low = At(layout, column, c.Min), high = At(layout, column, c.Max);
      if (std::fabs(low.y() - high.y()) > S(1)) {
        lines.lineTo(low);
        lines.lineTo(high);
        runSpread = true;
      }
      pen = At(layout, column, c.Last);
      if (pen != lines.currentPosition()) lines.lineTo(pen);
    }
    endRun();
  }

  // The legend's size, its names cut to at most `room` pixels.
  QSizeF LegendSize(double room) const {
    const QFontMetricsF metrics(Font(12));
    double widest = 0;
    for (const TCurve& curve : Curves) widest = std::max(widest, metrics.horizontalAdvance(curve.Name));
    widest = std::min(widest, room);
    const double row = metrics.height() + S(4);
    return {S(8) + S(22) + S(6) + widest + S(8), S(6) + row * static_cast<double>(Curves.size()) + S(2)};
  }

  // The corner of the plot area whose legend box covers the fewest columns
  // of points drawn (the top right of equals), and how many it covers.
  std::pair<QRectF, std::int64_t> LegendBox(const TLayout& layout, QSizeF size) const {
    const QRectF& r = layout.Plot;
    const double m = S(8);
    const QRectF corners[] = {{r.right() - m - size.width(), r.top() + m, size.width(), size.height()},
                              {r.left() + m, r.top() + m, size.width(), size.height()},
                              {r.right() - m - size.width(), r.bottom() - m - size.height(), size.width(), size.height()},
                              {r.left() + m, r.bottom() - m - size.height(), size.width(), size.height()}};
    QRectF best = corners[0];
    std::int64_t fewest = -1;
    for (const QRectF& box : corners) {
      std::int64_t covered = 0;
      for (const TCurve& curve : Curves)
        for (std::size_t i = 0; i < curve.Columns.size(); ++i) {
          const TColumn& c = curve.Columns[i];
          if (!c.Any) continue;
          const QPointF low = At(layout, static_cast<int>(i), c.Min), high = At(layout, static_cast<int>(i), c.Max);
          if (low.x() < box.left() || low.x() > box.right()) continue;
          if (std::max(low.y(), high.y()) >= box.top() && std::min(low.y(), high.y()) <= box.bottom()) ++covered;
        }
      if (fewest < 0 || covered < fewest) best = box, fewest = covered;
    }
    return {best, fewest};
  }

  void DrawLegend(QPainter& p, const TLayout& layout) const {
    p.setFont(Font(12));
    const QFontMetricsF metrics(p.font());
    const QRectF& box = layout.Legend;
    const double row = metrics.height() + S(4), swatch = S(22);
    const double widest = box.width() - (S(8) + swatch + S(6) + S(8));
    p.setPen(QPen(Ink, S(1)));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(box);
    for (std::size_t k = 0; k < Curves.size(); ++k) {
      const double py = box.top() + S(6) + row * (static_cast<double>(k) + 0.5);
      p.setPen(QPen(Curves[k].Colour, S(2)));
      p.drawLine(QPointF(box.left() + S(8), py), QPointF(box.left() + S(8) + swatch, py));
      p.setPen(Ink);
      p.drawText(QRectF(box.left() + S(8) + swatch + S(6), py - row / 2, widest + S(2), row),
                 Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(Curves[k].Name, Qt::ElideRight, widest + S(1)));
    }
  }

  void DrawCurves(QPainter& p, const TLayout& layout) const {
    if (layout.Text) DrawAxes(p, layout, true);
    p.save();
    p.setClipRect(layout.Plot);
    for (const TCurve& curve : Curves) {
      QPainterPath lines;
      std::vector<QPointF> dots;
      CurvePaths(layout, curve, lines, dots);
      p.setPen(QPen(curve.Colour, S(2), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(lines);
      p.setPen(Qt::NoPen);
      p.setBrush(curve.Colour);
      for (const QPointF& dot : dots) p.drawEllipse(dot, S(2.5), S(2.5));
    }
    p.restore();
    if (!layout.Legend.isEmpty()) DrawLegend(p, layout);
  }

  static QColor Shade(double f) {
    static const QColor stops[] = {{0x44, 0x01, 0x54}, {0x3b, 0x52, 0x8b}, {0x21, 0x91, 0x8c},
                                   {0x5e, 0xc9, 0x62}, {0xfd, 0xe7, 0x25}};
    f = std::clamp(f, 0.0, 1.0) * 4;
    const int i = std::min(static_cast<int>(f), 3);
    const double t = f - i;
    const QColor& a = stops[i];
    const QColor& b = stops[i + 1];
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
  }

  QColor CellColour(const TLayout& layout, int cx, int cy) const {
    const TCell& cell = Cells[static_cast<std::size_t>(cy) * Across->Cells() + cx];
    if (!cell.Any) return NoValue;
    const double f = AxisFraction(layout.Colour, cell.Value);
    return Shade(std::isfinite(f) ? f : 0);
  }

  // Slot s's cell along a side: from the midpoint with the slot before to
  // the midpoint with the slot after, the ends at the axis' ends.
  // On a log side the midpoints are taken in log10 (a geometric mean).
  static std::pair<long double, long double> CellSpan(const THeatSide& side, int s) {
    const long double at = side.At(s);
    const auto mid = [&](long double a, long double b) {
      return side.Log ? std::sqrt(a) * std::sqrt(b) : (a + b) / 2;
    };
    const bool firstPlaced = s == 0 || side.Gap(s - 1);
    const long double before = firstPlaced ? side.Low : mid(side.At(s - 1), at);
    const long double after = s + 1 == side.Cells() ? side.High : mid(at, side.At(s + 1));
    return {before, after};
  }

  // Cells on a log side are not evenly spread, so they are drawn one by one.
  bool CellRectangles() const {
    if (Across->Log || Up->Log) return true;
    return Format == TPlotFormat::pfSvg && Across->Cells() <= MaxSvgCells && Up->Cells() <= MaxSvgCells;
  }

  void DrawCells(QPainter& p, const TLayout& layout) const {
    const QRectF& r = layout.Plot;
    if (CellRectangles()) {
      p.setPen(Qt::NoPen);
      p.setRenderHint(QPainter::Antialiasing, false);
      for (int cy = 0; cy < Up->Cells(); ++cy) {
        if (Up->Gap(cy)) continue;
        const auto [low, high] = CellSpan(*Up, cy);
        const double top = Along(r, layout.Y, high, true), bottom = Along(r, layout.Y, low, true);
        for (int cx = 0; cx < Across->Cells(); ++cx) {
          if (Across->Gap(cx)) continue;
          const auto [from, to] = CellSpan(*Across, cx);
          const double left = Along(r, layout.X, from, false), right = Along(r, layout.X, to, false);
          p.setBrush(CellColour(layout, cx, cy));
          p.drawRect(QRectF(left, top, right - left, bottom - top));
        }
      }
      p.setRenderHint(QPainter::Antialiasing, true);
      return;
    }
    // One image pixel per kept point, the cells between midpoints: where
    // every point is kept the image's pixels are the cells, evenly spread.
    QImage cells(Across->Cells(), Up->Cells(), QImage::Format_RGB32);
    for (int cy = 0; cy < Up->Cells(); ++cy)
      for (int cx = 0; cx < Across->Cells(); ++cx)
        // Row 0 of the picture is the top: the highest values of the second letter.
        cells.setPixelColor(cx, Up->Cells() - 1 - cy, CellColour(layout, cx, cy));
    const double left = Along(r, layout.X, CellSpan(*Across, 0).first, false);
    const double right = Along(r, layout.X, CellSpan(*Across, Across->Cells() - 1).second, false);
    const double top = Along(r, layout.Y, CellSpan(*Up, Up->Cells() - 1).second, true);
    const double bottom = Along(r, layout.Y, CellSpan(*Up, 0).first, true);
    p.drawImage(QRectF(left, top, right - left, bottom - top), cells);
  }

  void DrawColourScale(QPainter& p, const TLayout& layout) const {
    const QRectF& s = layout.Scale;
    QLinearGradient gradient(s.bottomLeft(), s.topLeft());
    for (int i = 0; i <= 16; ++i) gradient.setColorAt(i / 16.0, Shade(i / 16.0));
    p.setPen(QPen(Ink, S(1)));
    p.setBrush(gradient);
    p.drawRect(s);
    p.setFont(Font(12));
    const QFontMetricsF metrics(p.font());
    const double line = metrics.height();
    for (const TTick& t : layout.Colour.Ticks) {
      const double py = Along(s, layout.Colour, t.Value, true);
      p.drawLine(QPointF(s.right(), py), QPointF(s.right() + (t.Label.empty() ? S(2) : S(4)), py));
      if (!t.Label.empty())
        p.drawText(QRectF(s.right() + S(7), py - line / 2, Setup.Size.Width - s.right(), line),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(t.Label));
    }
    QString title = ColourTitle();
    if (!layout.Colour.Corner.empty()) title += "  " + QString::fromStdString(layout.Colour.Corner);
    p.drawText(QRectF(s.left() - S(30), s.top() - line - S(4), Setup.Size.Width - s.left() + S(30), line),
               Qt::AlignLeft | Qt::AlignBottom, title);
  }

  void DrawHeat(QPainter& p, const TLayout& layout) const {
    DrawCells(p, layout);
    if (!layout.Text) return;
    DrawAxes(p, layout, false);
    DrawColourScale(p, layout);
  }

  void Draw(QPainter& p) const {
    const TLayout layout = MakeLayout();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(QRect(0, 0, Setup.Size.Width, Setup.Size.Height), Qt::white);
    if (layout.Text) DrawTitle(p);
    if (Heat)
      DrawHeat(p, layout);
    else
      DrawCurves(p, layout);
    DrawFrame(p, layout);
  }

  // The picture's bytes, empty when it could not be drawn or Ctrl-C came.
  QByteArray Picture(TCancellableDevice& device, QByteArray& bytes) const {
    if (Format == TPlotFormat::pfPng) {
      QImage image(Setup.Size.Width, Setup.Size.Height, QImage::Format_ARGB32_Premultiplied);
      if (image.isNull()) return {};
      QPainter painter(&image);
      Draw(painter);
      painter.end();
      const TQuietStandardError quiet;
      if (device.Cancelled() || !image.save(&device, "PNG")) return {};
      return bytes;
    }
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(QSize(Setup.Size.Width, Setup.Size.Height));
    svg.setViewBox(QRect(0, 0, Setup.Size.Width, Setup.Size.Height));
    // The generator writes the title and description as they are: escaped here.
    svg.setTitle(Title.toHtmlEscaped());
    svg.setDescription("Drawn by veltrix-cli");
    QPainter painter;
    if (!painter.begin(&svg)) return {};
    Draw(painter);
    if (!painter.end()) return {};
    return PixelSized(bytes, Setup.Size.Width, Setup.Size.Height, Heat && CellRectangles());
  }
};

TPlotArea TPlot::Area() const {
  const QRectF r = State_->MakeLayout().Plot;
  return {static_cast<int>(std::ceil(r.left())), static_cast<int>(std::ceil(r.top())),
          static_cast<int>(std::floor(r.width())), static_cast<int>(std::floor(r.height()))};
}

TPlot::TPlot(const TPlotSetup& setup, const std::string& path, TPlotFormat format)
    : State_(std::make_unique<TState>(setup, path, format)) {}

TPlot::~TPlot() { Abandon(); }

int TPlot::Open() { return State_->File.Open(); }

void TPlot::Point(const TPointResult& point) { State_->Add(point); }

std::optional<TPlotFailure> TPlot::Finish(const TCancelToken* cancel) {
  QByteArray drawn;
  QBuffer buffer(&drawn);
  buffer.open(QIODevice::WriteOnly);
  TCancellableDevice device(buffer, cancel);
  const QByteArray bytes = State_->Picture(device, drawn);
  if (bytes.isEmpty() || device.Cancelled()) {
    State_->File.Cancel();
    return TPlotFailure{0, device.Cancelled()};
  }
  if (const int error = State_->File.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())))
    return TPlotFailure{error};
  return std::nullopt;
}

void TPlot::Abandon() {
  if (State_) State_->File.Cancel();
}

std::int64_t TPlot::Values() const { return State_->Values; }
std::int64_t TPlot::NoValue() const { return State_->NoValue; }
std::int64_t TPlot::NotPositive() const { return State_->NotPositive; }

}  // namespace veltrix
