// Pictures of a sweep, drawn with Qt and no display: one sweep as a curve of
// the value against the letter (Complex mode: the real and the imaginary part,
// with a legend), two sweeps as a heat map of the value (Complex mode: of the
// modulus) with a colour scale. Points whose status is not 0 leave gaps. The
// collector keeps at most a few values per pixel column (or per cell), so a
// sweep of any length is drawn in bounded memory. The file is written to a
// temporary file in its folder and renamed, so a failed run leaves none.
#pragma once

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

// PNG for ".png", SVG for ".svg" (any case); nothing else.
std::optional<TPlotFormat> PlotFormatOf(const std::string& path);

// "WxH", each side from MinPlotSide to MaxPlotSide.
struct TPlotSize {
  int Width = DefaultPlotWidth;
  int Height = DefaultPlotHeight;
};
std::optional<TPlotSize> ReadPlotSize(const std::string& text);

struct TPlotSetup {
  TNumberMode Mode = TNumberMode::nmReal;
  std::string Title;               // the expression
  std::vector<TSweepAxis> Axes;    // one or two
  TPlotSize Size;
};

// The plot area (where the curves or the cells go) of a picture of the
// setup: left, top, width and height in pixels.
struct TPlotArea {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
TPlotArea PlotAreaOf(const TPlotSetup& setup);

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

// Collects the points of a sweep and draws them into the file it opened.
class TPlot final : public TSweepSink {
 public:
  TPlot(const TPlotSetup& setup, const std::string& path, TPlotFormat format);
  ~TPlot() override;

  // False, with the reason, when the file cannot be written; check before
  // the sweep starts.
  bool Open(std::string& error);
  void Point(const TPointResult& point) override;
  // Draws and renames the file into place; false, with the reason, on
  // failure. A set token stops the drawing and leaves no file (the reason
  // is then "Evaluation cancelled").
  bool Finish(std::string& error, const TCancelToken* cancel = nullptr);
  // Leaves no file behind.
  void Abandon();

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

}  // namespace veltrix
