#include "SweepTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "EvaluateCommand.h"
#include "Format.h"
#include "JsonLine.h"
#include "ShortestText.h"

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

// A row built in a buffer on the stack and added to the string in one piece
// (in more only when it is longer than the buffer): the numbers are written
// in place, into room asked for first.
class TRowText {
 public:
  explicit TRowText(std::string& row) : Row_(row) {}
  TRowText(const TRowText&) = delete;
  TRowText& operator=(const TRowText&) = delete;
  ~TRowText() { Spill(); }

  // Room for n characters, n at most half the buffer; Advance to the end of
  // what was written there.
  char* Room(std::size_t n) {
    if (static_cast<std::size_t>(Buffer_.data() + Buffer_.size() - At_) < n) Spill();
    return At_;
  }
  void Advance(char* end) { At_ = end; }

  void Put(char c) {
    *Room(1) = c;
    ++At_;
  }
  void Put(std::string_view text) {
    if (text.size() > Buffer_.size() / 2) {
      Spill();
      Row_ += text;
      return;
    }
    At_ = std::copy(text.begin(), text.end(), Room(text.size()));
  }

 private:
  void Spill() {
    Row_.append(Buffer_.data(), static_cast<std::size_t>(At_ - Buffer_.data()));
    At_ = Buffer_.data();
  }

  std::string& Row_;
  std::array<char, 512> Buffer_;
  char* At_ = Buffer_.data();
};

}  // namespace

TSweepTable::TSweepTable(std::ostream& out, TTableFormat format, TNumberMode mode, int decimals,
                         std::vector<std::string> letters, std::size_t expressions)
    : Out_(out), Format_(format), Mode_(mode), Decimals_(std::clamp(decimals, MinDecimals, MaxDecimals)),
      Letters_(std::move(letters)),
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
// answer, the messages joined; CSV quotes a field where it must. An answer
// text has no comma, quote or line break, so it is never quoted.
void TSweepTable::FormatDelimited(const TPointResult& point, std::string& row) const {
  const bool csv = Format_ == TTableFormat::tfCsv;
  const char separator = csv ? ',' : '\t';
  // The first numbers' digits before any text, so that their conversions
  // overlap: the letters' values and the first real part.
  const std::array<TShortestDigits, 3> first = {TShortestDigits(point.Coordinates[0]),
                                                TShortestDigits(point.Coordinates[1]),
                                                TShortestDigits(point.Value.re)};
  TRowText text(row);
  const auto number = [&text](const TShortestDigits& x) {
    text.Advance(WriteShortest(x, text.Room(ShortestTextRoom)));
  };
  for (std::size_t a = 0; a < Letters_.size(); ++a) {
    number(first[a]);
    text.Put(separator);
  }
  for (std::size_t e = 0; e < Expressions_; ++e) {
    const TExpressionResult& result = point.Of(e);
    if (e > 0) text.Put(separator);
    std::optional<TShortestDigits> later;
    const TShortestDigits& re = e == 0 ? first[2] : later.emplace(result.Value.re);
    if (!result.HasAnswer()) {
      text.Put(separator);
      if (Mode_ == TNumberMode::nmComplex) text.Put(separator);
    } else if (Mode_ == TNumberMode::nmReal) {
      // The answer and the value from the same digits.
      text.Advance(WriteReal(re, Decimals_, text.Room(WriteRealRoom)));
      text.Put(separator);
      number(re);
    } else {
      text.Put(PointAnswer(result, Mode_, Decimals_));
      text.Put(separator);
      number(re);
      text.Put(separator);
      number(TShortestDigits(result.Value.im));
    }
    text.Put(separator);
    if (result.Status >= 0 && result.Status <= 9) {
      text.Put(static_cast<char>('0' + result.Status));
    } else {
      char* const status = text.Room(16);
      text.Advance(std::to_chars(status, status + 16, result.Status).ptr);
    }
    text.Put(separator);
    if (result.Outcome != TCommandOutcome::ocAnswer) {
      const std::string joined = Joined(Messages(result));
      text.Put(csv ? CsvField(joined) : joined);
    }
  }
  if (csv) text.Put('\r');
  text.Put('\n');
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
