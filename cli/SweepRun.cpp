#include "SweepRun.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "EvalError.h"
#include "EvaluateCommand.h"
#include "IoFailure.h"
#include "ModePieces.h"
#include "OutputWriter.h"
#include "ParseErrors.h"
#include "PlotPlugin.h"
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

// The picture's options, read into its setup; a bad one refuses the sweep.
std::optional<TRefusal> ReadPlotSetup(const TCliOptions& options, const TSweepPlan& plan, TPlotSetup& setup) {
  setup.Mode = plan.Mode;
  setup.Expressions = plan.Expressions;
  setup.Axes = plan.Axes;
  setup.Title = options.Title;
  setup.XLabel = options.XLabel;
  setup.YLabel = options.YLabel;
  const bool heat = plan.Axes.size() > 1;
  if (options.PlotSize) {
    const auto size = ReadPlotSize(*options.PlotSize);
    if (!size)
      return TRefusal{"--plot-size '" + *options.PlotSize + "': must be WxH, each from " +
                      std::to_string(MinPlotSide) + " to " + std::to_string(MaxPlotSide)};
    setup.Size = *size;
  }
  if (options.YRange) {
    setup.YRange = ReadPlotRange(*options.YRange);
    if (!setup.YRange)
      return TRefusal{"--yrange '" + *options.YRange + "': must be LO:HI, two numbers with LO below HI"};
  }
  if (options.Log) {
    const auto log = ReadPlotLog(*options.Log);
    if (!log) return TRefusal{"--log '" + *options.Log + "': must be x, y and c, each at most once (x, y, xy, c, xc, yc, xyc)"};
    if (log->Colour && !heat) return TRefusal{"--log c needs two sweeps: it is a heat map's colour"};
    setup.Log = *log;
  }
  if (options.PlotScale) {
    setup.Scale = ReadPlotScale(*options.PlotScale);
    if (!setup.Scale) return TRefusal{"--plot-scale '" + *options.PlotScale + "': must be a number from 0.25 to 8"};
  }
  return std::nullopt;
}

// Draws the picture into its file, and says on standard error what it could
// not draw; the status that adds (ceCancelled after Ctrl-C, which the caller
// reports).
int FinishPlot(TPlotJob& plot, const std::string& path, const TCancelToken& cancel, std::ostream& err) {
  if (const auto failure = plot.Finish(&cancel)) {
    if (failure->Cancelled) return ceCancelled;
    if (failure->Error != 0) return ReportCannotWrite(err, path, failure->Error);
    err << "veltrix-cli: --plot '" << path << "': the picture could not be drawn\n";
    return ceUsage;
  }
  const auto say = [&](std::int64_t count, const char* one, const char* many) {
    if (count > 0) err << "veltrix-cli: " << count << " of " << plot.Values() << (count == 1 ? one : many) << '\n';
  };
  say(plot.NoValue(), " points has no value and is not drawn", " points have no value and are not drawn");
  say(plot.NotPositive(), " points is not positive and is not drawn on the log axis",
      " points are not positive and are not drawn on the log axis");
  return ceOk;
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
  TBothSinks(TSweepTable* table, TPlotJob* plot, const std::ostream& out, TCancelToken& stop)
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
  TPlotJob* Plot_;
  const std::ostream& Out_;
  TCancelToken& Stop_;
};

// The sweep form's steps, in order: the plan and the picture's settings, the
// picture's file, the run with its sinks and progress line, and the report
// of how it ended. Each step that refuses has said why on err.
class TSweepForm {
 public:
  TSweepForm(const TCliOptions& options, const std::string& expression, TCancelToken& cancel,
             std::ostream& out, std::ostream& err, bool showProgress)
      : Options_(options), Settings_(options.Settings), Expression_(expression), Cancel_(cancel),
        Out_(out), Err_(err), ShowProgress_(showProgress),
        Json_(options.Format == TOutputFormat::ofJson) {}

  int Run() {
    if (const auto refusal = MakePlan()) return Refuse(*refusal);
    if (const auto refusal = OpenPlot()) return Refuse(*refusal);
    std::chrono::milliseconds elapsed{};
    const TSweepOutcome outcome = Sweep(elapsed);
    return Report(outcome, elapsed);
  }

 private:
  int Refuse(const TRefusal& refusal) {
    Err_ << "veltrix-cli: " << refusal.Message << '\n';
    Err_.flush();
    return ceUsage;
  }

  // The axes, the jobs, the picture's format and size and the values of the
  // letters that no sweep sets.
  std::optional<TRefusal> MakePlan() {
    Plan_.Mode = Settings_.Mode;
    Plan_.Expressions.push_back(Expression_);
    Plan_.Expressions.insert(Plan_.Expressions.end(), Options_.MoreExpressions.begin(),
                             Options_.MoreExpressions.end());
    Plan_.Letters = Settings_.Letters;
    Plan_.Jobs = Options_.Jobs > 0
                     ? Options_.Jobs
                     : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (auto refusal = ReadAxes(Options_, Plan_.Axes)) return refusal;
    if (Options_.Plot) {
      PlotFormat_ = PlotFormatOf(*Options_.Plot);
      if (!PlotFormat_)
        return TRefusal{"--plot '" + *Options_.Plot + "': the name must end in .png or .svg"};
      if (auto refusal = ReadPlotSetup(Options_, Plan_, PlotSetup_)) return refusal;
    }
    return Settings_.Mode == TNumberMode::nmReal
               ? ReadValues<TRealPieces>(Settings_, Plan_.Axes, Plan_.Values)
               : ReadValues<TComplexPieces>(Settings_, Plan_.Axes, Plan_.Values);
  }

