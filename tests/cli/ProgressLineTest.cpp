// The progress line's text for the counts and times a long job goes through,
// and its drawing: in place on one line, erased once and only once.
#include "ProgressLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace veltrix {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct TTextCase {
  std::int64_t done, total;
  TProgressLine::TClock::duration elapsed;
  const char* text;
};

void PrintTo(const TTextCase& c, std::ostream* os) {
  *os << c.done << " of " << c.total << " after "
      << std::chrono::duration_cast<milliseconds>(c.elapsed).count() << " ms";
}

class ProgressText : public ::testing::TestWithParam<TTextCase> {};

TEST_P(ProgressText, ShowsDoneTotalRateAndTimeLeft) {
  const TTextCase& c = GetParam();
  EXPECT_EQ(TProgressLine::Text(c.done, c.total, c.elapsed, "repetitions"), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressText,
    ::testing::Values(
        TTextCase{1204000, 5000000, seconds(1), "1,204,000 of 5,000,000 repetitions, 1.2M/s, 3 s left"},
        TTextCase{999, 1000, seconds(1), "999 of 1,000 repetitions, 999/s, 0 s left"},
        TTextCase{15000, 2147483647, milliseconds(1500),
                  "15,000 of 2,147,483,647 repetitions, 10.0k/s, 59 h 39 min left"},
        TTextCase{100, 100000000, seconds(10), "100 of 100,000,000 repetitions, 10/s, more than 100 h left"},
        TTextCase{600, 1000, seconds(60), "600 of 1,000 repetitions, 10/s, 40 s left"},
        TTextCase{100, 1000, seconds(60), "100 of 1,000 repetitions, 2/s, 9 min 0 s left"},
        // Nothing done yet: no rate to tell.
        TTextCase{0, 1000, seconds(2), "0 of 1,000 repetitions"},
        // One unit: the time it has taken.
        TTextCase{0, 1, seconds(12), "evaluating, 12 s elapsed"},
        TTextCase{0, 1, seconds(125), "evaluating, 2 min 5 s elapsed"}));

TEST(ProgressLine, DrawsInPlaceAndErasesOnce) {
  std::ostringstream out;
  TProgressLine line(out, "points", [] { return TTerminalShape{80, false}; });
  line.Erase();  // nothing drawn: nothing to erase
  EXPECT_EQ(out.str(), "");
  line.Update(1, 4);
  line.Update(2, 4);
  line.Erase();
  line.Erase();
  const std::string text = out.str();
  EXPECT_TRUE(text.starts_with("\r1 of 4 points")) << text;
  EXPECT_EQ(text.find("\r2 of 4 points"), text.find("\x1b[K") + 3) << text;
  EXPECT_TRUE(text.ends_with("\x1b[K\r\x1b[K")) << text;
  EXPECT_EQ(text.find("\r\x1b[K"), text.size() - 4) << "erased once";
}

// 40 columns: each drawing keeps to 39, so the terminal never wraps it onto
// a new line; a dumb terminal gets no escape sequence, blanks instead.
TEST(ProgressLine, KeepsToTheTerminalsWidthAndItsAbilities) {
  for (const bool plain : {false, true}) {
    std::ostringstream out;
    int columns = 40;
    TProgressLine line(out, "repetitions", [&] { return TTerminalShape{columns, plain}; });
    line.Update(1204000, 5000000);
    line.Update(0, 4);  // shorter: a plain terminal blanks the rest
    columns = 20;       // the window was made narrower
    line.Update(1204001, 5000000);
    line.Erase();
    const std::string text = out.str();
    EXPECT_EQ(text.find('\x1b') == std::string::npos, plain) << text;
    // The drawings between the carriage returns, the clearing sequence left out.
    std::vector<std::string> pieces(1);
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text.compare(k, 3, "\x1b[K") == 0)
        k += 2;
      else if (text[k] == '\r')
        pieces.emplace_back();
      else
        pieces.back() += text[k];
    }
    ASSERT_EQ(pieces.size(), plain ? 6u : 5u) << text;
    EXPECT_TRUE(pieces[1].starts_with("1,204,000 of 5,000,000 repetition")) << pieces[1];
    EXPECT_EQ(pieces[1].size(), 39u);
    EXPECT_EQ(pieces[2], "0 of 4 repetitions" + std::string(plain ? 21 : 0, ' '));
    // Within the narrower width, blanks too.
    EXPECT_EQ(pieces[3], "1,204,001 of 5,000,");
    EXPECT_EQ(pieces[4], plain ? std::string(19, ' ') : "");
  }
}

}  // namespace
}  // namespace veltrix
