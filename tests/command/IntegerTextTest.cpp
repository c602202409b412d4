/*
 * Pins down which texts TextToInteger reads as a 32-bit integer and how NotAnIntegerMessage words
 * a refusal. One parameterized test body serves three tables (decimal, hexadecimal, rejected), so
 * a new rule is covered by adding a row to a table.
 */
#include "IntegerText.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "ShownText.h"

namespace veltrix {
namespace {

struct IntegerCase {
  std::string text;
  // nullopt means that the text must be refused.
  std::optional<std::int32_t> value;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case through it.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << "'" << Shown(c.text) << "'"; }

class TextToIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(TextToIntegerTest, ConvertsOrFails) {
  // Optionals are compared, so a refused text that came back as 0 would fail: an empty optional
  // differs from one holding 0.
  EXPECT_EQ(TextToInteger(GetParam().text), GetParam().value) << "text: '" << GetParam().text << "'";
}

// The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int.
// Leading zeros do not count towards the range.
INSTANTIATE_TEST_SUITE_P(
    Decimal, TextToIntegerTest,
    ::testing::Values(IntegerCase{"1", 1}, IntegerCase{"0", 0}, IntegerCase{"-0", 0},
                      IntegerCase{"+12", 12}, IntegerCase{"-12", -12}, IntegerCase{"007", 7},
                      IntegerCase{"   7", 7}, IntegerCase{" -7", -7},
                      IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"-2147483648", -2147483647 - 1},
                      IntegerCase{"000000000000000000002147483647", 2147483647}));

// "$" marks hexadecimal, in either letter case: $fF is 15 * 16 + 15 = 255.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, TextToIntegerTest,
    ::testing::Values(IntegerCase{"$A", 10}, IntegerCase{"$a", 10}, IntegerCase{"$fF", 255},
                      IntegerCase{" $10", 16}, IntegerCase{"$0", 0},
                      IntegerCase{"$7FFFFFFF", 2147483647}));

// Blanks may lead but not trail, a tab is no blank, and a sign cannot go with "$". $80000000 is
// refused, not wrapped to a negative number. The text with a NUL needs its explicit length:
// without it the string would end at "1", which is valid.
INSTANTIATE_TEST_SUITE_P(
    Rejected, TextToIntegerTest,
    ::testing::Values(IntegerCase{"", std::nullopt}, IntegerCase{"   ", std::nullopt},
                      IntegerCase{"-", std::nullopt}, IntegerCase{"+", std::nullopt},
                      IntegerCase{"$", std::nullopt}, IntegerCase{"7 ", std::nullopt},
                      IntegerCase{"1x", std::nullopt}, IntegerCase{"x", std::nullopt},
                      IntegerCase{"1.0", std::nullopt}, IntegerCase{"1e3", std::nullopt},
                      IntegerCase{"\t7", std::nullopt}, IntegerCase{"- 7", std::nullopt},
                      IntegerCase{"--7", std::nullopt}, IntegerCase{"-$A", std::nullopt},
                      IntegerCase{"$-A", std::nullopt}, IntegerCase{"$G", std::nullopt},
                      IntegerCase{"0x10", std::nullopt}, IntegerCase{"A", std::nullopt},
                      IntegerCase{"2147483648", std::nullopt},
                      IntegerCase{"-2147483649", std::nullopt},
                      IntegerCase{"$80000000", std::nullopt},
                      IntegerCase{"$FFFFFFFF", std::nullopt},
                      IntegerCase{"99999999999999999999999999", std::nullopt},
                      IntegerCase{std::string("1\0", 2), std::nullopt},
                      IntegerCase{"\xff", std::nullopt}));

// Blanks inside the quotes stay, so the reader sees why " 7 " was refused.
TEST(NotAnIntegerMessageTest, QuotesTheTextAsItStands) {
  EXPECT_EQ(NotAnIntegerMessage("abc"), "'abc' is not a valid integer value");
  EXPECT_EQ(NotAnIntegerMessage(""), "'' is not a valid integer value");
  EXPECT_EQ(NotAnIntegerMessage(" 7 "), "' 7 ' is not a valid integer value");
}

}  // namespace
}  // namespace veltrix
