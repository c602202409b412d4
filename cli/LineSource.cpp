/*
 * Cuts a descriptor's bytes into lines, and can also read a descriptor whole. Next searches the
 * unread part of Buffer_, from Begin_ to End_, for a line break, collects the pieces in Partial_
 * and calls Fill when the buffer is used up. From "ab\ncd" it gives ab, then keeps cd in Partial_
 * until more input or the end completes it.
 */
#include "LineSource.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "Interrupt.h"
#include "IoFailure.h"

namespace veltrix {

namespace {

constexpr std::size_t ReadSize = 64 * 1024;

// A regular file never makes a read wait; a pipe, a socket or a terminal may.
bool MayBlock(int fd) {
  struct stat info {};
  // If fstat fails, the descriptor counts as one that may block, at the cost of a poll before each
  // read.
  return ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
}

bool Readable(int fd) {
  struct pollfd ready {fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) > 0;
}

// Waits until fd has input, its end or a fault for read to report, polling
// for a Ctrl-C every tenth of a second; EINTR when one came.
int AwaitInput(int fd) {
  for (;;) {
    if (InterruptRequested()) return EINTR;
    struct pollfd ready {fd, POLLIN, 0};
    const int n = ::poll(&ready, 1, 100);
    // The token is asked again after the poll, so a Ctrl-C that came during it wins over input
    // that is ready.
    if (n > 0 || (n < 0 && errno != EINTR)) return InterruptRequested() ? EINTR : 0;
  }
}

}  // namespace

TStreamLines::TStreamLines(int fd, std::string name, std::function<void()> beforeWait)
    : Fd_(fd), Name_(std::move(name)), BeforeWait_(std::move(beforeWait)), MayBlock_(MayBlock(fd)),
      Buffer_(ReadSize) {}

int TStreamLines::Fill(bool& ended) {
  if (BeforeWait_ && MayBlock_ && !Readable(Fd_)) BeforeWait_();
  if (MayBlock_)
    if (const int error = AwaitInput(Fd_); error != 0) return error;
  const ssize_t n = ::read(Fd_, Buffer_.data(), Buffer_.size());
  if (n < 0) return errno;
  Begin_ = 0;
  End_ = static_cast<std::size_t>(n);
  ended = n == 0;
  return 0;
}

TLineSource::TRead TStreamLines::Next(std::string& line) {
  for (;;) {
    if (Begin_ == End_) {
      bool ended = false;
      if (const int error = Fill(ended); error != 0) {
        if (error == EINTR) return TRead::rdInterrupted;
        // Nothing is answered from a line that was cut short.
        Error_ = error;
        Partial_.clear();
        return TRead::rdError;
      }
      if (ended) {
        // A last line without a line break is still returned, unless it is the rest of one being
        // skipped.
        if (Skipping_ || Partial_.empty()) return TRead::rdEnd;
        line.swap(Partial_);
        Partial_.clear();
        return TRead::rdLine;
      }
    }
    const char* begin = Buffer_.data() + Begin_;
    const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', End_ - Begin_));
    const std::size_t size = newline != nullptr ? static_cast<std::size_t>(newline - begin)
                                                : End_ - Begin_;
    Begin_ += size + (newline != nullptr ? 1 : 0);
    if (Skipping_) {
      Skipping_ = newline == nullptr;
      continue;
    }
    try {
      Partial_.append(begin, size);
    } catch (const std::bad_alloc&) {
      // The swap gives the memory back, which clear need not do. Begin_ is already past this
      // piece, so skipping goes on behind it, and only if the line break has not been seen yet.
      std::string().swap(Partial_);
      Skipping_ = newline == nullptr;
      return TRead::rdOutOfMemory;
    }
    if (newline != nullptr) {
      line.swap(Partial_);
      Partial_.clear();
      return TRead::rdLine;
    }
  }
}

std::string TStreamLines::ErrorMessage() const { return CannotReadMessage(Name_, Error_); }

int ReadWhole(int fd, std::string& text) {
  text.clear();
  char buffer[ReadSize];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      // A signal does not end this read, whereas Next reports it as rdInterrupted.
      if (errno == EINTR) continue;
      // Saved first, because releasing the text may change errno.
      const int error = errno;
      std::string().swap(text);
      return error;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace veltrix
