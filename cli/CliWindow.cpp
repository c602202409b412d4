/*
 * Plays the part of a window for a single evaluation. The command reads its inputs through
 * FieldText and reports back through the setters and the Show methods, which fill Outcome_ and
 * Grid_; boxes also go to the writer at once. Finish then joins these into the result and gives it
 * away, so it is called once, after the command has ended.
 */
#include "CliWindow.h"

#include <utility>

#include "ParseErrors.h"
#include "ProgressLine.h"

namespace veltrix {

TCliWindow::TCliWindow(const TCliSettings& settings, std::string expression,
                       TOutputWriter& writer, TProgressLine* progress)
    : Settings_(settings), Expression_(std::move(expression)), Writer_(writer),
      Progress_(progress) {}

std::string TCliWindow::FieldText(TField field) const {
  switch (field) {
    case TField::fdExpression: return Expression_;
    case TField::fdValue1: return Settings_.Values[0];
    case TField::fdValue2: return Settings_.Values[1];
    case TField::fdValue3: return Settings_.Values[2];
    // Until an answer is set the field reads "0", but the outcome keeps it as absent.
    case TField::fdAnswer: return Outcome_.Answer.value_or("0");
    case TField::fdRepeatCount: return Settings_.Times;
    case TField::fdLetters: return Settings_.Letters;
  }
  return "";
}

void TCliWindow::SetFieldText(TField field, const std::string& text) {
  switch (field) {
    case TField::fdValue1: Settings_.Values[0] = text; break;
    case TField::fdValue2: Settings_.Values[1] = text; break;
    case TField::fdValue3: Settings_.Values[2] = text; break;
    case TField::fdAnswer: Outcome_.Answer = text; break;
    case TField::fdRepeatCount: Settings_.Times = text; break;
    case TField::fdExpression: Expression_ = text; break;
    case TField::fdLetters: Settings_.Letters = text; break;
  }
}

void TCliWindow::SetGridRow(int row, const std::string& text) {
  // A row outside the grid is ignored. Row 0 is the title and messages start at row 1.
  if (row >= 0 && row < static_cast<int>(Grid_.size())) Grid_[row] = text;
}

void TCliWindow::Show(const std::string& text) {
  // The progress line is erased first, so that the box text does not run into it.
  if (Progress_ != nullptr) Progress_->Erase();
  Writer_.BoxShown(text);
}

void TCliWindow::ShowMessage(const std::string& text, const std::string& caption) {
  const std::string shown = caption + ": " + text;
  Outcome_.Boxes.push_back(shown);
  Show(shown);
}

void TCliWindow::ShowErrorBox(const std::string& text) {
  Outcome_.Boxes.push_back(text);
  Show(text);
}

// The time box goes to the outcome as its number, and out as it reads.
void TCliWindow::Show(const TCommandBox& box) {
  // The time does not enter Boxes; it is returned as TimeMs.
  if (box.Kind == TBoxKind::bkEvaluationTime) {
    Outcome_.TimeMs = box.Milliseconds;
    Show(box.Caption + ": " + box.Text);
    return;
  }
  TCalculatorWindow::Show(box);
}

void TCliWindow::Progress(std::int64_t done, std::int64_t total, double) {
  if (Progress_ != nullptr) Progress_->Update(done, total);
}

TLineOutcome TCliWindow::Finish() {
  if (Progress_ != nullptr) Progress_->Erase();
  bool listed = false;
  // A title alone does not count as a listing, so Grid then stays empty.
  for (std::size_t row = 1; row < Grid_.size(); ++row) listed = listed || !Grid_[row].empty();
  if (listed) {
    Outcome_.Grid.push_back(Grid_[0]);
    for (std::size_t row = 1; row < Grid_.size(); ++row)
      if (!Grid_[row].empty()) Outcome_.Grid.push_back(Grid_[row]);
  }
  Outcome_.Outcome = Ended_;
  Outcome_.Status = ExitStatus(Ended_);
  // The command ends on the expression's messages right after its parse, so
  // the engine's list still holds that parse's positions.
  if (Ended_ == TCommandOutcome::ocParseFailure && listed) {
    // The rows are filtered as for Grid above, so the two lists stay in step: with rows 1 and 3
    // filled, Grid holds the title and two messages, and Positions two entries. ParseErrors is
    // shared, so another parse before this point would replace the positions.
    Outcome_.Positions.emplace();
    for (std::size_t row = 1; row < Grid_.size(); ++row)
      if (!Grid_[row].empty()) Outcome_.Positions->push_back(ParseErrors.Positions[row]);
  }
  return std::move(Outcome_);
}

}  // namespace veltrix
