// ParseErrors, the one list of parse messages shared by the scanner and the
// parser, and every text those two record. ParseExpression clears the list
// when it starts; it keeps four messages, then "Too many Parsing Errors" in
// line 5. Each message keeps the position of the token it was recorded at.
// Each thread has its own list.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "NumberMode.h"

namespace veltrix {

// A message about the variable letters, which are not in the text.
inline constexpr long NoPosition = -1;

struct TParseErrors {
  bool HasErrors = false;
  int Count = 1;                     // the line the next message fills, 1 to 5
  std::array<std::string, 6> Lines;  // Lines[1] to Lines[5]; Lines[0] unused
  // Positions[k]: the 0-based index, in characters (code points), of the
  // token at which Lines[k] was recorded, or NoPosition; line 5's is that of
  // the fifth message.
  std::array<long, 6> Positions{};
};

// Defined here, so that every use reaches the thread's own copy directly.
inline thread_local TParseErrors ParseErrors;

void ClearParseErrors();
// Recorded at the scanner's current token.
void AddParseError(std::string_view message);
// Recorded at position, a character index or NoPosition.
void AddParseErrorAt(std::string_view message, long position);

// The messages, each with an input that records it.
namespace msg {
inline constexpr std::string_view UnknownSymbol = "Unknown Symbol";              // $2
inline constexpr std::string_view TooManyPoints = "Too many decimal points";     // 1..5
inline constexpr std::string_view UnknownVariable = "Unknown variable";          // w, letters xyz
inline constexpr std::string_view UnknownFunction = "Unknown function";          // foo(1)
inline constexpr std::string_view FactorExpected = "Factor expected";            // 2*
inline constexpr std::string_view Expected = "Expected : ";                      // (1, then ")"
inline constexpr std::string_view TooMany = "Too many Parsing Errors";           // (((((
inline constexpr std::string_view TooDeep = "Expression too deeply nested";      // 1001 x "("
// Three texts differ by mode: complex first, then real.
inline constexpr std::string_view BadConstantComplex = "Bad constant";           // 5.
inline constexpr std::string_view BadConstantReal = "Bad Constant";
inline constexpr std::string_view InvalidVariableComplex = "Invalid Variable ( ";  // letters x1
inline constexpr std::string_view InvalidVariableReal = "Invalid variable Invalida ( ";
inline constexpr std::string_view InvalidVariableEnd = " )";
inline constexpr std::string_view PresetEComplex = "Preasigned constant (e)";    // letters xe
inline constexpr std::string_view PresetEReal = "Preasigned Constant (e)";
}  // namespace msg

inline std::string_view BadConstantMessage(TNumberMode mode) {
  return mode == TNumberMode::nmComplex ? msg::BadConstantComplex : msg::BadConstantReal;
}
inline std::string_view PresetEMessage(TNumberMode mode) {
  return mode == TNumberMode::nmComplex ? msg::PresetEComplex : msg::PresetEReal;
}
// "Invalid Variable ( 1 )" for the character 1 in complex mode.
std::string InvalidVariableMessage(TNumberMode mode, std::string_view character);

}  // namespace veltrix
