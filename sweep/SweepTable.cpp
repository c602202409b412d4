#include "SweepTable.h"

#include <algorithm>
#include <charconv>

#include "JsonLine.h"

namespace veltrix {

namespace {

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string Joined(const std::vector<std::string>& messages) {
  std::string text;
  for (std::size_t i = 0; i < messages.size(); ++i) text += (i > 0 ? " | " : "") + messages[i];
  return text;
}

}  // namespace

std::string ShortestNumber(double x) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

TSweepTable::TSweepTable(std::ostream& out, TTableFormat format, TNumberMode mode, int decimals,
                         std::vector<std::string> letters, std::size_t expressions)
    : Out_(out), Format_(format), Mode_(mode), Decimals_(decimals), Letters_(std::move(letters)),
      Expressions_(std::max<std::size_t>(expressions, 1)) {
  Columns_ = Letters_;
  for (std::size_t e = 0; e < Expressions_; ++e) {
    const std::string suffix = e == 0 ? "" : std::to_string(e + 1);
    Columns_.push_back("answer" + suffix);
    if (Mode_ == TNumberMode::nmReal) {
      Columns_.push_back("value" + suffix);
    } else {
      Columns_.push_back("re" + suffix);
      Columns_.push_back("im" + suffix);
    }
    Columns_.push_back("status" + suffix);
    Columns_.push_back("messages" + suffix);
  }
}

std::vector<std::string> TSweepTable::Columns() const { return Columns_; }

void TSweepTable::Row(const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) Out_ << (Format_ == TTableFormat::tfCsv ? ',' : '\t');
    Out_ << (Format_ == TTableFormat::tfCsv ? CsvField(fields[i]) : fields[i]);
  }
  Out_ << (Format_ == TTableFormat::tfCsv ? "\r\n" : "\n");
}

void TSweepTable::Start() {
  if (Format_ != TTableFormat::tfJson) Row(Columns_);
}

void TSweepTable::Format(const TPointResult& point, std::string& row) const {
  row.clear();
  if (Format_ == TTableFormat::tfJson)
    FormatJson(point, row);
  else
    FormatDelimited(point, row);
}

std::vector<std::string> TSweepTable::Messages(const TExpressionResult& result) const {
  if (result.Outcome == TCommandOutcome::ocAnswer) return {};
  return PointMessages(result, Mode_);
}

// The columns as keys; an expression without an answer has null for it and
// its parts.
void TSweepTable::FormatJson(const TPointResult& point, std::string& row) const {
  TJsonLine line(row);
  std::size_t column = 0;
  for (std::size_t a = 0; a < Letters_.size(); ++a) line.Number(Columns_[column++], point.Coordinates[a]);
  const std::size_t parts = Mode_ == TNumberMode::nmReal ? 1 : 2;
  for (std::size_t e = 0; e < Expressions_; ++e) {
    const TExpressionResult& result = point.Of(e);
    const bool answered = result.HasAnswer();
    if (answered)
      line.Text(Columns_[column++], PointAnswer(result, Mode_, Decimals_));
    else
      line.Null(Columns_[column++]);
    for (std::size_t p = 0; p < parts; ++p) {
      if (answered)
        line.Number(Columns_[column++], p == 0 ? result.Value.re : result.Value.im);
      else
        line.Null(Columns_[column++]);
    }
    line.Integer(Columns_[column++], result.Status);
    line.Texts(Columns_[column++], Messages(result));
  }
  line.End();
}

// Text and CSV: the fields between separators, empty where there is no
// answer, the messages joined; CSV quotes a field where it must.
void TSweepTable::FormatDelimited(const TPointResult& point, std::string& row) const {
  const bool csv = Format_ == TTableFormat::tfCsv;
  const char separator = csv ? ',' : '\t';
  const auto number = [&](double x) {
    char buffer[32];
    row.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, x).ptr);
  };
  for (std::size_t a = 0; a < Letters_.size(); ++a) {
    number(point.Coordinates[a]);
    row += separator;
  }
  const std::size_t parts = Mode_ == TNumberMode::nmReal ? 1 : 2;
  for (std::size_t e = 0; e < Expressions_; ++e) {
    const TExpressionResult& result = point.Of(e);
    if (e > 0) row += separator;
    const std::string answer = PointAnswer(result, Mode_, Decimals_);
    row += csv ? CsvField(answer) : answer;
    for (std::size_t p = 0; p < parts; ++p) {
      row += separator;
      if (result.HasAnswer()) number(p == 0 ? result.Value.re : result.Value.im);
    }
    row += separator;
    row += std::to_string(result.Status);
    row += separator;
    const std::string joined = Joined(Messages(result));
    row += csv ? CsvField(joined) : joined;
  }
  row += csv ? "\r\n" : "\n";
}

void TSweepTable::Point(const TPointResult& point) { Out_ << point.Row; }

void TSweepTable::Flush() { Out_.flush(); }

void TSweepTable::Time(std::int64_t milliseconds) {
  if (Format_ != TTableFormat::tfJson) return;
  std::string line;
  TJsonLine(line).Integer("time_ms", milliseconds).End();
  Out_ << line;
}

}  // namespace veltrix
