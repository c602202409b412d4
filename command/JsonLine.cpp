/*
 * Builds a JSON object piece by piece straight into the caller's string, with no document tree in
 * between. Every field goes through Key, which writes the separator and name before the value
 * follows. End must come last, once, since nothing else closes the object.
 */
#include "JsonLine.h"

#include <nlohmann/json.hpp>

#include "ShortestText.h"

namespace veltrix {

void AppendJsonString(std::string& out, std::string_view text) {
  bool plain = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Tested unsigned, because a signed char would put bytes from 0x80 up below 0x20.
    if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  // Without the replace handler, dump throws on invalid UTF-8; false leaves valid non-ASCII text
  // unescaped.
  out += nlohmann::json(std::string(text))
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Repeated keys are not detected: both fields are written.
void TJsonLine::Key(std::string_view key) {
  Out_ += First_ ? "{" : ", ";
  First_ = false;
  AppendJsonString(Out_, key);
  Out_ += ": ";
}

TJsonLine& TJsonLine::Text(std::string_view key, std::string_view value) {
  Key(key);
  AppendJsonString(Out_, value);
  return *this;
}

TJsonLine& TJsonLine::TextOrNull(std::string_view key, const std::optional<std::string>& value) {
  // An empty string is still a text and gives "", not null.
  return value ? Text(key, std::string_view(*value)) : Null(key);
}

TJsonLine& TJsonLine::Integer(std::string_view key, std::int64_t value) {
  Key(key);
  Out_ += std::to_string(value);
  return *this;
}

TJsonLine& TJsonLine::Number(std::string_view key, double value) {
  Key(key);
  char buffer[ShortestTextRoom];
  Out_.append(buffer, WriteShortest(value, buffer));
  return *this;
}

TJsonLine& TJsonLine::Null(std::string_view key) {
  Key(key);
  Out_ += "null";
  return *this;
}

TJsonLine& TJsonLine::Texts(std::string_view key, const std::vector<std::string>& values) {
  Key(key);
  Out_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) Out_ += ", ";
    AppendJsonString(Out_, values[i]);
  }
  Out_ += ']';
  return *this;
}

TJsonLine& TJsonLine::Integers(std::string_view key,
                               const std::vector<std::optional<std::int64_t>>& values) {
  Key(key);
  Out_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) Out_ += ", ";
    // The values 3, none give [3, null], so positions are kept.
    Out_ += values[i] ? std::to_string(*values[i]) : "null";
  }
  Out_ += ']';
  return *this;
}

// First_ still set means Key never wrote the opening brace.
void TJsonLine::End() { Out_ += First_ ? "{}\n" : "}\n"; }

}  // namespace veltrix
