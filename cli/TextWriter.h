// The text form: answers and listings on standard output, boxes as they are
// shown, then the grid, on standard error, as the window shows them.
#pragma once

#include "OutputWriter.h"

namespace veltrix {

class TTextWriter final : public TOutputWriter {
 public:
  TTextWriter(std::ostream& out, std::ostream& err) : Out_(out), Err_(err) {}

  void BoxShown(const std::string& text) override;
  void Expression(const TExpressionLine& line) override;
  void CommandFailed(int line, std::string_view command, const std::string& message) override;
  void Listing(const std::string& text) override;

 private:
  std::ostream& Out_;
  std::ostream& Err_;
};

}  // namespace veltrix
