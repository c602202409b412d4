#include "LineSource.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "IoFailure.h"

namespace veltrix {

TStreamLines::TStreamLines(std::FILE* stream, std::string name)
    : Stream_(stream), Name_(std::move(name)) {}

TStreamLines::~TStreamLines() { std::free(Buffer_); }

TLineSource::TRead TStreamLines::Next(std::string& line) {
  errno = 0;
  // getline keeps NUL bytes and reuses its buffer, so memory stays bounded
  // by the longest line.
  const ssize_t length = ::getline(&Buffer_, &Capacity_, Stream_);
  if (length < 0) {
    if (!std::ferror(Stream_)) return TRead::rdEnd;
    Error_ = errno;
    std::clearerr(Stream_);
    return Error_ == EINTR ? TRead::rdInterrupted : TRead::rdError;
  }
  std::size_t size = static_cast<std::size_t>(length);
  if (size > 0 && Buffer_[size - 1] == '\n') --size;
  line.assign(Buffer_, size);
  return TRead::rdLine;
}

std::string TStreamLines::ErrorMessage() const { return CannotReadMessage(Name_, Error_); }

}  // namespace veltrix
