// The Evaluate command's cancel token and progress report, through a window
// that records what the command shows: a command cancelled before its first
// repetition, in the middle of them, and inside one long integral, in both
// modes; what each leaves stored and shown; and when progress is reported.
#include "EvaluateCommand.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FpFaults.h"
#include "RecordingWindow.h"

namespace veltrix {
namespace {

using TClock = std::chrono::steady_clock;

struct TReport {
  std::int64_t Done, Total;
  double Part;  // of the repetition under way
  TClock::time_point At;
};

// The recording window, with the time of each progress report and a hook
// that may act on it.
class TProgressWindow : public TRecordingWindow {
 public:
  explicit TProgressWindow(TNumberMode mode) { ModeValue = mode; }

  std::vector<TReport> Reports;
  std::function<void(std::int64_t, std::int64_t)> OnProgress;
  std::chrono::milliseconds First = std::chrono::seconds(1);

  std::chrono::milliseconds FirstProgress() const override { return First; }

  void Progress(std::int64_t done, std::int64_t total, double part) override {
    TRecordingWindow::Progress(done, total, part);
    Reports.push_back({done, total, part, TClock::now()});
    if (OnProgress) OnProgress(done, total);
  }

  // The boxes of the log, in order.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const std::string& line : Log)
      if (line.starts_with("box ") || line.starts_with("error box: ") ||
          line.starts_with("cancelled: "))
        boxes.push_back(line);
    return boxes;
  }

  // The command ran with this expression and count.
  void Set(const std::string& expression, const std::string& count, const std::string& first = "0") {
    Fields[TField::fdExpression] = expression;
    Fields[TField::fdRepeatCount] = count;
    Fields[TField::fdValue1] = first;
  }
};

struct TModeTexts {
  TNumberMode Mode;
  const char* Earlier;        // a first command's expression
  const char* EarlierAnswer;  // its answer, what a count of 0 shows after it
  const char* Next;           // the cancelled command's expression, with x = 1
  const char* NextAnswer;     // its answer had it stored
  const char* Integral;       // a very long integral
};

const TModeTexts Modes[] = {
    {TNumberMode::nmReal, "7", "7.000", "x+1", "2.000",
     "simpson(sin(x)*x, 0, 1, 2000000000, x)"},
    {TNumberMode::nmComplex, "7+i", "7.000 + 1.000 * i", "x+2*i", "1.000 + 2.000 * i",
     "simpson(sin(x)*x, 0, 1, 2000000000, x)"},
};

void PrintTo(const TModeTexts& m, std::ostream* os) {
  *os << (m.Mode == TNumberMode::nmReal ? "real" : "complex");
}

class Cancel : public ::testing::TestWithParam<TModeTexts> {
 protected:
  // One command of the earlier expression, so that a stored result and the
  // title row have a known text before the cancelled command.
  void SetUp() override {
    window.Set(GetParam().Earlier, "1");
    command.Evaluate(window);
    ASSERT_EQ(window.Fields[TField::fdAnswer], GetParam().EarlierAnswer);
    window.Clear();
    window.Grid[1] = "a row the command must clear";
  }

  // The cancelled command has ended as a fault ends one: no answer written,
  // no time box, rows below the title cleared, the title row kept, and the
  // cancel reported once.
  void ExpectEndedCancelled() {
    EXPECT_EQ(window.Boxes(), std::vector<std::string>{"cancelled: Evaluation cancelled"});
    EXPECT_EQ(window.Fields[TField::fdAnswer], GetParam().EarlierAnswer);
    EXPECT_EQ(window.Grid[0], GetParam().Mode == TNumberMode::nmReal ? "Evaluation errors"
                                                                      : "Evaluation Errors");
    for (int row = 1; row <= GridMessageRows; ++row) EXPECT_EQ(window.Grid[row], "") << row;
  }

  // What a count of 0 shows afterwards: the stored result.
  std::string Stored() {
    window.Clear();
    window.Set("1", "0");
    command.Evaluate(window);
    return window.Fields[TField::fdAnswer];
  }

