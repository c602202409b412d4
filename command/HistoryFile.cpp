/*
 * Keeps a list of entries in one file that several processes can read and extend at the same time.
 * Read takes a shared lock and Append an exclusive one, and both load the whole file and decode it
 * through Parse. Append usually adds one encoded line at the end; once the file has outgrown its
 * limit, it writes a shortened copy and renames that over the old file. Encoding turns line breaks
 * into escapes, so an entry stays on one line. A failure returns false and leaves its reason in
 * Error_.
 */
#include "HistoryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <utility>

namespace veltrix {

namespace {

constexpr std::string_view Cookie = "_HiStOrY_V2_\n";

// Owns a descriptor; closing it releases the lock taken on it.
class TFile {
 public:
  // Takes a negative descriptor from a failed open too; the caller checks Get() before using it.
  explicit TFile(int fd) : Fd_(fd) {}
  ~TFile() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  // A copy would close the same descriptor twice.
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  int Get() const { return Fd_; }

 private:
  int Fd_;
};

// Waits until the lock is granted, starting again when a signal interrupts the wait. On failure
// errno is left for the caller to report.
bool Lock(int fd, int how) {
  while (::flock(fd, how) != 0)
    if (errno != EINTR) return false;
  return true;
}

// Reads by explicit offset until a read returns nothing, so short reads are joined and the
// descriptor's own position does not move.
bool ReadAll(int fd, std::string& content) {
  content.clear();
  char buffer[16384];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    content.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// The entries of a file's content; false for a file of something else. An
// empty file is an empty history.
bool Parse(std::string_view content, std::vector<std::string>& entries) {
  entries.clear();
  if (content.empty()) return true;
  // The header also passes without its line break, as in a file cut right after it; such a file
  // has no entries.
  if (!content.starts_with(Cookie) && content != Cookie.substr(0, Cookie.size() - 1))
    return false;
  content.remove_prefix(std::min(content.size(), Cookie.size()));
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    const std::string_view line = content.substr(0, end);
    // Blank lines are skipped, and a last line with no line break still counts.
    if (!line.empty()) entries.push_back(DecodeHistoryEntry(line));
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
  }
  return true;
}

// mkdir -p of the folders above path, each new one for the user alone.
void MakeFolders(const std::string& path) {
  // Results are ignored because a folder that exists already fails here too; one that could not be
  // made shows up when the file is opened. "/a/b/c" makes "/a" and "/a/b".
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0700);
}

char Control(char c) { return c == '?' ? '\x7f' : static_cast<char>(c & 0x1f); }

}  // namespace

std::string DefaultHistoryPath() {
  // A relative XDG_STATE_HOME is passed over in favour of HOME. With neither usable the path is
  // empty, which Append refuses.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/veltrix/history";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/veltrix/history";
  return "";
}

std::string EncodeHistoryEntry(std::string_view entry) {
  std::string line;
  line.reserve(entry.size());
  for (const char c : entry) {
    const auto byte = static_cast<unsigned char>(c);
    // Blanks, control bytes, backslash and DEL become a backslash and three octal digits; a space,
    // 32, is written "\040". Bytes above 0x7f pass unchanged, so UTF-8 text stays readable.
    if (byte > ' ' && byte != '\\' && byte != 0x7f) {
      line += c;
      continue;
    }
    line += '\\';
    line += static_cast<char>('0' + (byte >> 6));
    line += static_cast<char>('0' + ((byte >> 3) & 7));
    line += static_cast<char>('0' + (byte & 7));
  }
  return line;
}

std::string DecodeHistoryEntry(std::string_view line) {
  std::string entry;
  entry.reserve(line.size());
  // Reads as a zero byte past the end, so the lookahead below cannot leave the line.
  const auto at = [&line](std::size_t i) { return i < line.size() ? line[i] : '\0'; };
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    const char next = at(i + 1);
    if (c != '\\' || i + 1 == line.size()) {
      entry += c;
      ++i;
    } else if (next >= '0' && next <= '7') {
      int byte = 0;
      std::size_t digits = 0;
      for (; digits < 3 && at(i + 1 + digits) >= '0' && at(i + 1 + digits) <= '7'; ++digits)
        byte = byte * 8 + (at(i + 1 + digits) - '0');
      entry += static_cast<char>(byte);
      i += 1 + digits;
    } else if (next == 'M' && (at(i + 2) == '-' || at(i + 2) == '^') && i + 3 < line.size()) {
      // "\M-a" sets the high bit of 'a' and gives 0xe1; "\M^A" first makes the control byte 1 and
      // gives 0x81.
      const char low = at(i + 2) == '-' ? at(i + 3) : Control(at(i + 3));
      entry += static_cast<char>(static_cast<unsigned char>(low) | 0x80);
      i += 4;
    } else if (next == '^' && i + 2 < line.size()) {
      entry += Control(at(i + 2));
      i += 3;
    } else {
      // The C-style escapes; an escape of no known form stays as written.
      static constexpr std::string_view Letters = "\\ntrbavfsE";
      // Bytes pairs with Letters by index, so both must keep the same order and length.
      static constexpr std::string_view Bytes = "\\\n\t\r\b\a\v\f \x1b";
      const std::size_t k = Letters.find(next);
      if (k != std::string_view::npos) {
        entry += Bytes[k];
      } else if (next != '$') {  // "\$" marks a hidden newline: nothing
        entry += c;
        entry += next;
      }
      i += 2;
    }
  }
  return entry;
}

