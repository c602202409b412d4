// An output stream buffer on a file descriptor whose every write(2) is
// checked: the first failure is kept (its errno), everything after it is
// dropped, and the stream that uses the buffer goes bad, so that the run can
// end with "cannot write OUTPUT: REASON" (IoFailure.h). A closed pipe still
// ends the process by SIGPIPE, as every filter does.
//
// Held back, a flush of the stream (the writers flush after each answer)
// leaves the text in the buffer until it is full or Flush() is called: one
// write(2) for many answers into a file or a pipe. The caller flushes before
// each read that may block, so that a coprocess sees every answer before it
// sends its next line. A buffer may write another one out first (standard
// error after standard output when both go to one file), so that their lines
// keep their order.
#pragma once

#include <streambuf>
#include <string>
#include <vector>

namespace veltrix {

class TCheckedOutput final : public std::streambuf {
 public:
  TCheckedOutput(int fd, std::string name, bool holdBack, TCheckedOutput* before = nullptr);
  ~TCheckedOutput() override;
  TCheckedOutput(const TCheckedOutput&) = delete;
  TCheckedOutput& operator=(const TCheckedOutput&) = delete;

  // Writes out what the buffer holds; false once any write has failed.
  bool Flush();
  void SetHoldBack(bool holdBack) { HoldBack_ = holdBack; }

  bool Failed() const { return Error_ != 0; }
  int Error() const { return Error_; }  // errno of the first failed write
  const std::string& Name() const { return Name_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool WriteAll(const char* text, std::size_t size);

  int Fd_;
  std::string Name_;
  bool HoldBack_;
  TCheckedOutput* Before_;
  std::vector<char> Buffer_;
  int Error_ = 0;
};

// Whether two descriptors are one open file (2>&1), whose lines must
// therefore go out in the order they were written.
bool SameFile(int fd1, int fd2);

}  // namespace veltrix
