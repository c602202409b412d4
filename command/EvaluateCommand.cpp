#include "EvaluateCommand.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "EvalError.h"
#include "FpFaults.h"
#include "IntegerText.h"
#include "ModePieces.h"
#include "ParseErrors.h"
#include "ProgressMonitor.h"

namespace veltrix {

namespace {

constexpr std::array<TField, 3> ValueFields = {TField::fdValue1, TField::fdValue2,
                                               TField::fdValue3};

// How much of the repetition under way is done, as far as its outermost
// integral tells: reported from inside it, on its thread.
double RepetitionPart() {
  const TSampling sampling = OuterSampling();
  if (sampling.Total <= 0 || sampling.Done <= 0) return 0;
  return std::min(static_cast<double>(sampling.Done) / static_cast<double>(sampling.Total), 0.999);
}

// The steps of one command in the mode of Pieces, from the value fields to the
// answer. A step that ends the command has already reported why and returns
// false (or nothing).
template <typename Pieces>
class TCourse {
 public:
  using TValue = typename Pieces::TValue;

  TCourse(TCalculatorWindow& window, const TCancelToken* cancel)
      : Window_(window),
        Monitor_(
            cancel,
            [&window](std::int64_t done, std::int64_t total) {
              window.Progress(done, total, RepetitionPart());
            },
            window.FirstProgress()) {}

  void Run(std::int32_t repeatCount, TValue& stored) {
    const TMonitorScope scope(&Monitor_);
    const std::optional<TValues<Pieces>> values = ReadValues();
    if (!values) return;
    const std::optional<TExprTree> tree = ParseOrList();
    if (!tree) return;
    typename Pieces::TProgram program = Pieces::Compile(tree->Root, repeatCount);
    const auto elapsed = EvaluateAndStore(program, *values, repeatCount, stored);
    if (!elapsed) return;
    Report(*elapsed, stored);
  }

 private:
  bool EndWith(TFpFault fault) {
    Window_.Show({.Kind = TBoxKind::bkFault, .Text = FpFaultMessage(fault), .Fault = fault});
    Window_.Ended(TCommandOutcome::ocFault);
    return false;
  }
  bool EndCancelled() {
    Window_.Show({.Kind = TBoxKind::bkCancelled, .Text = CancelledText});
    Window_.Ended(TCommandOutcome::ocCancelled);
    return false;
  }

  // Each value field is a constant expression; one that does not parse is
  // reported, reads "Error" afterwards and gives its variable the zero value.
  std::optional<TValues<Pieces>> ReadValues() {
    const TValues<Pieces> zeros = ZeroValues<Pieces>();
    TValues<Pieces> values = zeros;
    for (std::size_t i = 0; i < ValueFields.size(); ++i) {
      const TField field = ValueFields[i];
      const TConstantRead<Pieces> read = ReadConstant<Pieces>(
          Window_.FieldText(field), [this] { return Monitor_.Cancelled(); });
      if (read.Fault != TFpFault::fpNone) return EndWith(read.Fault), std::nullopt;
      if (read.Cancelled) return EndCancelled(), std::nullopt;
      if (read.ParseFailed) {
        const int number = static_cast<int>(i) + 1;
        Window_.Show({.Kind = TBoxKind::bkBadVariable, .Text = BadVariableText(number),
                      .Caption = BadVariableCaption, .Field = number});
        Window_.SetFieldText(field, FailedFieldText);
        BadValue_ = true;
        continue;
      }
      values[i] = read.Value;
    }
    return values;
  }

  // The expression's tree, or its parse messages listed under the title.
  std::optional<TExprTree> ParseOrList() {
    TCheckedParse parse = ParseChecked(Pieces::Mode, Window_.FieldText(TField::fdExpression),
                                       Window_.FieldText(TField::fdLetters));
    if (parse.Fault != TFpFault::fpNone) return EndWith(parse.Fault), std::nullopt;
    if (!ParseErrors.HasErrors) return std::move(parse.Tree);
    Window_.SetGridRow(0, Pieces::ParseTitle);
    for (int row = 1; row <= GridMessageRows; ++row)
      if (!ParseErrors.Lines[row].empty()) Window_.SetGridRow(row, ParseErrors.Lines[row]);
    Window_.Ended(TCommandOutcome::ocParseFailure);
    return std::nullopt;
  }

