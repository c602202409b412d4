#include "TextWriter.h"

#include <ostream>

namespace veltrix {

void TTextWriter::BoxShown(const std::string& text) {
  Err_ << text << '\n';
  Err_.flush();
}

void TTextWriter::Expression(const TExpressionLine& line) {
  for (const std::string& row : line.Outcome->Grid) Err_ << row << '\n';
  Err_.flush();
  if (line.Outcome->Answer) Out_ << *line.Outcome->Answer << '\n';
  Out_.flush();
}

void TTextWriter::CommandFailed(int line, std::string_view, const std::string& message) {
  Err_ << "veltrix-cli: line " << line << ": " << message << '\n';
  Err_.flush();
}

void TTextWriter::Listing(const std::string& text) {
  Out_ << text;
  Out_.flush();
}

}  // namespace veltrix
