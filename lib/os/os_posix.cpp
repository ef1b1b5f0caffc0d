#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "lib/os/native.h"
#include "lib/os/os.h"

namespace os {

std::filesystem::path nativePath(const std::string& name) { return std::filesystem::path(name); }
std::string fromNative(const std::filesystem::path& p) { return p.string(); }

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

errors::Error Remove(const std::string& path) {
  if (std::remove(path.c_str()) != 0) return SysError("remove", path, errno);
  return errors::Error();
}

std::string TempDir() {
  std::string dir = Getenv("TMPDIR");
  return dir.empty() ? "/tmp" : dir;
}

errors::Result<std::unique_ptr<TempFile>> CreateTemp(const std::string& dir, const std::string& prefix) {
  std::string base = dir.empty() ? TempDir() : dir;
  std::string pattern = base + (base.back() == '/' ? "" : "/") + prefix + "XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return SysError("create temporary file", pattern, errno);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    int e = errno;
    close(fd);
    unlink(pattern.c_str());
    return SysError("open", pattern, e);
  }
  return std::unique_ptr<TempFile>(new TempFile(f, pattern));
}

}  // namespace os
