#include "lib/os/os.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "lib/os/native.h"

namespace fs = std::filesystem;

namespace os {

const errors::Error SkipDir = errors::New("skip this directory");

namespace {

std::string lowerFirst(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

errors::Error codeError(const std::string& op, const std::string& name, const std::error_code& ec) {
  return errors::New(op + " " + name + ": " + lowerFirst(ec.message()));
}

errors::Result<FileInfo> statWith(const std::string& path, bool follow) {
  std::error_code ec;
  fs::path p = nativePath(path);
  fs::file_status st = follow ? fs::status(p, ec) : fs::symlink_status(p, ec);
  const char* op = follow ? "stat" : "lstat";
  if (st.type() == fs::file_type::not_found) {
    return codeError(op, path, std::make_error_code(std::errc::no_such_file_or_directory));
  }
  if (ec) return codeError(op, path, ec);
  FileInfo info;
  info.Name = fromNative(p.filename());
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

// dirOf is the directory part of path, "." when it has none.
std::string dirOf(const std::string& path) {
#ifdef _WIN32
  size_t slash = path.find_last_of("/\\");
#else
  size_t slash = path.rfind('/');
#endif
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// writeWhole writes data over path. touched tells whether the file may have
// lost its old contents (it was opened, so truncated).
errors::Error writeWhole(const std::string& path, std::string_view data, bool& touched) {
  touched = false;
  std::FILE* f = OpenFile(path, "wb");
  if (!f) return SysError("open", path, errno);
  touched = true;
  size_t n = data.empty() ? 0 : std::fwrite(data.data(), 1, data.size(), f);
  int werr = (n != data.size() || std::fflush(f) != 0) ? errno : 0;
  if (std::fclose(f) != 0 && werr == 0) werr = errno;
  if (werr != 0 || n != data.size()) return SysError("write", path, werr != 0 ? werr : EIO);
  return errors::Error();
}

}  // namespace

errors::Error SysError(const std::string& op, const std::string& name, int errnum) {
  return errors::New(op + " " + name + ": " + lowerFirst(std::strerror(errnum)));
}

errors::Result<FileInfo> Stat(const std::string& path) { return statWith(path, true); }
errors::Result<FileInfo> Lstat(const std::string& path) { return statWith(path, false); }

errors::Result<std::string> ReadAll(std::FILE* f, const std::string& name) {
  std::string out;
  char buf[1 << 16];
  for (;;) {
    size_t n = std::fread(buf, 1, sizeof buf, f);
    out.append(buf, n);
    if (n < sizeof buf) {
      if (std::ferror(f)) return SysError("read", name, errno != 0 ? errno : EIO);
      return out;
    }
  }
}

errors::Result<std::string> ReadFile(const std::string& path) {
  std::FILE* f = OpenFile(path, "rb");
  if (!f) return SysError("open", path, errno);
  auto r = ReadAll(f, path);
  std::fclose(f);
  return r;
}

errors::Error RewriteFile(const std::string& path, std::string_view data) {
  std::string old;
  bool existed = false;
  if (std::FILE* f = OpenFile(path, "rb")) {
    auto r = ReadAll(f, path);
    std::fclose(f);
    if (r.err) return r.err;
    old = std::move(r.value);
    existed = true;
  } else if (errno != ENOENT) {
    return SysError("open", path, errno);
  }

  // Keep the old contents on disk until the new ones are safely written,
  // so that not even a crash in between loses them.
  std::string backup;
  if (!old.empty()) {
    auto t = CreateTemp("", "ka-fix-backup");
    if (t.err) {
      // Without a usable temporary directory, keep the copy beside the file.
      auto beside = CreateTemp(dirOf(path), ".ka-fix-backup");
      if (!beside.err) t = std::move(beside);
    }
    if (t.err) return errors::New("saving a copy of " + path + ": " + t.err.message());
    backup = t.value->Name();
    errors::Error err = t.value->Write(old);
    errors::Error cerr = t.value->Close();
    if (!err) err = cerr;
    if (err) {
      Remove(backup);
      return errors::New("saving a copy of " + path + ": " + err.message());
    }
  }

  bool touched = false;
  errors::Error err = writeWhole(path, data, touched);
  if (!err) {
    if (!backup.empty()) Remove(backup);
    return err;
  }
  if (!existed || !touched) {
    if (!backup.empty()) Remove(backup);
    return err;
  }
  bool again = false;
  if (errors::Error rerr = writeWhole(path, old, again); rerr) {
    if (backup.empty()) return err;
    return errors::New(err.message() + "; the old contents are kept in " + backup);
  }
  if (!backup.empty()) Remove(backup);
  return err;
}

errors::Result<std::vector<std::string>> ReadDirNames(const std::string& dir) {
  std::error_code ec;
  std::vector<std::string> names;
  fs::directory_iterator it(nativePath(dir), ec);
  if (ec) return codeError("open", dir, ec);
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    names.push_back(fromNative(it->path().filename()));
  }
  if (ec) return codeError("readdir", dir, ec);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::string join(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  if (!dir.empty() && (dir.back() == '/'
#ifdef _WIN32
                       || dir.back() == '\\'
#endif
                       )) {
    return dir + name;
  }
  return dir + "/" + name;
}

errors::Error walk(const std::string& path, const FileInfo& info, const WalkFunc& fn) {
  errors::Error err = fn(path, &info, errors::Error());
  if (!info.IsDir || err) return err;
  auto names = ReadDirNames(path);
  if (names.err) return fn(path, &info, names.err);
  for (const std::string& name : names.value) {
    std::string sub = join(path, name);
    auto st = Lstat(sub);
    if (st.err) {
      err = fn(sub, nullptr, st.err);
      if (err && err != SkipDir) return err;
      continue;
    }
    err = walk(sub, st.value, fn);
    if (err && !(err == SkipDir && st.value.IsDir)) return err;
  }
  return errors::Error();
}

}  // namespace

errors::Error Walk(const std::string& root, const WalkFunc& fn) {
  auto st = Lstat(root);
  errors::Error err = st.err ? fn(root, nullptr, st.err) : walk(root, st.value, fn);
  return err == SkipDir ? errors::Error() : err;
}

TempFile::~TempFile() { Close(); }

errors::Error TempFile::Write(std::string_view data) {
  if (!f_) return errors::New("write " + name_ + ": file already closed");
  if (data.empty()) return errors::Error();
  size_t n = std::fwrite(data.data(), 1, data.size(), f_);
  if (n != data.size() || std::fflush(f_) != 0) return SysError("write", name_, errno != 0 ? errno : EIO);
  return errors::Error();
}

errors::Error TempFile::Close() {
  if (!f_) return errors::Error();
  int rc = std::fclose(f_);
  f_ = nullptr;
  if (rc != 0) return SysError("close", name_, errno);
  return errors::Error();
}

std::optional<std::string> LookupEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string Getenv(const std::string& name) { return LookupEnv(name).value_or(""); }

}  // namespace os
