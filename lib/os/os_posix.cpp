#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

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
  std::error_code ec;
  fs::path p(path);
  fs::file_status st = follow ? fs::status(p, ec) : fs::symlink_status(p, ec);
  const char* op = follow ? "stat" : "lstat";
  if (st.type() == fs::file_type::not_found) {
    return codeError(op, path, std::make_error_code(std::errc::no_such_file_or_directory));
  }
  if (ec) return codeError(op, path, ec);
  FileInfo info;
  info.Name = p.filename().string();
  if (info.Name.empty()) info.Name = path;
  info.IsDir = st.type() == fs::file_type::directory;
  info.IsRegular = st.type() == fs::file_type::regular;
  info.IsSymlink = st.type() == fs::file_type::symlink;
  info.Mode = static_cast<uint32_t>(st.permissions()) & 07777u;
  if (info.IsRegular) {
    uintmax_t n = fs::file_size(p, ec);
    if (!ec) info.Size = static_cast<int64_t>(n);
  }
  return info;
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
