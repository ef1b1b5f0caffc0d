#include "lib/os/os.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lib/os/native.h"

namespace os {

const errors::Error SkipDir = errors::New("skip this directory");

namespace {

std::string lowerFirst(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

// dirOf is the directory part of path, "." when it has none.
std::string dirOf(const std::string& path) {
  size_t slash = std::string::npos;
  for (size_t i = 0; i < path.size(); i++) {
    if (IsPathSeparator(path[i])) slash = i;
  }
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

}  // namespace

errors::Error tooLarge(const std::string& name) {
  return errors::New("read " + name + ": file too large for this program");
}

errors::Error SysError(const std::string& op, const std::string& name, int errnum) {
  return errors::New(op + " " + name + ": " + lowerFirst(std::strerror(errnum)));
}

errors::Result<FileInfo> Stat(const std::string& path) { return statPath(path, true); }
errors::Result<FileInfo> Lstat(const std::string& path) { return statPath(path, false); }

bool IsPathSeparator(char c) {
  return c == '/' || c == PathSeparator;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
#ifdef _WIN32
  if (last == ':' && dir.size() == 2) return dir + name;
#endif
  if (IsPathSeparator(last)) return dir + name;
  return dir + PathSeparator + name;
}

errors::Error readAllInto(std::FILE* f, const std::string& name, std::string& out) {
  char buf[1 << 16];
  for (;;) {
    errno = 0;
    size_t n = std::fread(buf, 1, sizeof buf, f);
    // More than this build can hold is a clear error, not an exception.
    if (n > out.max_size() - out.size()) return tooLarge(name);
    out.append(buf, n);
    if (n < sizeof buf) {
      if (std::ferror(f)) return SysError("read", name, errno != 0 ? errno : EIO);
      return errors::Error();
    }
  }
}

errors::Result<std::string> ReadAll(std::FILE* f, const std::string& name) {
  std::string out;
  if (errors::Error err = readAllInto(f, name, out); err) return err;
  return out;
}

errors::Result<std::string> ReadFile(const std::string& path) { return readFile(path); }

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
  auto names = listDir(dir);
  if (!names.err) std::sort(names.value.begin(), names.value.end());
  return names;
}

namespace {

std::string join(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  return JoinPath(dir, name);
}

// entryInfo is the status of the entry name of dir, at path, or only its
// kind when that is all the walk wants and the listing gave it.
errors::Result<FileInfo> entryInfo(const std::string& path, const dirEntry& e, WalkInfo want) {
  if (want == WalkInfo::Status || !e.known) return Lstat(path);
  FileInfo info;
  info.Name = e.name;
  info.IsDir = e.isDir;
  info.IsRegular = e.isRegular;
  info.IsSymlink = e.isSymlink;
  return info;
}

errors::Error walk(const std::string& path, const FileInfo& info, const WalkFunc& fn, WalkInfo want) {
  errors::Error err = fn(path, &info, errors::Error());
  if (!info.IsDir || err) return err;
  auto entries = listDirKinds(path);
  if (entries.err) return fn(path, &info, entries.err);
  std::sort(entries.value.begin(), entries.value.end(),
            [](const dirEntry& a, const dirEntry& b) { return a.name < b.name; });
  for (const dirEntry& e : entries.value) {
    std::string sub = join(path, e.name);
    auto st = entryInfo(sub, e, want);
    if (st.err) {
      err = fn(sub, nullptr, st.err);
      if (err && err != SkipDir) return err;
      continue;
    }
    err = walk(sub, st.value, fn, want);
    if (err && !(err == SkipDir && st.value.IsDir)) return err;
  }
  return errors::Error();
}

}  // namespace

errors::Error Walk(const std::string& root, const WalkFunc& fn, WalkInfo want) {
  auto st = Lstat(root);
  errors::Error err = st.err ? fn(root, nullptr, st.err) : walk(root, st.value, fn, want);
  return err == SkipDir ? errors::Error() : err;
}

TempFile::~TempFile() { Close(); }

errors::Error TempFile::Write(std::string_view data) {
  if (!f_) return errors::New("write " + name_ + ": file already closed");
  if (data.empty()) return errors::Error();
  errno = 0;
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

std::string Getenv(const std::string& name) { return LookupEnv(name).value_or(""); }

}  // namespace os