THistoryFile::THistoryFile(std::string path, std::size_t limit)
    : Path_(std::move(path)), Limit_(limit) {}

bool THistoryFile::Fail(int error) {
  Error_ = std::strerror(error);
  return false;
}

bool THistoryFile::Fail(const char* reason) {
  Error_ = reason;
  return false;
}

bool THistoryFile::Read(std::vector<std::string>& entries) {
  entries.clear();
  Error_.clear();
  const TFile file(::open(Path_.c_str(), O_RDONLY | O_CLOEXEC));
  // A file that does not exist yet is an empty history and counts as success.
  if (file.Get() < 0) return errno == ENOENT || Fail(errno);
  std::string content;
  // Shared: a trim in progress is never seen half done.
  if (!Lock(file.Get(), LOCK_SH) || !ReadAll(file.Get(), content)) return Fail(errno);
  if (!Parse(content, entries)) return Fail("not a history file");
  // Drops the oldest entries, since Append lets the file run past the limit before trimming it.
  if (entries.size() > Limit_)
    entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(Limit_));
  return true;
}

bool THistoryFile::Append(std::string_view entry) {
  Error_.clear();
  if (Path_.empty()) return Fail(ENOENT);
  MakeFolders(Path_);
  // A trim replaces the file: a writer that locked the one replaced tries
  // again on the new one, so no line goes to a file nobody reads.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const TFile file(::open(Path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (file.Get() < 0) return Fail(errno);
    // The destructor of file gives the lock up on every return and before each new attempt.
    if (!Lock(file.Get(), LOCK_EX)) return Fail(errno);
    struct stat held {}, named {};
    if (::fstat(file.Get(), &held) != 0) return Fail(errno);
    if (::stat(Path_.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev)
      continue;

    std::string content;
    std::vector<std::string> entries;
    if (!ReadAll(file.Get(), content)) return Fail(errno);
    if (!Parse(content, entries)) return Fail("not a history file");
    // Only a repeat of the newest entry is dropped; an older equal one does not stop the append.
    if (!entries.empty() && entries.back() == entry) return true;

    // The slack of a tenth spares a rewrite on each append. With a limit of 1000 the file grows to
    // 1100 entries, and the next one cuts it to the newest 1000.
    if (entries.size() + 1 <= Limit_ + Limit_ / 10) {
      // A new file gets its header first; one whose last line was left open gets a line break, or
      // the entry would join that line.
      std::string data = content.empty() ? std::string(Cookie)
                         : content.back() != '\n' ? "\n" : "";
      data += EncodeHistoryEntry(entry);
      data += '\n';
      if (WriteAll(file.Get(), data)) return true;
      const int error = errno;
      // No cut line stays behind to be read as an entry.
      static_cast<void>(::ftruncate(file.Get(), static_cast<off_t>(content.size())));
      return Fail(error);
    }

    entries.emplace_back(entry);
    std::string data(Cookie);
    for (auto it = entries.end() - static_cast<std::ptrdiff_t>(std::min(Limit_, entries.size())); it != entries.end(); ++it)
      data += EncodeHistoryEntry(*it) + '\n';
    // Through a link to the file it names, which is replaced in its folder.
    char resolved[PATH_MAX];
    const std::string target = ::realpath(Path_.c_str(), resolved) != nullptr ? resolved : Path_;
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    std::string temporary = target.substr(0, target.rfind('/') + 1) + ".history.XXXXXX";
    const TFile out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.Get() < 0) return Fail(errno);
    // The data is synced before the rename, so a crash should not leave the history's name on a
    // half-written file.
    if (!WriteAll(out.Get(), data) || ::fsync(out.Get()) != 0 ||
        ::rename(temporary.c_str(), target.c_str()) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      return Fail(error);
    }
    return true;
  }
  return Fail(EAGAIN);
}

}  // namespace veltrix
