// One fuzz input is one Evaluate command, run in Real and then in Complex
// mode through a window that accepts only the texts the calculator itself
// writes. Anything else it is shown (an infinity, a not-a-number, a stray
// message) aborts the run, so that it becomes a finding.
//
// A quarter of the inputs, and those that begin with ":" or "#", also run as
// a session, one line after another, through the JSON writer, whose every
// object must parse.
//
// Input layout: the bytes are cut at the first four line breaks into the
// expression, the variable letters and the three value texts; a missing piece
// takes a plain default. The decimals, the "Measure Time" box and the repeat
// count are drawn from a hash of the input. Each expression that parses is
// also evaluated by its compiled program and by the reference walk at a few
// value sets: any difference in value, message, flags or first fault is a
// finding.

#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <sstream>

#include "EvalError.h"
#include "IntegerText.h"
#include "JsonWriter.h"
#include "Session.h"
#include "SessionCommands.h"
#include "EvaluateCommand.h"
#include "ExprTree.h"
#include "FpFaults.h"
#include "ModePieces.h"
#include "ParseErrors.h"
#include "Parser.h"
#include "Program.h"
#include "RecordingWindow.h"
#include "ReferenceWalk.h"
#include "Scanner.h"

namespace veltrix {
namespace {

// The work of one input is bounded here, not in the calculator: an integral
// costs 2N + 1 samples of its integrand, and integrals multiply when nested.
constexpr double MaxSimpsonCount = 8;
constexpr int MaxSimpsonNesting = 2;

[[noreturn]] void Finding(std::string_view what, std::string_view text) {
  std::fprintf(stderr, "veltrix-fuzz: %.*s: \"%.*s\"\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(text.size()), text.data());
  std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one number text at pos: the two-digit scientific form (" 1.0E+0040",
// "-2.3E-0007"), or unless scientificOnly the fixed form with exactly
// `decimals` decimals ("-12.50", "3"). Moves pos past it.
bool ReadNumberText(std::string_view t, std::size_t& pos, int decimals, bool scientificOnly) {
  const std::size_t start = pos;
  // The scientific form: sign character, d.d, "E", sign, four digits.
  if (t.size() - start >= 10 && (t[start] == ' ' || t[start] == '-') && IsDigit(t[start + 1]) &&
      t[start + 2] == '.' && IsDigit(t[start + 3]) && t[start + 4] == 'E' &&
      (t[start + 5] == '+' || t[start + 5] == '-') && IsDigit(t[start + 6]) &&
      IsDigit(t[start + 7]) && IsDigit(t[start + 8]) && IsDigit(t[start + 9])) {
    pos = start + 10;
    return true;
  }
  if (scientificOnly) return false;
  if (pos < t.size() && t[pos] == '-') ++pos;
  const std::size_t digits = pos;
  while (pos < t.size() && IsDigit(t[pos])) ++pos;
  const std::size_t intLength = pos - digits;
  if (intLength == 0 || (intLength > 1 && t[digits] == '0')) return false;
  if (decimals == 0) return true;
  if (pos >= t.size() || t[pos] != '.') return false;
  ++pos;
  for (int k = 0; k < decimals; ++k, ++pos)
    if (pos >= t.size() || !IsDigit(t[pos])) return false;
  return true;
}

bool IsRealAnswer(std::string_view t, int decimals) {
  std::size_t pos = 0;
  return ReadNumberText(t, pos, decimals, false) && pos == t.size();
}

// "re + im * i", or "re-im * i" when the imaginary text begins with "-".
bool IsComplexAnswer(std::string_view t, int decimals) {
  constexpr std::string_view plus = " + ", tail = " * i";
  // Decimals 0 shows both parts in the scientific form.
  const bool scientificOnly = decimals == 0;
  std::size_t pos = 0;
  if (!ReadNumberText(t, pos, decimals, scientificOnly)) return false;
  if (t.substr(pos, plus.size()) == plus) {
    pos += plus.size();
  } else if (pos >= t.size() || t[pos] != '-') {
    return false;
  }
  if (!ReadNumberText(t, pos, decimals, scientificOnly)) return false;
  return t.substr(pos) == tail;
}

bool StartsWith(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

// "Invalid Variable ( c )" and its real twin: c is one character of the letters.
bool IsInvalidVariableMessage(std::string_view t) {
  for (const std::string_view prefix : {msg::InvalidVariableComplex, msg::InvalidVariableReal}) {
    if (!StartsWith(t, prefix) || t.size() < prefix.size() + msg::InvalidVariableEnd.size() + 1)
      continue;
    const std::size_t middle = t.size() - prefix.size() - msg::InvalidVariableEnd.size();
    if (middle <= 4 && t.substr(t.size() - msg::InvalidVariableEnd.size()) == msg::InvalidVariableEnd)
      return true;
  }
  return false;
}

bool IsParseMessage(std::string_view t) {
  for (const std::string_view m :
       {msg::UnknownSymbol, msg::TooManyPoints, msg::UnknownVariable, msg::UnknownFunction,
        msg::FactorExpected, msg::TooMany, msg::TooDeep, msg::BadConstantComplex,
        msg::BadConstantReal, msg::PresetEComplex, msg::PresetEReal})
    if (t == m) return true;
  if (StartsWith(t, msg::Expected)) {
    for (const std::string_view name : TokenKindNames)
      if (t.substr(msg::Expected.size()) == name) return true;
    return false;
  }
  return IsInvalidVariableMessage(t);
}

bool IsEvaluationRow(std::string_view t) {
  constexpr std::string_view prefix = EvalErrorRowPrefix;
  if (!StartsWith(t, prefix)) return false;
  for (const char* m : EvalErrorMessages)
    if (t.substr(prefix.size()) == m) return true;
  return false;
}

// The recording window, checking every text the command writes.
class TCheckingWindow final : public TRecordingWindow {
 public:
  TCheckingWindow(TNumberMode mode, int decimals, bool measureTime) {
    ModeValue = mode;
    DecimalsValue = decimals;
    MeasureTimeValue = measureTime;
  }

  void SetFieldText(TField field, const std::string& text) override {
    switch (field) {
      case TField::fdAnswer: {
        const bool ok = ModeValue == TNumberMode::nmReal ? IsRealAnswer(text, DecimalsValue)
                                                          : IsComplexAnswer(text, DecimalsValue);
        if (!ok) Finding("answer that is not a finite number's text", text);
        break;
      }
      case TField::fdValue1:
      case TField::fdValue2:
      case TField::fdValue3:
        if (text != FailedFieldText) Finding("value field set to a stray text", text);
        break;
      default:
        Finding("write to a field the command only reads", text);
    }
    TRecordingWindow::SetFieldText(field, text);
  }

  void SetGridRow(int row, const std::string& text) override {
    const bool real = ModeValue == TNumberMode::nmReal;
    bool ok = false;
    if (row == 0)
      ok = text == (real ? TRealPieces::ParseTitle : TComplexPieces::ParseTitle) ||
           text == (real ? TRealPieces::EvalTitle : TComplexPieces::EvalTitle);
    else if (row >= 1 && row <= GridMessageRows)
      ok = text.empty() || IsParseMessage(text) || (row == 1 && IsEvaluationRow(text));
    if (!ok) Finding(("grid row " + std::to_string(row)).c_str(), text);
    TRecordingWindow::SetGridRow(row, text);
  }

  void ShowMessage(const std::string& text, const std::string& caption) override {
    const bool ok = (caption == BadVariableCaption &&
                     (text == BadVariableText(1) || text == BadVariableText(2) ||
                      text == BadVariableText(3))) ||
                    (caption == EvaluationTimeCaption && IsTimeText(caption, text));
    if (!ok) Finding(("message box \"" + caption + "\"").c_str(), text);
    TRecordingWindow::ShowMessage(text, caption);
  }

  void ShowErrorBox(const std::string& text) override {
    for (const TFpFault fault :
         {TFpFault::fpDivisionByZero, TFpFault::fpInvalid, TFpFault::fpOverflow})
      if (text == FpFaultMessage(fault)) return TRecordingWindow::ShowErrorBox(text);
    Finding("error box", text);
  }

  // No input is cancelled.
  void ShowCancelled(const std::string& text) override { Finding("cancel", text); }
};

bool IsNumberNode(const TExprNode* node, TNumberMode mode) {
  return node != nullptr && node->Code == (mode == TNumberMode::nmReal ? std::uint8_t{rcNumber}
                                                                        : std::uint8_t{ccNumber});
}

// True when every integral of the tree has a small literal count and
// integrals nest at most MaxSimpsonNesting deep (counted over all children).
bool WithinWorkBound(const TExprNode* root, TNumberMode mode) {
  const std::uint8_t simpson = mode == TNumberMode::nmReal ? std::uint8_t{rcSimpson}
                                                           : std::uint8_t{ccSimpson};
  struct TItem {
    const TExprNode* Node;
    int Nesting;
  };
  std::vector<TItem> stack;
  if (root != nullptr) stack.push_back({root, 0});
  while (!stack.empty()) {
    const TItem item = stack.back();
    stack.pop_back();
    const TExprNode* node = item.Node;
    if (IsNumberNode(node, mode)) continue;  // its value stands where the links are
    int nesting = item.Nesting;
    if (node->Code == simpson) {
      if (++nesting > MaxSimpsonNesting || !IsNumberNode(node->Child4, mode)) return false;
      const double count = mode == TNumberMode::nmReal ? node->Child4->Value.Real
                                                       : node->Child4->Value.Complex.re;
      if (!(std::fabs(count) <= MaxSimpsonCount)) return false;
    }
    for (const TExprNode* child : {node->Child1, node->Child2, node->Child3, node->Child4})
      if (child != nullptr) stack.push_back({child, nesting});
  }
  return true;
}

// The reference walk recurses once per node: only trees of modest height go
// to it. Measured without recursion.
constexpr int MaxReferenceHeight = 2000;

bool WithinReferenceHeight(const TExprNode* root, TNumberMode mode) {
  std::vector<std::pair<const TExprNode*, int>> stack;
  if (root != nullptr) stack.emplace_back(root, 1);
  while (!stack.empty()) {
    const auto [node, height] = stack.back();
    stack.pop_back();
    if (height > MaxReferenceHeight) return false;
    if (IsNumberNode(node, mode)) continue;
    for (const TExprNode* child : {node->Child1, node->Child2, node->Child3, node->Child4})
      if (child != nullptr) stack.emplace_back(child, height + 1);
  }
  return true;
}

struct TObserved {
  std::uint64_t Re = 0, Im = 0;
  bool Flag = false;
  const char* Message = "";
  int Flags = 0;
  TFpFault First = TFpFault::fpNone;
  bool operator==(const TObserved&) const = default;
};

template <typename FEvaluate, typename FFirst>
TObserved Observe(FEvaluate evaluate, FFirst firstFault) {
  TObserved seen;
  EvalError = {};
  std::feclearexcept(FE_ALL_EXCEPT);
  const auto value = evaluate();
  KeepValue(value);
  seen.Flags = std::fetestexcept(FE_ALL_EXCEPT);
  seen.Flag = EvalError.Flag;
  seen.Message = EvalError.Message;
  if constexpr (std::is_same_v<decltype(value), const double>) {
    seen.Re = std::bit_cast<std::uint64_t>(value);
  } else {
    seen.Re = std::bit_cast<std::uint64_t>(value.re);
    seen.Im = std::bit_cast<std::uint64_t>(value.im);
  }
  if (seen.Flags & (FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW)) seen.First = firstFault();
  return seen;
}

// The program and the reference walk of one tree, at three value sets, or
// at one for a text without variables; each program both as machine code
// and on the interpreter.
void CompareWithReference(TNumberMode mode, const TExprNode* root, const std::string& text,
                          bool variables) {
  constexpr double values[3][3] = {{1, 2, 3}, {0, 0, 0}, {1e300, -1e-11, 0.5}};
  for (const auto& v : values) {
    if (!variables && &v != &values[0]) break;
    bool same = false;
    if (mode == TNumberMode::nmReal) {
      TRealProgram program = CompileReal(root);
      TRealProgram interpreted = CompileReal(root, TRunKind::Interpreter);
      const TObserved walk =
          Observe([&] { return reference::EvaluateReal(root, v[0], v[1], v[2]); },
                  [&] { return reference::FirstFaultReal(root, v[0], v[1], v[2]); });
      same = Observe([&] { return EvaluateReal(program, v[0], v[1], v[2]); },
                     [&] { return FirstFaultReal(program, v[0], v[1], v[2]); }) == walk &&
             Observe([&] { return EvaluateReal(interpreted, v[0], v[1], v[2]); },
                     [&] { return FirstFaultReal(interpreted, v[0], v[1], v[2]); }) == walk;
    } else {
      const TComplex z[3] = {{v[0], v[1]}, {v[1], -v[2]}, {v[2], 0}};
      TComplexProgram program = CompileComplex(root);
      TComplexProgram interpreted = CompileComplex(root, TRunKind::Interpreter);
      const TObserved walk =
          Observe([&] { return reference::EvaluateComplex(root, z[0], z[1], z[2]); },
                  [&] { return reference::FirstFaultComplex(root, z[0], z[1], z[2]); });
      same = Observe([&] { return EvaluateComplex(program, z[0], z[1], z[2]); },
                     [&] { return FirstFaultComplex(program, z[0], z[1], z[2]); }) == walk &&
             Observe([&] { return EvaluateComplex(interpreted, z[0], z[1], z[2]); },
                     [&] { return FirstFaultComplex(interpreted, z[0], z[1], z[2]); }) == walk;
    }
    if (!same) Finding("the program and the reference walk differ", text);
  }
}

// A text the command will evaluate in this mode is within the bound; a text
// that does not parse is never evaluated. One that parses is also held to
// the reference walk.
bool Acceptable(TNumberMode mode, const std::string& text, const std::string& letters) {
  ClearFpFaults();
  const TExprTree tree = ParseExpression(mode, text, letters);
  const bool ok = ParseErrors.HasErrors || WithinWorkBound(tree.Root, mode);
  if (ok && !ParseErrors.HasErrors && tree.Root != nullptr && RaisedFpFault() == TFpFault::fpNone &&
      WithinReferenceHeight(tree.Root, mode))
    CompareWithReference(mode, tree.Root, text, !letters.empty());
  ClearFpFaults();
  return ok;
}

std::uint32_t Hash(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t k = 0; k < size; ++k) h = (h ^ data[k]) * 16777619u;
  return h;
}

struct TInput {
  std::string Expression;
  std::string Letters = "xyz";
  std::array<std::string, 3> Values = {"1", "2", "3"};
};

TInput SplitInput(const std::uint8_t* data, std::size_t size) {
  TInput input;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::array<std::string*, 5> pieces = {&input.Expression, &input.Letters, &input.Values[0],
                                        &input.Values[1], &input.Values[2]};
  std::size_t pos = 0;
  for (std::size_t k = 0; k < pieces.size() && pos <= all.size(); ++k) {
    // The last piece takes the rest, line breaks included.
    const std::size_t end = k + 1 < pieces.size() ? all.find('\n', pos) : std::string_view::npos;
    *pieces[k] = std::string(all.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return input;
}

// Settings within the work bound: few repetitions, values that are cheap.
bool Acceptable(const TCliSettings& settings) {
  const auto times = TextToInteger(settings.Times);
  if (!times || *times > 2) return false;
  for (const std::string& value : settings.Values)
    if (!Acceptable(settings.Mode, value, "")) return false;
  return true;
}

// Every object the JSON writer gave is valid JSON with a status the
// calculator knows, and an answer exactly where the status says one is.
void CheckJsonLines(const std::string& output) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object()) Finding("output that is not JSON", line);
    const int status = object.value("status", -1);
    if (object.contains("command")) {
      if (status != ceUsage) Finding("a failed command's status", line);
      continue;
    }
    if (status < ceOk || status > ceFault) Finding("a line's status", line);
    const bool answered = object.at("answer").is_string();
    if (answered != (status == ceOk || status == ceReported)) Finding("answer against status", line);
  }
}

// The input as a session: its first lines, a mix of session commands and
// expressions, through one session with the JSON writer. A line that would
// leave the work bound is left out.
constexpr int MaxSessionLines = 16;

void RunAsSession(std::string_view all) {
  std::ostringstream out;
  TJsonWriter writer(out);
  TSession session(TCliSettings{}, writer);
  int number = 1;
  for (std::size_t pos = 0; pos <= all.size() && number <= MaxSessionLines; ++number) {
    const std::size_t end = std::min(all.find('\n', pos), all.size());
    std::string_view line = all.substr(pos, end - pos);
    pos = end + 1;
    std::string_view text = line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const std::size_t first = text.find_first_not_of(" \t");
    TCliSettings next = session.Settings();
    bool bounded = true;
    if (first != std::string_view::npos && text[first] == ':')
      RunSessionCommand(text.substr(first), next);
    else
      bounded = Acceptable(next.Mode, std::string(text), next.Letters);
    if (!bounded || !Acceptable(next)) continue;
    ClearFpFaults();
    if (session.RunLine(number, line).Kind == TSession::TLineKind::lkQuit) break;
  }
  CheckJsonLines(out.str());
}

void RunOneInput(const std::uint8_t* data, std::size_t size) {
  const TInput input = SplitInput(data, size);
  const std::uint32_t h = Hash(data, size);
  const int decimals = static_cast<int>(h % 10);
  const bool measureTime = (h >> 4) % 4 == 0;
  constexpr std::array<const char*, 4> counts = {"1", "2", "0", "1"};
  const char* count = counts[(h >> 8) % counts.size()];

  // One command for both modes, as the window keeps one: each mode must keep
  // its own stored result.
  TEvaluateCommand command;
  for (const TNumberMode mode : {TNumberMode::nmReal, TNumberMode::nmComplex}) {
    bool bounded = Acceptable(mode, input.Expression, input.Letters);
    for (const std::string& value : input.Values) bounded = bounded && Acceptable(mode, value, "");
    if (!bounded) continue;

    TCheckingWindow window(mode, decimals, measureTime);
    window.Fields[TField::fdExpression] = input.Expression;
    window.Fields[TField::fdLetters] = input.Letters;
    window.Fields[TField::fdValue1] = input.Values[0];
    window.Fields[TField::fdValue2] = input.Values[1];
    window.Fields[TField::fdValue3] = input.Values[2];
    window.Fields[TField::fdRepeatCount] = count;

    ClearFpFaults();
    command.Evaluate(window);
    // The same fields give the same report: no state of one command may leak
    // into the next. A count of 0 shows the stored result, which the first
    // command may have changed, so it is left out.
    if (count[0] != '0') {
      const std::vector<std::string> first = window.Log;
      window.Clear();
      ClearFpFaults();
      command.Evaluate(window);
      if (window.Log != first) Finding("a second command reported otherwise", input.Expression);
    }
    // A faulted evaluation must not have stored its infinity or not-a-number.
    const TComplex z = command.ComplexResult();
    if (!std::isfinite(command.RealResult()) || !std::isfinite(z.re) || !std::isfinite(z.im))
      Finding("stored result is not finite", input.Expression);
  }
  ClearFpFaults();
  // A quarter of the inputs, and every one that begins as a session file
  // does, run as a session too.
  if ((h >> 12) % 4 == 0 || (size > 0 && (data[0] == ':' || data[0] == '#')))
    RunAsSession(std::string_view(reinterpret_cast<const char*>(data), size));
  ClearFpFaults();
}

}  // namespace
}  // namespace veltrix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veltrix::RunOneInput(data, size);
  return 0;
}
