#include "ParseErrors.h"

#include "Scanner.h"

namespace veltrix {

void ClearParseErrors() { ParseErrors = TParseErrors{}; }

namespace {

// Counting characters costs a walk over the text, so a position is only
// worked out for a message that takes a line of its own.
template <typename TPosition>
void Record(std::string_view message, TPosition position) {
  TParseErrors& errors = ParseErrors;
  errors.HasErrors = true;
  if (errors.Count < 5) {
    errors.Lines[errors.Count] = message;
    errors.Positions[errors.Count] = position();
    ++errors.Count;
  } else if (errors.Lines[5].empty()) {
    // Line 5 is kept for the overflow notice; later messages are dropped.
    errors.Lines[5] = msg::TooMany;
    errors.Positions[5] = position();
  }
}

}  // namespace

void AddParseError(std::string_view message) {
  Record(message, [] { return CharacterIndex(Scan.ScanText, Scan.TokenStart); });
}

void AddParseErrorAt(std::string_view message, long position) {
  Record(message, [position] { return position; });
}

std::string InvalidVariableMessage(TNumberMode mode, std::string_view character) {
  std::string text(mode == TNumberMode::nmComplex ? msg::InvalidVariableComplex
                                                  : msg::InvalidVariableReal);
  text += character;
  text += msg::InvalidVariableEnd;
  return text;
}

}  // namespace veltrix
