// The JSON form: one object per expression line and per failed session
// command, each on a line of its own on standard output (JSON Lines), and
// nothing on standard error. Bytes that are not UTF-8 become U+FFFD, so the
// output stays valid JSON whatever the input holds.
#pragma once

#include "OutputWriter.h"

namespace veltrix {

class TJsonWriter final : public TOutputWriter {
 public:
  explicit TJsonWriter(std::ostream& out) : Out_(out) {}

  void BoxShown(const std::string&) override {}
  void Expression(const TExpressionLine& line) override;
  void CommandFailed(int line, std::string_view command, const std::string& message) override;
  void Listing(const std::string&) override {}
  // {"status": 130, "messages": ["Evaluation cancelled"]}, as a sweep ends.
  void Interrupted() override;

 private:
  std::ostream& Out_;
};

}  // namespace veltrix
