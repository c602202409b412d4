// The Evaluate command of the calculator window, free of any toolkit. It reads
// the window's fields through TCalculatorWindow, parses and evaluates, and
// reports through the grid, the answer field and modal message boxes. It keeps
// the repeat count and one stored result per number mode for the whole run.
// A floating-point fault that no guard of the engine catches (overflow,
// invalid operation, division by zero) ends a command at once through
// ShowErrorBox; what the command had done stays, and a stored result is only
// ever replaced by a value whose evaluation raised none of them.
#pragma once

#include <cstdint>
#include <string>

#include "Complex.h"
#include "NumberMode.h"

namespace veltrix {

// The fields of the window, by their design names.
enum class TField {
  fdExpression,  // Edit1
  fdValue1,      // Edit2, first var
  fdValue2,      // Edit3, second var
  fdValue3,      // Edit4, third var
  fdAnswer,      // Edit5
  fdRepeatCount, // Edit6
  fdLetters,     // Edit7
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
  // Column 0 of StringGrid1; row 0 is the title row, rows 1 to 5 below it.
  virtual void SetGridRow(int row, const std::string& text) = 0;
  // A modal box with the text, the caption and one OK button, no icon;
  // returns when the user has closed it.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // The standard error box for a fault that ends a command; modal.
  virtual void ShowErrorBox(const std::string& text) = 0;
};

// The captions of the command's two message boxes.
inline constexpr const char* kBadVariableCaption = "ERROR";  // "Bad variable 1" to "3"
inline constexpr const char* kEvaluationTimeCaption = "Evaluation Time";  // "12 msec"

class TEvaluateCommand {
 public:
  // Button1Click and every position change of UpDown1.
  void Evaluate(TCalculatorWindow& window);
  // Edit6Change: re-reads the repeat count; text that is not an integer is
  // replaced by "1" and the count becomes 1 (a window whose change event
  // fires on that edit runs this again, which reads the same 1).
  void Edit6Change(TCalculatorWindow& window);

  std::int32_t RepeatCount() const { return RepeatCount_; }
  double RealResult() const { return RealResult_; }
  TComplex ComplexResult() const { return ComplexResult_; }

 private:
  std::int32_t RepeatCount_ = 0;
  double RealResult_ = 0;
  TComplex ComplexResult_{};
};

}  // namespace veltrix
