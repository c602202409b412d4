#include "Plot.h"

#include "EvaluateCommand.h"
#include "PlotTicks.h"

#include <QByteArray>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QString>
#include <QSvgGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace veltrix {

namespace {

QString Label(double v) { return QString::fromStdString(TickLabel(v)); }

constexpr int MaxHeatCells = 1024;  // per side; the picture scales them up

const QColor Ink(0x30, 0x30, 0x30);
const QColor GridInk(0xe4, 0xe4, 0xe4);
const QColor NoValue(0xd8, 0xd8, 0xd8);
const QColor RealInk(0x1f, 0x4e, 0x9c);
const QColor ImagInk(0xd9, 0x5f, 0x02);

// Where the parts of the picture go. Below a size that can hold text, the
// plot area takes the whole picture.
struct TLayout {
  QRect Plot;
  QRect Scale;  // the heat map's colour scale
  bool Text = false;
};

TLayout MakeLayout(const TPlotSetup& setup) {
  const int w = setup.Size.Width, h = setup.Size.Height;
  const bool heat = setup.Axes.size() > 1;
  TLayout layout;
  layout.Text = w >= 240 && h >= 160;
  if (!layout.Text) {
    layout.Plot = QRect(1, 1, w - 2, h - 2);
    return layout;
  }
  const int left = 76, right = heat ? 110 : 24, top = 36, bottom = 50;
  layout.Plot = QRect(left, top, w - left - right, h - top - bottom);
  if (heat) layout.Scale = QRect(layout.Plot.right() + 22, top, 16, layout.Plot.height());
  return layout;
}

// One pixel column of one curve: its values and where the curve comes from.
struct TColumn {
  bool Any = false;
  double First = 0, Last = 0, Min = 0, Max = 0;
  int JoinColumn = -1;  // the column of the good point before, with no gap between
  double JoinValue = 0;
};

struct TCurve {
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

struct TCell {
  double Mean = 0;
  std::uint32_t Count = 0;
};

std::string QtText(const QString& text) { return text.toStdString(); }

void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

TPlotArea PlotAreaOf(const TPlotSetup& setup) {
  const QRect r = MakeLayout(setup).Plot;
  return {r.left(), r.top(), r.width(), r.height()};
}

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
  TLayout Layout;
  QSaveFile File;
  bool Heat = false;
  // One sweep: the curves (Real: one; Complex: real and imaginary part).
  std::vector<TCurve> Curves;
  double XLow = 0, XHigh = 1;
  // Two sweeps: the cells, the first letter across.
  int CellsX = 1, CellsY = 1;
  std::vector<TCell> Cells;
  std::int64_t Index = 0;  // of the next point

  TState(const TPlotSetup& setup, const std::string& path, TPlotFormat format)
      : Setup(setup), Format(format), Layout(MakeLayout(setup)), File(QString::fromStdString(path)) {
    Heat = Setup.Axes.size() > 1;
    const TSweepAxis& a = Setup.Axes[0];
    XLow = std::min(a.From, a.To);
    XHigh = std::max(a.From, a.To);
    if (!Heat) {
      const std::size_t columns = static_cast<std::size_t>(std::max(1, Layout.Plot.width()));
      Curves.resize(Setup.Mode == TNumberMode::nmComplex ? 2 : 1);
      for (TCurve& curve : Curves) curve.Columns.resize(columns);
    } else {
      const TSweepAxis& b = Setup.Axes[1];
      CellsX = static_cast<int>(std::min<std::int64_t>({a.Steps + 1, Layout.Plot.width(), MaxHeatCells}));
      CellsY = static_cast<int>(std::min<std::int64_t>({b.Steps + 1, Layout.Plot.height(), MaxHeatCells}));
      CellsX = std::max(CellsX, 1);
      CellsY = std::max(CellsY, 1);
      Cells.resize(static_cast<std::size_t>(CellsX) * static_cast<std::size_t>(CellsY));
    }
  }

  int ColumnOf(double x) const {
    const int columns = static_cast<int>(Curves[0].Columns.size());
    if (!(XHigh > XLow)) return columns / 2;
    const long double f = (static_cast<long double>(x) - XLow) / (static_cast<long double>(XHigh) - XLow);
    return std::clamp(static_cast<int>(std::floor(f * (columns - 1) + 0.5L)), 0, columns - 1);
  }

