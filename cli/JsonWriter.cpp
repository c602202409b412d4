/*
 * Turns each outcome into one JSON object and writes it at once. Each method here builds the whole
 * object in a local string through TJsonLine and passes it to WriteLine after End, so the stream
 * gets a finished object and is flushed once for it.
 */
#include "JsonWriter.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "JsonLine.h"
#include "ParseErrors.h"

namespace veltrix {

namespace {

void WriteLine(std::ostream& out, const std::string& line) {
  out << line;
  out.flush();
}

}  // namespace

void TJsonWriter::Expression(const TExpressionLine& line) {
  const TLineOutcome& outcome = *line.Outcome;
  std::vector<std::string> messages = outcome.Boxes;
  // The grid goes after the boxes; the positions below are lined up with this order.
  messages.insert(messages.end(), outcome.Grid.begin(), outcome.Grid.end());
  std::string text;
  TJsonLine object(text);
  object.Integer("line", line.Line)
      .Text("expression", line.Expression)
      .Text("mode", line.Mode == TNumberMode::nmReal ? "real" : "complex")
      .TextOrNull("answer", outcome.Answer)
      .Integer("status", outcome.Status)
      .Texts("messages", messages);
  // One per message: null for the boxes, the title and the letters' messages.
  if (outcome.Positions) {
    // With 2 boxes and a grid of a title and 3 rows, this starts as 3 nulls and the 3 row
    // positions follow, which matches the 6 messages.
    std::vector<std::optional<std::int64_t>> positions(outcome.Boxes.size() + 1);
    for (const long position : *outcome.Positions)
      positions.push_back(position == NoPosition ? std::nullopt
                                                 : std::optional<std::int64_t>(position));
    object.Integers("positions", positions);
  } else {
    object.Null("positions");
  }
  // Unlike positions, which becomes null, time_ms is left out when there is no value.
  if (outcome.TimeMs) object.Integer("time_ms", *outcome.TimeMs);
  object.End();
  WriteLine(Out_, text);
}

void TJsonWriter::CommandFailed(int line, std::string_view command, const std::string& message) {
  std::string text;
  TJsonLine(text)
      .Integer("line", line)
      .Text("command", command)
      .Integer("status", ceUsage)
      .Texts("messages", {message})
      .End();
  WriteLine(Out_, text);
}

void TJsonWriter::Interrupted() {
  std::string text;
  TJsonLine(text).Integer("status", ceCancelled).Texts("messages", {CancelledText}).End();
  WriteLine(Out_, text);
}

}  // namespace veltrix
