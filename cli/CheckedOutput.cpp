/*
 * Text gathers in one fixed buffer, and WriteAll is the only place that calls write(2); Flush uses
 * it for the buffer and xsputn for a text too long to fit. Error_ starts at 0 and is set once,
 * which turns later calls into quick failures. Before_ is not owned and must outlive this object,
 * since the destructor may still flush it.
 */
#include "CheckedOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veltrix {

namespace {

constexpr std::size_t BufferSize = 64 * 1024;

}  // namespace

TCheckedOutput::TCheckedOutput(int fd, std::string name, bool holdBack, TCheckedOutput* before)
    : Fd_(fd), Name_(std::move(name)), HoldBack_(holdBack), Before_(before), Buffer_(BufferSize) {
  setp(Buffer_.data(), Buffer_.data() + Buffer_.size());
}

TCheckedOutput::~TCheckedOutput() { Flush(); }

bool TCheckedOutput::WriteAll(const char* text, std::size_t size) {
  if (Failed()) return false;
  // A failure of the other buffer stays in its own Error_ and does not stop this write.
  if (Before_ != nullptr) Before_->Flush();
  while (size > 0) {
    const ssize_t n = ::write(Fd_, text, size);
    if (n < 0 && errno == EINTR) continue;  // Ctrl-C is seen by the cancel token, not here
    if (n <= 0) {
      // A write that returns 0 sets no errno, and Error_ must not stay 0 or Failed() would miss
      // it.
      Error_ = n < 0 ? errno : EIO;
      return false;
    }
    text += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool TCheckedOutput::Flush() {
  const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  // The pointers are reset before the write, so text that fails is dropped and not tried again.
  setp(Buffer_.data(), Buffer_.data() + Buffer_.size());
  if (size > 0) WriteAll(Buffer_.data(), size);
  return !Failed();
}

TCheckedOutput::int_type TCheckedOutput::overflow(int_type c) {
  if (!Flush()) return traits_type::eof();
  // A call with eof asks for room only, so there is no character to store.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize TCheckedOutput::xsputn(const char* text, std::streamsize count) {
  if (Failed()) return 0;
  const auto size = static_cast<std::size_t>(count);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(count));
    return count;
  }
  // What the buffer holds goes first; a text longer than the buffer goes
  // straight after it.
  if (!Flush()) return 0;
  if (size > Buffer_.size()) return WriteAll(text, size) ? count : 0;
  std::memcpy(pptr(), text, size);
  pbump(static_cast<int>(count));
  return count;
}

int TCheckedOutput::sync() {
  if (HoldBack_) return Failed() ? -1 : 0;
  return Flush() ? 0 : -1;
}

bool SameFile(int fd1, int fd2) {
  struct stat a {}, b {};
  return ::fstat(fd1, &a) == 0 && ::fstat(fd2, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace veltrix
