#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "lib/os/native.h"
#include "lib/os/os.h"
#include "lib/os/win.h"

namespace os {

const char PathSeparator = '\\';

std::wstring widen(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string narrow(const std::wstring& w) {
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring winPath(const std::string& path) {
  std::wstring w = widen(path);
  // Directories must leave room for a file name of 8.3 characters.
  if (w.size() < MAX_PATH - 12 || w.rfind(L"\\\\?\\", 0) == 0 || w.rfind(L"\\\\.\\", 0) == 0) return w;
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return w;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return w;
  full.resize(n);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

int errnoOf(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_CRC:
      return EIO;
  }
  return 0;
}

errors::Error winError(const std::string& op, const std::string& name, unsigned long code) {
  if (int e = errnoOf(code); e != 0) return SysError(op, name, e);
  return errors::New(op + " " + name + ": windows error " + std::to_string(code));
}

namespace {

bool isLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// lastElement is the name a status carries: the path's last element, or
// the path itself when it has none (a drive, a root).
std::string lastElement(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && IsPathSeparator(path[end - 1])) end--;
  size_t start = end;
  while (start > 0 && !IsPathSeparator(path[start - 1]) && path[start - 1] != ':') start--;
  if (start == end) return path;
  return path.substr(start, end - start);
}

FileInfo infoOf(const std::string& path, DWORD attrs, DWORD sizeHigh, DWORD sizeLow) {
  FileInfo info;
  info.Name = lastElement(path);
  info.IsDir = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.IsRegular = !info.IsDir && (attrs & FILE_ATTRIBUTE_DEVICE) == 0;
  info.Mode = (attrs & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  if (info.IsDir) info.Mode |= 0111;
  if (info.IsRegular) info.Size = static_cast<int64_t>((static_cast<uint64_t>(sizeHigh) << 32) | sizeLow);
  return info;
}

}  // namespace

errors::Result<FileInfo> statPath(const std::string& path, bool follow) {
  const char* op = follow ? "stat" : "lstat";
  std::wstring w = winPath(path);
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &a)) return winError(op, path, GetLastError());
  if ((a.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return infoOf(path, a.dwFileAttributes, a.nFileSizeHigh, a.nFileSizeLow);
  }
  if (!follow) {
    // Only links and junctions count as links; other reparse points (files
    // kept elsewhere, for one) are what they look like.
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(w.c_str(), &fd);
    bool link = h != INVALID_HANDLE_VALUE && isLinkTag(fd.dwReserved0);
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    FileInfo info = infoOf(path, a.dwFileAttributes, a.nFileSizeHigh, a.nFileSizeLow);
    if (link) {
      info.IsSymlink = true;
      info.IsDir = info.IsRegular = false;
      info.Size = 0;
    }
    return info;
  }
  HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return winError(op, path, GetLastError());
  BY_HANDLE_FILE_INFORMATION bh;
  BOOL ok = GetFileInformationByHandle(h, &bh);
  DWORD code = GetLastError();
  CloseHandle(h);
  if (!ok) return winError(op, path, code);
  return infoOf(path, bh.dwFileAttributes, bh.nFileSizeHigh, bh.nFileSizeLow);
}

errors::Result<std::vector<dirEntry>> listDirKinds(const std::string& dir) {
  // The kinds that matter here, links among them, need more than the
  // listing holds: the walk reads each entry's status.
  auto names = listDir(dir);
  if (names.err) return names.err;
  std::vector<dirEntry> entries;
  entries.reserve(names.value.size());
  for (std::string& n : names.value) {
    dirEntry e;
    e.name = std::move(n);
    entries.push_back(std::move(e));
  }
  return entries;
}

errors::Result<std::string> readFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenFile(path, "rb"), std::fclose);
  if (!f) return SysError("open", path, errno);
  std::string out;
  // The size known beforehand saves growing the text step by step, which
  // would need up to twice the memory.
  auto st = Stat(path);
  if (!st.err && st.value.IsRegular && st.value.Size > 0) {
    if (static_cast<uint64_t>(st.value.Size) > out.max_size()) return tooLarge(path);
    out.reserve(static_cast<size_t>(st.value.Size));
  }
  if (errors::Error err = readAllInto(f.get(), path, out); err) return err;
  return out;
}

