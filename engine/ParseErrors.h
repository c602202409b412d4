// ParseErrors, the one list of parse messages shared by the scanner and the
// parser. ParseExpression clears it when it starts; it keeps four messages,
// then "Too many Parsing Errors" in line 5.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace veltrix {

struct TParseErrors {
  bool HasErrors = false;
  int Count = 1;                     // the line the next message fills, 1 to 5
  std::array<std::string, 6> Lines;  // Lines[1] to Lines[5]; Lines[0] unused
};

extern TParseErrors ParseErrors;

void ClearParseErrors();
void AddParseError(std::string_view message);

}  // namespace veltrix
