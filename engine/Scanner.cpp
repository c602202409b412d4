#include "Scanner.h"

#include <charconv>
#include <system_error>

#include "ExprTree.h"
#include "FpFaults.h"
#include "ParseErrors.h"

namespace veltrix {

// A variable's code follows the keywords': the scanner counts from Var1.
static_assert(RealKeywords.size() == rcVar1 && RealFunctionCount == rcPi);
static_assert(ComplexKeywords.size() == ccVar1 && ComplexFunctionCount == ccPi);

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The state is passed to every step: each reach for the thread's own copy
// costs a call, and a long text makes millions of tokens.
bool Complex(const TScanState& s) { return s.Mode == TNumberMode::nmComplex; }
bool AtEnd(const TScanState& s) { return s.ScanPos >= s.ScanText.size(); }
char Current(const TScanState& s) { return AtEnd(s) ? '\0' : s.ScanText[s.ScanPos]; }

// A character that begins no token, or a second point in a literal: it is
// skipped before the message is recorded.
void ScanFault(TScanState& s, std::string_view message) {
  s.ScanPos += CharLength(s.ScanText, s.ScanPos);
  AddParseError(message);
}

void SetOperator(TScanState& s, TTokenKind kind, std::uint8_t realCode, std::uint8_t complexCode) {
  ++s.ScanPos;
  s.TokenKind = kind;
  s.TokenValue.Code = Complex(s) ? complexCode : realCode;
}

// One of "+ - | * / & ^ = ( ) ,"; false for any other character.
bool ScanSingleOperator(TScanState& s, char c) {
  switch (c) {
    case '+': SetOperator(s, tkAddOp, rcAdd, ccAdd); return true;
    case '-': SetOperator(s, tkAddOp, rcSub, ccSub); return true;
    case '|': SetOperator(s, tkAddOp, rcOr, ccOr); return true;
    case '*': SetOperator(s, tkMulOp, rcMul, ccMul); return true;
    case '/': SetOperator(s, tkMulOp, rcDiv, ccDiv); return true;
    case '&': SetOperator(s, tkMulOp, rcAnd, ccAnd); return true;
    case '^': SetOperator(s, tkPower, rcPower, ccPower); return true;
    case '=': SetOperator(s, tkRelation, rcEqual, ccEqual); return true;
    case '(': SetOperator(s, tkOpenParen, 0, 0); return true;
    case ')': SetOperator(s, tkCloseParen, 0, 0); return true;
    case ',': SetOperator(s, tkComma, 0, 0); return true;
    default: return false;
  }
}

// "<" or ">", with a directly following "=" as part of the same token.
void ScanComparison(TScanState& s, char c) {
  const bool less = c == '<';
  SetOperator(s, tkRelation, less ? rcLess : rcGreater, less ? ccLess : ccGreater);
  if (Current(s) == '=') {
    SetOperator(s, tkRelation, less ? rcLessEqual : rcGreaterEqual,
                less ? ccLessEqual : ccGreaterEqual);
  }
}

// The form of a valid literal, its pieces kept for the magnitude test.
struct TLiteralForm {
  std::string_view IntDigits, FracDigits;
  long long Exponent = 0;  // saturated far beyond the double range
};

std::size_t SkipDigits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

// digits [ "." digits ] [ "e" [ "+" | "-" ] digit { digit } ], where the
// point is not the last character: 12, .5 and 1.e5 are valid, 5. is not.
bool ReadLiteralForm(std::string_view text, TLiteralForm& form) {
  std::size_t pos = SkipDigits(text, 0);
  form.IntDigits = text.substr(0, pos);
  if (pos < text.size() && text[pos] == '.') {
    if (pos + 1 == text.size()) return false;
    const std::size_t start = ++pos;
    pos = SkipDigits(text, pos);
    form.FracDigits = text.substr(start, pos - start);
  }
  if (pos < text.size() && text[pos] == 'e') {
    ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const std::size_t start = pos;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
      if (form.Exponent < 1'000'000'000'000LL) form.Exponent = form.Exponent * 10 + (text[pos] - '0');
    }
    if (pos == start) return false;
    if (negative) form.Exponent = -form.Exponent;
  }
  return pos == text.size();
}

// The power of ten of the leading nonzero digit; a literal that is out of
// range lies beyond the largest double when this is not negative.
long long LeadingPower(const TLiteralForm& form) {
  const std::size_t intLead = form.IntDigits.find_first_not_of('0');
  if (intLead != std::string_view::npos) {
    return static_cast<long long>(form.IntDigits.size() - intLead) - 1 + form.Exponent;
  }
  const std::size_t fracLead = form.FracDigits.find_first_not_of('0');
  if (fracLead == std::string_view::npos) return -1;  // zero is never out of range
  return -static_cast<long long>(fracLead) - 1 + form.Exponent;
}

// The correctly rounded double that the literal spells, read without the
// locale. Too large: the overflow flag is raised and the value is 0; too
// small: 0, as the nearest double. False when the form is wrong.
bool ConvertLiteral(const std::string& literal, double& value) {
  TLiteralForm form;
  value = 0;
  if (!ReadLiteralForm(literal, form)) return false;
  // The digits before the point may be absent (.5); the reader wants one.
  const std::string text = form.IntDigits.empty() ? "0" + literal : literal;
  double result = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    if (LeadingPower(form) >= 0) RaiseFpFault(TFpFault::fpOverflow);
    return true;
  }
  if (ec != std::errc{}) return false;
  value = result;
  return true;
}

