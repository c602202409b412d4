#include "ParseErrors.h"

namespace veltrix {

void ClearParseErrors() { ParseErrors = TParseErrors{}; }

void AddParseError(std::string_view message) {
  ParseErrors.HasErrors = true;
  if (ParseErrors.Count < 5) {
    ParseErrors.Lines[ParseErrors.Count] = message;
    ++ParseErrors.Count;
  } else {
    // Line 5 is kept for the overflow notice; later messages are dropped.
    ParseErrors.Lines[5] = msg::TooMany;
  }
}

std::string InvalidVariableMessage(TNumberMode mode, std::string_view character) {
  std::string text(mode == TNumberMode::nmComplex ? msg::InvalidVariableComplex
                                                  : msg::InvalidVariableReal);
  text += character;
  text += msg::InvalidVariableEnd;
  return text;
}

}  // namespace veltrix
