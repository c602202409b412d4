// A full file system, without privileges: preloaded into a program, it makes
// write() to files under VELTRIX_FULL_DIR fail with ENOSPC once
// VELTRIX_FULL_AFTER bytes have gone to them (0 when unset). Other files and
// streams are written as usual.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long Written = 0;

bool UnderFullFolder(int fd) {
  const char* folder = std::getenv("VELTRIX_FULL_DIR");
  if (folder == nullptr || *folder == '\0') return false;
  char link[64], path[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return std::strncmp(path, folder, std::strlen(folder)) == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  using TWrite = ssize_t (*)(int, const void*, size_t);
  static const TWrite real = reinterpret_cast<TWrite>(dlsym(RTLD_NEXT, "write"));
  if (!UnderFullFolder(fd)) return real(fd, data, size);
  const char* after = std::getenv("VELTRIX_FULL_AFTER");
  const long long room = (after != nullptr ? std::atoll(after) : 0) - Written;
  if (room <= 0) {
    errno = ENOSPC;
    return -1;
  }
  if (static_cast<long long>(size) > room) size = static_cast<size_t>(room);
  const ssize_t n = real(fd, data, size);
  if (n > 0) Written += n;
  return n;
}