void ScanNumber(TScanState& s) {
  std::string literal;
  bool pointSeen = false;
  do {
    if (Current(s) == '.') {
      if (pointSeen) {
        ScanFault(s, msg::TooManyPoints);
        if (AtEnd(s)) break;
      } else {
        pointSeen = true;
      }
    }
    // After a dropped point this is whatever character follows it.
    const std::size_t length = CharLength(s.ScanText, s.ScanPos);
    literal.append(s.ScanText, s.ScanPos, length);
    s.ScanPos += length;
  } while (IsDigit(Current(s)) || Current(s) == '.');

  s.TokenKind = tkNumber;
  double value = 0;
  if (!ConvertLiteral(literal, value)) AddParseError(BadConstantMessage(s.Mode));
  s.TokenValue.Real = value;
  s.TokenValue.Complex = TComplex{value, 0};
}

// The place (1, 2 or 3) of the letter's first occurrence in the variable
// letters, counted in characters; 0 when it is not among the first three.
// Later places name no variable, so a long letters text is not searched.
std::size_t LetterPlace(const TScanState& s, char letter) {
  const std::string& letters = s.VarLetters;
  std::size_t pos = 0;
  for (std::size_t place = 1; place <= 3 && pos < letters.size(); ++place) {
    if (letters[pos] == letter) return place;
    pos += CharLength(letters, pos);
  }
  return 0;
}

// The letters that are keywords on their own ("e", and "i" in complex mode):
// any other one-letter name can only be a variable, and needs no search.
template <std::size_t N>
constexpr std::array<bool, 26> OneLetterKeywords(const std::array<std::string_view, N>& keywords) {
  std::array<bool, 26> letters{};
  for (const std::string_view keyword : keywords) {
    if (keyword.size() == 1) letters[static_cast<std::size_t>(keyword[0] - 'a')] = true;
  }
  return letters;
}
constexpr std::array<bool, 26> RealOneLetterKeywords = OneLetterKeywords(RealKeywords);
constexpr std::array<bool, 26> ComplexOneLetterKeywords = OneLetterKeywords(ComplexKeywords);

void ScanIdentifier(TScanState& s) {
  const std::size_t start = s.ScanPos;
  do {
    ++s.ScanPos;
  } while (IsLetter(Current(s)) || IsDigit(Current(s)));
  const std::string_view name(s.ScanText.data() + start, s.ScanPos - start);

  const bool complex = Complex(s);
  const std::array<bool, 26>& oneLetterKeywords =
      complex ? ComplexOneLetterKeywords : RealOneLetterKeywords;
  if (name.size() > 1 || oneLetterKeywords[static_cast<std::size_t>(name[0] - 'a')]) {
    const std::string_view* keywords = complex ? ComplexKeywords.data() : RealKeywords.data();
    const std::size_t keywordCount = complex ? ComplexKeywords.size() : RealKeywords.size();
    const std::size_t functionCount = complex ? ComplexFunctionCount : RealFunctionCount;
    // Keywords come first: "e", and "i" in complex mode, are never variables.
    for (std::size_t index = 0; index < keywordCount; ++index) {
      if (keywords[index] == name) {
        s.TokenKind = index < functionCount ? tkFunction : tkVariable;
        s.TokenValue.Code = static_cast<std::uint8_t>(index);
        return;
      }
    }
  }
  if (name.size() > 1) {
    AddParseError(msg::UnknownFunction);
    return;
  }
  const std::size_t place = LetterPlace(s, name[0]);
  if (place == 0) {
    AddParseError(msg::UnknownVariable);
    return;
  }
  s.TokenKind = tkVariable;
  const std::size_t firstCode = complex ? std::size_t{ccVar1} : std::size_t{rcVar1};
  s.TokenValue.Code = static_cast<std::uint8_t>(firstCode + place - 1);
}

}  // namespace

void LowerCase(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

std::size_t CharLength(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) {
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0;
  };
  const unsigned char lead = byte(0);
  std::size_t length = 1;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 1;
  }
  if (byte(1) < low || byte(1) > high) return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 1;
  }
  return length;
}

long CharacterIndex(std::string_view text, std::size_t pos) {
  long index = 0;
  for (std::size_t at = 0; at < pos && at < text.size(); at += CharLength(text, at)) ++index;
  return index;
}

void StartScan(TNumberMode mode, std::string_view text, std::string_view letters) {
  TScanState& s = Scan;
  s.Mode = mode;
  s.ScanText.assign(text);
  LowerCase(s.ScanText);
  s.ScanPos = 0;
  s.TokenStart = 0;
  s.TokenKind = tkEnd;
  s.TokenValue = TTokenValue{};
  s.VarLetters.assign(letters);
  LowerCase(s.VarLetters);
}

void NextToken() {
  TScanState& s = Scan;
  // Only spaces and tabs are blanks; a line break is an unknown symbol.
  while (Current(s) == ' ' || Current(s) == '\t') ++s.ScanPos;
  s.TokenStart = s.ScanPos;
  if (AtEnd(s)) {
    s.TokenKind = tkEnd;
    return;
  }
  const char c = Current(s);
  if (ScanSingleOperator(s, c)) return;
  if (c == '<' || c == '>') {
    ScanComparison(s, c);
  } else if (IsDigit(c) || c == '.') {
    ScanNumber(s);
  } else if (IsLetter(c)) {
    ScanIdentifier(s);
  } else {
    // Also a zero byte inside the text: the text ends at its length only.
    ScanFault(s, msg::UnknownSymbol);
  }
}

}  // namespace veltrix
