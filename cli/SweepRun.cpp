#include "SweepRun.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "EvalError.h"
#include "EvaluateCommand.h"
#include "ModePieces.h"
#include "OutputWriter.h"
#include "ParseErrors.h"
#include "Plot.h"
#include "ProgressLine.h"
#include "Sweep.h"
#include "SweepTable.h"

namespace veltrix {

namespace {

struct TRefusal {
  std::string Message;
};

// The value of each variable that no sweep sets, read as the command reads
// its value fields; a field that fails refuses the sweep with the command's
// own message.
template <typename Pieces>
std::optional<TRefusal> ReadValues(const TCliSettings& settings, const std::vector<TSweepAxis>& axes,
                                   std::array<TComplex, 3>& values) {
  for (int i = 0; i < 3; ++i) {
    if (std::any_of(axes.begin(), axes.end(), [i](const TSweepAxis& a) { return a.Variable == i; }))
      continue;
    const TConstantRead<Pieces> read =
        ReadConstant<Pieces>(settings.Values[static_cast<std::size_t>(i)]);
    if (read.Fault != TFpFault::fpNone) return TRefusal{FpFaultMessage(read.Fault)};
    if (read.ParseFailed)
      return TRefusal{std::string(BadVariableCaption) + ": " + BadVariableText(i + 1)};
    values[static_cast<std::size_t>(i)] = Pieces::ToComplex(read.Value);
  }
  EvalError.Flag = false;
  return std::nullopt;
}

std::optional<TRefusal> ReadAxes(const TCliOptions& options, std::vector<TSweepAxis>& axes) {
  const TCliSettings& settings = options.Settings;
  for (const std::string& text : options.Sweeps) {
    const std::string prefix = "--sweep '" + text + "': ";
    const TSweepRangeRead read = ReadSweepRange(text);
    if (!read.Range) return TRefusal{prefix + read.Error};
    const TSweepAxisRead axis = ResolveSweepAxis(settings.Mode, *read.Range, settings.Letters);
    if (!axis.Axis) return TRefusal{prefix + axis.Error};
    for (const TSweepAxis& before : axes)
      if (before.Variable == axis.Axis->Variable)
        return TRefusal{prefix + "letter '" + axis.Axis->Letter + "' is swept twice"};
    axes.push_back(*axis.Axis);
  }
  return std::nullopt;
}

TTableFormat TableFormatOf(TOutputFormat format) {
  switch (format) {
    case TOutputFormat::ofCsv: return TTableFormat::tfCsv;
    case TOutputFormat::ofJson: return TTableFormat::tfJson;
    case TOutputFormat::ofText: break;
  }
  return TTableFormat::tfText;
}

// The table and the picture take the same points. A table that can no
// longer be written stops the sweep, as Ctrl-C does.
class TBothSinks final : public TSweepSink {
 public:
  TBothSinks(TSweepTable* table, TPlot* plot, const std::ostream& out, TCancelToken& stop)
      : Table_(table), Plot_(plot), Out_(out), Stop_(stop) {}
  void Start() override {
    if (Table_ != nullptr) Table_->Start();
  }
  void Format(const TPointResult& point, std::string& row) const override {
    if (Table_ != nullptr) Table_->Format(point, row);
  }
  void Point(const TPointResult& point) override {
    if (Table_ != nullptr) Table_->Point(point);
    if (Plot_ != nullptr) Plot_->Point(point);
    if (!Out_) Stop_.store(true);
  }
  void Flush() override {
    if (Table_ != nullptr) Table_->Flush();
    if (!Out_) Stop_.store(true);
  }

