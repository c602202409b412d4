/*
 * Writes results to two streams and flushes each one it has used, so lines keep their order when
 * both reach one terminal. An expression's carets and grid rows go out before its answer. When
 * CaretLine returns an empty string, the echoed expression is left out too.
 */
#include "TextWriter.h"

#include <algorithm>
#include <ostream>

#include "ParseErrors.h"
#include "Scanner.h"

namespace veltrix {

void TTextWriter::BoxShown(const std::string& text) {
  Err_ << text << '\n';
  Err_.flush();
}

std::string CaretLine(std::string_view text, const std::vector<long>& positions) {
  const long last = positions.empty() ? NoPosition : *std::max_element(positions.begin(), positions.end());
  std::string carets;
  long index = 0;
  // index counts characters and pos counts bytes. The end test follows the caret test, so a
  // position just past the text is still marked: "2+" with position 2 gives two blanks and a
  // caret.
  for (std::size_t pos = 0; index <= last; ++index) {
    const bool marked = std::find(positions.begin(), positions.end(), index) != positions.end();
    if (marked) carets += '^';
    if (pos >= text.size()) break;
    if (!marked) carets += text[pos] == '\t' ? '\t' : ' ';
    pos += CharLength(text, pos);
  }
  if (carets.find('^') == std::string::npos) return "";
  return carets;
}

void TTextWriter::Expression(const TExpressionLine& line) {
  if (Carets_ && line.Outcome->Positions) {
    const std::string carets = CaretLine(line.Expression, *line.Outcome->Positions);
    if (!carets.empty()) Err_ << line.Expression << '\n' << carets << '\n';
  }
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
