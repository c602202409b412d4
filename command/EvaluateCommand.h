// The Evaluate command of the calculator window, free of any toolkit. It reads
// the window's fields through TCalculatorWindow, parses and evaluates, and
// reports through the grid, the answer field and modal message boxes. It keeps
// the repeat count and one stored result per number mode for the whole run.
// A floating-point fault that no guard of the engine catches (overflow,
// invalid operation, division by zero) ends a command at once through
// ShowErrorBox; what the command had done stays, and a stored result is only
// ever replaced by a value whose evaluation raised none of them. A cancel
// request ends a command the same way, through ShowCancelled.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "CommandOutcome.h"
#include "Complex.h"
#include "EvaluationMonitor.h"
#include "FpFaults.h"
#include "NumberMode.h"

namespace veltrix {

// The fields of the window; the comments name their controls in the Qt window.
enum class TField {
  fdExpression,  // Edit1
  fdValue1,      // Edit2, first var
  fdValue2,      // Edit3, second var
  fdValue3,      // Edit4, third var
  fdAnswer,      // Edit5
  fdRepeatCount, // Edit6
  fdLetters,     // Edit7
};

// Column 0 of StringGrid1: the title row 0 and the message rows below it.
inline constexpr int GridMessageRows = 5;

// The answer's decimals: UpDown1's range and its start position.
inline constexpr int MinDecimals = 0;
inline constexpr int MaxDecimals = 9;
inline constexpr int DefaultDecimals = 3;

// What a box the command shows is about, with what the command knows of it
// as values; Text (and Caption, for a message box) is what the box shows.
enum class TBoxKind : std::uint8_t {
  bkBadVariable,     // a value field did not parse: Field (1 to 3)
  bkEvaluationTime,  // the time of the repetitions: Milliseconds
  bkFault,           // an error box for the floating-point fault Fault
  bkRepeatCount,     // an error box: the repeat count is no integer
  bkCancelled,       // the command was cancelled
};

struct TCommandBox {
  TBoxKind Kind = TBoxKind::bkFault;
  std::string Text;
  std::string Caption;  // message boxes only
  int Field = 0;
  std::int64_t Milliseconds = 0;
  TFpFault Fault = TFpFault::fpNone;
};

// What the command sees of its window. The Qt window, the command-line
// calculator and the tests each implement it.
class TCalculatorWindow {
 public:
  virtual ~TCalculatorWindow() = default;

  virtual std::string FieldText(TField field) const = 0;  // UTF-8
  virtual void SetFieldText(TField field, const std::string& text) = 0;
  virtual TNumberMode Mode() const = 0;      // RadioGroup1
  virtual bool MeasureTime() const = 0;      // CheckBox1
  virtual int Decimals() const = 0;          // UpDown1, 0 to 9
  // Row 0 is the title row, rows 1 to GridMessageRows below it.
  virtual void SetGridRow(int row, const std::string& text) = 0;
  // A modal box with the text, the caption and one OK button, no icon;
  // returns when the user has closed it.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // The standard error box for a fault that ends a command; modal.
  virtual void ShowErrorBox(const std::string& text) = 0;
  // A cancelled command ends here, with CancelledText, in place of the
  // error box of a fault.
  virtual void ShowCancelled(const std::string& text) { ShowErrorBox(text); }
  // Every box of the command comes here first; a window that shows boxes by
  // their texts alone keeps this, which passes them to the three above.
  virtual void Show(const TCommandBox& box) {
    switch (box.Kind) {
      case TBoxKind::bkBadVariable:
      case TBoxKind::bkEvaluationTime: ShowMessage(box.Text, box.Caption); break;
      case TBoxKind::bkFault:
      case TBoxKind::bkRepeatCount: ShowErrorBox(box.Text); break;
      case TBoxKind::bkCancelled: ShowCancelled(box.Text); break;
    }
  }
  // Once, as the command ends, however it ends.
  virtual void Ended(TCommandOutcome outcome) { static_cast<void>(outcome); }
  // The repetitions done of the total while a long command computes, and
  // the part of the next one done, 0 to below 1, from the samples of its
  // outermost integral (0 when it has none under way): never within
  // FirstProgress of the start of its repetitions, then at most ten times a
  // second. Called on the thread that evaluates, also from inside an
  // evaluation; the command keeps its floating-point flags across the call.
  virtual void Progress(std::int64_t done, std::int64_t total, double part) {
    static_cast<void>(done);
    static_cast<void>(total);
    static_cast<void>(part);
  }
  virtual std::chrono::milliseconds FirstProgress() const { return std::chrono::seconds(1); }
};

// The texts of the command. The grid titles belong to the mode (ModePieces.h).
inline constexpr const char* BadVariableCaption = "ERROR";
inline constexpr const char* BadVariablePrefix = "Bad variable ";  // then 1, 2 or 3
inline constexpr const char* FailedFieldText = "Error";
inline constexpr const char* EvaluationTimeCaption = "Evaluation Time";
inline constexpr const char* MsecSuffix = " msec";  // after the elapsed milliseconds
inline constexpr const char* EvalErrorRowPrefix = "Error :  ";  // before the message
inline constexpr const char* CancelledText = "Evaluation cancelled";

// "Bad variable 1" for the first value field, and so on.
std::string BadVariableText(int field);

class TEvaluateCommand {
 public:
  // Button1Click and every position change of UpDown1. A command whose token
  // is set before or while it evaluates ends as cancelled: the repetitions
  // that completed have stored their result, the interrupted one has not.
  void Evaluate(TCalculatorWindow& window, const TCancelToken* cancel = nullptr);
  // The repeat count's field (Edit6) changed: re-reads the count; text that
  // is not an integer is replaced by "1" and the count becomes 1 (a window
  // whose change event fires on that edit runs this again, which reads the
  // same 1).
  void RepeatCountChanged(TCalculatorWindow& window);

  std::int32_t RepeatCount() const { return RepeatCount_; }
  double RealResult() const { return RealResult_; }
  TComplex ComplexResult() const { return ComplexResult_; }

 private:
  std::int32_t RepeatCount_ = 0;
  double RealResult_ = 0;
  TComplex ComplexResult_{};
};

}  // namespace veltrix