  TProgressWindow window{GetParam().Mode};
  TEvaluateCommand command;
  TCancelToken cancel{false};
};

TEST_P(Cancel, BeforeTheFirstRepetitionStoresNothing) {
  window.MeasureTimeValue = true;
  window.Set(GetParam().Next, "1000", "1");
  cancel = true;
  command.Evaluate(window, &cancel);
  ExpectEndedCancelled();
  EXPECT_TRUE(window.Reports.empty());
  EXPECT_EQ(Stored(), GetParam().EarlierAnswer);
}

// The report's first call comes after a second; cancelling from it stops
// the repetitions between two of them, and those that completed have stored
// their result.
TEST_P(Cancel, InTheMiddleKeepsWhatTheCompletedRepetitionsStored) {
  window.MeasureTimeValue = true;
  window.Set(GetParam().Next, "$7FFFFFFF", "1");
  window.OnProgress = [this](std::int64_t, std::int64_t) { cancel = true; };
  const TClock::time_point start = TClock::now();
  command.Evaluate(window, &cancel);
  ExpectEndedCancelled();
  ASSERT_EQ(window.Reports.size(), 1u);
  const TReport& report = window.Reports[0];
  EXPECT_GE(report.At - start, std::chrono::seconds(1));
  EXPECT_GE(report.Done, 1);
  EXPECT_LT(report.Done, report.Total);
  EXPECT_EQ(report.Total, 0x7FFFFFFF);
  EXPECT_EQ(Stored(), GetParam().NextAnswer);
}

// A single integral of four billion samples stops within a few thousand
// samples of the request; the evaluation it interrupted stores nothing.
TEST_P(Cancel, InsideAnIntegralStoresNothing) {
  window.Set(GetParam().Integral, "1");
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel = true;
  });
  command.Evaluate(window, &cancel);
  canceller.join();
  ExpectEndedCancelled();
  EXPECT_EQ(Stored(), GetParam().EarlierAnswer);
}

// Nested integrals unwind too: the inner one's stop ends the outer one.
TEST_P(Cancel, InsideNestedIntegralsStoresNothing) {
  window.Set("simpson(simpson(x*y, 0, 1, 2000000000, y), 0, 1, 2000000000, x)", "3");
  window.Fields[TField::fdLetters] = "xy";
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel = true;
  });
  command.Evaluate(window, &cancel);
  canceller.join();
  ExpectEndedCancelled();
  window.Fields[TField::fdLetters] = "x";
  EXPECT_EQ(Stored(), GetParam().EarlierAnswer);
}

// An integral reports from inside: one repetition of one, none done.
TEST_P(Cancel, ALongIntegralReportsItsOneRepetition) {
  window.Set(GetParam().Integral, "1");
  window.OnProgress = [this](std::int64_t, std::int64_t) { cancel = true; };
  command.Evaluate(window, &cancel);
  ExpectEndedCancelled();
  ASSERT_EQ(window.Reports.size(), 1u);
  EXPECT_EQ(window.Reports[0].Done, 0);
  EXPECT_EQ(window.Reports[0].Total, 1);
}

TEST_P(Cancel, AnUnsetTokenChangesNothing) {
  window.MeasureTimeValue = true;
  window.Set(GetParam().Next, "1000", "1");
  command.Evaluate(window, &cancel);
  EXPECT_EQ(window.Boxes(), std::vector<std::string>{"box Evaluation Time: N msec"});
  EXPECT_EQ(window.Fields[TField::fdAnswer], GetParam().NextAnswer);
  EXPECT_TRUE(window.Reports.empty()) << "a short command reports no progress";
}

INSTANTIATE_TEST_SUITE_P(Modes, Cancel, ::testing::ValuesIn(Modes));

// Runs the window's command and cancels it at its fourth progress report.
void EvaluateToTheFourthReport(TProgressWindow& window) {
  TCancelToken cancel{false};
  window.OnProgress = [&](std::int64_t, std::int64_t) {
    if (window.Reports.size() == 4) cancel = true;
  };
  TEvaluateCommand command;
  command.Evaluate(window, &cancel);
}

