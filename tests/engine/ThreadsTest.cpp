// Parses and evaluations on different threads never meet: each thread has
// its own scanner, parse messages, evaluation error and first fault, and its
// own frame on a program that threads share, so a text answers on a busy
// thread exactly as it does alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <thread>
#include <vector>

#include "ComplexArith.h"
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
const std::vector<std::string> Texts = {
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
  for (std::size_t i = 0; i < Texts.size(); ++i) expected.push_back(Trace(Texts[i], 1.5));

  constexpr int ThreadCount = 4;
  constexpr int Rounds = 300;
  std::vector<int> mismatches(ThreadCount, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < ThreadCount; ++t) {
    threads.emplace_back([&, t] {
      // Each thread starts at another text, so that the channels are busy
      // with different things at the same moment.
      for (int round = 0; round < Rounds; ++round) {
        const std::size_t i = (static_cast<std::size_t>(round) + t * 3) % Texts.size();
        if (!(Trace(Texts[i], 1.5) == expected[i])) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < ThreadCount; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// One compiled program, many threads at once, each with its own frame:
// every value, error and fault is the one the program gives alone. The
// texts write intermediates, literals beside them, the integral's variable
// and the states of nested integrals, all of which live in the frame.
template <typename TProgram, typename TFrame, typename TValue, typename TCompile,
          typename TEvaluate>
void ExpectSharedProgramAnswersAsAlone(TNumberMode mode, TCompile compile, TEvaluate evaluate,
                                       TValue (*point)(int)) {
  const std::vector<std::string> texts = {
      "x*x+1/(x-3)", "simpson(simpson(x*y,0,y,6,x)+x,0,x,8,y)", "if(x>2,ln(x-2),sqrt(x-1))",
      "sin(x)^2+cos(x)^2-1", "simpson(x^2,0,x,100,x)*y+exp(x)",
  };
  struct TOutcome {
    TValue value{};
    std::string message;
    TFpFault first = TFpFault::fpNone;
    bool operator==(const TOutcome& other) const {
      return std::memcmp(&value, &other.value, sizeof value) == 0 && message == other.message &&
             first == other.first;
    }
  };
  constexpr int Points = 64;
  for (const std::string& text : texts) {
    const TExprTree tree = ParseInMode(mode, text, "xy");
    const TProgram program = compile(tree.Root);
    const auto run = [&](TFrame& frame, int k) {
      ResetChannels();
      TOutcome outcome;
      outcome.value = evaluate(program, frame, point(k), point(k + 1));
      if (EvalError.Flag) outcome.message = EvalError.Message;
      if (RaisedFpFault() != TFpFault::fpNone) {
        if constexpr (std::is_same_v<TValue, double>)
          outcome.first = FirstFaultReal(program, frame, point(k), point(k + 1), 0);
        else
          outcome.first = FirstFaultComplex(program, frame, point(k), point(k + 1), {});
      }
      return outcome;
    };
    std::vector<TOutcome> alone;
    TFrame own(program);
    for (int k = 0; k < Points; ++k) alone.push_back(run(own, k));

    constexpr int ThreadCount = 4;
    std::vector<int> mismatches(ThreadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < ThreadCount; ++t) {
      threads.emplace_back([&, t] {
        TFrame frame;  // made on its first call
        for (int round = 0; round < 20; ++round)
          for (int k = (t * 7) % Points, n = 0; n < Points; ++n, k = (k + 1) % Points)
            if (!(run(frame, k) == alone[static_cast<std::size_t>(k)])) ++mismatches[t];
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < ThreadCount; ++t) EXPECT_EQ(mismatches[t], 0) << text << ", thread " << t;
  }
}

TEST(Threads, OneProgramRunsOnManyThreadsEachWithItsFrame) {
  ExpectSharedProgramAnswersAsAlone<TRealProgram, TRealFrame, double>(
      TNumberMode::nmReal, [](const TExprNode* root) { return CompileReal(root); },
      [](const TRealProgram& p, TRealFrame& f, double x, double y) {
        return EvaluateReal(p, f, x, y, 0);
      },
      +[](int k) { return 0.37 * k - 1.5; });
  ExpectSharedProgramAnswersAsAlone<TComplexProgram, TComplexFrame, TComplex>(
      TNumberMode::nmComplex, [](const TExprNode* root) { return CompileComplex(root); },
      [](const TComplexProgram& p, TComplexFrame& f, TComplex x, TComplex y) {
        return EvaluateComplex(p, f, x, y, {});
      },
      +[](int k) { return MakeComplex(0.37 * k - 1.5, k % 3 == 0 ? 0.25 : 0); });
}

// A frame made for one program and given another takes the other's literals
// and size: 3*x after 2*x (frames of the same size) must not read 2 for its
// 3, nor a frame made for a short program be read past its end.
TEST(Threads, AFrameGivenAnotherProgramIsMadeForIt) {
  const TExprTree wide =
      ParseInMode(TNumberMode::nmReal, "simpson(1+x+3+4+5*(x+x*(x+x)),0,1,4,x)", "x");
  const TExprTree two = ParseInMode(TNumberMode::nmReal, "2*x", "x");
  const TExprTree three = ParseInMode(TNumberMode::nmReal, "3*x", "x");
  const TRealProgram integral = CompileReal(wide.Root);
  const TRealProgram twice = CompileReal(two.Root);
  const TRealProgram thrice = CompileReal(three.Root);
  TRealFrame alone(integral);
  const double expected = EvaluateReal(integral, alone, 5, 0, 0);
  TRealFrame frame(twice);
  EXPECT_EQ(EvaluateReal(twice, frame, 5, 0, 0), 10);
  EXPECT_EQ(EvaluateReal(thrice, frame, 5, 0, 0), 15);
  EXPECT_EQ(EvaluateReal(integral, frame, 5, 0, 0), expected);
  EXPECT_EQ(EvaluateReal(twice, frame, 5, 0, 0), 10);
}

}  // namespace
}  // namespace veltrix
