// Where a session's lines come from: a stream (a file or standard input that
// is not a terminal), read a line at a time in memory bounded by the longest
// line, or the terminal's line editor (LineEditor.h).
#pragma once

#include <cstdio>
#include <string>

namespace veltrix {

class TLineSource {
 public:
  enum class TRead { rdLine, rdEnd, rdInterrupted, rdError };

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
  // name is what messages call the stream, as the user gave it.
  TStreamLines(std::FILE* stream, std::string name);
  ~TStreamLines() override;
  TStreamLines(const TStreamLines&) = delete;
  TStreamLines& operator=(const TStreamLines&) = delete;

  TRead Next(std::string& line) override;
  std::string ErrorMessage() const override;

 private:
  std::FILE* Stream_;
  std::string Name_;
  char* Buffer_ = nullptr;
  std::size_t Capacity_ = 0;
  int Error_ = 0;
};

}  // namespace veltrix
