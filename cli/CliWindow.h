// The window of veltrix-cli for one expression line: its fields come from the
// settings, its boxes go to the writer as they are shown, and what the
// command reported is gathered into the line's outcome, status included. The
// settings are copied, so a field the command marks "Error" does not outlive
// the line.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "CliOptions.h"
#include "EvaluateCommand.h"
#include "OutputWriter.h"

namespace veltrix {

class TProgressLine;

class TCliWindow : public TCalculatorWindow {
 public:
  // progress may be null: no progress line is drawn.
  TCliWindow(const TCliSettings& settings, std::string expression, TOutputWriter& writer,
             TProgressLine* progress = nullptr);

  std::string FieldText(TField field) const override;
  void SetFieldText(TField field, const std::string& text) override;
  TNumberMode Mode() const override { return Settings_.Mode; }
  bool MeasureTime() const override { return Settings_.MeasureTime; }
  int Decimals() const override { return Settings_.Decimals; }
  void SetGridRow(int row, const std::string& text) override;
  // The command shows its boxes through Show, with their kinds.
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void ShowErrorBox(const std::string& text) override;
  void Show(const TCommandBox& box) override;
  void Ended(TCommandOutcome outcome) override { Ended_ = outcome; }
  void Progress(std::int64_t done, std::int64_t total, double part) override;

  // Once the command has ended: the answer, the boxes, the grid (when a row
  // below the title holds text) and the line's status, from the command's
  // outcome.
  TLineOutcome Finish();

 private:
  void Show(const std::string& text);

  TCliSettings Settings_;
  std::string Expression_;
  TOutputWriter& Writer_;
  TProgressLine* Progress_;
  std::array<std::string, GridMessageRows + 1> Grid_;
  TLineOutcome Outcome_;
  TCommandOutcome Ended_ = TCommandOutcome::ocFault;  // until the command says
};

}  // namespace veltrix
