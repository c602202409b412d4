#include "CliRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace veltrix::test {

std::string TempFile(const std::string& content) {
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
    ExecCli(args);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  run.out = ReadFile(outName);
  run.err = ReadFile(errName);
  for (const std::string& name : {inName, outName, errName}) std::remove(name.c_str());
  return run;
}

}  // namespace veltrix::test