  // The cell of step k of n along an axis of cells, low values first.
  static int CellOf(std::int64_t k, const TSweepAxis& axis, int cells) {
    if (axis.From > axis.To) k = axis.Steps - k;
    return static_cast<int>(static_cast<long double>(k) * cells / (axis.Steps + 1));
  }

  void Add(const TPointResult& point) {
    const bool good = point.Status == 0;
    if (!Heat) {
      const int column = ColumnOf(point.Coordinates[0]);
      Curves[0].Add(column, good, point.Value.re);
      if (Curves.size() > 1) Curves[1].Add(column, good, point.Value.im);
    } else {
      const std::int64_t inner = Setup.Axes[1].Steps + 1;
      const int cx = CellOf(Index / inner, Setup.Axes[0], CellsX);
      const int cy = CellOf(Index % inner, Setup.Axes[1], CellsY);
      if (good) {
        const long double v = Setup.Mode == TNumberMode::nmComplex
                                  ? std::hypot(static_cast<long double>(point.Value.re),
                                               static_cast<long double>(point.Value.im))
                                  : static_cast<long double>(point.Value.re);
        TCell& cell = Cells[static_cast<std::size_t>(cy) * CellsX + cx];
        ++cell.Count;
        cell.Mean = static_cast<double>(std::clamp<long double>(
            cell.Mean + (v - cell.Mean) / cell.Count, -1.7976931348623157e308L,
            1.7976931348623157e308L));
      }
    }
    ++Index;
  }

  QPointF At(const TAxis& y, int column, double v) const {
    return {Layout.Plot.left() + column + 0.5,
            Layout.Plot.top() + Layout.Plot.height() * (1 - Fraction(y, v))};
  }

  QFont Font(double pixels) const {
    QFont font("DejaVu Sans");
    font.setPixelSize(static_cast<int>(pixels));
    return font;
  }

  // No title line holds more than a few hundred characters: only the start
  // of a long expression is laid out (or kept as the SVG's title).
  QString TitleText() const {
    const std::size_t shown = std::min<std::size_t>(Setup.Title.size(), 1000);
    return QString::fromUtf8(Setup.Title.data(), static_cast<qsizetype>(shown));
  }

  void Title(QPainter& p) const {
    p.setFont(Font(15));
    p.setPen(Ink);
    const QRectF band(8, 4, Setup.Size.Width - 16, 28);
    const QString text = QFontMetricsF(p.font()).elidedText(TitleText(), Qt::ElideRight, band.width());
    p.drawText(band, Qt::AlignCenter, text);
  }

