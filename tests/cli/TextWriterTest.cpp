// The caret line under a text that does not parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextWriter.h"

namespace {

TEST(CaretLine, PutsACaretUnderEachPositionCountedInCharacters) {
  struct TCase {
    std::string Text;
    std::vector<long> Positions;
    std::string Carets;
  } const cases[] = {
      {"2*", {2}, "  ^"},                          // the end of the text
      {"(1+$)*w", {3, 4, 6, 6, 7}, "   ^^ ^^"},     // repeated positions, one caret
      {"\xc3\xa9\xe2\x82\xac+", {2}, "  ^"},        // two characters of five bytes
      {"\t1 +\t$", {5}, "\t   \t^"},               // tabs stay tabs, to line up
      {"x", {-1}, ""},                            // a message about the letters only
      {"x", {-1, 0}, "^"},
      {"", {0}, "^"},
  };
  for (const TCase& c : cases) EXPECT_EQ(veltrix::CaretLine(c.Text, c.Positions), c.Carets) << c.Text;
}

}  // namespace
