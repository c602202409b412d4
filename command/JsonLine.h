// JSON Lines as veltrix-cli writes them: one object per line, its fields in
// the order they are added, spaced as people write it:
//   {"line": 3, "answer": null, "messages": ["a", "b"]}
// Texts are escaped by nlohmann-json, bytes that are not UTF-8 replaced by
// U+FFFD; a plain ASCII text is copied as it is, so that a sweep's points
// pay for no escaping. Numbers are the shortest text that reads back to the
// same double.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

class TJsonLine {
 public:
  // Appends the object to out; End closes it.
  explicit TJsonLine(std::string& out) : Out_(out) {}

  TJsonLine& Text(std::string_view key, std::string_view value);
  TJsonLine& TextOrNull(std::string_view key, const std::optional<std::string>& value);
  TJsonLine& Integer(std::string_view key, std::int64_t value);
  TJsonLine& Number(std::string_view key, double value);
  TJsonLine& Null(std::string_view key);
  TJsonLine& Texts(std::string_view key, const std::vector<std::string>& values);
  TJsonLine& Integers(std::string_view key, const std::vector<std::optional<std::int64_t>>& values);  // null for none
  // "}" and the line's end; an object with no field is "{}".
  void End();

 private:
  void Key(std::string_view key);

  std::string& Out_;
  bool First_ = true;
};

// A JSON string of the text, quotes included, escaped as above.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace veltrix
