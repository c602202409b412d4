/*
 * Exercises the history file on a real file system, each test in a temporary folder of its own.
 * Append writes entries in encoded form and Read decodes them; the tests check both through fresh
 * reader objects and through the raw bytes on disk. The last test forks two processes that append
 * to one file at once, then checks that trimming is the sole reason for a line to be gone.
 */
#include "HistoryFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace veltrix {
namespace {

// Returns the bytes as stored, bypassing Read; a file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is closed at the end of the statement, so the content is on disk when this
// returns. It creates no folders, which is why tests make them first.
void Spill(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

class HistoryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X letters in place, so this must be a writable array and not a pointer
    // to a literal.
    char folder[] = "/tmp/veltrix-history-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    Folder = folder;
    // The two folders in between are left unmade on purpose: the first Append has to create them.
    Path = Folder + "/state/veltrix/history";
  }
  void TearDown() override { std::system(("rm -rf '" + Folder + "'").c_str()); }

  // Opens a new THistoryFile for each call, so the entries come from disk and not from the memory
  // of a writer.
  std::vector<std::string> Entries(std::size_t limit = HistoryLimit) {
    std::vector<std::string> entries;
    THistoryFile file(Path, limit);
    EXPECT_TRUE(file.Read(entries)) << file.Error();
    return entries;
  }

  std::string Folder;
  std::string Path;
};

struct EntryCase {
  const char* written;  // a line as libedit writes it
  std::string entry;
};

// The lines of the first three cases are libedit's own, in the C locale and in
// a UTF-8 one; what this file writes is the octal form of the first.
TEST(HistoryEntry, ReadsEveryFormLibeditWritesAndWritesOctal) {
  // In the second case \M- adds 0x80: C is 0x43 and becomes 0xC3, the closing bracket 0x29 becomes
  // 0xA9, together the UTF-8 form of é. \^A is byte 1 and \^? is 0x7F. An unknown escape such as
  // \q keeps its backslash.
  const EntryCase cases[] = {
      {R"(1\040+\0402\011\134x\040"q"\040$a\040~\040^\040-\040#)",
       "1 + 2\t\\x \"q\" $a ~ ^ - #"},
      {R"(\M-C\M-)t\M-C\M-)\040\^A\^?\040\M^?)", "\xc3\xa9t\xc3\xa9 \x01\x7f \xff"},
      {"\xc3\xa9t\xc3\xa9\\040\\^A", "\xc3\xa9t\xc3\xa9 \x01"},
      {R"(a\012b\nc\tz\s\\)", "a\nb\nc\tz \\"},
      {R"(\7x\$y\q)", "\ax" "y\\q"},  // short octal, hidden mark, unknown escape
      {R"(end\)", "end\\"},
  };
  for (const EntryCase& c : cases) {
    EXPECT_EQ(DecodeHistoryEntry(c.written), c.entry) << c.written;
    EXPECT_EQ(DecodeHistoryEntry(EncodeHistoryEntry(c.entry)), c.entry) << c.written;
  }
  // Several spellings decode to one entry, so encoding can give back the written text just where
  // that is already octal, as in the first case.
  EXPECT_EQ(EncodeHistoryEntry(cases[0].entry), cases[0].written);
  EXPECT_EQ(EncodeHistoryEntry("\xc3\xa9 \x7f"), "\xc3\xa9\\040\\177");
}

TEST_F(HistoryFileTest, AFileOfLibeditReadsAsItsEntriesAndAMissingOneAsNone) {
  EXPECT_TRUE(Entries().empty());
  ASSERT_EQ(std::system(("mkdir -p '" + Folder + "/state/veltrix'").c_str()), 0);
  // The first line is the header, the blank line is skipped, and the last line counts although it
  // has no line end.
  Spill(Path, "_HiStOrY_V2_\nsin(x)\n1\\040+\\0401\n\n:first\\0402");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"sin(x)", "1 + 1", ":first 2"}));
  EXPECT_EQ(Entries(2), (std::vector<std::string>{"1 + 1", ":first 2"}));
}

