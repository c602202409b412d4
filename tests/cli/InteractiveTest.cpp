// Interactive sessions through a real pseudo-terminal, as a person types at
// them: each step waits for the text it expects (never for a fixed time), and
// the tests run alone (RUN_SERIAL) so that a loaded machine cannot starve
// them. The history lives in a fresh folder per test.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>


namespace {

constexpr auto Patience = std::chrono::seconds(10);

// veltrix-cli on the slave side of a new pty, with HOME and XDG_STATE_HOME
// set as given; a session unless args are given, TERM xterm unless term
// says otherwise ("" unsets it).
class TTerminal {
 public:
  TTerminal(const std::string& home, const std::string& stateHome,
            const std::vector<std::string>& args = {}, const char* term = "xterm",
            unsigned short columns = 100) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = columns;
    Pid_ = forkpty(&Master_, nullptr, nullptr, &size);
    if (Pid_ == 0) {
      setenv("HOME", home.c_str(), 1);
      if (stateHome.empty())
        unsetenv("XDG_STATE_HOME");
      else
        setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
      if (term[0] == '\0')
        unsetenv("TERM");
      else
        setenv("TERM", term, 1);
      std::vector<std::string> copies = args;
      std::vector<char*> argv = {const_cast<char*>(VELTRIX_CLI_PATH)};
      for (std::string& arg : copies) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(VELTRIX_CLI_PATH, argv.data());
      _exit(127);
    }
  }
  ~TTerminal() {
    if (Pid_ > 0 && Status_ < 0) {
      kill(Pid_, SIGKILL);
      waitpid(Pid_, nullptr, 0);
    }
    if (Master_ >= 0) close(Master_);
  }

