// Pictures of a sweep, drawn with Qt and no display: one sweep as curves of
// the values against the letter (a curve per expression; Complex mode: its
// real and imaginary parts), with a legend when there are several; two
// sweeps as a heat map of the value (Complex mode: of the modulus) with a
// colour scale. Points whose status is not 0, and on a log axis points that
// are not positive, leave gaps. The collector keeps at most a few values per
// pixel column (or per cell), so a sweep of any length is drawn in bounded
// memory. The picture is drawn in memory, then written to a temporary file in
// its folder and renamed, so a failed run leaves no file and an earlier one
// as it was; a special file (a FIFO, a device, or a link to one) is written
// in place and never replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EvaluationMonitor.h"
#include "NumberMode.h"
#include "Sweep.h"

namespace veltrix {

enum class TPlotFormat { pfPng, pfSvg };

inline constexpr int MinPlotSide = 16;
inline constexpr int MaxPlotSide = 8192;
inline constexpr int DefaultPlotWidth = 800;
inline constexpr int DefaultPlotHeight = 500;
inline constexpr double MinPlotScale = 0.25;
inline constexpr double MaxPlotScale = 8;

// PNG for ".png", SVG for ".svg" (any case); nothing else.
std::optional<TPlotFormat> PlotFormatOf(const std::string& path);

// "WxH", each side from MinPlotSide to MaxPlotSide.
struct TPlotSize {
  int Width = DefaultPlotWidth;
  int Height = DefaultPlotHeight;
};
std::optional<TPlotSize> ReadPlotSize(const std::string& text);

// "LO:HI", two decimal numbers (an exponent allowed) with LO below HI.
struct TPlotRange {
  double Low = 0, High = 1;
};
std::optional<TPlotRange> ReadPlotRange(const std::string& text);

// The axes drawn on a log scale: "x", "y", "xy" (or "yx"), "c" (a heat
// map's colour), or several of them together.
struct TPlotLog {
  bool X = false, Y = false, Colour = false;
};
std::optional<TPlotLog> ReadPlotLog(const std::string& text);

// A factor of the text sizes and line widths, MinPlotScale to MaxPlotScale.
std::optional<double> ReadPlotScale(const std::string& text);

// What to draw: the expressions in order (the legend names them), one or two
// axes, and the texts and ranges the user chose; an option not given takes
// its default (title: the expressions joined by ", "; x label: the first
// letter; y label: "value", for a heat map the second letter).
struct TPlotSetup {
  TNumberMode Mode = TNumberMode::nmReal;
  std::vector<std::string> Expressions;
  std::vector<TSweepAxis> Axes;  // one or two
  TPlotSize Size;
  std::optional<std::string> Title, XLabel, YLabel;
  std::optional<TPlotRange> YRange;  // a heat map: the colour's range
  TPlotLog Log;
  std::optional<double> Scale;  // else from the size, 1 at 800x500
};

// The plot area (where the curves or the cells go): left, top, width and
// height in pixels.
struct TPlotArea {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Qt's painting needs an application object; this makes one on the offscreen
// platform when there is none, for the life of the scope.
class TPlotToolkit {
 public:
  TPlotToolkit();
  ~TPlotToolkit();
  TPlotToolkit(const TPlotToolkit&) = delete;
  TPlotToolkit& operator=(const TPlotToolkit&) = delete;

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

// Why a picture was not written: Ctrl-C, or the errno of the failed
// write, or neither when the picture could not be drawn (too large for memory).
struct TPlotFailure {
  int Error = 0;
  bool Cancelled = false;
};

// Collects the points of a sweep and draws them into the file it opened.
class TPlot final : public TSweepSink {
 public:
  TPlot(const TPlotSetup& setup, const std::string& path, TPlotFormat format);
  ~TPlot() override;

  // 0, or the errno of why the file cannot be written; check before the
  // sweep starts.
  int Open();
  void Point(const TPointResult& point) override;
  // Draws and puts the file in place; the failure, if any, with nothing
  // left behind. A set token stops the encoding within one of its buffers.
  std::optional<TPlotFailure> Finish(const TCancelToken* cancel = nullptr);
  // Leaves no file behind.
  void Abandon();

  // Of the points given, those with a value not drawn for want of it
  // (status 1 or 4), and of the others those with a value not drawn for not
  // being positive on a log axis.
  std::int64_t Values() const;
  std::int64_t NoValue() const;
  std::int64_t NotPositive() const;
  // Where the plot area is, for the points given so far (its margins hold
  // their labels).
  TPlotArea Area() const;

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

}  // namespace veltrix
