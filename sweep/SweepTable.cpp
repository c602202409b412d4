#include "SweepTable.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace veltrix {

namespace {

std::string JsonString(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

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
  for (const std::string& name : Columns_) JsonKeys_.push_back(JsonString(name) + ": ");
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
  const bool answered = point.HasAnswer();
  const bool json = Format_ == TTableFormat::tfJson;
  const char separator = Format_ == TTableFormat::tfCsv ? ',' : '\t';
  std::size_t column = 0;
  // The next column's start: its key in JSON, the separator in the others.
  const auto next = [&] {
    if (json) {
      row += column == 0 ? "{" : ", ";
      row += JsonKeys_[column];
    } else if (column > 0) {
      row += separator;
    }
    ++column;
  };
  const auto number = [&](double x) {
    char buffer[32];
    row.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, x).ptr);
  };
  for (std::size_t a = 0; a < Letters_.size(); ++a) {
    next();
    number(point.Coordinates[a]);
  }
  next();
  const std::string answer = PointAnswer(point, Mode_, Decimals_);
  if (json)
    row += answered ? JsonString(answer) : "null";
  else
    row += Format_ == TTableFormat::tfCsv ? CsvField(answer) : answer;
  const std::size_t parts = Mode_ == TNumberMode::nmReal ? 1 : 2;
  for (std::size_t p = 0; p < parts; ++p) {
    next();
    if (answered)
      number(p == 0 ? point.Value.re : point.Value.im);
    else if (json)
      row += "null";
  }
  next();
  row += static_cast<char>('0' + point.Status);
  next();
  const std::vector<std::string> messages =
      point.Outcome == TCommandOutcome::ocAnswer ? std::vector<std::string>{}
                                                 : PointMessages(point, Mode_);
  if (json) {
    row += '[';
    for (std::size_t m = 0; m < messages.size(); ++m) row += (m > 0 ? ", " : "") + JsonString(messages[m]);
    row += "]}\n";
  } else {
    const std::string joined = Joined(messages);
    row += Format_ == TTableFormat::tfCsv ? CsvField(joined) : joined;
    row += Format_ == TTableFormat::tfCsv ? "\r\n" : "\n";
  }
}

void TSweepTable::Point(const TPointResult& point) { Out_ << point.Row; }

void TSweepTable::Flush() { Out_.flush(); }

void TSweepTable::Time(std::int64_t milliseconds) {
  if (Format_ == TTableFormat::tfJson) Out_ << "{\"time_ms\": " << milliseconds << "}\n";
}

}  // namespace veltrix
