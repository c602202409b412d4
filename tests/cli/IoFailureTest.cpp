// What veltrix-cli does when its streams fail it: a write that fails (a full
// disk, here /dev/full) or a read that fails (a folder as input) ends every
// form with one line and status 2, a closed pipe still ends it by SIGPIPE,
// and input or work too large for memory is reported as such.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CliRun.h"

namespace veltrix::test {
namespace {

const std::string FullDiskMessage = "veltrix-cli: cannot write standard output: No space left on device\n";

struct TFailureCase {
  std::vector<std::string> args;
  std::string input;
};

void PrintTo(const TFailureCase& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
  if (!c.input.empty()) *os << "< " << c.input.size() << " bytes";
}

class FullDisk : public ::testing::TestWithParam<TFailureCase> {};

// Whatever the form and the format, the failure is the last and only line
// on standard error; nothing says "cancelled".
TEST_P(FullDisk, EndsWithOneLineAndStatus2) {
  const TRun run = RunCliOn({"", "/dev/full"}, GetParam().args, GetParam().input);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, FullDiskMessage);
}

std::string ManyLines() {
  std::string lines;
  for (int k = 0; k < 100000; ++k) lines += "1+1\n";
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    EveryForm, FullDisk,
    ::testing::Values(TFailureCase{{"1+1"}, ""}, TFailureCase{{"--help"}, ""},
                      TFailureCase{{"--version"}, ""}, TFailureCase{{"-"}, "6*7\n"},
                      TFailureCase{{"--format", "json", "1+1"}, ""},
                      TFailureCase{{}, "1+1\n2+2\n"}, TFailureCase{{}, ManyLines()},
                      TFailureCase{{"--format", "json", "-f", "-"}, ManyLines()},
                      TFailureCase{{"-s", "x=0:1:10", "x"}, ""},
                      TFailureCase{{"--format", "json", "-s", "x=0:1:10", "x"}, ""},
                      // Endless but for the failed write: the workers must stop.
                      TFailureCase{{"-l", "xy", "-s", "x=0:1:1000000000", "-s",
                                    "y=0:1:1000000000", "x+y"}, ""},
                      TFailureCase{{"-j", "4", "--format", "csv", "-l", "xy", "-s",
                                    "x=0:1:1000000000", "-s", "y=0:1:1000000000", "x*y"}, ""}));

// A reader that goes away ends veltrix-cli as it ends any filter: by SIGPIPE.
TEST(ClosedPipe, EndsTheRunBySigpipe) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"1+1"},
        std::vector<std::string>{"-l", "xy", "-s", "x=0:1:1000000000", "-s", "y=0:1:1000000000", "x"}}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(ends[1], 1);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 2);
      signal(SIGPIPE, SIG_DFL);
      ExecCli(args);
    }
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << args.back() << ": " << status;
  }
}

// A folder as input: read(2) fails with EISDIR in every form that reads it.
TEST(ReadFailure, EndsWithOneLineAndStatus2) {
  const std::string folder = "/tmp";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-"}, std::vector<std::string>{"-s", "x=0:1:2", "-"},
        std::vector<std::string>{"-f", "-"}, std::vector<std::string>{},
        std::vector<std::string>{"--format", "json"}}) {
    const TRun run = RunCliOn({folder, ""}, args);
    EXPECT_EQ(run.status, 2) << args.size();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "veltrix-cli: cannot read standard input: Is a directory\n");
  }
}

TEST(StandardInput, LosesOneLineBreakAsASessionLineDoes) {
  for (const std::string input : {"1+1\r\n", "1+1\n", "1+1\r", "1+1"}) {
    const TRun dash = RunCli({"-"}, input);
    EXPECT_EQ(dash.out, "2.000\n") << input.size();
    EXPECT_EQ(dash.status, 0);
  }
}

// Out of memory: a limit on the address space makes it come soon.
constexpr long Limit = 256L << 20;

// A sparse file: half a gigabyte of zero bytes (more than the limit), then a
// line break and more.
std::string HugeLineThen(const std::string& rest) {
  const std::string name = TempFile("");
  const int fd = open(name.c_str(), O_WRONLY);
  EXPECT_EQ(pwrite(fd, rest.data(), rest.size(), 1L << 29), static_cast<ssize_t>(rest.size()));
  close(fd);
  return name;
}

TEST(OutOfMemory, IsReportedWhateverWasReadOrComputed) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves more address space than the limit leaves, and
  // ends the process where an allocation fails; the default stage runs this.
  GTEST_SKIP() << "needs an allocator that fails by throwing";
#endif
  const TRun dash = RunCliOn({"/dev/zero", "", Limit}, {"-"});
  EXPECT_EQ(dash.status, 2);
  EXPECT_EQ(dash.out, "");
  EXPECT_EQ(dash.err, "veltrix-cli: out of memory\n");

  // A session goes on with the next line; the line is named.
  const std::string file = HugeLineThen("\n1+1\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-f", file}, std::vector<std::string>{}}) {
    const TRun session = RunCliOn({args.empty() ? file : "", "", Limit}, args);
    EXPECT_EQ(session.status, 2);
    EXPECT_EQ(session.out, "2.000\n");
    EXPECT_EQ(session.err, "veltrix-cli: line 1: out of memory\n");
  }
  std::remove(file.c_str());

  // A text that fits but whose parse and program do not.
  std::string sum;
  for (int k = 0; k < 20000000; ++k) sum += "1+";
  const std::string expression = TempFile(sum + "1\n1+1\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"-f", expression}}) {
    const TRun session = RunCliOn({args.empty() ? expression : "", "", Limit}, args);
    EXPECT_EQ(session.status, 2);
    EXPECT_EQ(session.out, "2.000\n");
    EXPECT_EQ(session.err, "veltrix-cli: line 1: out of memory\n");
  }
  const std::string alone = TempFile(sum + "1");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-"}, std::vector<std::string>{"-j", "4", "-s", "x=0:1:3", "-"}}) {
    const TRun run = RunCliOn({alone, "", Limit}, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "veltrix-cli: out of memory\n");
  }
  std::remove(expression.c_str());
  std::remove(alone.c_str());
}

}  // namespace
}  // namespace veltrix::test