TEST_F(HistoryFileTest, AppendsMakingTheFileForTheUserAloneAndKeepsARepeatOnce) {
  THistoryFile file(Path);
  // The second "x+1" equals the entry before it and is dropped, yet Append still succeeds. The
  // last one follows another entry and is kept.
  for (const char* entry : {"x+1", "x+1", "a b\\c", "x+1"}) EXPECT_TRUE(file.Append(entry)) << file.Error();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"x+1", "a b\\c", "x+1"}));
  EXPECT_EQ(Slurp(Path), "_HiStOrY_V2_\nx+1\na\\040b\\134c\nx+1\n");
  struct stat info {};
  ASSERT_EQ(::stat(Path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((Folder + "/state/veltrix").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(HistoryFileTest, TrimsToTheNewestEntriesOnceATenthMoreIsHeld) {
  THistoryFile file(Path, 20);
  for (int k = 1; k <= 22; ++k) ASSERT_TRUE(file.Append(std::to_string(k)));
  EXPECT_EQ(Entries(100).size(), 22u);  // the limit and a tenth of it
  // A tenth of 20 is 2, so 22 entries are tolerated. The 23rd passes that mark and cuts the file
  // to its newest 20, which are 4 to 23.
  ASSERT_TRUE(file.Append("23"));
  const std::vector<std::string> entries = Entries(100);
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries.front(), "4");
  EXPECT_EQ(entries.back(), "23");
  EXPECT_EQ(Entries(20).size(), 20u);
}

TEST_F(HistoryFileTest, ACutLastLineIsEndedBeforeTheNextEntry) {
  ASSERT_EQ(std::system(("mkdir -p '" + Folder + "/state/veltrix'").c_str()), 0);
  Spill(Path, "_HiStOrY_V2_\nold");
  THistoryFile file(Path);
  // Without the added line end the file would hold the single entry "oldnew".
  ASSERT_TRUE(file.Append("new"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"old", "new"}));
}

TEST_F(HistoryFileTest, AFileOfSomethingElseIsNeitherReadNorWritten) {
  ASSERT_EQ(std::system(("mkdir -p '" + Folder + "/state/veltrix'").c_str()), 0);
  Spill(Path, "my notes\n");
  THistoryFile file(Path);
  // The old content shows that a failed Read empties the vector too.
  std::vector<std::string> entries{"stale"};
  EXPECT_FALSE(file.Read(entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(file.Error(), "not a history file");
  EXPECT_FALSE(file.Append("1+1"));
  EXPECT_EQ(file.Error(), "not a history file");
  EXPECT_EQ(Slurp(Path), "my notes\n");
}

TEST_F(HistoryFileTest, AFolderThatCannotBeMadeFailsWithTheSystemsReason) {
  Spill(Folder + "/state", "a file where the folder should be");
  THistoryFile file(Path);
  EXPECT_FALSE(file.Append("1"));
  EXPECT_EQ(file.Error(), "Not a directory");
}

// Two processes append at once, each its own numbered lines. Whatever the
// trims dropped, the lines of each writer that remain are its newest ones,
// in order and without a gap, and the file holds the newest of all: every
// line without trims.
class ConcurrentWriters : public HistoryFileTest,
                          public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ConcurrentWriters, LoseNoLineOfEachOther) {
  const std::size_t limit = GetParam();
  constexpr int Lines = 400;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> writers;
  for (const char* name : {"A", "B"}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      char byte = 0;
      ::close(go[1]);
      // Read returns 0 once every write end is closed, so the child must first close its own copy
      // or it would wait forever. Leaving by _exit keeps it out of the parent's test run.
      if (::read(go[0], &byte, 1) != 0) ::_exit(3);  // both start when the pipe closes
      THistoryFile file(Path, limit);
      for (int k = 1; k <= Lines; ++k)
        if (!file.Append(std::string(name) + " " + std::to_string(k))) ::_exit(1);
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  const std::vector<std::string> entries = Entries(10 * limit);
  const std::size_t total = 2 * Lines;
  // A trim drops limit/10 + 1 entries at a time: for limit 100, 700 % 11 = 7, so 107 of the 800
  // remain. If total is below the limit the unsigned difference wraps, but the sum is still at
  // least the limit and min picks total.
  EXPECT_EQ(entries.size(), std::min<std::size_t>(total, limit + (total - limit) % (limit / 10 + 1)))
      << "the trims keep the limit, then a tenth more at most";
  std::vector<int> last(2, 0), count(2, 0);
  for (const std::string& entry : entries) {
    const int writer = entry[0] == 'A' ? 0 : 1;
    const int k = std::stoi(entry.substr(2));
    // Numbers start at 1, so 0 means no line seen yet; the first one left may be any number after
    // a trim.
    if (last[writer] != 0) {
      EXPECT_EQ(k, last[writer] + 1) << entry;
    }
    last[writer] = k;
    ++count[writer];
  }
  for (int writer = 0; writer < 2; ++writer) {
    // A writer that finished early may have lost all its lines to trims, which is allowed only
    // above the limit.
    if (count[writer] > 0 || total <= limit) {
      EXPECT_EQ(last[writer], Lines) << writer;
    }
  }
  EXPECT_EQ(count[0] + count[1], static_cast<int>(entries.size()));
}

// The limit of 100 forces many trims among the 800 lines.
INSTANTIATE_TEST_SUITE_P(HistoryFile, ConcurrentWriters,
                         ::testing::Values(std::size_t{HistoryLimit}, std::size_t{100}));

}  // namespace
}  // namespace veltrix
