// Runs the built veltrix-cli as a process, with a given standard input, and
// gives back what it wrote on each stream and its exit status.
#pragma once

#include <string>
#include <vector>

namespace veltrix::test {

struct TRun {
  std::string out;
  std::string err;
  int status = -1;  // the exit status; -1 when the process did not exit normally
};

// A new file in /tmp holding content; its name.
std::string TempFile(const std::string& content);
std::string ReadFile(const std::string& name);

// In a child process: becomes veltrix-cli with these arguments.
[[noreturn]] void ExecCli(const std::vector<std::string>& args);

TRun RunCli(const std::vector<std::string>& args, const std::string& input = "");

// As RunCli, but standard input read from inPath and standard output
// written to outPath, each when given (what goes to outPath is not read
// back), and with limits set in the child before it becomes veltrix-cli.
struct TCliStreams {
  std::string InPath;
  std::string OutPath;
  long AddressSpace = 0;  // bytes of address space (RLIMIT_AS); 0: no limit
};
TRun RunCliOn(const TCliStreams& streams, const std::vector<std::string>& args,
              const std::string& input = "");

}  // namespace veltrix::test
