#include "EvaluateCommand.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "ComplexArith.h"
#include "EvalError.h"
#include "Evaluator.h"
#include "Format.h"
#include "FpFaults.h"
#include "IntegerText.h"
#include "ParseErrors.h"
#include "Parser.h"

namespace veltrix {

namespace {

// Everything that depends on the number mode, so that the course of the
// command is written once.
struct TRealPieces {
  using TValue = double;
  static constexpr TNumberMode Mode = TNumberMode::nmReal;
  static constexpr const char* ParseTitle = "Parsing errors";
  static constexpr const char* EvalTitle = "Evaluation errors";
  static TValue Zero() { return 0; }
  static TValue Evaluate(const TExprNode* tree, TValue v1, TValue v2, TValue v3) {
    return EvaluateReal(tree, v1, v2, v3);
  }
  static TFpFault FirstFault(const TExprNode* tree, TValue v1, TValue v2, TValue v3) {
    return FirstFaultReal(tree, v1, v2, v3);
  }
  static std::string Answer(TValue value, int decimals) { return FormatReal(value, decimals); }
};

struct TComplexPieces {
  using TValue = TComplex;
  static constexpr TNumberMode Mode = TNumberMode::nmComplex;
  static constexpr const char* ParseTitle = "Parsing Errors";
  static constexpr const char* EvalTitle = "Evaluation Errors";
  static TValue Zero() { return MakeComplex(0, 0); }
  static TValue Evaluate(const TExprNode* tree, TValue v1, TValue v2, TValue v3) {
    return EvaluateComplex(tree, v1, v2, v3);
  }
  static TFpFault FirstFault(const TExprNode* tree, TValue v1, TValue v2, TValue v3) {
    return FirstFaultComplex(tree, v1, v2, v3);
  }
  static std::string Answer(TValue value, int decimals) { return FormatComplex(value, decimals); }
};

constexpr std::array<TField, 3> kValueFields = {TField::fdValue1, TField::fdValue2,
                                                TField::fdValue3};
constexpr int kLastGridRow = 5;

// The fault an evaluation left on the flags, named by re-evaluating with
// checks; the guess from the flags stands if the re-evaluation finds none.
template <typename Pieces>
TFpFault EvaluationFault(const TExprNode* tree, const std::array<typename Pieces::TValue, 3>& v) {
  const TFpFault raised = RaisedFpFault();
  if (raised == TFpFault::fpNone) return raised;
  const TFpFault first = Pieces::FirstFault(tree, v[0], v[1], v[2]);
  return first == TFpFault::fpNone ? raised : first;
}

// An empty tree has no value of its own; it counts as the zero value.
template <typename Pieces>
typename Pieces::TValue EvaluateTree(const TExprNode* tree,
                                     const std::array<typename Pieces::TValue, 3>& v) {
  if (tree == nullptr) return Pieces::Zero();
  const auto value = Pieces::Evaluate(tree, v[0], v[1], v[2]);
  KeepValue(value);
  return value;
}

// The command from the value fields to the answer, in the mode of Pieces. A
// fault that no guard catches ends it at once with the standard error box.
template <typename Pieces>
void RunCourse(TCalculatorWindow& window, std::int32_t repeatCount,
               typename Pieces::TValue& stored) {
  using TValue = typename Pieces::TValue;
  const std::array<TValue, 3> zeros = {Pieces::Zero(), Pieces::Zero(), Pieces::Zero()};

  // A literal beyond the double range overflows while it is read; the fault
  // ends the command before any message of that parse is looked at.
  const auto parse = [&](const std::string& text, std::string_view letters) {
    ClearFpFaults();
    TExprTree tree = ParseExpression(Pieces::Mode, text, letters);
    const TFpFault fault = RaisedFpFault();
    return std::pair{std::move(tree), fault};
  };
  const auto endWith = [&](TFpFault fault) { window.ShowErrorBox(FpFaultMessage(fault)); };

  // A value field that does not parse gives its variable the zero value.
  std::array<TValue, 3> values = zeros;
  for (std::size_t i = 0; i < kValueFields.size(); ++i) {
    const TField field = kValueFields[i];
    auto [tree, parseFault] = parse(window.FieldText(field), "");
    if (parseFault != TFpFault::fpNone) return endWith(parseFault);
    if (ParseErrors.HasErrors) {
      window.ShowMessage("Bad variable " + std::to_string(i + 1), kBadVariableCaption);
      window.SetFieldText(field, "Error");
      continue;
    }
    const TValue value = EvaluateTree<Pieces>(tree.Root, zeros);
    if (const TFpFault fault = EvaluationFault<Pieces>(tree.Root, zeros); fault != TFpFault::fpNone)
      return endWith(fault);
    values[i] = value;
  }

  // A named tree, not a structured binding: the checks below capture it.
  auto [expression, parseFault] = parse(window.FieldText(TField::fdExpression),
                                        window.FieldText(TField::fdLetters));
  if (parseFault != TFpFault::fpNone) return endWith(parseFault);
  const TExprTree tree = std::move(expression);
  if (ParseErrors.HasErrors) {
    window.SetGridRow(0, Pieces::ParseTitle);
    for (int row = 1; row <= kLastGridRow; ++row)
      if (!ParseErrors.Lines[row].empty()) window.SetGridRow(row, ParseErrors.Lines[row]);
    return;
  }

  // The repetitions are identical, so the flags are looked at after the first
  // and after the last only. A result is stored once its check has passed, so
  // a faulted evaluation never leaves an infinity or a NaN in the stored result.
  EvalError.Flag = false;
  ClearFpFaults();
  const auto start = std::chrono::steady_clock::now();
  const auto checkedStore = [&](const TValue& result) {
    const TFpFault fault = EvaluationFault<Pieces>(tree.Root, values);
    if (fault == TFpFault::fpNone) stored = result;
    return fault;
  };
  if (repeatCount > 0) {
    if (const TFpFault fault = checkedStore(EvaluateTree<Pieces>(tree.Root, values));
        fault != TFpFault::fpNone)
      return endWith(fault);
  }
  if (repeatCount > 1) {
    TValue result = zeros[0];
    for (std::int32_t k = 1; k < repeatCount; ++k) result = EvaluateTree<Pieces>(tree.Root, values);
    if (const TFpFault fault = checkedStore(result); fault != TFpFault::fpNone) return endWith(fault);
  }
  const auto stop = std::chrono::steady_clock::now();

  if (window.MeasureTime()) {
    const auto msec = std::chrono::duration_cast<std::chrono::milliseconds>(stop - start).count();
    window.ShowMessage(std::to_string(msec) + " msec", kEvaluationTimeCaption);
  }
  window.SetGridRow(0, Pieces::EvalTitle);
  if (EvalError.Flag) window.SetGridRow(1, std::string("Error :  ") + EvalError.Message);
  window.SetFieldText(TField::fdAnswer, Pieces::Answer(stored, std::clamp(window.Decimals(), 0, 9)));
}

}  // namespace

void TEvaluateCommand::Evaluate(TCalculatorWindow& window) {
  const std::string countText = window.FieldText(TField::fdRepeatCount);
  const std::optional<std::int32_t> count = TextToInteger(countText);
  if (!count) {
    window.ShowErrorBox(NotAnIntegerMessage(countText));
    return;
  }
  RepeatCount_ = *count;

  for (int row = 1; row <= kLastGridRow; ++row) window.SetGridRow(row, "");

  if (window.Mode() == TNumberMode::nmReal)
    RunCourse<TRealPieces>(window, RepeatCount_, RealResult_);
  else
    RunCourse<TComplexPieces>(window, RepeatCount_, ComplexResult_);
}

void TEvaluateCommand::Edit6Change(TCalculatorWindow& window) {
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
