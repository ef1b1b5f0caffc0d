#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "lib/os/native.h"
#include "lib/os/os.h"

namespace os {

namespace {

std::wstring wide(const std::string& s) {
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

}  // namespace

std::filesystem::path nativePath(const std::string& name) { return std::filesystem::path(wide(name)); }
std::string fromNative(const std::filesystem::path& p) { return narrow(p.wstring()); }

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

errors::Error Remove(const std::string& path) {
  std::wstring w = wide(path);
  if (_wremove(w.c_str()) != 0 && _wrmdir(w.c_str()) != 0) return SysError("remove", path, errno);
  return errors::Error();
}

std::string TempDir() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH + 1) return ".";
  std::string dir = narrow(std::wstring(buf, n));
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

errors::Result<std::unique_ptr<TempFile>> CreateTemp(const std::string& dir, const std::string& prefix) {
  std::string base = dir.empty() ? TempDir() : dir;
  if (base.back() != '\\' && base.back() != '/') base += "\\";
  std::random_device rd;
  std::mt19937 gen(rd() ^ static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(GetCurrentProcessId()));
  int lastErr = EEXIST;
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string name = base + prefix + std::to_string(gen() % 1000000000u);
    int fd = _wopen(wide(name).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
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
      _wremove(wide(name).c_str());
      return SysError("open", name, e);
    }
    return std::unique_ptr<TempFile>(new TempFile(f, name));
  }
  return SysError("create temporary file", base + prefix, lastErr);
}

}  // namespace os
