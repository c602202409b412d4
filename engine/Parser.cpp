#include "Parser.h"

#include <algorithm>
#include <array>
#include <string>

#include "ParseErrors.h"
#include "Scanner.h"

namespace veltrix {
namespace {

// A subtree (empty for an empty link).
struct TParsed {
  TExprNode* Node = nullptr;
};

// The node codes that differ between the modes.
struct TModeCodes {
  std::uint8_t Minus, UnaryMinus, Number;
};

constexpr TModeCodes RealCodes{rcSub, rcMinus, rcNumber};
constexpr TModeCodes ComplexCodes{ccSub, ccMinus, ccNumber};

// The argument count of each function keyword, from the operation list; a
// call of four takes its integration variable too.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> Arities(const TOperation (&list)[N]) {
  std::array<std::uint8_t, N> arities{};
  for (std::size_t i = 0; i < N; ++i) arities[i] = list[i].Arity;
  return arities;
}

constexpr auto RealArities = Arities(RealOperations);
constexpr auto ComplexArities = Arities(ComplexOperations);
static_assert(RealArities[rcSimpson] == 4 && ComplexArities[ccSimpson] == 4);

class TParser {
 public:
  TParser(TNumberMode mode, TNodePool& pool)
      : Mode_(mode),
        Codes_(mode == TNumberMode::nmComplex ? ComplexCodes : RealCodes),
        Arities_(mode == TNumberMode::nmComplex ? ComplexArities.data() : RealArities.data()),
        Pool_(pool),
        Scan_(Scan) {}

  TParsed Relation();
  void ExpectToken(TTokenKind kind);

 private:
  // One level of nesting for as long as it lives; Open is false when the
  // level would pass the bound, and the parse is then abandoned.
  class TLevel {
   public:
    explicit TLevel(TParser& parser) : Parser_(parser) {
      Open = !Parser_.Abandoned_ && ++Parser_.Depth_ <= MaxNestingDepth;
      if (!Open) Parser_.Abandon();
    }
    ~TLevel() { --Parser_.Depth_; }
    TLevel(const TLevel&) = delete;
    TLevel& operator=(const TLevel&) = delete;
    bool Open;

   private:
    TParser& Parser_;
  };

  TParsed Sum();
  TParsed Term();
  TParsed SignedPower();
  TParsed Power();
  TParsed Factor();
  TParsed Call();
  TParsed Number();
  TParsed MakeNode(std::uint8_t code, TParsed c1 = {}, TParsed c2 = {}, TParsed c3 = {},
                   TParsed c4 = {});
  void Abandon();

