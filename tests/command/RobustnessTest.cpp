// Texts of ten million characters through the whole Evaluate command: each
// is answered with its message or its result, and nothing crashes. How the
// cost grows with the length is shown by the benchmarks, not timed here.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "EvaluateCommand.h"
#include "ParseErrors.h"
#include "RecordingWindow.h"

namespace veltrix {
namespace {

constexpr std::size_t Length = 10'000'000;

std::string LongSum() {
  std::string text;
  text.reserve(Length);
  while (text.size() + 2 <= Length) text += "1+";
  return text + "1";
}
std::string DeepNesting() {
  return std::string(Length / 2, '(') + "1" + std::string(Length / 2 - 1, ')');
}
std::string LongInteger() { return std::string(Length, '7'); }
std::string LongOne() { return "1." + std::string(Length - 2, '0'); }
std::string LongTiny() { return "0." + std::string(Length - 3, '0') + "1"; }
std::string LongName() { return std::string(Length, 'q'); }
std::string LongBlanks() { return std::string(Length, ' ') + "2"; }
std::string LongBadLetters() { return "x" + std::string(Length - 1, '1'); }

// In the expected log, $P and $E stand for the mode's parse and evaluation
// titles, $A for the case's answer in the mode, and $V for the message of an
// invalid variable letter "1".
struct LargeCase {
  const char* name;
  TField field;
  std::string (*make)();
  const char* expression;  // when the large text goes to another field
  std::vector<std::string> log;
  const char* realAnswer;
  const char* complexAnswer;
};

std::string Expand(std::string line, TNumberMode mode, const LargeCase& c) {
  const bool real = mode == TNumberMode::nmReal;
  const std::array<std::pair<std::string, std::string>, 4> marks = {{
      {"$P", real ? "Parsing errors" : "Parsing Errors"},
      {"$E", real ? "Evaluation errors" : "Evaluation Errors"},
      {"$A", real ? c.realAnswer : c.complexAnswer},
      {"$V", InvalidVariableMessage(mode, "1")},
  }};
  for (const auto& [mark, text] : marks)
    if (const auto at = line.find(mark); at != std::string::npos) line.replace(at, mark.size(), text);
  return line;
}

void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }

class LargeText : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeText, IsAnsweredWithItsMessageOrResult) {
  const LargeCase& c = GetParam();
  const std::string text = c.make();
  ASSERT_GE(text.size(), Length - 1);
  for (const TNumberMode mode : {TNumberMode::nmReal, TNumberMode::nmComplex}) {
    SCOPED_TRACE(mode == TNumberMode::nmReal ? "Real" : "Complex");
    TRecordingWindow window;
    window.ModeValue = mode;
    window.DecimalsValue = 2;
    window.Fields[c.field] = text;
    if (c.field != TField::fdExpression) window.Fields[TField::fdExpression] = c.expression;
    TEvaluateCommand command;
    command.Evaluate(window);

    std::vector<std::string> expected;
    for (const std::string& line : c.log) expected.push_back(Expand(line, mode, c));
    EXPECT_EQ(window.Log, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TenMillionCharacters, LargeText,
    ::testing::Values(
        // A chain grows the tree one level per operator and opens no level of
        // nesting: five million and one terms evaluate.
        LargeCase{"LongSum", TField::fdExpression, LongSum, "",
                  {"row 0 = $E", "answer = $A"}, "5000001.00", "5000001.00 + 0.00 * i"},
        LargeCase{"DeepNesting", TField::fdExpression, DeepNesting, "",
                  {"row 0 = $P", "row 1 = Expression too deeply nested"}, "", ""},
        LargeCase{"LongIntegerOverflows", TField::fdExpression, LongInteger, "",
                  {"error box: Floating point overflow"}, "", ""},
        LargeCase{"LongLiteralOfOne", TField::fdExpression, LongOne, "",
                  {"row 0 = $E", "answer = $A"}, "1.00", "1.00 + 0.00 * i"},
        LargeCase{"LongLiteralBelowTheRange", TField::fdExpression, LongTiny, "",
                  {"row 0 = $E", "answer = $A"}, "0.00", "0.00 + 0.00 * i"},
        LargeCase{"LongIdentifier", TField::fdExpression, LongName, "",
                  {"row 0 = $P", "row 1 = Unknown function", "row 2 = Factor expected"}, "", ""},
        LargeCase{"LongBlanks", TField::fdExpression, LongBlanks, "",
                  {"row 0 = $E", "answer = $A"}, "2.00", "2.00 + 0.00 * i"},
        LargeCase{"ValueFieldLongSum", TField::fdValue1, LongSum, "x+1",
                  {"row 0 = $E", "answer = $A"}, "5000002.00", "5000002.00 + 0.00 * i"},
        LargeCase{"ValueFieldLongLiteral", TField::fdValue1, LongOne, "x+1",
                  {"row 0 = $E", "answer = $A"}, "2.00", "2.00 + 0.00 * i"},
        LargeCase{"ValueFieldLongInteger", TField::fdValue3, LongInteger, "x+1",
                  {"error box: Floating point overflow"}, "", ""},
        LargeCase{"LongLettersAllInvalid", TField::fdLetters, LongBadLetters, "x",
                  {"row 0 = $P", "row 1 = $V", "row 2 = $V", "row 3 = $V", "row 4 = $V",
                   "row 5 = Too many Parsing Errors"},
                  "", ""}));

}  // namespace
}  // namespace veltrix
