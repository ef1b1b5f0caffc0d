#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "lib/os/native.h"
#include "lib/os/os.h"

namespace fs = std::filesystem;

namespace os {

const char PathSeparator = '/';

namespace {

errors::Error codeError(const std::string& op, const std::string& name, const std::error_code& ec) {
  std::string why = ec.message();
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  return errors::New(op + " " + name + ": " + why);
}

}  // namespace

errors::Result<FileInfo> statPath(const std::string& path, bool follow) {
  // One call gives the type, the permissions and the size.
  struct stat st;
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
    return SysError(follow ? "stat" : "lstat", path, errno);
  }
  FileInfo info;
  size_t slash = path.rfind('/');
  info.Name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (info.Name.empty()) info.Name = path;
  info.IsDir = S_ISDIR(st.st_mode);
  info.IsRegular = S_ISREG(st.st_mode);
  info.IsSymlink = S_ISLNK(st.st_mode);
  info.Mode = static_cast<uint32_t>(st.st_mode) & 07777u;
  if (info.IsRegular) info.Size = static_cast<int64_t>(st.st_size);
  return info;
}

errors::Result<std::string> readFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SysError("open", path, errno);
  struct closer {
    int fd;
    ~closer() { ::close(fd); }
  } c{fd};

  // The size known beforehand is read straight into the text, without
  // growing it step by step; reading on to the end takes what was added
  // since, or what a file without a size (a pipe, say) holds.
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    if (static_cast<uint64_t>(st.st_size) > out.max_size()) return tooLarge(path);
    out.resize(static_cast<size_t>(st.st_size));
  }
  size_t n = 0;
  char probe[1 << 16];
  for (;;) {
    char* dst = n < out.size() ? out.data() + n : probe;
    size_t room = n < out.size() ? out.size() - n : sizeof probe;
    ssize_t r = ::read(fd, dst, room);
    if (r < 0) {
      if (errno == EINTR) continue;
      return SysError("read", path, errno);
    }
    if (r == 0) break;
    size_t got = static_cast<size_t>(r);
    if (dst == probe) {
      if (got > out.max_size() - out.size()) return tooLarge(path);
      out.append(probe, got);
    }
    n += got;
  }
  out.resize(n);
  return out;
}

errors::Result<std::vector<std::string>> listDir(const std::string& dir) {
  std::error_code ec;
  std::vector<std::string> names;
  fs::directory_iterator it(fs::path(dir), ec);
  if (ec) return codeError("open", dir, ec);
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) return codeError("readdir", dir, ec);
  return names;
}

errors::Result<std::vector<dirEntry>> listDirKinds(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return SysError("open", dir, errno);
  std::vector<dirEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d.get());
    if (e == nullptr) {
      if (errno != 0) return SysError("readdir", dir, errno);
      return entries;
    }
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    dirEntry entry;
    entry.name = name;
#ifdef DT_UNKNOWN
    // Some file systems leave the kind unknown; the walk then asks.
    entry.known = e->d_type != DT_UNKNOWN;
    entry.isDir = e->d_type == DT_DIR;
    entry.isRegular = e->d_type == DT_REG;
    entry.isSymlink = e->d_type == DT_LNK;
#endif
    entries.push_back(std::move(entry));
  }
}

errors::Error writeWhole(const std::string& path, std::string_view data, bool& touched) {
  touched = false;
  std::FILE* f = OpenFile(path, "wb");
  if (!f) return SysError("open", path, errno);
  touched = true;
  errno = 0;
  size_t n = data.empty() ? 0 : std::fwrite(data.data(), 1, data.size(), f);
  int werr = (n != data.size() || std::fflush(f) != 0) ? errno : 0;
  if (std::fclose(f) != 0 && werr == 0) werr = errno;
  if (werr != 0 || n != data.size()) return SysError("write", path, werr != 0 ? werr : EIO);
  return errors::Error();
}

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

errors::Error Remove(const std::string& path) {
  if (std::remove(path.c_str()) != 0) return SysError("remove", path, errno);
  return errors::Error();
}

int NumCPU() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

void HoldFreedMemory() {
#if defined(__GLIBC__)
  // Free memory at the top of a heap is given back only past this much.
  // Setting it also fixes the size from which blocks are mapped one by one
  // (and unmapped when freed), which the allocator would otherwise raise
  // as such blocks are freed: left at its default, every buffer of a file
  // of more than some 100 KB would be mapped and faulted in afresh. Mapped
  // from 4 MiB, large files still give their memory back at once.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

std::optional<std::string> LookupEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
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