errors::Result<std::vector<std::string>> listDir(const std::string& dir) {
  std::wstring pattern = winPath(JoinPath(dir, "*"));
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> names;
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // A drive's root holds no "." entry, so may list as nothing at all.
    if (code == ERROR_FILE_NOT_FOUND) return names;
    return winError("open", dir, code);
  }
  do {
    std::wstring n = fd.cFileName;
    if (n != L"." && n != L"..") names.push_back(narrow(n));
  } while (FindNextFileW(h, &fd));
  DWORD code = GetLastError();
  FindClose(h);
  if (code != ERROR_NO_MORE_FILES) return winError("readdir", dir, code);
  return names;
}

// The file is opened without losing its attributes or links, truncated,
// and written with the system's calls, so that a failure comes with the
// system's own cause (a full disk, say).
errors::Error writeWhole(const std::string& path, std::string_view data, bool& touched) {
  touched = false;
  std::wstring w = winPath(path);
  // A read-only file is refused here too: not every file system behind the
  // system calls enforces the attribute.
  DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) != 0) {
    return winError("open", path, ERROR_ACCESS_DENIED);
  }
  HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return winError("open", path, GetLastError());
  touched = true;
  DWORD code = 0;
  if (!SetEndOfFile(h)) code = GetLastError();
  size_t done = 0;
  while (code == 0 && done < data.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 24));
    DWORD n = 0;
    if (!::WriteFile(h, data.data() + done, chunk, &n, nullptr)) {
      code = GetLastError();
    } else if (n == 0) {
      code = ERROR_DISK_FULL;
    }
    done += n;
  }
  if (!CloseHandle(h) && code == 0) code = GetLastError();
  if (code != 0) return winError("write", path, code);
  return errors::Error();
}

// Reading and writing open through the system's call, so that a failure
// has the system's own cause behind errno (a name that cannot exist is
// not found, as elsewhere); other modes go to the C library.
std::FILE* OpenFile(const std::string& path, const char* mode) {
  std::string m = mode;
  bool reading = m == "rb" || m == "r";
  if (!reading && m != "wb" && m != "w") return _wfopen(winPath(path).c_str(), widen(mode).c_str());
  HANDLE h = reading ? CreateFileW(winPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                     : CreateFileW(winPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    int e = errnoOf(GetLastError());
    errno = e != 0 ? e : EACCES;
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), (reading ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, reading ? "rb" : "wb");
  if (!f) _close(fd);
  return f;
}

errors::Error Remove(const std::string& path) {
  std::wstring w = winPath(path);
  if (DeleteFileW(w.c_str())) return errors::Error();
  DWORD code = GetLastError();
  if (RemoveDirectoryW(w.c_str())) return errors::Error();
  return winError("remove", path, code);
}

int NumCPU() {
  DWORD_PTR process = 0, system = 0;
  int n = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    for (; process != 0; process &= process - 1) n++;
  }
  return n > 0 ? n : 1;
}

void HoldFreedMemory() {}

std::optional<std::string> LookupEnv(const std::string& name) {
  const wchar_t* v = _wgetenv(widen(name).c_str());
  if (!v) return std::nullopt;
  return narrow(v);
}

std::string TempDir() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH + 1) return ".";
  std::string dir = narrow(std::wstring(buf, n));
  while (dir.size() > 3 && IsPathSeparator(dir.back())) dir.pop_back();
  return dir;
}

errors::Result<std::unique_ptr<TempFile>> CreateTemp(const std::string& dir, const std::string& prefix) {
  std::string base = dir.empty() ? TempDir() : dir;
  std::random_device rd;
  std::mt19937 gen(rd() ^ static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(GetCurrentProcessId()));
  int lastErr = EEXIST;
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string name = JoinPath(base, prefix + std::to_string(gen() % 1000000000u));
    int fd = _wopen(winPath(name).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      lastErr = errno;
      if (lastErr == EEXIST) continue;
      return SysError("create temporary file", name, lastErr);
    }
    std::FILE* f = _fdopen(fd, "wb");
    if (!f) {
      int e = errno;
      _close(fd);
      _wremove(winPath(name).c_str());
      return SysError("open", name, e);
    }
    return std::unique_ptr<TempFile>(new TempFile(f, name));
  }
  return SysError("create temporary file", JoinPath(base, prefix), lastErr);
}

}  // namespace os
