// Parses and evaluations on different threads never meet: each thread has
// its own scanner, parse messages, evaluation error and first fault, so a
// text answers on a busy thread exactly as it does alone.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "EvalError.h"
#include "EvaluationSupport.h"
#include "FpFaults.h"
#include "ParseErrors.h"
#include "Parser.h"
#include "Program.h"

namespace veltrix {
namespace {

struct TTrace {
  std::string parseLines;  // every parse message, one after another
  double value = 0;
  std::string evalMessage;
  TFpFault fault = TFpFault::fpNone;
  TFpFault firstFault = TFpFault::fpNone;

  bool operator==(const TTrace&) const = default;
};

// Texts that leave something in every channel: parse messages, a guarded
// error, an unguarded fault, and clean values in between.
const std::vector<std::string> kTexts = {
    "x*x+1", "ln(0)+x", "(1", "$2+foo(1)", "1/(x-x)", "sqrt(x-5)*2",
    "simpson(sin(x),x,0,pi,20)", "exp(100000)", "2*", "max(x,3)^2",
};

TTrace Trace(const std::string& text, double x) {
  TTrace trace;
  const TExprTree tree = ParseExpression(TNumberMode::nmReal, text, "x");
  for (int line = 1; line < ParseErrors.Count; ++line) trace.parseLines += ParseErrors.Lines[line] + ";";
  if (ParseErrors.HasErrors || tree.Root == nullptr) return trace;
  ResetChannels();
  TRealProgram program = CompileReal(tree.Root);
  trace.value = EvaluateReal(program, x, 0, 0);
  KeepValue(trace.value);
  trace.fault = RaisedFpFault();
  if (EvalError.Flag) trace.evalMessage = EvalError.Message;
  if (trace.fault != TFpFault::fpNone) trace.firstFault = FirstFaultReal(program, x, 0, 0);
  return trace;
}

TEST(Threads, EachThreadAnswersAsAloneWhileOthersRun) {
  std::vector<TTrace> expected;
  for (std::size_t i = 0; i < kTexts.size(); ++i) expected.push_back(Trace(kTexts[i], 1.5));

  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread starts at another text, so that the channels are busy
      // with different things at the same moment.
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t i = (static_cast<std::size_t>(round) + t * 3) % kTexts.size();
        if (!(Trace(kTexts[i], 1.5) == expected[i])) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace veltrix
