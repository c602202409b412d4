/*
 * Open picks one of two routes, and Write later tells them apart by whether Temporary_ is empty: a
 * special file is opened itself, anything else gets a temporary file beside Target_. Write needs a
 * successful Open first and uses up the descriptor, so another Write needs another Open. Cancel
 * drops whatever is pending; the destructor and a repeated Open both rely on it.
 */
#include "PlotFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace veltrix {

TPlotFile::TPlotFile(std::string path) : Path_(std::move(path)) {}

TPlotFile::~TPlotFile() { Cancel(); }

int TPlotFile::Open() {
  Cancel();
  struct stat status {};
  const bool exists = stat(Path_.c_str(), &status) == 0;  // of a link's target
  if (exists && S_ISDIR(status.st_mode)) return EISDIR;
  if (exists && !S_ISREG(status.st_mode)) {
    Fd_ = open(Path_.c_str(), O_WRONLY | O_CLOEXEC);
    return Fd_ < 0 ? errno : 0;
  }
  Target_ = Path_;
  if (exists) {
    char resolved[PATH_MAX];
    // rename would replace a link itself, so the temporary file must aim at the resolved path.
    if (realpath(Path_.c_str(), resolved) != nullptr) Target_ = resolved;
  }
  const std::size_t slash = Target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : Target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? Target_ : Target_.substr(slash + 1);
  // Same folder, since rename cannot cross file systems: "out/a.png" gives "out/.a.png.XXXXXX".
  std::string temporary = folder + "." + name + ".XXXXXX";
  Fd_ = mkostemp(temporary.data(), O_CLOEXEC);
  if (Fd_ < 0) return errno;
  Temporary_ = temporary;
  // The new file keeps the old one's permissions, or takes those a new file gets.
  mode_t mode = 0;
  if (exists) {
    mode = status.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once; 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(Fd_, mode) != 0) {
    // Saved first, because close and unlink in Cancel may change errno.
    const int error = errno;
    Cancel();
    return error;
  }
  return 0;
}

int TPlotFile::Write(const char* data, std::size_t size) {
  if (Fd_ < 0) return EBADF;
  int error = 0;
  // write may take only part of the bytes, so the loop resumes at done; an interrupted call is
  // simply retried.
  for (std::size_t done = 0; done < size && error == 0;) {
    const ssize_t n = write(Fd_, data + done, size - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      error = errno;
    else if (n == 0)
      error = EIO;
  }
  // A file system may report a failed write only when the data reach the disk.
  if (error == 0 && !Temporary_.empty() && fsync(Fd_) != 0) error = errno;
  if (close(Fd_) != 0 && error == 0) error = errno;
  Fd_ = -1;
  if (error == 0 && !Temporary_.empty() && rename(Temporary_.c_str(), Target_.c_str()) != 0) error = errno;
  if (error != 0 && !Temporary_.empty()) unlink(Temporary_.c_str());
  Temporary_.clear();
  return error;
}

void TPlotFile::Cancel() {
  if (Fd_ >= 0) close(Fd_);
  Fd_ = -1;
  if (!Temporary_.empty()) unlink(Temporary_.c_str());
  Temporary_.clear();
}

}  // namespace veltrix