  // The timed repetitions of the compiled program. They are identical, so
  // the flags are looked at after the first and after the last only, and the
  // result is stored once its check has passed: a faulted evaluation never
  // leaves an infinity or a NaN behind. A cancel is seen before each
  // repetition; the one it interrupted stores nothing.
  std::optional<std::chrono::milliseconds> EvaluateAndStore(typename Pieces::TProgram& program,
                                                            const TValues<Pieces>& values,
                                                            std::int32_t repeatCount,
                                                            TValue& stored) {
    EvalError.Flag = false;
    ClearFpFaults();
    const auto start = std::chrono::steady_clock::now();
    Monitor_.Start(std::max(repeatCount, 0));
    const auto checkedStore = [&](const TValue& result) {
      if (Monitor_.Cancelled()) return EndCancelled();
      const TFpFault fault = EvaluationFault<Pieces>(program, values);
      if (Monitor_.Cancelled()) return EndCancelled();
      if (fault != TFpFault::fpNone) return EndWith(fault);
      stored = result;
      return true;
    };
    if (repeatCount > 0) {
      if (Monitor_.Cancelled()) return EndCancelled(), std::nullopt;
      if (!checkedStore(EvaluateTree<Pieces>(program, values))) return std::nullopt;
      Monitor_.Completed(1);
    }
    if (repeatCount > 1) {
      TValue result = Pieces::Zero();
      // Runs of repetitions between two clock readings: inside a run a
      // repetition pays one load of the token, held in a register, and no
      // count of its own.
      static const TCancelToken NeverCancelled{false};
      const TCancelToken& token = Monitor_.Token() != nullptr ? *Monitor_.Token() : NeverCancelled;
      std::int64_t run = 1;
      for (std::int32_t done = 1; done < repeatCount; run = Monitor_.Clocked(done)) {
        const std::int32_t runEnd =
            static_cast<std::int32_t>(std::min<std::int64_t>(repeatCount, done + run));
        for (; done < runEnd; ++done) {
          if (token.load(std::memory_order_relaxed)) return EndCancelled(), std::nullopt;
          result = EvaluateTree<Pieces>(program, values);
        }
      }
      if (!checkedStore(result)) return std::nullopt;
    }
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(stop - start);
  }

  void Report(std::chrono::milliseconds elapsed, const TValue& stored) {
    if (Window_.MeasureTime()) {
      Window_.Show({.Kind = TBoxKind::bkEvaluationTime,
                    .Text = std::to_string(elapsed.count()) + MsecSuffix,
                    .Caption = EvaluationTimeCaption,
                    .Milliseconds = elapsed.count()});
    }
    Window_.SetGridRow(0, Pieces::EvalTitle);
    if (EvalError.Flag) Window_.SetGridRow(1, EvalErrorRowPrefix + std::string(EvalError.Message));
    const int decimals = std::clamp(Window_.Decimals(), MinDecimals, MaxDecimals);
    Window_.SetFieldText(TField::fdAnswer, Pieces::Answer(stored, decimals));
    Window_.Ended(EvalError.Flag ? TCommandOutcome::ocAnswerEvalError
                  : BadValue_    ? TCommandOutcome::ocAnswerBadValue
                                 : TCommandOutcome::ocAnswer);
  }

  TCalculatorWindow& Window_;
  TProgressMonitor Monitor_;
  bool BadValue_ = false;  // a value field did not parse
};

}  // namespace

std::string BadVariableText(int field) { return BadVariablePrefix + std::to_string(field); }

void TEvaluateCommand::Evaluate(TCalculatorWindow& window, const TCancelToken* cancel) {
  const std::string countText = window.FieldText(TField::fdRepeatCount);
  const std::optional<std::int32_t> count = TextToInteger(countText);
  if (!count) {
    window.Show({.Kind = TBoxKind::bkRepeatCount, .Text = NotAnIntegerMessage(countText)});
    window.Ended(TCommandOutcome::ocFault);
    return;
  }
  RepeatCount_ = *count;

  for (int row = 1; row <= GridMessageRows; ++row) window.SetGridRow(row, "");

  if (window.Mode() == TNumberMode::nmReal)
    TCourse<TRealPieces>(window, cancel).Run(RepeatCount_, RealResult_);
  else
    TCourse<TComplexPieces>(window, cancel).Run(RepeatCount_, ComplexResult_);
}

void TEvaluateCommand::RepeatCountChanged(TCalculatorWindow& window) {
  if (const auto count = TextToInteger(window.FieldText(TField::fdRepeatCount))) {
    RepeatCount_ = *count;
    return;
  }
  // The window's change event reads "1" again; storing it here keeps the
  // count right for a window whose change event does not fire on its own edit.
  window.SetFieldText(TField::fdRepeatCount, "1");
  RepeatCount_ = 1;
}

}  // namespace veltrix
