#include "CliWindow.h"

#include <ostream>

namespace veltrix {

TCliWindow::TCliWindow(const TCliOptions& options, std::ostream& out, std::ostream& err)
    : Options_(options), Out_(out), Err_(err) {}

std::string TCliWindow::FieldText(TField field) const {
  switch (field) {
    case TField::fdExpression: return Options_.Expression;
    case TField::fdValue1: return Options_.Values[0];
    case TField::fdValue2: return Options_.Values[1];
    case TField::fdValue3: return Options_.Values[2];
    case TField::fdAnswer: return Answer_.value_or("0");
    case TField::fdRepeatCount: return Options_.Times;
    case TField::fdLetters: return Options_.Letters;
  }
  return "";
}

void TCliWindow::SetFieldText(TField field, const std::string& text) {
  switch (field) {
    case TField::fdValue1: Options_.Values[0] = text; break;
    case TField::fdValue2: Options_.Values[1] = text; break;
    case TField::fdValue3: Options_.Values[2] = text; break;
    case TField::fdAnswer: Answer_ = text; break;
    case TField::fdRepeatCount: Options_.Times = text; break;
    case TField::fdExpression: Options_.Expression = text; break;
    case TField::fdLetters: Options_.Letters = text; break;
  }
}

void TCliWindow::SetGridRow(int row, const std::string& text) {
  if (row >= 0 && row < static_cast<int>(Grid_.size())) Grid_[row] = text;
}

void TCliWindow::ShowMessage(const std::string& text, const std::string& caption) {
  if (caption == BadVariableCaption) BadValue_ = true;
  Err_ << caption << ": " << text << '\n';
}

void TCliWindow::ShowErrorBox(const std::string& text) {
  Fault_ = true;
  Err_ << text << '\n';
}

TCliExit TCliWindow::Finish() {
  bool listed = false;
  for (std::size_t row = 1; row < Grid_.size(); ++row) listed = listed || !Grid_[row].empty();
  if (listed) {
    Err_ << Grid_[0] << '\n';
    for (std::size_t row = 1; row < Grid_.size(); ++row)
      if (!Grid_[row].empty()) Err_ << Grid_[row] << '\n';
  }
  if (Answer_) Out_ << *Answer_ << '\n';
  Out_.flush();
  Err_.flush();

  if (Fault_) return ceFault;
  if (!Answer_) return ceParseErrors;
  return BadValue_ || listed ? ceReported : ceOk;
}

}  // namespace veltrix