 private:
  TSweepTable* Table_;
  TPlot* Plot_;
  const std::ostream& Out_;
  TCancelToken& Stop_;
};

}  // namespace

int RunSweepForm(const TCliOptions& options, const std::string& expression,
                 TCancelToken& cancel, std::ostream& out, std::ostream& err,
                 bool showProgress) {
  const TCliSettings& settings = options.Settings;
  const auto refuse = [&err](const TRefusal& refusal) {
    err << "veltrix-cli: " << refusal.Message << '\n';
    err.flush();
    return static_cast<int>(ceUsage);
  };

  TSweepPlan plan;
  plan.Mode = settings.Mode;
  plan.Expression = expression;
  plan.Letters = settings.Letters;
  plan.Jobs = options.Jobs > 0 ? options.Jobs
                               : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (const auto refusal = ReadAxes(options, plan.Axes)) return refuse(*refusal);

  std::optional<TPlotFormat> plotFormat;
  TPlotSize plotSize;
  if (options.Plot) {
    plotFormat = PlotFormatOf(*options.Plot);
    if (!plotFormat)
      return refuse({"--plot '" + *options.Plot + "': the name must end in .png or .svg"});
    if (options.PlotSize) {
      const auto size = ReadPlotSize(*options.PlotSize);
      if (!size)
        return refuse({"--plot-size '" + *options.PlotSize + "': must be WxH, each from " +
                       std::to_string(MinPlotSide) + " to " + std::to_string(MaxPlotSide)});
      plotSize = *size;
    }
  }
  const auto refusal = settings.Mode == TNumberMode::nmReal
                           ? ReadValues<TRealPieces>(settings, plan.Axes, plan.Values)
                           : ReadValues<TComplexPieces>(settings, plan.Axes, plan.Values);
  if (refusal) return refuse(*refusal);

  // The picture's file is opened (as a temporary file beside it) before the
  // first point, so that an unwritable one costs no sweep.
  std::optional<TPlotToolkit> toolkit;
  std::unique_ptr<TPlot> plot;
  if (options.Plot) {
    toolkit.emplace();
    plot = std::make_unique<TPlot>(TPlotSetup{settings.Mode, expression, plan.Axes, plotSize},
                                   *options.Plot, *plotFormat);
    std::string error;
    if (!plot->Open(error)) return refuse({"--plot '" + *options.Plot + "': cannot write: " + error});
  }

  std::vector<std::string> letters;
  for (const TSweepAxis& axis : plan.Axes) letters.push_back(axis.Letter);
  const bool json = options.Format == TOutputFormat::ofJson;
  std::optional<TSweepTable> table;
  if (!plot || options.FormatGiven)
    table.emplace(out, TableFormatOf(options.Format), settings.Mode, settings.Decimals, letters);
  TBothSinks sinks(table ? &*table : nullptr, plot.get(), out, cancel);

  std::optional<TProgressLine> progress;
  if (showProgress && !json) progress.emplace(err, "points");
  if (progress) progress->Start();
  const auto start = std::chrono::steady_clock::now();
  const TSweepOutcome outcome =
      RunSweep(plan, sinks, &cancel, [&progress](std::int64_t done, std::int64_t total) {
        if (progress) progress->Update(done, total);
      });
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  if (progress) progress->Erase();

  // A text that does not parse is reported as the one-shot form reports it.
  if (outcome.ParseFault != TFpFault::fpNone || !outcome.ParseMessages.empty()) {
    if (plot) plot->Abandon();
    TLineOutcome line;
    if (outcome.ParseFault != TFpFault::fpNone) line.Boxes.push_back(FpFaultMessage(outcome.ParseFault));
    line.Grid = outcome.ParseMessages;
    line.Status = outcome.WorstStatus;
    const auto writer = MakeOutputWriter(json ? TOutputFormat::ofJson : TOutputFormat::ofText, out, err);
    if (!json)
      for (const std::string& box : line.Boxes) writer->BoxShown(box);
    writer->Expression({1, expression, settings.Mode, &line});
    return outcome.WorstStatus;
  }
  // A failed write is reported by the caller, once, in place of the rest.
  if (!out) {
    if (plot) plot->Abandon();
    return ceUsage;
  }
  const auto cancelled = [&] {
    if (plot) plot->Abandon();
    if (json)
      MakeOutputWriter(TOutputFormat::ofJson, out, err)->Interrupted();
    else
      err << CancelledText << '\n';
    out.flush();
    err.flush();
    return static_cast<int>(ceCancelled);
  };
  if (outcome.Cancelled) return cancelled();
  int status = outcome.WorstStatus;
  if (plot) {
    std::string error;
    // A large picture takes seconds to draw: Ctrl-C stops it too.
    if (!plot->Finish(error, &cancel)) {
      if (cancel.load()) return cancelled();
      err << "veltrix-cli: --plot '" << *options.Plot << "': " << error << '\n';
      status = std::max(status, static_cast<int>(ceUsage));
    }
  }
  if (settings.MeasureTime) {
    if (json && table)
      table->Time(elapsed.count());
    else
      err << EvaluationTimeCaption << ": " << elapsed.count() << MsecSuffix << '\n';
  }
  out.flush();
  err.flush();
  return status;
}

}  // namespace veltrix
