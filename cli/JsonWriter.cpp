#include "JsonWriter.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

#include "ParseErrors.h"

namespace veltrix {

namespace {

// Fields in the order a reader sees them.
using TJson = nlohmann::ordered_json;

std::string Dumped(const TJson& value) {
  return value.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

// One object on one line, spaced as people write it: {"line": 3, "messages": ["a", "b"]}.
// Its values are scalars or arrays of scalars.
void WriteLine(std::ostream& out, const TJson& object) {
  std::string text = "{";
  for (const auto& [key, value] : object.items()) {
    if (text.size() > 1) text += ", ";
    text += Dumped(key) + ": ";
    if (!value.is_array()) {
      text += Dumped(value);
      continue;
    }
    text += '[';
    for (std::size_t k = 0; k < value.size(); ++k) text += (k > 0 ? ", " : "") + Dumped(value[k]);
    text += ']';
  }
  out << text << "}\n";
  out.flush();
}

}  // namespace

void TJsonWriter::Expression(const TExpressionLine& line) {
  const TLineOutcome& outcome = *line.Outcome;
  TJson object;
  object["line"] = line.Line;
  object["expression"] = line.Expression;
  object["mode"] = line.Mode == TNumberMode::nmReal ? "real" : "complex";
  object["answer"] = outcome.Answer ? TJson(*outcome.Answer) : TJson(nullptr);
  object["status"] = outcome.Status;
  TJson messages = TJson::array();
  for (const std::string& box : outcome.Boxes) messages.push_back(box);
  for (const std::string& row : outcome.Grid) messages.push_back(row);
  object["messages"] = std::move(messages);
  // One per message: null for the boxes, the title and the letters' messages.
  TJson positions(nullptr);
  if (outcome.Positions) {
    positions = TJson::array();
    for (std::size_t k = 0; k < outcome.Boxes.size() + 1; ++k) positions.push_back(nullptr);
    for (const long position : *outcome.Positions)
      positions.push_back(position == NoPosition ? TJson(nullptr) : TJson(position));
  }
  object["positions"] = std::move(positions);
  if (outcome.TimeMs) object["time_ms"] = *outcome.TimeMs;
  WriteLine(Out_, object);
}

void TJsonWriter::CommandFailed(int line, std::string_view command, const std::string& message) {
  TJson object;
  object["line"] = line;
  object["command"] = command;
  object["status"] = static_cast<int>(ceUsage);
  object["messages"] = TJson::array({message});
  WriteLine(Out_, object);
}

void TJsonWriter::Interrupted() {
  TJson object;
  object["status"] = static_cast<int>(ceCancelled);
  object["messages"] = TJson::array({CancelledText});
  WriteLine(Out_, object);
}

}  // namespace veltrix
