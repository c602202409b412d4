#include "SweepTable.h"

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
                         std::vector<std::string> letters)
    : Out_(out), Format_(format), Mode_(mode), Decimals_(decimals), Letters_(std::move(letters)) {
  Columns_ = Letters_;
  Columns_.push_back("answer");
  if (Mode_ == TNumberMode::nmReal) {
    Columns_.push_back("value");
  } else {
    Columns_.push_back("re");
    Columns_.push_back("im");
  }
  Columns_.push_back("status");
  Columns_.push_back("messages");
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
  const std::vector<std::string> messages =
      point.Outcome == TCommandOutcome::ocAnswer ? std::vector<std::string>{}
                                                 : PointMessages(point, Mode_);
  if (Format_ == TTableFormat::tfJson)
    FormatJson(point, messages, row);
  else
    FormatDelimited(point, messages, row);
}

// The columns as keys; a point without an answer has null for it and its parts.
void TSweepTable::FormatJson(const TPointResult& point, const std::vector<std::string>& messages,
                             std::string& row) const {
  TJsonLine line(row);
  std::size_t column = 0;
  for (std::size_t a = 0; a < Letters_.size(); ++a) line.Number(Columns_[column++], point.Coordinates[a]);
  const bool answered = point.HasAnswer();
  if (answered)
    line.Text(Columns_[column++], PointAnswer(point, Mode_, Decimals_));
  else
    line.Null(Columns_[column++]);
  const std::size_t parts = Mode_ == TNumberMode::nmReal ? 1 : 2;
  for (std::size_t p = 0; p < parts; ++p) {
    if (answered)
      line.Number(Columns_[column++], p == 0 ? point.Value.re : point.Value.im);
    else
      line.Null(Columns_[column++]);
  }
  line.Integer(Columns_[column++], point.Status);
  line.Texts(Columns_[column], messages);
  line.End();
}

// Text and CSV: the fields between separators, empty where there is no
// answer, the messages joined; CSV quotes a field where it must.
void TSweepTable::FormatDelimited(const TPointResult& point,
                                  const std::vector<std::string>& messages,
                                  std::string& row) const {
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
  const std::string answer = PointAnswer(point, Mode_, Decimals_);
  row += csv ? CsvField(answer) : answer;
  const std::size_t parts = Mode_ == TNumberMode::nmReal ? 1 : 2;
  for (std::size_t p = 0; p < parts; ++p) {
    row += separator;
    if (point.HasAnswer()) number(p == 0 ? point.Value.re : point.Value.im);
  }
  row += separator;
  row += std::to_string(point.Status);
  row += separator;
  const std::string joined = Joined(messages);
  row += csv ? CsvField(joined) : joined;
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
