// Runs the built veltrix-cli as a process, with a given standard input, and
// gives back what it wrote on each stream and its exit status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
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
  std::vector<std::pair<std::string, std::string>> Environment;  // variables set, beside those inherited
};
TRun RunCliOn(const TCliStreams& streams, const std::vector<std::string>& args,
              const std::string& input = "");

// How long a wait for a running veltrix-cli's output lasts before it fails.
inline constexpr auto Patience = std::chrono::seconds(20);

// A running veltrix-cli with pipes on its three streams; killed and reaped
// if it still runs when this goes.
class TPiped {
 public:
  explicit TPiped(const std::vector<std::string>& args);  // Started() tells whether it runs
  ~TPiped();
  TPiped(const TPiped&) = delete;
  TPiped& operator=(const TPiped&) = delete;

  bool Started() const { return Pid_ > 0; }
  // False when the whole text could not be written.
  bool Write(const std::string& text);
  void CloseInput();

  // Reads standard output (or error) until it holds text, or until done
  // holds for what it read; false at the end of the stream or after Patience.
  bool WaitForOut(const std::string& text);
  bool WaitForOut(const std::function<bool(const std::string&)>& done);
  bool WaitForErr(const std::string& text);

  // Until SIGINT is caught: from then on Ctrl-C is the program's to handle.
  bool WaitForInterruptHandler();
  void Interrupt();

  // Reads both streams to their end; the exit status, -1 for a death by signal.
  int Finish();

  std::string Out, Err;

 private:
  static bool WaitFor(int stream, std::string& seen,
                      const std::function<bool(const std::string&)>& done);
  static bool ReadInto(int fd, std::string& text);

  pid_t Pid_ = -1;
  int In_ = -1, Out_ = -1, Err_ = -1;
  bool Ended_ = false;
};

}  // namespace veltrix::test
