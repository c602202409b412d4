// The file a picture goes to, written whole or not at all. A regular file
// (or one yet to be made) is written as a temporary file in the same folder,
// synced and renamed over it, so that a failed write leaves any earlier file
// as it was and no temporary one; through a symbolic link, the link's target
// is replaced. A special file (a FIFO, a device, or a link to one) is
// written into directly and never replaced. Failures are errno values.
#pragma once

#include <cstddef>
#include <string>

namespace veltrix {

class TPlotFile {
 public:
  explicit TPlotFile(std::string path);
  ~TPlotFile();
  TPlotFile(const TPlotFile&) = delete;
  TPlotFile& operator=(const TPlotFile&) = delete;

  // 0, or why the file cannot be written.
  int Open();
  // The bytes as the file's whole content, then the file put in place; 0,
  // or why not, and then nothing is left behind.
  int Write(const char* data, std::size_t size);
  // Removes the temporary file, if any.
  void Cancel();

 private:
  std::string Path_;
  std::string Target_;     // the file the temporary file replaces
  std::string Temporary_;  // "" when writing directly
  int Fd_ = -1;
};

}  // namespace veltrix
