// When a program does not run as machine code, the interpreter runs it
// with the same answer: turned off by VELTRIX_JIT=0, beyond the size limit,
// and where the system refuses to make memory executable (a seccomp filter
// in a child process makes mprotect with PROT_EXEC fail, as a hardened
// system does).
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "EvaluationMonitor.h"
#include "EvaluationSupport.h"
#include "Program.h"

namespace veltrix {
namespace {

bool TurnedOff() {
  const char* setting = std::getenv("VELTRIX_JIT");
  return setting != nullptr && std::string(setting) == "0";
}

// Arithmetic and an integral, as machine code unless something stops it.
constexpr const char* Text = "x*2+simpson(x*x, 0, 3, 6, x)";
constexpr double X = 1.5;

TEST(MachineCode, RunsUnlessTurnedOffAndAnswersAsTheInterpreter) {
  const TExprTree tree = ParseInMode(TNumberMode::nmReal, Text, "x");
  TRealProgram program = CompileReal(tree.Root);
  TRealProgram interpreted = CompileReal(tree.Root, TRunKind::Interpreter);
  EXPECT_EQ(program.RunsMachineCode(), !TurnedOff());
  EXPECT_EQ(program.MachineCodeBytes() > 0, !TurnedOff());
  EXPECT_FALSE(interpreted.RunsMachineCode());
  const double value = EvaluateReal(program, X, 0, 0);
  EXPECT_NEAR(value, 12, 1e-12);
  EXPECT_TRUE(SameDouble(value, EvaluateReal(interpreted, X, 0, 0)));

  const TExprTree complexTree = ParseInMode(TNumberMode::nmComplex, Text, "x");
  TComplexProgram complexProgram = CompileComplex(complexTree.Root);
  TComplexProgram complexInterpreted = CompileComplex(complexTree.Root, TRunKind::Interpreter);
  EXPECT_EQ(complexProgram.RunsMachineCode(), !TurnedOff());
  EXPECT_FALSE(complexInterpreted.RunsMachineCode());
  const TComplex z = EvaluateComplex(complexProgram, {X, 0}, {}, {});
  const TComplex w = EvaluateComplex(complexInterpreted, {X, 0}, {}, {});
  EXPECT_TRUE(SameDouble(z.re, w.re) && SameDouble(z.im, w.im));
}

// The limit counts instructions: a sum of one term more than it holds runs
// on the interpreter, one within it as machine code, both to the same value.
TEST(MachineCode, AProgramBeyondTheLimitRunsOnTheInterpreter) {
  for (const std::size_t terms : {MaxMachineCodeInstructions / 2, MaxMachineCodeInstructions + 1}) {
    const TExprTree tree = ParseInMode(TNumberMode::nmReal, Chain("x", "+", static_cast<int>(terms)), "x");
    TRealProgram program = CompileReal(tree.Root);
    EXPECT_EQ(program.RunsMachineCode(), terms < MaxMachineCodeInstructions && !TurnedOff()) << terms;
    EXPECT_EQ(EvaluateReal(program, 0.5, 0, 0), 0.5 * static_cast<double>(terms)) << terms;
  }
}

// Notes how far the outermost integral has come at each poll, and says stop
// at the poll StopAt (none at 0).
class TNotingMonitor final : public TEvaluationMonitor {
 public:
  explicit TNotingMonitor(std::size_t stopAt) : StopAt_(stopAt) {}
  bool Poll() override {
    Places.push_back(OuterSampling());
    return Places.size() == StopAt_;
  }
  std::vector<TSampling> Places;

 private:
  std::size_t StopAt_;
};

std::vector<TSampling> PlacesAtPolls(const TRealProgram& program, std::size_t stopAt) {
  TNotingMonitor monitor(stopAt);
  const TMonitorScope scope(&monitor);
  TRealFrame frame(program);
  for (int k = 0; k < 3; ++k) EvaluateReal(program, frame, 0.5, 0, 0);
  return monitor.Places;
}

// The machine code keeps an integral's place in registers between the
// monitor's polls: it polls after the same samples as the interpreter and
// shows the monitor the same place, every SamplesPerPoll samples over
// evaluations and integrals in turn, and stops where the monitor says so.
TEST(MachineCode, PollsTheMonitorWhereTheInterpreterDoes) {
  const struct {
    const char* text;
    std::size_t polls;  // in three evaluations without a stop
  } cases[] = {
      {"simpson(x, 0, 1, 10000, x)", 3 * 19999 / SamplesPerPoll},
      {"simpson(sin(x), 0, 1, 3000, x) + simpson(x*x, 0, 1, 1500, x)", 3 * 8997 / SamplesPerPoll},
      {"simpson(simpson(x*y, 0, 1, 100, y), 0, 1, 30, x)", 3 * (61 * 199 + 59) / SamplesPerPoll},
  };
  for (const auto& c : cases) {
    const TExprTree tree = ParseInMode(TNumberMode::nmReal, c.text, "xy");
    const TRealProgram program = CompileReal(tree.Root);
    const TRealProgram interpreted = CompileReal(tree.Root, TRunKind::Interpreter);
    for (const std::size_t stopAt : {std::size_t{0}, std::size_t{2}}) {
      const std::vector<TSampling> ours = PlacesAtPolls(program, stopAt);
      const std::vector<TSampling> theirs = PlacesAtPolls(interpreted, stopAt);
      ASSERT_EQ(ours.size(), theirs.size()) << c.text;
      for (std::size_t k = 0; k < ours.size(); ++k) {
        EXPECT_EQ(ours[k].Done, theirs[k].Done) << c.text << " at poll " << k;
        EXPECT_EQ(ours[k].Total, theirs[k].Total) << c.text << " at poll " << k;
      }
      if (stopAt == 0) EXPECT_EQ(ours.size(), c.polls) << c.text;
      else EXPECT_GE(ours.size(), stopAt) << c.text;
    }
  }
}

// mprotect asking for PROT_EXEC fails with EPERM; everything else is allowed.
bool RefuseExecutableMemory() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_mprotect, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(MachineCode, RefusedExecutableMemoryLeavesTheProgramToTheInterpreter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!RefuseExecutableMemory()) std::_Exit(2);
        const TExprTree tree = ParseExpression(TNumberMode::nmReal, Text, "x");
        TRealProgram program = CompileReal(tree.Root);
        TRealProgram interpreter = CompileReal(tree.Root, TRunKind::Interpreter);
        const bool interpreted = !program.RunsMachineCode();
        const bool same = SameDouble(EvaluateReal(program, X, 0, 0), EvaluateReal(interpreter, X, 0, 0));
        const TFpFault first = FirstFaultReal(program, X, 0, 0);
        std::_Exit(interpreted && same && first == TFpFault::fpNone ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace veltrix
