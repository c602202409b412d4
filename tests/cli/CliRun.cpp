/*
 * Starts the program under test by fork and exec, in two ways. RunCliOn gives the child temporary
 * files as its streams, waits for its exit and only then reads them back, so no amount of output
 * can block the child. TPiped keeps the child running behind pipes: a test writes to it, waits
 * until the text gathered in Out or Err satisfies a condition, then calls Finish or leaves the
 * kill to the destructor. In both, the child side ends in ExecCli and does not return to the
 * test's code.
 */
#include "CliRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace veltrix::test {

std::string TempFile(const std::string& content) {
  // mkstemp replaces the X's in place, so the name must be a writable array. An empty result means
  // that no file was made.
  char name[] = "/tmp/veltrix-cli-test-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "";
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(fd);
  return name;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ExecCli(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = VELTRIX_CLI_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv failed. _exit skips the exit handlers and stream buffers inherited
  // from the test process, whose pending output would otherwise be written twice.
  _exit(127);
}

TRun RunCli(const std::vector<std::string>& args, const std::string& input) {
  return RunCliOn({}, args, input);
}

TRun RunCliOn(const TCliStreams& streams, const std::vector<std::string>& args,
              const std::string& input) {
  const std::string inName = TempFile(input), outName = TempFile(""), errName = TempFile("");
  TRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open((streams.InPath.empty() ? inName : streams.InPath).c_str(), O_RDONLY);
    const int out = open((streams.OutPath.empty() ? outName : streams.OutPath).c_str(),
                         O_WRONLY | O_TRUNC);
    const int err = open(errName.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (streams.AddressSpace > 0) {
      const rlimit limit{static_cast<rlim_t>(streams.AddressSpace),
                         static_cast<rlim_t>(streams.AddressSpace)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    for (const auto& [name, value] : streams.Environment) setenv(name.c_str(), value.c_str(), 1);
    ExecCli(args);
  }
  int status = 0;
  // A failed fork, a failed wait or a death by signal leaves run.status at its initial -1.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  run.out = ReadFile(outName);
  run.err = ReadFile(errName);
  for (const std::string& name : {inName, outName, errName}) std::remove(name.c_str());
  return run;
}

TPiped::TPiped(const std::vector<std::string>& args) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
  Pid_ = fork();
  if (Pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // After dup2 the child must drop the originals: with its own copy of in[1] open, it would
    // never see the end of its input after CloseInput.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    ExecCli(args);
  }
  // The parent drops the child's ends too. While out[1] or err[1] stayed open here, reading to the
  // end of the stream would never finish.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  In_ = in[1];
  Out_ = out[0];
  Err_ = err[0];
}

TPiped::~TPiped() {
  // Once Finish has reaped the child, its pid may belong to another process, so Ended_ keeps the
  // signal from going there.
  if (Pid_ > 0 && !Ended_) {
    kill(Pid_, SIGKILL);
    waitpid(Pid_, nullptr, 0);
  }
  for (int fd : {In_, Out_, Err_})
    if (fd >= 0) close(fd);
}

bool TPiped::Write(const std::string& text) {
  return write(In_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void TPiped::CloseInput() {
  close(In_);
  In_ = -1;
}

bool TPiped::WaitForOut(const std::string& text) {
  return WaitFor(Out_, Out, [&text](const std::string& seen) {
    return seen.find(text) != std::string::npos;
  });
}

bool TPiped::WaitForOut(const std::function<bool(const std::string&)>& done) {
  return WaitFor(Out_, Out, done);
}

bool TPiped::WaitForErr(const std::string& text) {
  return WaitFor(Err_, Err, [&text](const std::string& seen) {
    return seen.find(text) != std::string::npos;
  });
}

bool TPiped::WaitForInterruptHandler() {
  if (Pid_ <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + Patience;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream status("/proc/" + std::to_string(Pid_) + "/status");
    // SigCgt is a hexadecimal mask of the caught signals with signal n at bit n-1; SIGINT is 2,
    // hence the test against 2.
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("SigCgt:") && (std::stoull(line.substr(7), nullptr, 16) & 2) != 0)
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Never kill(-1, ...): that would reach every process of the user.
void TPiped::Interrupt() {
  if (Pid_ > 0) kill(Pid_, SIGINT);
}

int TPiped::Finish() {
  if (Pid_ <= 0) return -1;
  // Both streams are drained before waitpid, since a child blocked on a full pipe would not exit.
  // The input is not closed here, so a child that reads to its end needs CloseInput first.
  while (ReadInto(Out_, Out)) {}
  while (ReadInto(Err_, Err)) {}
  int status = 0;
  waitpid(Pid_, &status, 0);
  Ended_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool TPiped::WaitFor(int stream, std::string& seen,
                     const std::function<bool(const std::string&)>& done) {
  // One deadline covers the whole wait: each poll gets just the time left, so a slow trickle of
  // output cannot prolong it. Text already gathered is tested first, without reading.
  const auto deadline = std::chrono::steady_clock::now() + Patience;
  while (!done(seen)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    struct pollfd fd {stream, POLLIN, 0};
    if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    if (!ReadInto(stream, seen)) return false;
  }
  return true;
}

bool TPiped::ReadInto(int fd, std::string& text) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  text.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace veltrix::test
