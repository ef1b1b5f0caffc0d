#include <windows.h>

#include <string>

#include "lib/os/exec_impl.h"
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

std::string lastError(const std::string& op, const std::string& name) {
  return op + " " + name + ": windows error " + std::to_string(static_cast<unsigned long>(GetLastError()));
}

bool isFile(const std::string& path) {
  DWORD a = GetFileAttributesW(wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool hasExeExt(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return false;
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == ".exe" || ext == ".com";
}

// quoteArg quotes one argument so that the usual command-line splitting of
// Windows programs yields it back unchanged.
void quoteArg(std::wstring& cmd, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    cmd += arg;
    return;
  }
  cmd += L'"';
  for (size_t i = 0;; i++) {
    size_t slashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      i++;
      slashes++;
    }
    if (i == arg.size()) {
      cmd.append(slashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      cmd.append(slashes * 2 + 1, L'\\');
    } else {
      cmd.append(slashes, L'\\');
    }
    cmd += arg[i];
  }
  cmd += L'"';
}

}  // namespace

const char* const pathChars = "/\\:";
const char dirSeparator = '\\';

std::vector<std::string> searchDirs() {
  // The current directory comes first.
  std::vector<std::string> dirs{"."};
  for (std::string& dir : splitList(Getenv("PATH"), ';')) {
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    if (!dir.empty()) dirs.push_back(dir);
  }
  return dirs;
}

// Only programs proper are looked for: batch files would run through the
// command interpreter, which would see the arguments.
bool findExecutable(const std::string& path, std::string& out) {
  if (hasExeExt(path) && isFile(path)) {
    out = path;
    return true;
  }
  for (const char* ext : {".com", ".exe"}) {
    if (isFile(path + ext)) {
      out = path + ext;
      return true;
    }
  }
  return false;
}

Output startCombined(const std::string& program, const std::string& path, const std::vector<std::string>& args) {
  Output res;
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.bInheritHandle = TRUE;
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) {
    res.err = errors::New(lastError("exec", program));
    return res;
  }
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);

  std::wstring cmd;
  quoteArg(cmd, wide(path));
  for (const std::string& a : args) {
    cmd += L' ';
    quoteArg(cmd, wide(a));
  }

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = wr;
  si.hStdError = wr;
  PROCESS_INFORMATION pi{};
  std::wstring app = wide(path);
  BOOL ok = CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(wr);
  if (!ok) {
    res.err = errors::New(lastError("exec", program));
    CloseHandle(rd);
    return res;
  }
  char buf[1 << 16];
  DWORD n = 0;
  while (::ReadFile(rd, buf, sizeof buf, &n, nullptr) && n > 0) res.out.append(buf, n);
  CloseHandle(rd);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  if (code != 0) res.err = errors::New("exit status " + std::to_string(static_cast<unsigned long>(code)));
  return res;
}

}  // namespace os