// Reports come at most ten times a second, with the repetitions done rising.
TEST(Progress, ComesAtMostTenTimesASecond) {
  TProgressWindow window(TNumberMode::nmReal);
  window.Set("x+1", "$7FFFFFFF", "1");
  EvaluateToTheFourthReport(window);
  ASSERT_EQ(window.Reports.size(), 4u);
  for (std::size_t k = 1; k < window.Reports.size(); ++k) {
    EXPECT_GE(window.Reports[k].At - window.Reports[k - 1].At, std::chrono::milliseconds(100));
    EXPECT_GT(window.Reports[k].Done, window.Reports[k - 1].Done);
  }
}

// Each repetition integrates for about a millisecond, polling the monitor
// several times; the count of repetitions done still rises from report to
// report.
TEST(Progress, CountsRepetitionsThatPollFromInside) {
  TProgressWindow window(TNumberMode::nmReal);
  window.Set("simpson(sin(x)*x, 0, 1, 20000, x)", "$7FFFFFFF");
  EvaluateToTheFourthReport(window);
  ASSERT_EQ(window.Reports.size(), 4u);
  for (std::size_t k = 1; k < window.Reports.size(); ++k)
    EXPECT_GT(window.Reports[k].Done, window.Reports[k - 1].Done) << k;
}

// A report may compute in floating point and leave flags behind; the command
// must still see only its own evaluation's faults. The integral grows until
// reports come while it runs, however fast or loaded the machine is.
TEST(Progress, AReportsFlagsDoNotReachTheCommand) {
  TProgressWindow window(TNumberMode::nmReal);
  window.OnProgress = [](std::int64_t, std::int64_t) {
    std::feraiseexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
  };
  TEvaluateCommand command;
  for (long count = 100000; window.Reports.empty() && count <= 2000000000L; count *= 4) {
    window.Set("simpson(sin(x)*x, 0, 1, " + std::to_string(count) + ", x)", "1");
    command.Evaluate(window);
  }
  ASSERT_FALSE(window.Reports.empty()) << "no integral ran past its first second";
  EXPECT_EQ(window.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(window.Fields[TField::fdAnswer], "0.301");
}

// A single long repetition tells how far it has come by the samples of its
// outermost integral, rising from report to report, whether that integral is
// sampled in place or holds another whose samples come and go inside it.
TEST(Progress, ALongRepetitionReportsThePartOfItsOuterIntegralDone) {
  for (const TModeTexts& mode : Modes) {
    for (const char* expression :
         {mode.Integral, "simpson(simpson(x*y, 0, 1, 5000, y), 0, 1, 100000000, x)"}) {
      TProgressWindow window(mode.Mode);
      window.Set(expression, "1");
      window.Fields[TField::fdLetters] = "xy";
      window.First = std::chrono::milliseconds(300);
      const TClock::time_point start = TClock::now();
      EvaluateToTheFourthReport(window);
      ASSERT_EQ(window.Reports.size(), 4u) << expression;
      // The window asked for its first report sooner than the usual second.
      EXPECT_GE(window.Reports[0].At - start, std::chrono::milliseconds(300));
      EXPECT_LT(window.Reports[0].At - start, std::chrono::seconds(1));
      for (std::size_t k = 0; k < window.Reports.size(); ++k) {
        EXPECT_EQ(window.Reports[k].Done, 0);
        EXPECT_EQ(window.Reports[k].Total, 1);
        EXPECT_GT(window.Reports[k].Part, k == 0 ? 0.0 : window.Reports[k - 1].Part)
            << expression << " " << k;
        EXPECT_LT(window.Reports[k].Part, 0.5);
      }
    }
  }
}

// Between repetitions no integral is under way: their reports count whole ones.
TEST(Progress, ReportsBetweenRepetitionsHaveNoPart) {
  TProgressWindow window(TNumberMode::nmReal);
  window.Set("x+1", "$7FFFFFFF", "1");
  EvaluateToTheFourthReport(window);
  for (const TReport& report : window.Reports) EXPECT_EQ(report.Part, 0.0);
}

}  // namespace
}  // namespace veltrix
