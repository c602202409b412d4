// What Tab offers for the line before the cursor: the names of the current
// mode only, the session commands and the values of those with a fixed set,
// whatever the case of what was typed.
#include "Completion.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace veltrix {
namespace {

struct TCompletionCase {
  std::string before;
  TNumberMode mode;
  std::string insert;
  std::vector<std::string> names;
};

void PrintTo(const TCompletionCase& c, std::ostream* os) {
  *os << "'" << c.before << "' " << (c.mode == TNumberMode::nmReal ? "real" : "complex");
}

class TabCompletion : public ::testing::TestWithParam<TCompletionCase> {};

TEST_P(TabCompletion, OffersWhatTheLineCanTakeThere) {
  const TCompletionCase& c = GetParam();
  const TCompletion completion = CompleteAt(c.before, c.mode);
  EXPECT_EQ(completion.Insert, c.insert);
  EXPECT_EQ(completion.Names, c.names);
}

constexpr TNumberMode R = TNumberMode::nmReal, C = TNumberMode::nmComplex;

INSTANTIATE_TEST_SUITE_P(
    Cases, TabCompletion,
    ::testing::Values(
        TCompletionCase{"sqr", R, "t(", {}}, TCompletionCase{"2*sq", C, "rt(", {}},
        // re, im and arg are Complex mode's alone.
        TCompletionCase{"re", R, "", {}}, TCompletionCase{"re", C, "(", {}},
        TCompletionCase{"ar", R, "", {}}, TCompletionCase{"1+a", C, "", {"abs", "acos", "acosh", "arg", "asin", "asinh", "atan", "atanh"}},
        TCompletionCase{"p", R, "i", {}}, TCompletionCase{"x+i", C, "", {"i", "if", "im", "int"}},
        // Case is ignored; a word in capitals goes on in capitals.
        TCompletionCase{"SIM", R, "PSON(", {}}, TCompletionCase{"SIN", R, "", {"sin", "sinh"}},
        TCompletionCase{"Sq", R, "rt(", {}},
        // Commands, their values, and the names in a value's text.
        TCompletionCase{":dec", R, "imals ", {}}, TCompletionCase{"  :SH", R, "OW ", {}},
        TCompletionCase{":th", R, "ird ", {}}, TCompletionCase{":time", R, "", {":time", ":times"}},
        TCompletionCase{":time ", R, "o", {}}, TCompletionCase{":time o", R, "", {"off", "on"}}, TCompletionCase{":TIME of", R, "f", {}},
        TCompletionCase{":decimals ", C, "", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        TCompletionCase{":first 2*at", R, "an", {}}, TCompletionCase{":first a", C, "", {"abs", "acos", "acosh", "arg", "asin", "asinh", "atan", "atanh"}},
        TCompletionCase{":letters x", R, "", {}}, TCompletionCase{":frob s", R, "", {}},
        TCompletionCase{"zz", R, "", {}}));

}  // namespace
}  // namespace veltrix