  bool Started() const { return Pid_ > 0; }
  void Type(const std::string& keys) { ASSERT_EQ(write(Master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  // Reads until text has appeared after what earlier waits consumed.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    for (;;) {
      const std::size_t found = Output_.find(text, Seen_);
      if (found != std::string::npos) {
        Seen_ = found + text.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd fd {Master_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(Master_, buffer, sizeof buffer);
      if (n <= 0) return false;  // the program has closed the terminal
      Output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Until the line editor has the terminal: a control key typed while the
  // terminal is still in its line mode means something else there (Ctrl-D
  // there would reach the editor as a NUL).
  bool WaitForEditing() {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    for (struct termios mode {}; std::chrono::steady_clock::now() < deadline;) {
      if (tcgetattr(Master_, &mode) == 0 && (mode.c_lflag & ICANON) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Ctrl-D at an empty prompt; the exit status, or -1 when the program has
  // not ended in time.
  int EndWithCtrlD() {
    if (!WaitForEditing()) return -1;
    Type("\x04");
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    for (;;) {
      WaitFor("\n");  // drains the output, so the program never blocks on it
      int status = 0;
      const pid_t ended = waitpid(Pid_, &status, WNOHANG);
      if (ended == Pid_) {
        Status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return Status_;
      }
      if (ended < 0 || std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Stops the program as Ctrl-Z would (SIGSTOP: a terminal with no shell
  // behind it would not stop it for SIGTSTP) and continues it as fg does.
  bool StopAndContinue() {
    int status = 0;
    if (kill(Pid_, SIGSTOP) != 0 || waitpid(Pid_, &status, WUNTRACED) != Pid_ || !WIFSTOPPED(status))
      return false;
    return kill(Pid_, SIGCONT) == 0;
  }

  void Interrupt() { kill(Pid_, SIGINT); }

  // What came after the last wait.
  std::string Rest() const { return Output_.substr(Seen_); }
  const std::string& Output() const { return Output_; }

 private:
  pid_t Pid_ = -1;
  int Master_ = -1;
  int Status_ = -1;
  std::string Output_;
  std::size_t Seen_ = 0;
};

class Interactive : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/veltrix-pty-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    Home = name;
  }
  void TearDown() override {
    Terminals_.clear();
    std::system(("rm -rf '" + Home + "'").c_str());
  }

  // A session on a new terminal, at its first prompt, with the history under
  // stateHome (none when empty). One that does not start or prompt fails
  // the test here, and every later wait on it fails at once.
  TTerminal& Open(const std::string& stateHome = "") {
    TTerminal& terminal = *Terminals_.emplace_back(std::make_unique<TTerminal>(Home, stateHome));
    if (!terminal.Started())
      ADD_FAILURE() << "veltrix-cli did not start";
    else if (!terminal.WaitFor("> "))
      ADD_FAILURE() << "no first prompt; saw:\n" << terminal.Output();
    return terminal;
  }

  std::string Home;

 private:
  std::vector<std::unique_ptr<TTerminal>> Terminals_;
};

#define EXPECT_SEEN(terminal, text) \
  EXPECT_TRUE((terminal).WaitFor(text)) << "waited for [" << (text) << "]; saw:\n" << (terminal).Output()

TEST_F(Interactive, AnswersAnExpressionAndASettingTakesEffect) {
  TTerminal& terminal = Open();
  terminal.Type("1+2\r");
  EXPECT_SEEN(terminal, "3.000\r\n> ");
  terminal.Type(":decimals 6\r");
  EXPECT_SEEN(terminal, "> ");
  terminal.Type("1/3\r");
  EXPECT_SEEN(terminal, "0.333333\r\n> ");
  // Ctrl-C at the prompt throws away what was typed.
  ASSERT_TRUE(terminal.WaitForEditing());
  terminal.Type("12345\x03");
  EXPECT_SEEN(terminal, "> ");
  terminal.Type("2*3\r");
  EXPECT_SEEN(terminal, "6.000000\r\n> ");
  EXPECT_EQ(terminal.EndWithCtrlD(), 0);
}

TEST_F(Interactive, CtrlDEndsWithTheLargestStatus) {
  TTerminal& terminal = Open();
  terminal.Type("(1\r");
  // The line again with a caret under the message's token, then the messages.
  EXPECT_SEEN(terminal, "(1\r\n  ^\r\nParsing errors\r\nExpected : )\r\n");
  terminal.Type("1/0\r");
  EXPECT_SEEN(terminal, "Division by zero\r\n");
  EXPECT_SEEN(terminal, "> ");
  EXPECT_EQ(terminal.EndWithCtrlD(), 3);
}

TEST_F(Interactive, HistoryIsRecalledInTheNextRun) {
  {
    TTerminal& first = Open(Home + "/state");
    first.Type("7*6\r");
    EXPECT_SEEN(first, "42.000\r\n> ");
    EXPECT_EQ(first.EndWithCtrlD(), 0);
  }
  struct stat info {};
  EXPECT_EQ(stat((Home + "/state/veltrix/history").c_str(), &info), 0);

  TTerminal& second = Open(Home + "/state");
  second.Type("\x1b[A");  // the up arrow
  EXPECT_SEEN(second, "7*6");
  second.Type("\r");
  EXPECT_SEEN(second, "42.000\r\n> ");
  EXPECT_EQ(second.EndWithCtrlD(), 0);
}

// Two sessions at once on one history: each line is appended as it is
// entered, so none overwrites the other's, and each prompt reads the history
// anew, so a line of one comes up in the other.
TEST_F(Interactive, TwoSessionsKeepEachOthersLines) {
  TTerminal& first = Open(Home + "/state");
  TTerminal& second = Open(Home + "/state");
  first.Type("7*6\r");
  EXPECT_SEEN(first, "42.000\r\n> ");
  second.Type("2+3\r");
  EXPECT_SEEN(second, "5.000\r\n> ");
  first.Type("\r");  // a new prompt, which sees the second session's line
  EXPECT_SEEN(first, "> ");
  first.Type("\x1b[A\r");
  EXPECT_SEEN(first, "5.000\r\n> ");
  EXPECT_EQ(first.EndWithCtrlD(), 0);
  EXPECT_EQ(second.EndWithCtrlD(), 0);

  TTerminal& third = Open(Home + "/state");
  third.Type("\x1b[A\x1b[A\r");  // past "2+3" to "7*6"
  EXPECT_SEEN(third, "42.000\r\n> ");
  EXPECT_EQ(third.EndWithCtrlD(), 0);
}

TEST_F(Interactive, TabCompletesNamesAndCommands) {
  TTerminal& terminal = Open();
  // The line is redrawn with cursor moves, so the answers show what the
  // completion inserted: "sqr16)" and ":dec1" would not be understood.
  terminal.Type("sqr\t16)\r");
  EXPECT_SEEN(terminal, "4.000\r\n> ");
  terminal.Type(":dec\t1\r");
  EXPECT_SEEN(terminal, "> ");
  terminal.Type("1/3\r");
  EXPECT_SEEN(terminal, "0.3\r\n> ");
  // "as" completes to what asin and asinh share; a second Tab lists them.
  terminal.Type("as\t\t");
  EXPECT_SEEN(terminal, "asin  asinh");
  terminal.Type("\x15");  // Ctrl-U: the line goes
  EXPECT_EQ(terminal.EndWithCtrlD(), 0);
}

// In Real mode "re" is no name; after :complex it is, and its "(" comes with it.
TEST_F(Interactive, TabCompletesTheNamesOfTheModeAndTheValuesOfCommands) {
  TTerminal& terminal = Open();
  ASSERT_TRUE(terminal.WaitForEditing());
  terminal.Type("re\t\x15:c\t\r");
  EXPECT_SEEN(terminal, ":complex \r\n> ");
  ASSERT_TRUE(terminal.WaitForEditing());
  terminal.Type("re\t2+3*i)\r");
  EXPECT_SEEN(terminal, "2.000 + 0.000 * i\r\n> ");
  ASSERT_TRUE(terminal.WaitForEditing());
  terminal.Type(":time \t\t");
  EXPECT_SEEN(terminal, "off  on");
  terminal.Type("n\r");
  EXPECT_SEEN(terminal, "> ");
  ASSERT_TRUE(terminal.WaitForEditing());
  terminal.Type("SQ\t4)\r");
  EXPECT_SEEN(terminal, "Evaluation Time: ");
  EXPECT_SEEN(terminal, "2.000 + 0.000 * i\r\n> ");
  EXPECT_EQ(terminal.EndWithCtrlD(), 0);
}

// After Ctrl-Z and fg the prompt and the line being edited are drawn again,
// and the line goes on from where it was.
TEST_F(Interactive, AContinuedSessionRedrawsTheLineBeingEdited) {
  TTerminal& terminal = Open();
  ASSERT_TRUE(terminal.WaitForEditing());
  terminal.Type("1+2");
  EXPECT_SEEN(terminal, "1+2");
  ASSERT_TRUE(terminal.StopAndContinue());
  EXPECT_SEEN(terminal, "> 1+2");
  terminal.Type("*3\r");
  EXPECT_SEEN(terminal, "7.000\r\n> ");
  EXPECT_EQ(terminal.EndWithCtrlD(), 0);
}

// On a terminal of 40 columns the progress line keeps to 39, so it never
// wraps; where TERM is dumb or unset it is drawn without escape sequences.
TEST_F(Interactive, TheProgressLineFitsTheTerminal) {
  for (const char* term : {"xterm", "dumb", ""}) {
    TTerminal terminal(Home, "", {"-n", "$7FFFFFFF", "x+1"}, term, 40);
    ASSERT_TRUE(terminal.Started());
    // Cut at 39 columns: " repetitions" does not fit.
    EXPECT_SEEN(terminal, " of 2,147,483,647 repetition");
    EXPECT_SEEN(terminal, " of 2,147,483,647 repetition");  // the next drawing
    terminal.Interrupt();
    EXPECT_SEEN(terminal, "Evaluation cancelled\r\n");
    const std::string& seen = terminal.Output();
    EXPECT_EQ(seen.find('\x1b') == std::string::npos, std::string_view(term) != "xterm") << term;
    std::size_t longest = 0, start = 0;
    for (std::size_t k = 0; k <= seen.size(); ++k)
      if (k == seen.size() || seen[k] == '\r' || seen[k] == '\n') {
        std::string piece = seen.substr(start, k - start);
        if (piece.starts_with("\x1b[K")) piece.erase(0, 3);
        if (piece.ends_with("\x1b[K")) piece.resize(piece.size() - 3);
        longest = std::max(longest, piece.size());
        start = k + 1;
      }
    EXPECT_LE(longest, 39u) << term << ": " << seen;
  }
}

TEST_F(Interactive, CtrlCCancelsALongEvaluationAndThePromptComesBack) {
  TTerminal& terminal = Open();
  terminal.Type(":times $7FFFFFFF\r");
  EXPECT_SEEN(terminal, "> ");
  terminal.Type("x+1\r");
  // The progress line shows once the evaluation has run a second.
  EXPECT_SEEN(terminal, " repetitions, ");
  terminal.Type("\x03");
  EXPECT_SEEN(terminal, "Evaluation cancelled\r\n");
  EXPECT_SEEN(terminal, "> ");
  terminal.Type(":times 1\r");
  EXPECT_SEEN(terminal, "> ");
  terminal.Type("2+2\r");
  EXPECT_SEEN(terminal, "4.000\r\n> ");
  // The cancelled line does not count.
  EXPECT_EQ(terminal.EndWithCtrlD(), 0);
}

TEST_F(Interactive, AnUnwritableHistoryWarnsOnceAndTheSessionGoesOn) {
  // A file where the state folder should be: nothing can be made below it.
  const std::string blocker = Home + "/file";
  std::system(("touch '" + blocker + "'").c_str());
  TTerminal& terminal = Open(blocker);
  terminal.Type("1\r");
  EXPECT_SEEN(terminal, "veltrix-cli: cannot write history '" + blocker + "/veltrix/history'");
  EXPECT_SEEN(terminal, "> ");
  terminal.Type("2\r");
  EXPECT_SEEN(terminal, "2.000\r\n> ");
  EXPECT_EQ(terminal.Output().find("cannot write history", terminal.Output().find("2.000")),
            std::string::npos);
  EXPECT_EQ(terminal.EndWithCtrlD(), 0);
}

}  // namespace
