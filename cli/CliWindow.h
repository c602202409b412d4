// The window of veltrix-cli: its fields come from the arguments, its message
// boxes and error box go to standard error as they are shown, and its grid and
// answer are printed once the command has ended. It keeps what the command
// reported so that the exit status can tell the cases apart.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <string>

#include "CliOptions.h"
#include "EvaluateCommand.h"

namespace veltrix {

class TCliWindow : public TCalculatorWindow {
 public:
  TCliWindow(const TCliOptions& options, std::ostream& out, std::ostream& err);

  std::string FieldText(TField field) const override;
  void SetFieldText(TField field, const std::string& text) override;
  TNumberMode Mode() const override { return Options_.Mode; }
  bool MeasureTime() const override { return Options_.MeasureTime; }
  int Decimals() const override { return Options_.Decimals; }
  void SetGridRow(int row, const std::string& text) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void ShowErrorBox(const std::string& text) override;

  // Prints the grid (when a row below the title holds text) and the answer
  // (when the command wrote one), and gives the exit status.
  TCliExit Finish();

 private:
  TCliOptions Options_;
  std::ostream& Out_;
  std::ostream& Err_;
  std::array<std::string, 6> Grid_;
  std::optional<std::string> Answer_;
  bool BadValue_ = false;
  bool Fault_ = false;
};

}  // namespace veltrix