  // The ticks, labels and grid lines of both axes, and their titles.
  void Axes(QPainter& p, const TAxis& x, const TAxis& y, const QString& xTitle,
            const QString& yTitle, bool grid) const {
    const QRect& r = Layout.Plot;
    p.setFont(Font(12));
    const QFontMetricsF metrics(p.font());
    for (const double t : Ticks(x)) {
      const double px = r.left() + r.width() * Fraction(x, t);
      p.setPen(QPen(GridInk, 1));
      if (grid) p.drawLine(QPointF(px, r.top()), QPointF(px, r.bottom()));
      p.setPen(QPen(Ink, 1));
      p.drawLine(QPointF(px, r.bottom()), QPointF(px, r.bottom() + 5));
      p.drawText(QRectF(px - 60, r.bottom() + 6, 120, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                 Label(t));
    }
    for (const double t : Ticks(y)) {
      const double py = r.top() + r.height() * (1 - Fraction(y, t));
      p.setPen(QPen(GridInk, 1));
      if (grid) p.drawLine(QPointF(r.left(), py), QPointF(r.right(), py));
      p.setPen(QPen(Ink, 1));
      p.drawLine(QPointF(r.left() - 5, py), QPointF(r.left(), py));
      p.drawText(QRectF(0, py - metrics.height() / 2, r.left() - 8, metrics.height()),
                 Qt::AlignRight | Qt::AlignVCenter, Label(t));
    }
    p.drawText(QRectF(r.left(), r.bottom() + 8 + metrics.height(), r.width(), metrics.height() + 4),
               Qt::AlignHCenter | Qt::AlignTop, xTitle);
    p.save();
    p.translate(14, r.top() + r.height() / 2.0);
    p.rotate(-90);
    p.drawText(QRectF(-r.height() / 2.0, -metrics.height() / 2, r.height(), metrics.height()),
               Qt::AlignCenter, yTitle);
    p.restore();
  }

  void Frame(QPainter& p) const {
    p.setPen(QPen(Ink, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(Layout.Plot).adjusted(0, 0, 0, 0));
  }

  QPainterPath CurvePath(const TCurve& curve, const TAxis& y) const {
    QPainterPath path;
    QPointF pen(-1, -1);
    for (std::size_t i = 0; i < curve.Columns.size(); ++i) {
      const TColumn& c = curve.Columns[i];
      if (!c.Any) continue;
      const int column = static_cast<int>(i);
      const QPointF first = At(y, column, c.First);
      if (c.JoinColumn >= 0) {
        const QPointF from = At(y, c.JoinColumn, c.JoinValue);
        if (from != pen) path.moveTo(from);
        path.lineTo(first);
      } else {
        path.moveTo(first);
        path.lineTo(first);  // drawn as a dot when nothing joins it
      }
      if (c.Min != c.Max) {
        path.lineTo(At(y, column, c.Min));
        path.lineTo(At(y, column, c.Max));
      }
      pen = At(y, column, c.Last);
      if (pen != path.currentPosition()) path.lineTo(pen);
    }
    return path;
  }

  void DrawCurves(QPainter& p) const {
    bool any = false;
    long double low = 0, high = 0;
    for (const TCurve& curve : Curves)
      for (const TColumn& c : curve.Columns)
        if (c.Any) {
          low = any ? std::min<long double>(low, c.Min) : c.Min;
          high = any ? std::max<long double>(high, c.Max) : c.Max;
          any = true;
        }
    if (!any) low = 0, high = 1;
    if (high > low) {
      const long double pad = (high - low) / 20;
      low -= pad;
      high += pad;
    }
    const TAxis x = RoundAxis(XLow, XHigh, false);
    const TAxis y = RoundAxis(low, high, true);
    if (Layout.Text)
      Axes(p, x, y, QString::fromStdString(Setup.Axes[0].Letter), "value", true);
    p.save();
    p.setClipRect(Layout.Plot);
    for (std::size_t k = 0; k < Curves.size(); ++k) {
      p.setPen(QPen(k == 0 ? RealInk : ImagInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(CurvePath(Curves[k], y));
    }
    p.restore();
    if (Layout.Text && Curves.size() > 1) Legend(p);
  }

  void Legend(QPainter& p) const {
    const QRect& r = Layout.Plot;
    const QRectF box(r.right() - 78, r.top() + 8, 70, 44);
    p.setPen(QPen(Ink, 1));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(box);
    p.setFont(Font(12));
    const char* names[] = {"re", "im"};
    for (int k = 0; k < 2; ++k) {
      const double py = box.top() + 13 + 18 * k;
      p.setPen(QPen(k == 0 ? RealInk : ImagInk, 2));
      p.drawLine(QPointF(box.left() + 8, py), QPointF(box.left() + 30, py));
      p.setPen(Ink);
      p.drawText(QRectF(box.left() + 36, py - 9, 30, 18), Qt::AlignLeft | Qt::AlignVCenter, names[k]);
    }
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

  void DrawHeat(QPainter& p) const {
    bool any = false;
    double low = 0, high = 0;
    for (const TCell& cell : Cells)
      if (cell.Count > 0) {
        low = any ? std::min(low, cell.Mean) : cell.Mean;
        high = any ? std::max(high, cell.Mean) : cell.Mean;
        any = true;
      }
    if (!any) low = 0, high = 1;
    const TAxis z = RoundAxis(low, high, false);
    QImage cells(CellsX, CellsY, QImage::Format_RGB32);
    for (int cy = 0; cy < CellsY; ++cy)
      for (int cx = 0; cx < CellsX; ++cx) {
        const TCell& cell = Cells[static_cast<std::size_t>(cy) * CellsX + cx];
        // Row 0 of the picture is the top: the highest values of the second letter.
        cells.setPixelColor(cx, CellsY - 1 - cy, cell.Count > 0 ? Shade(Fraction(z, cell.Mean)) : NoValue);
      }
    const TSweepAxis& a = Setup.Axes[0];
    const TSweepAxis& b = Setup.Axes[1];
    const TAxis x = RoundAxis(std::min(a.From, a.To), std::max(a.From, a.To), false);
    const TAxis y = RoundAxis(std::min(b.From, b.To), std::max(b.From, b.To), false);
    p.drawImage(QRectF(Layout.Plot), cells);
    if (!Layout.Text) return;
    Axes(p, x, y, QString::fromStdString(a.Letter), QString::fromStdString(b.Letter), false);
    // The colour scale, low values at the bottom.
    const QRect& s = Layout.Scale;
    QLinearGradient gradient(s.bottomLeft(), s.topLeft());
    for (int i = 0; i <= 16; ++i) gradient.setColorAt(i / 16.0, Shade(i / 16.0));
    p.setPen(QPen(Ink, 1));
    p.setBrush(gradient);
    p.drawRect(s);
    p.setFont(Font(12));
    const QFontMetricsF metrics(p.font());
    for (const double t : Ticks(z)) {
      const double py = s.top() + s.height() * (1 - Fraction(z, t));
      p.drawLine(QPointF(s.right(), py), QPointF(s.right() + 4, py));
      p.drawText(QRectF(s.right() + 7, py - metrics.height() / 2, 80, metrics.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, Label(t));
    }
    p.drawText(QRectF(s.left() - 30, s.top() - 20, 76, 16), Qt::AlignHCenter | Qt::AlignBottom,
               Setup.Mode == TNumberMode::nmComplex ? "|value|" : "value");
  }

  void Draw(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(QRect(0, 0, Setup.Size.Width, Setup.Size.Height), Qt::white);
    if (Layout.Text) Title(p);
    if (Heat)
      DrawHeat(p);
    else
      DrawCurves(p);
    Frame(p);
  }
};

namespace {

// The plot file as the encoders see it: each write goes through to the file
// until Ctrl-C, after which every write fails, so that a picture of any size
// stops within one buffer of the encoder.
class TCancellableDevice final : public QIODevice {
 public:
  TCancellableDevice(QIODevice& file, const TCancelToken* cancel) : File_(file), Cancel_(cancel) {
    open(QIODevice::WriteOnly);
  }
  bool Cancelled() const { return Cancel_ != nullptr && Cancel_->load(); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (Cancelled()) return -1;
    return File_.write(data, size);
  }

 private:
  QIODevice& File_;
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

TPlot::TPlot(const TPlotSetup& setup, const std::string& path, TPlotFormat format)
    : State_(std::make_unique<TState>(setup, path, format)) {}

TPlot::~TPlot() { Abandon(); }

bool TPlot::Open(std::string& error) {
  if (State_->File.open(QIODevice::WriteOnly)) return true;
  error = QtText(State_->File.errorString());
  return false;
}

void TPlot::Point(const TPointResult& point) { State_->Add(point); }

bool TPlot::Finish(std::string& error, const TCancelToken* cancel) {
  TState& s = *State_;
  TCancellableDevice device(s.File, cancel);
  bool drawn = false;
  if (s.Format == TPlotFormat::pfPng) {
    QImage image(s.Setup.Size.Width, s.Setup.Size.Height, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
      QPainter painter(&image);
      s.Draw(painter);
      painter.end();
      const TQuietStandardError quiet;
      drawn = !device.Cancelled() && image.save(&device, "PNG");
    }
  } else {
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(QSize(s.Setup.Size.Width, s.Setup.Size.Height));
    svg.setViewBox(QRect(0, 0, s.Setup.Size.Width, s.Setup.Size.Height));
    svg.setTitle(s.TitleText());
    svg.setDescription("Drawn by veltrix-cli");
    QPainter painter;
    if (painter.begin(&svg)) {
      s.Draw(painter);
      drawn = painter.end();
    }
  }
  if (drawn && !device.Cancelled() && s.File.commit()) return true;
  error = device.Cancelled() ? CancelledText
          : drawn            ? QtText(s.File.errorString())
                             : "the picture could not be drawn";
  s.File.cancelWriting();
  return false;
}

void TPlot::Abandon() {
  if (State_ && State_->File.isOpen()) State_->File.cancelWriting();
}

}  // namespace veltrix