  // The picture's file is opened (as a temporary file beside it) before the
  // first point, so that an unwritable one costs no sweep.
  std::optional<TRefusal> OpenPlot() {
    if (!Options_.Plot) return std::nullopt;
    std::string error;
    Plot_ = OpenPlotJob(PlotSetup_, *Options_.Plot, *PlotFormat_, error);
    if (!Plot_) return TRefusal{"--plot '" + *Options_.Plot + "': " + error};
    if (const int code = Plot_->Open()) return TRefusal{CannotWriteMessage(*Options_.Plot, code)};
    return std::nullopt;
  }

  // The points into the table (unless only a picture was asked for) and the
  // picture, with a progress line beside a table that is not JSON.
  TSweepOutcome Sweep(std::chrono::milliseconds& elapsed) {
    std::vector<std::string> letters;
    for (const TSweepAxis& axis : Plan_.Axes) letters.push_back(axis.Letter);
    if (!Plot_ || Options_.FormatGiven)
      Table_.emplace(Out_, TableFormatOf(Options_.Format), Settings_.Mode, Settings_.Decimals,
                     letters, Plan_.Expressions.size());
    TBothSinks sinks(Table_ ? &*Table_ : nullptr, Plot_.get(), Out_, Cancel_);
    std::optional<TProgressLine> progress;
    if (ShowProgress_ && !Json_) progress.emplace(Err_, "points");
    if (progress) progress->Start();
    const auto start = std::chrono::steady_clock::now();
    const TSweepOutcome outcome =
        RunSweep(Plan_, sinks, &Cancel_, [&progress](std::int64_t done, std::int64_t total) {
          if (progress) progress->Update(done, total);
        });
    elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    if (progress) progress->Erase();
    return outcome;
  }

  int Report(const TSweepOutcome& outcome, std::chrono::milliseconds elapsed) {
    if (outcome.ParseFault != TFpFault::fpNone || !outcome.ParseMessages.empty())
      return ReportParseFailure(outcome);
    // A failed write is reported by the caller, once, in place of the rest.
    if (!Out_) {
      if (Plot_) Plot_->Abandon();
      return ceUsage;
    }
    if (outcome.Cancelled) return ReportCancelled();
    int status = outcome.WorstStatus;
    if (Plot_) {
      // A large picture takes seconds to draw: Ctrl-C stops it too.
      const int finished = FinishPlot(*Plot_, *Options_.Plot, Cancel_, Err_);
      if (finished == ceCancelled) return ReportCancelled();
      status = std::max(status, finished);
    }
    if (Settings_.MeasureTime) {
      if (Json_ && Table_)
        Table_->Time(elapsed.count());
      else
        Err_ << EvaluationTimeCaption << ": " << elapsed.count() << MsecSuffix << '\n';
    }
    Out_.flush();
    Err_.flush();
    return status;
  }

  // A text that does not parse is reported as the one-shot form reports it.
  int ReportParseFailure(const TSweepOutcome& outcome) {
    if (Plot_) Plot_->Abandon();
    TLineOutcome line;
    if (outcome.ParseFault != TFpFault::fpNone) line.Boxes.push_back(FpFaultMessage(outcome.ParseFault));
    line.Grid = outcome.ParseMessages;
    if (!outcome.ParseMessages.empty()) line.Positions = outcome.ParsePositions;
    line.Status = outcome.WorstStatus;
    const auto writer =
        MakeOutputWriter(Json_ ? TOutputFormat::ofJson : TOutputFormat::ofText, Out_, Err_);
    if (!Json_)
      for (const std::string& box : line.Boxes) writer->BoxShown(box);
    writer->Expression({1, Plan_.Expressions[outcome.ParseFailed], Settings_.Mode, &line});
    return outcome.WorstStatus;
  }

  int ReportCancelled() {
    if (Plot_) Plot_->Abandon();
    if (Json_)
      MakeOutputWriter(TOutputFormat::ofJson, Out_, Err_)->Interrupted();
    else
      Err_ << CancelledText << '\n';
    Out_.flush();
    Err_.flush();
    return ceCancelled;
  }

  const TCliOptions& Options_;
  const TCliSettings& Settings_;
  const std::string& Expression_;
  TCancelToken& Cancel_;
  std::ostream& Out_;
  std::ostream& Err_;
  const bool ShowProgress_;
  const bool Json_;
  TSweepPlan Plan_;
  std::optional<TPlotFormat> PlotFormat_;
  TPlotSetup PlotSetup_;
  std::unique_ptr<TPlotJob> Plot_;
  std::optional<TSweepTable> Table_;
};

}  // namespace

int RunSweepForm(const TCliOptions& options, const std::string& expression,
                 TCancelToken& cancel, std::ostream& out, std::ostream& err,
                 bool showProgress) {
  return TSweepForm(options, expression, cancel, out, err, showProgress).Run();
}

}  // namespace veltrix
