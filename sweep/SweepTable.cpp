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

void TSweepTable::Point(const TPointResult& point) {
  const bool answered = point.HasAnswer();
  const std::string answer = PointAnswer(point, Mode_, Decimals_);
  const std::vector<std::string> messages = PointMessages(point, Mode_);
  std::vector<std::string> numbers;  // the letters, then value or re and im
  for (std::size_t a = 0; a < Letters_.size(); ++a) numbers.push_back(ShortestNumber(point.Coordinates[a]));
  const std::size_t parts = Mode_ == TNumberMode::nmReal ? 1 : 2;
  for (std::size_t p = 0; p < parts; ++p)
    numbers.push_back(answered ? ShortestNumber(p == 0 ? point.Value.re : point.Value.im) : "");

  if (Format_ != TTableFormat::tfJson) {
    std::vector<std::string> fields(numbers.begin(), numbers.begin() + Letters_.size());
    fields.push_back(answer);
    fields.insert(fields.end(), numbers.begin() + Letters_.size(), numbers.end());
    fields.push_back(std::to_string(point.Status));
    fields.push_back(Joined(messages));
    Row(fields);
    return;
  }
  std::string line = "{";
  std::size_t column = 0;
  const auto key = [&] {
    std::string text = (column > 0 ? ", " : "") + JsonString(Columns_[column]) + ": ";
    ++column;
    return text;
  };
  for (std::size_t a = 0; a < Letters_.size(); ++a) line += key() + numbers[a];
  line += key() + (answered ? JsonString(answer) : "null");
  for (std::size_t p = 0; p < parts; ++p)
    line += key() + (answered ? numbers[Letters_.size() + p] : "null");
  line += key() + std::to_string(point.Status);
  line += key() + "[";
  for (std::size_t m = 0; m < messages.size(); ++m) line += (m > 0 ? ", " : "") + JsonString(messages[m]);
  line += "]}\n";
  Out_ << line;
}

void TSweepTable::Flush() { Out_.flush(); }

void TSweepTable::Time(std::int64_t milliseconds) {
  if (Format_ == TTableFormat::tfJson) Out_ << "{\"time_ms\": " << milliseconds << "}\n";
}

}  // namespace veltrix
