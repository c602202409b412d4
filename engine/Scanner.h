// The scanner cuts an expression text into tokens, one per NextToken call.
// It records its faults through AddParseError and never stops a parse. Its
// state (text, position, current token, variable letters) is module-level,
// one per thread so that parses on different threads never meet, set up by
// StartScan and used by one parse at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Complex.h"
#include "NumberMode.h"
#include "Operations.h"

namespace veltrix {

enum TTokenKind : std::uint8_t {
  tkRelation,    // "=", "<", "<=", ">", ">="
  tkAddOp,       // "+", "-", "|"
  tkComma,
  tkEnd,         // the end of the text
  tkFunction,    // a function keyword
  tkOpenParen,
  tkMulOp,       // "*", "/", "&"
  tkPower,       // "^"
  tkCloseParen,
  tkNumber,      // a number literal
  tkVariable,    // a variable letter or a named constant
};

// How "Expected : " messages name each kind, spaces included.
inline constexpr std::array<std::string_view, 11> TokenKindNames = {
    " = ", "+ o -", ",", "end", "function", "(", "* o /", "^", ")", "number", "variable"};

// The keyword tables, from the operation lists. A keyword's index is its
// token value and its node code; the function keywords come first, then the
// named constants.
inline constexpr std::size_t RealFunctionCount = operations::FunctionCount(RealOperations);
inline constexpr std::size_t ComplexFunctionCount = operations::FunctionCount(ComplexOperations);
inline constexpr auto RealKeywords =
    operations::Keywords<operations::KeywordCount(RealOperations)>(RealOperations);
inline constexpr auto ComplexKeywords =
    operations::Keywords<operations::KeywordCount(ComplexOperations)>(ComplexOperations);

// The value of the current token. Code is the operator's node code, the
// keyword's index or the variable's code; Real (real mode) or Complex
// (complex mode, imaginary part 0) is the number of a literal. Punctuation
// and the end leave both as they were.
struct TTokenValue {
  std::uint8_t Code = 0;
  double Real = 0;
  TComplex Complex;
};

struct TScanState {
  TNumberMode Mode = TNumberMode::nmReal;
  std::string ScanText;     // lower-cased; the text ends at its length
  std::size_t ScanPos = 0;  // byte offset of the next character, from 0
  std::size_t TokenStart = 0;  // byte offset of the current token's first character
  TTokenKind TokenKind = tkEnd;
  TTokenValue TokenValue;
  std::string VarLetters;   // lower-cased; characters 1 to 3 name the variables
};

// Defined here, so that every use reaches the thread's own copy directly.
inline thread_local TScanState Scan;

// Only "A" to "Z" change; every other byte, UTF-8 included, stays.
void LowerCase(std::string& text);

// The length in bytes of the character that begins at pos: a whole UTF-8
// sequence, or 1 for a byte that begins none. pos must be inside text.
std::size_t CharLength(std::string_view text, std::size_t pos);

// The number of characters before byte offset pos, each counted as
// CharLength cuts them.
long CharacterIndex(std::string_view text, std::size_t pos);

// Sets up the scanner for one parse: both texts lower-cased, the position at
// the start, the current kind tkEnd. Neither clears nor tests anything else.
void StartScan(TNumberMode mode, std::string_view text, std::string_view letters);

// Reads one token from Scan.ScanPos into Scan.TokenKind and Scan.TokenValue.
// After a fault the kind may be that of the token before. At the end of the
// text it yields tkEnd again and again without moving.
void NextToken();

}  // namespace veltrix
