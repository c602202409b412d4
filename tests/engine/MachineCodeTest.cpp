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
#include <cstdlib>
#include <string>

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