  TNumberMode Mode_;
  TModeCodes Codes_;
  const std::uint8_t* Arities_;  // by node code
  TNodePool& Pool_;
  // The thread's scanner, reached once: each reach for a thread's own
  // variable costs a call, and the parser reads the token millions of times.
  TScanState& Scan_;
  int Depth_ = 0;
  bool Abandoned_ = false;
};

// Past the bound the rest of the text is left unread: the scanner is put at
// the end, so every level returns at once and no later message is recorded.
void TParser::Abandon() {
  if (Abandoned_) return;
  Abandoned_ = true;
  AddParseError(msg::TooDeep);
  Scan_.ScanPos = Scan_.ScanText.size();
  Scan_.TokenKind = tkEnd;
}

TParsed TParser::MakeNode(std::uint8_t code, TParsed c1, TParsed c2, TParsed c3, TParsed c4) {
  if (Abandoned_) return {};
  // 1+1+...+1 loops in the parser and grows the tree one level per term;
  // nothing walks a tree recursively, so such a chain has no bound.
  TExprNode* node = Pool_.NewNode(code);
  node->Child1 = c1.Node;
  node->Child2 = c2.Node;
  node->Child3 = c3.Node;
  node->Child4 = c4.Node;
  return {node};
}

// A token of another kind is reported and skipped all the same.
void TParser::ExpectToken(TTokenKind kind) {
  if (Abandoned_) return;
  if (Scan_.TokenKind != kind) {
    std::string message(msg::Expected);
    message += TokenKindNames[kind];
    AddParseError(message);
  }
  NextToken();
}

// relation ::= sum { ("=" | "<" | "<=" | ">" | ">=") sum }
TParsed TParser::Relation() {
  TParsed left = Sum();
  while (Scan_.TokenKind == tkRelation) {
    const std::uint8_t code = Scan_.TokenValue.Code;
    NextToken();
    left = MakeNode(code, left, Sum());
  }
  return left;
}

// sum ::= term { ("+" | "-" | "|") term }
TParsed TParser::Sum() {
  TParsed left = Term();
  while (Scan_.TokenKind == tkAddOp) {
    const std::uint8_t code = Scan_.TokenValue.Code;
    NextToken();
    left = MakeNode(code, left, Term());
  }
  return left;
}

// term ::= signed-power { ("*" | "/" | "&") signed-power }
TParsed TParser::Term() {
  TParsed left = SignedPower();
  while (Scan_.TokenKind == tkMulOp) {
    const std::uint8_t code = Scan_.TokenValue.Code;
    NextToken();
    left = MakeNode(code, left, SignedPower());
  }
  return left;
}

// signed-power ::= [ "+" | "-" | "|" ] power
// One sign only, over the whole power: -2^2 is -(2^2) and --2 is a fault.
TParsed TParser::SignedPower() {
  if (Scan_.TokenKind != tkAddOp) return Power();
  const bool minus = Scan_.TokenValue.Code == Codes_.Minus;
  NextToken();
  const TLevel level(*this);
  if (!level.Open) return {};
  const TParsed power = Power();
  return minus ? MakeNode(Codes_.UnaryMinus, power) : power;
}

// power ::= factor [ "^" power ]
// 2^3^2 is 2^(3^2): the exponent is itself a power, so it binds to the right.
// It carries no sign: 2^-3 is a fault, 2^(-3) is not.
TParsed TParser::Power() {
  const TParsed base = Factor();
  if (Scan_.TokenKind != tkPower) return base;
  const std::uint8_t code = Scan_.TokenValue.Code;
  NextToken();
  const TLevel level(*this);
  if (!level.Open) return {};
  const TParsed exponent = Power();
  return MakeNode(code, base, exponent);
}

// factor ::= number | variable | call | "(" relation ")"
TParsed TParser::Factor() {
  if (Abandoned_) return {};
  switch (Scan_.TokenKind) {
    case tkFunction: return Call();
    case tkNumber: return Number();
    case tkVariable: {
      const TParsed leaf = MakeNode(Scan_.TokenValue.Code);
      NextToken();
      return leaf;
    }
    case tkOpenParen: {
      NextToken();
      const TLevel level(*this);
      if (!level.Open) return {};
      const TParsed inner = Relation();
      ExpectToken(tkCloseParen);
      return inner;
    }
    default:
      // The token stays current: the level above meets it again.
      AddParseError(msg::FactorExpected);
      return {};
  }
}

TParsed TParser::Number() {
  const TParsed leaf = MakeNode(Codes_.Number);
  if (leaf.Node != nullptr) {
    if (Mode_ == TNumberMode::nmComplex) {
      leaf.Node->Value.Complex = Scan_.TokenValue.Complex;
    } else {
      leaf.Node->Value.Real = Scan_.TokenValue.Real;
    }
  }
  NextToken();
  return leaf;
}

// call ::= function "(" relation [ "," relation [ "," relation
//          [ "," relation "," variable ] ] ] ")"
// The keyword fixes the count (its arity in the operation list): min, max
// and logx take two arguments, if three, simpson four and its integration
// variable; the others one.
TParsed TParser::Call() {
  const std::uint8_t code = Scan_.TokenValue.Code;
  const int arity = Arities_[code];
  NextToken();
  const TLevel level(*this);
  if (!level.Open) return {};
  TParsed args[4];
  std::uint8_t varCode = 0;
  ExpectToken(tkOpenParen);
  args[0] = Relation();
  if (arity >= 2) {
    ExpectToken(tkComma);
    args[1] = Relation();
  }
  if (arity >= 3) {
    ExpectToken(tkComma);
    args[2] = Relation();
  }
  if (arity == 4) {
    ExpectToken(tkComma);
    args[3] = Relation();
    ExpectToken(tkComma);
    // Any variable token names it, "pi" and "e" included.
    varCode = Scan_.TokenValue.Code;
    ExpectToken(tkVariable);
  }
  ExpectToken(tkCloseParen);
  const TParsed call = MakeNode(code, args[0], args[1], args[2], args[3]);
  if (call.Node != nullptr) call.Node->VarCode = varCode;
  return call;
}

// Each character of the letters must be "a" to "z" and not the constant e.
// Nothing else is tested: neither their number nor repeats.
void CheckLetters(TNumberMode mode) {
  const std::string& letters = Scan.VarLetters;
  for (std::size_t pos = 0; pos < letters.size();) {
    const std::size_t length = CharLength(letters, pos);
    const char c = letters[pos];
    if (length != 1 || c < 'a' || c > 'z') {
      AddParseErrorAt(InvalidVariableMessage(mode, std::string_view(letters).substr(pos, length)),
                      NoPosition);
    } else if (c == 'e') {
      AddParseErrorAt(PresetEMessage(mode), NoPosition);
    }
    pos += length;
  }
}

}  // namespace

TExprTree ParseExpression(TNumberMode mode, std::string_view text, std::string_view letters) {
  ClearParseErrors();
  StartScan(mode, text, letters);
  CheckLetters(mode);
  TExprTree tree;
  TParser parser(mode, tree.Pool);
  NextToken();
  tree.Root = parser.Relation().Node;
  parser.ExpectToken(tkEnd);
  return tree;
}

}  // namespace veltrix
