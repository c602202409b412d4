// Where a session's lines come from: a file descriptor (a file or standard
// input that is not a terminal), read a line at a time in memory bounded by
// the longest line, or the terminal's line editor (LineEditor.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace veltrix {

class TLineSource {
 public:
  // rdOutOfMemory: the line did not fit in memory; it is skipped, and the
  // next call reads the line after it.
  enum class TRead { rdLine, rdEnd, rdInterrupted, rdError, rdOutOfMemory };

  virtual ~TLineSource() = default;
  // The next line without its line break.
  virtual TRead Next(std::string& line) = 0;
  // Why rdError: "cannot read FILE: REASON" (IoFailure.h).
  virtual std::string ErrorMessage() const = 0;
  // A person at a terminal: Ctrl-C there clears the line and cancels only
  // the line it interrupts.
  virtual bool Interactive() const { return false; }
};

class TStreamLines final : public TLineSource {
 public:
  // name is what messages call the stream; beforeWait runs before a read
  // that may block (a pipe or a terminal with nothing to read yet).
  TStreamLines(int fd, std::string name, std::function<void()> beforeWait = {});

  TRead Next(std::string& line) override;
  std::string ErrorMessage() const override;

 private:
  // Refills the buffer; 0 at the end of input, errno on a failed read.
  int Fill(bool& ended);

  int Fd_;
  std::string Name_;
  std::function<void()> BeforeWait_;
  bool MayBlock_;
  std::vector<char> Buffer_;
  std::size_t Begin_ = 0, End_ = 0;
  std::string Partial_;     // the line read so far, kept across an interrupted read
  bool Skipping_ = false;   // the rest of a line that did not fit in memory
  int Error_ = 0;
};

// All of a descriptor's bytes into text; 0, or the errno of a failed read
// (text is then left empty). Throws std::bad_alloc when they do not fit.
int ReadWhole(int fd, std::string& text);

}  // namespace veltrix
