// The text form: answers and listings on standard output, boxes as they are
// shown, then the grid, on standard error, as the window shows them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OutputWriter.h"

namespace veltrix {

class TTextWriter final : public TOutputWriter {
 public:
  TTextWriter(std::ostream& out, std::ostream& err, bool carets = false)
      : Out_(out), Err_(err), Carets_(carets) {}

  void BoxShown(const std::string& text) override;
  void Expression(const TExpressionLine& line) override;
  void CommandFailed(int line, std::string_view command, const std::string& message) override;
  void Listing(const std::string& text) override;

 private:
  std::ostream& Out_;
  std::ostream& Err_;
  bool Carets_;
};

// The line under text that puts a caret below the character at each position
// (one past the last for the end), blanks elsewhere and a tab below a tab, so
// that it lines up in a terminal; empty when no position is in the text.
std::string CaretLine(std::string_view text, const std::vector<long>& positions);

}  // namespace veltrix
